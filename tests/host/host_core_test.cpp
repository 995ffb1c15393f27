// The host's core without a database: settings, the global functions, the
// sheet registry and the sheet ancestor (start-up order, toolbar, resize,
// export, column settings), the host controls, layouts, menus and help.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/frame/functions.h"
#include "host/services/externals.h"
#include "host/services/gnv_vrkri_manager.h"
#include "host/frame/globals.h"
#include "host/controls/host_controls.h"
#include "host/services/menus.h"
#include "host/frame/schema.h"
#include "host/frame/settings.h"
#include "host/frame/w_main.h"
#include "host/spreadsheet/xls_reader.h"
#include "host_test_support.h"
#include "runtime/core/application.h"
#include "runtime/builtins/builtins.h"
#include "runtime/core/scripted_ui.h"
#include "support/fifo_guard.h"
#include "support/temp_folder.h"

namespace {

using host_test::Log;
using fa_test::TempFolder;
using host_test::w_test_sheet;

// Settings ---------------------------------------------------------------------------------

class SettingsTest : public ::testing::Test {
 protected:
  // Globals are reset before and after each test, so values loaded from one temporary config.ini
  // never reach another test.
  void SetUp() override { host::reset_globals(); }
  void TearDown() override { host::reset_globals(); }
  TempFolder folder;
};

// With no config.ini, load_settings returns 0, and gs_path is the folder, lexically normalised,
// with one trailing "/".
TEST_F(SettingsTest, WithoutConfigFileEverySettingHasItsDefault) {
  EXPECT_EQ(host::load_settings(folder.str()), 0);
  EXPECT_EQ(host::gs_path.str(), std::filesystem::path(folder.str()).lexically_normal().string() + "/");
  EXPECT_EQ(host::gs_fast, "1");
  EXPECT_EQ(host::gs_userpic, "1");
  EXPECT_EQ(host::gs_photo, "0");
  EXPECT_EQ(host::gs_sharemb, "1");
  EXPECT_EQ(host::gl_photoserverport, 80);
  EXPECT_EQ(host::gl_load.options().download_timeout_ms, 3000);
  EXPECT_EQ(host::gl_load.options().retry_after_ms, 30000);
  EXPECT_EQ(host::gst_num.d_total, 2);
  EXPECT_TRUE(host::gs_company.is_null());
  EXPECT_FALSE(host::gs_fast.is_null());
  EXPECT_EQ(host::gs_cuserid, "管理员");
  EXPECT_EQ(host::g_st_userinfo.userid, host::gs_cuserid);
}

// Each key read from config.ini replaces its default, and path-like values are normalised: ico's
// backslashes become "/", and both ico and help gain a trailing "/". show=0 becomes gs_userpic
// "0".
TEST_F(SettingsTest, ConfigFileOverridesWhatItNames) {
  folder.write("config.ini",
               "[login]\nuser=张三\n"
               "[softinfo]\nsofttype=1\ncompany=\n"
               "[photo]\nmode=1\nshow=0\nport=99999\ntimeout=5\nretry=0\n"
               "[options]\nfast=0\nico=pictures\\toolbar\nhelp=/opt/help\n"
               "[number]\ntotalmask=#,##0.000\ntotalplaces=3\nqtyplaces=9\n");
  ASSERT_EQ(host::load_settings(folder.str()), 1);
  struct Case {
    const char* name;
    const host::NullableText& got;
    const char* want;
  } cases[] = {
      {"user", host::gs_cuserid, "张三"},        {"softtype", host::gs_softtype, "1"},
      {"photo", host::gs_photo, "1"},            {"userpic", host::gs_userpic, "0"},
      {"fast", host::gs_fast, "0"},              {"ico", host::gs_ico, "pictures/toolbar/"},
      {"help", host::gs_helppath, "/opt/help/"}, {"totalmask", host::gs_totalnum, "#,##0.000"},
      {"untouched", host::gs_sharemb, "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got.str(), c.want) << c.name;
  // Present but empty is a value; a bad port or place count keeps the default.
  EXPECT_FALSE(host::gs_company.is_null());
  EXPECT_EQ(host::gs_company, "");
  // port=99999 is refused and keeps 80, and timeout=5 is taken as seconds (5000 ms). retry=0 keeps
  // 30000, and totalplaces=3 is taken while qtyplaces=9 keeps 2.
  EXPECT_EQ(host::gl_photoserverport, 80);
  EXPECT_EQ(host::gl_load.options().download_timeout_ms, 5000);
  EXPECT_EQ(host::gl_load.options().retry_after_ms, 30000);
  EXPECT_EQ(host::gst_num.d_total, 3);
  EXPECT_EQ(host::gst_num.d_qty, 2);
  // The user key also fills g_st_userinfo.userid, which follows gs_cuserid both when set and,
  // below, when null.
  EXPECT_EQ(host::g_st_userinfo.userid, "张三");

  // An empty user is a start without a user.
  folder.write("config.ini", "[login]\nuser=\n");
  host::load_settings(folder.str());
  EXPECT_TRUE(host::gs_cuserid.is_null());
  EXPECT_TRUE(host::g_st_userinfo.userid.is_null());
}

// A "\" in the data folder's name is part of the name: settings, the
// database's settings and the program's files go into that folder, never
// into the one the "\" would name as a separator, while the module's own
// relative names written with "\" still join with "/".
TEST_F(SettingsTest, ADataFolderNamedWithABackslashIsUsedAsNamed) {
  namespace fs = std::filesystem;
  // Two configs are written: one in the folder literally named a\b, and one in a/b, which the
  // backslash would reach if read as a separator. Only the first may be read.
  folder.write("a\\b/config.ini", "[softinfo]\ncompany=named\n");
  folder.write("a/b/config.ini", "[softinfo]\ncompany=elsewhere\n[database]\ndbms=PostgreSQL\n");
  const std::string data = folder.file("a\\b");
  ASSERT_EQ(host::load_settings(data), 1);
  EXPECT_EQ(host::gs_path.str(), data + "/");
  EXPECT_EQ(host::gs_company, "named");
  // The database check runs only when FA_DATABASE is unset. Then the PostgreSQL dbms of the other
  // file must not be seen, and the SQLite file lies inside the backslash folder.
  if (std::getenv("FA_DATABASE") == nullptr) {
    rt::Transaction database;
    EXPECT_EQ(host::configure_database(database, data), "");
    EXPECT_EQ(database.DBMS, "SQLite");
    EXPECT_EQ(database.Database, data + "/fixed_assets.db");
  }

  // Writes through gs_path land in a\b/config.ini, and the module's relative "photo\\" joins as a
  // photo subfolder of that same folder.
  EXPECT_EQ(rt::SetProfileString(host::gs_path + "config.ini", "softinfo", "softusername", "written"), 1);
  EXPECT_EQ(rt::ProfileString(folder.file("a\\b/config.ini"), "softinfo", "softusername", ""), "written");
  ASSERT_EQ(rt::CreateDirectory(host::gs_path + "photo\\"), 1);
  EXPECT_EQ(host::f_filewrite(rt::Blob{1, 2, 3}, host::gs_path + "photo\\A1.jpg"), 1);
  EXPECT_TRUE(rt::FileExists(host::gs_path + "photo\\A1.jpg"));
  EXPECT_EQ(fs::file_size(folder.path() / "a\\b" / "photo" / "A1.jpg"), 3u);

  // Nothing was created under a/b, and its config.ini is byte for byte as written.
  EXPECT_FALSE(fs::exists(folder.path() / "a" / "b" / "photo"));
  std::ifstream elsewhere(folder.path() / "a" / "b" / "config.ini");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(elsewhere), {}),
            "[softinfo]\ncompany=elsewhere\n[database]\ndbms=PostgreSQL\n");
}

// Null concatenates like empty, giving "x". Assigning std::nullopt makes the text null again, and
// it then compares unequal to "1".
TEST(NullableText, NullDiffersFromEmptyOnlyWhenAsked) {
  host::NullableText t;
  EXPECT_TRUE(t.is_null());
  EXPECT_TRUE(t.value().is_null());
  EXPECT_EQ(t + "x", "x");
  t = "1";
  EXPECT_FALSE(t.is_null());
  EXPECT_EQ(t, "1");
  EXPECT_EQ(t.value().text(), "1");
  const rt::Value as_text(t);  // passes where a value is expected
  EXPECT_EQ(as_text.text(), "1");
  t = std::nullopt;
  EXPECT_TRUE(t.is_null());
  EXPECT_NE(t, "1");
}

// The clock and the small functions ------------------------------------------------------------

TEST(HostFunctions, ClockIsSettableAndRefusesImpossibleDates) {
  // 2024-02-29 is a leap day and is accepted. Each refused text returns -1 and leaves the clock
  // where it was, so f_getdate still answers 2024-02-29.
  ASSERT_EQ(host::set_clock("2024-02-29"), 1);
  EXPECT_EQ(host::f_getdate(), "2024-02-29");
  EXPECT_EQ(host::f_getdatetime(), "2024-02-29 00:00:00");
  for (const char* bad : {"2023-02-29", "2024/02/28", "2024-02-28 24:00:00", "2024-02-28T10:00:00", "x"})
    EXPECT_EQ(host::set_clock(bad), -1) << bad;
  EXPECT_EQ(host::f_getdate(), "2024-02-29");
  // A time part is kept when given; without one the time reads 00:00:00.
  ASSERT_EQ(host::set_clock("2024-03-01 08:05:09"), 1);
  EXPECT_EQ(host::f_getdatetime(), "2024-03-01 08:05:09");
  // After an empty text the date is only checked to be ten characters and a valid date, since the
  // day is not pinned.
  host::set_clock("");
  EXPECT_EQ(host::f_getdate().size(), 10u);
  EXPECT_TRUE(rt::IsDate(host::f_getdate()));
}

// f_isnull treats null and "" as null, but not a blank or the number 0, for Value, NullableText
// and plain text alike.
TEST(HostFunctions, IsNullTreatsNullAndEmptyAlikeButNotBlanks) {
  EXPECT_TRUE(host::f_isnull(rt::Value()));
  EXPECT_TRUE(host::f_isnull(rt::Value("")));
  EXPECT_FALSE(host::f_isnull(rt::Value(" ")));
  EXPECT_FALSE(host::f_isnull(rt::Value(0)));
  EXPECT_TRUE(host::f_isnull(host::NullableText()));
  EXPECT_TRUE(host::f_isnull(host::NullableText("")));
  EXPECT_FALSE(host::f_isnull(host::NullableText("a")));
  EXPECT_TRUE(host::f_isnull(""));
  EXPECT_FALSE(host::f_isnull(std::string("管理员")));
}

// answer_message scripts the reply before each f_showask, which returns that button number: 2,
// then 1. Five boxes are shown; only the first four are compared, since both asks look alike.
TEST(HostFunctions, MessagesUseTheirIconsAndAskAnswersYesOrNo) {
  rt::Application app;
  rt::ScriptedUi& ui = app.scripted_ui();
  host::f_showinfo("保存成功");
  host::f_showwarn("连接服务器失败！");
  host::f_showerror("保存失败");
  ui.answer_message(2);
  EXPECT_EQ(host::f_showask("确定删除【A1】吗？", 2), 2);
  ui.answer_message(1);
  EXPECT_EQ(host::f_showask("确定删除【A1】吗？", 2), 1);
  const auto boxes = ui.calls("MessageBox");
  ASSERT_EQ(boxes.size(), 5u);
  struct Want {
    const char* text;
    int icon;
    int buttons;
  } want[] = {{"保存成功", rt::icon::Information, rt::buttons::OK},
              {"连接服务器失败！", rt::icon::Exclamation, rt::buttons::OK},
              {"保存失败", rt::icon::StopSign, rt::buttons::OK},
              {"确定删除【A1】吗？", rt::icon::Question, rt::buttons::YesNo}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(boxes[i].args[1], want[i].text);
    EXPECT_EQ(boxes[i].args[2], std::to_string(want[i].icon)) << i;
    EXPECT_EQ(boxes[i].args[3], std::to_string(want[i].buttons)) << i;
  }
  EXPECT_EQ(boxes[3].args[4], "2");  // No is the default button
}

// The type comes from the first bytes and the given length, never from the .jpg extension. Unknown
// or too-short bytes answer 0 and an unreadable file answers -1. Each call overwrites the "stale"
// text, with "" when no type is found.
TEST(HostFunctions, PictureTypeComesFromTheFirstBytesNotTheName) {
  TempFolder folder;
  struct Case {
    const char* file;
    std::string bytes;
    const char* type;
    int answer;
  } cases[] = {
      {"photo.jpg", std::string("\xFF\xD8\xFF\xE0rest", 8), "jpg", 1},
      {"fake.jpg", std::string("\x89PNG\r\n\x1A\n....", 12), "png", 1},
      {"a.jpg", "GIF89a..", "gif", 1},
      {"b.jpg", "BM......", "bmp", 1},
      {"text.jpg", "hello world", "", 0},
      {"short.jpg", std::string("\xFF\xD8", 2), "", 0},
      {"empty.jpg", "", "", 0},
  };
  for (const auto& c : cases) {
    folder.write(c.file, c.bytes);
    std::string type = "stale";
    EXPECT_EQ(host::f_getpicturetype(folder.file(c.file), static_cast<long>(c.bytes.size()), type), c.answer)
        << c.file;
    EXPECT_EQ(type, c.type) << c.file;
  }
  std::string type = "stale";
  EXPECT_EQ(host::f_getpicturetype(folder.file("missing.jpg"), 10, type), -1);
  EXPECT_EQ(type, "");
  // A FIFO is not opened at all: nothing waits for a writer.
  const fa_test::FifoGuard fifo(folder.file("fifo.jpg"));
  ASSERT_TRUE(fifo.made());
  type = "stale";
  // The FIFO answers -1 like a missing file, and the type text is cleared.
  EXPECT_EQ(host::f_getpicturetype(fifo.path(), 10, type), -1);
  EXPECT_EQ(type, "");
  EXPECT_FALSE(fifo.released()) << "the type test waited on the FIFO";
}

// A longer old file is replaced whole, so its length becomes 3. A missing folder and a folder as
// target both give -1, and afterwards the folder still holds only the one file.
TEST(HostFunctions, FileWriteReplacesWholeAndLeavesNothingOnFailure) {
  TempFolder folder;
  const std::string path = folder.file("photofixed.JPG");
  folder.write("photofixed.JPG", "an older and longer picture");
  ASSERT_EQ(host::f_filewrite(rt::Blob{'n', 'e', 'w'}, path), 1);
  EXPECT_EQ(rt::FileLength(path), 3);
  EXPECT_EQ(host::f_filewrite(rt::Blob{'x'}, folder.file("no_such_folder/a.JPG")), -1);
  EXPECT_EQ(host::f_filewrite(rt::Blob{'x'}, folder.str()), -1);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.str())) ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left behind
}

