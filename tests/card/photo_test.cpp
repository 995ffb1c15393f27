// The asset's photo on the card in its three storage modes: the bytes in the
// database, a path to the picture file, and the photo server of the internet
// edition (a loopback server); deleting, the full-screen view, and that a new
// card never reaches another asset's photo.
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "card/photo_files.h"
#include "card_fixture.h"
#include "host/services/externals.h"
#include "support/all_or_nothing.h"
#include "support/fifo_guard.h"
#include "runtime/builtins/builtins.h"
#include "runtime/core/external_functions.h"
#include "shared/asset_lock.h"

namespace card_test {
namespace {

namespace fs = std::filesystem;

// The photo server: keeps uploads by request target and serves them back;
// the account "full" refuses every upload with a text of its own.
class PhotoServer {
 public:
  PhotoServer() {
    server_.Post(R"(/uppic/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      targets_.push_back("POST " + req.target);
      if (req.target.rfind("/uppic/full/", 0) == 0) return res.set_content("磁盘已满", "text/plain");
      files_[req.target] = req.get_file_value("file").content;
      res.set_content("OK", "text/plain");
    });
    server_.Get(R"(/uppic/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      targets_.push_back("GET " + req.target);
      const auto it = files_.find(req.target);
      if (it == files_.end()) res.status = 404;
      else res.set_content(it->second, "image/jpeg");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopped before it listens, the server would start listening afterwards.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~PhotoServer() {
    server_.stop();
    thread_.join();
  }
  long port() const { return port_; }
  void put(const std::string& target, const std::string& bytes) {
    std::lock_guard lock(mu_);
    files_[target] = bytes;
  }
  std::string stored(const std::string& target) {
    std::lock_guard lock(mu_);
    const auto it = files_.find(target);
    return it == files_.end() ? "<none>" : it->second;
  }
  std::vector<std::string> targets() {
    std::lock_guard lock(mu_);
    return targets_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  long port_ = 0;
  std::mutex mu_;
  std::map<std::string, std::string> files_;
  std::vector<std::string> targets_;
};

class CardPhotoTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    rt::set_beep_hook([this](int times) { beeps_ += times; });
    rt::set_run_hook([this](const std::string& program, const std::vector<std::string>& args) {
      std::string line = program;
      for (const auto& a : args) line += " | " + a;
      runs_.push_back(line);
      return 1;
    });
    host::gs_sysdir = "/windows/system32/";
  }
  void TearDown() override {
    rt::set_run_hook({});
    rt::set_beep_hook({});
    CardTest::TearDown();
  }

  // The committed photo row of an asset: "bytes|path", each ∅ when null.
  std::string photo_row(const std::string& number) {
    auto other = database().connect();
    if (!other) return "<no connection>";
    rt::Value bytes, path;
    if (other->SelectBlob("select photo from product_photo_fixed where p_id = ?", {number}, bytes) == 100)
      return "<no row>";
    other->SelectInto("select path from product_photo_fixed where p_id = ?", {number}, {&path});
    other->Rollback();
    const std::string shown_bytes =
        bytes.is_blob() ? std::string(bytes.blob().begin(), bytes.blob().end()) : std::string("∅");
    return shown_bytes + "|" + (path.is_null() ? std::string("∅") : path.to_text());
  }
  // A photo row holding `bytes`, committed.
  void store_bytes(const std::string& number, const std::string& bytes) {
    exec("insert into product_photo_fixed (p_id) values (?)", {number});
    ASSERT_EQ(host::sqlca.UpdateBlob("update product_photo_fixed set photo = ? where p_id = ?",
                                     rt::Blob(bytes.begin(), bytes.end()), {number}),
              0);
    ASSERT_EQ(host::sqlca.Commit(), 0);
  }
  std::string cache(const std::string& number) { return card::photo_cache_file(number); }
  // No asset and no photo row stored.
  void clear_assets_and_photos() {
    exec("delete from Product_fixed");
    exec("delete from product_photo_fixed");
  }
  // Nothing of a photo under `number`: no row, no cache file, no path-mode copy.
  void expect_no_photo(const std::string& number) {
    EXPECT_EQ(photo_row(number), "<no row>");
    EXPECT_FALSE(fs::exists(cache(number)));
    EXPECT_FALSE(fs::exists(card::photo_copy_file(number)));
  }
  // A new card filled in under `number`, with `photo` uploaded: kept by the
  // card until its save.
  void fill_with_photo(w_product_fixedadd& card, const std::string& number, const std::string& photo) {
    fill(card, number);
    choose(photo);
    card.cb_addphoto->click();
  }

