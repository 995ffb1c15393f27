// Loans and their returns: a new loan's lender is the asset's custodian, an
// edit never changes lender, operator or return, borrower and department may
// be typed; the return writes today and the trimmed remark into the loan,
// overwriting an earlier return.
#include <string>
#include <vector>

#include "subrecords/w_product_fixed_borrow_back.h"
#include "subrecords_fixture.h"

namespace subrecords_test {
namespace {

class LoanTest : public SubrecordTest {
 protected:
  void SetUp() override {
    SubrecordTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    clear_tables();
    exec("delete from departments");
    exec("delete from employees");
    seed_asset("A", "李四", "财务部");
    for (const char* d : {"财务部", "工程部"}) exec("insert into departments (name) values (?)", {d});
    const char* people[][2] = {{"李四", "财务部"}, {"王五", "工程部"}, {"赵六", "工程部"}};
    for (auto& p : people) exec("insert into employees (name, department) values (?, ?)", {p[0], p[1]});
    sheet().wf_setvalue("A");
  }
  static rt::DataWindow& form(rt::Window& w) { return w.get<rt::DataWindow>("dw_1"); }
  static void save(rt::Window& w) { w.get<host::uo_xpbutton>("cb_save").click(); }

  std::vector<std::string> stored_loans() {
    return committed_rows(
        "select num, person, department, personend, departmentend, borrowdate, rebackdate, p_qty, content, "
        "backdate, keyman, backcontent from Product_fixed_borrow order by id");
  }
  long seed_loan() {
    exec("insert into Product_fixed_borrow (num, person, department, personend, departmentend, borrowdate, "
         "rebackdate, p_qty, content, backdate, keyman, backcontent) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {"A", "老李", "老部门", "王五", "工程部", "2024-01-02", "2024-02-03", 1L, "借", "2024-02-01", "管理员",
          "已还"});
    rt::Value id;
    host::sqlca.SelectInto("select max(id) from Product_fixed_borrow", {}, {&id});
    host::sqlca.Commit();
    sheet().wf_setvalue("A");
    return static_cast<long>(id.to_long());
  }
  std::vector<std::string> borrowers_offered(rt::Window& w) {
    rt::DataWindowChild child;
    std::vector<std::string> out;
    if (form(w).GetChild("personend", child) != 1) return out;
    for (long r = 1; r <= child->RowCount(); ++r) out.push_back(child->GetItemString(r, "name").to_text());
    return out;
  }
  // The return window on the loan listed first, with the remark typed.
  bool give_back(const std::string& remark, const std::function<void(subrecords::w_product_fixed_borrow_back&)>& more = {}) {
    return with_window("w_product_fixed_borrow_back", [&](rt::Window& w) {
      auto& back = dynamic_cast<subrecords::w_product_fixed_borrow_back&>(w);
      back.sle_content->user_edit(remark);
      back.cb_save->click();
      if (more) more(back);
    }, [&] { pane().cb_13->click(); });
  }
};
FA_INSTANTIATE_ON_ENGINES(LoanTest);

TEST_P(LoanTest, ANewLoanIsLentTodayByTheAssetsCustodian) {
  ASSERT_TRUE(with_window("w_product_fixed_borrow_add", [&](rt::Window& w) {
    EXPECT_EQ(form(w).GetItemString(1, "borrowdate"), rt::Value(kToday));
    EXPECT_EQ(form(w).GetItemString(1, "rebackdate"), rt::Value(kToday));
    EXPECT_EQ(form(w).GetItemNumber(1, "p_qty"), rt::Value(0L));
    for (const char* column : {"personend", "departmentend", "content"})
      EXPECT_TRUE(form(w).GetItem(1, column).is_null()) << column;
    save(w);
  }, [&] { pane().cb_10->click(); }));
  EXPECT_EQ(stored_loans(), std::vector<std::string>{
                                "A|李四|财务部|∅|∅|2024-05-20|2024-05-20|0|∅|∅|张三|∅"});
  EXPECT_EQ(pane().dw_5->RowCount(), 1);
}

// An asset number without an asset row gives an empty header: the loan
// opens with no lender and no lending department, and is not stored, since
// no record outlives its asset.
TEST_P(LoanTest, ALoanOfAnAssetWithoutItsRowHasNoLenderAndIsNotStored) {
  sheet().wf_setvalue("无此资产");
  ui().clear_calls();
  bool closed = false;
  ASSERT_TRUE(with_window("w_product_fixed_borrow_add", [&](rt::Window& w) {
    EXPECT_EQ(w.get<rt::DataWindow>("dw_info").RowCount(), 0);
    EXPECT_TRUE(form(w).GetItem(1, "person").is_null());
    EXPECT_TRUE(form(w).GetItem(1, "department").is_null());
    save(w);
    closed = !w.is_open();
  }, [&] { pane().cb_10->click(); }));
  EXPECT_FALSE(closed);
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"该资产不存在了"});
  EXPECT_TRUE(stored_loans().empty());
}