// f_check_column accepts column names, header texts and computed field names of the current
// definition. An unknown name, a Modify-style expression, a null pointer and a DataWindow without
// a definition answer -1.
TEST(HostFunctions, CheckColumnAsksTheCurrentLayout) {
  host_test::register_test_definitions();
  rt::DataWindow dw("d_host_test_grid");
  EXPECT_EQ(host::f_check_column(dw, "pname"), 1);
  EXPECT_EQ(host::f_check_column(dw, "pname_t"), 1);
  EXPECT_EQ(host::f_check_column(dw, "compute_1"), 1);
  EXPECT_EQ(host::f_check_column(dw, "p_1"), -1);
  EXPECT_EQ(host::f_check_column(dw, "pname.visible='0'"), -1);
  EXPECT_EQ(host::f_check_column(nullptr, "pname"), -1);
  rt::DataWindow empty;
  EXPECT_EQ(host::f_check_column(empty, "pname"), -1);
}

// install_run_hook turns rundll32 picture-viewer commands into OpenDocument calls with the picture
// path, whether the path sits in the argument list or after the command; "a b.JPG" keeps its
// blank. Other programs, and a viewer call without a path, return -1.
TEST(HostFunctions, PictureViewerCommandOpensThePictureWithTheDesktop) {
  rt::Application app;
  host::install_run_hook();
  EXPECT_EQ(rt::Run("rundll32.exe", {"C:/Windows/System32/shimgvw.dll,ImageView_Fullscreen /tmp/a b.JPG"}), 1);
  EXPECT_EQ(rt::Run("rundll32.exe C:/Windows/System32/shimgvw.dll,ImageView_Fullscreen", {"/tmp/c.JPG"}), 1);
  EXPECT_EQ(rt::Run("notepad.exe", {"/tmp/x.txt"}), -1);
  EXPECT_EQ(rt::Run("rundll32.exe", {"shimgvw.dll,ImageView_Fullscreen"}), -1);
  // Clearing the hook keeps it from reaching later tests that call rt::Run.
  rt::set_run_hook({});
  const auto opened = app.scripted_ui().calls("OpenDocument");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].args[0], "/tmp/a b.JPG");
  EXPECT_EQ(opened[1].args[0], "/tmp/c.JPG");
}

