// The tree view adapter: a QTreeWidget that shows the runtime tree's items
// and turns the user's clicks, keys, label edits and drags into the tree's
// events. Whatever makes another item current in Qt (a click, an arrow key,
// Home/End, the page keys, a typed letter) selects it in the runtime, so
// `selectionchanged` follows what the user sees. A press counts as a click;
// a key counts as one only in a tree that asks for it (the category picker,
// which answers the highlighted item): elsewhere `clicked` follows the mouse.
//
// The items live in the runtime's TreeView; the widget holds only what it
// draws (label, picture, boldness, expanded state) and the handle of each
// item, and follows every change the tree reports. The user's actions go to
// the tree's entry points (click_item, EditLabel / end_label_edit,
// begin_drag / drop, ...), which raise the events; what the scripts then do
// to the tree comes back as change notifications. A label edit the script
// refuses therefore leaves the old label standing.
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <vector>

#include "runtime/core/tree_view.h"
#include "ui/adapter.h"
#include "ui/dw_painter.h"
#include "ui/renderer.h"
#include "ui/units.h"

namespace ui {

namespace {

constexpr int kHandleRole = Qt::UserRole + 1;

long handle_of(const QTreeWidgetItem* item) { return item ? item->data(0, kHandleRole).toLongLong() : 0; }

class TreeAdapter;

// Sends a finished label edit to the runtime instead of into the item.
class LabelDelegate : public QStyledItemDelegate {
 public:
  explicit LabelDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
  std::function<void(const QString&)> on_commit;
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
    if (auto* e = qobject_cast<QLineEdit*>(editor); e != nullptr && on_commit) on_commit(e->text());
  }
};

class TreeWidget : public QTreeWidget {
 public:
  explicit TreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    edit_timer_.setSingleShot(true);
    edit_timer_.setInterval(QApplication::doubleClickInterval());
    // While the pointer rests near an edge during a drag the tree keeps
    // scrolling, at the pace of Qt's own item views.
    scroll_timer_.setInterval(50);
    QObject::connect(&scroll_timer_, &QTimer::timeout, this, [this] { drag_moved(last_drag_pos_); });
  }

  // The adapter's hooks.
  std::function<void(QTreeWidgetItem*)> on_press;
  std::function<void(QTreeWidgetItem*)> on_double_click;
  std::function<void(QTreeWidgetItem*)> on_right_click;
  std::function<void(long)> on_begin_edit;
  std::function<void(long)> on_begin_drag;
  std::function<void(QTreeWidgetItem*)> on_drop;
  std::function<void()> on_cancel_drag;
  // Qt made another item current on its own: by a key, or by a press
  // beside an item.
  std::function<void(QTreeWidgetItem*, bool by_key)> on_current_moved;

