// The one interface to the person at the screen.
//
// Every message box, file dialog, popup menu, modal window, print preview,
// print job, document opened with the desktop and bell goes through the
// current Ui. The Qt front end implements it with real dialogs and nested
// loops; tests use ScriptedUi, which records every call and answers from
// queues. Nothing below the front end ever asks the person anything except
// through here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt {

class Menu;
class Object;
class Window;

// The runtime's message-box icons and button sets, with their values.
namespace icon {
inline constexpr int None = 0;
inline constexpr int Information = 1;
inline constexpr int Question = 2;
inline constexpr int Exclamation = 3;
inline constexpr int StopSign = 4;
}  // namespace icon
namespace buttons {
inline constexpr int OK = 0;
inline constexpr int OKCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
}  // namespace buttons

struct MessageBoxRequest {
  std::string title;
  std::string text;
  int icon = icon::Information;
  int buttons = buttons::OK;
  int default_button = 1;  // 1-based
};

// One entry of a file-dialog filter: "Excel文件(*.xls)" and "*.xls".
struct FileFilter {
  std::string description;
  std::string pattern;  // one or more patterns separated by ";"
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};
// The runtime's filter text: description,pattern pairs separated by commas
// ("Excel文件(*.xls),*.xls,All(*.*),*.*"). A description without a pattern
// gets "*.*".
std::vector<FileFilter> parse_file_filter(std::string_view filter);

struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::string path;       // the full path to start from (may be empty)
  std::string file;       // the file name to start from (may be empty)
  std::string extension;  // default extension, without the dot
  std::string filter;     // the runtime's filter text, as given
  std::vector<FileFilter> filters;
  std::string initial_folder;
};

struct FileDialogResult {
  int code = 0;       // 1 chosen, 0 cancelled, -1 error
  std::string path;   // the full path chosen
  std::string file;   // its file name alone
};

struct Point {
  long x = 0;
  long y = 0;
};

class Ui {
 public:
  virtual ~Ui() = default;

  // Answers the number of the button pressed (1-based).
  virtual int message_box(const MessageBoxRequest& request) = 0;
  virtual FileDialogResult file_dialog(const FileDialogRequest& request) = 0;
  // Shows the menu's items at (x, y) in layout units; the chosen item, or
  // null when the menu was dismissed. The caller runs the item's clicked.
  virtual Menu* popup_menu(Menu& menu, long x, long y) = 0;
  // Returns when the response window has closed.
  virtual void run_modal(Window& window) = 0;
  // A data view's print preview and print job; 1 done, -1 failed. A preview
  // the user ends answers how: closed (the command that opened it is over),
  // or closed to save the pages as a PDF file (the caller asks for the file).
  // A print to a file from the preview is offered as `file_name`.pdf.
  static constexpr int kPreviewClosed = 2;
  static constexpr int kPreviewSavePdf = 3;
  virtual int print_preview(Object& view, const std::string& file_name) = 0;
  virtual int print(Object& view) = 0;
  // Opens a document or picture with the program the desktop chooses; the
  // path is one argument, never a command line. 1 started, -1 not.
  virtual int open_document(const std::string& path) = 0;
  virtual void beep(int count) = 0;
  // The pointer's position relative to the object, in layout units.
  virtual Point pointer_position(const Object& relative_to) = 0;

  // Notifications for a front end that draws the windows.
  virtual void window_opened(Window& /*window*/) {}
  virtual void window_closed(Window& /*window*/) {}
};

}  // namespace rt
