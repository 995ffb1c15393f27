// Documents: the file stored in the database (read whole, kept by the
// window and stored with the record's save, name and content together),
// referenced by path, or not kept at all; and the copy that opening
// extracts, which stays inside the data folder's "photo" folder whatever name
// was stored.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "subrecords/w_product_fixed_files_add.h"
#include "subrecords_fixture.h"
#include "support/all_or_nothing.h"
#include "support/fifo_guard.h"

namespace subrecords_test {
namespace {

namespace fs = std::filesystem;

class DocumentTest : public SubrecordTest {
 protected:
  void SetUp() override {
    SubrecordTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    clear_tables();
    seed_asset("A");
    host::gs_photo = "0";
    fs::create_directories(files_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(files_, ec);
    SubrecordTest::TearDown();
  }

  // A file of `size` bytes outside the data folder, its bytes a pattern.
  std::string make_file(const std::string& name, std::size_t size) {
    rt::Blob bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xff);
    const fs::path path = files_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  static rt::Blob read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return rt::Blob(std::istreambuf_iterator<char>(in), {});
  }

  // A stored document record of asset A; its id.
  long seed_document(const std::string& filename, const rt::Value& doc) {
    exec("insert into Product_fixed_files (num, filename, filepath, doc) values (?, ?, ?, ?)",
         {"A", filename, "/docs/" + filename, doc});
    rt::Value id;
    host::sqlca.SelectInto("select max(id) from Product_fixed_files", {}, {&id});
    host::sqlca.Commit();
    return static_cast<long>(id.to_long());
  }
  rt::Value committed_doc(long id) {
    auto other = database().connect();
    rt::Value doc;
    if (other) other->SelectBlob("select doc from Product_fixed_files where id = ?", {rt::Value(id)}, doc);
    return doc;
  }

  bool with_document(long id, const std::function<void(subrecords::w_product_fixed_files_add&)>& act) {
    return with_record_window("w_product_fixed_files_add", "A", rt::Value(id), [&](rt::Window& w) {
      act(dynamic_cast<subrecords::w_product_fixed_files_add&>(w));
    });
  }
  // The user chooses `path` in the file dialog and presses the upload button.
  void upload(subrecords::w_product_fixed_files_add& w, const std::string& path) {
    ui().answer_file({1, path, fs::path(path).filename().string()});
    w.cb_1->click();
  }
  static std::string field(subrecords::w_product_fixed_files_add& w, const char* column) {
    const rt::Value v = w.dw_1->GetItemString(1, column);
    return v.is_null() ? "∅" : v.text();
  }
  static std::vector<std::string> file_fields(subrecords::w_product_fixed_files_add& w) {
    return {field(w, "filename"), field(w, "filetype"), field(w, "filepath")};
  }

  // Every file under the data folder, relative to it.
  std::vector<std::string> data_files() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(data_folder()))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), data_folder()).generic_string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> opened_documents() {
    std::vector<std::string> out;
    for (const auto& call : ui().calls("OpenDocument")) out.push_back(call.args.at(0));
    return out;
  }

  fs::path files_ = fs::temp_directory_path() / fa_test::unique_name("fa_documents_");
};
FA_INSTANTIATE_ON_ENGINES(DocumentTest);

TEST_P(DocumentTest, FilesUpToThreeMegabytesAreStoredWholeAndTheFormShowsTheMarker) {
  const long id = seed_document("旧.txt", rt::Value(rt::Blob{1, 2, 3}));
  for (std::size_t size : {std::size_t{0}, std::size_t{65530}, std::size_t{65531}, std::size_t{3145728}}) {
    SCOPED_TRACE(size);
    const std::string path = make_file("合同" + std::to_string(size) + ".docx", size);
    ui().clear_calls();
    bool closed = false;
    ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
      upload(w, path);
      EXPECT_EQ(file_fields(w),
                (std::vector<std::string>{fs::path(path).filename().string(), "ocx", "数据库中存着呢！"}));
      w.cb_save->click();
      closed = !w.is_open();
    }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(committed_doc(id).blob(), read_file(path));
    EXPECT_EQ(committed_rows("select filename from Product_fixed_files"),
              std::vector<std::string>{fs::path(path).filename().string()});
    EXPECT_TRUE(ui().messages().empty());
    const auto dialogs = ui().calls("GetFileOpenName");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].args[0], "选择文件");
    EXPECT_EQ(dialogs[0].args[3], "JPG");
    EXPECT_EQ(dialogs[0].args[4], "文件(*.*),*.*");
  }
}