  // Another user deletes the asset or gives it the number A9, as the
  // register and the number change do, and commits.
  struct OtherUser {
    const char* what;
    std::function<std::unique_ptr<rt::Transaction>(CardPhotoTest&, const std::string&)> runs;
  };
  static const std::vector<OtherUser>& asset_gone_ways() {
    static const std::vector<OtherUser> ways = {
        {"deleted", [](CardPhotoTest& t, const std::string& number) { return t.other_user_deletes(number); }},
        {"renumbered",
         [](CardPhotoTest& t, const std::string& number) { return t.other_user_renumbers(number, "A9"); }},
    };
    return ways;
  }
  void other_user_commits(const OtherUser& way, const std::string& number) {
    auto other = way.runs(*this, number);
    ASSERT_TRUE(other);
    ASSERT_EQ(other->Commit(), 0) << other->SQLErrText;
  }

  // The other user's first upload of A1's photo, in the program's order: the
  // asset locked, then the row; left open.
  std::unique_ptr<rt::Transaction> other_users_first_upload(const std::string& bytes) {
    auto other = database().connect();
    EXPECT_TRUE(other);
    if (!other) return other;
    EXPECT_EQ(fa::lock_asset(*other, "A1"), fa::AssetLock::Held);
    EXPECT_EQ(other->Execute("insert into product_photo_fixed (p_id) values ('A1')"), 0) << other->SQLErrText;
    EXPECT_EQ(other->UpdateBlob("update product_photo_fixed set photo = ? where p_id = 'A1'",
                                rt::Blob(bytes.begin(), bytes.end()), {}),
              0);
    return other;
  }

  std::vector<std::string> runs_;
  int beeps_ = 0;
};
FA_INSTANTIATE_ON_ENGINES(CardPhotoTest);

// Database mode --------------------------------------------------------------------------------------

TEST_P(CardPhotoTest, DatabaseUploadStoresTheFileWholeAndTheCardShowsIt) {
  host::gs_photo = "0";
  seed_asset("A1");
  const std::string first = jpeg_file("first.jpg", rt::kFileReadMax + 1, 'a');  // read in two rounds
  const std::string second = jpeg_file("second.jpg", 100, 'b');
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    choose(first);
    card.cb_addphoto->click();
    EXPECT_FALSE(host::sqlca.AutoCommit());
    EXPECT_EQ(photo_row("A1"), read(first) + "|∅");
    EXPECT_EQ(read(cache("A1")), read(first));
    EXPECT_EQ(picture(card), cache("A1"));

    choose(second);
    card.cb_addphoto->click();
    EXPECT_EQ(photo_row("A1"), read(second) + "|∅");
  });
  EXPECT_TRUE(ui().messages().empty());
  EXPECT_EQ(beeps_, 2);
  EXPECT_EQ(committed_count("select count(1) from product_photo_fixed"), 1);
  const rt::UiCall& dialog = *ui().last("GetFileOpenName");
  EXPECT_EQ(dialog.args.at(0), "选择文件");
  EXPECT_EQ(dialog.args.at(4), "图片文件(*.JPG),*.JPG");
}

TEST_P(CardPhotoTest, UploadRefusesLargeOrNonJpegFilesAndACancelledDialogSilently) {
  struct Case {
    const char* mode;
    std::string file;
    std::vector<std::string> messages;
    bool stored;
  } cases[] = {
      {"0", jpeg_file("limit.jpg", 204800), {}, true},
      {"0", jpeg_file("over.jpg", 204801), {"请勿上传超过200KB的图片，这样将会影响数据库的性能"}, false},
      {"1", jpeg_file("limit1m.jpg", 1048576), {}, true},
      {"1", jpeg_file("over1m.jpg", 1048577), {"请勿上传超过1MB的图片，这样将无法显示！"}, false},
      {"0", file("png.jpg", "\x89PNG\r\n\x1a\n rest"), {"该文件不是标准的JPG，请用图像工具另存为JPG后再上传"}, false},
      {"1", file("empty.jpg", ""), {"该文件不是标准的JPG，请用图像工具另存为JPG后再上传"}, false},
      {"0", "", {}, false},  // the dialog is cancelled
  };
  seed_asset("A1");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.file);
    exec("delete from product_photo_fixed");
    ui().clear_calls();
    host::gs_photo = c.mode;
    with_edit_card("A1", [&](w_product_fixedadd& card) {
      if (!c.file.empty()) choose(c.file);
      card.cb_addphoto->click();
    });
    EXPECT_EQ(ui().messages(), c.messages);
    EXPECT_EQ(photo_row("A1") != "<no row>", c.stored);
  }
}