// The main window and the sheet ancestor ------------------------------------------------------------------

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::reset_globals();
    main = host::open_main_window();
    ASSERT_NE(main, nullptr);
  }
  // Only tests that register w_test_sheet by class name need this. Unregistering keeps that
  // factory, which captures this fixture's log, from outliving it.
  void TearDown() override { host::unregister_window_class("w_test_sheet"); }

  // The tab strip's item list is the registry the tests query for keys, titles and the selected
  // sheet.
  host::n_cst_tabstrip_struct& registry() { return main->u_tabstrip->inv_struct; }

  Log log;  // outlives the application, whose windows log into it
  rt::Application app;
  rt::ScriptedUi& ui = app.scripted_ui();
  host::MainWindow* main = nullptr;
};

// With an empty key the sheet registers under its Tag 测试表单, with 测试 as its title. The log shows
// the order: each control's constructor with dw_1 already bound, then a single ue_open after
// registration.
TEST_F(SheetTest, SheetOpensWithConstructorsFirstThenOneUeOpenAndIsFoundUnderItsKey) {
  auto* sheet = main->open_sheet<w_test_sheet>("", "测试", &log);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(log, (Log{"dw_1 constructor, bound yes", "st_own constructor",
                      "ue_open, bound yes, registered yes"}));
  EXPECT_EQ(sheet->Kind.get(), rt::WindowType::Sheet);

  auto item = registry().of_find_item("BY_KEY", "测试表单");  // the sheet's Tag is its key
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->ido_object.get(), sheet);
  EXPECT_EQ(item->title, "测试");
  EXPECT_EQ(host::find_sheet<w_test_sheet>("测试表单"), sheet);
  // Lookups go by key or by title, and the key is not found as a title.
  EXPECT_FALSE(registry().of_find_item("BY_TITLE", "测试表单"));
  EXPECT_FALSE(registry().of_find_item("BY_KEY", "固定资产管理"));

  // Opening the key again brings the same sheet forward without a second start-up.
  log.clear();
  EXPECT_EQ(main->open_sheet<w_test_sheet>("测试表单", "", &log), sheet);
  EXPECT_TRUE(log.empty());

  // The toolbar's close item: the sheet closes and its key is free again.
  sheet->TriggerEvent("ue_exit");
  EXPECT_FALSE(registry().of_find_item("BY_KEY", "测试表单"));
  EXPECT_EQ(host::find_sheet("测试表单"), nullptr);
  EXPECT_TRUE(registry().of_items().empty());
}

