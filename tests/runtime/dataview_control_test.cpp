// The data-view control without a database: Modify and Describe with the
// module's strings, editing through AcceptText and itemchanged, the user's
// clicks, and switching the definition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/application.h"
#include "runtime/core/scripted_ui.h"
#include "runtime/dataview/datawindow.h"
#include "runtime/dataview/modify_syntax.h"
#include "dataview_test_definitions.h"

namespace {

using rt::DataWindow;
using rt::DwItemStatus;
using rt::EventArgs;
using rt::Value;

// Each test starts from a window bound to d_test_asset that holds three rows, A1, B2 and C3, with
// no database behind it.
class DataWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataview_test::register_test_definitions();
    dw.DataObject = "d_test_asset";
    ASSERT_TRUE(dw.has_definition());
    for (const char* id : {"A1", "B2", "C3"}) {
      // InsertRow(0) appends, so the rows are 1, 2 and 3 in that order, and p_qty takes the row
      // number. That makes sum(p_qty) 1+2+3 = 6, and the three totals of 10.5 add up to 31.50.
      long row = dw.InsertRow(0);
      dw.SetItem(row, "p_id", id);
      dw.SetItem(row, "p_qty", row);
      dw.SetItem(row, "p_total", Value(*rt::Decimal::parse("10.5")));
    }
    // Clearing the statuses here means a later status check sees only what the test itself
    // changed, such as DataModified on row 2 after an accepted edit.
    dw.ResetUpdate();
  }

  rt::Application app;
  DataWindow dw;
};

// Each case writes one attribute with Modify, which returns an empty string when it succeeds, and
// reads it back with Describe. A Describe of several attributes answers one line per attribute, as
// in the x/y/width/height case giving "100\n200\n300\n40".
TEST_F(DataWindowTest, ModifyChangesWhatTheModuleStringsName) {
  // The path holds backslashes, so it is passed through quote_modify_value before being put
  // between quotes; Describe hands back the unescaped path.
  const std::string path = "C:\\fa\\photo\\A_1.bmp";
  struct Case {
    std::string modify;
    std::string describe;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"p_1.filename='" + rt::dw::quote_modify_value(path) + "'", "p_1.filename", path},
      {"p_id.protect=1", "p_id.protect", "1"},
      {"p_id.background.color=12632256", "p_id.background.color", "12632256"},
      {"p_id_t.text='资产编号：'", "p_id_t.text", "资产编号："},
      {"p_id_t.color='255'", "p_id_t.color", "255"},
      {"p_id_t.visible=0", "p_id_t.visible", "0"},
      {"r_1.brush.color=12632256", "r_1.brush.color", "12632256"},
      {"r_1.pen.color='255'", "r_1.pen.color", "255"},
      {"l_1.pen.color=255", "l_1.pen.color", "255"},
      {"p_total.editmask.mask='###,##0.00'", "p_total.editmask.mask", "###,##0.00"},
      {"sumtotal.format='###,##0.00'", "sumtotal.format", "###,##0.00"},
      {"datawindow.print.preview=yes", "datawindow.print.preview", "yes"},
      {"p_name.x=100 p_name.y=200 p_name.width=300 p_name.height=40",
       "p_name.x p_name.y p_name.width p_name.height", "100\n200\n300\n40"},
      {"p_name.tabsequence=0", "p_name.tabsequence", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modify);
    EXPECT_EQ(dw.Modify(c.modify), "");
    EXPECT_EQ(dw.Describe(c.describe), c.expected);
  }
  // The datawindow.print.preview=yes case shows up in print_preview().
  EXPECT_TRUE(dw.print_preview());
  // The edit mask changes only the text shown: 10.5 is displayed as 10.50 while the stored decimal
  // stays 10.5.
  EXPECT_EQ(dw.display_text(1, "p_total"), "10.50");
  EXPECT_EQ(dw.GetItemDecimal(1, "p_total"), Value(*rt::Decimal::parse("10.5")));  // the value is untouched
  // sumtotal adds three rows of 10.5 to get 31.5, and its new format shows it with two places.
  EXPECT_EQ(dw.display_text(1, "sumtotal"), "31.50");
}

