// The asset's photo on the card: showing it (wf_showpic), uploading,
// deleting, and the full-screen view (see w_product_fixedadd.h and
// photo_files.h).
//
// gs_photo chooses the storage: "0" the bytes in product_photo_fixed.photo
// (the internet edition, gs_softtype "1", sends them to the photo server
// instead), "1" only the picture file's path in product_photo_fixed.path,
// anything else no photos. Showing follows "softtype" of config.ini rather
// than gs_softtype. The table holds at most one row per asset, inserted by
// the first upload. An upload is stored before it is shown: its statements
// run in one transaction and count only once committed (the server's copy
// only on its answer "OK"), and only then are the cache file written and the
// picture changed; a failure rolls back, says so and keeps the old photo.
// Every statement binds the number, the path and the bytes; every path shown
// goes into the form quoted; the picture viewer is started with its
// arguments as a vector.
//
// A photo is written only under the number of a stored asset, while that
// asset is stored: the upload and the delete read its row locked first, in
// their own transaction, so that a photo never stays behind under a number
// that another user deleted or renumbered meanwhile ("该资产不存在了"), and
// look for the photo row only after that lock, so that of two users'
// uploads the later one replaces the first. A card whose asset is not stored
// yet keeps the chosen photo instead and stores it with the asset's insert
// (store_pending_photo, finish_pending_photo).

#include <string_view>

#include "card/photo_files.h"
#include "card/w_product_fixedadd.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/services/externals.h"
#include "host/services/file_names.h"
#include "runtime/builtins/builtins.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/builtins/regular_file.h"
#include "runtime/core/external_functions.h"
#include "runtime/dataview/modify_syntax.h"
#include "shared/asset_lock.h"
#include "shared/asset_rules.h"

