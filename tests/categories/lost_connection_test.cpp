// The connection is lost while the user answers the delete's question (the
// server ends the session, or the network drops it). Nothing of the delete
// has been written yet, so it goes on, on a connection made again. When the
// connection cannot be made again, the delete fails whole and says why, the
// window shows the stored categories as soon as it can read them, and the
// next commands work.
#include <functional>
#include <string>
#include <vector>

#include "category_fixture.h"
#include "host/frame/lost_connection.h"
#include "runtime/db/postgres_driver.h"

namespace categories_test {
namespace {

class CategoryLostConnectionTest : public CategoryTest {
 protected:
  // The server ends the window's session, as an administrator would.
  void server_ends_the_session() {
    auto* pg = dynamic_cast<rt::PostgresDriver*>(host::sqlca.driver());
    ASSERT_NE(pg, nullptr);
    rt::Value ended;
    auto& admin = database().admin();
    ASSERT_EQ(admin.SelectInto("select pg_terminate_backend(?, 5000)", {rt::Value(pg->backend_pid())}, {&ended}), 0)
        << admin.SQLErrText;
  }
  void network_drops_it() { host::sqlca.faults().drop_connection = true; }
  void no_connection_can_be_made() { host::sqlca.faults().fail_connect = true; }

  struct Loss {
    const char* what;
    bool server_only;
    bool delete_fails;
    std::function<void()> lose;
  };
  std::vector<Loss> losses() {
    return {
        {"the server ends the session", true, false, [this] { server_ends_the_session(); }},
        {"the network drops it", false, false, [this] { network_drops_it(); }},
        {"the server ends the session and no connection can be made", true, true,
         [this] {
           server_ends_the_session();
           no_connection_can_be_made();
         }},
        {"the network drops it and no connection can be made", false, true,
         [this] {
           network_drops_it();
           no_connection_can_be_made();
         }},
    };
  }
  // A click as the front end delivers it: the user has the turn afterwards.
  void user_clicks(rt::Control& button) {
    app().deliver([&] { button.click(); });
  }
};
FA_INSTANTIATE_ON_ENGINES(CategoryLostConnectionTest);

const std::vector<std::string> kStandardGrid = {"所有类别", "办公设备", "电脑", "笔记本", "打印机", "运输设备", "O'Neil柜"};
constexpr const char* kWithoutPrinter = "所有类别(办公设备(电脑(笔记本)),运输设备,O'Neil柜)";

TEST_P(CategoryLostConnectionTest, ADeleteWhoseConnectionIsLostWhileAskedGoesOnOrFailsWholeAndTheNextCommandsWork) {
  for (const Loss& loss : losses()) {
    if (loss.server_only && !on_postgres()) continue;
    SCOPED_TRACE(loss.what);
    clear_tables();
    seed(standard_categories());
    ui().clear_calls();
    with_window([&](w_product_sort_fixed& w) {
      w.tv_1->click_item(item_of(w, "打印机"));
      ui().answer_message(1, loss.lose);
      user_clicks(*w.cb_3);
      if (loss.delete_fails) {
        EXPECT_EQ(ui().messages(), (std::vector<std::string>{"是否删除类别:打印机", host::kConnectionLost}));
        EXPECT_EQ(outline(*w.tv_1), kStandardTree);
        EXPECT_EQ(committed_categories("办公设备"), 2);

        // The next command connects again, reads what is stored, and goes on.
        ui().clear_calls();
        w.tv_1->click_item(item_of(w, "打印机"));
        ui().answer_message(1);
        user_clicks(*w.cb_3);
      }
      EXPECT_EQ(ui().messages(), std::vector<std::string>{"是否删除类别:打印机"});
      EXPECT_EQ(outline(*w.tv_1), kWithoutPrinter);

      ui().clear_calls();
      w.tv_1->click_item(item_of(w, "电脑"));
      user_clicks(*w.cb_2);
      EXPECT_EQ(w.tv_1->end_label_edit(rt::Value("计算机")), 0);
      EXPECT_TRUE(ui().messages().empty());
      EXPECT_EQ(grid_names(*w.dw_1),
                (std::vector<std::string>{"所有类别", "办公设备", "计算机", "笔记本", "运输设备", "O'Neil柜"}));
    });
    EXPECT_EQ(stored(), (std::vector<std::string>{"O'Neil柜<所有类别>7", "办公设备<所有类别>2", "所有类别<TOP>1",
                                                  "笔记本<计算机>4", "计算机<办公设备>3", "运输设备<所有类别>6"}));
  }
}

// A delete that failed with its connection could not read the stored rows
// either: the grid is empty until the next command reads them, on the
// connection made again, before it relies on them.
TEST_P(CategoryLostConnectionTest, AfterTheFailureTheNextCommandReadsTheStoredRowsFirst) {
  for (const Loss& loss : losses()) {
    if ((loss.server_only && !on_postgres()) || !loss.delete_fails) continue;
    SCOPED_TRACE(loss.what);
    clear_tables();
    seed(standard_categories());
    ui().clear_calls();
    with_window([&](w_product_sort_fixed& w) {
      w.tv_1->click_item(item_of(w, "打印机"));
      ui().answer_message(1, loss.lose);
      user_clicks(*w.cb_3);
      EXPECT_EQ(grid_names(*w.dw_1), std::vector<std::string>{});
      w.tv_1->click_item(item_of(w, "运输设备"));
      user_clicks(*w.cb_1);  // an add: probe, read, write
      EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本),打印机),运输设备(请输入新类别名称),O'Neil柜)");
      EXPECT_EQ(grid_names(*w.dw_1).size(), kStandardGrid.size() + 1);
    });
    EXPECT_EQ(committed_categories("运输设备"), 1);
  }
}

}  // namespace
}  // namespace categories_test
