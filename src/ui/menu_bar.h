// A window's menu drawn as its frame's menu bar, and the items of any menu
// put into a Qt menu (the menu bar's drop-downs and PopMenu's popup alike).
//
// The window's menu is the first child of the window that is a menu; its
// items are the bar's drop-downs, theirs the entries. The bar is rebuilt from
// the menu whenever an item's text, visibility, state or list of items
// changes, a moment later so that a running choice never loses its action.
// Choosing an entry runs the item's `clicked` through the runtime; the bar
// keeps no state of the menu's own.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace rt {
class Menu;
class Window;
}  // namespace rt

namespace ui {

// Adds the visible items of `menu` to `qmenu`: "-" as a separator, an item
// with items as a sub-menu, any other as an action whose data is the item's
// object id. `added` is called for every action made.
void add_menu_items(QMenu& qmenu, rt::Menu& menu, const std::function<void(QAction*)>& added = {});

// The menu a window shows in its menu bar, or null.
rt::Menu* window_menu(const rt::Window& window);

class MenuBarAdapter : public QObject {
 public:
  // Draws `menu` into `bar` and becomes a child of the bar.
  MenuBarAdapter(rt::Menu& menu, QMenuBar* bar);
  ~MenuBarAdapter() override;

  // Stops watching the menu (its window is closing).
  void detach();

 private:
  void rebuild();
  void schedule();
  void watch(rt::Menu& menu);
  void unwatch_all();
  static void choose(QAction* action);

  std::uint64_t id_;
  QPointer<QMenuBar> bar_;
  std::vector<std::pair<std::uint64_t, int>> watched_;  // object id, token
  std::vector<QPointer<QObject>> made_;  // the drop-downs and bar actions drawn
  bool scheduled_ = false;
};

}  // namespace ui