// The chosen file stays with the window until the record is saved: closing
// the window without saving stores neither the name nor the content.
TEST_P(DocumentTest, AnUploadClosedWithoutSavingStoresNothing) {
  const long id = seed_document("旧.txt", rt::Value(rt::Blob{1, 2, 3}));
  const std::string path = make_file("新.pdf", 100);
  ui().clear_calls();
  ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
    upload(w, path);
    EXPECT_EQ(committed_doc(id).blob(), (rt::Blob{1, 2, 3}));  // not even while the window is open
    w.cb_exit->click();
  }));
  host::sqlca.Commit();  // whatever commits next finds nothing of the upload
  EXPECT_EQ(committed_doc(id).blob(), (rt::Blob{1, 2, 3}));
  EXPECT_EQ(committed_rows("select filename, filetype, filepath from Product_fixed_files"),
            std::vector<std::string>{"旧.txt|∅|/docs/旧.txt"});
  EXPECT_TRUE(ui().messages().empty());
}

// Another user stores another file under the same record while this window
// holds its upload, committed before the save or still open while it runs
// (PostgreSQL): the save stores neither its name nor its bytes, and the
// record keeps the other user's name with the other user's bytes.
TEST_P(DocumentTest, TwoUsersOnOneDocumentNeverLeaveOneNameOverTheOtherBytes) {
  for (const bool open_while_saving : {false, true}) {
    if (open_while_saving && !on_postgres()) continue;
    SCOPED_TRACE(open_while_saving ? "the other user's save open while this one runs" : "the other user's save committed");
    exec("delete from Product_fixed_files");
    const long id = seed_document("旧.txt", rt::Value(rt::Blob{1, 2, 3}));
    const std::string path = make_file("我的.pdf", 100);
    ui().clear_calls();
    ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
      upload(w, path);
      const std::vector<Statement> others_save = {
          {"update Product_fixed_files set filename = ?, filetype = ?, filepath = ? where id = ?",
           {rt::Value("他的.doc"), rt::Value("doc"), rt::Value("数据库中存着呢！"), rt::Value(id)}},
          {"update Product_fixed_files set doc = ? where id = ?", {rt::Value(rt::Blob{9, 9}), rt::Value(id)}}};
      if (open_while_saving) {
        auto other = other_user_runs(others_save);
        ASSERT_TRUE(other);
        EXPECT_TRUE(while_other_user_holds(*other, [&] { w.cb_save->click(); })) << "the save did not wait";
      } else {
        other_user_commits(others_save);
        w.cb_save->click();
      }
      EXPECT_TRUE(w.is_open());
      EXPECT_EQ(file_fields(w), (std::vector<std::string>{"我的.pdf", "pdf", "数据库中存着呢！"}));
    }));
    host::sqlca.Commit();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"该记录已被其他用户修改，请关闭后重新打开"});
    EXPECT_EQ(committed_rows("select filename from Product_fixed_files"), std::vector<std::string>{"他的.doc"});
    EXPECT_EQ(committed_doc(id).blob(), (rt::Blob{9, 9}));
  }
}

