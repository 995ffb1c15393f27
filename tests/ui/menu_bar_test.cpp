// A main window's menu as the frame's menu bar: its items show as drop-downs
// and entries, choosing one runs the item's `clicked`, and a script's change
// to an item (text, visibility, state, a new item) shows in the bar. Also the
// frame's other duties: a sheet brought to the top becomes the current tab,
// and a frame never outgrows the screen.
#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/menu.h"
#include "support/temp_folder.h"
#include "ui/units.h"
#include "ui_fixture.h"

namespace {

using ui_test::Log;

class w_frame : public rt::Window {
 public:
  w_frame() {
    set_class_name("w_frame");
    Kind = rt::WindowType::Main;
    Width = 50000;  // far larger than any screen
    Height = 40000;
    m_main = add_child<rt::Menu>("m_main");
    m_file = m_main->add_item("m_file", "文件(&F)");
    m_open = m_file->add_item("m_open", "打开");
    m_file->add_item("m_line", "-");
    m_hidden = m_file->add_item("m_hidden", "隐藏项");
    m_hidden->Visible = false;
    m_about = m_main->add_item("m_about", "关于");
    for (rt::Menu* item : {m_open, m_about})
      item->on("clicked", [this, item] { log.push_back("clicked " + item->name()); });
  }
  rt::Menu* m_main;
  rt::Menu* m_file;
  rt::Menu* m_open;
  rt::Menu* m_hidden;
  rt::Menu* m_about;
  Log log;
};

class w_page : public rt::Window {
 public:
  explicit w_page(const char* tag) {
    set_class_name("w_page");
    Tag = tag;
  }
};

class MenuBarTest : public ui_test::UiTest {
 protected:
  QMenuBar* bar(rt::Window& w) {
    auto* frame = qobject_cast<QMainWindow*>(qt_ui_.renderer().window_widget(w));
    return frame != nullptr ? frame->menuBar() : nullptr;
  }
  static QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
  }
  static QMenu* drop_down(QMenuBar* b, int index) { return b->actions().value(index)->menu(); }
};

TEST_F(MenuBarTest, TheWindowsMenuIsTheFramesMenuBarAndItsChoicesRunTheScripts) {
  auto* w = rt::Open<w_frame>();
  QMenuBar* b = bar(*w);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(texts(b->actions()), (QStringList{"文件(&F)", "关于"}));
  ASSERT_NE(drop_down(b, 0), nullptr);
  EXPECT_EQ(texts(drop_down(b, 0)->actions()), (QStringList{"打开", "-"}));  // the hidden item is left out

  drop_down(b, 0)->actions().at(0)->trigger();
  b->actions().at(1)->trigger();  // a top item without entries is chosen from the bar
  EXPECT_EQ(w->log, (Log{"clicked m_open", "clicked m_about"}));

  // A script's changes show once Qt's loop has run.
  w->m_open->Text = "打开(&O)";
  w->m_open->Enabled = false;
  w->m_hidden->Visible = true;
  w->m_about->add_item("m_version", "版本");
  w->m_about->notify_changed("Items");
  QApplication::processEvents();
  ASSERT_NE(drop_down(b, 0), nullptr);
  EXPECT_EQ(texts(drop_down(b, 0)->actions()), (QStringList{"打开(&O)", "-", "隐藏项"}));
  EXPECT_FALSE(drop_down(b, 0)->actions().at(0)->isEnabled());
  ASSERT_NE(drop_down(b, 1), nullptr);
  EXPECT_EQ(texts(drop_down(b, 1)->actions()), (QStringList{"版本"}));

  // A disabled item does not run even when Qt is told to trigger it.
  w->log.clear();
  drop_down(b, 0)->actions().at(0)->trigger();
  EXPECT_TRUE(w->log.empty());
}

TEST_F(MenuBarTest, AnItemShowsThePictureFileThatTheProgramsHookFindsForItsName) {
  const std::filesystem::path folder = fa_test::make_temp_folder("fa_menu_pictures_");
  ASSERT_FALSE(folder.empty());
  const std::string picture = (folder / "library_90.png").string();
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(ui::qs(picture)));
  std::vector<std::string> asked;
  rt::set_menu_picture_hook([&](std::string_view name) {
    asked.emplace_back(name);
    return name == "library.dll:90" ? picture : std::string();
  });

  auto* w = rt::Open<w_frame>();
  w->m_open->ToolbarItemName = "library.dll:90";
  w->m_about->ToolbarItemName = "library.dll:91";  // no file: drawn without a picture
  QApplication::processEvents();
  QMenuBar* b = bar(*w);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(drop_down(b, 0), nullptr);
  EXPECT_FALSE(drop_down(b, 0)->actions().at(0)->icon().isNull());
  EXPECT_TRUE(b->actions().at(1)->icon().isNull());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "library.dll:91"), asked.end());

  rt::set_menu_picture_hook({});
  std::filesystem::remove_all(folder);
}

TEST_F(MenuBarTest, TheFrameFitsTheScreenAndASheetBroughtToTheTopIsTheCurrentTab) {
  auto* w = rt::Open<w_frame>();
  QWidget* frame = qt_ui_.renderer().window_widget(*w);
  ASSERT_NE(frame, nullptr);
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  EXPECT_LE(frame->width(), screen.width());
  EXPECT_LE(frame->height(), screen.height());

  auto* first = rt::OpenSheet<w_page>("甲");
  auto* second = rt::OpenSheet<w_page>("乙");
  ASSERT_TRUE(first && second);
  QTabWidget* tabs = qt_ui_.renderer().sheet_tabs();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->currentWidget(), qt_ui_.renderer().window_widget(*second));
  first->notify_changed("BringToTop");
  EXPECT_EQ(tabs->currentWidget(), qt_ui_.renderer().window_widget(*first));
}

}  // namespace
