// The statistics list's mouse events and its popup menu: a click highlights,
// a double-click opens the asset card on an asset that still exists, the
// right button highlights and offers "表格设置", which reaches the sheet
// through the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "depreciation/m_product_fixed_old.h"
#include "host/services/externals.h"
#include "report_fixture.h"

namespace depreciation_test {
namespace {

class ListEventsTest : public ReportSheetTest {
 protected:
  void SetUp() override {
    ReportSheetTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    seed({"A1", "台式电脑", 1});
    seed({"A2", "打印机", 2});
    seed({"A3", "扫描仪", 3});
    sheet_ = open_sheet("1");
    ASSERT_NE(sheet_, nullptr);
    ASSERT_EQ(sheet_->dw_1->RowCount(), 3);
  }
  rt::DataWindow& list() { return *sheet_->dw_1; }

  w_product_fixed_report_old* sheet_ = nullptr;
};

TEST_P(ListEventsTest, ClickHighlightsTheRowUnderThePointerOnly) {
  list().user_clicked(3, "p_name");
  EXPECT_EQ(highlighted(list()), std::vector<long>{3});
  EXPECT_EQ(list().GetRow(), 3);
  // On the header or below the last row nothing changes.
  list().user_clicked(0, "p_name_t");
  EXPECT_EQ(highlighted(list()), std::vector<long>{3});
  EXPECT_TRUE(ui().calls().empty());
}

TEST_P(ListEventsTest, DoubleClickOpensTheCardOnTheAsset) {
  sheet_->ls_product.p_sort = rt::Value("办公设备");
  list().user_doubleclicked(2, "p_name");
  ASSERT_EQ(card_openings().size(), 1u);
  EXPECT_EQ(card_openings()[0].flag, "A2");
  // The card reads only flag; the rest of the structure is as it was.
  EXPECT_EQ(card_openings()[0].p_sort.to_text(), "办公设备");
  EXPECT_TRUE(ui().messages().empty());

  list().user_doubleclicked(0, "p_name_t");
  EXPECT_EQ(card_openings().size(), 1u);
}

TEST_P(ListEventsTest, DoubleClickOnAnAssetGoneSaysSoAndQueriesAgain) {
  sheet_->sle_id->Text = "A";
  exec("delete from Product_fixed where p_id = 'A2'");
  list().SelectRow(0, false);
  list().SelectRow(3, true);
  list().user_doubleclicked(2, "p_name");
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"该资产不存在了"});
  EXPECT_TRUE(card_openings().empty());
  EXPECT_EQ(listed(list()), (std::vector<std::string>{"A1", "A3"}));
  EXPECT_EQ(highlighted(list()), std::vector<long>{1});
  // Recomputed with the list.
  EXPECT_EQ(list().display_text(2, "p_mounthworth"), "17,040.00");
}

// The number as stored reaches the check and the card, blanks and all; a
// number of blanks only opens nothing.
TEST_P(ListEventsTest, DoubleClickUsesTheNumberAsRead) {
  seed({"A9  ", "尾随空格", 4});
  seed({"   ", "全是空格", 5});
  sheet_->cb_1->click();
  ASSERT_EQ(list().RowCount(), 5);
  list().user_doubleclicked(4, "p_id");
  ASSERT_EQ(card_openings().size(), 1u);
  EXPECT_EQ(card_openings()[0].flag, "A9  ");
  list().user_doubleclicked(5, "p_id");
  EXPECT_EQ(card_openings().size(), 1u);
  EXPECT_TRUE(ui().messages().empty());
}

TEST_P(ListEventsTest, RightButtonHighlightsAndOffersTheTableSettings) {
  ui().set_pointer(120, 340);
  list().user_rbuttondown(2, "p_name");
  EXPECT_EQ(highlighted(list()), std::vector<long>{2});
  const rt::UiCall* popup = ui().last("PopMenu");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->args, (std::vector<std::string>{"m_product_fixed_old", "120", "340", "表格设置"}));

  // Below the last row: every row highlighted, the menu still offered.
  list().user_rbuttondown(0, "datawindow");
  EXPECT_EQ(highlighted(list()), (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(ui().calls("PopMenu").size(), 2u);
}

TEST_P(ListEventsTest, TheMenuItemAsksTheRegisteredSheetForItsColumnSettings) {
  host::register_service_windows();
  int settings_opened = 0;
  ui().drive("w_dw_set", [&](rt::Window&) { ++settings_opened; });

  ui().answer_popup("表格设置");
  list().user_rbuttondown(1, "p_name");
  // Posted: it runs once the right-button script has ended.
  EXPECT_EQ(settings_opened, 0);
  app().drain();
  EXPECT_EQ(settings_opened, 1);

  // Dismissed: nothing is asked.
  ui().answer_popup("");
  list().user_rbuttondown(1, "p_name");
  app().drain();
  EXPECT_EQ(settings_opened, 1);

  // A statistics sheet registered under another key is not the one the
  // item looks for.
  rt::Close(*sheet_);
  app().drain();
  w_product_fixed_report_old* other = open_sheet("1", "其他键");
  ASSERT_NE(other, nullptr);
  ui().answer_popup("表格设置");
  other->dw_1->user_rbuttondown(1, "p_name");
  app().drain();
  EXPECT_EQ(settings_opened, 1);
}

TEST(PopupMenu, OneItemWithItsPicture) {
  rt::Application app;
  depreciation::m_product_fixed_old menu;
  EXPECT_EQ(menu.Text.get(), "m_product_fixed_old");
  ASSERT_EQ(menu.items().size(), 1u);
  const rt::Menu& item = *menu.items()[0];
  EXPECT_EQ(item.name(), "m_dwset");
  EXPECT_EQ(item.Text.get(), "表格设置");
  EXPECT_EQ(item.Tag.get(), "id=90");
  EXPECT_EQ(item.ToolbarItemName.get(), "ruvazuzed.dll:90");
  EXPECT_TRUE(item.Visible.get());
  EXPECT_TRUE(item.Enabled.get());
}

FA_INSTANTIATE_ON_ENGINES(ListEventsTest);

}  // namespace
}  // namespace depreciation_test
