// The module's data-view definitions against the real schema on each engine.
//
// A definition matches its SELECT's columns by position, so a column listed in
// the wrong place reads another column's value without any error. The tests
// therefore seed every table with one row whose values differ column by
// column and check that each definition reads each column under its own name.
// Updates are checked the same way: one table of cases, each written through
// the definition and read back through a fresh view.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dataviews/dataviews.h"
#include "host/frame/schema.h"
#include "program_tables_fixture.h"
#include "runtime/dataview/dataview.h"
#include "runtime/values/text_util.h"
#include "support/databases.h"

namespace {

using rt::DataView;
using rt::Value;
namespace dw = rt::dw;

Value dec(const char* text) { return Value(*rt::Decimal::parse(text)); }

// The first table named after " from " in a SELECT (past a "from (" that
// opens a subquery).
std::string source_table(const dw::Definition& def) {
  const std::string sql = dw::to_lower(def.select);
  for (auto at = sql.find(" from "); at != std::string::npos; at = sql.find(" from ", at)) {
    at += 6;
    std::string name;
    while (at < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[at])) || sql[at] == '_'))
      name += sql[at++];
    if (!name.empty()) return name;
  }
  return {};
}

// The host's lookup lists behind the drop-downs.
const std::set<std::string> kHostLists = {"d_product_intlist", "d_product_brandlist", "d_department_list",
                                          "d_employee_listdownall"};

// The prefix under which a joined view carries the accessory's columns.
constexpr const char* kAppendPrefix = "product_fixed_append_";

class DataviewsTest : public dataviews_test::ProgramTablesTest {
 protected:
  void SetUp() override {
    ProgramTablesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    seed();
  }

  // One row per table; every column gets a value of its own: texts their
  // column's name (cut to the column's width), numbers distinct per column.
  void seed() {
    for (const rt::TableDef& t : host::schema()) {
      if (dw::iequals(t.name, "config")) continue;
      std::map<std::string, Value> row;
      int n = 0;
      for (const rt::ColumnDef& c : t.columns) {
        ++n;
        switch (c.kind) {
          case rt::ColumnKind::Char:
            row[dw::to_lower(c.name)] = Value(c.name.substr(0, static_cast<size_t>(c.size)));
            break;
          case rt::ColumnKind::Long:
            row[dw::to_lower(c.name)] = Value(n * 10);
            break;
          case rt::ColumnKind::Decimal:
            row[dw::to_lower(c.name)] = Value(rt::Decimal(n) + *rt::Decimal::parse("0.125"));
            break;
          case rt::ColumnKind::Blob:
          case rt::ColumnKind::Id:
            break;
        }
      }
      if (row.count("p_id")) row["p_id"] = Value("A1");
      if (row.count("num")) row["num"] = Value("A1");
      std::string cols, marks;
      std::vector<Value> params;
      for (const auto& [name, v] : row) {
        cols += (cols.empty() ? "" : ", ") + name;
        marks += (marks.empty() ? "?" : ", ?");
        params.push_back(v);
      }
      const std::string sql = "insert into " + t.name + " (" + cols + ") values (" + marks + ")";
      const bool has_id = t.find("id") && t.find("id")->kind == rt::ColumnKind::Id;
      if (has_id) {
        int64_t id = 0;
        ASSERT_EQ(sqlca().ExecuteInsert(sql, params, "id", id), 0) << t.name << sqlca().SQLErrText;
        row["id"] = Value(static_cast<long long>(id));
      } else {
        ASSERT_EQ(sqlca().Execute(sql, params), 0) << t.name << ": " << sqlca().SQLErrText;
      }
      seeds_[dw::to_lower(t.name)] = std::move(row);
    }
    ASSERT_EQ(sqlca().Commit(), 0);
  }