// Two users open the same document and each chooses a new file of the
// same name as the one stored: the names they save are those they read, so
// only the stored content tells the second save that the first one came
// in between. The second save is refused and the first user's bytes stay.
TEST_P(DocumentTest, TwoUsersSavingFilesOfTheSameNameNeverReplaceTheFirstOnesBytes) {
  exec("insert into Product_fixed_files (num, filename, filetype, filepath, doc) values (?, ?, ?, ?, ?)",
       {"A", "同名.pdf", "pdf", "数据库中存着呢！", rt::Value(rt::Blob{1, 2, 3})});
  rt::Value id;
  host::sqlca.SelectInto("select max(id) from Product_fixed_files", {}, {&id});
  host::sqlca.Commit();
  fs::create_directories(files_ / "mine");
  fs::create_directories(files_ / "theirs");
  const std::string mine = make_file("mine/同名.pdf", 100);
  const std::string theirs = make_file("theirs/同名.pdf", 120);
  ui().clear_calls();
  bool theirs_closed = false;
  ASSERT_TRUE(with_document(id.to_long(), [&](subrecords::w_product_fixed_files_add& w) {
    upload(w, mine);
    ASSERT_TRUE(with_document(id.to_long(), [&](subrecords::w_product_fixed_files_add& other) {
      upload(other, theirs);
      other.cb_save->click();
      theirs_closed = !other.is_open();
    }));
    w.cb_save->click();
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(file_fields(w), (std::vector<std::string>{"同名.pdf", "pdf", "数据库中存着呢！"}));
  }));
  host::sqlca.Commit();
  EXPECT_TRUE(theirs_closed);
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"该记录已被其他用户修改，请关闭后重新打开"});
  EXPECT_EQ(committed_rows("select filename from Product_fixed_files"), std::vector<std::string>{"同名.pdf"});
  EXPECT_EQ(committed_doc(id.to_long()).blob(), read_file(theirs));
}

// Another user deletes the document record while this window holds a chosen
// file: the save stores nothing, neither a row nor the bytes anywhere.
TEST_P(DocumentTest, ASaveOfADocumentAnotherUserDeletedStoresNothing) {
  const long id = seed_document("旧.txt", rt::Value(rt::Blob{1, 2, 3}));
  const std::string path = make_file("新.pdf", 100);
  ui().clear_calls();
  ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
    upload(w, path);
    other_user_commits({{"delete from Product_fixed_files where id = ?", {rt::Value(id)}}});
    w.cb_save->click();
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(file_fields(w), (std::vector<std::string>{"新.pdf", "pdf", "数据库中存着呢！"}));
  }));
  host::sqlca.Commit();  // whatever commits next finds nothing of the save
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"该记录已被其他用户修改，请关闭后重新打开"});
  EXPECT_TRUE(committed_rows("select id from Product_fixed_files").empty());
  EXPECT_TRUE(data_files().empty());
}

// A save whose commit fails stores neither name nor content, keeps the
// window with the chosen file, and saving again stores both.
TEST_P(DocumentTest, ASaveRetriedAfterAFailedCommitStoresNameAndContentTogether) {
  const long id = seed_document("旧.txt", rt::Value(rt::Blob{1, 2, 3}));
  const std::string path = make_file("新.txt", 500);
  ui().clear_calls();
  bool closed = false;
  ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
    upload(w, path);
    host::sqlca.faults().fail_commit = true;
    w.cb_save->click();
    host::sqlca.faults() = {};
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(last_message(), "保存失败");
    EXPECT_EQ(file_fields(w), (std::vector<std::string>{"新.txt", "txt", "数据库中存着呢！"}));
    EXPECT_EQ(committed_doc(id).blob(), (rt::Blob{1, 2, 3}));
    w.cb_save->click();
    closed = !w.is_open();
  }));
  EXPECT_TRUE(closed);
  EXPECT_EQ(committed_rows("select filename from Product_fixed_files"), std::vector<std::string>{"新.txt"});
  EXPECT_EQ(committed_doc(id).blob(), read_file(path));
}

