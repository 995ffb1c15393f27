// The photo server client over libcurl. One easy handle per call: the calls
// are rare (a missing cache file, an upload) and never overlap.
#include "host/services/photo_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "host/services/file_names.h"
#include "runtime/builtins/atomic_file.h"
#include "runtime/builtins/regular_file.h"
#include "runtime/values/text_util.h"

namespace host {
namespace {

constexpr size_t kMaxAnswerBytes = 64 * 1024;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct MimeFree {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct CurlStringFree {
  void operator()(char* s) const { curl_free(s); }
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ends_with_jpg(std::string_view name) {
  return name.size() >= 4 && rt::dw::iequals(name.substr(name.size() - 4), ".jpg");
}

// The cache's records, one file per downloaded file and of the same name, in
// a folder that no download name can reach: every photo's name ends in ".JPG".
constexpr const char* kRecordFolder = ".fetched";
// A record holds an asset number (at most 50 GBK bytes); anything longer is
// not one of ours.
constexpr size_t kMaxRecordBytes = 4096;

// A download's local file name and the text it was made from.
struct DownloadName {
  std::string file;
  std::string source;
};

std::optional<DownloadName> name_of_segment(const std::string& decoded) {
  DownloadName name;
  if (ends_with_jpg(decoded)) {
    name.source = decoded.substr(0, decoded.size() - 4);
    name.file = photo_cache_name(name.source);
  } else {
    name.source = decoded;
    name.file = asset_file_name(decoded);
  }
  if (name.file.empty() || name.file == "." || name.file == "..") return std::nullopt;
  return name;
}

std::string with_slash(const std::string& folder) { return folder.back() == '/' ? folder : folder + "/"; }

std::string record_path(const std::string& dir, const std::string& file) {
  return dir + kRecordFolder + "/" + file;
}

// A file's whole content when it is a regular file of at most `limit` bytes,
// read without ever waiting on it.
std::optional<std::string> read_small_file(const std::string& path, size_t limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > limit)
    return std::nullopt;
  rt::Blob bytes;
  if (!rt::read_whole_file(path, st.st_size, bytes)) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

// Whether the cache file `file` in `dir` may be shown for `source` (see the
// header): its record decides; without one, only a name without "_".
bool counts_for(const std::string& dir, const std::string& file, const std::string& source) {
  if (const auto recorded = read_small_file(record_path(dir, file), kMaxRecordBytes)) return *recorded == source;
  return file.find('_') == std::string::npos;
}

void forget(const std::string& dir, const std::string& file) {
  ::unlink((dir + file).c_str());
  ::unlink(record_path(dir, file).c_str());
}

// Records what `name` was made from, whole or not at all.
void record(const std::string& dir, const DownloadName& name) {
  const std::string folder = dir + kRecordFolder;
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return;
  rt::write_whole_file(record_path(dir, name.file), name.source);
}

// What every transfer shares: time limits, protocols, no signals (we may run
// beside other threads in tests), and a plain http default for an address
// written without a scheme, as the settings usually hold it.
std::unique_ptr<CURL, EasyFree> new_handle(const std::string& url, long connect_timeout_ms,
                                           long total_timeout_ms) {
  init_curl_once();
  std::unique_ptr<CURL, EasyFree> h(curl_easy_init());
  if (!h) return h;
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_DEFAULT_PROTOCOL, "http");
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, total_timeout_ms);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  return h;
}

// The download's sink: a file descriptor and a byte budget.
struct FileSink {
  int fd = -1;
  long long written = 0;
  long long limit = 0;
};

size_t write_to_file(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  const size_t total = size * count;
  if (sink->written + static_cast<long long>(total) > sink->limit) return 0;  // aborts
  size_t done = 0;
  while (done < total) {
    const ssize_t n = ::write(sink->fd, data + done, total - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
  }
  sink->written += static_cast<long long>(total);
  return total;
}

size_t append_answer(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<std::string*>(user);
  const size_t total = size * count;
  if (answer->size() + total > kMaxAnswerBytes) return 0;
  answer->append(data, total);
  return total;
}

}  // namespace

std::string percent_encode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string photo_folder_address(const std::string& server, long port,
                                 const std::string& account) {
  std::string base = server;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + ":" + std::to_string(port) + "/uppic/" + percent_encode(account) + "/";
}

std::string photo_address(const std::string& server, long port, const std::string& account,
                          const std::string& asset_number) {
  return photo_folder_address(server, port, account) + percent_encode(asset_number + ".jpg");
}

std::string photo_cache_name(const std::string& asset_number) { return asset_file_name(asset_number) + ".JPG"; }

bool holds_downloaded_photo(const std::string& folder, const std::string& asset_number) {
  if (folder.empty()) return false;
  const std::string dir = with_slash(folder);
  const std::string file = photo_cache_name(asset_number);
  return rt::is_regular_file(dir + file) && counts_for(dir, file, asset_number);
}

PhotoClient::PhotoClient(PhotoClientOptions options) : options_(options) {}

bool PhotoClient::resting() const {
  if (!rest_until_) return false;
  if (Clock::now() < *rest_until_) return true;
  rest_until_.reset();
  return false;
}

void PhotoClient::note_answer(bool answered) const {
  if (answered) rest_until_.reset();
  else rest_until_ = Clock::now() + std::chrono::milliseconds(options_.retry_after_ms);
}

namespace {

std::optional<DownloadName> name_of_download(const std::string& url) {
  init_curl_once();
  std::unique_ptr<CURLU, UrlFree> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK) {
    return {};
  }
  char* raw = nullptr;
  if (curl_url_get(u.get(), CURLUPART_PATH, &raw, 0) != CURLUE_OK) return {};
  const std::unique_ptr<char, CurlStringFree> path(raw);
  const std::string_view p(path.get());
  const std::string segment(p.substr(p.rfind('/') + 1));  // npos + 1 == 0
  return name_of_segment(percent_decode(segment));
}

}  // namespace

std::string PhotoClient::download_file_name(const std::string& url) {
  const std::optional<DownloadName> name = name_of_download(url);
  return name ? name->file : std::string();
}

long PhotoClient::ue_send(const std::string& url, const std::string& folder) const {
  const std::optional<DownloadName> name = name_of_download(url);
  if (!name || folder.empty() || resting()) return -1;
  const std::string dir = with_slash(folder);
  const std::string target = dir + name->file;
  // A file under this name that does not count for this number goes now: a
  // failure below must not leave it to be shown as this number's photo.
  if (!counts_for(dir, name->file, name->source)) forget(dir, name->file);

  std::string tmp = dir + ".download-XXXXXX";
  FileSink sink;
  sink.fd = mkstemp(tmp.data());
  if (sink.fd < 0) return -1;
  sink.limit = options_.max_download_bytes;
  fchmod(sink.fd, 0644);  // a cache file is an ordinary file, not a private one

  bool ok = false;
  const long wait = std::min(options_.connect_timeout_ms, options_.download_timeout_ms);
  if (auto h = new_handle(url, wait, options_.download_timeout_ms)) {
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, write_to_file);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h.get(), CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(options_.max_download_bytes));
    long status = 0;
    const CURLcode result = curl_easy_perform(h.get());
    curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &status);
    ok = result == CURLE_OK && status == 200;
    note_answer(status != 0);
  }
  if (::close(sink.fd) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), target.c_str()) == 0) {
    record(dir, *name);
    return 1;
  }
  ::unlink(tmp.c_str());
  return -1;
}

