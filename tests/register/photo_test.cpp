// The photo panel: the photo of the selected asset in database mode, path
// mode and the internet edition (a loopback photo server), when photos are
// shown at all, and the full-screen viewer of a double-click.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/services/externals.h"
#include "register_fixture.h"
#include "runtime/builtins/builtins.h"
#include "support/photo_server.h"

namespace register_test {
namespace {

namespace fs = std::filesystem;

const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "JFIF photo bytes";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "not a jpeg";

class PhotoTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    rt::set_run_hook([this](const std::string& program, const std::vector<std::string>& args) {
      std::vector<std::string> call{program};
      call.insert(call.end(), args.begin(), args.end());
      runs.push_back(call);
      return 1;
    });
    host::gs_sysdir = "C:/Windows/System32/";
    add_standard_categories();
  }
  void TearDown() override {
    rt::set_run_hook({});
    RegisterTest::TearDown();
  }

  void store_photo(const std::string& id, const std::string& bytes) {
    exec("insert into product_photo_fixed (p_id, photo) values (?, ?)", {id, rt::Blob(bytes.begin(), bytes.end())});
  }
  void select_row(long row) {
    sheet().dw_1->user_clicked(row, "p_id");
    app().drain();
  }
  std::string shown() { return sheet().dw_2->Describe("p_1.filename"); }
  std::string cache_file(const std::string& file_name) { return host::gs_path + "photofixed/" + file_name + ".JPG"; }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::vector<std::vector<std::string>> runs;
};

TEST_P(PhotoTest, DatabaseModeWritesTheCacheFileUnderTheNumbersFileNameAndShowsIt) {
  host::gs_photo = "0";
  add_asset({"A/1:\"x\"", "有照片", "电脑", "否", 1});
  add_asset({"A2", "无照片", "电脑", "否", 2});
  store_photo("A/1:\"x\"", kJpeg);
  open_sheet();
  // The opening query showed row 1's photo already: start again without the folder.
  fs::remove_all(data_folder() / "photofixed");

  select_row(1);
  const std::string cache = cache_file("A%2F1%3A%22x%22");
  EXPECT_EQ(read(cache), kJpeg) << "the folder is made when missing";
  EXPECT_EQ(shown(), cache);

  select_row(2);
  EXPECT_EQ(shown(), "pic/nopic.jpg");

  // A double-click shows the list's current row full screen, the file one
  // argument of its own.
  sheet().dw_1->SetRow(1);
  fs::remove_all(data_folder() / "photofixed");
  sheet().dw_2->user_doubleclicked(1, "p_1");
  app().drain();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"rundll32.exe", "C:/Windows/System32/shimgvw.dll,ImageView_Fullscreen",
                                               cache}));
  EXPECT_EQ(read(cache), kJpeg);
}

// A query and a category click make row 1 current: the panel shows its photo,
// not the one of the row selected before.
TEST_P(PhotoTest, AfterAQueryOrACategoryClickThePanelShowsRowOnesPhoto) {
  host::gs_photo = "1";
  add_asset({"A1", "电脑一", "电脑", "否", 1});
  add_asset({"A2", "笔记本一", "笔记本", "否", 2});
  add_asset({"A3", "笔记本二", "笔记本", "否", 3});
  exec("insert into product_photo_fixed (p_id, path) values ('A1', 'D:/photo/a1.jpg')");
  exec("insert into product_photo_fixed (p_id, path) values ('A2', 'D:/photo/a2.jpg')");
  open_sheet();
  select_row(3);
  ASSERT_EQ(shown(), "pic/nopic.jpg");

  sheet().sle_id->Text = "";
  sheet().cb_1->click();
  app().drain();
  EXPECT_EQ(shown(), "D:/photo/a1.jpg") << "after a query";

  click_category("笔记本");
  EXPECT_EQ(shown(), "D:/photo/a2.jpg") << "after a category click";
}

