// The register's events as the statistics sheet carries them: new and edit
// through the asset card, the delete cascade, the manual order with its moves
// and its save, help, and the barcode printing sheet.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/frame/rights.h"
#include "host/services/menus.h"
#include "report_fixture.h"
#include "support/all_or_nothing.h"

namespace depreciation_test {
namespace {

class CarriedEventsTest : public ReportSheetTest {
 protected:
  void SetUp() override {
    ReportSheetTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    seed_three();
    sheet_ = open_sheet("1");
    ASSERT_NE(sheet_, nullptr);
    ASSERT_EQ(listed(list()), (std::vector<std::string>{"A1", "A2", "A3"}));
  }
  void seed_three() {
    seed({"A1", "台式电脑", 1});
    seed({"A2", "打印机", 2});
    seed({"A3", "扫描仪", 3});
  }
  rt::DataWindow& list() { return *sheet_->dw_1; }
  void raise(const char* event) {
    sheet_->TriggerEvent(event);
    app().drain();
  }
  // Makes `row` the current and only highlighted row, as a click does.
  void pick(long row) { list().user_clicked(row, "p_name"); }

  // An asset's photo row and one record of each kind.
  void seed_records(const std::string& number) {
    exec("insert into product_photo_fixed (p_id, path) values (?, ?)", {number, "photo/" + number + ".jpg"});
    for (const char* table : {"Product_fixed_append", "Product_fixed_files", "Product_fixed_change",
                              "Product_fixed_repair", "Product_fixed_borrow"})
      exec(std::string("insert into ") + table + " (num) values (?)", {number});
  }
  // Per asset number, how many rows each of the seven tables holds for it.
  std::vector<std::string> stored_rows() {
    return rows(
        "select n, (select count(1) from Product_fixed where p_id = n), "
        "(select count(1) from product_photo_fixed where p_id = n), "
        "(select count(1) from Product_fixed_append where num = n), "
        "(select count(1) from Product_fixed_files where num = n), "
        "(select count(1) from Product_fixed_change where num = n), "
        "(select count(1) from Product_fixed_repair where num = n), "
        "(select count(1) from Product_fixed_borrow where num = n) "
        "from (select 'A1' as n union all select 'A2' union all select 'A3') as numbers order by n");
  }

  w_product_fixed_report_old* sheet_ = nullptr;
};

// New and edit ----------------------------------------------------------------------------

TEST_P(CarriedEventsTest, NewOpensTheCardForANewAssetWithAnEmptyCategory) {
  raise("ue_new");
  ASSERT_EQ(card_openings().size(), 1u);
  EXPECT_EQ(card_openings()[0].flag, "new");
  EXPECT_EQ(card_openings()[0].p_sort.to_text(), "");
  EXPECT_FALSE(card_openings()[0].p_sort.is_null());
  EXPECT_EQ(listed(list()), (std::vector<std::string>{"A1", "A2", "A3"}));
}

TEST_P(CarriedEventsTest, EditOpensTheCardOnTheCurrentAsset) {
  pick(2);
  raise("ue_edit");
  ASSERT_EQ(card_openings().size(), 1u);
  EXPECT_EQ(card_openings()[0].flag, "A2");

  // Gone meanwhile: told, and the list is read again.
  exec("delete from Product_fixed where p_id = 'A3'");
  pick(3);
  raise("ue_edit");
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"该资产不存在了"});
  EXPECT_EQ(card_openings().size(), 1u);
  EXPECT_EQ(listed(list()), (std::vector<std::string>{"A1", "A2"}));

  // On an empty list nothing happens.
  sheet_->sle_id->Text = "无此资产";
  sheet_->cb_1->click();
  raise("ue_edit");
  EXPECT_EQ(card_openings().size(), 1u);
  EXPECT_EQ(ui().messages().size(), 1u);
}

// Delete -----------------------------------------------------------------------------------