  // The seeded value of a definition's column, or nullopt when its table has
  // no such column.
  std::optional<Value> seeded(const std::string& table, const std::string& column) const {
    std::string t = table, c = dw::to_lower(column);
    if (c.rfind(kAppendPrefix, 0) == 0) {
      t = "product_fixed_append";
      c = c.substr(std::string(kAppendPrefix).size());
    }
    auto row = seeds_.find(t);
    if (row == seeds_.end()) return std::nullopt;
    auto v = row->second.find(c);
    if (v == row->second.end()) return std::nullopt;
    return v->second;
  }

  // The retrieval arguments that select the seeded rows.
  std::vector<Value> seeded_arguments(const dw::Definition& def) const {
    std::vector<Value> args;
    for (const dw::Argument& a : def.arguments) {
      if (a.name == "id") args.push_back(*seeded(source_table(def), "id"));
      else if (a.name == "as_userid") args.push_back(*seeded("temp_sort", "username"));
      else args.push_back(Value("A1"));
    }
    return args;
  }

  std::map<std::string, std::map<std::string, Value>> seeds_;
};

// ---------------------------------------------------------------- reading

TEST_P(DataviewsTest, EveryDefinitionReadsEachColumnUnderItsOwnName) {
  for (const std::string& name : dataviews::all_names()) {
    SCOPED_TRACE(name);
    const dw::Definition* def = dw::find_definition(name);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->name, name);
    DataView v(name);
    ASSERT_TRUE(v.has_definition());
    v.SetTransObject(sqlca());
    if (def->select.empty()) {  // the photo panel: a row of its own, no table
      EXPECT_EQ(v.InsertRow(0), 1);
      continue;
    }
    const std::string table = source_table(*def);
    ASSERT_TRUE(seeds_.count(table)) << table;
    // The host's lists offer what assets and loans hold besides their own
    // table's row (host_lists_test.cpp): that row is found by its first
    // column. Every other definition reads the seeded row alone.
    const long read = v.Retrieve(seeded_arguments(*def));
    long row = 1;
    if (kHostLists.count(name)) {
      const Value own = *seeded(table, def->columns.front().name);
      while (row <= read && !(v.GetItem(row, 1) == own)) ++row;
      ASSERT_LE(row, read) << sqlca().SQLErrText;
    } else {
      ASSERT_EQ(read, 1) << sqlca().SQLErrText;
    }
    for (const dw::Column& c : def->columns) {
      auto expected = seeded(table, c.name);
      ASSERT_TRUE(expected.has_value()) << c.name << " is not a column of " << table;
      EXPECT_TRUE(v.GetItem(row, c.name) == *expected)
          << c.name << ": read " << v.GetItem(row, c.name).to_text() << ", stored "
          << expected->to_text();
    }
    // Computed fields and row-dependent attributes name columns that exist.
    for (const dw::Object& o : def->objects)
      if (o.kind == dw::ObjectKind::Compute) {
        EXPECT_FALSE(v.Evaluate(o.text, 1).is_null()) << o.name << ": " << o.text;
      }
    for (const dw::Column& c : def->columns)
      for (const dw::AttributeExpression& e : c.expressions)
        EXPECT_TRUE(v.attribute_value(c.name, e.attribute, 1) == Value(16777215L))
            << c.name << "." << e.attribute;  // row 1 is odd: white
  }
}