TEST_P(PhotoTest, PathModeShowsTheStoredPathAndTheViewerTakesItOnce) {
  host::gs_photo = "1";
  add_asset({"A1", "有路径", "电脑", "否", 1});
  add_asset({"A2", "空路径", "电脑", "否", 2});
  add_asset({"A3", "无行", "电脑", "否", 3});
  exec("insert into product_photo_fixed (p_id, path) values ('A1', '/照片/a b;rm -rf.jpg')");
  exec("insert into product_photo_fixed (p_id, path) values ('A2', '   ')");
  open_sheet();

  select_row(1);
  EXPECT_EQ(shown(), "/照片/a b;rm -rf.jpg");
  EXPECT_EQ(sheet().ls_photoshowbig, "/照片/a b;rm -rf.jpg");
  EXPECT_TRUE(sheet().ls_photopath.empty());
  for (long row : {2L, 3L}) {
    select_row(row);
    EXPECT_EQ(shown(), "pic/nopic.jpg");
  }
  sheet().dw_2->user_doubleclicked(1, "p_1");
  sheet().dw_2->user_doubleclicked(1, "p_1");  // emptied by the first
  app().drain();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].back(), "/照片/a b;rm -rf.jpg");
  EXPECT_TRUE(sheet().ls_photoshowbig.empty());
}

TEST_P(PhotoTest, InternetEditionDownloadsOnlyAMissingCacheFileAndShowsOnlyJpegs) {
  fa_test::PhotoServer server;
  host::gs_photo = "0";
  host::gs_photoserverurl = "http://127.0.0.1";
  host::gl_photoserverport = server.port();
  host::gs_softusername = "账 户";
  std::ofstream(data_folder() / "config.ini") << "[softinfo]\nsofttype= 1 \n";
  add_asset({"P/1", "有照片", "电脑", "否", 1});
  add_asset({"P2", "不是JPG", "电脑", "否", 2});
  add_asset({"P3", "服务器无", "电脑", "否", 3});
  server.put("/uppic/%E8%B4%A6%20%E6%88%B7/P%2F1.jpg", kJpeg);
  server.put("/uppic/%E8%B4%A6%20%E6%88%B7/P2.jpg", kPng);
  store_photo("P3", kJpeg);  // the internet edition never reads the table
  open_sheet();

  select_row(1);
  EXPECT_EQ(shown(), cache_file("P%2F1"));
  EXPECT_EQ(read(cache_file("P%2F1")), kJpeg);
  select_row(2);
  EXPECT_EQ(shown(), "pic/nopic.jpg");
  select_row(3);
  EXPECT_EQ(shown(), "pic/nopic.jpg");
  EXPECT_EQ(server.targets().size(), 3u);

  select_row(1);  // the cache file is there: no request
  EXPECT_EQ(server.targets().size(), 3u);

  // The double-click follows gs_softtype and downloads again.
  host::gs_softtype = "1";
  server.put("/uppic/%E8%B4%A6%20%E6%88%B7/P%2F1.jpg", kJpeg + "new");
  sheet().dw_2->user_doubleclicked(1, "p_1");
  app().drain();
  EXPECT_EQ(server.targets().size(), 4u);
  EXPECT_EQ(read(cache_file("P%2F1")), kJpeg + "new");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].back(), cache_file("P%2F1"));
}

// Numbers that an earlier version put in one cache file each get their own
// photo; a file left under A_1's name may hold A/1's photo, so it counts for
// no number until it is fetched again, and a fetch that fails shows no photo
// rather than it.
TEST_P(PhotoTest, InternetEditionShowsANumberOnlyThePhotoFetchedForIt) {
  fa_test::PhotoServer server;
  host::gs_photo = "0";
  host::gs_photoserverurl = "http://127.0.0.1";
  host::gl_photoserverport = server.port();
  host::gs_softusername = "acct";
  std::ofstream(data_folder() / "config.ini") << "[softinfo]\nsofttype=1\n";
  add_asset({"A/1", "斜杠", "电脑", "否", 1});
  add_asset({"A_1", "下划线", "电脑", "否", 2});
  server.put("/uppic/acct/A%2F1.jpg", kJpeg + "A/1");
  server.put("/uppic/acct/A_1.jpg", kJpeg + "A_1");
  open_sheet();

  for (long row : {1L, 2L, 1L, 2L}) {
    select_row(row);
    EXPECT_EQ(read(shown()), kJpeg + (row == 1 ? "A/1" : "A_1")) << row;
  }
  EXPECT_EQ(server.targets().size(), 2u) << "each photo fetched once";

  const fs::path earlier = data_folder() / "photofixed" / "A_1.JPG";
  for (const bool server_answers : {true, false}) {
    SCOPED_TRACE(server_answers ? "fetched again" : "the server has no photo");
    fs::remove_all(data_folder() / "photofixed");
    fs::create_directory(data_folder() / "photofixed");
    std::ofstream(earlier, std::ios::binary) << kJpeg + "A/1";
    if (!server_answers) host::gs_softusername = "other";  // an account without photos
    select_row(1);
    select_row(2);
    EXPECT_EQ(shown(), server_answers ? cache_file("A_1") : "pic/nopic.jpg");
    if (server_answers) {
      EXPECT_EQ(read(shown()), kJpeg + "A_1");
    }
  }
}