TEST_P(CarriedEventsTest, DeleteRemovesTheAssetWithItsPhotoAndRecordsThenQueriesAgain) {
  seed_records("A2");
  seed_records("A3");
  pick(2);
  ui().answer_message(2);
  raise("ue_delete");
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"确定删除【A2】吗？"});
  EXPECT_EQ(stored_rows(), (std::vector<std::string>{"A1|1|0|0|0|0|0|0", "A2|1|1|1|1|1|1|1", "A3|1|1|1|1|1|1|1"}));

  ui().answer_message(1);
  raise("ue_delete");
  EXPECT_EQ(stored_rows(), (std::vector<std::string>{"A1|1|0|0|0|0|0|0", "A2|0|0|0|0|0|0|0", "A3|1|1|1|1|1|1|1"}));
  EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_id = 'A2'"), 0);
  EXPECT_EQ(listed(list()), (std::vector<std::string>{"A1", "A3"}));
  EXPECT_EQ(list().display_text(2, "p_mounthworth"), "17,040.00");
  EXPECT_EQ(ui().messages().size(), 2u);

  // An asset without photo or records goes as well.
  pick(1);
  ui().answer_message(1);
  raise("ue_delete");
  EXPECT_EQ(listed(list()), std::vector<std::string>{"A3"});
}

TEST_P(CarriedEventsTest, DeleteOfAnAssetGoneMeanwhileChangesNothing) {
  seed_records("A2");
  exec("delete from Product_fixed where p_id = 'A2'");
  pick(2);
  ui().answer_message(1);
  raise("ue_delete");
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"确定删除【A2】吗？", "删除资产信息失败"}));
  EXPECT_EQ(stored_rows(), (std::vector<std::string>{"A1|1|0|0|0|0|0|0", "A2|0|1|1|1|1|1|1", "A3|1|0|0|0|0|0|0"}));
  // Not queried again: the list still shows what it showed.
  EXPECT_EQ(listed(list()), (std::vector<std::string>{"A1", "A2", "A3"}));
}

TEST_P(CarriedEventsTest, DeleteIsAllOrNothingAndToldOnlyWhenCommitted) {
  int failures_told = 0;
  fa_test::expect_all_or_nothing({
      .reset =
          [&] {
            exec("delete from Product_fixed");
            for (const char* table : {"product_photo_fixed", "Product_fixed_append", "Product_fixed_files",
                                      "Product_fixed_change", "Product_fixed_repair", "Product_fixed_borrow"})
              exec(std::string("delete from ") + table);
            seed_three();
            for (const char* number : {"A1", "A2", "A3"}) seed_records(number);
            sheet_->cb_1->click();
            pick(2);
            ui().clear_calls();
          },
      .stored = [&] { return stored_rows(); },
      // A2 goes from all seven tables; the others keep every row.
      .must_leave =
          [] {
            return std::vector<std::string>{"A1|1|1|1|1|1|1|1", "A2|0|0|0|0|0|0|0", "A3|1|1|1|1|1|1|1"};
          },
      .command =
          [&] {
            ui().answer_message(1);
            raise("ue_delete");
          },
      .after_run =
          [&](const std::string& what) {
            // Either the delete failed and was told, the list left as it was,
            // or it was committed and only the reading that followed failed.
            const std::vector<std::string> told = ui().messages();
            ASSERT_GE(told.size(), 1u) << what;
            ASSERT_LE(told.size(), 2u) << what;
            if (told.size() == 2) {
              ++failures_told;
              EXPECT_EQ(told[1].rfind("删除资产", 0), 0u) << told[1];
              EXPECT_EQ(listed(list()), (std::vector<std::string>{"A1", "A2", "A3"})) << what;
            }
          },
  });
  // Seven statements and the commit.
  EXPECT_EQ(failures_told, 8);
}

// Manual order -------------------------------------------------------------------------------------

TEST_P(CarriedEventsTest, MovesChangeTheListOnly) {
  struct Case {
    const char* name;
    std::vector<long> highlighted;
    const char* event;
    std::vector<std::string> listed;
    std::vector<std::string> told;
  } cases[] = {
      {"up", {2}, "ue_sortup", {"A2", "A1", "A3"}, {}},
      {"down", {2}, "ue_sortdown", {"A1", "A3", "A2"}, {}},
      {"first row up", {1}, "ue_sortup", {"A1", "A2", "A3"}, {}},
      {"last row down", {3}, "ue_sortdown", {"A1", "A2", "A3"}, {}},
      {"none highlighted", {}, "ue_sortup", {"A1", "A2", "A3"}, {"请选择要移动的行!"}},
      {"two highlighted", {1, 3}, "ue_sortdown", {"A1", "A2", "A3"}, {"只能选择单行移动!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sheet_->cb_1->click();
    list().SelectRow(0, false);
    for (long row : c.highlighted) list().SelectRow(row, true);
    ui().clear_calls();
    raise(c.event);
    EXPECT_EQ(listed(list()), c.listed);
    EXPECT_EQ(ui().messages(), c.told);
    for (const rt::UiCall& box : ui().calls("MessageBox")) EXPECT_EQ(box.args.at(0), "提示信息");
  }
  // After a right-click below the last row every row is highlighted.
  sheet_->cb_1->click();
  ui().clear_calls();
  list().user_rbuttondown(0, "datawindow");
  raise("ue_sortup");
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"只能选择单行移动!"});
  EXPECT_EQ(stored_order(), (std::vector<std::string>{"A1|1", "A2|2", "A3|3"}));
}

