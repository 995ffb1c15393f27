// Whether an X display named by DISPLAY (or Qt's -display) answers.
//
// Qt's X11 platform ends the program with its advice to reinstall it when
// the display it is given has no server behind it (a session that ended, an
// Xvfb that stopped); the program asks first, so that it can say what is
// missing. The X client library is the one Qt's platform itself loads; it is
// loaded here only for the question, and a system without it is taken as
// answering (Qt then speaks for itself).
//
// The question's connection is held open until Qt has connected. An X
// server whose last client leaves resets itself (Xvfb's default, and how
// xvfb-run starts it) or ends (-terminate): had the question's connection
// closed at once, Qt's own would meet a server that is resetting or gone,
// and Qt would end the program after all.
#pragma once

#include <string>

namespace app {

class XDisplayConnection {
 public:
  // Connects to `display` ("" for the DISPLAY variable).
  explicit XDisplayConnection(const std::string& display);
  ~XDisplayConnection();
  XDisplayConnection(const XDisplayConnection&) = delete;
  XDisplayConnection& operator=(const XDisplayConnection&) = delete;

  // True when the connection was made, or when that cannot be asked.
  bool answers() const { return answers_; }

 private:
  void* library_ = nullptr;
  void* connection_ = nullptr;
  void (*disconnect_)(void*) = nullptr;
  bool answers_ = true;
};

}  // namespace app
