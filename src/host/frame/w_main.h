// The host's main window `w_main`: the frame with the tab strip `u_tabstrip`
// in which sheets open, and the sheet registry `inv_struct` through which
// every screen finds an open sheet by its key ("固定资产管理", "折旧统计").
//
// Sheets are runtime windows of the Sheet kind; the front end shows each
// registered sheet as a tab of the strip (it watches the strip's "Tabs" and
// "SelectedKey"). Opening a sheet: the sheet is built and its controls'
// constructors run, it is registered under its key and selected, and then its
// start-up event `ue_open` is raised, once. A sheet that closes drops out of
// the registry, so of_find_item answers null for its key from then on.
//
// Window classes are also known by name (register_window_class), so that a
// menu or a service opens a window it cannot include: wf_open_sheet by class
// name, or open_window_by_name ("w_dw_set"). Registration is explicit: each
// layer registers its classes once at start-up (a static registrar in a static
// library would be dropped by the linker).
//
// The main window's menu `m_main` is a child menu of the window, which the
// front end draws as the frame's menu bar. It offers the screens the program
// registered with register_menu_entry (each opens a window class by name, as
// a sheet under its key or as a window of its own), after the system menu
// whose "退出" closes the main window. Closing the main window closes
// its sheets one by one; a sheet whose closequery refuses keeps the main
// window open.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/frame/class_registry.h"
#include "host/frame/globals.h"
#include "host/frame/menu_entries.h"
#include "host/frame/tab_strip.h"
#include "runtime/core/menu.h"
#include "runtime/core/window.h"

namespace host {

// The main window ------------------------------------------------------------------------
class MainWindow : public rt::Window {
 public:
  MainWindow();

  host::u_tabstrip* u_tabstrip = nullptr;
  // The menu bar: one item per top menu, the entries under them.
  rt::Menu* m_main = nullptr;

  // Opens a sheet of a registered class under `key` (the sheet's Tag when
  // empty), with `parm` as Message.StringParm. A sheet already open under the
  // key is brought to the front instead and answered. Null when the class is
  // unknown or the sheet could not open.
  rt::Window* wf_open_sheet(std::string_view class_name, std::string_view title = {}, std::string_view key = {},
                            std::string_view picture = {}, std::string_view parm = {});
  // The same for a class the caller knows; constructor arguments follow.
  template <class W, class... A>
  W* open_sheet(std::string_view key, std::string_view title = {}, A&&... args) {
    if (rt::Window* open = open_sheet_under(key)) return dynamic_cast<W*>(open);
    auto* w = open_sheet_window(std::make_unique<W>(std::forward<A>(args)...), title, key, {}, {});
    return dynamic_cast<W*>(w);
  }

  // The theme colour: the tab strip's colour (the sheets'
  // ue_tabstrip_bck_color_changed) and ue_color_change of every open window
  // built on w_windows_ancestor.
  void wf_set_theme_color(long colour);

 private:
  friend void register_menu_entry(MenuEntry entry);
  // Puts the entry into m_main (or replaces the one of the same place).
  void add_menu_entry(const MenuEntry& entry);
  void open_menu_entry(const rt::Menu& item);
  std::map<std::uint64_t, MenuEntry> entry_of_item_;
  rt::Window* open_sheet_under(std::string_view key);
  rt::Window* open_sheet_window(std::unique_ptr<rt::Window> sheet, std::string_view title, std::string_view key,
                                std::string_view picture, std::string_view parm);
};

// Opens the main window (or answers the open one) and points w_main and
// g_window_mdi at it.
MainWindow* open_main_window();

// The open sheet registered under `key` as a T, or null: the lookup every
// screen makes through w_main's registry, null also without a main window.
rt::Window* find_sheet(std::string_view key);
template <class T>
T* find_sheet(std::string_view key) {
  return dynamic_cast<T*>(find_sheet(key));
}

}  // namespace host