// The declared types must hold what the table holds: a char(n) narrower than
// its column would let the form refuse a stored value, a long would cut a
// decimal. Two lists declare other widths than their table on purpose.
TEST(Dataviews, ColumnTypesMatchTheSchema) {
  dataviews::register_all();
  const std::map<std::string, int> declared_wider_or_narrower = {
      {"d_product_fixed_files.content", 50}, {"d_product_fixed_borrow.person", 255}};
  for (const std::string& name : dataviews::all_names()) {
    const dw::Definition& def = *dw::find_definition(name);
    if (def.select.empty()) continue;
    const rt::TableDef* table = host::find_table(source_table(def));
    ASSERT_NE(table, nullptr) << name;
    for (const dw::Column& c : def.columns) {
      SCOPED_TRACE(name + "." + c.name);
      std::string column = c.name;
      const rt::TableDef* t = table;
      if (dw::to_lower(column).rfind(kAppendPrefix, 0) == 0) {
        t = host::find_table("Product_fixed_append");
        column = column.substr(std::string(kAppendPrefix).size());
      }
      const rt::ColumnDef* sc = t->find(column);
      ASSERT_NE(sc, nullptr);
      switch (sc->kind) {
        case rt::ColumnKind::Char: {
          EXPECT_EQ(c.type, dw::ColumnType::Char);
          auto odd = declared_wider_or_narrower.find(name + "." + c.name);
          EXPECT_EQ(c.size, odd == declared_wider_or_narrower.end() ? sc->size : odd->second);
          break;
        }
        case rt::ColumnKind::Long:
        case rt::ColumnKind::Id:
          EXPECT_EQ(c.type, dw::ColumnType::Long);
          break;
        case rt::ColumnKind::Decimal:
          EXPECT_EQ(c.type, dw::ColumnType::Decimal);
          EXPECT_EQ(c.size, sc->scale);
          break;
        case rt::ColumnKind::Blob:
          EXPECT_EQ(c.type, dw::ColumnType::Blob);
          break;
      }
      if (c.is_updatable) {
        EXPECT_EQ(dw::to_lower(def.update_table), dw::to_lower(t->name));
      }
      if (c.is_identity) {
        EXPECT_EQ(sc->kind, rt::ColumnKind::Id);
      }
    }
  }
}

// The register's query and category filter, and the depreciation list's
// query, append their own WHERE and ORDER BY to the list's SELECT text, with
// the search pattern and the user id bound.
TEST_P(DataviewsTest, ListQueriesBuiltOnTheSelectTextRun) {
  ASSERT_EQ(sqlca().Execute("insert into temp_sort (username, typename) values (?, ?)",
                            {Value("u2"), Value("p_sort")}),
            0);
  ASSERT_EQ(sqlca().Commit(), 0);
  const std::string search = " where 1 =1  and (p_id like ? or p_name like ? or p_sn like ?)";
  struct Case {
    const char* definition;
    std::string tail;
    Value bound;
    long rows;
  } cases[] = {
      {"d_product_fixed", search + " order by sort ASC", Value("%p_nam%"), 1},
      {"d_product_fixed", search + " and p_stop='否' order by sort ASC", Value("%A%"), 0},
      {"d_product_fixed", " where 1 =1  and p_stop='p_' order by sort ASC", Value(), 1},
      {"d_product_fixed",
       " where p_sort in (select typename from temp_sort where username = ?)"
       " order by product_fixed.sort ASC",
       Value("u2"), 1},
      {"d_product_fixed",
       " where p_sort in (select typename from temp_sort where username = ?)"
       " order by product_fixed.sort ASC",
       Value("nobody"), 0},
      {"d_product_fixed_report_old", search + " order by sort ASC", Value("%p_s%"), 1},
      {"d_product_fixed_report_old", search + " order by sort ASC", Value("%'%"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.definition) + c.tail);
    DataView v(c.definition);
    v.SetTransObject(sqlca());
    ASSERT_EQ(v.SetSQLSelect(v.GetSQLSelect() + c.tail), 1);
    EXPECT_EQ(c.bound.is_null() ? v.Retrieve() : v.Retrieve(c.bound), c.rows)
        << sqlca().SQLErrText;
  }
}

// ---------------------------------------------------------------- writing

struct Assignment {
  const char* column;
  Value value;
};

struct RoundTrip {
  const char* definition;
  const char* argument_column;  // the column whose value selects the row; null: no argument
  std::vector<Assignment> insert;   // empty: the view never inserts
  std::vector<Assignment> update;
  std::vector<Assignment> new_key;  // empty: the key is not written
  std::vector<Assignment> ignored;  // set on the row, but never written
};

