// The main window and its menu entries (see w_main.h).
#include "host/frame/w_main.h"

#include <algorithm>
#include <map>
#include <string>

#include "runtime/core/application.h"
#include "runtime/builtins/builtins.h"
#include "runtime/values/text_util.h"
#include "runtime/values/value.h"

namespace host {

namespace {

// The function-local static exists from its first use, so entries can be registered before any
// main window exists, and they outlive each main window until clear_menu_entries.
std::vector<MenuEntry>& entries() {
  static std::vector<MenuEntry> list;
  return list;
}

// The item of a menu whose text is `text`, or null.
rt::Menu* item_by_text(const rt::Menu& menu, std::string_view text) {
  // The first item whose text matches exactly is answered, so among items with the same text the
  // earliest wins.
  for (rt::Menu* item : menu.items())
    if (item->Text.get() == text) return item;
  return nullptr;
}

}  // namespace

// The main window ----------------------------------------------------------------------------------

MainWindow::MainWindow() {
  set_class_name("w_main");
  Kind = rt::WindowType::Main;
  Title = "固定资产管理";
  Width = 5000;
  Height = 3400;
  u_tabstrip = add_control<host::u_tabstrip>("u_tabstrip");
  u_tabstrip->Width = 5000;
  u_tabstrip->Height = 3400;
  // The front end draws the open sheets in a tab strip of its own under the
  // window's controls: this object keeps the registry and the theme colour.
  u_tabstrip->Visible = false;

  m_main = add_child<rt::Menu>("m_main");
  // The system menu is added before the registered entries, so it always comes first in m_main.
  rt::Menu* system = m_main->add_item("m_system", kSystemMenuText);
  rt::Menu* exit = system->add_item("m_exit", kExitItemText);
  exit->on("clicked", [this] { rt::Close(*this); });
  // Entries registered before this window existed are added here; later ones arrive through
  // register_menu_entry.
  for (const MenuEntry& entry : entries()) add_menu_entry(entry);

  // The sheets are asked one by one, as the user would close them; the first
  // that refuses keeps the frame (and the sheets not yet asked) open.
  on("closequery", [this]() -> long {
    // of_items answers a copy, so sheets that unregister while closing do not disturb the loop.
    // Example: with sheets A, B and C, if B refuses, A is already closed, B and C stay open, and
    // the answer 1 keeps the frame open.
    for (const st_tabitem& item : u_tabstrip->inv_struct.of_items()) {
      // Entries whose sheet is null or no longer open are skipped and do not stop the loop.
      rt::Window* sheet = item.ido_object.get();
      if (sheet != nullptr && sheet->is_open() && rt::Close(*sheet) != 1) return 1;
    }
    return 0;
  });
  // The sheets end with the frame, also when it is closed without asking.
  on("close", [this] {
    // Sheets already closed by closequery have left the registry, so only the ones still
    // registered are reached here.
    for (const st_tabitem& item : u_tabstrip->inv_struct.of_items())
      if (rt::Window* sheet = item.ido_object.get()) rt::force_close(*sheet);
  });
}

void MainWindow::add_menu_entry(const MenuEntry& entry) {
  rt::Menu* top = item_by_text(*m_main, entry.menu);
  // A new top menu is named from the current count: with only the system menu present the first
  // becomes "m_menu1", the next "m_menu2".
  if (top == nullptr) top = m_main->add_item("m_menu" + std::to_string(m_main->items().size()), entry.menu);
  rt::Menu* item = item_by_text(*top, entry.text);
  if (item == nullptr) {
    item = top->add_item("m_" + entry.window_class, entry.text);
    const std::uint64_t id = item->id();
    // The handler captures the item's id, not a pointer, and looks it up at click time, so a click
    // after the item is gone does nothing.
    item->on("clicked", [this, id] {
      if (auto* self = dynamic_cast<rt::Menu*>(rt::Object::lookup(id))) open_menu_entry(*self);
    });
  }
  // The map entry is written even when the item already existed, so a re-registered entry changes
  // what the next click opens while the item and its handler stay.
  entry_of_item_[item->id()] = entry;
  m_main->notify_changed("Items");
}

void MainWindow::open_menu_entry(const rt::Menu& item) {
  auto it = entry_of_item_.find(item.id());
  if (it == entry_of_item_.end()) return;
  const MenuEntry entry = it->second;  // the window opened may register entries
  // An empty sheet_key means the class opens as a window of its own, not as a tab.
  if (entry.sheet_key.empty()) {
    open_window_by_name(entry.window_class);
  } else {
    wf_open_sheet(entry.window_class, entry.text, entry.sheet_key);
  }
}

rt::Window* MainWindow::open_sheet_under(std::string_view key) {
  // An empty key never matches, which lets open_sheet_window fall back to the Tag or the class
  // name before it searches.
  if (key.empty()) return nullptr;
  auto item = u_tabstrip->inv_struct.of_find_item("BY_KEY", key);
  if (!item) return nullptr;
  u_tabstrip->inv_struct.of_select_item(key);
  return item->ido_object.get();
}

rt::Window* MainWindow::wf_open_sheet(std::string_view class_name, std::string_view title, std::string_view key,
                                      std::string_view picture, std::string_view parm) {
  // The key is checked before the window is built, so a sheet already open under an explicit key
  // is not created a second time.
  if (rt::Window* open = open_sheet_under(key)) return open;
  auto sheet = create_window(class_name);
  if (!sheet) return nullptr;
  return open_sheet_window(std::move(sheet), title, key, picture, parm);
}

rt::Window* MainWindow::open_sheet_window(std::unique_ptr<rt::Window> sheet, std::string_view title,
                                          std::string_view key, std::string_view picture, std::string_view parm) {
  // Key order: the given key, then the sheet's Tag, then its class name. Example: no key and an
  // empty Tag on class "w_asset_list" give "w_asset_list". The second lookup catches a derived
  // key; then the new window is dropped with its unique_ptr and the open sheet is answered.
  std::string the_key = key.empty() ? sheet->Tag.get() : std::string(key);
  if (the_key.empty()) the_key = sheet->ClassName();
  if (rt::Window* open = open_sheet_under(the_key)) return open;
  sheet->Kind = rt::WindowType::Sheet;
  if (!title.empty()) sheet->Title = std::string(title);
  const std::string the_title = sheet->Title.get().empty() ? the_key : sheet->Title.get();
  rt::Window* w = rt::open_window(std::move(sheet), rt::Parm(std::string(parm)), false);
  if (w == nullptr) return nullptr;
  // The reference is taken before ue_open, so if the sheet closes during its start-up, ref.get()
  // answers null instead of a pointer to a closed sheet.
  rt::ObjectRef<rt::Window> ref(w);
  // Registration fails for an empty key or one taken by another open sheet; the window already
  // opened is then force-closed, and the caller gets null.
  if (u_tabstrip->inv_struct.of_register(*w, the_key, the_title, std::string(picture)) != 1) {
    rt::force_close(*w);
    return nullptr;
  }
  // The sheet is registered and selected before ue_open, so its start-up code already finds itself
  // through find_sheet.
  u_tabstrip->inv_struct.of_select_item(the_key);
  w->TriggerEvent("ue_open");
  return ref.get();
}

void MainWindow::wf_set_theme_color(long colour) {
  BackColor = colour;
  u_tabstrip->of_set_bck_color(colour);
  // Windows built on w_windows_ancestor get the colour here; sheets built on the sheet ancestor
  // get it through the strip's event instead.
  for (rt::Window* w : rt::Application::current().open_windows())
    if (w->inherits_from("w_windows_ancestor")) w->TriggerEvent("ue_color_change", {rt::Value(colour)});
}

// Menu entries --------------------------------------------------------------------------------------

void register_menu_entry(MenuEntry entry) {
  auto& list = entries();
  // An entry counts as the same when both its menu and its text match; it is replaced in place, so
  // the latest registration wins and keeps the earlier position.
  auto same = std::find_if(list.begin(), list.end(),
                           [&](const MenuEntry& e) { return e.menu == entry.menu && e.text == entry.text; });
  if (same != list.end()) *same = entry;
  else list.push_back(entry);
  // When the main window is open, the entry shows at once; otherwise the constructor adds it
  // later.
  if (MainWindow* main = w_main.get()) main->add_menu_entry(entry);
}

const std::vector<MenuEntry>& menu_entries() { return entries(); }

// Only the list is emptied; items already in an open main window's menu bar stay.
void clear_menu_entries() { entries().clear(); }

MainWindow* open_main_window() {
  // A second call answers the open window and does not build another.
  if (MainWindow* open = w_main.get()) return open;
  auto* w = rt::Open<MainWindow>();
  w_main = rt::ObjectRef<MainWindow>(w);
  g_window_mdi = rt::ObjectRef<MainWindow>(w);
  return w;
}

rt::Window* find_sheet(std::string_view key) {
  MainWindow* main = w_main.get();
  if (main == nullptr) return nullptr;
  auto item = main->u_tabstrip->inv_struct.of_find_item("BY_KEY", key);
  return item ? item->ido_object.get() : nullptr;
}

}  // namespace host
