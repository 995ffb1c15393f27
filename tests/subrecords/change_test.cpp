// Change records: a new record starts from the asset as it is stored, and a
// save writes the six after-values into the asset in the transaction that
// stores the record, all or nothing, leaving every other column of the
// asset alone.
#include <string>
#include <vector>

#include "subrecords_fixture.h"
#include "support/all_or_nothing.h"

namespace subrecords_test {
namespace {

class ChangeTest : public SubrecordTest {
 protected:
  void SetUp() override {
    SubrecordTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    reset();
  }
  void reset() {
    clear_tables();
    exec("delete from departments");
    exec("delete from employees");
    seed_asset("A");
    for (const char* d : {"财务部", "工程部", "O'Neil部"}) exec("insert into departments (name) values (?)", {d});
    const char* people[][2] = {{"李四", "财务部"}, {"王五", "工程部"}, {"赵六", "工程部"}, {"钱七", "O'Neil部"}};
    for (auto& p : people) exec("insert into employees (name, department) values (?, ?)", {p[0], p[1]});
    sheet().wf_setvalue("A");
  }
  bool open_new(const std::function<void(rt::Window&)>& act) {
    return with_window("w_product_fixed_change_add", act, [&] { pane().cb_4->click(); });
  }
  static rt::DataWindow& form(rt::Window& w) { return w.get<rt::DataWindow>("dw_1"); }
  static void save(rt::Window& w) { w.get<host::uo_xpbutton>("cb_save").click(); }

