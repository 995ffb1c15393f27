// The host's services without a database: the spreadsheet export and import
// of grids (round trip, refused files and rows, cancel), the date picker, the
// print preview, the column settings and the external-function stand-ins.
// Dialogs and modal windows are driven by the scripted Ui.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dataviews/dataviews.h"
#include "host/services/externals.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/services/gnv_vrkri_manager.h"
#include "host/spreadsheet/n_cst_dw2excel.h"
#include "host/spreadsheet/n_cst_import_xls.h"
#include "host/services/qr_writer.h"
#include "host/services/w_calendar.h"
#include "host/services/file_names.h"
#include "host/services/w_dw_print_preview.h"
#include "host/services/w_dw_set.h"
#include "host/spreadsheet/xls_reader.h"
#include "host/spreadsheet/xls_writer.h"
#include "runtime/core/application.h"
#include "runtime/builtins/builtins.h"
#include "runtime/dataview/datawindow.h"
#include "runtime/core/external_functions.h"
#include "runtime/values/gbk.h"
#include "runtime/core/scripted_ui.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using rt::Decimal;
using rt::Value;

// Parses decimal text and wraps it as a Value. The parse result is dereferenced unchecked, so
// callers pass only text that parses, such as "12.3456".
Value dec(const char* text) { return Value(*Decimal::parse(text)); }

// Reads the whole file in binary mode, so two files can be compared byte for byte.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One application, fresh globals and a temporary folder per test.
class HostServicesTest : public testing::Test {
 protected:
  // Registers the grid definitions and fixes the clock, so any "today" the services compute is the
  // same in every run.
  void SetUp() override {
    dataviews::register_all();
    host::reset_globals();
    host::set_clock("2024-05-06");
  }
  // Closes every window, removes any PDF writer a test installed and resets the globals, so no
  // test sees state left by another.
  void TearDown() override {
    app_.close_all();
    host::set_pdf_writer({});
    host::reset_globals();
  }

  rt::ScriptedUi& ui() { return app_.scripted_ui(); }
  std::string file(const std::string& name) const { return folder_.file(name); }

  // Keeps every PDF file the print window writes, with the control printed.
  void record_pdfs() {
    // The writer stores the printed control and the target path, then reports success with 1
    // without writing a file.
    host::set_pdf_writer([this](rt::Object& view, const std::string& path) {
      pdfs_.emplace_back(&view, path);
      return 1;
    });
  }
  std::vector<std::string> pdf_paths() const {
    std::vector<std::string> paths;
    for (const auto& pdf : pdfs_) paths.push_back(pdf.second);
    return paths;
  }
  // Pairs of printed control and path in the order the print window asked for them. Tests that
  // loop clear it between cases.
  std::vector<std::pair<rt::Object*, std::string>> pdfs_;

  // The category grid holding rows as if retrieved: no pending change.
  void fill_categories(rt::DataView& dw, const std::vector<std::vector<Value>>& rows) {
    for (const auto& r : rows) {
      const long row = dw.InsertRow(0);
      for (size_t c = 0; c < r.size(); ++c) dw.SetItem(row, static_cast<int>(c) + 1, r[c]);
    }
    dw.ResetUpdate();
  }
  // Rows and columns are 1-based. Each cell is turned to text, so grids filled in different ways
  // compare as plain strings.
  std::vector<std::vector<std::string>> texts(const rt::DataView& dw, int columns) {
    std::vector<std::vector<std::string>> out;
    for (long r = 1; r <= dw.RowCount(); ++r) {
      out.emplace_back();
      for (int c = 1; c <= columns; ++c) out.back().push_back(dw.GetItem(r, c).to_text());
    }
    return out;
  }

  rt::Application app_;
  fa_test::TempFolder folder_{"fa_services_"};
};

// ---------------------------------------------------------------- export and import