TEST_F(DataWindowTest, RefusedModifyChangesNothing) {
  // Before any Modify: p_id.x is 10, protect is 0, p_1.filename has no value ("?"), and the label
  // has its definition text.
  const std::string before = dw.Describe("p_id.x p_id.protect p_1.filename p_id_t.text");
  EXPECT_EQ(before, "10\n0\n?\n资产编号");
  // Each string must be refused as a whole. Even where a good modification such as p_id.x=50 comes
  // before the bad one, the Describe afterwards must equal before, so nothing is applied in part.
  for (const char* bad : {
           "p_name_t_t.pen.color='255'",             // an object the definition lacks
           "p_id.x=50 p_id.nosuch=1",                // an unknown attribute after a good one
           "p_id.x=50 nosuch.x=1",                   // an unknown object after a good one
           "p_id.x=abc",                             // a value of the wrong kind
           "p_id.protect=1 p_1.filename='open",      // an unclosed quote
           "p_id.x 50",                              // no '='
           "p_id.type=text",                         // a read-only attribute
           "p_id.x=5 p_id_t.text='a'b'",             // a stray quote
           "",
       }) {
    SCOPED_TRACE(bad);
    std::string error = dw.Modify(bad);
    EXPECT_FALSE(error.empty());
    // rfind with position 0 returning 0 checks that the error text begins with the prefix.
    EXPECT_EQ(error.rfind("Line 1 Column ", 0), 0u);
    EXPECT_EQ(dw.Describe("p_id.x p_id.protect p_1.filename p_id_t.text"), before);
  }
}

// The values hold quotes and tildes. Once passed through quote_modify_value they must read back
// whole inside either kind of quote, and p_id.visible must stay 1, so the embedded
// "p_id.visible=0" never runs as a modification of its own.
TEST_F(DataWindowTest, QuotedValueCannotEndItselfOrAddAModification) {
  for (const std::string& hostile : {std::string("x' p_id.visible=0 p_id_t.text='y"),
                                    std::string("x\" p_id.visible=0 \""), std::string("a~' p_id.visible=0"),
                                    std::string("~"), std::string("公司'名\"称~~")}) {
    SCOPED_TRACE(hostile);
    for (char quote : {'\'', '"'}) {
      std::string text = "p_id_t.text=" + std::string(1, quote) + rt::dw::quote_modify_value(hostile) +
                         std::string(1, quote);
      EXPECT_EQ(dw.Modify(text), "");
      EXPECT_EQ(dw.Describe("p_id_t.text"), hostile);
      EXPECT_EQ(dw.Describe("p_id.visible"), "1");
    }
    // set_attribute takes the raw value without Modify quoting, and get_attribute returns it
    // unchanged.
    EXPECT_EQ(dw.set_attribute("p_1", "filename", hostile), "");
    EXPECT_EQ(dw.get_attribute("p_1", "filename"), hostile);
  }
}

TEST_F(DataWindowTest, DescribeAnswersAsTheRuntimeDoes) {
  // Describe answers "!" for an object or attribute the definition lacks and "?" for an attribute
  // that has no value.
  EXPECT_EQ(dw.Describe("p_1.type"), "bitmap");
  EXPECT_EQ(dw.Describe("p_2.type"), "!");  // what f_check_column tests
  // sort has no place on the form and tab order 0, yet Describe still reports it as a column.
  EXPECT_EQ(dw.Describe("sort.type"), "column");  // a column without a place still exists
  EXPECT_EQ(dw.Describe("p_id.coltype p_total.coltype p_qty.coltype"), "char(20)\ndecimal(6)\nlong");
  EXPECT_EQ(dw.Describe("p_id.nosuch"), "!");
  EXPECT_EQ(dw.Describe("p_1.filename"), "?");
  EXPECT_EQ(dw.Describe("p_kind.dddw.name p_kind.dddw.displaycolumn"), "d_test_kind\nkname");
  EXPECT_EQ(dw.Describe("datawindow.table.updatetable"), "t_asset");
  // Evaluate with row 0 sums over all rows: 1+2+3 = 6. With row 2, getrow() is 2, so the result is
  // 20.
  EXPECT_EQ(dw.Describe("Evaluate('sum(p_qty for all)', 0)"), "6");
  EXPECT_EQ(dw.Describe("evaluate('getrow() * 10', 2)"), "20");
  EXPECT_TRUE(dw.has_object("p_1"));
  // has_object ignores letter case: "P_ID" finds p_id.
  EXPECT_TRUE(dw.has_object("P_ID"));
  EXPECT_FALSE(dw.has_object("p_id_t_t"));
  // get_attribute takes a single attribute; a space-separated list answers "!".
  EXPECT_EQ(dw.get_attribute("p_id", "x y"), "!");
}