// Class names match ignoring case, and the sheet opened last is the selected one. of_select_item
// answers 1 for a known key and -1 for an unknown one, and an unregistered class opens nothing.
TEST_F(SheetTest, SheetsOpenByClassNameAndHearTheTabStripColour) {
  host::register_window_class("w_test_sheet", [this] { return std::make_unique<w_test_sheet>(&log); });
  rt::Window* a = main->wf_open_sheet("W_TEST_SHEET", "甲", "甲", "ruvazuzed.dll:171", "");
  rt::Window* b = main->wf_open_sheet("w_test_sheet", "乙", "乙");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(registry().of_selected_key(), "乙");
  EXPECT_EQ(registry().of_select_item("甲"), 1);
  EXPECT_EQ(registry().of_select_item("丙"), -1);
  EXPECT_EQ(main->wf_open_sheet("w_barcodeprint", "条码打印", "条码打印"), nullptr);

  log.clear();
  // The colour reaches each of the two open sheets once, setting both the sheet's and st_1's
  // BackColor.
  main->wf_set_theme_color(12345);
  EXPECT_EQ(log, (Log{"colour 12345", "colour 12345"}));
  EXPECT_EQ(a->BackColor.get(), 12345);
  EXPECT_EQ(static_cast<w_test_sheet*>(a)->st_1->BackColor.get(), 12345);

  // Closing the main window closes its sheets.
  rt::Close(*main);
  EXPECT_EQ(host::find_sheet("甲"), nullptr);
  EXPECT_TRUE(app.open_windows().empty());
}