TEST_F(HostServicesTest, CategoryGridRoundTripsThroughASpreadsheet) {
  rt::DataWindow source("d_product_sort_fixed");
  fill_categories(source, {{"所有类别", "TOP", 1, 1},
                           {"电脑/笔记本", "所有类别", 2, 7},
                           {"办公家具 \"A\"", "所有类别", 3, 9},
                           {"Ünïcode ümlaut", "电脑/笔记本", -4, 12}});
  host::n_cst_dw2excel export_service;
  // A wait window is named for the export, and it must be gone once of_dw2excel returns.
  export_service.of_settipswindow("w_tipsabc", "正在生成Excel文件,请稍候.....");
  ASSERT_EQ(export_service.of_dw2excel(source, file("categories.xls")), 1);
  EXPECT_EQ(app_.find_window("w_tipsabc"), nullptr) << "the wait window closes after writing";

  // The sheet carries the grid's header labels and only its visible columns.
  const auto sheet = host::read_xls(file("categories.xls"), nullptr);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->headers, (std::vector<std::string>{"类别名称", "上级类别", "排序码"}));
  // rows[1][2] is the order code of the second data row. Written as a number, it reads back as a
  // long.
  EXPECT_TRUE(sheet->rows[1][2].is_long()) << "numbers stay numbers";

  rt::DataWindow target("d_product_sort_fixed");
  fill_categories(target, {{"旧类别", "TOP", 1, 1}});
  // Queues the answer the open-file dialog will receive: 1 for a chosen file, then the full path
  // and the bare name.
  ui().answer_file({1, file("categories.xls"), "categories.xls"});
  host::n_cst_import_xls import_service;
  // uf_import returns the number of rows imported, 4 here, after the grid's one former row is
  // dropped.
  ASSERT_EQ(import_service.uf_import(target, "sort"), 4);

  const auto* dialog = ui().last("GetFileOpenName");
  ASSERT_NE(dialog, nullptr);
  // args[4] holds the file filter the dialog was given.
  EXPECT_EQ(dialog->args[4], "Excel文件(*.xls),*.xls");
  EXPECT_EQ(texts(target, 3), texts(source, 3)) << "the grid's former rows are replaced";
  for (long r = 1; r <= target.RowCount(); ++r) {
    // Every imported row is new and modified with a null id, and the old row leaves no pending
    // deletion.
    EXPECT_EQ(target.GetItemStatus(r, 0), rt::DwItemStatus::NewModified) << r;
    EXPECT_TRUE(target.GetItem(r, "id").is_null()) << "ids come from the database on save";
  }
  EXPECT_EQ(target.DeletedCount(), 0) << "the save deletes the stored categories itself";
  EXPECT_TRUE(ui().messages().empty());
}

TEST_F(HostServicesTest, AnyGridRoundTripsByItsHeaderLabels) {
  // The register's list: decimals, nulls and a check-box column, columns
  // written in screen order (the residual rate stands before the cost).
  rt::DataWindow source("d_product_fixed");
  // The first row sets every column used. The second sets only p_id, so the nulls must also
  // survive the trip.
  long row = source.InsertRow(0);
  source.SetItem(row, "p_id", Value("资产-001"));
  source.SetItem(row, "p_name", Value("联想笔记本电脑"));
  source.SetItem(row, "p_price", dec("12.3456"));
  source.SetItem(row, "p_oldrate", dec("5"));
  source.SetItem(row, "p_qty", Value(3));
  source.SetItem(row, "p_stop", Value("否"));
  row = source.InsertRow(0);
  source.SetItem(row, "p_id", Value("B2"));
  host::n_cst_dw2excel export_service;
  ASSERT_EQ(export_service.of_dw2excel(source, file("list.xls")), 1);

  const auto sheet = host::read_xls(file("list.xls"), nullptr);
  ASSERT_TRUE(sheet);
  const auto& h = sheet->headers;
  EXPECT_LT(std::find(h.begin(), h.end(), "残值率%"), std::find(h.begin(), h.end(), "资产原值"));
  EXPECT_EQ(std::find(h.begin(), h.end(), "sort"), h.end()) << "a column without a cell is not exported";

  rt::DataWindow target("d_product_fixed");
  host::n_cst_import_xls import_service;
  // import_file takes the path directly instead of asking through the dialog. With an empty key,
  // both rows come back.
  ASSERT_EQ(import_service.import_file(target, "", file("list.xls")), 2);
  for (const char* column : {"p_id", "p_name", "p_price", "p_oldrate", "p_qty", "p_stop", "p_total"}) {
    for (long r = 1; r <= 2; ++r) {
      // same_as is tried first and == after. A cell counts as round-tripped when either accepts
      // it.
      EXPECT_TRUE(target.GetItem(r, column).same_as(source.GetItem(r, column)) ||
                  target.GetItem(r, column) == source.GetItem(r, column))
          << column << " row " << r << ": " << target.GetItem(r, column).to_text();
    }
  }
}

