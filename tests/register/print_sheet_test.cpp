// The asset information sheet of the list's current asset: which of its two
// forms is previewed, with which rows, masks and company line.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "support/print_sheet.h"

namespace {

// What the preview showed of the sheet, read while it was open.
struct Shown {
  std::string data_object;
  long rows = 0;
  std::string company;
  std::vector<std::string> masks;  // of the seven mask columns, "!" where absent
  std::set<std::string> accessories;
  std::string total;  // the asset's cost as printed
};

const char* const kMaskColumns[] = {
    "p_oldrate", "p_price", "p_total", "p_oldtotal",
    "product_fixed_append_p_qty", "product_fixed_append_p_price", "product_fixed_append_p_total",
};

class PrintSheet : public fa_test::PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    host::gs_qtynum = "0.0";
    host::gs_pricenum = "#,##0.000";
    host::gs_totalnum = "#,##0.00";
    in_preview_ = [this](host::w_dw_print_preview&, rt::DataWindow& view) {
      Shown s;
      s.data_object = view.DataObject.get();
      s.rows = view.RowCount();
      s.company = view.get_attribute("t_company", "text");
      for (const char* column : kMaskColumns)
        s.masks.push_back(host::f_check_column(view, column) == 1 ? view.get_attribute(column, "editmask.mask")
                                                                  : std::string("!"));
      for (long row = 1; row <= view.RowCount(); ++row)
        if (host::f_check_column(view, "product_fixed_append_p_name") == 1)
          s.accessories.insert(view.GetItemString(row, "product_fixed_append_p_name").to_text());
      s.total = view.display_text(1, "p_total");
      shown_.push_back(std::move(s));
    };
  }

  std::vector<Shown> shown_;
};

TEST_P(PrintSheet, AccessoriesChooseTheFormAndItsMasksEachTime) {
  add_asset("B1", {{"p_name", "服务器"}, {"p_total", "1234.5"}, {"p_price", "1234.5"}, {"p_oldrate", "5"}});
  add_accessories("B1", 3);
  add_asset("A1", {{"p_name", "打印机"}, {"p_total", "800"}});
  host::gs_company = "某某科技有限公司";

  select_asset("B1");
  post_and_run("ue_print_one");
  select_asset("A1");
  post_and_run("ue_print_one");

  ASSERT_EQ(shown_.size(), 2u);
  const Shown& with = shown_[0];
  EXPECT_EQ(with.data_object, "d_product_fixed_print_append");
  EXPECT_EQ(with.rows, 3);
  EXPECT_EQ(with.accessories, (std::set<std::string>{"附件01", "附件02", "附件03"}));
  EXPECT_EQ(with.masks, (std::vector<std::string>{"0.0", "#,##0.000", "#,##0.00", "#,##0.00", "0.0", "#,##0.000",
                                                  "#,##0.00"}));
  EXPECT_EQ(with.total, "1,234.50");
  EXPECT_EQ(with.company, "某某科技有限公司");

  // The second print starts from the form without accessories, not from the first's.
  const Shown& without = shown_[1];
  EXPECT_EQ(without.data_object, "d_product_fixed_print");
  EXPECT_EQ(without.rows, 1);
  EXPECT_EQ(without.masks, (std::vector<std::string>{"0.0", "#,##0.000", "#,##0.00", "#,##0.00", "!", "!", "!"}));
  EXPECT_EQ(without.total, "800.00");
  EXPECT_EQ(without.company, "某某科技有限公司");

  EXPECT_EQ(previewed_.back().view, "dw_print_one");
  EXPECT_EQ(sheet().dw_print_one->GetItemString(1, "p_name").to_text(), "打印机");
  EXPECT_TRUE(ui().messages().empty());
}

// The company line: the placeholder stays without a setting; any text, quotes
// and modification syntax included, prints as it is and changes nothing else.
TEST_P(PrintSheet, CompanyLineIsTheSettingAsItIs) {
  add_asset("A1");
  select_asset("A1");
  const std::optional<std::string> cases[] = {
      std::nullopt,
      std::string(""),
      std::string("甲'乙\"丙~公司' t_5.text='篡改"),
  };
  for (const auto& company : cases) {
    if (company) host::gs_company = *company;
    else host::gs_company.set_null();
    post_and_run("ue_print_one");
    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_.back().company, company.value_or("公司名称自动调用"));
    EXPECT_EQ(sheet().dw_print_one->get_attribute("t_5", "text"), "固定资产详情单");
  }
}

FA_INSTANTIATE_ON_ENGINES(PrintSheet);

}  // namespace