namespace card {

namespace {

using host::sqlca;

constexpr long kDatabasePhotoLimit = 204800;
constexpr long kPathPhotoLimit = 1048576;

constexpr const char* kNumberEmpty = "编号不能为空！";
constexpr const char* kDuplicateNumber = "编号重复";
constexpr const char* kTooLargeForDatabase = "请勿上传超过200KB的图片，这样将会影响数据库的性能";
constexpr const char* kTooLargeForPath = "请勿上传超过1MB的图片，这样将无法显示！";
constexpr const char* kNotJpeg = "该文件不是标准的JPG，请用图像工具另存为JPG后再上传";
constexpr const char* kSourceMissing = "图片文件不存在";
constexpr const char* kDiskFull = "软件所在安装盘空间不够，请清理磁盘！";
constexpr const char* kOperationError = "操作错误";
constexpr const char* kNoDeleteOnline = "互联网版不能删除，请直接上传图片替换";
constexpr const char* kAskDelete = "确定删除图片吗？";
constexpr const char* kDeleteFailed = "删除图片失败";

bool database_mode() { return host::gs_photo == "0"; }
bool path_mode() { return host::gs_photo == "1"; }

std::string text_of(const rt::Value& v) { return v.is_null() ? std::string() : v.to_text(); }

// The stored path of the asset's photo; null when there is no row or no path.
rt::Value stored_path(const std::string& number) {
  rt::Value path;
  if (sqlca.SelectInto("select path from product_photo_fixed where p_id = ?", {number}, {&path}) != 0)
    return rt::Value();
  return path;
}

bool holds_a_path(const rt::Value& path) { return !path.is_null() && !rt::Trim(path.to_text()).empty(); }

// Writes the photo's bytes under the number, in the caller's transaction:
// over the stored row, or in a row of its own when the asset has none. The
// row is looked for only now, after the asset's lock, so that an upload that
// waited for another user's first photo replaces it.
bool write_bytes(const std::string& number, const rt::Blob& bytes) {
  constexpr std::string_view kWrite = "update product_photo_fixed set photo = ? where p_id = ?";
  if (sqlca.UpdateBlob(kWrite, bytes, {number}) != 0) return false;
  if (sqlca.SQLNRows > 0) return true;
  return sqlca.Execute("insert into product_photo_fixed (p_id) values (?)", {number}) == 0 &&
         sqlca.UpdateBlob(kWrite, bytes, {number}) == 0 && sqlca.SQLNRows > 0;
}

// Writes the picture file's path the same way.
bool write_path(const std::string& number, const std::string& path) {
  if (sqlca.Execute("update product_photo_fixed set path = ? where p_id = ?", {path, number}) != 0) return false;
  if (sqlca.SQLNRows > 0) return true;
  return sqlca.Execute("insert into product_photo_fixed (p_id, path) values (?, ?)", {number, path}) == 0 &&
         sqlca.SQLNRows > 0;
}

// Locks the stored asset whose photo the command writes, until its
// transaction ends; false (rolled back, the user told) when it is gone or
// cannot be read.
bool photo_owner_locked(const std::string& number, const char* unreadable) {
  const fa::AssetLock asset = fa::lock_asset(sqlca, number);
  if (asset == fa::AssetLock::Held) return true;
  sqlca.Rollback();
  if (asset == fa::AssetLock::Gone) {
    host::f_showwarn(fa::kAssetGone);
  } else {
    host::f_showerror(unreadable);
  }
  return false;
}

// The path-mode copy of the chosen file; false when it failed, told.
bool copy_picture(const std::string& path, const std::string& number) {
  if (!rt::DirectoryExists(photo_copy_folder())) rt::CreateDirectory(photo_copy_folder());
  const int copied = rt::FileCopy(path, photo_copy_file(number), true);
  if (copied == 1) return true;
  if (copied == -1) {
    host::f_showerror(kSourceMissing);
  } else if (copied == -2) {
    host::f_showerror(kDiskFull);
  } else {
    host::f_showwarn(kOperationError);
  }
  return false;
}

// The photo server's copy: true on its answer "OK"; otherwise the answer is
// told.
bool send_to_server(const std::string& number, const rt::Blob& bytes) {
  const std::string answer = host::gl_load.uf_uppic(host::gs_softusername, number + ".jpg", bytes,
                                                    host::gs_photoserverurl, host::gl_photoserverport);
  if (answer == "OK") return true;
  host::f_showwarn("错误：" + answer);
  return false;
}

// The optional dialog library's two entry points, called while it exists.
void dialog_library(const char* entry) {
  if (rt::FileExists(host::gs_path + host::kDialogLibrary)) rt::CallExternal(host::kDialogLibrary, entry);
}

// Whether the chosen file is a JPEG by its content.
bool is_jpeg(const std::string& path, int64_t length) {
  std::string type;
  host::f_getpicturetype(path, static_cast<long>(length), type);
  return type == "jpg";
}

void start_viewer(const std::string& file) {
  rt::Run("rundll32.exe", {host::gs_sysdir + "shimgvw.dll,ImageView_Fullscreen", file});
}

}  // namespace

// Names of the photo files --------------------------------------------------------------------

std::string photo_cache_folder() { return host::gs_path + "photofixed"; }
std::string photo_cache_file(const std::string& number) {
  return photo_cache_folder() + "/" + host::photo_cache_name(number);
}
std::string photo_copy_folder() { return host::gs_path + "photo"; }
std::string photo_copy_file(const std::string& number) {
  return photo_copy_folder() + "/" + host::asset_file_name(number) + ".jpg";
}
std::string deleted_picture() { return photo_copy_folder() + "/nopic.jpg"; }
std::string upload_failed_picture() { return photo_cache_folder() + "/nopic.JPG"; }

// Showing ------------------------------------------------------------------------------------------

void w_product_fixedadd::show_picture(const std::string& file) {
  dw_1->Modify("p_1.filename='" + rt::dw::quote_modify_value(file) + "'");
}

void w_product_fixedadd::wf_showpic(const std::string& ls_id) {
  const std::string edition = rt::ProfileString(host::gs_path + "config.ini", "softinfo", "softtype", "");

  if (database_mode()) {
    if (!rt::DirectoryExists(photo_cache_folder())) rt::CreateDirectory(photo_cache_folder());
    const std::string cache = photo_cache_file(ls_id);
    if (edition == "1") {
      if (!host::holds_downloaded_photo(photo_cache_folder(), ls_id))
        host::gl_load.ue_send(host::photo_address(host::gs_photoserverurl, host::gl_photoserverport,
                                                  host::gs_softusername, ls_id),
                              photo_cache_folder());
      show_picture(is_jpeg(cache, rt::FileLength(cache)) ? cache : kNoPicture);
      return;
    }
    rt::Value bytes;
    sqlca.SelectBlob("select photo from product_photo_fixed where p_id = ?", {ls_id}, bytes);
    if (!bytes.is_blob() || bytes.blob().empty()) {
      show_picture(kNoPicture);
      return;
    }
    host::f_filewrite(bytes.blob(), cache);
    show_picture(cache);
  } else if (path_mode()) {
    ls_photopath = stored_path(ls_id);
    if (holds_a_path(ls_photopath)) {
      show_picture(ls_photopath.to_text());
      ls_photopath = rt::Value("");
      cb_photo->Enabled = true;
    } else {
      show_picture(kNoPicture);
      cb_photo->Enabled = false;
    }
  }
}

// Whose photo the commands may touch ------------------------------------------------------------------

std::optional<bool> w_product_fixedadd::names_another_asset(const rt::Value& number) {
  if (number.is_null()) return false;
  rt::Value count(0L);
  if (sqlca.SelectInto("select count(1) from Product_fixed where p_id = ?", {number}, {&count}) != 0)
    return std::nullopt;
  if (count.to_long() < 1) return false;
  // The form's own stored asset keeps its photo commands.
  return !(holds_stored_row() && dw_1->GetItemString(1, "p_id", rt::DwBuffer::Primary, true) == number);
}

// Uploading -------------------------------------------------------------------------------------------------

void w_product_fixedadd::cb_addphoto_clicked() {
  dw_1->AcceptText();
  const std::string number = rt::Trim(text_of(dw_1->GetItemString(1, "p_id")));
  if (number.empty()) {
    host::f_showwarn(kNumberEmpty);
    return;
  }
  const std::optional<bool> another = names_another_asset(rt::Value(number));
  if (!another) {
    host::f_showerror(kOperationError);
    return;
  }
  if (*another) {
    host::f_showinfo(kDuplicateNumber);
    return;
  }
  dialog_library("StartChgCommDlg");
  if (database_mode()) upload_to_database(number);
  else if (path_mode()) upload_path(number);
  dialog_library("StopChgCommDlg");
}

void w_product_fixedadd::upload_to_database(const std::string& number) {
  std::string path, file;
  if (rt::GetFileOpenName("选择文件", path, file, "JPG", "图片文件(*.JPG),*.JPG") != 1) return;
  if (!rt::is_regular_file(path)) {
    host::f_showerror(kSourceMissing);
    return;
  }
  const int64_t length = rt::FileLength(path);
  if (length > kDatabasePhotoLimit) {
    host::f_showerror(kTooLargeForDatabase);
    return;
  }
  if (!is_jpeg(path, length)) {
    host::f_showwarn(kNotJpeg);
    return;
  }
  rt::Blob bytes;
  if (!rt::read_whole_file(path, length, bytes)) {
    host::f_showerror(kSourceMissing);
    return;
  }
  if (!holds_stored_row()) return keep_pending_photo({path, std::move(bytes)});

  // Stored first, shown after: the cache and the card's picture follow only
  // what the server or the table holds, and a failure keeps the old photo.
  if (!photo_owner_locked(number, kOperationError)) return;
  if (host::gs_softtype == "1") {
    // The server's copy takes no part in the transaction: the check only
    // keeps a photo from being sent for an asset that is gone.
    sqlca.Rollback();
    if (!send_to_server(number, bytes)) {
      show_picture(upload_failed_picture());
      return;
    }
  } else if (!write_bytes(number, bytes) || sqlca.Commit() != 0) {
    sqlca.Rollback();
    host::f_showerror(kOperationError);
    return;
  }
  if (!rt::DirectoryExists(photo_cache_folder())) rt::CreateDirectory(photo_cache_folder());
  const std::string cache = photo_cache_file(number);
  host::f_filewrite(bytes, cache);
  show_picture(cache);
  rt::Beep(1);
}

void w_product_fixedadd::upload_path(const std::string& number) {
  std::string path, file;
  if (rt::GetFileOpenName("选择文件", path, file, "图片文件", "JPG(.JPG),*.JPG") != 1) return;
  if (!rt::is_regular_file(path)) {
    host::f_showerror(kSourceMissing);
    return;
  }
  const int64_t length = rt::FileLength(path);
  if (length > kPathPhotoLimit) {
    host::f_showerror(kTooLargeForPath);
    return;
  }
  if (!is_jpeg(path, length)) {
    host::f_showwarn(kNotJpeg);
    return;
  }
  if (!holds_stored_row()) return keep_pending_photo({path, {}});

  if (!photo_owner_locked(number, kOperationError)) return;
  if (!copy_picture(path, number)) {
    sqlca.Rollback();  // ends the owner's lock
    return;
  }
  if (!write_path(number, path) || sqlca.Commit() != 0) {
    sqlca.Rollback();
    host::f_showerror(kOperationError);
    return;
  }
  show_picture(path);
  ls_photopath = rt::Value(path);
}

// The photo of an asset not stored yet ---------------------------------------------------------------------

void w_product_fixedadd::keep_pending_photo(PendingPhoto photo) {
  // Shown from the chosen file itself: no cache file, no copy and no row
  // exists for a number that no asset has.
  show_picture(photo.path);
  if (path_mode()) ls_photopath = rt::Value(photo.path);
  pending_photo = std::move(photo);
  if (database_mode()) rt::Beep(1);
}

bool w_product_fixedadd::store_pending_photo(const std::string& number) {
  if (database_mode()) return host::gs_softtype == "1" || write_bytes(number, pending_photo->bytes);
  if (path_mode()) return write_path(number, pending_photo->path);
  return true;
}

void w_product_fixedadd::finish_pending_photo(const std::string& number) {
  const PendingPhoto photo = std::move(*pending_photo);
  pending_photo.reset();
  if (database_mode()) {
    if (host::gs_softtype == "1" && !send_to_server(number, photo.bytes)) {
      show_picture(upload_failed_picture());
      return;
    }
    if (!rt::DirectoryExists(photo_cache_folder())) rt::CreateDirectory(photo_cache_folder());
    const std::string cache = photo_cache_file(number);
    host::f_filewrite(photo.bytes, cache);
    show_picture(cache);
  } else if (path_mode()) {
    copy_picture(photo.path, number);
  }
}

// Deleting and the full-screen view ---------------------------------------------------------------------------

void w_product_fixedadd::cb_del_clicked() {
  const long row = dw_1->GetRow();
  if (host::gs_softtype == "1") {
    host::f_showwarn(kNoDeleteOnline);
    return;
  }
  // The number as the form holds it: one being typed does not count yet.
  const rt::Value number = dw_1->GetItemString(row, "p_id");
  const std::optional<bool> another = names_another_asset(number);
  if (!another) {
    host::f_showerror(kDeleteFailed);
    return;
  }
  if (*another) {
    host::f_showinfo(kDuplicateNumber);
    return;
  }
  if (host::f_showask(kAskDelete, 2) == 2) return;

  // A card whose asset is not stored yet has no stored photo: it drops the
  // one it keeps.
  if (!holds_stored_row()) {
    pending_photo.reset();
    show_picture(deleted_picture());
    return;
  }
  const char* column = database_mode() ? "photo" : path_mode() ? "path" : nullptr;
  // The photo is cleared only while the asset keeps this number, as the
  // upload writes it; then the asset's photo row, if it has one, is the one
  // cleared.
  if (column != nullptr && !photo_owner_locked(number.text(), kDeleteFailed)) return;
  const bool cleared =
      column == nullptr ||
      sqlca.Execute(std::string("update product_photo_fixed set ") + column + " = null where p_id = ?", {number}) == 0;
  // Checked to its commit: the no-photo picture only when the photo is gone.
  if (!cleared || sqlca.Commit() != 0) {
    sqlca.Rollback();
    host::f_showerror(kDeleteFailed);
    return;
  }
  show_picture(deleted_picture());
}

void w_product_fixedadd::cb_photo_clicked() {
  const std::string number = text_of(dw_1->GetItemString(1, "p_id"));
  // A photo not stored yet has neither a cache file nor a stored path.
  if (pending_photo && (database_mode() || path_mode())) {
    start_viewer(pending_photo->path);
  } else if (database_mode()) {
    start_viewer(photo_cache_file(number));
  } else if (path_mode()) {
    ls_photopath = stored_path(number);
    if (holds_a_path(ls_photopath)) start_viewer(ls_photopath.to_text());
  }
}

}  // namespace card