TEST_F(HostServicesTest, CancelledDialogLeavesTheGridUntouched) {
  rt::DataWindow grid("d_product_sort_fixed");
  fill_categories(grid, {{"所有类别", "TOP", 1, 1}});
  host::n_cst_import_xls import_service;
  EXPECT_EQ(import_service.uf_import(grid, "sort"), 0);  // no answer queued: cancelled
  // The grid keeps its single row, and nothing is marked modified or told to the user.
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.ModifiedCount(), 0);
  EXPECT_TRUE(ui().messages().empty());
}

TEST_F(HostServicesTest, RefusedFilesAndRowsChangeNothing) {
  const std::vector<std::string> headers = {"类别名称", "上级类别", "排序码"};
  std::string too_long;  // 26 Chinese characters: 52 GBK bytes
  for (int i = 0; i < 26; ++i) too_long += "类";
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    long answer;
    std::vector<std::string> message_parts;
  };
  // Builds a case's file maker: a sheet with the given headers and rows. An ASSERT_TRUE inside the
  // lambda returns only from the lambda, but its failure is still recorded.
  auto sheet = [&](std::vector<std::string> h, std::vector<std::vector<Value>> rows) {
    return [h = std::move(h), rows = std::move(rows)](const std::string& path) {
      ASSERT_TRUE(host::write_xls(path, "Sheet1", host::SheetTable{h, rows}, nullptr));
    };
  };
  // Row numbers in the messages count the header as row 1. The second data row, whose order code
  // is text, is reported as 第3行. A name in row 3 that repeats row 2 is reported against 第2行. The
  // too-long name is 52 GBK bytes, past a 50-byte limit. Headers alone answer 0; every other
  // refusal answers -1.
  const std::vector<Case> cases = {
      {"damaged file",
       [](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(3000, 'x'); },
       -1,
       {"无法读取Excel文件："}},
      {"order code not a number",
       sheet(headers, {{"电脑", "所有类别", 2}, {"家具", "所有类别", "第三"}}),
       -1,
       {"第3行", "【排序码】不是整数（第三）", "没有导入任何数据"}},
      {"order code with a fraction", sheet(headers, {{"电脑", "所有类别", dec("2.5")}}), -1, {"第2行", "【排序码】"}},
      {"missing column", sheet({"类别名称", "排序码"}, {{"电脑", 2}}), -1, {"缺少【上级类别】列"}},
      {"name repeated", sheet(headers, {{"电脑", "所有类别", 2}, {"电脑", "所有类别", 3}}), -1, {"第3行", "与第2行重复"}},
      {"name too long", sheet(headers, {{Value(too_long), "所有类别", 2}}), -1, {"第2行", "超过50个字节"}},
      {"empty name", sheet(headers, {{Value(), "所有类别", 2}}), -1, {"第2行", "【类别名称】为空"}},
      {"headers only", sheet(headers, {}), 0, {"没有可导入的数据"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes over the same file before importing it.
    const std::string path = file("refused.xls");
    c.make(path);
    rt::DataWindow grid("d_product_sort_fixed");
    // Two rows as if retrieved, so any change by a refused import would show in the texts or in
    // the modified count.
    fill_categories(grid, {{"所有类别", "TOP", 1, 1}, {"旧", "所有类别", 2, 2}});
    // Clears earlier calls, so only this case's message is counted and exactly one is expected.
    ui().clear_calls();
    host::n_cst_import_xls import_service;
    EXPECT_EQ(import_service.import_file(grid, "sort", path), c.answer);
    EXPECT_EQ(texts(grid, 3), (std::vector<std::vector<std::string>>{{"所有类别", "TOP", "1"}, {"旧", "所有类别", "2"}}));
    EXPECT_EQ(grid.ModifiedCount(), 0);
    const auto messages = ui().messages();
    ASSERT_EQ(messages.size(), 1u);
    // Each listed part must appear somewhere in that one message.
    for (const std::string& part : c.message_parts) EXPECT_NE(messages[0].find(part), std::string::npos) << messages[0];
  }
}

TEST_F(HostServicesTest, ExportToAnUnwritablePlaceTellsTheUser) {
  rt::DataWindow grid("d_product_sort_fixed");
  fill_categories(grid, {{"所有类别", "TOP", 1, 1}});
  host::n_cst_dw2excel export_service;
  // The folder in the path does not exist, so writing fails with -1 and the user gets exactly one
  // message.
  EXPECT_EQ(export_service.of_dw2excel(grid, file("no such folder/x.xls")), -1);
  EXPECT_EQ(ui().messages().size(), 1u);
}

// ---------------------------------------------------------------- date picker

TEST_F(HostServicesTest, DatePickerAnswersTheChosenDateOrNothing) {
  // Each case passes a parameter, acts on the open window and expects the date text left in
  // StringParm, which is empty when no date was chosen.
  struct Case {
    const char* name;
    rt::Parm parm;
    std::function<void(host::w_calendar&)> act;
    std::string answer;
  };
  // An empty, unparsable or absent parameter starts at the clock's day set in SetUp. An unpadded
  // slash date comes back dashed and zero-padded. A case that acts on nothing ends without a
  // choice and answers empty.
  const std::vector<Case> cases = {
      {"a day clicked", "2024-03-15", [](host::w_calendar& w) { w.day_button(20)->click(); }, "2024-03-20"},
      {"cancelled", "2024-03-15", [](host::w_calendar& w) { w.cb_cancel->click(); }, ""},
      {"Esc", "2024-03-15", [](host::w_calendar& w) { w.press_escape(); }, ""},
      {"title bar", "2024-03-15", [](host::w_calendar&) {}, ""},
      {"Enter keeps the given date", "2024/3/5", [](host::w_calendar& w) { w.press_enter(); }, "2024-03-05"},
      {"empty text starts today", "", [](host::w_calendar& w) { w.cb_ok->click(); }, "2024-05-06"},
      {"no date starts today", "abc", [](host::w_calendar& w) { w.cb_ok->click(); }, "2024-05-06"},
      {"no parameter starts today", rt::Parm(), [](host::w_calendar& w) { w.cb_ok->click(); }, "2024-05-06"},
      {"today button", "2001-01-01", [](host::w_calendar& w) { w.cb_today->click(); }, "2024-05-06"},
      {"next month keeps the day within the month", "2024-01-31",
       [](host::w_calendar& w) {
         // Moving on from the 31st lands on the last day of the shorter month, the 29th in this
         // leap year, instead of running over into the month after.
         w.cb_next->click();
         w.cb_ok->click();
       },
       "2024-02-29"},
      {"previous month across the year", "2024-01-15",
       [](host::w_calendar& w) {
         w.cb_prev->click();
         w.cb_ok->click();
       },
       "2023-12-15"},
      {"year and month chosen in the lists", "2024-03-15",
       [](host::w_calendar& w) {
         // FindItem searches the year list from index 1 for the year's text. Month index 2 selects
         // the second month, whose 29th exists in that leap year.
         w.ddlb_year->user_select(w.ddlb_year->FindItem("2020年", 1));
         w.ddlb_month->user_select(2);
         w.day_button(29)->click();
       },
       "2020-02-29"},
      {"a date outside the lists' years", "1850-06-01", [](host::w_calendar& w) { w.cb_ok->click(); }, "1850-06-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui().drive("w_calendar", [&](rt::Window& w) { c.act(dynamic_cast<host::w_calendar&>(w)); });
    // Seeding a stale value proves the window writes StringParm even when its answer is empty.
    rt::message().StringParm = "stale";
    rt::OpenWithParm<host::w_calendar>(c.parm);
    EXPECT_EQ(rt::message().StringParm, c.answer);
    // The window is always closed once OpenWithParm returns.
    EXPECT_EQ(app_.find_window("w_calendar"), nullptr);
  }
}

TEST_F(HostServicesTest, DatePickerLaysOutTheMonth) {
  ui().drive("w_calendar", [](rt::Window& window) {
    auto& w = dynamic_cast<host::w_calendar&>(window);
    // March 2024 starts on a Friday and has 31 days.
    EXPECT_EQ(w.day_button(1), w.cb_day[5]);
    EXPECT_EQ(w.day_button(31), w.cb_day[35]);
    // A day past the month's end has no button.
    EXPECT_EQ(w.day_button(32), nullptr);
    int visible = 0;
    for (auto* b : w.cb_day) visible += b->Visible ? 1 : 0;
    // Only the month's own days are visible: 31 of the buttons here.
    EXPECT_EQ(visible, 31);
    // Weight 700 marks the day taken from the parameter.
    EXPECT_EQ(w.day_button(15)->Weight.get(), 700) << "the chosen day stands out";
    EXPECT_EQ(w.ddlb_month->ItemText(w.ddlb_month->SelectedIndex()), "3月");
    EXPECT_EQ(w.ddlb_year->ItemText(w.ddlb_year->SelectedIndex()), "2024年");
    w.cb_cancel->click();
  });
  rt::OpenWithParm<host::w_calendar>("2024-03-15");
  // weekday numbers Sunday as 0, so a Saturday is 6, agreeing with the Friday slot 5 above.
  EXPECT_EQ(host::w_calendar::weekday(2000, 1, 1), 6);  // a Saturday
  // A century year is a leap year only when divisible by 400, so February has 28 days in the first
  // and 29 in the second.
  EXPECT_EQ(host::w_calendar::days_in_month(1900, 2), 28);
  EXPECT_EQ(host::w_calendar::days_in_month(2000, 2), 29);
}

// ---------------------------------------------------------------- print preview

TEST_F(HostServicesTest, PrintPreviewShowsPrintsAndSavesTheCallersControl) {
  rt::DataWindow dw("d_product_sort_fixed");
  // This name is what the Print and PrintPreview calls report in args[1].
  dw.set_name("dw_print");
  fill_categories(dw, {{"所有类别", "TOP", 1, 1}});
  record_pdfs();
  ui().drive("w_dw_print_preview", [&](rt::Window& window) {
    auto& w = dynamic_cast<host::w_dw_print_preview&>(window);
    // The window works on the very control passed in and keeps it in preview mode while open.
    EXPECT_EQ(w.view(), &dw);
    EXPECT_EQ(dw.Describe("DataWindow.Print.Preview"), "yes");
    w.cb_print->click();
    // Queued just before the PDF click that consumes it. The name carries no extension, and ".pdf"
    // is added to it.
    ui().answer_file({1, file("标签"), "标签"});
    w.cb_pdf->click();
    w.cb_close->click();
  });
  // Passing the control as rt::Object hands the window the caller's own instance.
  rt::OpenWithParm<host::w_dw_print_preview>(static_cast<rt::Object&>(dw));

  std::vector<std::string> kinds;
  for (const auto& call : ui().calls())
    if (call.kind == "PrintPreview" || call.kind == "Print") kinds.push_back(call.kind + ":" + call.args[1]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"PrintPreview:dw_print", "Print:dw_print"}));
  ASSERT_EQ(pdfs_.size(), 1u);
  EXPECT_EQ(pdfs_[0].first, &dw);
  EXPECT_EQ(pdfs_[0].second, file("标签") + ".pdf");
  EXPECT_EQ(dw.Describe("DataWindow.Print.Preview"), "no") << "the control gets its mode back";
  EXPECT_EQ(dw.RowCount(), 1);
}

