// The accessory window's defaults, masks and amount, and the repair window's
// defaults: what these two members add to the record window frame.
#include <string>
#include <vector>

#include "subrecords_fixture.h"

namespace subrecords_test {
namespace {

class AccessoryRepairTest : public SubrecordTest {
 protected:
  void SetUp() override {
    SubrecordTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    clear_tables();
    seed_asset("A");
    sheet().wf_setvalue("A");
  }
  static rt::DataWindow& form(rt::Window& w) { return w.get<rt::DataWindow>("dw_1"); }
  static std::string shown(rt::DataWindow& f, const char* column) {
    const rt::Value v = f.GetItem(1, column);
    return v.is_null() ? "∅" : rt::dw::format_value(v, "");
  }
  bool new_accessory(const std::function<void(rt::Window&)>& act) {
    return with_window("w_product_fixed_append_add", act, [&] { pane().cb_add->click(); });
  }
};
FA_INSTANTIATE_ON_ENGINES(AccessoryRepairTest);

TEST_P(AccessoryRepairTest, ANewAccessoryIsZeroOfNothingAndIsStoredSo) {
  ASSERT_TRUE(new_accessory([&](rt::Window& w) {
    EXPECT_EQ(shown(form(w), "p_qty"), "0");
    EXPECT_EQ(shown(form(w), "p_price"), "0");
    EXPECT_EQ(shown(form(w), "p_total"), "0");
    EXPECT_FALSE(form(w).can_edit(1, "p_total"));
    w.get<host::uo_xpbutton>("cb_save").click();
  }));
  EXPECT_EQ(committed_rows("select num, p_name, p_size, p_place, p_int, p_qty = 0, p_price = 0, p_total = 0, "
                           "p_content from Product_fixed_append"),
            std::vector<std::string>{on_postgres() ? "A|∅|∅|∅|∅|t|t|t|∅" : "A|∅|∅|∅|∅|1|1|1|∅"});
}

TEST_P(AccessoryRepairTest, TypingQuantityOrPriceSetsTheAmountToMoneyPlaces) {
  host::gst_num.d_total = 2;
  ASSERT_TRUE(new_accessory([&](rt::Window& w) {
    type(form(w), "p_price", "1.234");
    type(form(w), "p_qty", "3");
    type(form(w), "p_content", "");  // leaving the quantity takes it
    EXPECT_EQ(shown(form(w), "p_total"), "3.7");
    type(form(w), "p_price", "2");
    type(form(w), "p_name", "电源");
    EXPECT_EQ(shown(form(w), "p_total"), "6");
    type(form(w), "p_name", "电源线");  // another column computes nothing
    EXPECT_EQ(shown(form(w), "p_total"), "6");
  }));
}

TEST_P(AccessoryRepairTest, AnEmptyPriceLeavesNoAmount) {
  const long id = seed_record("Product_fixed_append", "A", "p_name", "旧配件");
  exec("update Product_fixed_append set p_total = 5 where id = ?", {rt::Value(id)});
  sheet().wf_setvalue("A");
  ASSERT_TRUE(with_window("w_product_fixed_append_add", [&](rt::Window& w) {
    EXPECT_EQ(shown(form(w), "p_total"), "5");  // opening computes nothing
    type(form(w), "p_qty", "4");
    type(form(w), "p_name", "旧配件");
    EXPECT_EQ(shown(form(w), "p_total"), "∅");
  }, [&] { pane().cb_edit->click(); }));
}

TEST_P(AccessoryRepairTest, TheFormsNumberMasksComeFromTheSettings) {
  host::gs_qtynum = "#,##0.0";
  host::gs_pricenum = "#,##0.000";
  host::gs_totalnum = "#,##0.00";
  ASSERT_TRUE(new_accessory([&](rt::Window& w) {
    EXPECT_EQ(form(w).get_attribute("p_qty", "editmask.mask"), "#,##0.0");
    EXPECT_EQ(form(w).get_attribute("p_price", "editmask.mask"), "#,##0.000");
    EXPECT_EQ(form(w).get_attribute("p_total", "editmask.mask"), "#,##0.00");
    EXPECT_EQ(w.get<rt::DataWindow>("dw_info").get_attribute("p_qty", "editmask.mask"), "#,##0.0");
  }));
  ASSERT_TRUE(with_window("w_product_fixed_repair_add", [&](rt::Window& w) {
    EXPECT_EQ(form(w).get_attribute("p_price", "editmask.mask"), "#,##0.00");
  }, [&] { pane().cb_7->click(); }));
}

TEST_P(AccessoryRepairTest, ANewRepairIsUnderRepairSentTodayByTheCurrentUser) {
  ASSERT_TRUE(with_window("w_product_fixed_repair_add", [&](rt::Window& w) {
    EXPECT_EQ(form(w).display_text(1, "p_repairstates"), "维修中");
    w.get<host::uo_xpbutton>("cb_save").click();
  }, [&] { pane().cb_7->click(); }));
  EXPECT_EQ(committed_rows("select num, p_qty, p_price = 0, mdate, devdate, p_repairstates, keyman, reason "
                           "from Product_fixed_repair"),
            std::vector<std::string>{on_postgres() ? "A|0|t|2024-05-20|2024-05-20|0|张三|∅"
                                                   : "A|0|1|2024-05-20|2024-05-20|0|张三|∅"});
  EXPECT_EQ(pane().dw_4->display_text(1, "p_repairstates"), "维修中");
}

TEST_P(AccessoryRepairTest, AnEditedRepairShowsWhatIsStoredAndKeepsItsOperator) {
  exec("insert into Product_fixed_repair (num, mdate, devdate, p_qty, p_repairstates, keyman, reason) "
       "values (?, ?, ?, ?, ?, ?, ?)",
       {"A", "2023-01-05", "2023-01-02", 2L, "1", "管理员", "屏幕坏"});
  sheet().wf_setvalue("A");
  ASSERT_TRUE(with_window("w_product_fixed_repair_add", [&](rt::Window& w) {
    EXPECT_EQ(form(w).GetItemString(1, "mdate"), rt::Value("2023-01-05"));
    EXPECT_EQ(form(w).display_text(1, "p_repairstates"), "已修好");
    type(form(w), "p_content1", "换屏");
    w.get<host::uo_xpbutton>("cb_save").click();
  }, [&] { pane().cb_8->click(); }));
  EXPECT_EQ(committed_rows("select mdate, devdate, keyman, p_content1 from Product_fixed_repair"),
            std::vector<std::string>{"2023-01-05|2023-01-02|管理员|换屏"});
}

// Two users open the same accessory (2 at 10, 20 in all). The other user
// sets the price to 20 and saves (40 in all); this user, who read the price
// as 10, sets the quantity to 3: saving would store 3 at 20 for 30, an
// amount that matches neither. The save writes nothing and says so, and the
// user's entries stay on screen.
TEST_P(AccessoryRepairTest, AnAccessorySavedByAnotherUserMeanwhileIsNotWrittenOver) {
  exec("insert into Product_fixed_append (num, p_name, p_qty, p_price, p_total) values (?, ?, ?, ?, ?)",
       {"A", "内存", 2L, rt::Decimal(10), rt::Decimal(20)});
  sheet().wf_setvalue("A");
  const std::string amounts = "select p_qty, p_price = 20, p_total = 40 from Product_fixed_append";
  ui().clear_calls();
  ASSERT_TRUE(with_window("w_product_fixed_append_add", [&](rt::Window& w) {
    EXPECT_EQ(shown(form(w), "p_total"), "20");
    other_user_commits({{"update Product_fixed_append set p_price = ?, p_total = ?",
                         {rt::Value(rt::Decimal(20)), rt::Value(rt::Decimal(40))}}});
    type(form(w), "p_qty", "3");
    type(form(w), "p_content", "");  // leaving the quantity takes it
    EXPECT_EQ(shown(form(w), "p_total"), "30");
    w.get<host::uo_xpbutton>("cb_save").click();
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"该记录已被其他用户修改，请关闭后重新打开"});
    EXPECT_EQ(shown(form(w), "p_qty"), "3");
    EXPECT_EQ(shown(form(w), "p_total"), "30");
  }, [&] { pane().cb_edit->click(); }));
  host::sqlca.Commit();  // whatever commits next finds nothing of the save
  EXPECT_EQ(committed_rows(amounts), std::vector<std::string>{on_postgres() ? "2|t|t" : "2|1|1"});
}