// A FIFO or a device chosen as the photo is refused before anything opens it:
// the window never waits for a writer, and nothing is stored or copied.
TEST_P(CardPhotoTest, AFileThatIsNotARegularFileIsRefusedUnreadInBothModes) {
  fs::create_directories(data_folder() / "chosen");
  const fa_test::FifoGuard fifo((data_folder() / "chosen" / "photo.jpg").string());
  ASSERT_TRUE(fifo.made());
  seed_asset("A1");
  for (const char* mode : {"0", "1"}) {
    for (const std::string& chosen : {fifo.path(), std::string("/dev/zero")}) {
      SCOPED_TRACE(std::string(mode) + " " + chosen);
      ui().clear_calls();
      host::gs_photo = mode;
      with_edit_card("A1", [&](w_product_fixedadd& card) {
        choose(chosen);
        card.cb_addphoto->click();
      });
      EXPECT_EQ(ui().messages(), std::vector<std::string>{"图片文件不存在"});
      EXPECT_EQ(photo_row("A1"), "<no row>");
      EXPECT_FALSE(fs::exists(data_folder() / "photo" / "A1.jpg"));
    }
  }
  EXPECT_FALSE(fifo.released()) << "the upload waited on the FIFO";
}

TEST_P(CardPhotoTest, DatabaseShowWritesTheCacheUnderASafeNameAndFallsBackToNoPicture) {
  host::gs_photo = "0";
  host::gs_userpic = "1";
  const std::string number = "ZC/01:'x'";
  seed_asset(number);
  seed_asset("B2");
  exec("insert into product_photo_fixed (p_id) values (?)", {"B2"});  // a row without bytes
  store_bytes(number, read(jpeg_file("p.jpg", 50)));
  with_edit_card(number, [&](w_product_fixedadd& card) {
    EXPECT_EQ(fs::path(cache(number)).filename(), "ZC%2F01%3A%27x%27.JPG");
    EXPECT_TRUE(fs::exists(cache(number)));
    EXPECT_EQ(picture(card), cache(number));
  });
  with_edit_card("B2", [&](w_product_fixedadd& card) { EXPECT_EQ(picture(card), card::kNoPicture); });
  with_edit_card("C3", [&](w_product_fixedadd& card) { EXPECT_EQ(picture(card), card::kNoPicture); });
}

// An upload is stored wholly or not at all, in either mode: a failed
// statement or commit is rolled back and told, and the card, the cache file
// and the table keep the photo they had (here none).
TEST_P(CardPhotoTest, AnUploadThatCannotBeStoredKeepsThePhotoThatWas) {
  host::gs_userpic = "1";
  seed_asset("A1");
  const std::string chosen = jpeg_file("new.jpg", 100, 'n');
  for (const char* mode : {"0", "1"}) {
    SCOPED_TRACE(mode);
    host::gs_photo = mode;
    std::string shown_before, shown_after;
    fa_test::expect_all_or_nothing({
        .reset =
            [&] {
              exec("delete from product_photo_fixed");
              fs::remove(cache("A1"));
            },
        .stored = [&] { return std::vector<std::string>{photo_row("A1")}; },
        .must_leave = [&] { return std::vector<std::string>{*mode == '0' ? read(chosen) + "|∅" : "∅|" + chosen}; },
        .command =
            [&] {
              ui().clear_calls();
              fa_test::FaultsHeldBack held;  // until the user uploads
              with_edit_card("A1", [&](w_product_fixedadd& card) {
                shown_before = picture(card);
                choose(chosen);
                held.release();
                card.cb_addphoto->click();
                shown_after = picture(card);
              });
            },
        .after_run =
            [&](const std::string& what) {
              const bool stored = photo_row("A1") != "<no row>";
              if (ui().messages().empty()) {
                EXPECT_TRUE(stored) << what;
                EXPECT_EQ(shown_after, *mode == '0' ? cache("A1") : chosen) << what;
                return;
              }
              EXPECT_EQ(ui().messages(), std::vector<std::string>{"操作错误"}) << what;
              EXPECT_FALSE(stored) << what;
              EXPECT_EQ(shown_after, shown_before) << what;
              EXPECT_FALSE(fs::exists(cache("A1"))) << what;
            },
    });
  }
}

// A card on a stored asset that another user deleted or renumbered after the
// card opened stores no photo under the number it holds, in either mode: the
// upload writes nothing, keeps the picture and says why.
TEST_P(CardPhotoTest, AnEditCardUploadsNoPhotoForAnAssetAnotherUserDeletedOrRenumbered) {
  host::gs_userpic = "1";
  const std::string chosen = jpeg_file("new.jpg", 100, 'n');
  for (const char* mode : {"0", "1"}) {
    for (const OtherUser& way : asset_gone_ways()) {
      SCOPED_TRACE(std::string("mode ") + mode + ", the asset " + way.what);
      host::gs_photo = mode;
      clear_assets_and_photos();
      seed_asset("A1");
      ui().clear_calls();
      with_edit_card("A1", [&](w_product_fixedadd& card) {
        const std::string shown = picture(card);
        other_user_commits(way, "A1");
        choose(chosen);
        card.cb_addphoto->click();
        EXPECT_EQ(ui().messages(), std::vector<std::string>{"该资产不存在了"});
        EXPECT_EQ(picture(card), shown);
      });
      host::sqlca.Commit();
      EXPECT_EQ(committed("select p_id from product_photo_fixed"), std::vector<std::string>{});
      expect_no_photo("A1");
    }
  }
}

