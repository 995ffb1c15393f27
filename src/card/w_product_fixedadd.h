// The asset card `w_product_fixedadd` ("资产信息"): the modal window in which
// one asset of Product_fixed is entered or edited, with its computed value,
// residual value and rates, its photo, and steps through the register's list.
//
// The card is opened by class name with a fa::str_product: flag "new" (p_sort
// the default category) or the number of the asset to edit. Its form `dw_1`
// (d_product_fixedadd) holds at most one row, the asset.
//
// States of the form's row, and what moves between them:
//   new row      InsertRow at open in new mode; status New/NewModified.
//   stored row   a Retrieve (open in edit mode, a save, a step, the number
//                change); NotModified, DataModified once edited.
//   none         a Retrieve that found no asset (deleted meanwhile).
// A save (cb_save_clicked) writes a new row as an INSERT and a stored row as
// an UPDATE by its stored number and every value as read, and reloads it
// only once its commit succeeded; a failed statement or commit rolls back,
// and the row keeps the user's values and its pending status, so the next
// save writes them again.
//
// Invariants:
// - The card never gives a stored asset another number: a save that would
//   change a stored row's key is refused ("保存失败"); renumbering goes only
//   through w_product_fixedid_modi, which carries the number into every
//   table that holds it.
// - A save never writes over another user's change: a stored row that is no
//   longer as the form read it is not written, and a category the asset did
//   not have as read is written only while it is stored, locked until the
//   commit; either refusal is told and leaves the form as it is. A category
//   that vanished after it was stored for the asset stays as it is when the
//   user keeps it.
// - The mode is fixed at open: a new card stays a new card after a save or a
//   step (its rights and the duplicate warning stay). The number p_id is
//   locked whenever the form holds a stored asset: from the open in edit
//   mode, and in new mode once a save or a step has made the row a stored
//   one, which also shows the number-change button cb_5 as edit mode does.
//   So a new card never offers to type over a stored asset's number.
// - A photo is uploaded or deleted only for the asset the form holds or a
//   number no asset has yet: a typed number of another asset is refused with
//   "编号重复", so no card reaches another asset's photo.
// - A photo belongs to a stored asset only: on a card whose row is not
//   stored yet the chosen photo is kept with the card (pending_photo) and
//   stored with the asset's insert, in its transaction; the copy of path
//   mode and the photo server's copy follow only once that has committed.
//   A card closed or stepped unsaved stores nothing of it.
// - Photo files are named one-to-one from the asset number
//   (host::asset_file_name); the database and the photo server keep the number.
//
// Event scripts are the member functions below, one per event, each in the
// order of its steps; the photo's scripts live in card_photo.cpp, stepping in
// card_stepping.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/controls/host_controls.h"
#include "host/frame/w_windows_ancestor.h"
#include "host/services/chg_comm_dlg.h"
#include "runtime/values/value.h"
#include "shared/str_product.h"
#include "shared/asset_rules.h"

namespace card {

// The sheet whose list the card steps through and whose query its close
// button re-runs.
inline constexpr const char* kRegisterSheetKey = fa::kRegisterSheetKey;

enum class CardMode { Edit, New };

class w_product_fixedadd : public host::w_windows_ancestor {
 public:
  w_product_fixedadd();
  ~w_product_fixedadd() override;

  // Controls, in the order the window creates them.
  host::u_dw_free* dw_1 = nullptr;           // the asset form
  host::uo_xpbutton* cb_5 = nullptr;         // change the asset number; hidden in new mode
  host::uo_xpbutton* cb_2 = nullptr;         // pick the category
  host::uo_xpbutton* cb_addphoto = nullptr;  // 上传
  host::uo_xpbutton* cb_photo = nullptr;     // 放大
  host::uo_xpbutton* cb_del = nullptr;       // 删除 (the photo)
  host::uo_xpbutton* cb_4 = nullptr;         // 配置: form settings
  host::uo_xpbutton* cb_save = nullptr;      // 保存(&S)
  host::uo_xpbutton* cb_back = nullptr;      // 上一记录(&B)
  host::uo_xpbutton* cb_next = nullptr;      // 下一记录(&N)
  host::uo_xpbutton* cb_exit = nullptr;      // 关闭(&E), the cancel button
  host::uo_xpbutton* cb_add = nullptr;       // 保存新增(&R), never shown

  // Instance variables.
  CardMode flag = CardMode::Edit;  // New when opened for a new asset
  fa::str_product ls_product;      // the parameter as received
  std::unique_ptr<host::n_chgcommdlg> n_dlg;
  rt::Value ls_photopath;          // the path last read or stored in path mode

  // A photo chosen on a card whose asset is not stored yet, kept until the
  // save that inserts the asset stores it.
  struct PendingPhoto {
    std::string path;  // the chosen file
    rt::Blob bytes;    // its bytes (database mode)
  };
  std::optional<PendingPhoto> pending_photo;

  // Window functions.
  void wf_rate();
  void wf_showpic(const std::string& ls_id);

  // Event scripts.
  void open_event();
  void close_event();
  void ue_dwset1();
  void dw_1_constructor();
  long dw_1_itemchanged(long row, const std::string& column, const std::string& data);
  void dw_1_clicked(long row, const std::string& object);
  void cb_5_clicked();  // number change
  void cb_4_clicked();  // form settings
  void cb_2_clicked();  // category picker
  void cb_save_clicked();
  void cb_exit_clicked();
  void cb_next_clicked();
  void cb_back_clicked();
  void cb_addphoto_clicked();
  void cb_del_clicked();
  void cb_photo_clicked();

 private:
  // The connection probe before a save or a step: false (the user has been
  // told) when the connection is gone and cannot be made again.
  bool probe_connection();
  // Disables the buttons of a right the current user lacks.
  void apply_right(const char* right);
  // Protects p_id and shows it, with its label, in the lock colour.
  void lock_number();
  // Locks the number and shows cb_5 when the form holds a stored asset; run
  // after every save and step, since in new mode a save or a step is what
  // makes the row a stored one.
  void lock_number_once_stored();
  // The failure tail of a save: roll back, tell, keep the form as it is.
  void save_failed();
  // A save refused for what another user (or another window) changed: roll
  // back, tell `text`, keep the form as it is.
  void save_refused(const std::string& text);
  // Whether the save gives the asset a category other than the one it was
  // read with (a new asset's, or one the user picked), which must then still
  // be stored.
  bool takes_new_category(const rt::Value& category) const;
  // Whether the form's row is an asset as stored (not a new row).
  bool holds_stored_row() const;
  // Whether `number` is the number of a stored asset other than the one the
  // form holds: the photo commands refuse it. nullopt when the check itself
  // failed: they refuse then too, since the photo may be another asset's.
  std::optional<bool> names_another_asset(const rt::Value& number);
  // One step through the register's list: +1 next, -1 previous.
  void step(int direction);
  // Sets the picture of the form to a file.
  void show_picture(const std::string& file);
  // The upload in database and in path mode (cb_addphoto_clicked's step 5).
  void upload_to_database(const std::string& number);
  void upload_path(const std::string& number);
  // Keeps a photo chosen on a card whose asset is not stored yet.
  void keep_pending_photo(PendingPhoto photo);
  // The pending photo's part of a save that inserts the asset: its row,
  // written in the save's transaction before the commit (false when that
  // failed), and what follows the commit (the cache file, the copy of path
  // mode, the photo server's copy), told like an upload's failures.
  bool store_pending_photo(const std::string& number);
  void finish_pending_photo(const std::string& number);
};

}  // namespace card
