// The photo client against a loopback photo server: what an upload sends,
// where a download lands, and that every failure ends in -1 or an error
// answer with the cache folder as it was.
#include "host/services/photo_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/services/file_names.h"
#include "support/photo_server.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kServer = "http://127.0.0.1";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A socket bound to a loopback port: without listen() the port refuses
// connections; with listen() but no accept() a request never gets an answer.
class RawPort {
 public:
  explicit RawPort(bool listening) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (listening) listen(fd_, 4);
  }
  ~RawPort() { close(fd_); }
  long port() const { return port_; }

 private:
  int fd_ = -1;
  long port_ = 0;
};

class PhotoClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    dir_ = fa_test::make_temp_folder("photofixed_");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The files of the cache folder (the downloads' records live in a folder of their own).
  std::vector<std::string> folder_listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (!e.is_directory()) names.push_back(e.path().filename());
    return names;
  }

  static std::vector<std::uint8_t> blob(const std::string& s) { return {s.begin(), s.end()}; }

  fs::path dir_;
  fa_test::PhotoServer server_;
  // Asks a server that just failed again at once: the tests below move
  // between a closed port and the photo server.
  host::PhotoClient client_{host::PhotoClientOptions{.retry_after_ms = 0}};
};

TEST_F(PhotoClientTest, UploadThenDownloadKeepsTheNumberOneSegment) {
  const std::string number = "ZC/01?v=1#2 资产";
  const std::string photo("\xFF\xD8\xFF\xE0 jpeg \0 bytes", 17);

  EXPECT_EQ(client_.uf_uppic("王 五", number + ".jpg", blob(photo), kServer, server_.port()), "OK");
  const std::string target = "/uppic/%E7%8E%8B%20%E4%BA%94/ZC%2F01%3Fv%3D1%232%20%E8%B5%84%E4%BA%A7.jpg";
  ASSERT_EQ(server_.targets(), std::vector<std::string>{target});
  EXPECT_EQ(server_.stored(target), photo);
  EXPECT_EQ(server_.filenames(), std::vector<std::string>{number + ".jpg"});

  // The address the panel and the card build, downloaded into the cache folder
  // without a closing "/": the file lands under the cache's own name.
  const std::string url = host::photo_address(kServer, server_.port(), "王 五", number);
  ASSERT_EQ(client_.ue_send(url, dir_.string()), 1);
  const fs::path cache = dir_ / host::photo_cache_name(number);
  EXPECT_EQ(cache.filename(), "ZC%2F01%3Fv=1#2 资产.JPG");
  EXPECT_EQ(read_file(cache), photo);
  EXPECT_EQ(folder_listing().size(), 1u);
}

TEST_F(PhotoClientTest, DownloadReplacesAnOlderCacheFile) {
  server_.put("/uppic/acct/A1.jpg", "new photo");
  write_file(dir_ / "A1.JPG", "old photo, longer than the new one");
  ASSERT_EQ(client_.ue_send(host::photo_address(kServer, server_.port(), "acct", "A1"),
                            dir_.string() + "/"),
            1);
  EXPECT_EQ(read_file(dir_ / "A1.JPG"), "new photo");
  EXPECT_EQ(folder_listing().size(), 1u);
}

