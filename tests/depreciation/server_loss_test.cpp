// The depreciation sheet's commands against a PostgreSQL server that goes
// away (see support/server_loss.h): a query that could not read says so,
// never an empty list without a word; the order's save, which queries again
// after its commit.
#include <string>
#include <vector>

#include "register/asset_list_commands.h"
#include "report_fixture.h"
#include "support/server_loss.h"

namespace depreciation_test {
namespace {

class ReportServerLossTest : public fa_test::ServerLossTest<ReportSheetTest> {
 protected:
  w_product_fixed_report_old* sheet_ = nullptr;
};
FA_INSTANTIATE_ON_PRIVATE_SERVER(ReportServerLossTest);

TEST_P(ReportServerLossTest, Query) {
  expect_survives_server_loss({
      .name = "查询",
      .prepare =
          [&] {
            exec("delete from Product_fixed");
            seed({"A1", "电脑", 1});
            seed({"A2", "打印机", 2});
            if (sheet_ == nullptr) sheet_ = open_sheet();
            ASSERT_NE(sheet_, nullptr);
            sheet_->sle_id->of_settext("none such");
            sheet_->cb_1->click();
            sheet_->sle_id->of_settext("");
          },
      .run = [&] { sheet_->cb_1->click(); },
      .done = [&] { return listed(*sheet_->dw_1) == std::vector<std::string>{"A1", "A2"}; },
  });
}

TEST_P(ReportServerLossTest, OrderSave) {
  expect_survives_server_loss({
      .name = "保存排序",
      .prepare =
          [&] {
            exec("delete from Product_fixed");
            seed({"A1", "电脑", 1});
            seed({"A2", "打印机", 2});
            seed({"A3", "扫描仪", 3});
            if (sheet_ == nullptr) sheet_ = open_sheet("1");
            ASSERT_NE(sheet_, nullptr);
            sheet_->cb_1->click();
            sheet_->TriggerEvent("ue_sort");
            sheet_->dw_1->user_clicked(3, "p_name");
            sheet_->TriggerEvent("ue_sortup");
          },
      .run = [&] { app().user_event(*sheet_, "ue_save"); },
      .done = [&] { return stored_order() == std::vector<std::string>{"A1|1", "A2|3", "A3|2"}; },
      .stored = [&] { return stored_order(); },
      .success_texts = {asset_register::kOrderSaved},
  });
}

}  // namespace
}  // namespace depreciation_test