// One user uploading and saving the same record again and again is never
// refused: each save stores its file under its name.
TEST_P(DocumentTest, OneUserUploadingAndSavingAgainIsStoredEachTime) {
  const long id = seed_document("旧.txt", rt::Value(rt::Blob{1, 2, 3}));
  ui().clear_calls();
  for (const auto& [name, size] : std::vector<std::pair<std::string, std::size_t>>{{"一.pdf", 10}, {"二.pdf", 20}, {"二.pdf", 30}}) {
    SCOPED_TRACE(name + " of " + std::to_string(size) + " bytes");
    const std::string path = make_file(name, size);
    bool closed = false;
    ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
      upload(w, path);
      w.cb_save->click();
      closed = !w.is_open();
    }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(committed_rows("select filename from Product_fixed_files"), std::vector<std::string>{name});
    EXPECT_EQ(committed_doc(id).blob(), read_file(path));
  }
  EXPECT_TRUE(ui().messages().empty());
}

TEST_P(DocumentTest, TheFieldsAnUploadSetReachTheTableWithTheSave) {
  const long id = seed_document("旧.txt", rt::Value());
  const std::string path = make_file("scan.pdf", 100);
  ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
    upload(w, path);
    w.cb_save->click();
  }));
  EXPECT_EQ(committed_rows("select filename, filetype, filepath from Product_fixed_files"),
            std::vector<std::string>{"scan.pdf|pdf|数据库中存着呢！"});
}

TEST_P(DocumentTest, FilesOverThreeMegabytesAreRefused) {
  const long id = seed_document("旧.txt", rt::Value(rt::Blob{1, 2, 3}));
  const std::string path = make_file("big.bin", 3145729);
  ui().clear_calls();
  ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
    upload(w, path);
    EXPECT_EQ(file_fields(w), (std::vector<std::string>{"旧.txt", "∅", "/docs/旧.txt"}));
  }));
  EXPECT_EQ(last_message(), "请勿上传超过3MB的图片，这样将会影响数据库的性能");
  EXPECT_EQ(committed_doc(id).blob(), (rt::Blob{1, 2, 3}));
}

TEST_P(DocumentTest, ARecordNotYetSavedCannotTakeAFile) {
  sheet().wf_setvalue("A");
  ui().clear_calls();
  ASSERT_TRUE(with_window("w_product_fixed_files_add", [&](rt::Window& w) {
    dynamic_cast<subrecords::w_product_fixed_files_add&>(w).cb_1->click();
  }, [&] { pane().cb_1->click(); }));
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"设置了存放数据库，请先保存后再上传文件"});
  EXPECT_TRUE(ui().calls("GetFileOpenName").empty());
}

// A file removed after it was chosen, a FIFO (whose open would wait for a
// writer forever) or a device: each is refused, and nothing waits on it.
TEST_P(DocumentTest, AFileThatCannotBeReadStoresNothing) {
  const long id = seed_document("旧.txt", rt::Value(rt::Blob{1, 2, 3}));
  const fa_test::FifoGuard fifo((files_ / "管道.doc").string());
  ASSERT_TRUE(fifo.made());
  const std::string gone = (files_ / "已删除.doc").string();  // removed after it was chosen
  for (const std::string& chosen : {gone, fifo.path(), std::string("/dev/zero")}) {
    SCOPED_TRACE(chosen);
    ui().clear_calls();
    ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
      upload(w, chosen);
      EXPECT_EQ(file_fields(w), (std::vector<std::string>{"旧.txt", "∅", "/docs/旧.txt"}));
    }));
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"读取文件失败"});
    EXPECT_EQ(committed_doc(id).blob(), (rt::Blob{1, 2, 3}));
    EXPECT_FALSE(host::sqlca.AutoCommit());
  }
  EXPECT_FALSE(fifo.released()) << "the upload waited on the FIFO";
}