std::vector<RoundTrip> round_trips() {
  return {
      {"d_product_fixedadd", "p_id",
       {{"p_id", Value("B1")}, {"p_name", Value("笔记本电脑")}, {"p_sort", Value("电脑")},
        {"p_qty", Value(2)}, {"p_maxyear", Value(5)}, {"p_price", dec("4999.5")},
        {"p_total", dec("9999")}, {"p_oldrate", dec("5")}, {"p_oldtotal", dec("499.95")},
        {"p_yearrate", dec("0.19")}, {"p_monthrate", dec("0.0158333333333333")},
        {"p_usedate", Value("2024-03-01")}, {"p_stop", Value("否")}, {"sort", Value(0)}},
       {{"p_name", Value("台式机")}, {"p_qty", Value(3)}, {"p_total", dec("14998.5")},
        {"p_stop", Value("是")}, {"p_monthrate", dec("0.0166666666666667")}},
       {{"p_id", Value("B2")}},
       {}},
      {"d_product_fixed_append_add", "id",
       {{"num", Value("A1")}, {"p_name", Value("电源")}, {"p_int", Value("个")},
        {"p_qty", dec("1.5")}, {"p_price", dec("20")}, {"p_total", dec("30")},
        {"p_content", Value("备用")}},
       {{"p_qty", dec("2")}, {"p_total", dec("40")}},
       {},
       {}},
      {"d_product_fixed_files_add", "id",
       {{"num", Value("A1")}, {"filename", Value("说明书.pdf")}, {"filedate", Value("2024-01-02")},
        {"filepath", Value("数据库中存着呢！")}, {"saveperson", Value("张三")},
        {"content", Value("原件")}, {"filetype", Value("pdf")}},
       {{"content", Value("已归档")}, {"filename", Value("说明书2.pdf")}},
       {},
       {}},
      {"d_product_fixed_change_add", "id",
       {{"num", Value("A1")}, {"mdate", Value("2024-02-03")}, {"reason", Value("调拨")},
        {"p_states", Value("在用")}, {"p_statesend", Value("借出")},
        {"p_savedepartment", Value("财务部")}, {"p_savedepartmentend", Value("行政部")},
        {"p_saveperson", Value("张三")}, {"p_savepersonend", Value("李四")},
        {"p_address", Value("一楼")}, {"p_addressend", Value("二楼")}, {"p_total", dec("100")},
        {"p_totalend", dec("200")}, {"p_qty", Value(1)}, {"p_qtyend", Value(2)},
        {"keyman", Value("u1")}, {"p_content", Value("无")}},
       {{"reason", Value("维修后调拨")}, {"p_qtyend", Value(4)}},
       {},
       {}},
      {"d_product_fixed_repair_add", "id",
       {{"num", Value("A1")}, {"mdate", Value("2024-04-01")}, {"devdate", Value("2024-03-30")},
        {"reason", Value("无法开机")}, {"p_qty", Value(1)}, {"p_price", dec("50.5")},
        {"p_content1", Value("更换电源")}, {"p_content2", Value("保修期内")},
        {"p_repairstates", Value("0")}, {"keyman", Value("u1")}},
       {{"p_repairstates", Value("1")}, {"p_price", dec("0")}},
       {},
       {}},
      {"d_product_fixed_borrow_add", "id",
       {{"num", Value("A1")}, {"person", Value("张三")}, {"department", Value("财务部")},
        {"personend", Value("李四")}, {"departmentend", Value("行政部")},
        {"borrowdate", Value("2024-04-02")}, {"rebackdate", Value("2024-04-02")},
        {"p_qty", Value(1)}, {"content", Value("出差")}, {"keyman", Value("u1")}},
       {{"backdate", Value("2024-05-01")}, {"backcontent", Value("完好")}},
       {},
       {}},
      {"d_product_sort_fixed", nullptr,
       {{"lvname", Value("办公设备")}, {"lvprt", Value("所有类别")}, {"sort", Value(9)}},
       {{"sort", Value(10)}, {"lvprt", Value("lvprt")}},
       {{"lvname", Value("办公用品")}},
       {}},
      {"d_temp_sort", "username",
       {{"username", Value("u9")}, {"typename", Value("电脑")}},
       {},
       {{"typename", Value("打印机")}},
       {}},
      // The two lists write back only the manual position.
      {"d_product_fixed", nullptr, {}, {{"sort", Value(42)}}, {},
       {{"p_name", Value("改名")}, {"p_stop", Value("是")}}},
      {"d_product_fixed_report_old", nullptr, {}, {{"sort", Value(43)}}, {},
       {{"p_useyear", Value(3)}, {"p_mounthworth", dec("1.5")}, {"p_allold", dec("2")}}},
  };
}

