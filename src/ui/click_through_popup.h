// A completion popup that lets the click that closes it through.
//
// Qt's completer closes its popup on a press outside it and keeps that press
// for itself: the field typed into keeps the focus, and the user's next
// typing lands there instead of in the field just clicked. With this filter
// on the popup, a press outside it closes the popup and then goes where it
// was aimed, focus first, as it would have without the popup. Presses on the
// popup's own entries pass untouched, and so does a press on a window that a
// modal dialog blocks (it goes nowhere, as without the popup).
#pragma once

class QCompleter;

namespace ui {

// Makes `completer`'s popup hand on the press that closes it.
void let_clicks_through(QCompleter& completer);

}  // namespace ui