// Path mode ----------------------------------------------------------------------------------------------

TEST_P(CardPhotoTest, PathUploadStoresTheChosenPathAndCopiesTheFile) {
  host::gs_photo = "1";
  seed_asset("A/1");
  const std::string first = jpeg_file("照片 'one'.jpg", 300, 'a');
  const std::string second = jpeg_file("two.jpg", 200, 'b');
  ASSERT_FALSE(fs::exists(data_folder() / "photo"));
  with_edit_card("A/1", [&](w_product_fixedadd& card) {
    choose(first);
    card.cb_addphoto->click();
    EXPECT_EQ(photo_row("A/1"), "∅|" + first);
    EXPECT_EQ(read((data_folder() / "photo" / "A%2F1.jpg").string()), read(first));
    EXPECT_EQ(picture(card), first);  // a quote in the path stays part of the name
    EXPECT_EQ(card.ls_photopath.to_text(), first);

    choose(second);
    card.cb_addphoto->click();
    EXPECT_EQ(photo_row("A/1"), "∅|" + second);
  });
  EXPECT_TRUE(ui().messages().empty());
  EXPECT_EQ(ui().last("GetFileOpenName")->args.at(4), "JPG(.JPG),*.JPG");
}

TEST_P(CardPhotoTest, PathShowEnablesTheFullViewOnlyForAStoredPath) {
  host::gs_photo = "1";
  host::gs_userpic = "1";
  seed_asset("A1");
  seed_asset("B2");
  exec("insert into product_photo_fixed (p_id, path) values ('A1', '/pics/a1.jpg')");
  exec("insert into product_photo_fixed (p_id, path) values ('B2', '   ')");
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    EXPECT_EQ(picture(card), "/pics/a1.jpg");
    EXPECT_TRUE(card.cb_photo->Enabled);
    card.cb_photo->click();
  });
  with_edit_card("B2", [&](w_product_fixedadd& card) {
    EXPECT_EQ(picture(card), card::kNoPicture);
    EXPECT_FALSE(card.cb_photo->Enabled);
    card.cb_photo->Enabled = true;
    card.cb_photo->click();
  });
  EXPECT_EQ(runs_, std::vector<std::string>{"rundll32.exe | /windows/system32/shimgvw.dll,ImageView_Fullscreen | "
                                            "/pics/a1.jpg"});
}

TEST_P(CardPhotoTest, FullViewOpensTheCacheFileInDatabaseModeAndNothingWithPhotosOff) {
  seed_asset("A 1;rm");
  for (const char* mode : {"0", "2"}) {
    host::gs_photo = mode;
    with_edit_card("A 1;rm", [&](w_product_fixedadd& card) { card.cb_photo->click(); });
  }
  EXPECT_EQ(runs_, std::vector<std::string>{"rundll32.exe | /windows/system32/shimgvw.dll,ImageView_Fullscreen | " +
                                            cache("A 1;rm")});
}

// Deleting -------------------------------------------------------------------------------------------------------

TEST_P(CardPhotoTest, DeleteAsksThenEmptiesTheModesColumnAndShowsTheDeletedPicture) {
  host::gs_userpic = "0";
  seed_asset("A1");
  struct Case {
    const char* mode;
    int answer;
    std::string row;
    std::string picture;
  } cases[] = {
      {"0", 2, "jpeg|/p.jpg", ""},
      {"0", 1, "∅|/p.jpg", host::gs_path + "photo/nopic.jpg"},
      {"1", 1, "jpeg|∅", host::gs_path + "photo/nopic.jpg"},
      {"2", 1, "jpeg|/p.jpg", host::gs_path + "photo/nopic.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.answer));
    exec("delete from product_photo_fixed");
    store_bytes("A1", "jpeg");
    exec("update product_photo_fixed set path = '/p.jpg'");
    host::gs_photo = c.mode;
    ui().clear_calls();
    ui().answer_message(c.answer);
    with_edit_card("A1", [&](w_product_fixedadd& card) {
      card.cb_del->click();
      EXPECT_EQ(picture(card), c.picture);
    });
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"确定删除图片吗？"});
    EXPECT_EQ(photo_row("A1"), c.row);
  }
}

