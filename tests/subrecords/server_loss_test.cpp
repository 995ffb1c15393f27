// The record windows against a PostgreSQL server that goes away (see
// support/server_loss.h): a new record of each page (an accessory, a loan,
// a document, a repair), which stores one record, a change, which stores a
// record and writes the asset in one transaction, and a loan's return,
// which writes its loan; each opened from the pane, entered and saved.
#include <string>
#include <vector>

#include "subrecords/w_product_fixed_borrow_back.h"
#include "subrecords_fixture.h"
#include "support/server_loss.h"

namespace subrecords_test {
namespace {

class RecordServerLossTest : public fa_test::ServerLossTest<SubrecordTest> {
 protected:
  void reset_asset() {
    clear_tables();
    seed_asset("A");
    sheet().wf_setvalue("A");
  }
  // The user's entry, as far as the form lets it in (a form whose rows could
  // not be read takes none).
  static void enter(rt::Window& w, const char* column, const std::string& text) {
    auto& form = w.get<rt::DataWindow>("dw_1");
    if (form.user_set_cell(1, column) == 1) form.user_edit(text);
  }
  // The pane's button opens the window; in it the user enters and saves.
  void open_enter_and_save(const char* window, host::uo_xpbutton& button, const char* column, const char* text) {
    with_window(
        window,
        [&](rt::Window& w) {
          enter(w, column, text);
          app().deliver([&] { w.get<host::uo_xpbutton>("cb_save").click(); });
        },
        [&] { app().deliver([&] { button.click(); }); });
  }
};
FA_INSTANTIATE_ON_PRIVATE_SERVER(RecordServerLossTest);

TEST_P(RecordServerLossTest, AccessorySave) {
  const auto stored = [&] { return committed_rows("select num, p_name from Product_fixed_append order by id"); };
  expect_survives_server_loss({
      .name = "附件 保存",
      .prepare = [&] { reset_asset(); },
      .run = [&] { open_enter_and_save("w_product_fixed_append_add", *pane().cb_add, "p_name", "电源"); },
      .done = [&] { return stored() == std::vector<std::string>{"A|电源"}; },
      .stored = stored,
  });
}

TEST_P(RecordServerLossTest, NewRecordSaves) {
  struct Page {
    const char* name;
    const char* window;
    host::uo_xpbutton* uo_fixedinfo::*add;
    const char* table;
    const char* column;
  } pages[] = {
      {"借出 保存", "w_product_fixed_borrow_add", &uo_fixedinfo::cb_10, "Product_fixed_borrow", "content"},
      {"文档 保存", "w_product_fixed_files_add", &uo_fixedinfo::cb_1, "Product_fixed_files", "content"},
      {"维修 保存", "w_product_fixed_repair_add", &uo_fixedinfo::cb_7, "Product_fixed_repair", "reason"},
  };
  for (const Page& page : pages) {
    ui().clear_calls();  // the page before told its own
    const auto stored = [&] {
      return committed_rows(std::string("select num, ") + page.column + " from " + page.table + " order by id");
    };
    expect_survives_server_loss({
        .name = page.name,
        .prepare = [&] { reset_asset(); },
        .run = [&] { open_enter_and_save(page.window, *(pane().*page.add), page.column, "记录"); },
        .done = [&] { return stored() == std::vector<std::string>{"A|记录"}; },
        .stored = stored,
    });
    if (HasFatalFailure()) return;
  }
}

TEST_P(RecordServerLossTest, LoanReturn) {
  const auto stored = [&] { return committed_rows("select num, backcontent from Product_fixed_borrow order by id"); };
  expect_survives_server_loss({
      .name = "归还 保存",
      .prepare =
          [&] {
            clear_tables();
            seed_asset("A");
            exec("insert into Product_fixed_borrow (num) values ('A')");
            sheet().wf_setvalue("");
            sheet().wf_setvalue("A");
          },
      .run =
          [&] {
            with_window(
                "w_product_fixed_borrow_back",
                [&](rt::Window& w) {
                  auto& back = dynamic_cast<subrecords::w_product_fixed_borrow_back&>(w);
                  back.sle_content->user_edit("完好");
                  app().deliver([&] { back.cb_save->click(); });
                },
                [&] { app().deliver([&] { pane().cb_13->click(); }); });
          },
      .done = [&] { return stored() == std::vector<std::string>{"A|完好"}; },
      .stored = stored,
  });
}

TEST_P(RecordServerLossTest, ChangeSave) {
  const auto stored = [&] {
    std::vector<std::string> out = committed_rows("select num, reason from Product_fixed_change order by id");
    for (const std::string& line : committed_rows("select p_address from Product_fixed")) out.push_back(line);
    return out;
  };
  expect_survives_server_loss({
      .name = "变更 保存",
      .prepare = [&] { reset_asset(); },
      .run =
          [&] {
            with_window(
                "w_product_fixed_change_add",
                [&](rt::Window& w) {
                  enter(w, "p_addressend", "二楼");
                  enter(w, "reason", "调拨");
                  app().deliver([&] { w.get<host::uo_xpbutton>("cb_save").click(); });
                },
                [&] { app().deliver([&] { pane().cb_4->click(); }); });
          },
      .done = [&] { return stored() == std::vector<std::string>{"A|调拨", "二楼"}; },
      .stored = stored,
  });
}

}  // namespace
}  // namespace subrecords_test