TEST_F(DataWindowTest, AttributeExpressionsAreEvaluatedPerRow) {
  // p_id's background color differs between row 1 and row 2, so the definition's expression is
  // evaluated row by row. The row 2 value is built from the bytes 245, 251 and 254, with the first
  // in the lowest byte.
  EXPECT_EQ(dw.attribute_value("p_id", "background.color", 1).to_long(), 16777215);
  EXPECT_EQ(dw.attribute_value("p_id", "background.color", 2).to_long(), 245 + 251 * 256 + 254 * 65536);
  // The quoted value carries an expression after ~t. For row 1, p_qty is 1 and not > 1, so the
  // color is 0; for row 3, p_qty is 3, so it is 255.
  ASSERT_EQ(dw.Modify("p_qty.color='0~tif(p_qty > 1, 255, 0)'"), "");
  EXPECT_EQ(dw.attribute_value("p_qty", "color", 1).to_long(), 0);
  EXPECT_EQ(dw.attribute_value("p_qty", "color", 3).to_long(), 255);
  // Describe returns the expression form in double quotes, with its ~t kept as written.
  EXPECT_EQ(dw.Describe("p_qty.color"), "\"0~tif(p_qty > 1, 255, 0)\"");
  ASSERT_EQ(dw.Modify("p_qty.color=65280"), "");  // a plain value drops the expression
  EXPECT_EQ(dw.attribute_value("p_qty", "color", 3).to_long(), 65280);
  // An expression cut short is refused with an error text rather than stored.
  EXPECT_FALSE(dw.Modify("p_qty.color='0~tif(p_qty >'").empty());
}

