// A Ui for tests: recorded calls, queued answers, modal drivers.
#include "runtime/core/scripted_ui.h"

#include "runtime/core/application.h"
#include "runtime/core/controls.h"
#include "runtime/core/menu.h"
#include "runtime/core/window.h"

namespace rt {

namespace {

// Moves the front answer into `out` and answers true; on an empty queue it leaves `out` alone and
// answers false, so each caller's starting value becomes the default answer (button 1 for a
// message box, 1 for print and preview).
template <class T>
bool take(std::deque<T>& queue, T& out) {
  if (queue.empty()) return false;
  out = std::move(queue.front());
  queue.pop_front();
  return true;
}

// Depth first, each item before its own sub-items, and the first match wins. The match is on the
// exact name or the exact text, with letter case counted, unlike Object::child.
Menu* find_item(Menu& menu, const std::string& wanted) {
  for (Menu* item : menu.items()) {
    if (item->name() == wanted || item->Text == wanted) return item;
    if (Menu* deeper = find_item(*item, wanted)) return deeper;
  }
  return nullptr;
}

}  // namespace

std::vector<UiCall> ScriptedUi::calls(std::string_view kind) const {
  std::vector<UiCall> out;
  for (const auto& c : calls_)
    if (c.kind == kind) out.push_back(c);
  return out;
}

std::vector<std::string> ScriptedUi::messages() const {
  std::vector<std::string> out;
  for (const auto& c : calls_)
    if (c.kind == "MessageBox") out.push_back(c.args[1]);
  return out;
}

const UiCall* ScriptedUi::last(std::string_view kind) const {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (it->kind == kind) return &*it;
  return nullptr;
}

int ScriptedUi::message_box(const MessageBoxRequest& r) {
  MessageAnswer answer;
  take(message_answers_, answer);
  // The call is recorded before `meanwhile` runs, so anything `meanwhile` shows, such as another
  // message box, comes after this one in calls_.
  calls_.push_back({"MessageBox",
                    {r.title, r.text, std::to_string(r.icon), std::to_string(r.buttons), std::to_string(r.default_button)},
                    std::to_string(answer.button)});
  if (answer.meanwhile) answer.meanwhile();
  return answer.button;
}

FileDialogResult ScriptedUi::file_dialog(const FileDialogRequest& r) {
  FileAnswer answer;
  take(file_answers_, answer);
  calls_.push_back({r.save ? "GetFileSaveName" : "GetFileOpenName",
                    {r.title, r.path, r.file, r.extension, r.filter, r.initial_folder},
                    std::to_string(answer.result.code)});
  if (answer.meanwhile) answer.meanwhile();
  return answer.result;
}

Menu* ScriptedUi::popup_menu(Menu& menu, long x, long y) {
  UiCall call{"PopMenu", {menu.ClassName(), std::to_string(x), std::to_string(y)}, ""};
  for (Menu* item : menu.items())
    if (item->Visible) call.args.push_back(item->Text.get() + (item->Enabled ? "" : " (disabled)"));
  std::string wanted;
  Menu* chosen = nullptr;
  if (take(popup_answers_, wanted) && !wanted.empty()) {
    chosen = find_item(menu, wanted);
    // A person cannot choose what is hidden or greyed out.
    if (chosen != nullptr && (!chosen->Visible || !chosen->Enabled)) chosen = nullptr;
  }
  // The recorded answer is always the chosen item's name, even when the test asked for it by its
  // text; "" when the menu was dismissed or the choice was refused.
  call.answer = chosen ? chosen->name() : "";
  calls_.push_back(std::move(call));
  return chosen;
}

void ScriptedUi::run_modal(Window& window) {
  calls_.push_back({"Modal", {window.ClassName(), window.Title}, ""});
  Application& app = Application::current();
  ObjectRef<Window> ref(window);
  app.drain();
  Driver driver;
  // An exact class name wins. Otherwise every registered ancestor is tried, and since the loop
  // does not stop, the last match in the map's case-sensitive key order is the one used.
  if (auto it = drivers_.find(window.ClassName()); it != drivers_.end()) {
    driver = it->second;
  } else {
    for (const auto& [cls, fn] : drivers_)
      if (window.inherits_from(cls)) driver = fn;
  }
  // The reference is tested first because the drained events may already have closed and destroyed
  // the window; then the driver is not called.
  if (driver && ref && window.is_open()) driver(window);
  app.drain();
  if (ref && window.is_open()) {
    // The title bar's close button: closequery may refuse, and then the test
    // gave no way out, so the window goes anyway.
    if (Close(window) != 1) force_close(window);
  }
}

int ScriptedUi::print_preview(Object& view, const std::string& file_name) {
  int answer = 1;
  // Print and preview take from the same queue, so their answers are consumed in the order the two
  // calls are made.
  take(print_answers_, answer);
  calls_.push_back({"PrintPreview", {view.ClassName(), view.name(), file_name}, std::to_string(answer)});
  return answer;
}

int ScriptedUi::print(Object& view) {
  int answer = 1;
  take(print_answers_, answer);
  calls_.push_back({"Print", {view.ClassName(), view.name()}, std::to_string(answer)});
  return answer;
}

int ScriptedUi::open_document(const std::string& path) {
  calls_.push_back({"OpenDocument", {path}, "1"});
  return 1;
}

void ScriptedUi::beep(int count) { calls_.push_back({"Beep", {std::to_string(count)}, ""}); }

Point ScriptedUi::pointer_position(const Object& relative_to) {
  // A control gets the pointer relative to its own position: with the pointer at (100, 50) and the
  // control at (30, 20), it answers (70, 30). Other objects get window coordinates unchanged.
  if (auto* c = dynamic_cast<const Control*>(&relative_to)) return {pointer_.x - c->window_x(), pointer_.y - c->window_y()};
  return pointer_;
}

}  // namespace rt