TEST_P(CardPhotoTest, ADeleteThatCannotCommitKeepsThePhotoAndSaysSo) {
  host::gs_photo = "1";
  seed_asset("A1");
  exec("insert into product_photo_fixed (p_id, path) values ('A1', '/p.jpg')");
  ui().answer_message(1);
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    host::sqlca.faults().fail_commit = true;
    card.cb_del->click();
    EXPECT_EQ(picture(card), "/p.jpg");
  });
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"确定删除图片吗？", "删除图片失败"}));
  host::sqlca.Commit();
  EXPECT_EQ(photo_row("A1"), "∅|/p.jpg");
}

// Whose photo a card may touch ------------------------------------------------------------------------------------

TEST_P(CardPhotoTest, ANewCardNeverReachesAnotherAssetsPhoto) {
  host::gs_photo = "1";
  seed_asset("A1");
  exec("insert into product_photo_fixed (p_id, path) values ('A1', '/a1.jpg')");
  const std::string mine = jpeg_file("mine.jpg", 100);
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    type(card, "p_id", "A1");
    ui().clear_calls();
    choose(mine);
    card.cb_addphoto->click();
    card.cb_del->click();
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"编号重复", "编号重复"}));
    EXPECT_TRUE(ui().calls("GetFileOpenName").empty());

    // When the check itself fails, neither command goes on either.
    ui().clear_calls();
    host::sqlca.faults().fail_statement = 1;
    card.cb_addphoto->click();
    host::sqlca.faults().fail_statement = 1;
    card.cb_del->click();
    host::sqlca.faults() = {};
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"操作错误", "删除图片失败"}));
    EXPECT_TRUE(ui().calls("GetFileOpenName").empty());

    // A number of its own, saved: the card's own photo is its to change.
    type(card, "p_id", "B1");
    type(card, "p_name", "新资产");
    card.cb_addphoto->click();
    card.cb_save->click();
    ui().answer_message(1);
    card.cb_del->click();
  });
  EXPECT_EQ(photo_row("A1"), "∅|/a1.jpg");
  EXPECT_EQ(photo_row("B1"), "∅|∅");
}

TEST_P(CardPhotoTest, TheDialogLibraryIsCalledAroundEveryUploadWhileItExists) {
  host::gs_photo = "0";
  seed_asset("A1");
  std::vector<std::string> calls;
  for (const char* entry : {"StartChgCommDlg", "StopChgCommDlg"})
    rt::register_external(host::kDialogLibrary, entry, [&calls, entry](const std::vector<rt::Value>&) {
      calls.push_back(entry);
      return rt::Value(1L);
    });
  std::ofstream(host::gs_path + host::kDialogLibrary) << "stand-in";
  const std::string big = jpeg_file("big.jpg", 300000);
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    choose(big);
    card.cb_addphoto->click();  // refused for its size
    card.cb_addphoto->click();  // cancelled
    card.dw_1->SetItem(1, "p_id", "");
    card.cb_addphoto->click();  // no number: the library is not called
  });
  EXPECT_EQ(calls, (std::vector<std::string>{"StartChgCommDlg", "StopChgCommDlg", "StartChgCommDlg",
                                             "StopChgCommDlg"}));
  EXPECT_EQ(ui().messages().back(), "编号不能为空！");
}

// A new card's photo ------------------------------------------------------------------------------------------------

// The photo chosen on a new card belongs to the asset the card saves: nothing
// of it is stored, cached or copied until the save that inserts the asset,
// and a card closed unsaved leaves nothing behind for the next asset entered
// under that number.
TEST_P(CardPhotoTest, ANewCardStoresItsPhotoWithTheAssetAndNothingWhenClosedUnsaved) {
  host::gs_userpic = "1";
  const std::string chosen = jpeg_file("mine.jpg", 100, 'm');
  for (const char* mode : {"0", "1"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    host::gs_photo = mode;
    clear_assets_and_photos();
    fs::remove_all(data_folder() / "photofixed");
    fs::remove_all(data_folder() / "photo");
    with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
      fill_with_photo(card, "B1", chosen);
      EXPECT_EQ(picture(card), chosen);
      runs_.clear();
      card.cb_photo->Enabled = true;
      card.cb_photo->click();  // the full view shows the photo kept
      EXPECT_EQ(runs_, std::vector<std::string>{"rundll32.exe | /windows/system32/shimgvw.dll,ImageView_Fullscreen | " +
                                                chosen});
      expect_no_photo("B1");
    });
    expect_no_photo("B1");

    ui().clear_calls();
    with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
      fill_with_photo(card, "B1", chosen);
      card.cb_save->click();
      EXPECT_EQ(picture(card), *mode == '0' ? cache("B1") : chosen);
      card.cb_save->click();
    });
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"保存成功", "保存成功"}));
    EXPECT_EQ(photo_row("B1"), *mode == '0' ? read(chosen) + "|∅" : "∅|" + chosen);
    EXPECT_EQ(read(*mode == '0' ? cache("B1") : card::photo_copy_file("B1")), read(chosen));

    // The next asset of that number that the other card saves gets no photo.
    clear_assets_and_photos();
    with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
      fill_with_photo(card, "B2", chosen);
      ui().answer_message(1);
      card.cb_del->click();  // drops the photo it keeps
      card.cb_save->click();
    });
    EXPECT_EQ(photo_row("B2"), "<no row>");
  }
}