TEST_P(CarriedEventsTest, SaveStoresTheListedOrderThenQueriesAgain) {
  pick(3);
  raise("ue_sortup");
  raise("ue_sortup");
  ASSERT_EQ(listed(list()), (std::vector<std::string>{"A3", "A1", "A2"}));
  raise("ue_save");
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存排序成功"});
  EXPECT_EQ(stored_order(), (std::vector<std::string>{"A1|2", "A2|3", "A3|1"}));
  EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_id = 'A3' and sort = 1"), 1);
  EXPECT_EQ(listed(list()), (std::vector<std::string>{"A3", "A1", "A2"}));
  EXPECT_EQ(highlighted(list()), std::vector<long>{1});
  EXPECT_EQ(list().display_text(1, "p_mounthworth"), "17,040.00");

  // A search limits what is numbered: the others keep their positions.
  sheet_->sle_id->Text = "A2";
  sheet_->cb_1->click();
  raise("ue_save");
  EXPECT_EQ(stored_order(), (std::vector<std::string>{"A1|2", "A2|1", "A3|1"}));
}

TEST_P(CarriedEventsTest, AFailedSaveRollsBackAndKeepsTheUsersOrder) {
  int failures_told = 0;
  fa_test::expect_all_or_nothing({
      .reset =
          [&] {
            exec("update Product_fixed set sort = case p_id when 'A1' then 1 when 'A2' then 2 else 3 end");
            sheet_->cb_1->click();
            pick(3);
            raise("ue_sortup");
            ui().clear_calls();
          },
      .stored = [&] { return stored_order(); },
      .must_leave = [] { return std::vector<std::string>{"A1|1", "A2|3", "A3|2"}; },
      .command = [&] { raise("ue_save"); },
      .after_run =
          [&](const std::string& what) {
            // A failure is told and keeps the order the user made; a failure
            // of the reading after a good save finds the order stored.
            const std::vector<std::string> told = ui().messages();
            if (told == std::vector<std::string>{"保存排序成功"}) return;
            ++failures_told;
            EXPECT_EQ(told, std::vector<std::string>{"保存排序失败"}) << what;
            EXPECT_EQ(listed(list()), (std::vector<std::string>{"A1", "A3", "A2"})) << what;
          },
  });
  EXPECT_GE(failures_told, 2);  // an update and the commit at least
  // Saved again after a failure, the order the user made is stored.
  host::sqlca.faults().fail_commit = true;
  raise("ue_save");
  host::sqlca.faults().fail_commit = false;
  raise("ue_save");
  EXPECT_EQ(stored_order(), (std::vector<std::string>{"A1|1", "A2|3", "A3|2"}));
}

TEST_P(CarriedEventsTest, OrderingModeNeedsRowsAndShowsNothingHere) {
  raise("ue_sort");
  EXPECT_TRUE(ui().messages().empty());
  std::vector<std::string> items;
  for (const auto& item : sheet_->uo_toolbar->items()) items.push_back(item.text + (item.enabled ? "" : "-"));
  EXPECT_EQ(items, (std::vector<std::string>{"打印", "导出", "关闭"}));

  sheet_->sle_id->Text = "无此资产";
  sheet_->cb_1->click();
  raise("ue_sort");
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"没有数据无法排序！"});
  // Moves and the save on an empty list do nothing and say nothing.
  for (const char* event : {"ue_sortup", "ue_sortdown", "ue_save", "ue_delete", "ue_edit"}) raise(event);
  EXPECT_EQ(ui().messages().size(), 1u);
  EXPECT_EQ(stored_order(), (std::vector<std::string>{"A1|1", "A2|2", "A3|3"}));
}