// The same user alone, on amounts stored with every place of the column
// (2.500000 on PostgreSQL) and one the user leaves empty: each edit is
// stored, however the engine spells what the form read.
TEST_P(AccessoryRepairTest, AnAccessoryEditedByOneUserAloneIsStoredEachTime) {
  exec("insert into Product_fixed_append (num, p_name, p_qty, p_price, p_total) values (?, ?, ?, ?, ?)",
       {"A", "内存", rt::Decimal(2), *rt::Decimal::parse("2.5"), rt::Value()});
  sheet().wf_setvalue("A");
  ui().clear_calls();
  for (const char* name : {"内存一", "内存二"}) {
    bool closed = false;
    ASSERT_TRUE(with_window("w_product_fixed_append_add", [&](rt::Window& w) {
      type(form(w), "p_name", name);
      w.get<host::uo_xpbutton>("cb_save").click();
      closed = !w.is_open();
    }, [&] { pane().cb_edit->click(); }));
    EXPECT_TRUE(closed) << name;
  }
  EXPECT_TRUE(ui().messages().empty());
  EXPECT_EQ(committed_rows("select p_name, p_price = 2.5 from Product_fixed_append"),
            std::vector<std::string>{on_postgres() ? "内存二|t" : "内存二|1"});
}

}  // namespace
}  // namespace subrecords_test
