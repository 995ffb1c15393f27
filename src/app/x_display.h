// Whether an X display named by DISPLAY (or Qt's -display) answers.
//
// Qt's X11 platform ends the program with its advice to reinstall it when
// the display it is given has no server behind it (a session that ended, an
// Xvfb that stopped); the program asks first, so that it can say what is
// missing. The X client library is the one Qt's platform itself loads; it is
// loaded here only for the question, and a system without it is taken as
// answering (Qt then speaks for itself).
#pragma once

#include <string>

namespace app {

// True when a connection to `display` ("" for the DISPLAY variable) can be
// made, or when that cannot be asked.
bool x_display_answers(const std::string& display);

}  // namespace app