TEST_F(SheetTest, ToolbarItemsAreSwitchedByTextAndRaiseTheirEvent) {
  auto* sheet = main->open_sheet<w_test_sheet>("", "", &log);
  ASSERT_NE(sheet, nullptr);
  // An item whose text is "-" is a separator; an item without text is refused with -1.
  EXPECT_EQ(sheet->wf_add_toolbar_item("新增", "ue_new", "ico/add.ico", "", true), 1);
  EXPECT_EQ(sheet->wf_add_toolbar_item("-", "", "ico/delete.ico", "", true), 1);
  EXPECT_EQ(sheet->wf_add_toolbar_item("上移", "ue_sortup", "ico/sortup.ico", "", false), 1);
  EXPECT_EQ(sheet->wf_add_toolbar_item("", "ue_new", "", "", true), -1);
  // Switching before the strip is built is kept.
  EXPECT_EQ(sheet->uo_toolbar->of_setenabled("新增", false), 1);
  // wf_toolbar_init builds the controls and applies both the earlier of_setenabled and the false
  // enabled flag of 上移.
  ASSERT_EQ(sheet->wf_toolbar_init(), 1);

  auto* add = sheet->uo_toolbar->of_item_control("新增");
  auto* up = sheet->uo_toolbar->of_item_control("上移");
  auto* separator = sheet->uo_toolbar->of_item_control("-");
  ASSERT_TRUE(add && up && separator);
  EXPECT_EQ(add->Text.get(), "新增");
  EXPECT_FALSE(add->Enabled.get());
  EXPECT_FALSE(up->Enabled.get());

  log.clear();
  // A disabled item returns -1 and logs nothing. Once enabled, the clicks raise ue_new and
  // ue_sortup, the separator raises nothing, and an unknown text answers -1. Items stand left to
  // right in the order they were added.
  EXPECT_EQ(add->click(), -1);  // a disabled item does nothing
  sheet->uo_toolbar->of_setenabled("新增", true);
  sheet->uo_toolbar->of_setenabled("上移", true);
  add->click();
  up->click();
  separator->click();
  EXPECT_EQ(log, (Log{"ue_new", "ue_sortup"}));
  EXPECT_TRUE(sheet->uo_toolbar->of_isenabled("上移"));
  EXPECT_EQ(sheet->uo_toolbar->of_setenabled("排序设置", false), -1);
  EXPECT_LT(add->X.get(), separator->X.get());
  EXPECT_LT(separator->X.get(), up->X.get());
}

// Each registered control moves or grows with the sheet by its own rule, measured from the design
// size 4910×2956.
TEST_F(SheetTest, RegisteredControlsFollowTheSheetsSize) {
  auto* sheet = main->open_sheet<w_test_sheet>("", "", &log);
  ASSERT_NE(sheet, nullptr);
  const long list_w = sheet->dw_1->Width, list_h = sheet->dw_1->Height;
  const long bar_w = sheet->uo_toolbar->Width, bar_h = sheet->uo_toolbar->Height;
  const long own_x = sheet->st_own->X;
  // Registrations that are refused change nothing when the sheet resizes.
  rt::StaticText loose;
  // A loose control registered with 101 and a null control are both refused, and loose keeps its
  // width when the sheet resizes.
  EXPECT_EQ(sheet->inv_resize.of_register(loose, 0, 0, 101, 0), -1);
  EXPECT_EQ(sheet->inv_resize.of_register(nullptr, 0, 0, 0, 0), -1);
  const long loose_w = loose.Width;

  // Widening by 400 and heightening by 200: the toolbar grows only in width, the list grows both
  // ways but stays at X 32, and st_own moves 400 right while keeping its width of 300.
  sheet->Width = sheet->Width + 400;
  sheet->Height = sheet->Height + 200;
  EXPECT_EQ(sheet->uo_toolbar->Width.get(), bar_w + 400);
  EXPECT_EQ(sheet->uo_toolbar->Height.get(), bar_h);
  EXPECT_EQ(sheet->dw_1->Width.get(), list_w + 400);
  EXPECT_EQ(sheet->dw_1->Height.get(), list_h + 200);
  EXPECT_EQ(sheet->dw_1->X.get(), 32);
  EXPECT_EQ(sheet->st_own->X.get(), own_x + 400);
  EXPECT_EQ(sheet->st_own->Width.get(), 300);
  EXPECT_EQ(loose.Width.get(), loose_w);

  // Back to the design size puts everything back.
  sheet->Width = 4910;
  sheet->Height = 2956;
  EXPECT_EQ(sheet->uo_toolbar->Width.get(), bar_w);
  EXPECT_EQ(sheet->dw_1->Width.get(), list_w);
  EXPECT_EQ(sheet->dw_1->Height.get(), list_h);
  EXPECT_EQ(sheet->st_own->X.get(), own_x);
}