  // The user's change: in use → lent out to the engineering department.
  static void enter_change(rt::Window& w) {
    choose(form(w), "p_statesend", "借出");
    choose(form(w), "p_savedepartmentend", "工程部");
    choose(form(w), "p_savepersonend", "王五");
    type(form(w), "p_addressend", "二楼");
    type(form(w), "p_qtyend", "5");
    type(form(w), "p_totalend", "350.5");
    type(form(w), "reason", "调拨");
  }
  static const std::vector<std::string>& changed_asset() {
    static const std::vector<std::string> asset{"借出", "工程部", "王五", "二楼", "5", "350.5",
                                                "100",  "10",     "0.19", "0.0158333333333333"};
    return asset;
  }
  static const std::vector<std::string>& untouched_asset() {
    static const std::vector<std::string> asset{"在用", "财务部", "李四", "一楼", "2", "200",
                                                "100",  "10",     "0.19", "0.0158333333333333"};
    return asset;
  }
  std::vector<std::string> stored_records() {
    return committed_rows(
        "select num, reason, p_states, p_statesend, p_savedepartment, p_savedepartmentend, p_saveperson, "
        "p_savepersonend, p_address, p_addressend, p_qty, p_qtyend, keyman, mdate "
        "from Product_fixed_change order by id");
  }
  std::vector<std::string> employees_offered(rt::Window& w) {
    rt::DataWindowChild child;
    std::vector<std::string> out;
    if (form(w).GetChild("p_savepersonend", child) != 1) return out;
    for (long r = 1; r <= child->RowCount(); ++r) out.push_back(child->GetItemString(r, "name").to_text());
    return out;
  }
};
FA_INSTANTIATE_ON_ENGINES(ChangeTest);

TEST_P(ChangeTest, ANewRecordStartsFromTheAssetAsItIsStored) {
  exec("update Product_fixed set p_saveperson = null where p_id = ?", {"A"});
  ASSERT_TRUE(open_new([&](rt::Window& w) {
    auto& f = form(w);
    struct Expect {
      const char* column;
      rt::Value value;
    };
    const Expect expected[] = {
        {"num", rt::Value("A")},        {"mdate", rt::Value(kToday)},        {"keyman", rt::Value("张三")},
        {"p_states", rt::Value("在用")}, {"p_savedepartment", rt::Value("财务部")},
        {"p_saveperson", rt::Value()},  {"p_address", rt::Value("一楼")},     {"p_qty", rt::Value(2L)},
        {"p_total", rt::Value(200L)},
        // The after-values start as the asset stands.
        {"p_qtyend", rt::Value(2L)},    {"p_totalend", rt::Value(200L)},      {"p_statesend", rt::Value("在用")},
        {"p_savedepartmentend", rt::Value("财务部")}, {"p_savepersonend", rt::Value()},
        {"p_addressend", rt::Value("一楼")},
    };
    for (const Expect& e : expected) {
      const rt::Value v = f.GetItem(1, e.column);
      EXPECT_TRUE(e.value.is_null() ? v.is_null() : v == e.value) << e.column << ": " << v.to_text();
    }
  }));
}

TEST_P(ChangeTest, SavingWritesTheSixAfterValuesIntoTheAssetAndLeavesTheRest) {
  bool closed = false;
  ASSERT_TRUE(open_new([&](rt::Window& w) {
    enter_change(w);
    save(w);
    closed = !w.is_open();
  }));
  EXPECT_TRUE(closed);
  EXPECT_EQ(stored_asset("A"), changed_asset());
  EXPECT_EQ(stored_records(), std::vector<std::string>{
                                  "A|调拨|在用|借出|财务部|工程部|李四|王五|一楼|二楼|2|5|张三|2024-05-20"});
  EXPECT_EQ(pane().dw_3->RowCount(), 1);
}

// Saving without touching the after-fields records that nothing changed and
// leaves the asset as it was (a null keeper stays null).
TEST_P(ChangeTest, AfterFieldsLeftAloneChangeNothingOnTheAsset) {
  exec("update Product_fixed set p_saveperson = null where p_id = ?", {"A"});
  ASSERT_TRUE(open_new([&](rt::Window& w) {
    type(form(w), "reason", "盘点");
    save(w);
  }));
  std::vector<std::string> expected = untouched_asset();
  expected[2] = "∅";
  EXPECT_EQ(stored_asset("A"), expected);
  EXPECT_EQ(stored_records(), std::vector<std::string>{
                                  "A|盘点|在用|在用|财务部|财务部|∅|∅|一楼|一楼|2|2|张三|2024-05-20"});
}

// A record deleted behind the window's back leaves the form without a row:
// its save finds the record gone and writes nothing to the asset.
TEST_P(ChangeTest, ARecordThatVanishedWritesNothingToTheAsset) {
  ASSERT_TRUE(open_new([&](rt::Window& w) {
    enter_change(w);
    save(w);
  }));
  exec("update Product_fixed set p_states = ?, p_qty = ? where p_id = ?", {"在用", 9L, "A"});
  exec("delete from Product_fixed_change");
  const std::vector<std::string> before = stored_asset("A");
  ui().clear_calls();
  bool open_after_save = false;
  ASSERT_TRUE(with_window("w_product_fixed_change_add", [&](rt::Window& w) {
    EXPECT_EQ(form(w).RowCount(), 0);
    save(w);
    open_after_save = w.is_open();
  }, [&] { pane().cb_5->click(); }));
  EXPECT_TRUE(open_after_save);
  EXPECT_EQ(last_message(), "该记录已被其他用户修改，请关闭后重新打开");
  EXPECT_EQ(stored_asset("A"), before);
  EXPECT_TRUE(stored_records().empty());
}

TEST_P(ChangeTest, SavingAnOlderRecordAgainAppliesItsAfterValuesAgain) {
  ASSERT_TRUE(open_new([&](rt::Window& w) {
    enter_change(w);
    save(w);
  }));
  exec("update Product_fixed set p_states = ?, p_qty = ? where p_id = ?", {"在用", 9L, "A"});
  sheet().wf_setvalue("A");
  ASSERT_TRUE(with_window("w_product_fixed_change_add", [&](rt::Window& w) {
    EXPECT_EQ(form(w).GetItemString(1, "keyman"), rt::Value("张三"));
    save(w);
  }, [&] { pane().cb_5->click(); }));
  EXPECT_EQ(stored_asset("A"), changed_asset());
  EXPECT_EQ(stored_records().size(), 1u);
}

// A record for a number without an asset row stores nothing and keeps the
// window's own text for it, whether the asset was never there or another
// user deleted it while the window was open.
TEST_P(ChangeTest, AnAssetThatIsNotStoredGetsNoChangeRecord) {
  sheet().wf_setvalue("无此资产");
  ui().clear_calls();
  bool open_after_save = false;
  ASSERT_TRUE(open_new([&](rt::Window& w) {
    EXPECT_EQ(form(w).GetItemString(1, "p_states"), rt::Value(""));
    EXPECT_EQ(form(w).GetItemNumber(1, "p_qty"), rt::Value(0L));
    EXPECT_EQ(form(w).GetItemDecimal(1, "p_total"), rt::Value(0L));
    enter_change(w);
    save(w);
    open_after_save = w.is_open();
  }));
  EXPECT_TRUE(open_after_save);
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"更新原资产信息失败"});
  EXPECT_TRUE(stored_records().empty());

