// The window's menu bar and the items of a Qt menu (see menu_bar.h).
#include "ui/menu_bar.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "runtime/core/menu.h"
#include "runtime/core/window.h"
#include "ui/adapter.h"
#include "ui/dw_painter.h"
#include "ui/units.h"

namespace ui {

namespace {

// Builds a leaf action owned by `owner`, so it goes when that widget or menu goes; the item's
// object id is stored in the action's data, which is where choose() reads it back.
QAction* make_action(QWidget& owner, rt::Menu& item) {
  auto* action = new QAction(qs(item.Text.get()), &owner);
  action->setObjectName(qs(item.name()));
  action->setData(QVariant::fromValue<qulonglong>(item.id()));
  action->setEnabled(item.Enabled);
  if (item.Checked) {
    action->setCheckable(true);
    action->setChecked(true);
  }
  action->setIcon(load_icon(item.picture_file()));
  return action;
}

bool is_separator(const rt::Menu& item) { return item.Text.get() == "-"; }

}  // namespace

// Recurses into each item that has items of its own, so a tree of any depth becomes nested
// sub-menus; `added` sees the actions at every level but never a separator or a sub-menu.
void add_menu_items(QMenu& qmenu, rt::Menu& menu, const std::function<void(QAction*)>& added) {
  for (rt::Menu* item : menu.items()) {
    if (!item->Visible) continue;
    if (is_separator(*item)) {
      qmenu.addSeparator();
      continue;
    }
    if (!item->items().empty()) {
      QMenu* sub = qmenu.addMenu(qs(item->Text.get()));
      sub->setObjectName(qs(item->name()));
      sub->setEnabled(item->Enabled);
      add_menu_items(*sub, *item, added);
      continue;
    }
    QAction* action = make_action(qmenu, *item);
    qmenu.addAction(action);
    if (added) added(action);
  }
}

// Only the first Menu child counts, so a window with several menus shows the earliest one.
rt::Menu* window_menu(const rt::Window& window) {
  for (const auto& child : window.children())
    if (child->TypeOf() == rt::ObjectType::Menu) return static_cast<rt::Menu*>(child.get());
  return nullptr;
}

MenuBarAdapter::MenuBarAdapter(rt::Menu& menu, QMenuBar* bar) : QObject(bar), id_(menu.id()), bar_(bar) {
  // The menu belongs in the window, also where the desktop has a global bar.
  bar->setNativeMenuBar(false);
  rebuild();
}

MenuBarAdapter::~MenuBarAdapter() { detach(); }

// With id_ at 0, a later rebuild() clears the bar and finds no menu to draw.
void MenuBarAdapter::detach() {
  unwatch_all();
  id_ = 0;
}

// Objects that have gone since they were watched are skipped by the lookup; the list is cleared
// either way so that rebuild() can watch afresh.
void MenuBarAdapter::unwatch_all() {
  for (const auto& [object_id, token] : watched_)
    if (rt::Object* o = rt::Object::lookup(object_id)) o->unwatch(token);
  watched_.clear();
}

// Watches the whole tree item by item, so a change anywhere below the bar schedules a rebuild.
void MenuBarAdapter::watch(rt::Menu& menu) {
  watched_.emplace_back(menu.id(), menu.watch([this](rt::Object&, const rt::Change&) { schedule(); }));
  for (rt::Menu* item : menu.items()) watch(*item);
}

// Many changes in one turn of the event loop collapse into a single rebuild on the next turn,
// which also keeps a triggered action alive until its handler returns.
void MenuBarAdapter::schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    scheduled_ = false;
    rebuild();
  });
}

// The item is looked up again by id only when the delivered call runs, so an item deleted in the
// meantime is not clicked.
void MenuBarAdapter::choose(QAction* action) {
  const std::uint64_t item_id = action->data().toULongLong();
  deliver([item_id] {
    if (auto* item = dynamic_cast<rt::Menu*>(rt::Object::lookup(item_id))) item->click();
  });
}

void MenuBarAdapter::rebuild() {
  // Every watch is dropped and the bar emptied before anything is drawn, so each rebuild starts
  // from the menu as it is now.
  unwatch_all();
  if (!bar_) return;
  bar_->clear();
  // The drop-downs are the bar's children, which clear() leaves behind.
  for (const QPointer<QObject>& made : made_)
    if (made) made->deleteLater();
  made_.clear();
  auto* menu = dynamic_cast<rt::Menu*>(id_ != 0 ? rt::Object::lookup(id_) : nullptr);
  if (menu == nullptr || menu->is_closed()) return;
  watch(*menu);
  const auto connect_action = [](QAction* action) { QObject::connect(action, &QAction::triggered, action, [action] { choose(action); }); };
  for (rt::Menu* top : menu->items()) {
    if (!top->Visible || is_separator(*top)) continue;
    if (top->items().empty()) {
      // A top item without entries is chosen from the bar itself.
      QAction* action = make_action(*bar_, *top);
      bar_->addAction(action);
      connect_action(action);
      made_.push_back(action);
      continue;
    }
    QMenu* drop_down = bar_->addMenu(qs(top->Text.get()));
    drop_down->setObjectName(qs(top->name()));
    drop_down->setEnabled(top->Enabled);
    made_.push_back(drop_down);
    add_menu_items(*drop_down, *top, connect_action);
  }
}

}  // namespace ui
