// The data-view control: a DataView shown on a window, with the runtime's
// events.
//
// The control is the model the Qt front end draws (layout(), display_text(),
// attribute_value(), observed through DataViewObserver); the front end keeps
// no copy of the data and hands the user's input back through the `user_*`
// entry points, which raise the events the way the runtime does:
//   clicked, doubleclicked, rbuttondown (xpos, ypos, row, object name)
//   itemchanged, itemerror, editchanged (row, column name, text)
//   rowfocuschanged (row), retrievestart, retrieveend (rows),
//   updatestart, updateend (inserted, updated, deleted),
//   dberror (code, "", sql, buffer, row), key and ue_key (key, keyflags),
//   losefocus, getfocus; `constructor` comes from run_constructors.
// itemchanged answering 1 rejects the value (AcceptText gives -1). A typed
// value the column cannot hold (a letter in a number column, a day that does
// not exist in a date column) raises itemerror; unless its script answers for
// it (1 refuse silently, 2 take it, 3 refuse and drop it) the user is told,
// by a message naming the column and the value, and the typed text stays
// pending for correction. Nothing reaches the row until the value is valid.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/controls.h"
#include "runtime/dataview/dataview.h"

namespace rt {

class DataWindow : public Control, public DataView {
 public:
  DataWindow();
  explicit DataWindow(std::string_view data_object);
  ObjectType TypeOf() const override { return ObjectType::DataWindow; }

  Property<std::string> Title{this, "Title"};
  Property<bool> TitleBar{this, "TitleBar", false};
  Property<bool> ControlMenu{this, "ControlMenu", false};
  Property<bool> Border{this, "Border", true};
  Property<bool> VScrollBar{this, "VScrollBar", false};
  Property<bool> HScrollBar{this, "HScrollBar", false};
  Property<bool> LiveScroll{this, "LiveScroll", false};

  // Whether the user may type into the cell now: a tab stop, not protected
  // (also by expression), not display-only, the view not read-only.
  bool can_edit(long row, const ColumnRef& col) const;

  // The user's input, as the front end delivers it -------------------------
  long user_clicked(long row, std::string_view object, long xpos = 0, long ypos = 0);
  long user_doubleclicked(long row, std::string_view object, long xpos = 0, long ypos = 0);
  long user_rbuttondown(long row, std::string_view object, long xpos = 0, long ypos = 0);
  // Moves the focus to a cell; a pending edit is accepted first (unless the
  // cell is the current one). 1, or -1 when the move was refused.
  int user_set_cell(long row, const ColumnRef& col);
  // Typing in the current cell: the pending text, and `editchanged`.
  int user_edit(std::string_view text);
  // Leaving the cell or picking a list entry: AcceptText.
  int user_accept() { return AcceptText(); }
  // Esc in the cell: the typed text is dropped and the old value stays.
  void user_cancel_edit() { discard_pending_edit(); }
  // Picks a value for a cell (drop-down entry, radio button, check box).
  int user_choose(long row, const ColumnRef& col, std::string_view data);
  long user_key(long key, long keyflags = 0);
  void user_losefocus();
  void user_getfocus();

 protected:
  long raise_itemchanged(long row, const std::string& column, const std::string& text) override;
  long raise_itemerror(long row, const std::string& column, const std::string& text) override;
  void raise_rowfocuschanged(long row) override;
  long raise_retrievestart() override;
  void raise_retrieveend(long rows) override;
  long raise_updatestart() override;
  void raise_updateend(long inserted, long updated, long deleted) override;
  void raise_dberror(long code, const std::string& sql, long row) override;
  void definition_changed() override;

 private:
  long raise_mouse(std::string_view event, long row, std::string_view object, long x, long y);
  // The message for a typed value the column refused.
  std::string refusal_text(const std::string& column, const std::string& text) const;
};

}  // namespace rt