  sheet().wf_setvalue("A");
  ui().clear_calls();
  ASSERT_TRUE(open_new([&](rt::Window& w) {
    enter_change(w);
    other_user_commits(deleting_asset("A"));
    save(w);
    open_after_save = w.is_open();
  }));
  host::sqlca.Commit();
  EXPECT_TRUE(open_after_save);
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"更新原资产信息失败"});
  EXPECT_TRUE(stored_records().empty());
  EXPECT_TRUE(stored_asset("A").empty());
}

// Another user edits the asset while a change record is open. Saving the
// record would put the values it read back over theirs: whichever of the six
// attributes they changed, the save writes nothing and says so. A value
// written again as it was (a cost in another spelling included) is no change.
TEST_P(ChangeTest, AChangeRecordNeverUndoesAnotherUsersEdit) {
  struct OtherEdit {
    const char* column;
    rt::Value value;
    bool changes;
  };
  const OtherEdit edits[] = {
      {"p_states", rt::Value("报废"), true},
      {"p_savedepartment", rt::Value("工程部"), true},
      {"p_saveperson", rt::Value(), true},
      {"p_address", rt::Value("三楼"), true},
      {"p_qty", rt::Value(3L), true},
      {"p_total", rt::Value(*rt::Decimal::parse("200.01")), true},
      {"p_states", rt::Value("在用"), false},
      {"p_total", rt::Value(*rt::Decimal::parse("200.000")), false},
  };
  for (const OtherEdit& edit : edits) {
    SCOPED_TRACE(std::string(edit.column) + " = " + (edit.value.is_null() ? "null" : edit.value.to_text()));
    reset();
    ui().clear_calls();
    std::vector<std::string> left_by_other_user;
    bool closed = false;
    ASSERT_TRUE(open_new([&](rt::Window& w) {
      enter_change(w);
      other_user_commits({{std::string("update Product_fixed set ") + edit.column + " = ? where p_id = ?",
                           {edit.value, rt::Value("A")}}});
      left_by_other_user = stored_asset("A");
      save(w);
      closed = !w.is_open();
    }));
    host::sqlca.Commit();
    if (edit.changes) {
      EXPECT_FALSE(closed);
      EXPECT_EQ(ui().messages(), std::vector<std::string>{"该资产已被其他用户修改，请关闭后重新打开"});
      EXPECT_EQ(stored_asset("A"), left_by_other_user);
      EXPECT_TRUE(stored_records().empty());
    } else {
      EXPECT_TRUE(closed);
      EXPECT_TRUE(ui().messages().empty());
      EXPECT_EQ(stored_asset("A"), changed_asset());
      EXPECT_EQ(stored_records().size(), 1u);
    }
  }
}

// A stored record opened again checks the asset as the window read it then.
TEST_P(ChangeTest, AReopenedRecordNeverUndoesAnotherUsersEditEither) {
  ASSERT_TRUE(open_new([&](rt::Window& w) {
    enter_change(w);
    save(w);
  }));
  sheet().wf_setvalue("A");
  ui().clear_calls();
  ASSERT_TRUE(with_window("w_product_fixed_change_add", [&](rt::Window& w) {
    other_user_commits({{"update Product_fixed set p_address = ? where p_id = ?", {rt::Value("仓库"), rt::Value("A")}}});
    save(w);
    EXPECT_TRUE(w.is_open());
  }, [&] { pane().cb_5->click(); }));
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"该资产已被其他用户修改，请关闭后重新打开"});
  EXPECT_EQ(stored_asset("A")[3], "仓库");
}

// The other user's edit is still open when the record is saved: the save
// waits for it and then sees it, rather than writing over it once it commits.
TEST_P(ChangeTest, ASaveWaitsForAnOpenEditOfTheAssetAndThenWritesNothing) {
  if (!on_postgres()) GTEST_SKIP() << "a waiting SQLite writer cannot be seen from outside";
  ui().clear_calls();
  ASSERT_TRUE(open_new([&](rt::Window& w) {
    enter_change(w);
    auto other = other_user_runs({{"update Product_fixed set p_qty = ? where p_id = ?", {rt::Value(7L), rt::Value("A")}}});
    ASSERT_TRUE(other);
    EXPECT_TRUE(while_other_user_holds(*other, [&] { save(w); })) << "the save did not wait";
    EXPECT_TRUE(w.is_open());
  }));
  host::sqlca.Commit();
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"该资产已被其他用户修改，请关闭后重新打开"});
  EXPECT_EQ(stored_asset("A")[4], "7");
  EXPECT_TRUE(stored_records().empty());
}