class RoundTripTest : public DataviewsTest {
 protected:
  // The values that identify the case's row: the key columns' current values.
  using Key = std::vector<Assignment>;

  std::vector<const dw::Column*> key_columns(const dw::Definition& def) const {
    std::vector<const dw::Column*> keys;
    for (const dw::Column& c : def.columns)
      if (c.is_key) keys.push_back(&c);
    return keys;
  }

  // Retrieves a fresh view and answers the row holding `key`, 0 when none.
  long find(DataView& v, const RoundTrip& rt_case, const Key& key, const Value& argument) {
    v.SetTransObject(sqlca());
    const long n = rt_case.argument_column ? v.Retrieve(argument) : v.Retrieve();
    EXPECT_GE(n, 0) << sqlca().SQLErrText;
    for (long r = 1; r <= n; ++r) {
      bool same = true;
      for (const Assignment& k : key) same = same && v.GetItem(r, k.column) == k.value;
      if (same) return r;
    }
    return 0;
  }

  long stored(const dw::Definition& def, const Key& key) {
    std::string sql = "select count(1) from " + def.update_table + " where ";
    std::vector<Value> params;
    for (size_t i = 0; i < key.size(); ++i) {
      sql += std::string(i ? " and " : "") + key[i].column + " = ?";
      params.push_back(key[i].value);
    }
    return count(sql, params);
  }

  void expect_values(DataView& v, long row, const std::vector<Assignment>& values) {
    for (const Assignment& a : values)
      EXPECT_TRUE(v.GetItem(row, a.column) == a.value)
          << a.column << ": read " << v.GetItem(row, a.column).to_text() << ", wrote "
          << a.value.to_text();
  }
};