// A new card's save with a photo kept is stored wholly or not at all, in
// either mode: the asset never without its photo, the photo never without
// the asset, and the mode's file (the cache, or the path-mode copy in the
// photo folder) only beside a stored photo; after a failure the card keeps
// both, and saving again stores both.
TEST_P(CardPhotoTest, ANewCardsSaveStoresTheAssetAndItsPhotoTogetherOrNeither) {
  const std::string chosen = jpeg_file("mine.jpg", 100, 'm');
  for (const char* mode : {"0", "1"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    host::gs_photo = mode;
    const std::string photo = *mode == '0' ? read(chosen) + "|∅" : "∅|" + chosen;
    const std::string photo_file = *mode == '0' ? cache("B1") : card::photo_copy_file("B1");
    const auto file_line = [&] { return fs::exists(photo_file) ? "file " + read(photo_file) : std::string("no file"); };
    const auto stored = [&] {
      std::vector<std::string> s = committed("select p_id from Product_fixed");
      s.push_back(photo_row("B1"));
      s.push_back(file_line());
      return s;
    };
    const auto start_over = [&] {
      clear_assets_and_photos();
      fs::remove_all(data_folder() / "photofixed");
      fs::remove_all(data_folder() / "photo");
    };
    fa_test::expect_all_or_nothing({
        .reset = start_over,
        .stored = stored,
        .must_leave = [&] { return std::vector<std::string>{"B1", photo, "file " + read(chosen)}; },
        .command =
            [&] {
              ui().clear_calls();
              fa_test::FaultsHeldBack held;  // until the user saves
              with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
                fill_with_photo(card, "B1", chosen);
                held.release();
                card.cb_save->click();
              });
            },
        .after_run =
            [&](const std::string& what) {
              const std::vector<std::string> told = ui().messages();
              EXPECT_TRUE(told == std::vector<std::string>{"保存失败"} || told == std::vector<std::string>{"保存成功"})
                  << what;
            },
    });

    // A save that failed anywhere, saved again on the card as it was left.
    for (long failing = 0; failing <= 8; ++failing) {
      SCOPED_TRACE(failing == 0 ? std::string("the commit fails") : "statement " + std::to_string(failing) + " fails");
      start_over();
      ui().clear_calls();
      with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
        fill_with_photo(card, "B1", chosen);
        host::sqlca.faults().fail_statement = failing;
        host::sqlca.faults().fail_commit = failing == 0;
        card.cb_save->click();
        host::sqlca.faults() = {};
        if (ui().messages().back() == "保存成功") return;
        EXPECT_EQ(file_line(), "no file");
        card.cb_save->click();
      });
      EXPECT_EQ(ui().messages().back(), "保存成功");
      EXPECT_EQ(stored(), (std::vector<std::string>{"B1", photo, "file " + read(chosen)}));
    }
  }
}

// Another user saves an asset under the number typed on this new card first:
// the card's save is refused, and that asset does not get this card's photo.
TEST_P(CardPhotoTest, ANumberAnotherUserSavedFirstGetsNoneOfThisCardsPhoto) {
  for (const char* mode : {"0", "1"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    host::gs_photo = mode;
    clear_assets_and_photos();
    ui().clear_calls();
    with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
      fill_with_photo(card, "A1", jpeg_file("mine.jpg", 100, 'm'));
      seed_asset("A1", {{"p_name", rt::Value("别人的资产")}});
      card.cb_save->click();
    });
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存失败"});
    expect_no_photo("A1");
  }
}

// Two users upload the first photo of one asset ---------------------------------------------------------------------

// The other user stores the asset's first photo while this user chooses the
// file: this upload then replaces it, as an upload over a stored photo does.
TEST_P(CardPhotoTest, TheLaterOfTwoFirstUploadsReplacesTheFirst) {
  host::gs_photo = "0";
  seed_asset("A1");
  const std::string mine = jpeg_file("mine.jpg", 100, 'm');
  rt::register_external(host::kDialogLibrary, "StartChgCommDlg", [this](const std::vector<rt::Value>&) {
    EXPECT_EQ(other_users_first_upload("theirs")->Commit(), 0);
    return rt::Value(1L);
  });
  rt::register_external(host::kDialogLibrary, "StopChgCommDlg", [](const std::vector<rt::Value>&) { return rt::Value(1L); });
  std::ofstream(host::gs_path + host::kDialogLibrary) << "stand-in";
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    choose(mine);
    card.cb_addphoto->click();
    EXPECT_EQ(picture(card), cache("A1"));
  });
  EXPECT_TRUE(ui().messages().empty()) << ui().messages().front();
  EXPECT_EQ(photo_row("A1"), read(mine) + "|∅");
}

