// Menus: a menu is an object whose items are menus themselves, in order.
//
// A menu class creates its items in its constructor with add_item and gives
// each item's `clicked` a script. PopMenu shows the items through the Ui and
// runs the chosen item's `clicked`; a hidden or disabled item cannot be
// chosen.
//
// An item names its picture (ToolbarItemName) the way its host does, which
// need not be a file ("library:number"). The program installs the host's
// reading of those names with set_menu_picture_hook; the front end asks
// picture_file() when it draws the item.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/object.h"

namespace rt {

class Menu : public Object {
 public:
  Menu();
  ObjectType TypeOf() const override { return ObjectType::Menu; }

  Property<std::string> Text{this, "Text"};
  Property<bool> Visible{this, "Visible", true};
  Property<bool> Enabled{this, "Enabled", true};
  Property<bool> Checked{this, "Checked", false};
  Property<std::string> ToolbarItemName{this, "ToolbarItemName"};  // the item's picture
  Property<std::string> Tag{this, "Tag"};

  template <class T = Menu, class... A>
  T* add_item(std::string name, std::string text, A&&... args) {
    T* item = add_child<T>(std::move(name), std::forward<A>(args)...);
    item->Text = std::move(text);
    return item;
  }
  std::vector<Menu*> items() const;
  // The runtime's Item[] array, 1-based; null out of range.
  Menu* Item(std::size_t index) const;

  // Shows this menu's items at (x, y) and runs the chosen item's `clicked`.
  // 1 when shown (chosen or dismissed).
  int PopMenu(long x, long y);

  // The user chose this item: raises `clicked` when it is visible and
  // enabled; the event's result, -1 when not raised.
  long click();

  // The local file of this item's picture, "" when it has none.
  std::string picture_file() const;
};

// Turns a menu picture's name into its local file ("" when there is none).
// Without a hook, the name is taken as a file name; an empty function
// removes the hook.
using MenuPictureHook = std::function<std::string(std::string_view picture)>;
void set_menu_picture_hook(MenuPictureHook hook);

}  // namespace rt
