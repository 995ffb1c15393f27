// Walking the shared-string table as freexl does (see xls_shared_strings.h).
#include "host/spreadsheet/xls_shared_strings.h"

#include <cstdint>
#include <string>

#include "host/spreadsheet/little_endian.h"

namespace host {
namespace {

constexpr std::uint32_t kSst = 0x00FC;
constexpr std::uint32_t kContinue = 0x003C;
// freexl's record limits: a longer record ends a stream's reading, and one in
// the mini stream fails the file.
constexpr size_t kMaxRecordBytes = 8224;
constexpr size_t kMaxMiniRecordBytes = 8191;
// More strings than this and freexl refuses the file.
constexpr std::uint32_t kMaxStrings = 1024 * 1024;

// String option bits.
constexpr std::uint8_t kUtf16 = 0x01;
constexpr std::uint8_t kExtended = 0x04;  // a 4-byte size of extended data follows
constexpr std::uint8_t kRichText = 0x08;  // a 2-byte count of 4-byte formatting runs follows

using le::u16_at;

class SstWalk {
 public:
  // One record of the SST (the SST itself or a CONTINUE after it); `data`
  // holds its `size` bytes. Returns the verdict so far.
  SharedStrings record(const std::string& data, bool is_sst) {
    const size_t size = data.size();
    size_t at = 0;
    if (is_sst && !started_) {
      started_ = true;
      if (size < 8) return SharedStrings::Damaged;
      count_ = u16_at(data, 4) | u16_at(data, 6) << 16;
      if (count_ > kMaxStrings) return stop();
      at = 8;
    } else if (suspended_) {
      // The rest of the split string, with its own option byte.
      if (size < 1) return SharedStrings::Damaged;
      const size_t unit = (static_cast<std::uint8_t>(data[0]) & kUtf16) ? 2 : 1;
      if (remaining_ * unit > size - 1) return SharedStrings::TextTooLong;
      at = 1 + remaining_ * unit + suspended_skip_;
      suspended_ = false;
      next_skip_ = 0;  // freexl forgets formatting runs that spill over from here
      ++index_;
    }
    while (index_ < count_) {
      if (at >= size) return SharedStrings::Readable;
      at += next_skip_;
      if (at + 3 > size) return SharedStrings::Damaged;
      const std::uint32_t characters = u16_at(data, at);
      const std::uint8_t options = static_cast<std::uint8_t>(data[at + 2]);
      at += 3;
      std::uint32_t skip = 0;
      if (options & kExtended) {
        if (at + 4 > size) return SharedStrings::Damaged;
        skip += u16_at(data, at);  // freexl takes the low half of the size
        at += 4;
      }
      if (options & kRichText) {
        if (at + 2 > size) return SharedStrings::Damaged;
        skip += u16_at(data, at) * 4;
        at += 2;
      }
      const size_t unit = (options & kUtf16) ? 2 : 1;
      const size_t available = size - at;
      if (characters * unit > available) {
        suspended_ = true;
        remaining_ = characters - available / unit;
        suspended_skip_ = skip;
        return SharedStrings::Readable;
      }
      if (characters == 0) return stop();
      at += characters * unit + skip;
      next_skip_ = at > size ? at - size : 0;
      ++index_;
    }
    return SharedStrings::Readable;
  }

  bool done() const { return stopped_; }

 private:
  // freexl refuses the file by itself from here: nothing more to check.
  SharedStrings stop() {
    stopped_ = true;
    return SharedStrings::Readable;
  }

  bool started_ = false;
  bool stopped_ = false;
  std::uint32_t count_ = 0;
  std::uint32_t index_ = 0;
  bool suspended_ = false;
  size_t remaining_ = 0;      // characters of the split string still to come
  size_t suspended_skip_ = 0;  // its formatting bytes after its characters
  size_t next_skip_ = 0;       // formatting bytes that spilled into the next record
};

}  // namespace

SharedStrings check_shared_strings(const WorkbookStream& stream) {
  const std::string& s = stream.bytes;
  SstWalk walk;
  std::uint32_t previous_type = 0;  // of the last record that was not a CONTINUE
  for (size_t at = 0; at + 4 <= s.size() && !walk.done();) {
    const std::uint32_t type = u16_at(s, at), size = u16_at(s, at + 2);
    if (stream.in_mini_stream ? size > kMaxMiniRecordBytes : (size > kMaxRecordBytes || (type == 0 && size == 0)))
      break;
    if (at + 4 + size > s.size()) break;
    const bool sst = type == kSst;
    if (sst || (type == kContinue && previous_type == kSst)) {
      const SharedStrings verdict = walk.record(s.substr(at + 4, size), sst);
      if (verdict != SharedStrings::Readable) return verdict;
    }
    if (type != kContinue) previous_type = type;
    at += 4 + size;
  }
  return SharedStrings::Readable;
}

}  // namespace host
