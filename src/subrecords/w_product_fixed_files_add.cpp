// The documents window (see w_product_fixed_files_add.h).
#include "subrecords/w_product_fixed_files_add.h"

#include <openssl/evp.h>

#include <cstdint>
#include <utility>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/services/file_names.h"
#include "runtime/builtins/builtins.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/builtins/regular_file.h"

namespace subrecords {

namespace {

using host::sqlca;

// Messages and texts of the window, byte for byte.
constexpr const char* kSaveFirst = "设置了存放数据库，请先保存后再上传文件";
constexpr const char* kTooLarge = "请勿上传超过3MB的图片，这样将会影响数据库的性能";
constexpr const char* kStoredMarker = "数据库中存着呢！";
constexpr const char* kReadFailed = "读取文件失败";
constexpr const char* kUploadFailed = "上传文件失败";
constexpr const char* kDialogTitle = "选择文件";

constexpr RecordShape kShape{
    .title = "文档信息",
    .width = 3657,
    .height = 1556,
    .body_height = 1200,
    .buttons_y = 1300,
    .form = "d_product_fixed_files_add",
    .form_width = 2245,
    .page = "doc",
    .list = "dw_2",
};

// The name of the extracted copy: the last component of the stored name,
// made safe for a file name; "" when nothing usable is left.
std::string copy_name(const rt::Value& filename) {
  // A null stored name gives "", and the caller then opens nothing.
  if (filename.is_null()) return {};
  const std::string& stored = filename.text();
  // Both separators count, so "docs\\plan.pdf" and "docs/plan.pdf" both leave "plan.pdf" to be
  // made safe.
  const std::size_t cut = stored.find_last_of("/\\");
  const std::string name = host::safe_file_name(cut == std::string::npos ? stored : stored.substr(cut + 1));
  // A name that comes back empty, "." or ".." would make the copy's path the "photo" folder itself
  // or its parent, so it is refused like a null name.
  if (name.empty() || name == "." || name == "..") return {};
  return name;
}

}  // namespace

// create_frame() comes before the buttons so that the form already exists when they are added over
// it.
w_product_fixed_files_add::w_product_fixed_files_add() : w_record_window(kShape) {
  set_class_name("w_product_fixed_files_add");
  create_frame();
  // The file buttons stand at the end of the form's path field, over the
  // form's area: made after the form, so that they are drawn above it.
  cb_3 = add_control<host::uo_xpbutton>("cb_3", "打开", "ico\\open.ico");
  cb_3->buttonstyle = 4;
  cb_3->Move(3342, 408);
  cb_3->Resize(210, 76);
  cb_3->TabOrder = 20;
  cb_1 = add_control<host::uo_xpbutton>("cb_1", "", "ico\\insert.ico");
  cb_1->buttonstyle = 4;
  cb_1->Move(3246, 408);
  cb_1->Resize(87, 76);
  cb_1->TabOrder = 40;

  // The dialog service is made first, then the stored document's print is taken as the window
  // opens on the record.
  on("open", [this] {
    open_file_dialogs();
    read_content_as_opened();
  });
  on("close", [this] { close_event(); });
  cb_1->on("clicked", [this] { cb_1_clicked(); });
  cb_3->on("clicked", [this] { cb_3_clicked(); });
  dw_1->on("clicked", [this](const rt::EventArgs& a) { dw_1_clicked(a.text_at(3)); });
}

// Opening and closing ---------------------------------------------------------------------

void w_product_fixed_files_add::open_file_dialogs() {
  n_dlg = std::make_unique<host::n_chgcommdlg>();
  n_dlg->uf_open();
}

// SHA-256 resists collisions: no two contents share a print, by chance or
// made to, so a print equal to the one read means the bytes read.
int w_product_fixed_files_add::read_content_print(const rt::Value& key, ContentPrint& into) {
  // `into` is left untouched when the select fails, so a caller's print only changes on a
  // successful read.
  rt::Value doc;
  const int rc = sqlca.SelectBlob("select doc from Product_fixed_files where id = ?", {key}, doc);
  if (rc != 0) return rc;
  into = {};
  // A record whose doc is not a blob gives the default print (stored false, length 0, zero
  // digest), so two records without a document compare equal.
  if (!doc.is_blob()) return 0;
  const rt::Blob& bytes = doc.blob();
  into.stored = true;
  into.length = bytes.size();
  unsigned int digest_length = 0;
  // The digest length is checked against the 32-byte array as well as the return code, so a
  // partial digest never counts as a print.
  if (EVP_Digest(bytes.data(), bytes.size(), into.digest.data(), &digest_length, EVP_sha256(), nullptr) != 1 ||
      digest_length != into.digest.size())
    return -1;
  return 0;
}

void w_product_fixed_files_add::read_content_as_opened() {
  // Cleared first, so a failed or skipped read leaves no print and a later save of chosen bytes
  // cannot compare against a stale one.
  content_as_opened_.reset();
  if (!opened_on_stored_record() || host::gs_photo != "0") return;
  ContentPrint read;
  if (read_content_print(is_str_product.li_row, read) == 0) content_as_opened_ = read;
}

void w_product_fixed_files_add::fill_new_record() {
  // Row 1 is the form's only record: it gets the product's id and today's date.
  dw_1->SetItem(1, "num", is_str_product.p_id);
  dw_1->SetItem(1, "filedate", host::f_getdate());
}

void w_product_fixed_files_add::close_event() {
  // n_dlg is null if the open event never ran, hence the check.
  if (n_dlg) n_dlg->uf_close();
}

void w_product_fixed_files_add::dw_1_clicked(const std::string& dwo) {
  if (dwo == "filedate") pick_date(dwo);
}

// Choosing the file ---------------------------------------------------------------------------

void w_product_fixed_files_add::cb_1_clicked() {
  // Any value still being edited is taken into the form before the id is read.
  dw_1->AcceptText();
  const rt::Value key = dw_1->GetItemNumber(1, "id");
  if (host::gs_photo == "0") {
    upload_to_database(key);
  } else if (host::gs_photo == "1") {
    choose_path();
  }
}

void w_product_fixed_files_add::upload_to_database(const rt::Value& key) {
  // Starting at 0 means a failed count also reads as "not saved" and shows kSaveFirst.
  rt::Value stored(0L);
  sqlca.SelectInto("select count(1) from Product_fixed_files where id = ?", {key}, {&stored});
  if (stored.to_long() < 1) {
    host::f_showwarn(kSaveFirst);
    return;
  }

  std::string path, file;
  // Any result but 1 (cancel or error) ends the upload with the form unchanged.
  if (rt::GetFileOpenName(kDialogTitle, path, file, "JPG", "文件(*.*),*.*") != 1) return;
  if (!rt::is_regular_file(path)) {
    host::f_showerror(kReadFailed);
    return;
  }
  const int64_t length = rt::FileLength(path);
  // A file of exactly 3145728 bytes passes; one byte more is refused.
  if (length > kMaxDocumentBytes) {
    host::f_showerror(kTooLarge);
    return;
  }
  // The type is the path's last three characters, e.g. "C:\\a\\plan.docx" gives "ocx".
  const std::string type = rt::Right(path, 3);
  rt::Blob content;
  if (!rt::read_whole_file(path, length, content)) {
    host::f_showerror(kReadFailed);
    return;
  }
  // The internet edition reads the file but returns before anything is kept, so the form's fields
  // stay as they were.
  if (host::gs_softtype == "1") return;

  // The bytes are kept before the three fields change, so the fields never name a file whose bytes
  // were not kept.
  chosen_content_ = std::move(content);
  dw_1->SetItem(1, "filename", file);
  dw_1->SetItem(1, "filetype", type);
  dw_1->SetItem(1, "filepath", kStoredMarker);
}

bool w_product_fixed_files_add::check_with_record() {
  // Without chosen bytes the save writes no document, so there is nothing to compare.
  if (!chosen_content_) return true;
  const int unchanged = content_unchanged_since_opening();
  if (unchanged == 1) return true;
  // 0 (changed or deleted) and -1 (unknown) both stop the save, with different messages.
  save_failed(unchanged == 0 ? kRecordChangedByOther : kSaveFailed, unchanged == 0);
  return false;
}

int w_product_fixed_files_add::content_unchanged_since_opening() {
  // No print from opening means the bytes read then are unknown, so the save cannot be allowed.
  if (!content_as_opened_) return -1;
  ContentPrint stored;
  switch (read_content_print(is_str_product.li_row, stored)) {
    case 0:
      return stored == *content_as_opened_ ? 1 : 0;
    // 100 is the no-record code of read_content_print: the record was deleted since opening.
    case 100:
      return 0;
    default:
      return -1;
  }
}

bool w_product_fixed_files_add::write_with_record() {
  if (!chosen_content_) return true;
  sqlca.UpdateBlob("update Product_fixed_files set doc = ? where id = ?", *chosen_content_,
                   {dw_1->GetItemNumber(1, "id")});
  // Exactly one updated row is required; zero rows means the record is gone and counts as a
  // failure.
  if (sqlca.SQLCode == 0 && sqlca.SQLNRows == 1) return true;
  save_failed(kUploadFailed);
  return false;
}

void w_product_fixed_files_add::choose_path() {
  std::string path, file;
  // On cancel the old path stays in the form.
  if (rt::GetFileOpenName(kDialogTitle, path, file, "", "所有文件,*.*") != 1) return;
  dw_1->SetItem(1, "filepath", path);
}

// Opening the document -----------------------------------------------------------------------

void w_product_fixed_files_add::cb_3_clicked() {
  const rt::Value key = dw_1->GetItemNumber(1, "id");
  if (host::gs_photo == "0") {
    const std::string name = copy_name(dw_1->GetItemString(1, "filename"));
    if (name.empty()) return;
    const std::string folder = host::gs_path + "photo/";
    const std::string path = folder + name;
    // A file chosen but not yet saved is the one the form names; the stored
    // bytes are then another file's.
    if (chosen_content_) {
      if (!rt::DirectoryExists(folder)) rt::CreateDirectory(folder);
      host::f_filewrite(*chosen_content_, path);
    } else if (host::gs_softtype != "1") {
      rt::Value content;
      sqlca.SelectBlob("select doc from Product_fixed_files where id = ?", {key}, content);
      // The folder is created only when there are bytes to write, and a failed read writes nothing
      // but still opens any earlier copy.
      if (sqlca.SQLCode == 0 && content.is_blob()) {
        if (!rt::DirectoryExists(folder)) rt::CreateDirectory(folder);
        host::f_filewrite(content.blob(), path);
      }
    }
    rt::OpenDocument(path);
  } else if (host::gs_photo == "1") {
    const rt::Value path = dw_1->GetItemString(1, "filepath");
    // A null path opens nothing; any other text is opened as it stands.
    if (!host::f_isnull(path)) rt::OpenDocument(path.text());
  }
}

}  // namespace subrecords