// st_own starts at x+400 and is dragged to x+100; when the sheet grows 100 more it moves to x+200.
// Shrinking to 4910 takes back all 500 of growth, leaving it at x−300, while Y keeps the drag's
// +50 throughout.
TEST_F(SheetTest, AControlMovedMeanwhileKeepsItsPlaceAsTheSheetResizes) {
  auto* sheet = main->open_sheet<w_test_sheet>("", "", &log);
  ASSERT_NE(sheet, nullptr);
  rt::StaticText& own = *sheet->st_own;  // follows the right edge
  const long x = own.X, y = own.Y;
  sheet->Width = sheet->Width + 400;
  ASSERT_EQ(own.X.get(), x + 400);

  // The user drags it 300 left and 50 down, and makes the sheet wider again.
  own.Move(x + 100, y + 50);
  sheet->Width = sheet->Width + 100;
  EXPECT_EQ(own.X.get(), x + 200);
  EXPECT_EQ(own.Y.get(), y + 50);
  // Back at the design size it stands where the drag put it, less the growth.
  sheet->Width = 4910;
  EXPECT_EQ(own.X.get(), x - 300);
  EXPECT_EQ(own.Y.get(), y + 50);
  EXPECT_EQ(own.Width.get(), 300);
}

// Two rows are exported. code is narrowed to width 0 and note is hidden, and the headers written
// to list.xls are only 名称 and 数量. The dialog's answer gives the path without extension, and the
// file read back is list.xls.
TEST_F(SheetTest, ExportWritesTheVisibleColumnsLeftToRightWithTheirHeaders) {
  TempFolder folder;
  auto* sheet = main->open_sheet<w_test_sheet>("", "资产", &log);
  ASSERT_NE(sheet, nullptr);
  for (int i = 1; i <= 2; ++i) {
    long r = sheet->dw_1->InsertRow(0);
    sheet->dw_1->SetItem(r, "id", rt::Value(i));
    sheet->dw_1->SetItem(r, "pname", rt::Value(i == 1 ? "电脑" : "打印机"));
    sheet->dw_1->SetItem(r, "code", rt::Value("C" + std::to_string(i)));
    sheet->dw_1->SetItem(r, "qty", rt::Value(i * 10));
    sheet->dw_1->SetItem(r, "note", rt::Value("hidden"));
  }
  sheet->dw_1->Modify("code.width=0");  // a column the user narrowed away is not exported
  ui.answer_file({1, folder.file("list"), "list"});
  sheet->TriggerEvent("ue_export");

  std::string error;
  auto table = host::read_xls(folder.file("list.xls"), &error);
  ASSERT_TRUE(table.has_value()) << error;
  EXPECT_EQ(table->headers, (std::vector<std::string>{"名称", "数量"}));
  ASSERT_EQ(table->rows.size(), 2u);
  // rows[1] is the second inserted row, so its quantity is 2×10 = 20.
  EXPECT_EQ(table->rows[1][0].to_text(), "打印机");
  EXPECT_EQ(table->rows[1][1].to_long(), 20);
  EXPECT_EQ(ui.messages().back(), "导出成功");
  const auto* dialog = ui.last("GetFileSaveName");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->args[4], "Excel文件(*.xls),*.xls");

  // A cancelled dialog writes nothing and says nothing.
  ui.clear_calls();
  // With the scripted file answer used up by the first export, this second ue_export adds no
  // message.
  sheet->TriggerEvent("ue_export");
  EXPECT_TRUE(ui.messages().empty());
}

// A column settings window that records what it was opened with.
class w_fake_dw_set : public rt::Window {
 public:
  // The open event sets this from the message's power object. The test resets it before use
  // because it is static.
  static inline rt::Object* opened_with = nullptr;
  w_fake_dw_set() {
    set_class_name("w_dw_set");
    // As a Response window, its opening appears as a Modal call in the scripted Ui.
    Kind = rt::WindowType::Response;
    on("open", [] { opened_with = rt::message().power_object(); });
  }
};

// ue_dwset is posted, so each check drains first. Without the w_dw_set class nothing opens; with
// it, one modal window opens with dw_1 as its parameter, and the class is unregistered again
// before the checks.
TEST_F(SheetTest, ColumnSettingsOpenOnlyWhenTheWindowClassIsThere) {
  auto* sheet = main->open_sheet<w_test_sheet>("", "", &log);
  ASSERT_NE(sheet, nullptr);
  sheet->PostEvent("ue_dwset");
  app.drain();
  EXPECT_TRUE(ui.calls("Modal").empty());

  host::register_window_class<w_fake_dw_set>("w_dw_set");
  w_fake_dw_set::opened_with = nullptr;
  sheet->PostEvent("ue_dwset");
  app.drain();
  host::unregister_window_class("w_dw_set");
  EXPECT_EQ(ui.calls("Modal").size(), 1u);
  EXPECT_EQ(w_fake_dw_set::opened_with, sheet->dw_1);
}

// Host controls --------------------------------------------------------------------------------------

