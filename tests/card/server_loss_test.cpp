// The card's commands against a PostgreSQL server that goes away (see
// support/server_loss.h): opening a card, saving it, the renumbering, and
// the photo's upload and delete.
// The card's save probes the connection first and, when it cannot connect
// again, says so in its own words.
#include <string>
#include <vector>

#include "card_fixture.h"
#include "support/server_loss.h"

namespace card_test {
namespace {

constexpr const char* kCannotConnect = "连接服务器失败！";
constexpr const char* kRecordTables[] = {"Product_fixed_append", "Product_fixed_borrow", "Product_fixed_change",
                                         "Product_fixed_files", "Product_fixed_repair"};

class CardServerLossTest : public fa_test::ServerLossTest<CardTest> {
 protected:
  // A1 named 旧名称 with one record in each record table, and B1.
  void reset_assets() {
    for (const char* table : {"Product_fixed", "system_log"}) exec(std::string("delete from ") + table);
    for (const char* table : kRecordTables) exec(std::string("delete from ") + table);
    seed_asset("A1", {{"p_name", rt::Value("旧名称")}});
    seed_asset("B1");
    for (const char* table : kRecordTables) exec(std::string("insert into ") + table + " (num) values ('A1')");
    shown_name_.clear();
  }
  // Every asset and record number and the log lines, committed.
  std::vector<std::string> numbers() {
    std::string sql = "select 'asset:' || p_id || ':' || p_name from Product_fixed";
    for (const char* table : kRecordTables) sql += std::string(" union all select '") + table + ":' || num from " + table;
    return committed(sql + " union all select 'log:' || content from system_log order by 1");
  }
  // A click as the front end delivers it inside a modal window.
  void user_clicks(rt::Control& button) {
    app().deliver([&] { button.click(); });
  }
  // The stored photo paths, "number:path".
  std::vector<std::string> photos() {
    return committed("select p_id || ':' || coalesce(path, '-') from product_photo_fixed order by p_id");
  }
  std::string shown_name_;
};
FA_INSTANTIATE_ON_PRIVATE_SERVER(CardServerLossTest);

TEST_P(CardServerLossTest, Open) {
  expect_survives_server_loss({
      .name = "opening a card",
      .prepare = [&] { reset_assets(); },
      .run = [&] { with_edit_card("A1", [&](w_product_fixedadd& card) { shown_name_ = item(card, "p_name"); }); },
      .done = [&] { return shown_name_ == "旧名称"; },
  });
}

TEST_P(CardServerLossTest, Save) {
  expect_survives_server_loss({
      .name = "保存",
      .prepare = [&] { reset_assets(); },
      .run =
          [&] {
            with_edit_card("A1", [&](w_product_fixedadd& card) {
              type(card, "p_name", "新名称");
              user_clicks(*card.cb_save);
            });
          },
      .done = [&] { return committed("select p_name from Product_fixed where p_id = 'A1'") == std::vector<std::string>{"新名称"}; },
      .stored = [&] { return numbers(); },
      .success_texts = {"保存成功"},
      .connection_texts = {kCannotConnect},
  });
}

TEST_P(CardServerLossTest, Renumbering) {
  expect_survives_server_loss({
      .name = "编号修改",
      .prepare = [&] { reset_assets(); },
      .run =
          [&] {
            ui().drive("w_product_fixedid_modi", [&](rt::Window& w) {
              auto& window = dynamic_cast<w_product_fixedid_modi&>(w);
              window.sle_id->user_edit("C1");
              ui().answer_message(1);
              user_clicks(*window.cb_1);
            });
            // From the card, which reads the asset again once renumbered.
            with_edit_card("A1", [&](w_product_fixedadd& card) { user_clicks(*card.cb_5); });
          },
      .done = [&] { return committed_count("select count(1) from Product_fixed where p_id = 'C1'") == 1; },
      .stored = [&] { return numbers(); },
      .success_texts = {"更改完成"},
  });
}

TEST_P(CardServerLossTest, PhotoUpload) {
  host::gs_photo = "1";
  const std::string chosen = jpeg_file("new.jpg", 100);
  expect_survives_server_loss({
      .name = "上传图片",
      .prepare =
          [&] {
            reset_assets();
            exec("delete from product_photo_fixed");
          },
      .run =
          [&] {
            with_edit_card("A1", [&](w_product_fixedadd& card) {
              // A card that could not be read shows no number to upload for
              // (the upload would say that the number is empty).
              if (item(card, "p_id") != "A1") return;
              choose(chosen);
              user_clicks(*card.cb_addphoto);
            });
          },
      .done = [&] { return photos() == std::vector<std::string>{"A1:" + chosen}; },
      .stored = [&] { return photos(); },
  });
}

TEST_P(CardServerLossTest, PhotoDelete) {
  host::gs_photo = "1";
  expect_survives_server_loss({
      .name = "删除图片",
      .prepare =
          [&] {
            reset_assets();
            exec("delete from product_photo_fixed");
            exec("insert into product_photo_fixed (p_id, path) values ('A1', 'photo/A1.jpg')");
          },
      .run =
          [&] {
            with_edit_card("A1", [&](w_product_fixedadd& card) {
              ui().answer_message(1);
              user_clicks(*card.cb_del);
            });
          },
      .done = [&] { return photos() == std::vector<std::string>{"A1:-"}; },
      .stored = [&] { return photos(); },
  });
}

}  // namespace
}  // namespace card_test