TEST_P(ChangeTest, RecordAndAssetAreCommittedTogetherOrNotAtAll) {
  fa_test::AllOrNothing check;
  bool closed = false;
  std::string told;
  check.reset = [&] { reset(); };
  check.stored = [&] {
    auto s = stored_records();
    for (auto& a : stored_asset("A")) s.push_back("asset " + a);
    return s;
  };
  check.must_leave = [&] {
    std::vector<std::string> s{"A|调拨|在用|借出|财务部|工程部|李四|王五|一楼|二楼|2|5|张三|2024-05-20"};
    for (auto& a : changed_asset()) s.push_back("asset " + a);
    return s;
  };
  check.command = [&] {
    const rt::FaultPlan planned = host::sqlca.faults();
    host::sqlca.faults() = {};
    ui().clear_calls();
    open_new([&](rt::Window& w) {
      enter_change(w);
      host::sqlca.faults() = planned;
      save(w);
      closed = !w.is_open();
    });
    told = last_message();
  };
  check.after_run = [&](const std::string&) {
    if (!closed) {
      EXPECT_TRUE(told == "保存失败" || told == "更新原资产信息失败") << told;
    }
  };
  fa_test::expect_all_or_nothing(check);
}

// The record is written before the asset: when the asset's update fails the
// rollback takes the record back too, and saving again writes it once.
TEST_P(ChangeTest, ASaveRetriedAfterTheAssetUpdateFailedStoresOneRecord) {
  for (long failing = 1; failing <= 4; ++failing) {
    SCOPED_TRACE("statement " + std::to_string(failing) + " of the save fails");
    reset();
    ui().clear_calls();
    bool closed = false;
    std::string told;
    ASSERT_TRUE(open_new([&](rt::Window& w) {
      enter_change(w);
      host::sqlca.faults().fail_statement = failing;
      save(w);
      host::sqlca.faults() = {};
      told = last_message();
      save(w);
      closed = !w.is_open();
    }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(stored_records().size(), 1u) << told;
    EXPECT_EQ(stored_asset("A"), changed_asset());
  }
}

// Whichever statement fails while a new record opens, saving it writes
// into the asset only what was read from it: when the read of the asset
// itself failed, the save is refused instead of blanking the asset.
TEST_P(ChangeTest, AFailedReadOfTheAssetAtOpeningNeverBlanksItOnSave) {
  bool refused = false;
  bool reached = true;  // the opening ran the failing statement
  for (long failing = 1; reached; ++failing) {
    SCOPED_TRACE("statement " + std::to_string(failing) + " of the opening fails");
    reset();
    ui().clear_calls();
    host::sqlca.faults().fail_statement = failing;
    ASSERT_TRUE(open_new([&](rt::Window& w) {
      reached = host::sqlca.faults().fail_statement == 0;
      host::sqlca.faults() = {};
      type(form(w), "reason", "盘点");
      save(w);
    }));
    host::sqlca.faults() = {};
    EXPECT_EQ(stored_asset("A"), untouched_asset());
    refused = refused || last_message() == "更新原资产信息失败";
  }
  EXPECT_TRUE(refused) << "no run failed the read of the asset";
}

TEST_P(ChangeTest, ADepartmentNarrowsTheKeeperListAndKeepsTheKeeperChosen) {
  ASSERT_TRUE(open_new([&](rt::Window& w) {
    EXPECT_EQ(employees_offered(w).size(), 4u);
    choose(form(w), "p_savepersonend", "李四");
    choose(form(w), "p_savedepartmentend", " 工程部 ");
    EXPECT_EQ(employees_offered(w), (std::vector<std::string>{"王五", "赵六"}));
    EXPECT_EQ(form(w).GetItemString(1, "p_savepersonend"), rt::Value("李四"));
    choose(form(w), "p_savedepartmentend", "O'Neil部");
    EXPECT_EQ(employees_offered(w), std::vector<std::string>{"钱七"});
    choose(form(w), "p_addressend", "三楼");  // another column leaves the list as it is
    EXPECT_EQ(employees_offered(w), std::vector<std::string>{"钱七"});
  }));
}

TEST_P(ChangeTest, AnOpenedRecordOffersEveryKeeperUntilItsDepartmentChanges) {
  ASSERT_TRUE(open_new([&](rt::Window& w) {
    enter_change(w);
    save(w);
  }));
  ASSERT_TRUE(with_window("w_product_fixed_change_add",
                          [&](rt::Window& w) { EXPECT_EQ(employees_offered(w).size(), 4u); },
                          [&] { pane().cb_5->click(); }));
}

}  // namespace
}  // namespace subrecords_test