// The statistics sheet asks no right: a user refused 修改 on the register
// still orders this list and saves the order.
TEST_P(CarriedEventsTest, TheManualOrderAsksNoRight) {
  ASSERT_EQ(host::save_user(host::sqlca, "张三", "张三"), 0);
  ASSERT_EQ(host::set_right(host::sqlca, "张三", "固定资产管理", "修改", false), 0);
  ASSERT_EQ(host::sqlca.Commit(), 0);
  host::set_current_user(host::NullableText("张三"));
  pick(3);
  for (const char* event : {"ue_sort", "ue_sortup", "ue_save"}) raise(event);
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存排序成功"});
  EXPECT_EQ(stored_order(), (std::vector<std::string>{"A1|1", "A2|3", "A3|2"}));
}

// Two users save orders of the same assets: each writes the positions of the
// rows it lists, and the later save wins. A row another user deleted since
// the list was read refuses the whole save, which stores nothing.
TEST_P(CarriedEventsTest, TheLaterOrderSaveWinsAndAGoneRowRefusesTheSave) {
  struct Case {
    const char* what;
    const char* sql;
    std::vector<std::string> stored;  // after the save
    const char* told;
  } cases[] = {
      {"another order saved", "update Product_fixed set sort = case p_id when 'A1' then 3 when 'A2' then 1 else 2 end",
       {"A1|1", "A2|3", "A3|2"}, "保存排序成功"},
      {"an asset deleted", "delete from Product_fixed where p_id = 'A2'", {"A1|1", "A3|3"}, "保存排序失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec("delete from Product_fixed");
    seed_three();
    sheet_->cb_1->click();
    pick(3);
    raise("ue_sortup");
    ui().clear_calls();
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->Execute(c.sql), 0) << other->SQLErrText;
    ASSERT_EQ(other->Commit(), 0);
    raise("ue_save");
    EXPECT_EQ(ui().messages(), std::vector<std::string>{c.told});
    EXPECT_EQ(stored_order(), c.stored);
  }
}

// Help and barcode printing -------------------------------------------------------------------------

TEST_P(CarriedEventsTest, HelpIsTheRegistersTopicAsAPopupOrAPage) {
  host::gs_helppath = data_folder().string() + "/";
  std::ofstream(data_folder() / "固定资产管理.html") << "<html></html>";

  host::gs_isshowhelp = "1";
  ui().set_pointer(40, 50);
  raise("ue_help");
  const rt::UiCall* popup = ui().last("PopMenu");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->args, (std::vector<std::string>{"m_help", "40", "50", "帮助主题"}));
  EXPECT_TRUE(ui().calls("OpenDocument").empty());

  for (const char* setting : {"0", ""}) {
    host::gs_isshowhelp = setting;
    ui().clear_calls();
    raise("ue_help");
    ASSERT_EQ(ui().calls("OpenDocument").size(), 1u) << setting;
    const std::string page = ui().calls("OpenDocument")[0].args.at(0);
    EXPECT_NE(page.find("固定资产管理.html"), std::string::npos) << page;
  }
  host::gs_isshowhelp.set_null();
  ui().clear_calls();
  raise("ue_help");
  EXPECT_EQ(ui().calls("OpenDocument").size(), 1u);
}

class w_barcode_stand_in : public host::u_sheet_ancestor_toolbar_onedw {
 public:
  w_barcode_stand_in() { set_class_name("w_barcodeprint"); }
};

TEST_P(CarriedEventsTest, BarcodePrintingIsToldToBeElsewhereOrBroughtToTheFront) {
  raise("ue_barcode");
  raise("ue_barcode");
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"本程序不含条码打印功能", "本程序不含条码打印功能"}));
  EXPECT_EQ(host::find_sheet("条码打印"), nullptr);

  // A host that has the sheet opens it once, then brings it to the front.
  host::register_window_class<w_barcode_stand_in>("w_barcodeprint");
  ui().clear_calls();
  raise("ue_barcode");
  rt::Window* barcode = host::find_sheet("条码打印");
  ASSERT_NE(barcode, nullptr);
  main_->u_tabstrip->inv_struct.of_select_item(depreciation::kSheetKey);
  raise("ue_barcode");
  EXPECT_EQ(host::find_sheet("条码打印"), barcode);
  EXPECT_EQ(main_->u_tabstrip->inv_struct.of_selected_key(), "条码打印");
  EXPECT_EQ(main_->u_tabstrip->inv_struct.of_items().size(), 2u);
  EXPECT_TRUE(ui().messages().empty());
  host::unregister_window_class("w_barcodeprint");
}

FA_INSTANTIATE_ON_ENGINES(CarriedEventsTest);

}  // namespace
}  // namespace depreciation_test