std::string PhotoClient::uf_uppic(const std::string& account, const std::string& file_name,
                                  std::span<const std::uint8_t> blob, const std::string& server,
                                  long port) const {
  if (server.empty() || port < 1 || port > 65535 || account.empty() || file_name.empty()) {
    return kAnswerBadAddress;
  }
  const std::string url = photo_folder_address(server, port, account) + percent_encode(file_name);
  auto h = new_handle(url, options_.connect_timeout_ms, options_.total_timeout_ms);
  if (!h) return kAnswerNoConnection;

  std::unique_ptr<curl_mime, MimeFree> mime(curl_mime_init(h.get()));
  curl_mimepart* part = curl_mime_addpart(mime.get());
  curl_mime_name(part, "file");
  curl_mime_filename(part, file_name.c_str());
  curl_mime_type(part, "image/jpeg");
  // An empty blob still makes a part with empty content, not one without any.
  curl_mime_data(part, blob.empty() ? "" : reinterpret_cast<const char*>(blob.data()), blob.size());
  curl_easy_setopt(h.get(), CURLOPT_MIMEPOST, mime.get());

  // A redirect would resend the request without the photo (a 302 turns the
  // POST into a GET), and whatever the new target answers is not our upload.
  curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 0L);

  std::string answer;
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, append_answer);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &answer);
  const CURLcode result = curl_easy_perform(h.get());
  long status = 0;
  curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &status);
  note_answer(status != 0);
  if (result == CURLE_WRITE_ERROR) return kAnswerTooLong;  // append_answer refused more
  if (result != CURLE_OK) return kAnswerNoConnection;
  if (status != 200) return std::string(kAnswerServerError) + " " + std::to_string(status);
  return std::string(rt::dw::trim(answer));
}

}  // namespace host
