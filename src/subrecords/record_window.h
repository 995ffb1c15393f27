// The record window frame: what the windows that enter one record of an
// asset share (accessories, documents, changes, repairs, loans). On the left
// the read-only asset header `dw_info`, on the right the entry form `dw_1`,
// below them "保存" `cb_save` and "关闭" `cb_exit`, and `cb_2` "关闭(&E)"
// outside the visible area as the default and cancel button.
//
// States: the mode is chosen once in `open` by the parameter's li_row (above
// 0: edit that record; 0, negative or null: a new record with the member's
// defaults) and never changes. The form holds the one row (none when the
// record was gone before the window opened) until a save succeeds, which
// always closes the window.
//
// The save is all or nothing. It first reads locked, in its own transaction,
// what the record is written under. A new record goes in under the window's
// asset number, so the asset is read (a record never outlives its asset: one
// that another user deleted or renumbered meanwhile is refused with
// "该资产不存在了", nothing written). A stored record is updated by its id
// whatever number its asset now has (a renumbering is no edit of the record),
// so its own row is read by that id, also when nothing in the form changed
// (and no statement would otherwise run). When another user deleted it, a
// save with something to write (a typed value, a chosen file) is refused
// with "该记录已被其他用户修改，请关闭后重新打开", nothing written and the
// entries kept; a save with nothing to write loses nothing, so it writes
// nothing and closes as any save does. Either way the page list is read
// again, so that the gone row leaves it and the same save is not tried over
// it again. A member that writes under the asset's number on an edit too
// locks the asset as well. Then what the member checks of the stored record
// before anything is written (the documents window: the stored content as
// read), the form's Update, what the member stores with the record, and the
// COMMIT are each checked; a failure of any step rolls back, shows "保存失败"
// (or the step's own text) and keeps the window open with what the user
// entered. A stored record is written only as the window read it: when
// another user changed it since, the save writes nothing and says
// "该记录已被其他用户修改，请关闭后重新打开". The form's rows then count as not
// yet saved again (the transaction tells the form of the rollback), so a
// retried save writes the record once. After the COMMIT the frame re-retrieves
// its own page's list on the register sheet with the window's own asset
// number, when a register sheet is open, and closes: a window never saves a
// row twice, and the next one opened on the record reads it as stored.
//
// A member window sets its shape (title, sizes, form, page list), its
// defaults of a new record and its own events; the frame's controls and
// scripts stay as they are.
#pragma once

#include <string>
#include <string_view>

#include "host/controls/host_controls.h"
#include "host/frame/w_windows_ancestor.h"
#include "runtime/dataview/datawindow.h"
#include "shared/asset_rules.h"
#include "shared/str_product.h"

namespace subrecords {

// What a save says when a step fails, and when the stored record is no
// longer as the window read it.
inline constexpr const char* kSaveFailed = "保存失败";
using fa::kRecordChangedByOther;

// The buttons every record window has: its save button `cb_save` (text
// `save_text`), the closing button `cb_exit`, both on the line `y`, and the
// unseen `cb_2` that gives the window its default and cancel keys.
struct RecordButtons {
  host::uo_xpbutton* save;
  host::uo_xpbutton* close;  // cb_2
  host::uo_xpbutton* exit;
};
RecordButtons add_record_buttons(rt::Window& window, const char* save_text, long save_x, long exit_x, long y);

// Where a member differs from the frame.
struct RecordShape {
  const char* title;
  long width;
  long height;
  long body_height;  // dw_info and dw_1
  long buttons_y;    // cb_save and cb_exit
  const char* form;  // the entry form's definition
  long form_width;
  const char* page;  // the pane's page that lists these records
  const char* list;  // that page's list
};

class w_record_window : public host::w_windows_ancestor {
 public:
  // The window's copy of its parameter: p_id the asset, li_row the record.
  fa::str_product is_str_product;

  rt::DataWindow* dw_info = nullptr;
  host::uo_xpbutton* cb_save = nullptr;
  host::uo_xpbutton* cb_2 = nullptr;
  host::uo_xpbutton* cb_exit = nullptr;
  host::u_dw_free* dw_1 = nullptr;

  // Event scripts.
  void open_event();
  virtual void cb_save_clicked();
  void ue_color_change(long al_new_bck_color);
  void ue_dwset1();

 protected:
  explicit w_record_window(const RecordShape& shape);

  // Creates the frame's controls and wires their events; a member adds its
  // own controls and events after it.
  void create_frame();

  // Row 1 of a new record has just been inserted: the member's defaults.
  virtual void fill_new_record() = 0;
  // Whether the window was opened on a stored record (li_row above 0)
  // rather than for a new one.
  bool opened_on_stored_record() const;

  // Save steps the members share.
  // Takes the value being typed into the row; false (the user has been told,
  // the value stays on screen to be corrected) when the form refuses it.
  bool accept_input();
  // Locks what the record is written under for the save under way: a new
  // record goes in under the asset's number, so the asset (lock_asset); a
  // stored one is updated by its id, so its own row (lock_record), whatever
  // number it now carries. False (rolled back, the user told) when it is gone.
  bool lock_for_save();
  // Locks the window's asset for the save under way: false (rolled back, the
  // user told) when it is no longer stored, with `gone_message`, or cannot be
  // read. A stored record whose asset is gone went with it: the page list is
  // then read again without it.
  bool lock_asset(const char* gone_message = fa::kAssetGone);
  // Reads the stored record the window edits, by its id, locked for the save
  // under way, also when the form holds no change. When another user deleted
  // it since, a save with nothing to write goes on (and writes nothing);
  // otherwise false (rolled back, the user told with kRecordChangedByOther,
  // the page list read again without the row). False (rolled back, the user
  // told) when it cannot be read.
  bool lock_record();
  // Whether the save has anything of the user's to write: a value typed or
  // chosen into the form.
  virtual bool has_something_to_write() const;
  // What the member checks of the stored record under the save's lock,
  // before anything is written: false (rolled back, the user told) when it
  // no longer holds as the window read it.
  virtual bool check_with_record() { return true; }
  // Writes the form's row: false (rolled back, the user told) when the
  // Update fails, in particular when the stored record is no longer as read.
  bool update_form();
  // What the member stores with the record in the save's transaction, after
  // the form's row: false (rolled back, the user told) when it cannot.
  virtual bool write_with_record() { return true; }
  // Rolls the transaction back and tells the user; the window stays open.
  void save_failed(std::string_view message, bool warning = false);
  // Re-retrieves the frame's page list on the register sheet, when one is open.
  void refresh_page_list();

  // The date columns: a click reads the column's text in row 1, refuses a
  // text that is not a date, and otherwise lets the date picker change it.
  void pick_date(const std::string& column);

 private:
  RecordShape shape_;
};

// Narrows the employee drop-down of `person_column` to the employees of the
// department `data` (blanks around it removed), as a department chosen on a
// form does; the name is compared as a value, whatever characters it holds.
void filter_persons_by_department(rt::DataView& form, const std::string& person_column, const std::string& data);

}  // namespace subrecords
