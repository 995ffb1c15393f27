// The connection is lost in the middle of a command (the server ends the
// session, or the network drops it): the command fails with its own text, the
// window keeps showing the stored categories, and the next commands work on a
// new connection.
#include <functional>
#include <string>
#include <vector>

#include "category_fixture.h"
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

  struct Loss {
    const char* what;
    bool server_only;
    std::function<void()> lose;
  };
  std::vector<Loss> losses() {
    return {
        {"the server ends the session", true, [this] { server_ends_the_session(); }},
        {"the network drops it", false, [this] { network_drops_it(); }},
        {"the network drops it and the first reconnect fails", false,
         [this] {
           network_drops_it();
           host::sqlca.faults().fail_connect = true;
         }},
    };
  }
};
FA_INSTANTIATE_ON_ENGINES(CategoryLostConnectionTest);

const std::vector<std::string> kStandardGrid = {"所有类别", "办公设备", "电脑", "笔记本", "打印机", "运输设备", "O'Neil柜"};

TEST_P(CategoryLostConnectionTest, ADeleteWhoseConnectionIsLostWhileAskedFailsAndTheNextCommandsWork) {
  for (const Loss& loss : losses()) {
    if (loss.server_only && !on_postgres()) continue;
    SCOPED_TRACE(loss.what);
    clear_tables();
    seed(standard_categories());
    ui().clear_calls();
    with_window([&](w_product_sort_fixed& w) {
      w.tv_1->click_item(item_of(w, "打印机"));
      ui().answer_message(1, loss.lose);
      w.cb_3->click();
      EXPECT_EQ(ui().messages(), (std::vector<std::string>{"是否删除类别:打印机", "删除类别数据出错 "}));
      EXPECT_EQ(outline(*w.tv_1), kStandardTree);

      // The next command reconnects where that failure could not, reads
      // what is stored, and goes on as usual.
      ui().clear_calls();
      w.tv_1->click_item(item_of(w, "打印机"));
      ui().answer_message(1);
      w.cb_3->click();
      EXPECT_EQ(ui().messages(), std::vector<std::string>{"是否删除类别:打印机"});
      EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本)),运输设备,O'Neil柜)");

      ui().clear_calls();
      w.tv_1->click_item(item_of(w, "电脑"));
      w.cb_2->click();
      EXPECT_EQ(w.tv_1->end_label_edit(rt::Value("计算机")), 0);
      EXPECT_TRUE(ui().messages().empty());
      EXPECT_EQ(grid_names(*w.dw_1),
                (std::vector<std::string>{"所有类别", "办公设备", "计算机", "笔记本", "运输设备", "O'Neil柜"}));
    });
    EXPECT_EQ(stored(), (std::vector<std::string>{"O'Neil柜<所有类别>7", "办公设备<所有类别>2", "所有类别<TOP>1",
                                                  "笔记本<计算机>4", "计算机<办公设备>3", "运输设备<所有类别>6"}));
  }
}

// Once the failure has been told, the grid shows the stored rows again: at
// once where the connection can be made again, else before the next command
// uses the grid.
TEST_P(CategoryLostConnectionTest, AfterTheFailureTheGridShowsTheStoredRows) {
  for (const Loss& loss : losses()) {
    if (loss.server_only && !on_postgres()) continue;
    SCOPED_TRACE(loss.what);
    clear_tables();
    seed(standard_categories());
    ui().clear_calls();
    with_window([&](w_product_sort_fixed& w) {
      w.tv_1->click_item(item_of(w, "打印机"));
      ui().answer_message(1, loss.lose);
      w.cb_3->click();
      const bool reconnected = host::sqlca.IsConnected();
      EXPECT_EQ(grid_names(*w.dw_1), reconnected ? kStandardGrid : std::vector<std::string>{});
      w.tv_1->click_item(item_of(w, "运输设备"));
      w.cb_1->click();  // an add: probe, read, write
      EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本),打印机),运输设备(请输入新类别名称),O'Neil柜)");
      EXPECT_EQ(grid_names(*w.dw_1).size(), kStandardGrid.size() + 1);
    });
    EXPECT_EQ(committed_categories("运输设备"), 1);
  }
}

}  // namespace
}  // namespace categories_test