TEST_P(RoundTripTest, UpdatableDefinitionsWriteInsertUpdateKeyChangeAndDelete) {
  for (const RoundTrip& c : round_trips()) {
    SCOPED_TRACE(c.definition);
    const dw::Definition& def = *dw::find_definition(c.definition);
    const auto keys = key_columns(def);
    ASSERT_FALSE(keys.empty());

    Key key;
    Value argument;
    std::vector<Assignment> expected;
    if (!c.insert.empty()) {
      DataView v(c.definition);
      v.SetTransObject(sqlca());
      ASSERT_EQ(v.InsertRow(0), 1);
      for (const Assignment& a : c.insert) ASSERT_EQ(v.SetItem(1, a.column, a.value), 1) << a.column;
      ASSERT_EQ(v.Update(), 1) << sqlca().SQLErrText;
      ASSERT_EQ(sqlca().Commit(), 0);
      for (const dw::Column* k : keys) {
        key.push_back({k->name.c_str(), v.GetItem(1, k->name)});
        ASSERT_FALSE(key.back().value.is_null()) << "key " << k->name << " not read back";
      }
      expected = c.insert;
    } else {
      for (const dw::Column* k : keys) key.push_back({k->name.c_str(), *seeded(source_table(def), k->name)});
    }
    auto argument_of = [&](const Key& k, const std::vector<Assignment>& values) {
      if (!c.argument_column) return Value();
      for (const Assignment& a : k)
        if (std::string(a.column) == c.argument_column) return a.value;
      for (const Assignment& a : values)
        if (std::string(a.column) == c.argument_column) return a.value;
      return *seeded(source_table(def), c.argument_column);
    };
    argument = argument_of(key, c.insert);

    {  // what was inserted reads back
      DataView v(c.definition);
      const long row = find(v, c, key, argument);
      ASSERT_GT(row, 0);
      expect_values(v, row, expected);
    }

    if (!c.update.empty() || !c.ignored.empty()) {
      std::vector<Assignment> before;
      {
        DataView v(c.definition);
        const long row = find(v, c, key, argument);
        ASSERT_GT(row, 0);
        for (const Assignment& a : c.ignored) before.push_back({a.column, v.GetItem(row, a.column)});
        for (const Assignment& a : c.update) ASSERT_EQ(v.SetItem(row, a.column, a.value), 1);
        for (const Assignment& a : c.ignored) ASSERT_EQ(v.SetItem(row, a.column, a.value), 1);
        ASSERT_EQ(v.Update(), 1) << sqlca().SQLErrText;
        ASSERT_EQ(sqlca().Commit(), 0);
      }
      DataView v(c.definition);
      const long row = find(v, c, key, argument);
      ASSERT_GT(row, 0);
      expect_values(v, row, c.update);
      expect_values(v, row, before);  // columns that are not written keep their value
    }

    if (!c.new_key.empty()) {
      {
        DataView v(c.definition);
        const long row = find(v, c, key, argument);
        ASSERT_GT(row, 0);
        for (const Assignment& a : c.new_key) ASSERT_EQ(v.SetItem(row, a.column, a.value), 1);
        ASSERT_EQ(v.Update(), 1) << sqlca().SQLErrText;  // found by the key it was read with
        ASSERT_EQ(sqlca().Commit(), 0);
      }
      EXPECT_EQ(stored(def, key), 0) << "the old key is still stored";
      for (const Assignment& a : c.new_key)
        for (Assignment& k : key)
          if (std::string(k.column) == a.column) k.value = a.value;
      argument = argument_of(key, c.insert);
      EXPECT_EQ(stored(def, key), 1);
    }

    if (!c.insert.empty()) {
      DataView v(c.definition);
      const long row = find(v, c, key, argument);
      ASSERT_GT(row, 0);
      ASSERT_EQ(v.DeleteRow(row), 1);
      ASSERT_EQ(v.Update(), 1) << sqlca().SQLErrText;
      ASSERT_EQ(sqlca().Commit(), 0);
      EXPECT_EQ(stored(def, key), 0);
    }
  }
}

// ---------------------------------------------------------------- edit styles

// Every drop-down of another definition fills from that definition when its
// form gets its row, and stores what it shows. (What the host's lists offer
// besides their table: host_lists_test.cpp.)
TEST_P(DataviewsTest, DropDownsFillFromTheirDefinitions) {
  for (const std::string& name : dataviews::all_names()) {
    const dw::Definition& def = *dw::find_definition(name);
    for (const dw::Column& c : def.columns) {
      if (c.edit.kind != dw::EditKind::DropDownDw) continue;
      SCOPED_TRACE(name + "." + c.name);
      EXPECT_EQ(c.edit.dddw_display, c.edit.dddw_data);
      const dw::Definition* child_def = dw::find_definition(c.edit.dddw_name);
      ASSERT_NE(child_def, nullptr);
      EXPECT_NE(child_def->find_column(c.edit.dddw_data), nullptr);

      DataView v(name);
      v.SetTransObject(sqlca());
      ASSERT_EQ(v.Retrieve(seeded_arguments(def)), 1);
      rt::DataWindowChild child;
      ASSERT_EQ(v.GetChild(c.name, child), 1);
      EXPECT_EQ(child->DataObject.get(), c.edit.dddw_name);
      // The list's own table's row among what it offers.
      const Value own = *seeded(source_table(*child_def), c.edit.dddw_data);
      bool offered = false;
      for (long r = 1; r <= child->RowCount(); ++r) offered = offered || child->GetItem(r, c.edit.dddw_data) == own;
      EXPECT_TRUE(offered);
    }
  }
}

