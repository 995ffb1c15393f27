// Menus: items, popup through the Ui, the chosen item's clicked.
#include "runtime/core/menu.h"

#include "runtime/core/application.h"
#include "runtime/core/ui.h"

namespace rt {

namespace {

MenuPictureHook& picture_hook() {
  // Built on first use; it stays empty until set_menu_picture_hook installs one.
  static MenuPictureHook hook;
  return hook;
}

}  // namespace

void set_menu_picture_hook(MenuPictureHook hook) { picture_hook() = std::move(hook); }

Menu::Menu() { set_class_name("menu"); }

std::string Menu::picture_file() const {
  const std::string& picture = ToolbarItemName.get();
  // An item without a picture answers "" without asking the hook.
  if (picture.empty()) return {};
  return picture_hook() ? picture_hook()(picture) : picture;
}

std::vector<Menu*> Menu::items() const {
  std::vector<Menu*> out;
  for (const auto& c : children())
    if (auto* m = dynamic_cast<Menu*>(c.get())) out.push_back(m);
  return out;
}

Menu* Menu::Item(std::size_t index) const {
  auto all = items();
  return index >= 1 && index <= all.size() ? all[index - 1] : nullptr;
}

int Menu::PopMenu(long x, long y) {
  Application& app = Application::current();
  // The scope keeps objects closed by the chosen item's script from being destroyed until PopMenu
  // returns. The user's turn is taken before the popup waits.
  Application::DispatchScope scope;
  app.user_turn(UserTurn::Answer);
  ObjectRef<Menu> chosen = app.ui().popup_menu(*this, x, y);
  // A dismissed popup gives a null reference: nothing runs, and 1 is still answered.
  if (Menu* item = chosen.get()) item->click();
  return 1;
}

long Menu::click() {
  if (is_closed() || !Visible || !Enabled) return -1;
  for (Object* p = GetParent(); p != nullptr; p = p->GetParent())
    if (auto* m = dynamic_cast<Menu*>(p); m != nullptr && (!m->Visible || !m->Enabled)) return -1;
  return TriggerEvent("clicked");
}

}  // namespace rt