TEST_P(LoanTest, AnEditChangesNeitherLenderNorOperatorNorTheReturn) {
  seed_loan();
  exec("update Product_fixed set p_saveperson = ?, p_savedepartment = ? where p_id = ?", {"王五", "工程部", "A"});
  ASSERT_TRUE(with_window("w_product_fixed_borrow_add", [&](rt::Window& w) {
    type(form(w), "content", "续借");
    save(w);
  }, [&] { pane().cb_11->click(); }));
  EXPECT_EQ(stored_loans(), std::vector<std::string>{
                                "A|老李|老部门|王五|工程部|2024-01-02|2024-02-03|1|续借|2024-02-01|管理员|已还"});
}

TEST_P(LoanTest, ABorrowingDepartmentNarrowsTheBorrowers) {
  seed_loan();
  ASSERT_TRUE(with_window("w_product_fixed_borrow_add", [&](rt::Window& w) {
    // An opened loan's department filters nothing until it is changed; the
    // loan's lender is offered too.
    EXPECT_EQ(borrowers_offered(w), (std::vector<std::string>{"李四", "王五", "老李", "赵六"}));
    choose(form(w), "departmentend", " 财务部 ");
    EXPECT_EQ(borrowers_offered(w), std::vector<std::string>{"李四"});
    EXPECT_EQ(form(w).GetItemString(1, "personend"), rt::Value("王五"));
  }, [&] { pane().cb_11->click(); }));
}

// A borrower and a department that no list holds are typed in, stored, and
// offered by the next loan, the borrower under that department.
TEST_P(LoanTest, ATypedBorrowerAndDepartmentAreOfferedByTheNextLoan) {
  ASSERT_TRUE(with_window("w_product_fixed_borrow_add", [&](rt::Window& w) {
    type(form(w), "departmentend", "研发部");
    type(form(w), "personend", "孙七");
    save(w);
  }, [&] { pane().cb_10->click(); }));
  EXPECT_EQ(stored_loans(), std::vector<std::string>{
                                "A|李四|财务部|孙七|研发部|2024-05-20|2024-05-20|0|∅|∅|张三|∅"});
  ASSERT_TRUE(with_window("w_product_fixed_borrow_add", [&](rt::Window& w) {
    rt::DataWindowChild departments;
    ASSERT_EQ(form(w).GetChild("departmentend", departments), 1);
    std::vector<std::string> offered;
    for (long r = 1; r <= departments->RowCount(); ++r) offered.push_back(departments->GetItemString(r, "name").to_text());
    EXPECT_EQ(offered, (std::vector<std::string>{"工程部", "研发部", "财务部"}));
    choose(form(w), "departmentend", "研发部");
    EXPECT_EQ(borrowers_offered(w), std::vector<std::string>{"孙七"});
  }, [&] { pane().cb_10->click(); }));
}

TEST_P(LoanTest, TheReturnStoresTodayAndTheRemarkWithoutSurroundingBlanks) {
  struct ReturnCase {
    const char* typed;
    const char* stored;
  };
  const ReturnCase cases[] = {{"  按时 归还  ", "按时 归还"}, {"", ""}, {"\t有划痕 ", "\t有划痕"}};
  for (const ReturnCase& c : cases) {
    SCOPED_TRACE(c.typed);
    exec("delete from Product_fixed_borrow");
    seed_loan();  // returned before: the new return overwrites it
    ui().clear_calls();
    bool closed = false;
    ASSERT_TRUE(give_back(c.typed, [&](auto& w) { closed = !w.is_open(); }));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(ui().messages().empty());
    EXPECT_EQ(committed_rows("select backdate, backcontent, content, keyman from Product_fixed_borrow"),
              std::vector<std::string>{std::string("2024-05-20|") + c.stored + "|借|管理员"});
    EXPECT_EQ(pane().dw_5->GetItemString(1, "backcontent"), rt::Value(c.stored));
  }
}

