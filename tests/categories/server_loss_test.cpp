// The category window's commands against a PostgreSQL server that goes away
// (see support/server_loss.h): adding a category, renaming one, deleting one
// and moving one, each in a window opened for it. The window probes the
// connection before it writes and, when it cannot connect again, says so in
// its own words.
#include <string>
#include <vector>

#include "category_fixture.h"
#include "support/server_loss.h"

namespace categories_test {
namespace {

class CategoryServerLossTest : public fa_test::ServerLossTest<CategoryTest> {
 protected:
  void reset_categories() {
    clear_tables();
    seed(standard_categories());
  }
  // Whether the committed table holds the row "name<parent>...".
  bool stored_under(const std::string& name, const std::string& parent) {
    for (const std::string& row : stored())
      if (row.rfind(name + "<" + parent + ">", 0) == 0) return true;
    return false;
  }
  // In a window opened for it, the user selects `category` and clicks
  // `button`.
  void in_window(const std::string& category, host::uo_xpbutton* w_product_sort_fixed::*button) {
    with_window([&](w_product_sort_fixed& w) {
      w.tv_1->click_item(item_of(w, category));
      app().deliver([&] { (w.*button)->click(); });
    });
  }
};
FA_INSTANTIATE_ON_PRIVATE_SERVER(CategoryServerLossTest);

constexpr const char* kCannotConnect = "连接服务器失败！";

TEST_P(CategoryServerLossTest, Add) {
  expect_survives_server_loss({
      .name = "新增",
      .prepare = [&] { reset_categories(); },
      .run = [&] { in_window("运输设备", &w_product_sort_fixed::cb_1); },
      .done = [&] { return committed_categories("运输设备") == 1; },
      .stored = [&] { return stored(); },
      .connection_texts = {kCannotConnect},
  });
}

TEST_P(CategoryServerLossTest, Delete) {
  expect_survives_server_loss({
      .name = "删除",
      .prepare = [&] { reset_categories(); },
      .run =
          [&] {
            ui().answer_message(1);
            in_window("打印机", &w_product_sort_fixed::cb_3);
          },
      .done = [&] { return committed_categories("办公设备") == 1; },
      .stored = [&] { return stored(); },
      .connection_texts = {kCannotConnect},
  });
}

TEST_P(CategoryServerLossTest, Rename) {
  expect_survives_server_loss({
      .name = "修改",
      .prepare = [&] { reset_categories(); },
      .run =
          [&] {
            with_window([&](w_product_sort_fixed& w) {
              w.tv_1->click_item(item_of(w, "运输设备"));
              app().deliver([&] { w.cb_2->click(); });
              app().deliver([&] { w.tv_1->end_label_edit(rt::Value("车辆")); });
            });
          },
      .done = [&] { return stored_under("车辆", "所有类别"); },
      .stored = [&] { return stored(); },
      .connection_texts = {kCannotConnect},
  });
}

TEST_P(CategoryServerLossTest, Move) {
  expect_survives_server_loss({
      .name = "移动",
      .prepare = [&] { reset_categories(); },
      .run =
          [&] {
            ui().answer_message(1);
            with_window([&](w_product_sort_fixed& w) {
              app().deliver([&] {
                w.tv_1->begin_drag(item_of(w, "电脑"));
                w.tv_1->drop(*w.tv_1, item_of(w, "所有类别"));
              });
            });
          },
      .done = [&] { return stored_under("电脑", "所有类别"); },
      .stored = [&] { return stored(); },
  });
}

}  // namespace
}  // namespace categories_test