TEST_F(PhotoClientTest, FailedDownloadLeavesTheFolderAsItWas) {
  const RawPort closed(false);
  const RawPort silent(true);
  host::PhotoClientOptions quick;
  quick.download_timeout_ms = 300;
  quick.retry_after_ms = 0;  // every case asks its server
  const host::PhotoClient impatient(quick);

  const struct {
    const char* name;
    std::string url;
  } cases[] = {
      {"no such photo", host::photo_address(kServer, server_.port(), "acct", "A1")},
      {"server error", host::photo_address(kServer, server_.port(), "broken", "A1")},
      {"connection cut half way", host::photo_address(kServer, server_.port(), "partial", "A1")},
      {"closed port", host::photo_address(kServer, closed.port(), "acct", "A1")},
      {"no answer in time", host::photo_address(kServer, silent.port(), "acct", "A1")},
      {"not a web address", "file:///etc/A1.jpg"},
      {"no file name", "http://127.0.0.1:" + std::to_string(server_.port()) + "/uppic/acct/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir_ / "A1.JPG", "old photo");
    EXPECT_EQ(impatient.ue_send(c.url, dir_.string()), -1);
    EXPECT_EQ(read_file(dir_ / "A1.JPG"), "old photo");
    EXPECT_EQ(folder_listing(), std::vector<std::string>{"A1.JPG"});
  }
  EXPECT_EQ(client_.ue_send(host::photo_address(kServer, server_.port(), "acct", "A1"),
                            (dir_ / "missing").string()),
            -1);
}

// A download records the number it was made for. A file under a name with
// "_" that no download recorded may come from an earlier version, which put
// "A/1" and "A_1" both in "A_1.JPG": it counts for no number and goes before
// any download under its name, so a failed one cannot leave it behind. A
// name without "_" was only ever made from one number and still counts.
TEST_F(PhotoClientTest, ACachedPhotoCountsOnlyForTheNumberItWasFetchedFor) {
  const std::string folder = dir_.string();
  const auto address = [&](long port, const std::string& number) {
    return host::photo_address(kServer, port, "acct", number);
  };
  write_file(dir_ / "A_1.JPG", "A/1's photo, left by an earlier version");
  write_file(dir_ / "A1.JPG", "A1's photo, left by an earlier version");
  EXPECT_FALSE(host::holds_downloaded_photo(folder, "A_1"));
  EXPECT_FALSE(host::holds_downloaded_photo(folder, "A/1"));
  EXPECT_TRUE(host::holds_downloaded_photo(folder, "A1"));

  const RawPort closed(false);
  EXPECT_EQ(client_.ue_send(address(closed.port(), "A_1"), folder), -1);
  EXPECT_EQ(folder_listing(), std::vector<std::string>{"A1.JPG"});

  server_.put("/uppic/acct/A_1.jpg", "A_1's photo");
  server_.put("/uppic/acct/A%2F1.jpg", "A/1's photo");
  ASSERT_EQ(client_.ue_send(address(server_.port(), "A_1"), folder), 1);
  ASSERT_EQ(client_.ue_send(address(server_.port(), "A/1"), folder), 1);
  EXPECT_TRUE(host::holds_downloaded_photo(folder, "A_1"));
  EXPECT_TRUE(host::holds_downloaded_photo(folder, "A/1"));
  EXPECT_EQ(read_file(dir_ / host::photo_cache_name("A_1")), "A_1's photo");
  EXPECT_EQ(read_file(dir_ / host::photo_cache_name("A/1")), "A/1's photo");

  // A failed download keeps the photo fetched for the same number.
  EXPECT_EQ(client_.ue_send(address(closed.port(), "A_1"), folder), -1);
  EXPECT_EQ(read_file(dir_ / "A_1.JPG"), "A_1's photo");
  EXPECT_TRUE(host::holds_downloaded_photo(folder, "A_1"));
}

// A download runs on every row change: a server that did not answer at all
// within the bound is left alone for a while, and the downloads meanwhile
// fail at once without asking; one that answered, even "no such photo", is
// asked each time.
TEST_F(PhotoClientTest, AServerThatDidNotAnswerIsLeftAloneForAWhile) {
  const RawPort silent(true);
  const RawPort closed(false);
  host::PhotoClientOptions options;
  options.download_timeout_ms = 300;
  options.retry_after_ms = 400;
  const host::PhotoClient client(options);
  server_.put("/uppic/acct/A1.jpg", "photo");
  const auto from = [&](long port) { return host::photo_address(kServer, port, "acct", "A1"); };
  const auto missing = host::photo_address(kServer, server_.port(), "acct", "none");

  EXPECT_EQ(client.ue_send(missing, dir_.string()), -1);
  EXPECT_EQ(client.ue_send(from(server_.port()), dir_.string()), 1);
  for (const long away : {silent.port(), closed.port()}) {
    SCOPED_TRACE(away == silent.port() ? "no answer in time" : "no connection");
    const size_t asked = server_.targets().size();
    EXPECT_EQ(client.ue_send(from(away), dir_.string()), -1);
    EXPECT_EQ(client.ue_send(from(server_.port()), dir_.string()), -1);
    EXPECT_EQ(server_.targets().size(), asked) << "asked while left alone";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(client.ue_send(from(server_.port()), dir_.string()), 1);
    EXPECT_EQ(server_.targets().size(), asked + 1);
  }
}

TEST_F(PhotoClientTest, UploadFailuresAnswerWithAnErrorText) {
  const RawPort closed(false);
  const auto photo = blob("jpeg");
  EXPECT_EQ(client_.uf_uppic("full", "A1.jpg", photo, kServer, server_.port()), "磁盘已满");
  EXPECT_EQ(client_.uf_uppic("broken", "A1.jpg", photo, kServer, server_.port()),
            std::string(host::PhotoClient::kAnswerServerError) + " 500");
  EXPECT_EQ(client_.uf_uppic("acct", "A1.jpg", photo, kServer, closed.port()),
            host::PhotoClient::kAnswerNoConnection);
  EXPECT_EQ(client_.uf_uppic("acct", "A1.jpg", photo, kServer, 0),
            host::PhotoClient::kAnswerBadAddress);
  EXPECT_EQ(client_.uf_uppic("acct", "A1.jpg", photo, "", server_.port()),
            host::PhotoClient::kAnswerBadAddress);
}

// An upload that the server redirects was not stored, whatever the target
// of the redirect answers; an answer too long to be one is told as such.
TEST_F(PhotoClientTest, UploadFollowsNoRedirectAndRefusesAnOverlongAnswer) {
  const auto photo = blob("jpeg");
  EXPECT_EQ(client_.uf_uppic("moved", "A1.jpg", photo, kServer, server_.port()),
            std::string(host::PhotoClient::kAnswerServerError) + " 302");
  EXPECT_EQ(client_.uf_uppic("gone", "A1.jpg", photo, kServer, server_.port()),
            std::string(host::PhotoClient::kAnswerServerError) + " 301");
  EXPECT_EQ(client_.uf_uppic("chatty", "A1.jpg", photo, kServer, server_.port()),
            host::PhotoClient::kAnswerTooLong);
  for (const std::string& target : server_.targets()) EXPECT_NE(target, "/uppic/acct/elsewhere.jpg");
}

TEST(PhotoAddress, PercentEncodesAccountAndNumber) {
  EXPECT_EQ(host::photo_address("http://photos.example", 8080, "acct", "A1"),
            "http://photos.example:8080/uppic/acct/A1.jpg");
  EXPECT_EQ(host::photo_address("photos.example/", 80, "王 五", "a/b?c#d%e'f"),
            "photos.example:80/uppic/%E7%8E%8B%20%E4%BA%94/a%2Fb%3Fc%23d%25e%27f.jpg");
  EXPECT_EQ(host::percent_encode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(host::percent_decode(host::percent_encode("资产 /?#%\x01")), "资产 /?#%\x01");
  EXPECT_EQ(host::percent_decode("100%"), "100%");
  EXPECT_EQ(host::percent_decode("%zz%4"), "%zz%4");
}

TEST(PhotoAddress, DownloadFileNameIsTheLastSegmentsFileName) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"http://h:1/uppic/a/A1.jpg", "A1.JPG"},
      {"h:1/uppic/a/A%2F1.jpg", "A%2F1.JPG"},
      {"h:1/uppic/a/A_1.jpg", "A_1.JPG"},
      {"h:1/uppic/a/nopic.jpg", "%6Eopic.JPG"},
      {"http://h/uppic/a/x.Jpg?v=2#top", "x.JPG"},
      {"http://h/uppic/a/%E8%B5%84%E4%BA%A7.JPG", "资产.JPG"},
      {"http://h/uppic/a/a%27b%3A%00.jpg", "a%27b%3A%00.JPG"},
      {"http://h/files/manual.pdf", "manual.pdf"},
      {"http://h/uppic/a/%2E%2E", ""},
      {"http://h/uppic/a/", ""},
      {"http://h", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::PhotoClient::download_file_name(c.url), c.name) << c.url;
  }
}

}  // namespace