  QTimer edit_timer_;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    const bool on_branch = item != nullptr && e->position().x() < visualItemRect(item).left();
    if (e->button() == Qt::RightButton) {
      if (on_right_click) on_right_click(item);
      return;
    }
    if (e->button() != Qt::LeftButton || on_branch) {
      // The expand arrow; Qt makes an item current when the press is left of
      // its text but off the arrow.
      reporting_moves(/*by_key=*/false, [&] { QTreeWidget::mousePressEvent(e); });
      return;
    }
    // Handles, not items: the click's script may rebuild the tree.
    press_pos_ = e->position().toPoint();
    press_handle_ = handle_of(item);
    was_current_ = item != nullptr && item == currentItem();
    if (dragging_) end_drag();
    if (on_press) on_press(item);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton) || press_handle_ == 0) {
      QTreeWidget::mouseMoveEvent(e);
      return;
    }
    if (!dragging_ && (e->position().toPoint() - press_pos_).manhattanLength() >= QApplication::startDragDistance()) {
      dragging_ = true;
      edit_timer_.stop();
      viewport()->setCursor(Qt::DragMoveCursor);
      if (on_begin_drag) on_begin_drag(press_handle_);
    }
    if (dragging_) drag_moved(e->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) {
      QTreeWidget::mouseReleaseEvent(e);
      return;
    }
    const long pressed = press_handle_;
    press_handle_ = 0;
    if (dragging_) {
      end_drag();
      if (on_drop) on_drop(itemAt(e->position().toPoint()));
      return;
    }
    // A second, slow click on the selected item opens its label.
    if (pressed != 0 && was_current_ && pressed == handle_of(itemAt(e->position().toPoint()))) {
      edit_handle_ = pressed;
      edit_timer_.start();
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    edit_timer_.stop();
    if (e->button() == Qt::LeftButton && on_double_click) on_double_click(itemAt(e->position().toPoint()));
    // Asked again: the script may have rebuilt the tree.
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    if (item != nullptr && item->childCount() > 0) item->setExpanded(!item->isExpanded());
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (dragging_ && e->key() == Qt::Key_Escape) {
      end_drag();
      press_handle_ = 0;
      if (on_cancel_drag) on_cancel_drag();
      return;
    }
    if (e->key() == Qt::Key_F2 && state() != QAbstractItemView::EditingState) {
      if (on_begin_edit) on_begin_edit(handle_of(currentItem()));
      return;
    }
    // Arrows, Home/End, the page keys and a typed letter move Qt's current
    // item; the move is reported once Qt is done with the key.
    reporting_moves(/*by_key=*/true, [&] { QTreeWidget::keyPressEvent(e); });
  }

 public:
  long edit_handle_ = 0;

 protected:
  // The drop target is marked as Qt's item views mark it: the style's drop
  // indicator around the item under the pointer.
  void paintEvent(QPaintEvent* e) override {
    QTreeWidget::paintEvent(e);
    if (!dragging_ || !drop_target_.isValid()) return;
    QPainter painter(viewport());
    QStyleOption option;
    option.initFrom(this);
    option.rect = visualRect(drop_target_);
    style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, this);
  }

 private:
  // The pointer moved (or rests) at `pos` during a drag: the item under it
  // becomes the marked target, and near the top or bottom edge the tree
  // scrolls one step towards it.
  void drag_moved(QPoint pos) {
    if (!dragging_) {
      scroll_timer_.stop();
      return;
    }
    last_drag_pos_ = pos;
    const int margin = autoScrollMargin();
    const int direction = pos.y() < margin ? -1 : pos.y() >= viewport()->height() - margin ? 1 : 0;
    if (direction != 0) {
      QScrollBar* bar = verticalScrollBar();
      bar->setValue(bar->value() + direction * bar->singleStep());
      if (!scroll_timer_.isActive()) scroll_timer_.start();
    } else {
      scroll_timer_.stop();
    }
    set_drop_target(itemAt(pos));
  }
  void set_drop_target(QTreeWidgetItem* item) {
    const QPersistentModelIndex target = item != nullptr ? indexFromItem(item) : QModelIndex();
    if (target == drop_target_) return;
    drop_target_ = target;
    viewport()->update();
  }
  void end_drag() {
    dragging_ = false;
    scroll_timer_.stop();
    set_drop_target(nullptr);
    viewport()->unsetCursor();
  }

  // Runs Qt's own handling of an input event and tells the adapter when it
  // left another item current: the runtime then selects that item, so the
  // tree's selection events follow what the user sees.
  template <class F>
  void reporting_moves(bool by_key, F&& qt_handling) {
    QTreeWidgetItem* before = currentItem();
    qt_handling();
    QTreeWidgetItem* after = currentItem();
    if (after != before && after != nullptr && on_current_moved) on_current_moved(after, by_key);
  }

  QPoint press_pos_;
  long press_handle_ = 0;
  bool was_current_ = false;
  bool dragging_ = false;
  QPersistentModelIndex drop_target_;
  QPoint last_drag_pos_;
  QTimer scroll_timer_;
};

