// A data view with a title bar lies over its window's other controls as a
// child window does: dragged by its title it moves, never past the window's
// edges, and the control's X and Y follow; its control menu minimises it to a
// bar at the lower left corner (uncovering what lay under it), restores it
// and closes it.
#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "runtime/dataview/datawindow.h"
#include "ui/child_title_bar.h"
#include "ui/units.h"
#include "ui_fixture.h"

namespace {

// A list with a panel over its right part, as the register has its photo.
class w_panelled : public rt::Window {
 public:
  w_panelled() {
    set_class_name("w_panelled");
    Kind = rt::WindowType::Child;
    Width = 2400;
    Height = 1400;
    dw_1 = add_control<rt::DataWindow>("dw_1", "d_product_sort_fixed");
    dw_1->Resize(2400, 1400);
    dw_2 = add_control<rt::DataWindow>("dw_2", "d_pic_big");
    dw_2->TitleBar = true;
    dw_2->Title = "图片(双击可更新和放大)";
    dw_2->ControlMenu = true;
    dw_2->Border = false;
    dw_2->Move(1400, 300);
    dw_2->Resize(800, 700);
  }
  rt::DataWindow* dw_1;
  rt::DataWindow* dw_2;
};

class ChildWindowTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    w_ = rt::Open<w_panelled>();
    ASSERT_NE(w_, nullptr);
    panel_ = qt_ui_.renderer().widget_for(*w_->dw_2);
    ASSERT_NE(panel_, nullptr);
    area_ = panel_->parentWidget();
    title_ = dynamic_cast<ui::ChildTitleBar*>(panel_->findChild<QWidget*>(QStringLiteral("dw_2_title")));
    ASSERT_NE(title_, nullptr);
    QApplication::processEvents();
  }

  QToolButton* button(const char* name) { return title_->findChild<QToolButton*>(QString::fromLatin1(name)); }
  QAction* menu_item(const char* name) { return title_->findChild<QMenu*>()->findChild<QAction*>(QString::fromLatin1(name)); }
  // Drags the title bar by `by` pixels, as the user does with the mouse:
  // the pointer's screen positions, wherever the bar has moved meanwhile.
  void drag_title(QPoint by) {
    const QPoint grip = title_->mapToGlobal(QPoint(title_->width() / 2, title_->height() / 2));
    auto send = [this](QEvent::Type type, QPoint global, Qt::MouseButtons held) {
      QMouseEvent e(type, title_->mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(title_, &e);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(QEvent::MouseMove, grip + by / 2, Qt::LeftButton);
    send(QEvent::MouseMove, grip + by, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grip + by, Qt::NoButton);
  }
  // The place the control's X, Y, Width and Height give, in pixels.
  QRect runtime_place() const {
    return QRect(ui::px_x(w_->dw_2->X), ui::px_y(w_->dw_2->Y), ui::px_x(w_->dw_2->Width), ui::px_y(w_->dw_2->Height));
  }

  w_panelled* w_ = nullptr;
  QWidget* panel_ = nullptr;
  QWidget* area_ = nullptr;
  ui::ChildTitleBar* title_ = nullptr;
};

TEST_F(ChildWindowTest, DraggedByItsTitleItMovesWithinTheWindowAndTheControlFollows) {
  const QRect before = panel_->geometry();
  ASSERT_EQ(before, runtime_place());

  drag_title(QPoint(-120, 40));
  EXPECT_EQ(panel_->geometry(), before.translated(-120, 40));
  EXPECT_EQ(runtime_place(), panel_->geometry()) << "the control's X and Y are where it was let go";
  EXPECT_EQ(panel_->size(), before.size());

  // Past the lower right corner it stops at the window's edges, and past the
  // upper left one at the others: the title stays within reach.
  drag_title(QPoint(5000, 5000));
  EXPECT_EQ(panel_->geometry().bottomRight(), area_->rect().bottomRight());
  EXPECT_EQ(runtime_place().topLeft(), panel_->pos());
  drag_title(QPoint(-5000, -5000));
  EXPECT_EQ(panel_->pos(), QPoint(0, 0));
  EXPECT_EQ(w_->dw_2->X.get(), 0);
  EXPECT_EQ(w_->dw_2->Y.get(), 0);
}

TEST_F(ChildWindowTest, MinimisedItShowsItsTitleAloneAtTheLowerLeftUntilRestored) {
  const QRect normal = panel_->geometry();
  const QPoint under = normal.center();  // a point of the list the panel hides
  ASSERT_EQ(area_->childAt(under) != nullptr && panel_->isAncestorOf(area_->childAt(under)), true);
  ASSERT_TRUE(button("minimise")->isVisible());
  ASSERT_FALSE(button("restore")->isVisible());

  button("minimise")->click();
  EXPECT_TRUE(title_->minimised());
  EXPECT_EQ(panel_->height(), title_->height());
  EXPECT_EQ(panel_->geometry().bottomLeft(), area_->rect().bottomLeft());
  EXPECT_LT(panel_->width(), normal.width());
  EXPECT_FALSE(panel_->isAncestorOf(area_->childAt(under))) << "the list is uncovered";
  EXPECT_EQ(runtime_place(), normal) << "the control keeps the place it is restored to";
  EXPECT_TRUE(button("restore")->isVisible());
  EXPECT_FALSE(button("minimise")->isVisible());

  // The control menu offers what fits the state.
  EXPECT_TRUE(menu_item("restore")->isEnabled());
  EXPECT_FALSE(menu_item("minimise")->isEnabled());
  EXPECT_EQ(menu_item("restore")->text(), QString::fromUtf8("还原(&R)"));

  // A script moving the control meanwhile moves the place it comes back to.
  w_->dw_2->Move(1000, 200);
  EXPECT_EQ(panel_->geometry().bottomLeft(), area_->rect().bottomLeft());
  menu_item("restore")->trigger();
  EXPECT_FALSE(title_->minimised());
  EXPECT_EQ(panel_->geometry(), runtime_place());
  EXPECT_TRUE(panel_->isAncestorOf(area_->childAt(runtime_place().center())));

  // A double click on the minimised title restores it too.
  menu_item("minimise")->trigger();
  ASSERT_TRUE(title_->minimised());
  QTest::mouseDClick(title_, Qt::LeftButton, Qt::NoModifier, QPoint(title_->width() / 2, title_->height() / 2));
  EXPECT_FALSE(title_->minimised());
  EXPECT_EQ(panel_->geometry(), runtime_place());
}

// The title buttons' white glyphs keep the bar's contrast in every state:
// a minimised bar's restore button comes up under the pointer, raised.
TEST_F(ChildWindowTest, TheTitleButtonsGlyphsStandOutWhetherRaisedOrPressed) {
  button("minimise")->click();
  ASSERT_TRUE(title_->minimised());
  for (const char* name : {"restore", "close", "control_menu"}) {
    QToolButton* b = button(name);
    ASSERT_TRUE(b->isVisible()) << name;
    for (const char* state : {"plain", "under the pointer", "pressed"}) {
      b->setAttribute(Qt::WA_UnderMouse, std::string(state) != "plain");
      b->setDown(std::string(state) == "pressed");
      const QImage shown = title_->grab(b->geometry()).toImage();
      // The glyph is white; the ground around it, taken at the corner, must
      // be dark enough for it to read.
      int white = 0;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) white += qGray(shown.pixel(x, y)) > 230 ? 1 : 0;
      EXPECT_LT(qGray(shown.pixel(1, 1)), 160) << name << ", " << state;
      EXPECT_GT(white, 3) << name << ", " << state << ": the glyph shows";
      EXPECT_LT(white, shown.width() * shown.height() / 3) << name << ", " << state << ": the ground is not white";
    }
    b->setAttribute(Qt::WA_UnderMouse, false);
    b->setDown(false);
  }
}

TEST_F(ChildWindowTest, ClosedItIsHiddenUntilAScriptShowsItAgain) {
  button("minimise")->click();
  ASSERT_TRUE(title_->minimised());
  button("close")->click();
  EXPECT_FALSE(w_->dw_2->Visible.get());
  EXPECT_FALSE(panel_->isVisible());

  w_->dw_2->Visible = true;
  EXPECT_TRUE(panel_->isVisible());
  EXPECT_FALSE(title_->minimised()) << "it comes back in its normal state";
  EXPECT_EQ(panel_->geometry(), runtime_place());
}

TEST_F(ChildWindowTest, WithoutAControlMenuOnlyTheTitleShows) {
  w_->dw_2->ControlMenu = false;
  for (const char* name : {"control_menu", "minimise", "restore", "close"}) EXPECT_FALSE(button(name)->isVisible()) << name;
  // It can still be moved.
  const QPoint before = panel_->pos();
  drag_title(QPoint(-50, 0));
  EXPECT_EQ(panel_->pos(), before - QPoint(50, 0));
}

}  // namespace
