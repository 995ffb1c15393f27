// A loopback photo server for the tests of the photo client and of the
// screens that show photos: it answers the photo client's GET (a stored file,
// or 404) and POST (multipart upload, "OK") under /uppic/, remembers every
// request target, and has accounts that misbehave: "broken" (status 500),
// "full" (an error text of its own), "partial" (a download cut off), "moved"
// and "gone" (redirects) and "chatty" (an answer too long for an answer).
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fa_test {

class PhotoServer {
 public:
  PhotoServer() {
    server_.Post(R"(/uppic/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      targets_.push_back(req.target);
      if (req.target.rfind("/uppic/broken/", 0) == 0) {
        res.status = 500;
        res.set_content("internal details", "text/plain");
        return;
      }
      if (req.target.rfind("/uppic/full/", 0) == 0) {
        res.set_content("磁盘已满\r\n", "text/plain; charset=utf-8");
        return;
      }
      if (req.target.rfind("/uppic/moved/", 0) == 0) {
        res.set_redirect("/uppic/acct/elsewhere.jpg", 302);
        return;
      }
      if (req.target.rfind("/uppic/gone/", 0) == 0) {
        res.set_redirect("/uppic/acct/elsewhere.jpg", 301);
        return;
      }
      if (req.target.rfind("/uppic/chatty/", 0) == 0) {
        res.set_content(std::string(70 * 1024, 'x'), "text/plain");
        return;
      }
      if (!req.has_file("file")) {
        res.set_content("no file", "text/plain");
        return;
      }
      const httplib::MultipartFormData part = req.get_file_value("file");
      filenames_.push_back(part.filename);
      files_[req.target] = part.content;
      res.set_content("OK\n", "text/plain");
    });
    server_.Get(R"(/uppic/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      targets_.push_back(req.target);
      if (req.target.rfind("/uppic/broken/", 0) == 0) {
        res.status = 500;
        return;
      }
      if (req.target.rfind("/uppic/partial/", 0) == 0) {
        res.set_content_provider(100000, "image/jpeg",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset > 0) return false;  // drop the connection
                                   const std::string chunk(1000, 'p');
                                   sink.write(chunk.data(), chunk.size());
                                   return true;
                                 });
        return;
      }
      if (req.target == "/uppic/acct/elsewhere.jpg") {
        res.set_content("OK\n", "text/plain");
        return;
      }
      const auto it = files_.find(req.target);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "image/jpeg");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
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
  std::vector<std::string> targets() {
    std::lock_guard lock(mu_);
    return targets_;
  }
  std::vector<std::string> filenames() {
    std::lock_guard lock(mu_);
    return filenames_;
  }
  std::string stored(const std::string& target) {
    std::lock_guard lock(mu_);
    const auto it = files_.find(target);
    return it == files_.end() ? std::string("<none>") : it->second;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  long port_ = 0;
  std::mutex mu_;
  std::map<std::string, std::string> files_;
  std::vector<std::string> targets_;
  std::vector<std::string> filenames_;
};

}  // namespace fa_test