class TreeAdapter : public ControlAdapter {
 public:
  TreeAdapter(rt::TreeView& tv, TreeWidget* w, Renderer& r) : ControlAdapter(tv, w, r), tree_(w) {
    auto* delegate = new LabelDelegate(w);
    w->setItemDelegate(delegate);
    watch_input(w->viewport());

    delegate->on_commit = [this](const QString& text) {
      edit_committed_ = true;
      end_edit(rt::Value(to_std(text)));
    };
    QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, QAbstractItemDelegate::EndEditHint) {
      if (!edit_committed_) end_edit(rt::Value());  // Esc: the edit is cancelled
      edit_committed_ = true;
    });

    w->on_press = [this](QTreeWidgetItem* item) {
      auto* tv = as<rt::TreeView>();
      if (tv == nullptr) return;
      const long h = handle_of(item);
      deliver([tv, h] { tv->click_item(h); });
      sync_selection();
    };
    w->on_double_click = [this](QTreeWidgetItem* item) {
      auto* tv = as<rt::TreeView>();
      if (tv == nullptr) return;
      const long h = handle_of(item);
      deliver([tv, h] { tv->double_click_item(h); });
    };
    w->on_right_click = [this](QTreeWidgetItem* item) {
      auto* tv = as<rt::TreeView>();
      if (tv == nullptr) return;
      const long h = handle_of(item);
      deliver([tv, h] { tv->right_click_item(h); });
    };
    w->on_current_moved = [this](QTreeWidgetItem* item, bool by_key) {
      auto* tv = as<rt::TreeView>();
      if (tv == nullptr || syncing_) return;
      const long h = handle_of(item);
      if (by_key) deliver([tv, h] { tv->select_by_user(h); });
      else deliver([tv, h] { tv->click_item(h); });
      // A refused change (selectionchanging) puts the old item back.
      sync_selection();
    };
    w->on_begin_edit = [this](long h) { begin_edit(h); };
    QObject::connect(&w->edit_timer_, &QTimer::timeout, this, [this] { begin_edit(tree_->edit_handle_); });
    w->on_begin_drag = [this](long h) {
      if (auto* tv = as<rt::TreeView>()) deliver([tv, h] { tv->begin_drag(h); });
    };
    w->on_drop = [this](QTreeWidgetItem* target) {
      auto* tv = as<rt::TreeView>();
      if (tv == nullptr) return;
      const long h = handle_of(target);
      // The dragged item came from this tree: the tree is the drag source.
      deliver([tv, h] { tv->drop(*tv, h); });
    };
    w->on_cancel_drag = [this] {
      if (auto* tv = as<rt::TreeView>()) deliver([tv] { tv->Drag(0); });
    };
    QObject::connect(w, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { expanded(item, true); });
    QObject::connect(w, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { expanded(item, false); });
    rebuild();
  }

  void sync_all() override {
    ControlAdapter::sync_all();
    rebuild();
  }

 protected:
  void changed(std::string_view property) override {
    static constexpr std::string_view kTreeProperties[] = {"Items", "Selection", "Expanded", "EditLabel",
                                                            "DropHighlight", "Pictures", "HideSelection"};
    for (auto p : kTreeProperties)
      if (p == property) return item_changed(property, changed_item());
    ControlAdapter::changed(property);
  }

  void apply_colours() override {
    auto* tv = as<rt::TreeView>();
    if (tv == nullptr) return;
    QPalette pal = tree_->palette();
    pal.setColor(QPalette::Base, to_qcolor(tv->BackColor));
    pal.setColor(QPalette::Text, to_qcolor(tv->TextColor));
    if (!tv->HideSelection) {
      // The selected item stays marked when the tree loses the focus.
      pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
      pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    }
    tree_->setPalette(pal);
  }

 private:
  void item_changed(std::string_view property, long handle) {
    auto* tv = as<rt::TreeView>();
    if (tv == nullptr) return;
    if (property == "Items") {
      if (handle == 0) rebuild();
      else update_item(*tv, handle);
    } else if (property == "Selection") {
      sync_selection();
    } else if (property == "Expanded") {
      if (QTreeWidgetItem* item = items_.value(handle)) {
        rt::TreeViewItem data;
        if (tv->GetItem(handle, data) == 1) {
          syncing_ = true;
          item->setExpanded(data.Expanded);
          syncing_ = false;
        }
      }
    } else if (property == "EditLabel") {
      if (handle != 0) open_editor(handle);
    } else if (property == "DropHighlight") {
      for (auto it = items_.begin(); it != items_.end(); ++it) {
        rt::TreeViewItem data;
        const bool on = tv->GetItem(it.key(), data) == 1 && data.DropHighlighted;
        (*it)->setBackground(0, on ? tree_->palette().brush(QPalette::Highlight) : QBrush());
      }
    } else if (property == "Pictures") {
      rebuild();
    } else if (property == "HideSelection") {
      apply_colours();
    }
  }

  // The tree's pictures are a short list that thousands of items share: read
  // once per rebuild (a change to the list rebuilds), not once per item.
  QIcon icon_for(long index) const {
    if (index < 1 || index > static_cast<long>(icons_.size())) return {};
    return icons_[static_cast<std::size_t>(index - 1)];
  }

  void fill(QTreeWidgetItem* item, const rt::TreeViewItem& data) {
    item->setText(0, qs(data.Label));
    item->setData(0, kHandleRole, static_cast<qlonglong>(data.ItemHandle));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    QFont f = tree_->font();
    f.setBold(data.Bold);
    item->setFont(0, f);
    item->setIcon(0, icon_for(data.Expanded ? data.SelectedPictureIndex : data.PictureIndex));
    item->setChildIndicatorPolicy(data.Children ? QTreeWidgetItem::ShowIndicator
                                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  }

  void add_subtree(const rt::TreeView& tv, long handle, QTreeWidgetItem* parent) {
    for (long h = handle; h > 0; h = tv.FindItem(rt::TreeNavigation::NextTreeItem, h)) {
      rt::TreeViewItem data;
      if (tv.GetItem(h, data) != 1) break;
      auto* item = new QTreeWidgetItem();
      fill(item, data);
      if (parent) parent->addChild(item);
      else tree_->addTopLevelItem(item);
      items_.insert(h, item);
      add_subtree(tv, tv.FindItem(rt::TreeNavigation::ChildTreeItem, h), item);
      item->setExpanded(data.Expanded);
    }
  }

  void rebuild() {
    auto* tv = as<rt::TreeView>();
    if (tv == nullptr) return;
    syncing_ = true;
    tree_->clear();
    items_.clear();
    icons_.clear();
    for (const std::string& picture : tv->pictures()) icons_.push_back(load_icon(picture));
    add_subtree(*tv, tv->FindItem(rt::TreeNavigation::RootTreeItem, 0), nullptr);
    syncing_ = false;
    sync_selection();
  }

  void forget(QTreeWidgetItem* item) {
    items_.remove(handle_of(item));
    for (int i = 0; i < item->childCount(); ++i) forget(item->child(i));
  }

  void update_item(const rt::TreeView& tv, long handle) {
    rt::TreeViewItem data;
    QTreeWidgetItem* item = items_.value(handle);
    syncing_ = true;
    if (tv.GetItem(handle, data) != 1) {
      if (item != nullptr) {
        forget(item);
        delete item;
      }
    } else if (item != nullptr) {
      fill(item, data);
    } else {
      // A new item: placed among its siblings as the tree orders them.
      const long parent = tv.FindItem(rt::TreeNavigation::ParentTreeItem, handle);
      QTreeWidgetItem* parent_item = parent > 0 ? items_.value(parent) : nullptr;
      if (parent > 0 && parent_item == nullptr) {
        syncing_ = false;
        rebuild();
        return;
      }
      int index = 0;
      long h = parent > 0 ? tv.FindItem(rt::TreeNavigation::ChildTreeItem, parent)
                          : tv.FindItem(rt::TreeNavigation::RootTreeItem, 0);
      for (; h > 0 && h != handle; h = tv.FindItem(rt::TreeNavigation::NextTreeItem, h))
        if (items_.contains(h)) ++index;
      item = new QTreeWidgetItem();
      fill(item, data);
      if (parent_item) parent_item->insertChild(index, item);
      else tree_->insertTopLevelItem(index, item);
      items_.insert(handle, item);
      if (parent_item) {
        rt::TreeViewItem pd;
        if (tv.GetItem(parent, pd) == 1) parent_item->setExpanded(pd.Expanded);
      }
    }
    syncing_ = false;
  }

  void sync_selection() {
    auto* tv = as<rt::TreeView>();
    if (tv == nullptr) return;
    syncing_ = true;
    QTreeWidgetItem* item = items_.value(tv->selected());
    if (item != tree_->currentItem()) tree_->setCurrentItem(item);
    if (item == nullptr) tree_->clearSelection();
    syncing_ = false;
  }

  void expanded(QTreeWidgetItem* item, bool open) {
    auto* tv = as<rt::TreeView>();
    if (tv == nullptr || syncing_) return;
    const long h = handle_of(item);
    deliver([tv, h, open] { open ? tv->ExpandItem(h) : tv->CollapseItem(h); });
    if (auto* t = as<rt::TreeView>()) {
      rt::TreeViewItem data;
      if (QTreeWidgetItem* it = items_.value(h); it != nullptr && t->GetItem(h, data) == 1) fill(it, data);
    }
  }

  void begin_edit(long h) {
    auto* tv = as<rt::TreeView>();
    if (tv == nullptr || h <= 0 || !tv->EditLabels) return;
    // The runtime asks beginlabeledit; when it agrees it reports the edit
    // open, and the editor opens from that report.
    deliver([tv, h] { tv->EditLabel(h); });
  }

  void open_editor(long handle) {
    QTreeWidgetItem* item = items_.value(handle);
    if (item == nullptr) return;
    edit_committed_ = false;
    tree_->setCurrentItem(item);
    tree_->editItem(item, 0);
  }

  void end_edit(const rt::Value& text) {
    auto* tv = as<rt::TreeView>();
    if (tv == nullptr || tv->editing() == 0) return;
    const long h = tv->editing();
    deliver([tv, text] { tv->end_label_edit(text); });
    // A refused text: the runtime kept the label, and so does the item.
    if (auto* t = as<rt::TreeView>()) update_item(*t, h);
  }

  TreeWidget* tree_;
  QHash<long, QTreeWidgetItem*> items_;
  std::vector<QIcon> icons_;  // the tree's pictures, by index - 1
  bool syncing_ = false;
  bool edit_committed_ = true;
};

}  // namespace

ControlAdapter* build_tree_view(rt::Control& tree, QWidget* parent, Renderer& renderer) {
  auto& tv = static_cast<rt::TreeView&>(tree);
  return new TreeAdapter(tv, new TreeWidget(parent), renderer);
}

}  // namespace ui
