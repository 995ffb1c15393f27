// The tree: the runtime's items drawn by a QTreeWidget; the user's clicks,
// label edits and drags reach the tree as its events, and what the scripts
// answer decides what the tree then shows.
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>

#include <map>
#include <string>

#include "runtime/core/tree_view.h"
#include "ui_fixture.h"

namespace {

using ui_test::Log;

class w_tree : public rt::Window {
 public:
  w_tree() {
    set_class_name("w_tree");
    Kind = rt::WindowType::Child;
    Width = 1800;
    Height = 1800;
    tv_1 = add_control<rt::TreeView>("tv_1");
    tv_1->Resize(1700, 1700);
    tv_1->EditLabels = true;
    for (const char* e : {"clicked", "rightclicked", "begindrag", "beginlabeledit"})
      tv_1->on(e, [this, e](const rt::EventArgs& a) { log.push_back(e + ui_test::join(a)); });
    tv_1->on("endlabeledit", [this](const rt::EventArgs& a) {
      log.push_back("endlabeledit" + ui_test::join(a));
      return refuse_label ? 1 : 0;
    });
    tv_1->on("selectionchanging", [this](const rt::EventArgs& a) { return refuse_selection ? 1 : 0; });
    tv_1->on("selectionchanged", [this](const rt::EventArgs& a) {
      selections.push_back("selectionchanged" + ui_test::join(a));
    });
    tv_1->on("dragdrop", [this](const rt::EventArgs& a) {
      log.push_back("dragdrop" + ui_test::join(a) + (a.object == tv_1 ? " from tv_1" : " from ?"));
    });
    on("open", [this] {
      root = tv_1->InsertItemLast(0, "所有类别", 1);
      office = tv_1->InsertItemLast(root, "办公设备", 1);
      cars = tv_1->InsertItemLast(root, "车辆", 1);
      tv_1->ExpandAll(root);
    });
  }
  rt::TreeView* tv_1;
  long root = 0, office = 0, cars = 0;
  bool refuse_label = false;
  bool refuse_selection = false;
  Log log;
  Log selections;
};

class TreeTest : public ui_test::UiTest {
 protected:
  QTreeWidget* tree_of(rt::Window& w) { return find<QTreeWidget>(qt_ui_.renderer().window_widget(w), "tv_1"); }
  static QTreeWidgetItem* item(QTreeWidget* t, const char* label) {
    auto found = t->findItems(QString::fromUtf8(label), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  // Opens the label of an item as the user does (F2 on the selected item),
  // types `text` and ends with Enter.
  void edit_label(QTreeWidget* t, QTreeWidgetItem* it, const QString& text) {
    click(t->viewport(), t->visualItemRect(it).center());
    QTest::keyClick(t, Qt::Key_F2);
    auto* editor = open_editor(t);
    ASSERT_NE(editor, nullptr);
    retype(editor, text);
  }
};

TEST_F(TreeTest, ShowsTheRuntimeItemsAndFollowsTheirChanges) {
  auto* w = rt::Open<w_tree>();
  QTreeWidget* t = tree_of(*w);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->topLevelItemCount(), 1);
  QTreeWidgetItem* root = t->topLevelItem(0);
  EXPECT_EQ(root->text(0), QStringLiteral("所有类别"));
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_TRUE(root->isExpanded());

  // Inserted in label order, removed with what lies under it.
  w->tv_1->InsertItemSort(w->office, "电脑", 1);
  w->tv_1->InsertItemSort(w->root, "仪器", 1);
  EXPECT_EQ(root->childCount(), 3);
  EXPECT_NE(item(t, "电脑"), nullptr);
  w->tv_1->DeleteItem(w->office);
  EXPECT_EQ(item(t, "办公设备"), nullptr);
  EXPECT_EQ(item(t, "电脑"), nullptr);
  EXPECT_EQ(root->childCount(), 2);

  // Rebuilt from nothing, as the category window rebuilds it.
  w->tv_1->DeleteItem(0);
  EXPECT_EQ(t->topLevelItemCount(), 0);
  w->tv_1->InsertItemLast(0, "所有类别", 1);
  ASSERT_EQ(t->topLevelItemCount(), 1);

  // A script's selection shows.
  w->tv_1->SelectItem(1);
  EXPECT_EQ(t->currentItem(), t->topLevelItem(0));
}

TEST_F(TreeTest, ItemsShowThePictureTheScriptAddsLater) {
  auto* w = rt::Open<w_tree>();
  QTreeWidget* t = tree_of(*w);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(item(t, "车辆")->icon(0).isNull());  // picture 1 is not there yet

  QImage dot(16, 16, QImage::Format_RGB32);
  dot.fill(Qt::red);
  const std::string file = (db_->folder() / "category.png").string();
  ASSERT_TRUE(dot.save(QString::fromStdString(file), "PNG"));
  w->tv_1->AddPicture(file);
  EXPECT_FALSE(item(t, "车辆")->icon(0).isNull());
  w->tv_1->InsertItemLast(w->cars, "卡车", 1);
  ASSERT_NE(item(t, "卡车"), nullptr);
  EXPECT_FALSE(item(t, "卡车")->icon(0).isNull());
}

TEST_F(TreeTest, ClickAndRightClickRaiseTheirEventsWithTheHandle) {
  auto* w = rt::Open<w_tree>();
  QTreeWidget* t = tree_of(*w);
  ASSERT_NE(t, nullptr);
  click(t->viewport(), t->visualItemRect(item(t, "车辆")).center());
  EXPECT_EQ(w->tv_1->selected(), w->cars);
  ASSERT_FALSE(w->log.empty());
  EXPECT_EQ(w->log.back(), "clicked " + std::to_string(w->cars));
  click(t->viewport(), t->visualItemRect(item(t, "办公设备")).center(), Qt::RightButton);
  EXPECT_EQ(w->log.back(), "rightclicked " + std::to_string(w->office));
  EXPECT_EQ(w->tv_1->selected(), w->cars);  // a right click selects nothing
}

// The keys select the item the user sees; they count as a click only in a
// tree that asks for it (the category picker), elsewhere `clicked` follows
// the mouse alone.
TEST_F(TreeTest, KeyboardMovesSelectTheItemTheUserSeesAndClickOnlyWhereTheTreeAsks) {
  auto* w = rt::Open<w_tree>();
  QTreeWidget* t = tree_of(*w);
  ASSERT_NE(t, nullptr);
  click(t->viewport(), t->visualItemRect(item(t, "办公设备")).center());
  ASSERT_EQ(w->tv_1->selected(), w->office);
  ASSERT_EQ(w->log.back(), "clicked " + std::to_string(w->office));

  struct Case {
    Qt::Key key;          // or Key_unknown with a typed text
    const char* typed;
    const char* shown;    // the item the user now sees selected
  };
  const Case cases[] = {
      {Qt::Key_Down, "", "车辆"},     {Qt::Key_Up, "", "办公设备"},   {Qt::Key_Home, "", "所有类别"},
      {Qt::Key_End, "", "车辆"},      {Qt::Key_PageUp, "", "所有类别"}, {Qt::Key_PageDown, "", "车辆"},
      {Qt::Key_unknown, "办", "办公设备"},
  };
  const std::map<std::string, long> handles{{"所有类别", w->root}, {"办公设备", w->office}, {"车辆", w->cars}};
  for (const bool keys_click : {false, true}) {
    SCOPED_TRACE(keys_click ? "keys click" : "keys only select");
    w->tv_1->key_selection_clicks = keys_click;
    for (const Case& c : cases) {
      const long before = w->tv_1->selected();
      const std::size_t logged = w->log.size();
      if (c.key == Qt::Key_unknown) type_text(t, QString::fromUtf8(c.typed));
      else QTest::keyClick(t, c.key);
      QTreeWidgetItem* shown = item(t, c.shown);
      ASSERT_NE(shown, nullptr);
      const long handle = handles.at(c.shown);
      EXPECT_EQ(t->currentItem(), shown) << c.shown;
      EXPECT_EQ(w->tv_1->selected(), handle) << c.shown;
      ASSERT_FALSE(w->selections.empty());
      EXPECT_EQ(w->selections.back(), "selectionchanged " + std::to_string(before) + " " + std::to_string(handle))
          << c.shown;
      if (keys_click) {
        ASSERT_EQ(w->log.size(), logged + 1) << c.shown;
        EXPECT_EQ(w->log.back(), "clicked " + std::to_string(handle)) << c.shown;
      } else {
        EXPECT_EQ(w->log.size(), logged) << c.shown << ": no click";
      }
    }
  }

  // A change the script refuses leaves the old item selected, on screen too,
  // and is no click.
  w->refuse_selection = true;
  const std::size_t raised = w->selections.size();
  const std::size_t logged = w->log.size();
  QTest::keyClick(t, Qt::Key_Down);
  EXPECT_EQ(w->tv_1->selected(), w->office);
  EXPECT_EQ(t->currentItem(), item(t, "办公设备"));
  EXPECT_EQ(w->selections.size(), raised);
  EXPECT_EQ(w->log.size(), logged);
}

TEST_F(TreeTest, LabelEditReachesTheScriptAndARefusalKeepsTheLabel) {
  auto* w = rt::Open<w_tree>();
  QTreeWidget* t = tree_of(*w);
  ASSERT_NE(t, nullptr);

  edit_label(t, item(t, "车辆"), QStringLiteral("运输车辆"));
  EXPECT_EQ(w->log.back(), "endlabeledit " + std::to_string(w->cars) + " 运输车辆");
  rt::TreeViewItem data;
  ASSERT_EQ(w->tv_1->GetItem(w->cars, data), 1);
  EXPECT_EQ(data.Label, "运输车辆");
  EXPECT_NE(item(t, "运输车辆"), nullptr);

  w->refuse_label = true;
  edit_label(t, item(t, "办公设备"), QStringLiteral("重名"));
  EXPECT_EQ(w->log.back(), "endlabeledit " + std::to_string(w->office) + " 重名");
  ASSERT_EQ(w->tv_1->GetItem(w->office, data), 1);
  EXPECT_EQ(data.Label, "办公设备");
  EXPECT_NE(item(t, "办公设备"), nullptr);
  EXPECT_EQ(item(t, "重名"), nullptr);
}

TEST_F(TreeTest, DraggingAnItemOntoAnotherRaisesDragDropWithBothHandles) {
  auto* w = rt::Open<w_tree>();
  QTreeWidget* t = tree_of(*w);
  ASSERT_NE(t, nullptr);
  const QPoint from = t->visualItemRect(item(t, "车辆")).center();
  const QPoint to = t->visualItemRect(item(t, "办公设备")).center();
  press(t->viewport(), from);
  drag_to(t->viewport(), from + QPoint(0, -3));
  drag_to(t->viewport(), to);
  release(t->viewport(), to);
  Log expected = {"clicked " + std::to_string(w->cars), "begindrag " + std::to_string(w->cars),
                  "dragdrop " + std::to_string(w->office) + " from tv_1"};
  EXPECT_EQ(w->log, expected);
  EXPECT_FALSE(w->tv_1->dragging());
}

TEST_F(TreeTest, DraggingMarksTheItemUnderThePointerAndScrollsALongTree) {
  auto* w = rt::Open<w_tree>();
  std::map<QString, long> handles;
  for (int i = 1; i <= 60; ++i) {
    const std::string label = "类别" + std::to_string(i);
    handles[QString::fromStdString(label)] = w->tv_1->InsertItemLast(w->root, label, 1);
  }
  QTreeWidget* t = tree_of(*w);
  ASSERT_NE(t, nullptr);
  QWidget* view = t->viewport();
  QApplication::processEvents();  // Qt lays the new items out from its loop
  ASSERT_GT(t->verticalScrollBar()->maximum(), 0) << "the tree is longer than its window";

  // The dragged item is pressed (and so selected) first; what the tree
  // shows then is what it shows again once the drag is cancelled.
  const QPoint from = t->visualItemRect(item(t, "车辆")).center();
  press(view, from);
  const QRect target = t->visualItemRect(item(t, "办公设备"));
  const QRect elsewhere = t->visualItemRect(item(t, "类别3"));
  const QImage before = view->grab().toImage();
  drag_to(view, from + QPoint(0, -3));
  drag_to(view, target.center());
  const QImage during = view->grab().toImage();
  EXPECT_NE(during.copy(target), before.copy(target)) << "the item under the pointer is marked";
  EXPECT_EQ(during.copy(elsewhere), before.copy(elsewhere)) << "no other item is";
  QTest::keyClick(t, Qt::Key_Escape);
  EXPECT_EQ(view->grab().toImage(), before) << "a cancelled drag leaves no mark";
  release(view, target.center());

  // Near the bottom edge the tree scrolls, and goes on scrolling while the
  // pointer rests there; the drop lands on the item then under the pointer.
  w->log.clear();
  const QPoint edge(from.x(), view->height() - 3);
  press(view, from);
  drag_to(view, from + QPoint(0, 5));
  drag_to(view, edge);
  const int first_step = t->verticalScrollBar()->value();
  EXPECT_GT(first_step, 0);
  QTRY_VERIFY(t->verticalScrollBar()->value() > first_step);
  QTreeWidgetItem* under = t->itemAt(edge);
  ASSERT_NE(under, nullptr);
  ASSERT_TRUE(handles.count(under->text(0)));
  release(view, edge);
  ASSERT_FALSE(w->log.empty());
  EXPECT_EQ(w->log.back(), "dragdrop " + std::to_string(handles[under->text(0)]) + " from tv_1");
  EXPECT_FALSE(w->tv_1->dragging());
}

}  // namespace
