// The fixture of the sub-record tests: the module fixture (a fresh database
// on each engine, the scripted Ui, a data folder) with the record windows
// registered, the main window, and a small register sheet under
// "固定资产管理" that carries the pane as `tab_1` and feeds it an asset as
// the real register does (wf_setvalue).
//
// The record windows are modal: a test acts inside a window through
// with_window(class, fn), which runs fn on the window when it opens (as the
// user would act on it), and then opens it through `open` (a pane command).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card/w_product_fixedid_modi.h"
#include "host/frame/class_registry.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/u_sheet_ancestor_toolbar_onedw.h"
#include "host/frame/w_main.h"
#include "register/asset_list_commands.h"
#include "runtime/core/window.h"
#include "runtime/dataview/datawindow.h"
#include "runtime/dataview/format.h"
#include "subrecords/subrecords.h"
#include "subrecords/uo_fixedinfo.h"
#include "support/module_fixture.h"

namespace subrecords_test {

using subrecords::kRegisterSheetKey;
using subrecords::uo_fixedinfo;

inline constexpr const char* kToday = "2024-05-20";

// The register sheet as far as the pane needs it.
class w_test_register : public host::u_sheet_ancestor_toolbar_onedw {
 public:
  w_test_register() {
    set_class_name("w_test_register");
    Tag = kRegisterSheetKey;
    tab_1 = add_control<uo_fixedinfo>("tab_1");
  }
  uo_fixedinfo* tab_1 = nullptr;