TEST_P(LoanTest, AReturnTheDatabaseRefusesKeepsTheWindowAndTheRemark) {
  // One byte over the column's 255 (in GBK), and a remark of 400 bytes.
  for (int characters : {128, 200}) {
    SCOPED_TRACE(std::to_string(characters * 2) + " bytes");
    exec("delete from Product_fixed_borrow");
    seed_loan();
    std::string long_remark;
    for (int i = 0; i < characters; ++i) long_remark += "长";
    ui().clear_calls();
    ASSERT_TRUE(give_back(long_remark, [&](auto& w) {
      EXPECT_TRUE(w.is_open());
      EXPECT_EQ(last_message(), "归还失败");
      EXPECT_EQ(w.sle_content->of_gettext(), long_remark);
      // Nothing written: the earlier return stands.
      EXPECT_EQ(committed_rows("select backdate, backcontent from Product_fixed_borrow"),
                std::vector<std::string>{"2024-02-01|已还"});
      w.sle_content->user_edit("好");
      w.cb_save->click();
      EXPECT_FALSE(w.is_open());
    }));
    EXPECT_EQ(committed_rows("select backcontent from Product_fixed_borrow"), std::vector<std::string>{"好"});
  }
}

// Another user deleted the loan after the return window opened: the return
// changes no row, so it is no return; nothing is written, the window stays
// open with the remark, and the loan list lets the gone loan go.
TEST_P(LoanTest, ReturningALoanAnotherUserDeletedIsRefused) {
  const long id = seed_loan();
  ASSERT_EQ(pane().dw_5->RowCount(), 1);
  ui().clear_calls();
  ASSERT_TRUE(with_window("w_product_fixed_borrow_back", [&](rt::Window& w) {
    auto& back = dynamic_cast<subrecords::w_product_fixed_borrow_back&>(w);
    other_user_commits({{"delete from Product_fixed_borrow where id = ?", {rt::Value(id)}}});
    back.sle_content->user_edit("还");
    back.cb_save->click();
    EXPECT_TRUE(back.is_open());
    EXPECT_EQ(back.sle_content->of_gettext(), "还");
  }, [&] { pane().cb_13->click(); }));
  host::sqlca.Commit();
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"归还失败"});
  EXPECT_TRUE(stored_loans().empty());
  EXPECT_EQ(pane().dw_5->RowCount(), 0) << "the list still shows the loan that is gone";
}

// The return writes only its loan: another user who gave the asset another
// number (its loans with it) while the return window was open does not stop
// a valid return, and one who deleted the asset with its loans leaves no
// loan to return. Either way the loan list, read again under the number the
// window was opened with, no longer shows the loan.
TEST_P(LoanTest, AReturnAfterAnotherUserRenumberedOrDeletedTheAssetConcernsOnlyTheLoan) {
  struct OtherUser {
    const char* what;
    std::vector<Statement> statements;
    std::vector<std::string> told;
    std::vector<std::string> leaves;  // num|backcontent
  };
  const OtherUser others[] = {
      {"renumbered", renumbering_asset("A", "A2"), {}, {"A2|还"}},
      {"deleted", deleting_asset("A"), {"归还失败"}, {}},
  };
  for (const OtherUser& other : others) {
    SCOPED_TRACE(std::string("the asset ") + other.what);
    clear_tables();
    seed_asset("A", "李四", "财务部");
    seed_loan();
    ASSERT_EQ(pane().dw_5->RowCount(), 1);
    ui().clear_calls();
    bool closed = false;
    ASSERT_TRUE(with_window("w_product_fixed_borrow_back", [&](rt::Window& w) {
      auto& back = dynamic_cast<subrecords::w_product_fixed_borrow_back&>(w);
      other_user_commits(other.statements);
      back.sle_content->user_edit("还");
      back.cb_save->click();
      closed = !back.is_open();
    }, [&] { pane().cb_13->click(); }));
    host::sqlca.Commit();
    EXPECT_EQ(closed, other.told.empty());
    EXPECT_EQ(ui().messages(), other.told);
    EXPECT_EQ(committed_rows("select num, backcontent from Product_fixed_borrow"), other.leaves);
    EXPECT_EQ(pane().dw_5->RowCount(), 0) << "the list still shows the loan under its old number";
  }
}

}  // namespace
}  // namespace subrecords_test