TEST_F(HostServicesTest, PrintPreviewFailuresAreTold) {
  rt::DataWindow dw("d_product_sort_fixed");
  ui().drive("w_dw_print_preview", [&](rt::Window& window) {
    auto& w = dynamic_cast<host::w_dw_print_preview&>(window);
    // Queued inside the callback, this -1 answers the print click. The 1 queued before opening
    // answered the page preview shown on open.
    ui().answer_print(-1);
    EXPECT_EQ(w.cb_print->click(), -1);
    EXPECT_EQ(w.wf_save_pdf(file("x.pdf")), -1);  // no PDF writer installed
  });
  ui().answer_print(1);  // the preview itself
  rt::OpenWithParm<host::w_dw_print_preview>(static_cast<rt::Object&>(dw));
  const auto messages = ui().messages();
  // One message for the failed print and one for the PDF that could not be saved.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("打印失败"), std::string::npos);
  EXPECT_NE(messages[1].find("PDF"), std::string::npos);

  ui().clear_calls();
  // A text parameter is no control: no preview is shown and the user gets one message.
  rt::OpenWithParm<host::w_dw_print_preview>("not a control");
  EXPECT_EQ(ui().calls("PrintPreview").size(), 0u);
  EXPECT_EQ(ui().messages().size(), 1u);
}

