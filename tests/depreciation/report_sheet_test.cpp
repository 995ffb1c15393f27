// The depreciation statistics sheet: start-up, the query with its search,
// the figures and totals every query computes, and printing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataviews/dataviews.h"
#include "host/services/gnv_vrkri_manager.h"
#include "report_fixture.h"

namespace depreciation_test {
namespace {

class SheetQueryTest : public ReportSheetTest {};

// Each case opens a fresh sheet after the previous one was closed and drained. Only gs_fast "1"
// runs the query during start-up, so "0" and "" open with an empty list until 查询 (cb_1) is
// clicked.
TEST_P(SheetQueryTest, OpensWithItsToolbarAndQueriesAtOnceOnlyWhenFast) {
  seed({"A1", "台式电脑", 1});
  seed({"A2", "打印机", 2});
  struct Case {
    const char* fast;
    long rows_at_start;
  } cases[] = {{"1", 2}, {"0", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("gs_fast=") + c.fast);
    w_product_fixed_report_old* sheet = open_sheet(c.fast);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(host::find_sheet(depreciation::kSheetKey), sheet);
    EXPECT_EQ(sheet->dw_1->RowCount(), c.rows_at_start);
    EXPECT_FALSE(sheet->cb_4->Visible.get());
    EXPECT_EQ(sheet->ls_sql, dataviews::d_product_fixed_report_old().select);

    std::vector<std::string> items;
    // Each toolbar item becomes text>event>picture, with the picture prefixed by the fixture's
    // gs_ico "ico/" and a disabled item marked, so order, events and enabling are compared in one
    // vector.
    for (const auto& item : sheet->uo_toolbar->items())
      items.push_back(item.text + ">" + item.event + ">" + item.picture + (item.enabled ? "" : " (disabled)"));
    EXPECT_EQ(items, (std::vector<std::string>{"打印>ue_print>ico/print.ico", "导出>ue_export>ico/excel.ico",
                                               "关闭>ue_exit>ico/close.ico"}));

    // Whatever the start-up did, a click on cb_1 lists both seeded assets in sort order and shows
    // no message.
    sheet->cb_1->click();
    EXPECT_EQ(listed(*sheet->dw_1), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_TRUE(ui().messages().empty());
    rt::Close(*sheet);
    app().drain();
  }
}

// A null gs_fast is no "1" either.
TEST_P(SheetQueryTest, NullFastSettingLeavesTheListEmpty) {
  seed({"A1", "台式电脑", 1});
  // set_null is not the same as an empty text here. wf_open_sheet is called directly without
  // draining, and the list must still be empty.
  host::gs_fast.set_null();
  rt::Window* w = main_->wf_open_sheet("w_product_fixed_report_old", depreciation::kSheetKey, depreciation::kSheetKey);
  auto* sheet = dynamic_cast<w_product_fixed_report_old*>(w);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->dw_1->RowCount(), 0);
}

// Sort positions 1, 2, 3 belong to A002, B003, A001, so an unfiltered query lists them in that
// order rather than by number. The search text is trimmed, a single quote matches literally, and %
// and _ keep their LIKE meaning: "A_0" finds A002 and A001 but not B003.
TEST_P(SheetQueryTest, SearchMatchesNumberNameOrSerialAsTyped) {
  seed({.id = "A001", .name = "台式电脑", .sort = 3, .sn = rt::Value("SN-9")});
  seed({.id = "A002", .name = "O'Neil柜", .sort = 1});
  seed({.id = "B003", .name = "打印机", .sort = 2, .sn = rt::Value("X1")});
  w_product_fixed_report_old* sheet = open_sheet("0");
  ASSERT_NE(sheet, nullptr);
  struct Case {
    const char* search;
    std::vector<std::string> listed;
  } cases[] = {
      {"", {"A002", "B003", "A001"}},
      {"   ", {"A002", "B003", "A001"}},
      {"O'Neil", {"A002"}},
      {"'", {"A002"}},
      {"SN-9", {"A001"}},
      {"电脑", {"A001"}},
      {"  A00 ", {"A002", "A001"}},
      {"%", {"A002", "B003", "A001"}},
      {"A_0", {"A002", "A001"}},
      {"无此资产", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("search \"") + c.search + "\"");
    sheet->sle_id->Text = c.search;
    sheet->cb_1->click();
    EXPECT_EQ(listed(*sheet->dw_1), c.listed);
    EXPECT_EQ(sheet->row_count, static_cast<long>(c.listed.size()));
    // currow stays 1 even when nothing matched, while a highlight exists only when there is a row
    // 1 to select.
    EXPECT_EQ(sheet->currow, 1);
    EXPECT_EQ(highlighted(*sheet->dw_1), c.listed.empty() ? std::vector<long>{} : std::vector<long>{1});
  }
  EXPECT_TRUE(ui().messages().empty());

  // The kept SELECT starts every statement: the same search twice is the
  // same statement.
  sheet->sle_id->Text = "A00";
  // Two clicks with the same search must give the same SQL, so each query rebuilds its statement
  // from the kept SELECT. A filter stacked on the last statement would make the second one differ.
  sheet->cb_1->click();
  const std::string first = sheet->dw_1->GetSQLSelect();
  sheet->cb_1->click();
  EXPECT_EQ(sheet->dw_1->GetSQLSelect(), first);
}

// The list opens with the layout its user saved through 表格设置, and
// another user's list keeps the definition's.
TEST_P(SheetQueryTest, TheListOpensWithTheLayoutItsUserSaved) {
  // A layout with p_name hidden is saved for 张三 only. Opening as 张三 applies it, and as 李四 the
  // column stays visible as the definition has it.
  host::set_current_user(host::NullableText("张三"));
  rt::DataView saved("d_product_fixed_report_old");
  ASSERT_EQ(saved.Modify("p_name.visible=0"), "");
  ASSERT_EQ(host::gnv_vrkri_manager.of_save_customization_user(saved, "张三"), 1);
  for (const char* user : {"张三", "李四"}) {
    SCOPED_TRACE(user);
    host::set_current_user(host::NullableText(user));
    w_product_fixed_report_old* sheet = open_sheet("1");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->dw_1->layout().find_column("p_name")->visible, std::string(user) != "张三");
    rt::Close(*sheet);
    app().drain();
  }
}

// Assets of equal position stand by their number, on both engines, also
// after one of them was edited.
TEST_P(SheetQueryTest, EqualPositionsStandByNumberThroughEdits) {
  // All three share sort 0, so the list falls back to p_id. The edit of A must not move it on
  // either engine.
  for (const char* id : {"C", "A", "B"}) seed({id, "资产", 0});
  w_product_fixed_report_old* sheet = open_sheet("1");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(listed(*sheet->dw_1), (std::vector<std::string>{"A", "B", "C"}));
  exec("update Product_fixed set p_name = '改' where p_id = 'A'");
  sheet->cb_1->click();
  EXPECT_EQ(listed(*sheet->dw_1), (std::vector<std::string>{"A", "B", "C"}));
}

// The figures of each method, a row of another method left as read, the
// faults built soundly (life 0, digits past life, an exact half), a row
// without a start date whose elapsed figures stay empty, and the totals over
// the computed figures, exact at the money places, passing over empty ones.
TEST_P(SheetQueryTest, EveryQueryComputesTheFiguresAndTheirTotals) {
  // Figures with today fixed at 2023-04-05. SL, 24000 at rate 0.01 from 2020-11-20, runs 29 months
  // at 240.00, so 6,960.00 is depreciated and 17,040.00 is left. SYD takes 5/15 of (15600 − 600) a
  // year, which is 416.67 a month; over 7 months that gives 2,916.69 and 12,683.31.
  seed({.id = "SL", .name = "直线", .sort = 1});
  seed({.id = "SYD", .name = "年数", .sort = 2, .oldtype = rt::Value("年数总和法"), .usedate = rt::Value("2022-09-01"),
        .maxyear = rt::Value(5), .total = dec("15600.00"), .oldtotal = dec("600.00"), .monthrate = rt::Value()});
  // SYD-OLD is past its 60 months, so its monthly figure is 0.00 and all 15,000.00 above the
  // residual counts as depreciated.
  seed({.id = "SYD-OLD", .name = "年数到期", .sort = 3, .oldtype = rt::Value("年数总和法"),
        .usedate = rt::Value("2018-01-01"), .maxyear = rt::Value(5), .total = dec("15600.00"),
        .oldtotal = dec("600.00")});
  // With a life of 0 the monthly figure is 0.00, and everything above the 960.00 residual,
  // 23,040.00, counts as depreciated.
  seed({.id = "SL-0", .name = "无年限", .sort = 4, .maxyear = rt::Value(0)});
  // HALF: 1.00 at rate 0.005 gives 0.005 a month, shown as 0.01 after one month and leaving 0.99.
  seed({.id = "HALF", .name = "半分", .sort = 5, .usedate = rt::Value("2023-03-15"), .total = dec("1.00"),
        .oldtotal = dec("0"), .monthrate = dec("0.005")});
  seed({.id = "OTHER", .name = "其他方法", .sort = 6, .oldtype = rt::Value("双倍余额递减法")});
  // OTHER's figures are written straight into the table; a row of a method other than the two is
  // shown as read.
  exec("update Product_fixed set p_useyear = 7, p_usemounth = 70, p_mounthold = 1.5, p_mounthworth = 2.25, "
       "p_allold = 3 where p_id = 'OTHER'");
  // Without a start date, the month, year, value-left and depreciated cells stay empty, yet the
  // monthly 240.00 is still computed.
  seed({.id = "NO-DATE", .name = "无启用日期", .sort = 7, .usedate = rt::Value()});

  w_product_fixed_report_old* sheet = open_sheet("1");
  ASSERT_NE(sheet, nullptr);
  rt::DataWindow& dw = *sheet->dw_1;
  ASSERT_EQ(listed(dw), (std::vector<std::string>{"SL", "SYD", "SYD-OLD", "SL-0", "HALF", "OTHER", "NO-DATE"}));

  const std::vector<std::string> shown_columns = {"p_usemounth", "p_useyear", "p_mounthold", "p_mounthworth",
                                                  "p_allold"};
  const std::vector<std::vector<std::string>> expected = {
      {"29", "3", "240.00", "17,040.00", "6,960.00"},
      {"7", "0", "416.67", "12,683.31", "2,916.69"},
      {"63", "5", "0.00", "600.00", "15,000.00"},
      {"29", "3", "0.00", "960.00", "23,040.00"},
      {"1", "0", "0.01", "0.99", "0.01"},
      {"70", "7", "1.50", "2.25", "3.00"},
      {"", "", "240.00", "", ""},
  };
  for (long row = 1; row <= dw.RowCount(); ++row) {
    SCOPED_TRACE(dw.GetItemString(row, "p_id").to_text());
    std::vector<std::string> shown;
    for (const std::string& column : shown_columns) shown.push_back(dw.display_text(row, column));
    EXPECT_EQ(shown, expected[static_cast<size_t>(row - 1)]);
  }
  // Totals add the rounded row figures and skip empty cells. sumallold is 6960 + 2916.69 + 15000 +
  // 23040 + 0.01 + 3 = 47,919.70, and summounthold is 240 + 416.67 + 0 + 0 + 0.01 + 1.5 + 240 =
  // 898.18.
  const std::vector<std::pair<const char*, const char*>> totals = {
      {"sumtotal", "127,201.00"},    {"sumoldtotal", "5,040.00"}, {"summounthworth", "31,286.55"},
      {"sumallold", "47,919.70"},    {"summounthold", "898.18"},
  };
  for (const auto& [total, text] : totals) EXPECT_EQ(dw.display_text(1, total), text) << total;
  // The stored decimal is compared as well, so the total is exact at two places and not just
  // displayed that way.
  EXPECT_EQ(dw.GetItem(1, "sumallold").to_decimal(), rt::Decimal::parse("47919.70").value());

  // The figures are never stored, and a change reaches the list at the next
  // query only.
  EXPECT_EQ(rows("select count(1) from Product_fixed where p_usemounth is not null"), std::vector<std::string>{"1"});
  // Only OTHER's row, set by hand above, has a stored p_usemounth. After SL's total becomes 12000,
  // the row keeps 17,040.00 until cb_1 queries again; then it shows 120.00 a month and 12000 −
  // 29×120 = 8,520.00.
  exec("update Product_fixed set p_total = 12000 where p_id = 'SL'");
  EXPECT_EQ(dw.display_text(1, "p_mounthworth"), "17,040.00");
  sheet->cb_1->click();
  EXPECT_EQ(dw.display_text(1, "p_mounthold"), "120.00");
  EXPECT_EQ(dw.display_text(1, "p_mounthworth"), "8,520.00");
}

// The sheet opens with gs_fast "0", so printing previews dw_1 while it is still empty; ue_print
// does not query first.
TEST_P(SheetQueryTest, PrintShowsTheListAsItStands) {
  seed({"A1", "台式电脑", 1});
  w_product_fixed_report_old* sheet = open_sheet("0");
  ASSERT_NE(sheet, nullptr);
  sheet->TriggerEvent("ue_print");
  const rt::UiCall* preview = ui().last("PrintPreview");
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->args.at(1), "dw_1");
  EXPECT_EQ(sheet->dw_1->RowCount(), 0);

  // The toolbar's item raises the same event.
  ui().clear_calls();
  sheet->cb_1->click();
  ASSERT_NE(sheet->uo_toolbar->of_item_control("打印"), nullptr);
  // The item's event is seen only after draining. The calls were cleared just before, so exactly
  // one preview means a single ue_print.
  sheet->uo_toolbar->of_item_control("打印")->click();
  app().drain();
  EXPECT_EQ(ui().calls("PrintPreview").size(), 1u);
}

// Runs every SheetQueryTest case once for each engine the macro instantiates.
FA_INSTANTIATE_ON_ENGINES(SheetQueryTest);

}  // namespace
}  // namespace depreciation_test
