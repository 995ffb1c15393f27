// The documents window `w_product_fixed_files_add` ("文档信息"): the record
// window frame on the document form `d_product_fixed_files_add`, saving to
// Product_fixed_files and refreshing the pane's document list, with two file
// buttons: `cb_1` chooses the document's file and `cb_3` "打开" opens it.
//
// Where the document lives follows gs_photo:
// - "0", in the database: the file's bytes become the stored record's blob
//   `doc` (a new record must be saved first), at most 3,145,728 bytes; the
//   form then shows the file's name, its type (the last three bytes of its
//   path) and the marker "数据库中存着呢！" in the path field. The bytes stay
//   with the window and reach the table with the next save, together with
//   the name, in the save's transaction and under its check that the record
//   is still as read: a name is never stored over another file's bytes, and
//   a window closed without saving stores nothing. Nor are chosen bytes
//   stored over bytes the window did not read: it keeps the length and the
//   SHA-256 digest of the stored document as it opens on the record, and the
//   save, with the record's row locked and before it writes anything, reads
//   the stored document again and compares; whatever names either came
//   under, other bytes (another user's save) or no record (another user's
//   delete) store nothing and say "该记录已被其他用户修改，请关闭后重新打开".
//   Opening writes the stored bytes (or, before the save, the chosen file's)
//   to a copy under the data folder's "photo" folder and opens that copy.
// - "1", by path: the form records the chosen file's full path, and opening
//   opens that path.
// - anything else: neither button does anything.
//
// Invariants of the upload: anything but a regular file (a FIFO, a device)
// is refused before it is opened, and a file that cannot be opened or read
// whole is not kept; the form's three file fields change only when the bytes
// are kept for the save, and the save writes them after the form's row, in
// one statement of its transaction ("上传文件失败" and nothing stored when it
// fails). The internet edition (gs_softtype "1") keeps nothing and opens an
// earlier copy.
//
// Invariant of opening: the copy is written only inside the "photo" folder,
// under the last component of the stored file name made safe (no folder, no
// "..", no absolute path can take it elsewhere); the file is handed to the
// desktop as one argument, never to a shell.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "host/services/chg_comm_dlg.h"
#include "subrecords/record_window.h"

namespace subrecords {

// The largest document the database takes.
inline constexpr long long kMaxDocumentBytes = 3145728;

class w_product_fixed_files_add : public w_record_window {
 public:
  w_product_fixed_files_add();

  host::uo_xpbutton* cb_3 = nullptr;  // 打开
  host::uo_xpbutton* cb_1 = nullptr;  // chooses the file (picture only)

  // The host's file-dialog service, from open to close.
  std::unique_ptr<host::n_chgcommdlg> n_dlg;

  // Event scripts.
  void open_file_dialogs();
  void close_event();
  void cb_1_clicked();
  void cb_3_clicked();
  void dw_1_clicked(const std::string& dwo);

 protected:
  void fill_new_record() override;
  // Chosen bytes replace only the stored document the window read.
  bool check_with_record() override;
  // The bytes of the file chosen since the window opened, as the record's document.
  bool write_with_record() override;

 private:
  // What the window knows of a stored document without keeping its bytes.
  struct ContentPrint {
    bool stored = false;  // false: the record holds no document
    std::size_t length = 0;
    std::array<unsigned char, 32> digest{};  // SHA-256 of the bytes
    bool operator==(const ContentPrint&) const = default;
  };

  // The stored document of record `key`, as a print: 0, 100 when no record
  // has the key, -1 when it cannot be read or digested.
  static int read_content_print(const rt::Value& key, ContentPrint& into);
  // Keeps the print of the stored document as the window opens on it.
  void read_content_as_opened();
  // Whether the stored document, read under the save's lock, is still the
  // one read at opening: 1 yes, 0 no (other bytes, or the record is gone),
  // -1 when it cannot be told.
  int content_unchanged_since_opening();

  // The upload in each storage mode.
  void upload_to_database(const rt::Value& key);
  void choose_path();

  // The chosen file's bytes, kept for the save; none while no file was chosen.
  std::optional<rt::Blob> chosen_content_;
  // The stored document as read at opening; none when it was not read (a
  // new record, another storage mode, or the read failed).
  std::optional<ContentPrint> content_as_opened_;
};

}  // namespace subrecords
