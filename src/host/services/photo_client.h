// The photo server client of the internet edition (the host's `gl_load`):
// downloads an asset's photo into the cache folder and uploads a new one.
//
// The server keeps one file per account and asset under the address
//   server ":" port "/uppic/" account "/" asset number ".jpg"
// with the account and the file name percent-encoded, so that a number
// holding "/", "?", "#" or blanks stays one path segment. A download is a GET
// of that address; an upload is a multipart/form-data POST to the same
// address with the bytes in the part "file" (filename = the file name), which
// the server answers with the text "OK" once it stored them, or with an error
// text of its own for the user.
//
// Both calls are synchronous: the callers look for the downloaded file right
// after `ue_send` returns. A download runs on each row change of the
// register and the card, so it may take 3 seconds in all before it gives up;
// an upload, which the user asked for, 30 seconds. A server that did not
// answer at all (no connection, no answer in time) is not asked for a
// download again for 30 seconds: the rows after it show no photo at once
// instead of waiting for it each time. Only http and https are spoken, also
// across redirects. A download lands whole or not at all: it is written under
// a temporary name in the folder and renamed into place when complete.
//
// The cache keeps, for each download, the text its file was named from (the
// asset number) in a record beside it, so that a cached photo is used only
// for the number it was fetched for. Earlier versions wrote the cache under
// lossy names in which "_" stood for any character a file name cannot hold
// ("A/1" and "A_1" both in "A_1.JPG"); such a file without a record counts
// for no number, and a download under its name removes it first, so that a
// failed download cannot leave it to be shown for the wrong asset. A name
// without "_" was only ever made from one number, so an existing file of
// that name still counts for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

// Every byte except the unreserved ones (A-Z a-z 0-9 - . _ ~) as %XX.
std::string percent_encode(std::string_view text);
// %XX back to bytes; a "%" not followed by two hex digits is kept as it is.
std::string percent_decode(std::string_view text);

// server ":" port "/uppic/" account "/" (a trailing "/" of the server is dropped).
std::string photo_folder_address(const std::string& server, long port, const std::string& account);
// The address of an asset's photo: the folder address and the asset number
// with ".jpg", percent-encoded as one segment.
std::string photo_address(const std::string& server, long port, const std::string& account,
                          const std::string& asset_number);

// The name under which an asset's photo lands in the cache folder: the
// number as asset_file_name makes it, with ".JPG".
std::string photo_cache_name(const std::string& asset_number);

// Whether `folder` holds the photo downloaded for `asset_number`: its cache
// file is there, and either its record names that number or, without a
// record, its name cannot have been made from another number.
bool holds_downloaded_photo(const std::string& folder, const std::string& asset_number);

struct PhotoClientOptions {
  long connect_timeout_ms = 5000;
  long download_timeout_ms = 3000;
  long total_timeout_ms = 30000;  // an upload
  // After a server that did not answer, how long downloads leave it alone.
  long retry_after_ms = 30000;
  // A photo is at most 200 KB; anything far larger is not a photo.
  long long max_download_bytes = 16LL * 1024 * 1024;
};

class PhotoClient {
 public:
  // Answers of `uf_uppic` that come from the client itself, not the server.
  static constexpr const char* kAnswerBadAddress = "照片服务器地址无效";
  static constexpr const char* kAnswerNoConnection = "连接照片服务器失败";
  static constexpr const char* kAnswerServerError = "照片服务器出错";
  static constexpr const char* kAnswerTooLong = "照片服务器的应答过长";

  explicit PhotoClient(PhotoClientOptions options = {});

  // Downloads `url` into `folder` (with or without a closing "/") under
  // download_file_name(url), replacing an older file, and records what the
  // name was made from. Returns 1 when the file is in place, -1 otherwise
  // (bad address, no connection, an HTTP status other than 200, a time-out,
  // a file that cannot be written, the server left alone after it did not
  // answer); on failure an older file of that name stays as it was when it
  // counts for the same number (see above), and no partial file is left.
  long ue_send(const std::string& url, const std::string& folder) const;

  // Uploads `blob` as `file_name` of `account` to the server. Returns the
  // server's answer with surrounding blanks and line ends removed ("OK" when
  // stored), or one of the kAnswer texts when no answer came (the HTTP
  // status, if any, follows kAnswerServerError). An upload follows no
  // redirect: the photo went nowhere, so a 3xx is the server's error.
  std::string uf_uppic(const std::string& account, const std::string& file_name,
                       std::span<const std::uint8_t> blob, const std::string& server,
                       long port) const;

  // The local name of a download: the address's last path segment,
  // percent-decoded; a photo ("<number>.jpg", any case) is named by
  // photo_cache_name(number), the name under which every reader of the photo
  // cache looks for it, anything else by asset_file_name. Empty when the
  // address has no usable last segment.
  static std::string download_file_name(const std::string& url);

  const PhotoClientOptions& options() const { return options_; }

 private:
  using Clock = std::chrono::steady_clock;
  // Whether the server is being left alone after it did not answer.
  bool resting() const;
  // Notes how a transfer went: no HTTP answer at all starts the rest.
  void note_answer(bool answered) const;

  PhotoClientOptions options_;
  mutable std::optional<Clock::time_point> rest_until_;
};

}  // namespace host
