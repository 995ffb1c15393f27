// The host's lists behind the drop-downs of units, brands, departments and
// people, on each engine: each offers its host table's rows together with
// what assets and loans already hold, every entry once (a person once per
// department), trimmed and in order, blanks left out; the people come with
// the department the forms filter them by. And the fields where a user
// records these values take typed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "dataviews/dataviews.h"
#include "host/frame/schema.h"
#include "runtime/dataview/dataview.h"
#include "program_tables_fixture.h"
#include "support/databases.h"

namespace {

using rt::Value;
namespace dw = rt::dw;

class HostListsTest : public dataviews_test::ProgramTablesTest {
 protected:
  void exec(const std::string& sql, const std::vector<Value>& params) {
    ASSERT_EQ(sqlca().Execute(sql, params), 0) << sql << ": " << sqlca().SQLErrText;
  }
  // An asset with its unit, brand, custodian department, custodian and user
  // (nullptr: null).
  void asset(const char* id, const char* unit, const char* brand, const char* department, const char* keeper,
             const char* user) {
    auto v = [](const char* text) { return text == nullptr ? Value() : Value(text); };
    exec("insert into Product_fixed (p_id, p_int, p_brand, p_savedepartment, p_saveperson, p_useperson) "
         "values (?, ?, ?, ?, ?, ?)",
         {Value(id), v(unit), v(brand), v(department), v(keeper), v(user)});
  }
  void loan(const char* lender, const char* lending, const char* borrower, const char* borrowing) {
    exec("insert into Product_fixed_borrow (num, person, department, personend, departmentend) "
         "values ('A1', ?, ?, ?, ?)",
         {Value(lender), Value(lending), Value(borrower), Value(borrowing)});
  }
  // The list's rows as "name" or "name|department" ("∅" for null).
  static std::vector<std::string> entries(const rt::DataView& list) {
    std::vector<std::string> out;
    for (long r = 1; r <= list.RowCount(); ++r) {
      std::string line;
      for (int c = 1; c <= list.column_count(); ++c) {
        const Value v = list.GetItem(r, c);
        line += (c > 1 ? "|" : "") + (v.is_null() ? std::string("∅") : v.to_text());
      }
      out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> retrieved(const char* definition) {
    rt::DataView list(definition);
    list.SetTransObject(sqlca());
    EXPECT_GE(list.Retrieve(), 0) << definition << ": " << sqlca().SQLErrText;
    return entries(list);
  }
};

FA_INSTANTIATE_ON_ENGINES(HostListsTest);

TEST_P(HostListsTest, EachListOffersItsTableAndWhatAssetsAndLoansHold) {
  exec("insert into units (pname) values (?), (?)", {Value("台"), Value("套")});
  exec("insert into brands (pname) values (?)", {Value("联想")});
  exec("insert into departments (name) values (?)", {Value("财务部")});
  exec("insert into employees (name, department) values (?, ?), (?, ?)",
       {Value("张三"), Value("财务部"), Value("李四"), Value()});
  //     number unit   brand   department custodian user
  asset("A1", "台", "联想", "行政部", "王五", "赵六");
  asset("A2", "箱", "惠普", "财务部", "张三", "李四");
  asset("A3", "", "  ", "", "", "王五");
  asset("A4", nullptr, nullptr, nullptr, nullptr, "吴十");
  asset("A5", "件", "惠普", " 财务部 ", "钱九", nullptr);
  loan("孙七", "仓库", "周八", "财务部");
  ASSERT_EQ(sqlca().Commit(), 0);

  struct Case {
    const char* definition;
    std::vector<std::string> expected;  // in byte order of the UTF-8 texts, as both engines sort
  };
  const Case cases[] = {
      {"d_product_intlist", {"件", "台", "套", "箱"}},
      {"d_product_brandlist", {"惠普", "联想"}},
      {"d_department_list", {"仓库", "行政部", "财务部"}},
      // A custodian and a user belong to the asset's custodian department,
      // lender and borrower to their loan's; a department is trimmed (钱九),
      // and none is the empty text. A person comes once per department.
      {"d_employee_listdownall",
       {"吴十|", "周八|财务部", "孙七|仓库", "张三|财务部", "李四|", "李四|财务部", "王五|", "王五|行政部",
        "赵六|行政部", "钱九|财务部"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    EXPECT_EQ(retrieved(c.definition), c.expected);
  }
}

// A department chosen on a form narrows the people to those of the
// department, whether the host's table or an asset or a loan placed them
// there; an emptied department offers those who have none.
TEST_P(HostListsTest, ThePeopleOfADepartmentComeFromEverySource) {
  exec("insert into employees (name, department) values (?, ?)", {Value("张三"), Value("财务部")});
  asset("A1", nullptr, nullptr, "财务部", "王五", "赵六");
  asset("A2", nullptr, nullptr, "行政部", "钱九", nullptr);
  asset("A3", nullptr, nullptr, nullptr, nullptr, "吴十");
  loan("孙七", "行政部", "周八", "财务部");
  ASSERT_EQ(sqlca().Commit(), 0);

  rt::DataView form("d_product_fixedadd");
  form.SetTransObject(sqlca());
  ASSERT_EQ(form.InsertRow(0), 1);
  rt::DataWindowChild keepers;
  ASSERT_EQ(form.GetChild("p_saveperson", keepers), 1);
  ASSERT_EQ(keepers->SetFilter("(department ='财务部')"), 1);
  ASSERT_EQ(keepers->Filter(), 1);
  EXPECT_EQ(entries(*keepers), (std::vector<std::string>{"周八|财务部", "张三|财务部", "王五|财务部", "赵六|财务部"}));
  ASSERT_EQ(keepers->SetFilter("(department ='行政部')"), 1);
  ASSERT_EQ(keepers->Filter(), 1);
  EXPECT_EQ(entries(*keepers), (std::vector<std::string>{"孙七|行政部", "钱九|行政部"}));
  ASSERT_EQ(keepers->SetFilter("(department ='')"), 1);
  ASSERT_EQ(keepers->Filter(), 1);
  EXPECT_EQ(entries(*keepers), std::vector<std::string>{"吴十|"});
}

// Where a user records a unit, a brand, a department or a person the field
// takes typed text besides its list's entries, within the column's 50 bytes;
// every other drop-down offers its list only.
TEST(HostListFields, TheFieldsThatRecordThemTakeTypedText) {
  dataviews::register_all();
  const std::vector<std::pair<std::string, std::vector<std::string>>> typed = {
      {"d_product_fixedadd", {"p_int", "p_brand", "p_savedepartment", "p_saveperson", "p_useperson"}},
      {"d_product_fixed_borrow_add", {"personend", "departmentend"}},
  };
  for (const std::string& name : dataviews::all_names()) {
    const dw::Definition& def = *dw::find_definition(name);
    std::vector<std::string> expected;
    for (const auto& [form, columns] : typed)
      if (form == name) expected = columns;
    for (const dw::Column& c : def.columns) {
      if (c.edit.kind != dw::EditKind::DropDownDw && c.edit.kind != dw::EditKind::DropDownList) continue;
      SCOPED_TRACE(name + "." + c.name);
      const bool takes_text = std::find(expected.begin(), expected.end(), c.name) != expected.end();
      EXPECT_EQ(c.edit.allow_edit, takes_text);
      if (takes_text) {
        EXPECT_EQ(c.edit.limit, 50);
      }
    }
  }
}

}  // namespace
