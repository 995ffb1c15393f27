// The sub-record pane: its pages, the lists' masks, right-button selection
// and double-click, and the page commands (add, edit, delete, return).
#include <string>
#include <vector>

#include "subrecords/record_window.h"
#include "subrecords/w_product_fixed_borrow_back.h"
#include "subrecords_fixture.h"
#include "support/all_or_nothing.h"

namespace subrecords_test {
namespace {

// One row per pane page: the tab's name, caption and icon, its list and that list's data object,
// the names of its add, edit and delete buttons, the table it shows, the column the delete
// question names, the record window that add and edit open, and whether a right click on the list
// moves the current row.
struct PageCase {
  const char* page;
  const char* text;
  const char* picture;
  const char* list;
  const char* data_object;
  const char* add;
  const char* edit;
  const char* del;
  const char* table;
  const char* shown;  // the column the delete question names; "" for none
  const char* window;
  bool right_click_selects;
};

// Listed in the pane's tab order, which the first test checks index by index against pages(). Only
// the document page ignores right clicks, and only the loan page names nothing in its delete
// question.
const PageCase kPages[] = {
    {"append", "附件", "ico\\append.ico", "dw_1", "d_product_fixed_append", "cb_add", "cb_edit", "cb_delete",
     "Product_fixed_append", "p_name", "w_product_fixed_append_add", true},
    {"doc", "文档", "ico\\doc.ico", "dw_2", "d_product_fixed_files", "cb_1", "cb_2", "cb_3", "Product_fixed_files",
     "filename", "w_product_fixed_files_add", false},
    {"change", "变更", "ico\\Refresh.ico", "dw_3", "d_product_fixed_change", "cb_4", "cb_5", "cb_6",
     "Product_fixed_change", "reason", "w_product_fixed_change_add", true},
    {"repair", "维修", "ico\\repair.ico", "dw_4", "d_product_fixed_repair", "cb_7", "cb_8", "cb_9",
     "Product_fixed_repair", "reason", "w_product_fixed_repair_add", true},
    {"borrow", "借用", "ico\\borrow.ico", "dw_5", "d_product_fixed_borrow", "cb_10", "cb_11", "cb_12",
     "Product_fixed_borrow", "", "w_product_fixed_borrow_add", true},
};

// Each page's list and buttons are reached by a "page.control" path built from a PageCase, so one
// test body covers all five pages.
class PaneTest : public SubrecordTest {
 protected:
  host::u_dw1& list(const PageCase& p) { return pane().get<host::u_dw1>(std::string(p.page) + "." + p.list); }
  host::uo_xpbutton& button(const PageCase& p, const char* name) {
    return pane().get<host::uo_xpbutton>(std::string(p.page) + "." + name);
  }
  // The column a page's records are told apart by in these tests.
  static const char* label_column(const PageCase& p) { return *p.shown ? p.shown : "content"; }
  // Three records of asset A on every page, "一" oldest; the pane fed with A.
  void seed_three() {
    // Clearing first leaves exactly three records per page. Seeding 一, 二, 三 in that order gives
    // them ascending ids, so the list, newest first, shows 三 in row 1 and 一 in row 3.
    clear_tables();
    seed_asset("A");
    for (const PageCase& p : kPages)
      for (const char* text : {"一", "二", "三"}) seed_record(p.table, "A", label_column(p), text);
    // Fed only after seeding, so the lists are read with the records in place.
    sheet().wf_setvalue("A");
  }
  // Each GetSelectedRow(r) call returns the next selected row after r, or 0 when there is none, so
  // the result is the selected rows in ascending order; it is empty when nothing is selected.
  std::vector<long> selected(host::u_dw1& dw) {
    std::vector<long> rows;
    for (long r = dw.GetSelectedRow(0); r > 0; r = dw.GetSelectedRow(r)) rows.push_back(r);
    return rows;
  }
  // The record window a command opened, with the record id it was given;
  // "" when none opened.
  struct Opened {
    // Class name of the window that opened; "" when the command opened none.
    std::string window;
    // Record id handed to the window; 0 means a new record.
    rt::Value li_row;
    std::string p_id;
  };
  Opened press(host::uo_xpbutton& b) { return run([&] { b.click(); }); }
  // The recorder is registered before act runs, because act is what opens the window. If act opens
  // nothing, Opened keeps its defaults.
  Opened run(const std::function<void()>& act) {
    Opened opened;
    auto record = [&](rt::Window& w) {
      opened.window = w.ClassName();
      const fa::str_product* parm = nullptr;
      // Both window kinds carry is_str_product. For any other class parm stays null, and li_row
      // and p_id keep their defaults.
      if (auto* r = dynamic_cast<subrecords::w_record_window*>(&w)) parm = &r->is_str_product;
      if (auto* r = dynamic_cast<subrecords::w_product_fixed_borrow_back*>(&w)) parm = &r->is_str_product;
      if (parm) {
        opened.li_row = parm->li_row;
        opened.p_id = parm->p_id;
      }
    };
    for (const PageCase& p : kPages) ui().drive(p.window, record);
    ui().drive("w_product_fixed_borrow_back", record);
    act();
    return opened;
  }
  // Reads the id the list shows in that row, so expectations follow the list's own ordering rather
  // than the order of seeding.
  long id_of(const PageCase& p, long row) { return static_cast<long>(list(p).GetItemNumber(row, "id").to_long()); }
};
FA_INSTANTIATE_ON_ENGINES(PaneTest);

TEST_P(PaneTest, FivePagesInTabOrderEachWithItsListAndButtons) {
  ASSERT_EQ(pane().pages().size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const PageCase& p = kPages[i];
    SCOPED_TRACE(p.page);
    rt::UserObject* page = pane().pages()[i];
    EXPECT_EQ(page->name(), p.page);
    EXPECT_EQ(page->Text.get(), p.text);
    EXPECT_EQ(page->PictureName.get(), p.picture);
    EXPECT_EQ(list(p).DataObject.get(), p.data_object);
    EXPECT_EQ(list(p).transaction(), &host::sqlca);
    EXPECT_EQ(button(p, p.add).Text.get(), "新增");
    EXPECT_EQ(button(p, p.edit).Text.get(), "修改");
    EXPECT_EQ(button(p, p.del).Text.get(), "删除");
  }
  EXPECT_EQ(pane().cb_13->Text.get(), "归还");
  EXPECT_EQ(pane().cb_13->PictureName.get(), "ico\\back.ico");
  EXPECT_EQ(pane().ul_newcolor, 51662948);
  EXPECT_TRUE(pane().is_str_product.p_id.empty());
}

// The masks come from the settings in force when the pane opens: values set between close_sheet
// and open_sheet apply, and a change made afterwards does not.
TEST_P(PaneTest, ListMasksAreTheSettingsOfWhenThePaneWasCreated) {
  close_sheet();
  host::gs_qtynum = "#,##0";
  host::gs_pricenum = "#,##0.000";
  host::gs_totalnum = "#,##0.00";
  open_sheet();
  host::gs_qtynum = "0.0";  // too late for the open pane
  struct Mask {
    host::u_dw1* list;
    const char* column;
    const char* mask;
  };
  const Mask masks[] = {
      {pane().dw_1, "p_qty", "#,##0"},      {pane().dw_1, "p_price", "#,##0.000"},
      {pane().dw_1, "p_total", "#,##0.00"}, {pane().dw_3, "p_qtyend", "#,##0"},
      {pane().dw_3, "p_totalend", "#,##0.00"}, {pane().dw_3, "p_qty", "?"},
      {pane().dw_3, "p_total", "?"},         {pane().dw_4, "p_price", "#,##0.00"},
      {pane().dw_4, "p_qty", "?"},
  };
  // "?": no mask, the general format.
  for (const Mask& m : masks) EXPECT_EQ(m.list->get_attribute(m.column, "editmask.mask"), m.mask) << m.column;
}

TEST_P(PaneTest, RightClickMakesTheRowCurrentOnEveryListButTheDocuments) {
  seed_three();
  for (const PageCase& p : kPages) {
    SCOPED_TRACE(p.page);
    host::u_dw1& dw = list(p);
    ASSERT_EQ(dw.RowCount(), 3);
    ASSERT_EQ(dw.GetRow(), 1);
    // Row 2 is clicked while row 1 is current, so a page that honours the click visibly moves.
    dw.user_rbuttondown(2, label_column(p));
    if (p.right_click_selects) {
      EXPECT_EQ(dw.GetRow(), 2);
      EXPECT_EQ(selected(dw), std::vector<long>{2});
      // Below the last row: row 0 stands for every row.
      dw.user_rbuttondown(0, "");
      EXPECT_EQ(selected(dw), (std::vector<long>{1, 2, 3}));
    } else {
      EXPECT_EQ(dw.GetRow(), 1);
      EXPECT_TRUE(selected(dw).empty());
    }
  }
}

// Row 3 holds the oldest record, 一. Edit opens it by its id, and an answered delete removes it and
// leaves 二 and 三.
TEST_P(PaneTest, RightClickChoosesTheRecordThatEditAndDeleteActOn) {
  seed_three();
  for (const PageCase& p : kPages) {
    if (!p.right_click_selects) continue;
    SCOPED_TRACE(p.page);
    list(p).user_rbuttondown(3, label_column(p));
    const long oldest = id_of(p, 3);
    EXPECT_EQ(press(button(p, p.edit)).li_row, rt::Value(oldest));
    // 1 answers the delete question with yes; 2 is no.
    ui().answer_message(1);
    button(p, p.del).click();
    EXPECT_EQ(committed_rows(std::string("select ") + label_column(p) + " from " + p.table + " order by id"),
              (std::vector<std::string>{"二", "三"}));
  }
}

TEST_P(PaneTest, DoubleClickEditsTheCurrentRowWhenTheEditButtonIsEnabled) {
  seed_three();
  for (const PageCase& p : kPages) {
    SCOPED_TRACE(p.page);
    host::u_dw1& dw = list(p);
    const Opened opened = run([&] { dw.user_doubleclicked(1, label_column(p)); });
    EXPECT_EQ(opened.window, p.window);  // on the loan page the loan itself, never its return
    EXPECT_EQ(opened.li_row, rt::Value(id_of(p, 1)));
    EXPECT_EQ(opened.p_id, "A");

    // Row 0 is outside every row, so nothing opens.
    EXPECT_EQ(run([&] { dw.user_doubleclicked(0, ""); }).window, "");
    button(p, p.edit).Enabled = false;  // a user without "修改"
    EXPECT_EQ(run([&] { dw.user_doubleclicked(1, label_column(p)); }).window, "");
  }
}

// With no asset chosen, add asks for an asset, and edit and return ask for a row. Delete shows
// nothing at all, not even its question.
TEST_P(PaneTest, CommandsBeforeTheRegisterChoseAnAsset) {
  for (const PageCase& p : kPages) {
    SCOPED_TRACE(p.page);
    ui().clear_calls();
    EXPECT_EQ(press(button(p, p.add)).window, "");
    EXPECT_EQ(last_message(), "请先选中固定资产");
    ui().clear_calls();
    EXPECT_EQ(press(button(p, p.edit)).window, "");
    EXPECT_EQ(last_message(), "请选中行");
    ui().clear_calls();
    button(p, p.del).click();
    EXPECT_TRUE(ui().calls().empty());
  }
  ui().clear_calls();
  EXPECT_EQ(press(*pane().cb_13).window, "");
  EXPECT_EQ(last_message(), "请选中行");
}

TEST_P(PaneTest, AddOpensANewRecordOfTheAssetTheRegisterLastNamed) {
  seed_three();
  seed_asset("B");
  // A new query of the register moves the asset without feeding the lists.
  pane().is_str_product.p_id = "B";
  for (const PageCase& p : kPages) {
    SCOPED_TRACE(p.page);
    // Opening edit first leaves li_row set in the pane. The add that follows must still reset it
    // to 0.
    EXPECT_EQ(press(button(p, p.edit)).li_row, rt::Value(id_of(p, 1)));
    const Opened opened = press(button(p, p.add));
    EXPECT_EQ(opened.window, p.window);
    EXPECT_EQ(opened.li_row, rt::Value(0L));  // edit, then add: a new record
    EXPECT_EQ(opened.p_id, "B");
  }
  // Return opens on the loan list's current row: the row 2 id, not the row-1 record edited above.
  list(kPages[4]).SetRow(2);
  const Opened returned = press(*pane().cb_13);
  EXPECT_EQ(returned.window, "w_product_fixed_borrow_back");
  EXPECT_EQ(returned.li_row, rt::Value(id_of(kPages[4], 2)));
}

TEST_P(PaneTest, DeleteAsksRemovesTheRowCommitsAndRetrievesTheList) {
  seed_three();
  for (const PageCase& p : kPages) {
    SCOPED_TRACE(p.page);
    // Row 1 is the newest record, 三, so its shown column is named. The loan page names nothing.
    const std::string question = *p.shown ? "确定删除【三】吗？" : "确定删除吗？";
    const std::string rows_sql = std::string("select ") + label_column(p) + " from " + p.table + " order by id";

    ui().clear_calls();
    ui().answer_message(2);  // No
    button(p, p.del).click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{question});
    EXPECT_EQ(committed_rows(rows_sql).size(), 3u);

    ui().answer_message(1);
    button(p, p.del).click();
    // After yes, 三 is gone from the table and the list is read again down to two rows.
    EXPECT_EQ(committed_rows(rows_sql), (std::vector<std::string>{"一", "二"}));
    EXPECT_EQ(list(p).RowCount(), 2);
  }
}

// Each record in row 1 is removed behind the pane's back, so the confirmed delete changes no row.
// It reports failure, and the list is not read again and still shows three rows.
TEST_P(PaneTest, DeletingARecordThatIsGoneFailsAndTheListKeepsIt) {
  seed_three();
  for (const PageCase& p : kPages) {
    SCOPED_TRACE(p.page);
    exec(std::string("delete from ") + p.table + " where id = ?", {rt::Value(id_of(p, 1))});
    ui().clear_calls();
    ui().answer_message(1);
    button(p, p.del).click();
    EXPECT_EQ(last_message(), "删除失败");
    EXPECT_EQ(list(p).RowCount(), 3);
  }
}

// Only the num column is filled, so the append page's shown column, p_name, is null. cb_delete is
// that page's delete button.
TEST_P(PaneTest, ANullShownTextIsAskedAboutWithAnEmptyName) {
  clear_tables();
  seed_asset("A");
  exec("insert into Product_fixed_append (num) values (?)", {"A"});
  sheet().wf_setvalue("A");
  ui().answer_message(2);
  pane().cb_delete->click();
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"确定删除【】吗？"});
}

TEST_P(PaneTest, DeleteIsAllOrNothing) {
  for (const PageCase& p : kPages) {
    SCOPED_TRACE(p.page);
    // reset reseeds the three records for each run, stored reads the page's table, and must_leave
    // names the two older records that a completed delete leaves.
    fa_test::AllOrNothing check;
    check.reset = [&] { seed_three(); };
    check.stored = [&] {
      return committed_rows(std::string("select ") + label_column(p) + " from " + p.table + " order by id");
    };
    check.must_leave = [] { return std::vector<std::string>{"一", "二"}; };  // the newest, listed first, goes
    check.command = [&] {
      ui().clear_calls();
      ui().answer_message(1);
      button(p, p.del).click();
    };
    check.after_run = [&](const std::string& what) {
      // For the runs named "commit" and "statement 1" the delete must report failure and leave the
      // list at its three rows.
      if (what == "commit" || what == "statement 1") {
        EXPECT_EQ(last_message(), "删除失败");
        EXPECT_EQ(list(p).RowCount(), 3);
      }
    };
    fa_test::expect_all_or_nothing(check);
  }
}

}  // namespace
}  // namespace subrecords_test