// The other user's first upload has the asset and has not committed when this
// user's upload writes: it waits for it, then replaces its photo.
TEST_P(CardPhotoTest, AnUploadWaitsForAnotherUsersFirstUploadAndReplacesIt) {
  if (!on_postgres()) GTEST_SKIP() << "a waiting SQLite writer cannot be seen from outside";
  host::gs_photo = "0";
  seed_asset("A1");
  const std::string mine = jpeg_file("mine.jpg", 100, 'm');
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    auto other = other_users_first_upload("theirs");
    ASSERT_TRUE(other);
    choose(mine);
    while_other_user_holds(*other, [&] { card.cb_addphoto->click(); });
  });
  EXPECT_TRUE(ui().messages().empty()) << ui().messages().front();
  EXPECT_EQ(photo_row("A1"), read(mine) + "|∅");
}

// Deleting the photo of an asset another user deleted or renumbered ------------------------------------------------

// The delete clears a photo only while its asset keeps the number: the photo
// of an asset renumbered meanwhile stays with it under its new number, and
// the card says why it did not delete it.
TEST_P(CardPhotoTest, ADeleteForAnAssetAnotherUserDeletedOrRenumberedIsRefused) {
  host::gs_userpic = "1";
  for (const char* mode : {"0", "1"}) {
    for (const OtherUser& way : asset_gone_ways()) {
      SCOPED_TRACE(std::string("mode ") + mode + ", the asset " + way.what);
      host::gs_photo = mode;
      clear_assets_and_photos();
      seed_asset("A1");
      store_bytes("A1", "jpeg");
      exec("update product_photo_fixed set path = '/p.jpg'");
      ui().clear_calls();
      with_edit_card("A1", [&](w_product_fixedadd& card) {
        const std::string shown = picture(card);
        other_user_commits(way, "A1");
        ui().answer_message(1);
        card.cb_del->click();
        EXPECT_EQ(picture(card), shown);
      });
      EXPECT_EQ(ui().messages(), (std::vector<std::string>{"确定删除图片吗？", "该资产不存在了"}));
      EXPECT_EQ(committed("select p_id, path from product_photo_fixed"),
                std::vector<std::string>(way.what == std::string("renumbered") ? 1 : 0, "A9|/p.jpg"));
      if (way.what == std::string("renumbered")) {
        EXPECT_EQ(photo_row("A9"), "jpeg|/p.jpg");
      }
    }
  }
}

// The other user's renumbering has the asset and has not committed when the
// delete runs: the delete waits for it, then finds the asset gone.
TEST_P(CardPhotoTest, ADeleteWaitsForARenumberingAndIsThenRefused) {
  if (!on_postgres()) GTEST_SKIP() << "a waiting SQLite writer cannot be seen from outside";
  host::gs_photo = "1";
  seed_asset("A1");
  exec("insert into product_photo_fixed (p_id, path) values ('A1', '/p.jpg')");
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    auto other = other_user_renumbers("A1", "A9");
    ASSERT_TRUE(other);
    ui().answer_message(1);
    while_other_user_holds(*other, [&] { card.cb_del->click(); });
  });
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"确定删除图片吗？", "该资产不存在了"}));
  EXPECT_EQ(photo_row("A9"), "∅|/p.jpg");
}

// The internet edition ------------------------------------------------------------------------------------------------

class CardPhotoServerTest : public CardPhotoTest {
 protected:
  void SetUp() override {
    CardPhotoTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    host::gs_photo = "0";
    host::gs_softtype = "1";
    host::gs_photoserverurl = "http://127.0.0.1";
    host::gl_photoserverport = server_.port();
    host::gs_softusername = "账户 1";
  }
  PhotoServer server_;
};
FA_INSTANTIATE_ON_ENGINES(CardPhotoServerTest);

TEST_P(CardPhotoServerTest, UploadGoesToTheServerNotTheTable) {
  const std::string number = "ZC/01 #";
  seed_asset(number);
  const std::string photo = jpeg_file("p.jpg", 500);
  with_edit_card(number, [&](w_product_fixedadd& card) {
    choose(photo);
    card.cb_addphoto->click();
    EXPECT_EQ(picture(card), cache(number));
  });
  const std::string target = "/uppic/%E8%B4%A6%E6%88%B7%201/ZC%2F01%20%23.jpg";
  EXPECT_EQ(server_.targets(), std::vector<std::string>{"POST " + target});
  EXPECT_EQ(server_.stored(target), read(photo));
  EXPECT_EQ(read(cache(number)), read(photo));
  EXPECT_EQ(photo_row(number), "<no row>");
  EXPECT_TRUE(ui().messages().empty());
}