  // A row of the asset list chosen: the pane's asset and its five lists.
  void wf_setvalue(const std::string& ls_id) {
    tab_1->is_str_product.p_id = ls_id;
    for (host::u_dw1* list : {tab_1->dw_1, tab_1->dw_2, tab_1->dw_3, tab_1->dw_4, tab_1->dw_5}) list->Retrieve(ls_id);
  }
};

class SubrecordTest : public fa_test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    subrecords::register_windows();
    host::set_clock(kToday);
    host::set_current_user(host::NullableText("张三"));
    main_ = host::open_main_window();
    ASSERT_NE(main_, nullptr);
    open_sheet();
  }

  // The register sheet, open again after a test closed it.
  w_test_register& open_sheet() {
    sheet_ = main_->open_sheet<w_test_register>(kRegisterSheetKey, kRegisterSheetKey);
    EXPECT_NE(sheet_, nullptr);
    return *sheet_;
  }
  void close_sheet() {
    sheet_->TriggerEvent("ue_exit");
    ASSERT_EQ(host::find_sheet(kRegisterSheetKey), nullptr);
    sheet_ = nullptr;
  }
  w_test_register& sheet() { return *sheet_; }
  uo_fixedinfo& pane() { return *sheet_->tab_1; }

  // Seeding, committed. ---------------------------------------------------------------------
  // An asset with the columns a change record and a loan read.
  void seed_asset(const std::string& p_id, const std::string& person = "李四",
                  const std::string& department = "财务部") {
    exec("insert into Product_fixed (p_id, p_name, p_states, p_savedepartment, p_saveperson, p_address, "
         "p_qty, p_price, p_total, p_oldtotal, p_yearrate, p_monthrate) "
         "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {p_id, "资产" + p_id, "在用", department, person, "一楼", 2L, rt::Decimal(100), rt::Decimal(200),
          rt::Decimal(10), *rt::Decimal::parse("0.19"), *rt::Decimal::parse("0.0158333333333333")});
  }
  // A record of `table` for the asset with `column` = `text`; its id.
  long seed_record(const std::string& table, const std::string& num, const std::string& column,
                   const std::string& text) {
    exec("insert into " + table + " (num, " + column + ") values (?, ?)", {num, text});
    rt::Value id;
    host::sqlca.SelectInto("select max(id) from " + table, {}, {&id});
    host::sqlca.Commit();
    return static_cast<long>(id.to_long());
  }

  // The tables of the five kinds of record, each keyed to its asset by `num`.
  static constexpr const char* kRecordTables[] = {"Product_fixed_append", "Product_fixed_files", "Product_fixed_change",
                                                  "Product_fixed_repair", "Product_fixed_borrow"};

  // Empties the asset table and the five record tables.
  void clear_tables() {
    exec("delete from Product_fixed");
    for (const char* table : kRecordTables) exec(std::string("delete from ") + table);
  }

  // Another user, on a connection of their own. -----------------------------------------------
  struct Statement {
    std::string sql;
    std::vector<rt::Value> params;
  };
  // What the register's delete and the number change write: the program's
  // own statements, in their order.
  static std::vector<Statement> deleting_asset(const std::string& p_id) {
    std::vector<Statement> out;
    for (const asset_register::CascadeStep& step : asset_register::delete_cascade()) out.push_back({step.sql, {p_id}});
    return out;
  }
  static std::vector<Statement> renumbering_asset(const std::string& from, const std::string& to) {
    std::vector<Statement> out;
    for (const card::RenumberStep& step : card::renumber_plan()) out.push_back({step.sql, {to, from}});
    return out;
  }
  // Runs the other user's statements and leaves them uncommitted on the
  // connection returned.
  std::unique_ptr<rt::Transaction> other_user_runs(const std::vector<Statement>& statements) {
    auto other = database().connect();
    EXPECT_TRUE(other);
    if (!other) return other;
    for (const Statement& s : statements) EXPECT_EQ(other->Execute(s.sql, s.params), 0) << s.sql << ": " << other->SQLErrText;
    return other;
  }
  void other_user_commits(const std::vector<Statement>& statements) {
    auto other = other_user_runs(statements);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Commit(), 0) << other->SQLErrText;
  }

  // The committed rows of a SELECT, read through a connection of its own
  // (cells joined by "|", null shown as "∅").
  std::vector<std::string> committed_rows(const std::string& sql, const std::vector<rt::Value>& params = {}) {
    std::vector<std::string> out;
    auto other = database().connect();
    if (!other) return {"<no connection>"};
    auto cursor = other->Query(sql, params);
    EXPECT_TRUE(cursor) << sql << ": " << other->SQLErrText;
    while (cursor && cursor->next()) {
      std::string line;
      for (int c = 0; c < cursor->column_count(); ++c)
        line += (c ? "|" : "") + (cursor->is_null(c) ? std::string("∅") : cursor->get_text(c));
      out.push_back(std::move(line));
    }
    other->Rollback();
    return out;
  }
  // The asset's six columns that a change record writes, then the four it
  // must leave alone (unit price, residual value, the two rates), committed;
  // numbers in plain notation without trailing zeros, null as "∅".
  std::vector<std::string> stored_asset(const std::string& p_id) {
    auto other = database().connect();
    if (!other) return {"<no connection>"};
    auto cursor = other->Query(
        "select p_states, p_savedepartment, p_saveperson, p_address, p_qty, p_total, p_price, p_oldtotal, "
        "p_yearrate, p_monthrate from Product_fixed where p_id = ?",
        {p_id});
    std::vector<std::string> out;
    while (cursor && cursor->next())
      for (int c = 0; c < cursor->column_count(); ++c) {
        const rt::Value v = cursor->get(c, c < 4 ? rt::ValueType::Text : rt::ValueType::Decimal);
        out.push_back(v.is_null() ? "∅" : c < 4 ? v.text() : rt::dw::format_value(v, ""));
      }
    other->Rollback();
    return out;
  }

  // Windows. ----------------------------------------------------------------------------------
  // Opens a window through `open` (a pane command) and runs `act` on it once
  // it is open. True when the window opened.
  bool with_window(const std::string& window_class, const std::function<void(rt::Window&)>& act,
                   const std::function<void()>& open) {
    bool opened = false;
    ui().drive(window_class, [&](rt::Window& w) {
      opened = true;
      act(w);
    });
    open();
    return opened;
  }
  // A record window opened directly, with the parameter the pane would pass.
  bool with_record_window(const std::string& window_class, const std::string& p_id, rt::Value li_row,
                          const std::function<void(rt::Window&)>& act) {
    return with_window(window_class, act, [&] {
      fa::str_product parm;
      parm.p_id = p_id;
      parm.li_row = std::move(li_row);
      host::open_window_by_name(window_class, rt::Parm(parm));
    });
  }

  // The user types `text` into the column of row 1 of a form (the edit is
  // taken by whatever comes next: a save, a click elsewhere).
  static void type(rt::DataWindow& form, const std::string& column, const std::string& text) {
    ASSERT_EQ(form.user_set_cell(1, column), 1) << column;
    ASSERT_EQ(form.user_edit(text), 1) << column;
  }
  // Chooses a value from a drop-down of the form and leaves the cell.
  static void choose(rt::DataWindow& form, const std::string& column, const std::string& value) {
    ASSERT_EQ(form.user_choose(1, column, value), 1) << column;
  }

  // The last message the user saw, "" when none.
  std::string last_message() {
    const auto told = ui().messages();
    return told.empty() ? std::string() : told.back();
  }

 private:
  host::MainWindow* main_ = nullptr;
  w_test_register* sheet_ = nullptr;
};

}  // namespace subrecords_test