class w_controls : public host::w_windows_ancestor {
 public:
  w_controls() {
    set_class_name("w_controls");
    host_test::register_test_definitions();
    dw_form = add_control<host::u_dw_free>("dw_form");
    dw_form->DataObject = "d_host_test_grid";  // set after creation, as a window does
    dw_grid = add_control<host::u_dw>("dw_grid", "d_host_test_grid");
    dw_list = add_control<host::u_dw1>("dw_list", "d_host_test_grid");
    tab_1 = add_control<host::u_tab>("tab_1");
    tab_1->add_page("append", "附件");
    tab_1->add_page("doc", "文档");
    // On open, the free form and the list each record whether they bound themselves to sqlca;
    // dw_grid is not checked.
    on("open", [this] {
      form_bound = dw_form->transaction() == &host::sqlca;
      list_bound = dw_list->transaction() == &host::sqlca;
    });
  }
  host::u_dw_free* dw_form;
  host::u_dw* dw_grid;
  host::u_dw1* dw_list;
  host::u_tab* tab_1;
  bool form_bound = false;
  bool list_bound = false;
};

TEST(HostControls, FormsBindThemselvesGridsSelectTheClickedRowTabsTakeTheirColour) {
  rt::Application app;
  rt::ScriptedUi& ui = app.scripted_ui();
  bool checked = false;
  // drive runs the callback once w_controls is open; checked proves it ran before Open returned.
  ui.drive("w_controls", [&](rt::Window& w) {
    auto& win = static_cast<w_controls&>(w);
    EXPECT_TRUE(win.form_bound);
    EXPECT_TRUE(win.list_bound);

    for (int i = 0; i < 3; ++i) win.dw_grid->InsertRow(0);
    // Clicking row 3 moves the selection from row 1 to row 3. A header click (row 0) keeps it, and
    // an overridden clicked event selects nothing.
    win.dw_grid->SelectRow(1, true);
    win.dw_grid->user_clicked(3, "pname");
    EXPECT_FALSE(win.dw_grid->IsSelected(1));
    EXPECT_TRUE(win.dw_grid->IsSelected(3));
    win.dw_grid->user_clicked(0, "pname_t");  // the header changes nothing
    EXPECT_TRUE(win.dw_grid->IsSelected(3));
    // A window that wants no selection replaces the grid's click.
    win.dw_grid->override_event("clicked", [] {});
    win.dw_grid->user_clicked(2, "pname");
    EXPECT_FALSE(win.dw_grid->IsSelected(2));

    // The new style gives each page ul_newcolor as its tab background; switching it off returns
    // the pages to ButtonFace.
    win.tab_1->ul_newcolor = 51662948;
    win.tab_1->of_setnewstyle(true);
    for (auto* page : win.tab_1->pages()) EXPECT_EQ(page->TabBackColor.get(), 51662948);
    win.tab_1->of_setnewstyle(false);
    EXPECT_EQ(win.tab_1->pages()[0]->TabBackColor.get(), rt::colour::ButtonFace);
    EXPECT_EQ(win.dw_list->of_setstylexp(), 1);

    // The form's right button offers its column settings.
    ui.answer_popup("表格设置");
    win.dw_form->user_rbuttondown(1, "pname");
    EXPECT_EQ(ui.last("PopMenu")->args[3], "表格设置");
    checked = true;
  });
  rt::Open<w_controls>();
  EXPECT_TRUE(checked);
}

TEST(HostControls, TextBoxAndListAnswerTheirTexts) {
  host::uo_xp_textbox box;
  box.of_settext("A-001");
  EXPECT_EQ(box.of_gettext(), "A-001");
  host::uo_xpddlb list;
  for (const char* item : {"显示全部资产", "不显示报废资产", "只显示报废资产"}) list.AddItem(item);
  // SelectItem answers the 1-based index of the item it found, here 2.
  EXPECT_EQ(list.SelectItem("不显示报废资产", 1), 2);
  EXPECT_EQ(list.text(), "不显示报废资产");
  host::uo_xpbutton button("查询(&Q)", "ico/search.ico");
  EXPECT_EQ(button.Text.get(), "查询(&Q)");
  EXPECT_EQ(button.PictureName.get(), "ico/search.ico");
}

// Layouts, menus and help --------------------------------------------------------------------------------

class ServicesTest : public ::testing::Test {
 protected:
  // load_settings on the empty temporary folder points gs_path there, so saved layouts land in
  // folder/layout. Icons and help are redirected into the same folder, and the menu cache is
  // reset.
  void SetUp() override {
    host::reset_globals();
    host::load_settings(folder.str());
    host::gs_ico = folder.str() + "/ico/";
    host::gs_helppath = folder.str() + "/help/";
    host::gnv_coolmenu.reset();
    host_test::register_test_definitions();
  }
  void TearDown() override { host::reset_globals(); }
  TempFolder folder;
  rt::Application app;
  rt::ScriptedUi& ui = app.scripted_ui();
};