// The handler calls AcceptText itself. That inner call must return 1 without raising itemchanged a
// second time, and the typed value must already be in the row when the handler reads it.
TEST_F(DataWindowTest, AcceptTextRaisesItemchangedOnceAndNotAgainInside) {
  std::vector<std::string> seen;
  Value inside;
  dw.on("itemchanged", [&](const EventArgs& a) {
    // itemchanged arguments: long 0 is the row, text 1 is the column name, text 2 is the new text.
    seen.push_back(std::to_string(a.long_at(0)) + ":" + a.text_at(1) + "=" + a.text_at(2));
    EXPECT_EQ(dw.AcceptText(), 1);  // the form accepts the edit itself
    inside = dw.GetItemString(a.long_at(0), "p_name");
    return 0;
  });
  // user_set_cell and user_edit play the user. The typed text stays pending, as GetText shows,
  // until AcceptText stores it.
  ASSERT_EQ(dw.user_set_cell(2, "p_name"), 1);
  ASSERT_EQ(dw.user_edit("新名称"), 1);
  EXPECT_EQ(dw.GetText(), "新名称");
  EXPECT_EQ(dw.AcceptText(), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"2:p_name=新名称"}));
  EXPECT_EQ(inside.to_text(), "新名称");
  EXPECT_EQ(dw.GetItemString(2, "p_name").to_text(), "新名称");
  EXPECT_EQ(dw.GetItemStatus(2, "p_name"), DwItemStatus::DataModified);
  // With nothing pending, AcceptText raises no event, and a script's SetItem raises none either,
  // so seen keeps its single entry.
  EXPECT_EQ(dw.AcceptText(), 1);  // nothing pending: no event
  dw.SetItem(1, "p_name", "by script");
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(DataWindowTest, RejectedOrInvalidEditLeavesTheValue) {
  long changed = 0, errors = 0;
  // Returning 1 from itemchanged rejects the value: AcceptText gives -1, the cell stays null and
  // the text stays pending.
  dw.on("itemchanged", [&](const EventArgs& a) {
    ++changed;
    return a.text_at(2) == "refuse" ? 1 : 0;
  });
  dw.on("itemerror", [&] { ++errors; });
  ASSERT_EQ(dw.user_set_cell(1, "p_name"), 1);
  dw.user_edit("refuse");
  EXPECT_EQ(dw.AcceptText(), -1);
  EXPECT_TRUE(dw.GetItemString(1, "p_name").is_null());
  EXPECT_TRUE(dw.has_pending_edit());

  // Empty text is accepted for p_name, which also clears the pending edit before the cell moves.
  dw.user_edit("");
  EXPECT_EQ(dw.AcceptText(), 1);
  ASSERT_EQ(dw.user_set_cell(1, "p_qty"), 1);
  // p_qty holds a long: letters, a fraction and trailing letters are each refused, raising
  // itemerror three times. "1,234" with a thousands separator is accepted as 1234.
  for (const char* bad : {"abc", "1.5", "12x"}) {
    dw.user_edit(bad);
    EXPECT_EQ(dw.AcceptText(), -1) << bad;
  }
  EXPECT_EQ(errors, 3);
  EXPECT_EQ(dw.GetItemNumber(1, "p_qty").to_long(), 1);
  dw.user_edit("1,234");
  EXPECT_EQ(dw.AcceptText(), 1);
  EXPECT_EQ(dw.GetItemNumber(1, "p_qty").to_long(), 1234);

  // The field's byte limit counts GBK bytes: 10 Chinese characters fill 20,
  // and the field refuses what goes beyond.
  ASSERT_EQ(dw.user_set_cell(1, "p_id"), 1);
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "资";
  // Typing is checked as it happens: user_edit returns -1 for the twenty-first byte and keeps the
  // earlier text. SetText, by contrast, is checked only at AcceptText, which raises the fourth
  // itemerror.
  EXPECT_EQ(dw.user_edit(ten), 1);
  EXPECT_EQ(dw.user_edit(ten + "a"), -1);
  EXPECT_EQ(dw.GetText(), ten);
  EXPECT_EQ(dw.AcceptText(), 1);
  EXPECT_EQ(dw.GetItemString(1, "p_id").to_text(), ten);
  // A script's text is checked when accepted.
  dw.SetText(ten + "a");
  EXPECT_EQ(dw.AcceptText(), -1);
  EXPECT_EQ(errors, 4);
}