// The forms narrow a person list to one department by filtering its
// drop-down on `department`; the category list offers the names in order.
TEST_P(DataviewsTest, PersonListsFilterByDepartmentAndCategoriesComeInOrder) {
  const std::pair<const char*, const char*> employees[] = {
      {"张三", "财务部"}, {"李四", "行政部"}, {"王五", "财务部"}};
  for (const auto& [name, department] : employees)
    ASSERT_EQ(sqlca().Execute("insert into employees (name, department) values (?, ?)",
                              {Value(name), Value(department)}),
              0);
  // Equal order codes keep the order the categories were added, also after
  // one was changed (a new row version on PostgreSQL).
  const std::pair<const char*, int> categories_in_table[] = {
      {"电脑", 3}, {"所有类别", 1}, {"打印机", 2}, {"扫描仪", 2}};
  for (const auto& [name, sort] : categories_in_table)
    ASSERT_EQ(sqlca().Execute("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)",
                              {Value(name), Value("所有类别"), Value(sort)}),
              0);
  ASSERT_EQ(sqlca().Commit(), 0);
  ASSERT_EQ(sqlca().Execute("update product_sort_fixed set lvprt = ? where lvname = ?", {Value("电脑"), Value("打印机")}), 0);
  ASSERT_EQ(sqlca().Commit(), 0);

  DataView form("d_product_fixedadd");
  form.SetTransObject(sqlca());
  ASSERT_EQ(form.Retrieve("A1"), 1);
  rt::DataWindowChild keepers, users, categories;
  ASSERT_EQ(form.GetChild("p_saveperson", keepers), 1);
  ASSERT_EQ(form.GetChild("p_useperson", users), 1);
  ASSERT_EQ(form.GetChild("p_sort", categories), 1);
  ASSERT_EQ(keepers->SetFilter("(department ='财务部')"), 1);
  ASSERT_EQ(keepers->Filter(), 1);
  EXPECT_EQ(keepers->RowCount(), 2);
  // Each list has its own filter: the users' offers all four employees and
  // the four people the seeded asset and loan hold.
  EXPECT_EQ(users->RowCount(), 8);

  std::vector<std::string> names;
  for (long r = 1; r <= categories->RowCount(); ++r) names.push_back(categories->GetItem(r, "lvname").to_text());
  EXPECT_EQ(names, (std::vector<std::string>{"所有类别", "打印机", "扫描仪", "电脑", "lvname"}));  // seeded: 40
}

// The sheet of every asset with accessories is the sheet of one asset with
// its accessories, read for all assets: the same columns, texts and layout,
// one row per accessory of any asset, none for an asset without accessories.
TEST_P(DataviewsTest, TheSheetOfAllAssetsIsTheAccessorySheetForEveryAsset) {
  for (const char* asset : {"B2", "C3"})
    ASSERT_EQ(sqlca().Execute("insert into Product_fixed (p_id, p_name) values (?, '资产')", {Value(asset)}), 0);
  for (const char* accessory : {"键盘", "鼠标"})
    ASSERT_EQ(sqlca().Execute("insert into Product_fixed_append (num, p_name) values ('B2', ?)", {Value(accessory)}),
              0);
  ASSERT_EQ(sqlca().Commit(), 0);

  ASSERT_NE(dw::find_definition("d_product_fixed_print_all"), nullptr);
  const dw::Definition& one = *dw::find_definition("d_product_fixed_print_append");
  const dw::Definition& all = *dw::find_definition("d_product_fixed_print_all");
  EXPECT_TRUE(all.arguments.empty());
  EXPECT_TRUE(all.update_table.empty());
  const auto placed = [](const std::string& name, const std::string& text, const dw::Geometry& g) {
    return name + " " + text + " " + std::to_string(static_cast<int>(g.band)) + " " + std::to_string(g.x) + "," +
           std::to_string(g.y) + " " + std::to_string(g.width) + "x" + std::to_string(g.height);
  };
  const auto layout = [&](const dw::Definition& d) {
    std::vector<std::string> out;
    for (const dw::Column& c : d.columns) out.push_back(placed(c.name, c.db_name, c.geometry));
    for (const dw::Object& o : d.objects) out.push_back(placed(o.name, o.text, o.geometry));
    return out;
  };
  EXPECT_EQ(layout(all), layout(one));

  DataView sheet("d_product_fixed_print_all");
  sheet.SetTransObject(sqlca());
  ASSERT_EQ(sheet.Retrieve(), 3) << sqlca().SQLErrText;
  std::multiset<std::string> read;
  for (long row = 1; row <= 3; ++row)
    read.insert(sheet.GetItem(row, "p_id").to_text() + ":" + sheet.GetItem(row, "product_fixed_append_p_name").to_text());
  EXPECT_EQ(read, (std::multiset<std::string>{"A1:p_name", "B2:键盘", "B2:鼠标"}));
}