// Applying answers 0 when the user has nothing saved and 1 when a layout was applied. Layouts are
// per user, so 管理员 keeps the definition's width of 400.
TEST_F(ServicesTest, SavedLayoutIsAppliedPerUserAndNothingSavedChangesNothing) {
  rt::DataWindow mine("d_host_test_grid");
  EXPECT_EQ(host::gnv_vrkri_manager.of_apply_customization_user(mine, "张三"), 0);
  mine.Modify("pname.width=777 code.visible=0 qty_t.x=1234");
  ASSERT_EQ(host::gnv_vrkri_manager.of_save_customization_user(mine, "张三"), 1);

  rt::DataWindow fresh("d_host_test_grid");
  ASSERT_EQ(host::gnv_vrkri_manager.of_apply_customization_user(fresh, "张三"), 1);
  EXPECT_EQ(fresh.Describe("pname.width"), "777");
  EXPECT_EQ(fresh.Describe("code.visible"), "0");
  EXPECT_EQ(fresh.Describe("qty_t.x"), "1234");

  rt::DataWindow other("d_host_test_grid");
  EXPECT_EQ(host::gnv_vrkri_manager.of_apply_customization_user(other, "管理员"), 0);
  EXPECT_EQ(other.Describe("pname.width"), "400");

  // A damaged file changes only what it can say in whole numbers.
  folder.write("layout/李四.ini",
               "[d_host_test_grid]\npname.width=500\ncode.visible=2\nqty.x=1 qty.width=9\n"
               "pname.color=255\nno_such.width=10\n");
  rt::DataWindow damaged("d_host_test_grid");
  // From the damaged file only pname.width=500 takes effect. code.visible=2 leaves 1, the value "1
  // qty.width=9" is not a whole number so qty.x stays 420, the colour is not taken and the unknown
  // column is skipped.
  EXPECT_EQ(host::gnv_vrkri_manager.of_apply_customization_user(damaged, "李四"), 1);
  EXPECT_EQ(damaged.Describe("pname.width"), "500");
  EXPECT_EQ(damaged.Describe("code.visible"), "1");
  EXPECT_EQ(damaged.Describe("qty.x"), "420");
  EXPECT_NE(damaged.Describe("pname.color"), "255");

  // After the reset, 张三's layout is gone, so applying again answers 0.
  EXPECT_EQ(host::gnv_vrkri_manager.of_reset_customization_user("d_host_test_grid", "张三"), 1);
  EXPECT_EQ(host::gnv_vrkri_manager.of_apply_customization_user(fresh, "张三"), 0);
}

// "ruvazuzed.dll:90" resolves to ico/ruvazuzed_90.png under gs_ico when that file exists, and to
// "" otherwise. A number part with a path escape gives "", and a null menu answers -1 and is not
// counted among the loaded menus.
TEST_F(ServicesTest, MenuPicturesResolveToLocalIconsWhenPresent) {
  folder.write("ico/ruvazuzed_90.png", "png");
  rt::Menu menu;
  auto* a = menu.add_item("m_dwset", "表格设置");
  a->ToolbarItemName = "ruvazuzed.dll:90";
  auto* b = menu.add_item("m_other", "其他");
  b->ToolbarItemName = "ruvazuzed.dll:91";
  EXPECT_EQ(host::gnv_coolmenu.of_loadimagesfrommenu(menu), 1);
  EXPECT_EQ(host::gnv_coolmenu.of_picture_file("ruvazuzed.dll:90"), folder.str() + "/ico/ruvazuzed_90.png");
  EXPECT_EQ(host::gnv_coolmenu.of_picture_file("ruvazuzed.dll:91"), "");
  EXPECT_EQ(host::menu_picture_file("ruvazuzed.dll:../../x"), "");
  EXPECT_EQ(host::gnv_coolmenu.of_loadimagesfrommenu(nullptr), -1);
  EXPECT_EQ(host::gnv_coolmenu.loaded_menus().size(), 1u);
  EXPECT_EQ(a->ToolbarItemName.get(), "ruvazuzed.dll:90");  // the item keeps its name
}

TEST_F(ServicesTest, HelpOpensTheTopicsPageOrSaysItIsMissing) {
  // A topic opens help/<topic>.html under gs_helppath. A missing topic and one that climbs out
  // with .. both answer -1 with one message each, and neither opens anything.
  folder.write("help/固定资产管理.html", "<html></html>");
  EXPECT_EQ(host::f_openhelp("固定资产管理"), 1);
  ASSERT_EQ(ui.calls("OpenDocument").size(), 1u);
  EXPECT_EQ(ui.calls("OpenDocument")[0].args[0], folder.str() + "/help/固定资产管理.html");

  EXPECT_EQ(host::f_openhelp("资产类别设置"), -1);
  EXPECT_EQ(host::f_openhelp("../固定资产管理"), -1);  // a topic never leaves the help folder
  EXPECT_EQ(ui.messages().size(), 2u);
  EXPECT_EQ(ui.calls("OpenDocument").size(), 1u);

  // m_help opens the help for is_window when 帮助主题 is chosen. With 视频演示 hidden, the popup carries
  // just one item after the class, x and y.
  host::m_help menu;
  menu.is_window = "固定资产管理";
  menu.get<rt::Menu>("m_视频演示").Visible = false;
  ui.answer_popup("帮助主题");
  menu.PopMenu(0, 0);
  EXPECT_EQ(ui.calls("OpenDocument").size(), 2u);
  EXPECT_EQ(ui.last("PopMenu")->args.size(), 4u);  // class, x, y and the one visible item
}

}  // namespace
