// The data-view control's events and the user's input (see datawindow.h).
#include "runtime/dataview/datawindow.h"

#include "runtime/builtins/builtins.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/dataview/expression.h"
#include "runtime/dataview/format.h"
#include "runtime/values/gbk.h"

namespace rt {

namespace {

// Title of the message box that raise_itemerror shows when no script answers.
constexpr const char* kRefusalTitle = "输入错误";

// An event's answer where only some values mean something: a missing event
// or a failed script counts as the default 0.
long answer(long result, std::initializer_list<long> meaningful) {
  // Example: an answer of 3 where only {1, 2} count gives 0, and an answer of 2 stays 2.
  for (long m : meaningful)
    if (result == m) return result;
  return 0;
}

}  // namespace

DataWindow::DataWindow() { set_class_name("datawindow"); }

// Delegates first so the class name is set before the data object loads.
DataWindow::DataWindow(std::string_view data_object) : DataWindow() { SetDataObject(data_object); }

bool DataWindow::can_edit(long row, const ColumnRef& col) const {
  int c = column_index(col);
  // The bounds are checked first so the index into layout().columns below is valid.
  if (c < 0 || row < 1 || row > RowCount() || !Enabled) return false;
  const dw::Column& column = layout().columns[static_cast<size_t>(c)];
  if (column.tab_order <= 0 || column.edit.display_only) return false;
  if (readonly()) return false;
  // Protect is evaluated for this row, so an expression can protect some rows and leave others
  // editable.
  Value protect = attribute_value(column.name, "protect", row);
  return !dw::is_true(protect);
}

long DataWindow::raise_mouse(std::string_view event, long row, std::string_view object, long x, long y) {
  if (!has_event(event)) return 0;
  // The arguments follow the event's order: x, y, row, object. Without a script the answer is 0.
  return TriggerEvent(event, {Value(x), Value(y), Value(row), Value(std::string(object))});
}

long DataWindow::user_clicked(long row, std::string_view object, long xpos, long ypos) {
  // An unreachable control raises no event and moves no focus.
  if (!is_reachable()) return -1;
  long r = raise_mouse("clicked", row, object, xpos, ypos);
  // A script answering 1 keeps the focus where it is. A click on a column that has a tab stop
  // moves to that cell, passing column c + 1 because column numbers start at 1. A click on any
  // other object of a row only changes the row.
  if (r != 1 && row >= 1 && row <= RowCount()) {
    int c = column_index(ColumnRef(object));
    if (c >= 0 && layout().columns[static_cast<size_t>(c)].tab_order > 0) user_set_cell(row, ColumnRef(c + 1));
    else if (row != GetRow()) SetRow(row);
  }
  return r;
}

long DataWindow::user_doubleclicked(long row, std::string_view object, long xpos, long ypos) {
  if (!is_reachable()) return -1;
  return raise_mouse("doubleclicked", row, object, xpos, ypos);
}

long DataWindow::user_rbuttondown(long row, std::string_view object, long xpos, long ypos) {
  if (!is_reachable()) return -1;
  return raise_mouse("rbuttondown", row, object, xpos, ypos);
}

int DataWindow::user_set_cell(long row, const ColumnRef& col) {
  // Staying in the cell leaves a pending text pending (the user goes on
  // correcting it); moving on accepts it first.
  if (row == GetRow() && column_index(col) + 1 == GetColumn()) return 1;
  // The pending text is accepted before the row changes, so it is validated against the row it was
  // typed in. If it is refused, the focus stays put.
  if (has_pending_edit() && AcceptText() != 1) return -1;
  if (row != GetRow() && SetRow(row) != 1) return -1;
  if (column_index(col) + 1 != GetColumn()) return SetColumn(col);
  return 1;
}

int DataWindow::user_edit(std::string_view text) {
  if (!can_edit(GetRow(), ColumnRef(GetColumn()))) return -1;
  // The field takes no more than its limit: a character beyond it is refused.
  const dw::Column& column = layout().columns[static_cast<size_t>(GetColumn() - 1)];
  // The limit is counted in GBK bytes. With a limit of 4, two Chinese characters fit, but two
  // Chinese characters plus one letter (5 bytes) do not.
  if (column.edit.limit > 0 && gbk_length(text) > column.edit.limit) return -1;
  if (SetText(text) != 1) return -1;
  // editchanged fires only after SetText succeeds, and it receives the whole text typed so far.
  if (has_event("editchanged"))
    TriggerEvent("editchanged", {Value(GetRow()), Value(GetColumnName()), Value(std::string(text))});
  return 1;
}

int DataWindow::user_choose(long row, const ColumnRef& col, std::string_view data) {
  // The focus moves first, so can_edit checks the chosen cell. The value then goes through
  // AcceptText, with itemchanged and itemerror just as for typed text.
  if (user_set_cell(row, col) != 1) return -1;
  if (!can_edit(row, col)) return -1;
  if (SetText(data) != 1) return -1;
  return AcceptText();
}

long DataWindow::user_key(long key, long keyflags) {
  if (!is_reachable()) return -1;
  long r = 0;
  if (has_event("key")) r = TriggerEvent("key", {Value(key), Value(keyflags)});
  // When both scripts exist, both run and ue_key's answer replaces key's.
  if (has_event("ue_key")) r = TriggerEvent("ue_key", {Value(key), Value(keyflags)});
  return r;
}

void DataWindow::user_losefocus() {
  // The result of AcceptText is ignored. losefocus is raised even when the pending text was
  // refused and stays pending.
  if (has_pending_edit()) AcceptText();
  if (has_event("losefocus")) TriggerEvent("losefocus");
}

void DataWindow::user_getfocus() {
  if (has_event("getfocus")) TriggerEvent("getfocus");
}

long DataWindow::raise_itemchanged(long row, const std::string& column, const std::string& text) {
  if (!has_event("itemchanged")) return 0;
  // Only 1 and 2 pass through; any other answer counts as 0.
  return answer(TriggerEvent("itemchanged", {Value(row), Value(column), Value(text)}), {1, 2});
}

long DataWindow::raise_itemerror(long row, const std::string& column, const std::string& text) {
  // Answers other than 1, 2 and 3 count as 0, like a missing script.
  long result = 0;
  if (has_event("itemerror"))
    result = answer(TriggerEvent("itemerror", {Value(row), Value(column), Value(text)}), {1, 2, 3});
  // No script answered for the value: it is refused with a word to the user.
  if (result == 0) MessageBox(kRefusalTitle, refusal_text(column, text), icon::Exclamation);
  return result;
}

std::string DataWindow::refusal_text(const std::string& column, const std::string& text) const {
  // The column as the user knows it: the text labelled "<column>_t" in the
  // layout (a grid's header, a form's label), without its colon.
  std::string caption = column;
  if (const dw::Object* label = layout().find_object(column + "_t");
      label != nullptr && label->kind == dw::ObjectKind::Text) {
    // Example: a label "price_t" with text " Price: " trims to "Price:" and becomes "Price". The
    // full-width colon is tested first, then the ASCII one. A label that is blank after this
    // leaves the column name as the caption.
    std::string t = Trim(label->text);
    for (std::string_view colon : {"：", ":"})
      if (t.size() >= colon.size() && t.compare(t.size() - colon.size(), colon.size(), colon) == 0)
        t = Trim(t.substr(0, t.size() - colon.size()));
    if (!t.empty()) caption = t;
  }
  std::string reason;
  if (const int c = column_index(ColumnRef(column)); c >= 0) {
    const dw::Column& col = layout().columns[static_cast<size_t>(c)];
    // The first matching case gives the reason. A column not found in the layout gets an empty
    // reason.
    if (Trim(text).empty() && col.edit.required) reason = "不能为空";
    else if (col.type == dw::ColumnType::Long) reason = "请输入整数";
    else if (col.type == dw::ColumnType::Decimal) reason = "请输入数字";
    else if (dw::is_date_mask(col.edit.mask)) reason = "请输入存在的日期，如 2024-03-01";
    else reason = "内容超出了长度";
  }
  // A pasted page of text is not repeated whole.
  const std::string shown = Len(text) > 60 ? Left(text, 60) + "…" : text;
  // The message names the caption and the shown text, gives the reason, and adds a second line
  // asking the user to correct the value or press Esc.
  return "“" + caption + "”不能取值“" + shown + "”：" + reason + "。\n请改正，或按 Esc 恢复原来的值。";
}

void DataWindow::raise_rowfocuschanged(long row) {
  if (has_event("rowfocuschanged")) TriggerEvent("rowfocuschanged", {Value(row)});
}

long DataWindow::raise_retrievestart() {
  if (!has_event("retrievestart")) return 0;
  // Only 1 and 2 pass through; any other answer counts as 0.
  return answer(TriggerEvent("retrievestart"), {1, 2});
}

void DataWindow::raise_retrieveend(long rows) {
  if (has_event("retrieveend")) TriggerEvent("retrieveend", {Value(rows)});
}

long DataWindow::raise_updatestart() {
  if (!has_event("updatestart")) return 0;
  // Only 1 passes through; any other answer counts as 0.
  return answer(TriggerEvent("updatestart"), {1});
}

void DataWindow::raise_updateend(long inserted, long updated, long deleted) {
  if (has_event("updateend")) TriggerEvent("updateend", {Value(inserted), Value(updated), Value(deleted)});
}

// The buffer argument is always 0 and the message argument is always empty.
void DataWindow::raise_dberror(long code, const std::string& sql, long row) {
  // The database's own message is never handed on; nothing is shown here.
  if (has_event("dberror"))
    TriggerEvent("dberror", {Value(code), Value(std::string()), Value(sql), Value(0), Value(row)});
}

// Observers of the DataObject property are told that the control now shows another definition.
void DataWindow::definition_changed() { notify_changed("DataObject"); }

}  // namespace rt
