// The depreciation sheet's query against a PostgreSQL server that goes away
// (see support/server_loss.h): a query that could not read says so, never
// an empty list without a word.
#include <string>
#include <vector>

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

}  // namespace
}  // namespace depreciation_test