// A photo server that takes connections and never answers, counting them.
class StalledPhotoServer {
 public:
  StalledPhotoServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_, 8);
    taker_ = std::thread([this] {
      for (int taken; (taken = ::accept(listener_, nullptr, nullptr)) >= 0;) {
        std::lock_guard lock(mutex_);
        held_.push_back(taken);
      }
    });
  }
  ~StalledPhotoServer() {
    ::shutdown(listener_, SHUT_RDWR);
    taker_.join();
    ::close(listener_);
    for (int held : held_) ::close(held);
  }
  long port() const { return port_; }
  size_t connections() {
    std::lock_guard lock(mutex_);
    return held_.size();
  }

 private:
  int listener_ = -1;
  long port_ = 0;
  std::mutex mutex_;
  std::vector<int> held_;
  std::thread taker_;
};

// A photo server that stops answering costs the register one bounded wait,
// not one on every row change: the rows after it show no photo at once.
TEST_P(PhotoTest, AStalledPhotoServerIsWaitedForOnceNotOnEveryRow) {
  StalledPhotoServer stalled;
  host::PhotoClientOptions quick;
  quick.download_timeout_ms = 300;
  host::gl_load.set_options(quick);
  host::gs_photo = "0";
  host::gs_photoserverurl = "http://127.0.0.1";
  host::gl_photoserverport = stalled.port();
  std::ofstream(data_folder() / "config.ini") << "[softinfo]\nsofttype=1\n";
  for (long n = 1; n <= 4; ++n) add_asset({"P" + std::to_string(n), "资产", "电脑", "否", n});
  open_sheet();

  for (long row = 1; row <= 4; ++row) {
    select_row(row);
    EXPECT_EQ(shown(), "pic/nopic.jpg");
  }
  EXPECT_EQ(stalled.connections(), 1u);
}

TEST_P(PhotoTest, TheSettingsDecideWhetherThePanelIsShownAndLoaded) {
  host::gs_photo = "0";
  add_asset({"A1", "有照片", "电脑", "否", 1});
  store_photo("A1", kJpeg);
  const struct {
    const char* userpic;  // "null": no value
    bool visible;
    bool loaded;
  } cases[] = {{"1", true, true}, {"0", false, false}, {"2", false, true}, {"null", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userpic);
    if (std::string(c.userpic) == "null") host::gs_userpic.set_null(); else host::gs_userpic = c.userpic;
    fs::remove_all(data_folder() / "photofixed");
    open_sheet();
    EXPECT_EQ(sheet().dw_2->Visible.get(), c.visible);
    select_row(1);
    EXPECT_EQ(fs::exists(cache_file("A1")), c.loaded);
    rt::Close(sheet());
    app().drain();
  }

  host::gs_userpic = "1";
  host::gs_photo = "9";  // photos off
  open_sheet();
  const std::string before = shown();
  select_row(1);
  sheet().dw_2->user_doubleclicked(1, "p_1");
  app().drain();
  EXPECT_EQ(shown(), before);
  EXPECT_FALSE(fs::exists(data_folder() / "photofixed"));
  EXPECT_TRUE(runs.empty());
}

FA_INSTANTIATE_ON_ENGINES(PhotoTest);

}  // namespace
}  // namespace register_test