TEST_P(CardPhotoServerTest, AnEditCardSendsNoPhotoForAnAssetAnotherUserDeletedOrRenumbered) {
  for (const OtherUser& way : asset_gone_ways()) {
    SCOPED_TRACE(way.what);
    exec("delete from Product_fixed");
    seed_asset("A1");
    ui().clear_calls();
    with_edit_card("A1", [&](w_product_fixedadd& card) {
      other_user_commits(way, "A1");
      choose(jpeg_file("p.jpg", 50));
      card.cb_addphoto->click();
    });
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"该资产不存在了"});
    for (const std::string& request : server_.targets()) EXPECT_EQ(request.rfind("POST", 0), std::string::npos) << request;
  }
}

// A new card sends its photo only once the asset's insert has committed;
// closed unsaved, or refused at its save, it sends nothing.
TEST_P(CardPhotoServerTest, ANewCardSendsItsPhotoOnlyOnceTheAssetIsStored) {
  const std::string photo = jpeg_file("p.jpg", 70);
  const std::string target = "/uppic/%E8%B4%A6%E6%88%B7%201/B1.jpg";
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    fill_with_photo(card, "B1", photo);
  });
  seed_asset("A1");
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    fill(card, "A1");  // the number of a stored asset: the save is refused
    choose(photo);
    card.cb_addphoto->click();
  });
  EXPECT_TRUE(server_.targets().empty());
  EXPECT_FALSE(fs::exists(cache("B1")));

  ui().clear_calls();
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    fill_with_photo(card, "B1", photo);
    EXPECT_TRUE(server_.targets().empty());
    card.cb_save->click();
    EXPECT_EQ(picture(card), cache("B1"));
  });
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存成功"});
  EXPECT_EQ(server_.targets(), std::vector<std::string>{"POST " + target});
  EXPECT_EQ(server_.stored(target), read(photo));
  EXPECT_EQ(photo_row("B1"), "<no row>");
}

TEST_P(CardPhotoServerTest, AServerThatRefusesIsToldAndTheFailurePictureShown) {
  host::gs_softusername = "full";
  seed_asset("A1");
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    choose(jpeg_file("p.jpg", 50));
    card.cb_addphoto->click();
    EXPECT_EQ(picture(card), host::gs_path + "photofixed/nopic.JPG");
  });
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"错误：磁盘已满"});
  // Only what the server stored is cached: a later show asks the server again.
  EXPECT_FALSE(fs::exists(cache("A1")));
}

TEST_P(CardPhotoServerTest, ShowingDownloadsOnlyAMissingCacheFileAndFollowsConfigIni) {
  std::ofstream(host::gs_path + "config.ini") << "[softinfo]\nsofttype= 1 \n";
  host::gs_userpic = "1";
  seed_asset("A1");
  seed_asset("B2");
  server_.put("/uppic/%E8%B4%A6%E6%88%B7%201/A1.jpg", read(jpeg_file("a1.jpg", 80)));
  with_edit_card("A1", [&](w_product_fixedadd& card) { EXPECT_EQ(picture(card), cache("A1")); });
  with_edit_card("A1", [&](w_product_fixedadd& card) { EXPECT_EQ(picture(card), cache("A1")); });
  with_edit_card("B2", [&](w_product_fixedadd& card) { EXPECT_EQ(picture(card), card::kNoPicture); });
  EXPECT_EQ(server_.targets(), (std::vector<std::string>{"GET /uppic/%E8%B4%A6%E6%88%B7%201/A1.jpg",
                                                         "GET /uppic/%E8%B4%A6%E6%88%B7%201/B2.jpg"}));

  // Uploads follow gs_softtype instead: without it they write the table.
  host::gs_softtype = "0";
  with_edit_card("B2", [&](w_product_fixedadd& card) {
    choose(jpeg_file("b2.jpg", 60));
    card.cb_addphoto->click();
  });
  EXPECT_NE(photo_row("B2"), "<no row>");
}

TEST_P(CardPhotoServerTest, TheInternetEditionRefusesToDelete) {
  for (const char* mode : {"0", "1"}) {
    host::gs_photo = mode;
    with_new_card(rt::Value(""), [&](w_product_fixedadd& card) { card.cb_del->click(); });
  }
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"互联网版不能删除，请直接上传图片替换",
                                                        "互联网版不能删除，请直接上传图片替换"}));
}

}  // namespace
}  // namespace card_test
