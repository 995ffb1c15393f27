// The register's commands against a PostgreSQL server that goes away (see
// support/server_loss.h): the query, a category click, the delete and the
// order's save.
#include <string>
#include <vector>

#include "register/asset_list_commands.h"
#include "register_fixture.h"
#include "support/server_loss.h"

namespace register_test {
namespace {

// Each test hands expect_survives_server_loss a name, a prepare step, the command under test as
// run, a done predicate and, for commands that write, a stored snapshot of committed rows.
class RegisterServerLossTest : public fa_test::ServerLossTest<RegisterTest> {
 protected:
  // The rows of a SELECT, committed, read through a connection of its own.
  std::vector<std::string> committed(const std::string& sql, const std::vector<rt::Value>& params = {}) {
    // A second connection sees only committed rows, so a change still open in the sheet's own
    // transaction does not show.
    auto other = database().connect();
    // A failed connect yields a marker line instead of an empty result, so a done check that wants
    // nothing, as Delete's, cannot pass by accident.
    if (!other) return {"<no connection>"};
    std::vector<std::string> out;
    auto cursor = other->Query(sql, params);
    while (cursor && cursor->next()) {
      std::string line;
      // Columns are joined with '|': a row (A, 1) gives "A|1".
      for (int c = 0; c < cursor->column_count(); ++c) line += (c ? "|" : "") + cursor->get_text(c);
      out.push_back(std::move(line));
    }
    // A null cursor or a negative SQLCode appends "<not read>", so a failed read never equals an
    // expected list.
    if (!cursor || other->SQLCode < 0) out.push_back("<not read>");
    return out;
  }
  // Assets A and C under 电脑, B under 运输设备, each with a loan record;
  // the sheet open.
  void reset_assets() {
    // Clearing all four tables, temp_sort included, gives every prepare the same starting rows
    // even when prepare runs again.
    for (const char* table : {"Product_fixed", "product_sort_fixed", "Product_fixed_borrow", "temp_sort"})
      exec(std::string("delete from ") + table);
    add_standard_categories();
    // The positions 1, 2 and 3 store the order A, B, C that OrderSave later changes.
    add_asset({"A", "资产A", "电脑", "否", 1});
    add_asset({"B", "资产B", "运输设备", "否", 2});
    add_asset({"C", "资产C", "笔记本", "否", 3});
    for (const char* number : {"A", "B", "C"}) exec("insert into Product_fixed_borrow (num) values (?)", {number});
    // The sheet opens only on the first reset; later resets reseed the tables under the already
    // open sheet.
    if (sheet_open_) return;
    open_sheet();
    sheet_open_ = true;
  }
  bool sheet_open_ = false;
};
FA_INSTANTIATE_ON_PRIVATE_SERVER(RegisterServerLossTest);

TEST_P(RegisterServerLossTest, Query) {
  expect_survives_server_loss({
      .name = "查询",
      .prepare =
          [&] {
            reset_assets();
            // A search matching nothing empties the list, so done can only hold after the plain
            // query in run has listed A, B and C again.
            query("none such");
          },
      .run = [&] { query(); },
      .done = [&] { return listed() == std::vector<std::string>{"A", "B", "C"}; },
  });
}

TEST_P(RegisterServerLossTest, CategoryClick) {
  expect_survives_server_loss({
      .name = "a category click",
      .prepare =
          [&] {
            reset_assets();
            query();
            // Starting on 运输设备 (only B) makes the click on 电脑 change the list to A and C; C is
            // listed because 笔记本 sits under 电脑.
            click_category("运输设备");
          },
      .run = [&] { click_category("电脑"); },
      .done = [&] { return listed() == std::vector<std::string>{"A", "C"}; },
      .stored = [&] { return committed("select typename from temp_sort order by typename"); },
  });
}

TEST_P(RegisterServerLossTest, Delete) {
  expect_survives_server_loss({
      .name = "删除",
      .prepare =
          [&] {
            reset_assets();
            query();
          },
      .run =
          [&] {
            // The delete's confirmation is answered with 1 beforehand so the delete goes ahead.
            ui().answer_message(1);
            click_toolbar("删除");
          },
      .done = [&] { return committed("select p_id from Product_fixed where p_id = 'A'").empty(); },
      .stored =
          [&] {
            // Assets and loan records come back as one list, such as "asset:A" and "loan:A", read
            // in a single committed query.
            return committed(
                "select 'asset:' || p_id from Product_fixed union all "
                "select 'loan:' || num from Product_fixed_borrow order by 1");
          },
  });
}

TEST_P(RegisterServerLossTest, OrderSave) {
  expect_survives_server_loss({
      .name = "保存排序",
      .prepare =
          [&] {
            reset_assets();
            query();
            // The order mode is switched on only while 保存排序 is still off, since a repeated prepare
            // may find the sheet already in that mode.
            if (!sheet().uo_toolbar->of_isenabled("保存排序")) click_toolbar("排序设置");
            // Row 3 is C; moving it up gives A, C, B, the order that done expects once it is
            // saved.
            sheet().dw_1->user_clicked(3, "p_id");
            click_toolbar("上移");
          },
      .run = [&] { click_toolbar("保存排序"); },
      .done =
          [&] {
            return committed("select p_id from Product_fixed order by sort") ==
                   std::vector<std::string>{"A", "C", "B"};
          },
      .stored = [&] { return committed("select p_id || ':' || sort from Product_fixed order by p_id"); },
      .success_texts = {asset_register::kOrderSaved},
  });
}

}  // namespace
}  // namespace register_test
