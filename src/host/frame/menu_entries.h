// The screens the main window's menu offers: each entry opens a window class
// by name, as a sheet under its key or as a window of its own. The system
// menu with "退出" always comes first.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The main window's menu entries -------------------------------------------------------
// A screen the main window's menu offers: the item `text` under the top menu
// `menu`, opening `window_class` as a sheet under `sheet_key` (the item's text
// is its title), or as a window of its own when `sheet_key` is empty.
struct MenuEntry {
  std::string menu;
  std::string text;
  std::string window_class;
  std::string sheet_key;
};

// The top menu that closes the program, always the first one.
inline constexpr const char* kSystemMenuText = "系统(&S)";
inline constexpr const char* kExitItemText = "退出(&X)";

// Adds an entry (an open main window gets it at once); an entry with the same
// top menu and text replaces the earlier one.
void register_menu_entry(MenuEntry entry);
const std::vector<MenuEntry>& menu_entries();
// Forgets every entry (tests); an open main window keeps its menu.
void clear_menu_entries();

}  // namespace host