// Whichever of the save's statements fails, or its commit, the record keeps
// its name and its content together: both as before or both as chosen.
TEST_P(DocumentTest, EverySaveOfAnUploadIsAllOrNothing) {
  const std::string path = make_file("新.txt", 500);
  long id = 0;
  bool closed = false;
  std::string told;
  fa_test::AllOrNothing check;
  check.reset = [&] {
    exec("delete from Product_fixed_files");
    id = seed_document("旧.txt", rt::Value(rt::Blob{1, 2, 3}));
  };
  check.stored = [&] {
    auto s = committed_rows("select filename, filetype, filepath from Product_fixed_files");
    const rt::Value doc = committed_doc(id);
    s.push_back(doc.is_blob() && doc.blob() == read_file(path) ? "chosen content" : "other content");
    return s;
  };
  check.must_leave = [] { return std::vector<std::string>{"新.txt|txt|数据库中存着呢！", "chosen content"}; };
  check.command = [&] {
    fa_test::FaultsHeldBack held;
    ui().clear_calls();
    with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
      upload(w, path);
      held.release();
      w.cb_save->click();
      closed = !w.is_open();
    });
    told = last_message();
  };
  check.after_run = [&](const std::string&) {
    if (!closed) {
      EXPECT_TRUE(told == "保存失败" || told == "上传文件失败") << told;
    }
  };
  fa_test::expect_all_or_nothing(check);
}

TEST_P(DocumentTest, OpeningExtractsTheContentIntoThePhotoFolderAndOpensTheCopy) {
  const long id = seed_document("报告.pdf", rt::Value(rt::Blob{'%', 'P', 'D', 'F'}));
  ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) { w.cb_3->click(); }));
  const std::string copy = host::gs_path + "photo/报告.pdf";
  EXPECT_EQ(read_file(copy), (rt::Blob{'%', 'P', 'D', 'F'}));
  EXPECT_EQ(opened_documents(), std::vector<std::string>{copy});
}

// A file chosen but not yet saved is what the form names, so opening shows
// that file: the stored bytes are another file's and would appear under the
// chosen name.
TEST_P(DocumentTest, OpeningBeforeTheSaveShowsTheChosenFileAndStoresNothing) {
  const long id = seed_document("旧.txt", rt::Value(rt::Blob{1, 2, 3}));
  const std::string path = make_file("新.pdf", 100);
  ui().clear_calls();
  ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
    upload(w, path);
    w.cb_3->click();
    w.cb_exit->click();
  }));
  const std::string copy = host::gs_path + "photo/新.pdf";
  EXPECT_EQ(read_file(copy), read_file(path));
  EXPECT_EQ(opened_documents(), std::vector<std::string>{copy});
  host::sqlca.Commit();
  EXPECT_EQ(committed_doc(id).blob(), (rt::Blob{1, 2, 3}));
  EXPECT_EQ(committed_rows("select filename from Product_fixed_files"), std::vector<std::string>{"旧.txt"});
}

TEST_P(DocumentTest, TheCopyStaysInsideThePhotoFolderWhateverNameWasStored) {
  struct NameCase {
    const char* stored;
    const char* copy;  // "" when nothing may be written or opened
  };
  const NameCase cases[] = {
      {"..\\..\\evil.txt", "evil.txt"}, {"../../evil.txt", "evil.txt"}, {"/etc/evil.txt", "evil.txt"},
      {"C:\\docs\\a.doc", "a.doc"},     {"a:b*.doc", "a_b_.doc"},       {"-rf.doc", "-rf.doc"},
      {"..", ""},                       {"docs/", ""},                  {"", ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.stored);
    fs::remove_all(data_folder() / "photo");
    exec("delete from Product_fixed_files");
    const long id = seed_document(c.stored, rt::Value(rt::Blob{'x'}));
    ui().clear_calls();
    ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) { w.cb_3->click(); }));
    if (*c.copy) {
      EXPECT_EQ(data_files(), std::vector<std::string>{std::string("photo/") + c.copy});
      EXPECT_EQ(opened_documents(), std::vector<std::string>{host::gs_path + "photo/" + c.copy});
    } else {
      EXPECT_TRUE(data_files().empty());
      EXPECT_TRUE(opened_documents().empty());
    }
  }
}