TEST_F(DataWindowTest, AValueTheColumnCannotHoldIsToldByColumnAndValueAndKeptForCorrection) {
  // ScriptedUi records messages instead of showing them. Each refused case must leave exactly one
  // message, and the test compares its first line.
  rt::ScriptedUi& ui = app.scripted_ui();
  // A date edit mask makes p_name parse dates: 2023-02-30 is refused, and 2024-2-9 is stored
  // padded as 2024-02-09. Its message names the column by the text 资产名称 rather than p_name.
  ASSERT_EQ(dw.set_attribute("p_name", "editmask.mask", "yyyy-mm-dd"), "");  // a date column
  struct Case {
    const char* column;
    const char* typed;
    const char* stored;   // null: refused
    const char* message;  // its first line
  };
  const Case cases[] = {
      {"p_qty", "abc", nullptr, "“p_qty”不能取值“abc”：请输入整数。"},
      {"p_total", "12x", nullptr, "“p_total”不能取值“12x”：请输入数字。"},
      {"p_name", "2023-02-30", nullptr, "“资产名称”不能取值“2023-02-30”：请输入存在的日期，如 2024-03-01。"},
      {"p_name", "2024-2-9", "2024-02-09", nullptr},
      {"p_qty", "12", "12", nullptr},
      // A long holds 64 bits: one more is refused, never stored clamped.
      {"p_qty", "9223372036854775807", "9223372036854775807", nullptr},
      {"p_qty", "-9223372036854775808", "-9223372036854775808", nullptr},
      {"p_qty", "9223372036854775808", nullptr, "“p_qty”不能取值“9223372036854775808”：请输入整数。"},
      {"p_qty", "-9223372036854775809", nullptr, "“p_qty”不能取值“-9223372036854775809”：请输入整数。"},
  };
  for (const Case& c : cases) {
    ui.clear_calls();
    ASSERT_EQ(dw.user_set_cell(1, c.column), 1) << c.typed;
    // The old text is read before typing so that the cancel step can be checked against it.
    const std::string before = dw.GetItem(1, c.column).to_text();
    ASSERT_EQ(dw.user_edit(c.typed), 1);
    if (c.stored != nullptr) {
      EXPECT_EQ(dw.AcceptText(), 1) << c.typed;
      EXPECT_EQ(dw.GetItem(1, c.column).to_text(), c.stored);
      EXPECT_TRUE(ui.messages().empty()) << c.typed;
      continue;
    }
    EXPECT_EQ(dw.AcceptText(), -1) << c.typed;
    const std::vector<std::string> told = ui.messages();
    ASSERT_EQ(told.size(), 1u) << c.typed;
    // Only the part up to the first '\n' is compared.
    EXPECT_EQ(told[0].substr(0, told[0].find('\n')), c.message);
    // Nothing reached the row; the typed text waits to be corrected.
    EXPECT_EQ(dw.GetItem(1, c.column).to_text(), before);
    EXPECT_TRUE(dw.has_pending_edit());
    EXPECT_EQ(dw.GetText(), c.typed);
    // Esc: the old value again, nothing pending.
    dw.user_cancel_edit();
    EXPECT_FALSE(dw.has_pending_edit());
    EXPECT_EQ(dw.GetText(), before);
  }
  // A script's value beyond a long is refused as well.
  EXPECT_EQ(dw.SetItem(1, "p_qty", rt::Value("9223372036854775808")), -1);
  EXPECT_EQ(dw.SetItem(1, "p_qty", rt::Value(rt::Decimal::parse("-9223372036854775809").value())), -1);
  EXPECT_EQ(dw.GetItem(1, "p_qty").to_text(), "-9223372036854775808");

  // A script that answers for the value keeps the user's box away.
  ui.clear_calls();
  // An itemerror handler that returns 1 stops the message; AcceptText still refuses with -1.
  dw.on("itemerror", [] { return 1; });
  ASSERT_EQ(dw.user_set_cell(1, "p_qty"), 1);
  dw.user_edit("x");
  EXPECT_EQ(dw.AcceptText(), -1);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(DataWindowTest, ProtectedAndTabOrderZeroCellsTakeNoTyping) {
  // protect=1 makes user_edit return -1. SetColumn to sort fails because its tab order is 0, so
  // the current column stays p_name.
  ASSERT_EQ(dw.Modify("p_name.protect=1"), "");
  ASSERT_EQ(dw.user_set_cell(1, "p_name"), 1);
  EXPECT_EQ(dw.user_edit("x"), -1);
  EXPECT_EQ(dw.SetColumn("sort"), -1);  // tab order 0
  EXPECT_EQ(dw.GetColumnName(), "p_name");
}

// p_state stores the data value of its code table and shows the display value. user_choose accepts
// either the display text 已修好, storing "1", or the data value "0".
TEST_F(DataWindowTest, CodeTablesStoreTheDataValue) {
  dw.DataObject = "d_test_record";
  long row = dw.InsertRow(0);
  EXPECT_EQ(dw.GetItemString(row, "p_state").to_text(), "0");  // the initial value
  EXPECT_EQ(dw.display_text(row, "p_state"), "维修中");
  EXPECT_EQ(dw.user_choose(row, "p_state", "已修好"), 1);
  EXPECT_EQ(dw.GetItemString(row, "p_state").to_text(), "1");
  EXPECT_EQ(dw.user_choose(row, "p_state", "0"), 1);
  EXPECT_EQ(dw.GetItemString(row, "p_state").to_text(), "0");
}

TEST_F(DataWindowTest, MouseEventsCarryRowAndObjectAndMoveTheCurrentRow) {
  std::vector<std::string> seen;
  for (const char* ev : {"clicked", "doubleclicked", "rbuttondown"})
    dw.on(ev, [&seen, ev](const EventArgs& a) {
      // Mouse event arguments: long 2 is the row and text 3 is the object name.
      seen.push_back(std::string(ev) + ":" + std::to_string(a.long_at(2)) + ":" + a.text_at(3));
    });
  std::vector<long> focus;
  dw.on("rowfocuschanged", [&](const EventArgs& a) { focus.push_back(a.long_at(0)); });
  EXPECT_EQ(dw.GetRow(), 1);
  dw.user_clicked(3, "p_name");
  dw.user_doubleclicked(0, "p_id_t");
  dw.user_rbuttondown(2, "p_id");
  EXPECT_EQ(seen, (std::vector<std::string>{"clicked:3:p_name", "doubleclicked:0:p_id_t", "rbuttondown:2:p_id"}));
  EXPECT_EQ(dw.GetRow(), 3);
  // Only the click on row 3 moved the current row and raised rowfocuschanged. The doubleclick on
  // row 0 and the right press on row 2 left it at 3.
  EXPECT_EQ(focus, (std::vector<long>{3}));
  // Scrolling to row 0 lands on row 1.
  dw.ScrollToRow(0);  // the module passes 0 for a press outside the rows
  EXPECT_EQ(dw.GetRow(), 1);
  // Row 0 stands for every row, and GetSelectedRow(n) gives the first selected row after n, or 0
  // when there is none. After clearing all and selecting row 2, nothing is selected after row 2.
  dw.SelectRow(0, true);
  EXPECT_EQ(dw.GetSelectedRow(0), 1);
  dw.SelectRow(0, false);
  dw.SelectRow(2, true);
  EXPECT_EQ(dw.GetSelectedRow(0), 2);
  EXPECT_EQ(dw.GetSelectedRow(2), 0);
}

TEST_F(DataWindowTest, SwitchingDataObjectRebuildsTheBuffersAndTellsObservers) {
  struct Watch : rt::DataViewObserver {
    const DataWindow* view = nullptr;
    int resets = 0, inserted = 0, attributes = 0;
    std::string name_at_reset;  // what an observer reads when told of the switch
    // The observer reads DataObject while it is told of the reset, which checks that the new name
    // is already in place by then.
    void view_reset() override {
      ++resets;
      name_at_reset = view->DataObject.get();
    }
    void rows_inserted(long, long count) override { inserted += static_cast<int>(count); }
    void attribute_changed(std::string_view, std::string_view) override { ++attributes; }
  } watch;
  watch.view = &dw;
  dw.add_observer(&watch);
  // The counts expected later come from here: one insert, and two attribute changes from the
  // Modify of x and y.
  dw.InsertRow(0);
  dw.Modify("p_id.x=1 p_id.y=2");
  dw.DataObject = "d_test_record";
  EXPECT_EQ(static_cast<const std::string&>(dw.DataObject), "d_test_record");
  EXPECT_EQ(watch.name_at_reset, "d_test_record");
  EXPECT_EQ(dw.RowCount(), 0);
  EXPECT_EQ(dw.column_count(), 5);
  // The new definition replaces the rows, the 5 columns and the objects: p_id no longer exists.
  EXPECT_EQ(dw.Describe("p_id.type"), "!");
  EXPECT_EQ(dw.Retrieve("A1"), -1);  // the transaction goes with the old definition
  EXPECT_EQ(watch.inserted, 1);
  EXPECT_EQ(watch.attributes, 2);
  EXPECT_GE(watch.resets, 1);
  // A name with no registered definition leaves the window without one, and InsertRow then fails
  // with -1.
  dw.DataObject = "d_no_such";
  EXPECT_FALSE(dw.has_definition());
  EXPECT_EQ(dw.InsertRow(0), -1);
  // watch is a local that dies before the fixture's dw, so it is removed here to leave dw holding
  // no pointer to it.
  dw.remove_observer(&watch);
}

}  // namespace