// Code tables store one text and show another only for the repair state.
TEST(Dataviews, CodeTablesShowTheirTexts) {
  dataviews::register_all();
  struct Case {
    const char* definition;
    const char* column;
    const char* stored;
    const char* shown;
  } cases[] = {
      {"d_product_fixed_repair", "p_repairstates", "0", "维修中"},
      {"d_product_fixed_repair", "p_repairstates", "1", "已修好"},
      {"d_product_fixed_repair_add", "p_repairstates", "1", "已修好"},
      {"d_product_fixedadd", "p_stop", "是", "是"},
      {"d_product_fixedadd", "p_addtype", "租用", "租用"},
      {"d_product_fixed_change_add", "p_statesend", "借出", "借出"},
      {"d_product_fixedadd", "p_oldtype", "年数总和法", "年数总和法"},  // not in the list: shown as stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.definition) + "." + c.column + "=" + c.stored);
    DataView v(c.definition);
    EXPECT_EQ(v.format_for_display(c.column, Value(c.stored)), c.shown);
  }
  const dw::Column& stop = *dw::find_definition("d_product_fixedadd")->find_column("p_stop");
  EXPECT_EQ(stop.edit.kind, dw::EditKind::RadioButtons);
  EXPECT_EQ(stop.edit.radio_columns, 2);
  EXPECT_TRUE(stop.initial.is_null());  // a new asset holds no choice until the user picks one
  const dw::Column& scrapped = *dw::find_definition("d_product_fixed")->find_column("p_stop");
  EXPECT_EQ(scrapped.edit.kind, dw::EditKind::CheckBox);
  EXPECT_EQ(scrapped.edit.on_value, "是");
  EXPECT_EQ(scrapped.edit.off_value, "否");
}

// The modifications the screens send to these definitions name objects that
// must exist, except the label frames the card colours, which do not.
TEST(Dataviews, ScreensModificationsFindTheirObjects) {
  dataviews::register_all();
  struct Case {
    const char* definition;
    const char* modify;
    bool applies;
  } cases[] = {
      {"d_product_fixed", "p_price.editmask.mask='#,##0.00' p_oldrate.editmask.mask='0.00'", true},
      {"d_product_fixedadd", "p_total.protect=1 p_total.background.color='12632256'", true},
      {"d_product_fixedadd", "p_id.protect=1 p_1.filename='pic\\nopic.jpg'", true},
      {"d_product_fixedadd", "p_id_t_t.pen.color='255'", false},
      {"d_product_fixed_print_label_one", "p_1.filename='photo\\A1.bmp'", true},
      {"d_product_fixed_print", "t_company.text='某某公司'", true},
      {"d_product_fixed_print_append", "product_fixed_append_p_total.editmask.mask='0.00'", true},
      {"d_product_fixed_print", "product_fixed_append_p_total.editmask.mask='0.00'", false},
      {"d_pic_big", "p_1.filename='pic\\nopic.jpg'", true},
      {"d_product_fixed_info", "p_qty.editmask.mask='0' datawindow.color='255'", true},
      {"d_product_fixed_report_old", "sumtotal.format='#,##0.00' p_allold.editmask.mask='0.00'", true},
      {"d_product_fixed_change", "p_qtyend.editmask.mask='0' p_totalend.editmask.mask='0.00'", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.definition) + ": " + c.modify);
    DataView v(c.definition);
    EXPECT_EQ(v.Modify(c.modify).empty(), c.applies);
  }
}

FA_INSTANTIATE_ON_ENGINES(DataviewsTest);
FA_INSTANTIATE_ON_ENGINES(RoundTripTest);

}  // namespace