TEST_P(DocumentTest, ARecordWithoutContentWritesNoCopyButStillOpensItsPath) {
  const long id = seed_document("a.doc", rt::Value());
  ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) { w.cb_3->click(); }));
  EXPECT_TRUE(data_files().empty());
  EXPECT_EQ(opened_documents(), std::vector<std::string>{host::gs_path + "photo/a.doc"});
}

TEST_P(DocumentTest, TheInternetEditionStoresNothingAndOpensAnEarlierCopy) {
  host::gs_softtype = "1";
  const long id = seed_document("a.doc", rt::Value(rt::Blob{1, 2, 3}));
  const std::string path = make_file("b.doc", 10);
  ui().clear_calls();
  ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
    upload(w, path);
    EXPECT_EQ(file_fields(w), (std::vector<std::string>{"a.doc", "∅", "/docs/a.doc"}));
    w.cb_3->click();
  }));
  EXPECT_EQ(ui().calls("GetFileOpenName").size(), 1u);
  EXPECT_EQ(committed_doc(id).blob(), (rt::Blob{1, 2, 3}));
  EXPECT_TRUE(data_files().empty());
  EXPECT_EQ(opened_documents(), std::vector<std::string>{host::gs_path + "photo/a.doc"});
}

TEST_P(DocumentTest, PathModeRecordsAndOpensTheChosenPathOnly) {
  host::gs_photo = "1";
  const long id = seed_document("a.doc", rt::Value());
  const std::string path = make_file("合同 2024.docx", 10);
  ui().clear_calls();
  ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
    upload(w, path);
    EXPECT_EQ(file_fields(w), (std::vector<std::string>{"a.doc", "∅", path}));
    w.cb_3->click();
    w.cb_save->click();
  }));
  const auto dialogs = ui().calls("GetFileOpenName");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].args[4], "所有文件,*.*");
  EXPECT_EQ(opened_documents(), std::vector<std::string>{path});
  EXPECT_EQ(committed_rows("select filepath from Product_fixed_files"), std::vector<std::string>{path});
  EXPECT_TRUE(committed_doc(id).is_null());
}

TEST_P(DocumentTest, WithoutAStorageModeTheFileButtonsDoNothing) {
  for (const char* mode : {"2", ""}) {
    SCOPED_TRACE(mode);
    host::gs_photo = mode;
    const long id = seed_document("a.doc", rt::Value(rt::Blob{1}));
    ui().clear_calls();
    ASSERT_TRUE(with_document(id, [&](subrecords::w_product_fixed_files_add& w) {
      w.cb_1->click();
      w.cb_3->click();
    }));
    EXPECT_TRUE(ui().calls("GetFileOpenName").empty());
    EXPECT_TRUE(opened_documents().empty());
    EXPECT_TRUE(ui().messages().empty());
  }
}

TEST_P(DocumentTest, ANewRecordIsDatedTodayAndNothingElseIsFilledIn) {
  sheet().wf_setvalue("A");
  ASSERT_TRUE(with_window("w_product_fixed_files_add", [&](rt::Window& w) {
    auto& f = dynamic_cast<subrecords::w_product_fixed_files_add&>(w);
    EXPECT_EQ(f.dw_1->GetItemString(1, "num"), rt::Value("A"));
    EXPECT_EQ(f.dw_1->GetItemString(1, "filedate"), rt::Value(kToday));
    for (const char* column : {"filename", "filepath", "saveperson", "content", "filetype"})
      EXPECT_TRUE(f.dw_1->GetItem(1, column).is_null()) << column;
    ASSERT_NE(f.n_dlg, nullptr);
  }, [&] { pane().cb_1->click(); }));
}

}  // namespace
}  // namespace subrecords_test
