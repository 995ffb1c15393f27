// A Ui for tests: records every call with its arguments and answers from a
// queue per kind of call.
//
// Without a queued answer: a message box answers 1, a file dialog 0
// (cancelled), a popup menu nothing, print and preview 1, opening a document
// 1. A response window is driven by the function registered for its class
// name (or an ancestor's): it acts on the window as a user would and should
// close it; when it does not, the window is closed as by its title bar (and
// without asking `closequery` when that refuses). Posted events are drained
// before and after the driver, as a modal loop would run them.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/ui.h"

namespace rt {

struct UiCall {
  // "MessageBox", "GetFileOpenName", "GetFileSaveName", "PopMenu", "Modal",
  // "PrintPreview", "Print", "OpenDocument", "Beep".
  std::string kind;
  // MessageBox: title, text, icon, button set, default button.
  // File dialogs: title, path, file, extension, filter, initial folder.
  // PopMenu: menu class, x, y, then each visible item's text, with
  //   " (disabled)" appended when it cannot be chosen.
  // Modal: window class, title. PrintPreview / Print: class and name of the
  // view. OpenDocument: path. Beep: count.
  std::vector<std::string> args;
  std::string answer;  // what the Ui answered, as text
};

class ScriptedUi : public Ui {
 public:
  using Driver = std::function<void(Window&)>;

  // Answers, each used once in order.
  void answer_message(int button) { message_answers_.push_back({button, {}}); }
  // The same, and `meanwhile` runs while that message box is open, before it
  // is answered: what happens elsewhere while the user reads it (another
  // user's command, a lost connection).
  void answer_message(int button, std::function<void()> meanwhile) {
    message_answers_.push_back({button, std::move(meanwhile)});
  }
  void answer_file(FileDialogResult result) { file_answers_.push_back({std::move(result), {}}); }
  // The same, and `meanwhile` runs while the dialog is open.
  void answer_file(FileDialogResult result, std::function<void()> meanwhile) {
    file_answers_.push_back({std::move(result), std::move(meanwhile)});
  }
  // The item to choose by name or text; "" dismisses the menu.
  void answer_popup(std::string item) { popup_answers_.push_back(std::move(item)); }
  void answer_print(int result) { print_answers_.push_back(result); }
  // Drives every response window of that class (or of a class inheriting it).
  void drive(std::string class_name, Driver driver) { drivers_[std::move(class_name)] = std::move(driver); }
  // The pointer position in window coordinates.
  void set_pointer(long x, long y) { pointer_ = {x, y}; }

  const std::vector<UiCall>& calls() const { return calls_; }
  std::vector<UiCall> calls(std::string_view kind) const;
  // The texts of all message boxes, in order.
  std::vector<std::string> messages() const;
  const UiCall* last(std::string_view kind) const;
  void clear_calls() { calls_.clear(); }

  int message_box(const MessageBoxRequest& request) override;
  FileDialogResult file_dialog(const FileDialogRequest& request) override;
  Menu* popup_menu(Menu& menu, long x, long y) override;
  void run_modal(Window& window) override;
  int print_preview(Object& view, const std::string& file_name) override;
  int print(Object& view) override;
  int open_document(const std::string& path) override;
  void beep(int count) override;
  Point pointer_position(const Object& relative_to) override;

 private:
  std::vector<UiCall> calls_;
  struct MessageAnswer {
    int button = 1;
    std::function<void()> meanwhile;
  };
  std::deque<MessageAnswer> message_answers_;
  struct FileAnswer {
    FileDialogResult result;
    std::function<void()> meanwhile;
  };
  std::deque<FileAnswer> file_answers_;
  std::deque<std::string> popup_answers_;
  std::deque<int> print_answers_;
  std::map<std::string, Driver, std::less<>> drivers_;
  Point pointer_;
};

}  // namespace rt
