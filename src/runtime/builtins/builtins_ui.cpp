// The runtime's dialog functions, through the current Ui.
#include "runtime/builtins/builtins_ui.h"

#include "runtime/core/application.h"

namespace rt {

namespace {

// Builds the request from the arguments, with the filter text also parsed into filters. Only on
// code 1 are the chosen path and file copied back. On cancel or error the caller keeps its
// starting values.
int file_dialog(bool save, std::string_view title, std::string& path, std::string& file, std::string_view extension,
                std::string_view filter, std::string_view initial_folder) {
  FileDialogRequest request;
  request.save = save;
  request.title = std::string(title);
  request.path = path;
  request.file = file;
  request.extension = std::string(extension);
  request.filter = std::string(filter);
  request.filters = parse_file_filter(filter);
  request.initial_folder = std::string(initial_folder);
  // The user's turn is marked before the dialog opens and waits.
  Application::current().user_turn(UserTurn::Answer);
  FileDialogResult result = Application::current().ui().file_dialog(request);
  if (result.code == 1) {
    path = result.path;
    file = result.file;
  }
  return result.code;
}

MessageBoxHook& message_box_hook() {
  // A function-local static, so the one hook exists from its first use.
  static MessageBoxHook hook;
  return hook;
}

}  // namespace

void set_message_box_hook(MessageBoxHook hook) { message_box_hook() = std::move(hook); }

// The hook sees the request by reference. If it answers, that number is returned, no box is shown
// and no user turn is marked. If it only edits the request, the Ui shows the edited one.
int MessageBox(std::string_view title, std::string_view text, int icon, int button_set, int default_button) {
  MessageBoxRequest request{std::string(title), std::string(text), icon, button_set, default_button};
  if (message_box_hook()) {
    if (const std::optional<int> answer = message_box_hook()(request)) return *answer;
  }
  Application::current().user_turn(UserTurn::Answer);
  return Application::current().ui().message_box(request);
}

int GetFileOpenName(std::string_view title, std::string& path, std::string& file, std::string_view extension,
                    std::string_view filter, std::string_view initial_folder) {
  return file_dialog(false, title, path, file, extension, filter, initial_folder);
}

int GetFileSaveName(std::string_view title, std::string& path, std::string& file, std::string_view extension,
                    std::string_view filter, std::string_view initial_folder) {
  return file_dialog(true, title, path, file, extension, filter, initial_folder);
}

// No user turn is marked here.
int OpenDocument(const std::string& path) { return Application::current().ui().open_document(path); }

}  // namespace rt