// The page preview holds the print commands: when the user closes it, or
// saves the PDF file from it, the print window closes with it. A PDF file not
// saved goes back to the pages.
TEST_F(HostServicesTest, ThePrintWindowEndsWithThePagePreview) {
  rt::DataWindow dw("d_product_sort_fixed");
  dw.set_name("dw_print");
  record_pdfs();
  // Set only if the callback runs, which happens only while the print window is still open after
  // the page preview ends.
  bool driven = false;
  ui().drive("w_dw_print_preview", [&](rt::Window&) { driven = true; });
  struct Case {
    const char* what;
    std::vector<int> previews;               // how each preview shown ends
    std::vector<rt::FileDialogResult> files;  // the answers to the PDF file's dialog
    std::vector<std::string> saved;
  } cases[] = {
      {"closed", {rt::Ui::kPreviewClosed}, {}, {}},
      {"PDF saved", {rt::Ui::kPreviewSavePdf}, {{1, file("资产"), "资产"}}, {file("资产") + ".pdf"}},
      {"PDF not named, then closed", {rt::Ui::kPreviewSavePdf, rt::Ui::kPreviewClosed}, {{0, "", ""}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui().clear_calls();
    pdfs_.clear();
    driven = false;
    // One page-preview answer per expected showing. A PDF name that is not given returns to the
    // pages, so that case needs a second, closing answer.
    for (int answer : c.previews) ui().answer_print(answer);
    for (const auto& answer : c.files) ui().answer_file(answer);
    rt::OpenWithParm<host::w_dw_print_preview>(static_cast<rt::Object&>(dw));
    EXPECT_FALSE(driven) << "the print window closed with the preview";
    // The count of preview calls equals the answers queued, so none is left unused.
    EXPECT_EQ(ui().calls("PrintPreview").size(), c.previews.size());
    EXPECT_EQ(pdf_paths(), c.saved);
    EXPECT_EQ(dw.Describe("DataWindow.Print.Preview"), "no") << "the control gets its mode back";
  }
}

// A page preview that cannot be shown leaves the print window, whose 存为PDF
// still saves the control.
TEST_F(HostServicesTest, APreviewThatCannotBeShownLeavesThePrintWindowAndItsPdf) {
  rt::DataWindow dw("d_product_sort_fixed");
  dw.set_name("dw_print");
  record_pdfs();
  bool driven = false;
  ui().drive("w_dw_print_preview", [&](rt::Window& window) {
    driven = true;
    ui().answer_file({1, file("资产"), "资产"});
    dynamic_cast<host::w_dw_print_preview&>(window).cb_pdf->click();
  });
  // A -1 makes the page preview fail, so the print window stays and its callback saves the PDF.
  ui().answer_print(-1);
  rt::OpenWithParm<host::w_dw_print_preview>(static_cast<rt::Object&>(dw));
  EXPECT_TRUE(driven) << "the print window stays for the user";
  EXPECT_EQ(pdf_paths(), std::vector<std::string>{file("资产") + ".pdf"});
}

// A window holding a list, as a sheet holds the list it prints.
class w_listing : public rt::Window {
 public:
  w_listing() {
    set_class_name("w_listing");
    // This control is what the print preview receives, so the window holding it can supply the
    // print's name.
    dw_1 = add_control<rt::DataWindow>("dw_1");
  }
  rt::DataWindow* dw_1 = nullptr;
};

TEST_F(HostServicesTest, PrintPreviewNamesThePrintAfterItsDocumentOrTheWindowHoldingIt) {
  // A writer that reports success without recording anything.
  host::set_pdf_writer([](rt::Object&, const std::string&) { return 1; });
  struct Case {
    const char* data_object;
    const char* window_title;
    const char* named;  // the preview's name for the print
  } cases[] = {
      {"d_product_sort_fixed", "折旧统计", "折旧统计"},             // no document name: the window's title
      {"d_product_fixed_print", "固定资产管理", "固定资产详情单"},  // the document's own name
      {"d_product_sort_fixed", "O'Neil \"表\" x=1", "O'Neil \"表\" x=1"},  // a title is a value, never a Modify
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    auto* w = rt::Open<w_listing>();
    ASSERT_NE(w, nullptr);
    w->Title = c.window_title;
    w->dw_1->DataObject = c.data_object;
    // The control's document name before the preview, to check it is restored afterwards.
    const std::string own_name = w->dw_1->Describe("DataWindow.Print.DocumentName");
    std::string while_open;
    ui().drive("w_dw_print_preview", [&](rt::Window& window) {
      auto& preview = dynamic_cast<host::w_dw_print_preview&>(window);
      // While the window is open, the control's document name is the chosen print name. The info
      // line shows that name with the row count, 0 since nothing was retrieved.
      while_open = w->dw_1->Describe("DataWindow.Print.DocumentName");
      EXPECT_EQ(preview.st_info->Text.get(), std::string(c.named) + "：共0行");
      ui().answer_file({0, "", ""});  // the user looks at the name offered and cancels
      preview.cb_pdf->click();
      preview.cb_close->click();
    });
    rt::OpenWithParm<host::w_dw_print_preview>(static_cast<rt::Object&>(*w->dw_1));
    EXPECT_EQ(while_open, c.named);
    ASSERT_NE(ui().last("GetFileSaveName"), nullptr);
    // args[2] is the file name offered: the print name passed through safe_file_name, with ".pdf"
    // appended.
    EXPECT_EQ(ui().last("GetFileSaveName")->args[2], host::safe_file_name(c.named) + ".pdf");
    EXPECT_EQ(w->dw_1->Describe("DataWindow.Print.DocumentName"), own_name) << "the control gets its own name back";
    rt::Close(*w);
  }
}

// ---------------------------------------------------------------- column settings

TEST_F(HostServicesTest, ColumnSettingsApplyAndAreKeptPerUser) {
  // Column settings are kept under this path, which points into the test's temporary folder.
  host::gs_path = folder_.str() + "/";
  host::set_current_user(host::NullableText("张三"));
  rt::DataWindow dw("d_product_sort_fixed");
  // Finds the settings row for a column name, or 0 when none matches.
  auto row_of = [](host::w_dw_set& w, const char* column) {
    for (long r = 1; r <= w.dw_cols->RowCount(); ++r)
      if (w.dw_cols->GetItem(r, "col_name").to_text() == column) return r;
    return 0L;
  };

  // A width that is no positive number is refused and changes nothing.
  ui().drive("w_dw_set", [&](rt::Window& window) {
    auto& w = dynamic_cast<host::w_dw_set&>(window);
    EXPECT_EQ(w.dw_cols->RowCount(), 3) << "the placed columns only";
    EXPECT_EQ(w.dw_cols->GetItem(row_of(w, "lvname"), "col_title").to_text(), "类别名称");
    w.dw_cols->SetItem(row_of(w, "sort"), "col_visible", Value("0"));
    // A zero width makes OK refuse with -1. The hidden column from the same edit is then not
    // applied either, and the user is told once.
    w.dw_cols->SetItem(row_of(w, "lvname"), "col_width", Value(0));
    EXPECT_EQ(w.cb_ok->click(), -1);
  });
  rt::OpenWithParm<host::w_dw_set>(static_cast<rt::Object&>(dw));
  EXPECT_TRUE(dw.layout().find_column("sort")->visible);
  EXPECT_EQ(ui().messages().size(), 1u);

  ui().drive("w_dw_set", [&](rt::Window& window) {
    auto& w = dynamic_cast<host::w_dw_set&>(window);
    w.dw_cols->SetItem(row_of(w, "sort"), "col_visible", Value("0"));
    w.dw_cols->SetItem(row_of(w, "lvname"), "col_width", Value(600));
    w.cb_ok->click();
  });
  rt::OpenWithParm<host::w_dw_set>(static_cast<rt::Object&>(dw));
  // Both changes land on the grid that opened the window.
  EXPECT_FALSE(dw.layout().find_column("sort")->visible);
  EXPECT_EQ(dw.layout().find_column("lvname")->geometry.width, 600);

  rt::DataWindow fresh("d_product_sort_fixed");
  // A new grid for the same user receives the saved settings, and the call returns 1.
  EXPECT_EQ(host::gnv_vrkri_manager.of_apply_customization_user(fresh, "张三"), 1);
  EXPECT_FALSE(fresh.layout().find_column("sort")->visible);
  EXPECT_EQ(fresh.layout().find_column("lvname")->geometry.width, 600);

  // The default button restores the design: the order column is shown again and the name column is
  // back at 494. The saved settings then no longer apply, so the next apply returns 0.
  ui().drive("w_dw_set", [](rt::Window& window) { dynamic_cast<host::w_dw_set&>(window).cb_default->click(); });
  rt::OpenWithParm<host::w_dw_set>(static_cast<rt::Object&>(dw));
  EXPECT_TRUE(dw.layout().find_column("sort")->visible);
  EXPECT_EQ(dw.layout().find_column("lvname")->geometry.width, 494);
  rt::DataWindow another("d_product_sort_fixed");
  EXPECT_EQ(host::gnv_vrkri_manager.of_apply_customization_user(another, "张三"), 0);
}

// ---------------------------------------------------------------- external functions

TEST_F(HostServicesTest, MakeThroughTheExternalTableWritesTheLabelsGbkBytes) {
  // Makes the calls below resolvable by library and function name.
  host::register_externals();
  const std::string text = "资产编号:A1\n名称:笔记本电脑";
  const std::string path = file("A1.bmp");
  // The arguments are the text, its Len, four numeric options around the output path, and the path
  // itself.
  const Value answer = rt::CallExternal("makeqrbarcode.dll", "Make",
                                        {Value(text), Value(rt::Len(text)), 2, 0, 0, Value(path), 3});
  EXPECT_EQ(answer.to_long(), host::make_qr_barcode::kMakeOk);
  ASSERT_TRUE(fs::exists(path));

  // The same code as the writer makes from the GBK bytes themselves.
  const std::string gbk = *rt::to_gbk(text);
  // Calling Make directly with the GBK bytes and their byte count gives the same file. The
  // external entry therefore hands the label on as GBK bytes.
  ASSERT_EQ(host::make_qr_barcode::Make(gbk, static_cast<long>(gbk.size()), 2, 0, 0, file("direct.bmp"), 3),
            host::make_qr_barcode::kMakeOk);
  EXPECT_EQ(slurp(path), slurp(file("direct.bmp")));
  // Four Chinese characters at two GBK bytes each, plus the three ASCII bytes ":A1", make 11.
  EXPECT_EQ(host::label_bytes("资产编号:A1").size(), 11u);
  // The four-byte UTF-8 sequence between the letters turns into a single '?'.
  EXPECT_EQ(host::label_bytes("A\xF0\x9F\x98\x80" "B"), "A?B") << "a character GBK lacks";

  // Both entries answer 1.
  EXPECT_EQ(rt::CallExternal("ChgCommDlg.dll", "StartChgCommDlg").to_long(), 1);
  EXPECT_EQ(rt::CallExternal("ChgCommDlg.dll", "StopChgCommDlg").to_long(), 1);
}

}  // namespace
