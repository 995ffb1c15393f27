// The reader's answer (see xls_reader_wire.h).
#include "host/spreadsheet/xls_reader_wire.h"

#include <cstdint>
#include <cstring>

namespace host {
namespace {

// Writes the answer as raw bytes. Cell kinds are 0 for empty, 1 for text, 2 for a long and 3 for a
// decimal. Reader::value must use the same kind numbers.
class Writer {
 public:
  void byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  // The 8 bytes are copied in the machine's own byte order, so only a reader built for the same
  // machine decodes them.
  void number(std::uint64_t n) { out_.append(reinterpret_cast<const char*>(&n), sizeof n); }
  void text(const std::string& t) {
    number(t.size());
    out_ += t;
  }
  void value(const rt::Value& v) {
    if (v.is_long()) {
      byte(2);
      // A negative long goes through uint64 here and is cast back to long long on decode, so its
      // bits come back unchanged.
      number(static_cast<std::uint64_t>(v.long_value()));
    } else if (v.is_decimal()) {
      byte(3);
      // A decimal travels as its text and is parsed again on decode.
      text(v.decimal().to_string());
    } else if (v.is_text()) {
      byte(1);
      text(v.text());
    } else {
      byte(0);
    }
  }
  // Moves the buffer out, so each Writer yields one answer.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Holds a reference to the input, which must outlive the Reader. Each read checks the bytes left
// before it advances `pos_`.
class Reader {
 public:
  explicit Reader(const std::string& in) : in_(in) {}
  bool byte(std::uint8_t& b) {
    if (pos_ + 1 > in_.size()) return false;
    b = static_cast<std::uint8_t>(in_[pos_++]);
    return true;
  }
  bool number(std::uint64_t& n) {
    if (pos_ + sizeof n > in_.size()) return false;
    std::memcpy(&n, in_.data() + pos_, sizeof n);
    pos_ += sizeof n;
    return true;
  }
  bool text(std::string& t) {
    std::uint64_t size = 0;
    // Compares against the bytes left rather than computing `pos_ + size`, so a huge declared size
    // cannot wrap around and pass.
    if (!number(size) || size > in_.size() - pos_) return false;
    t.assign(in_, pos_, size);
    pos_ += size;
    return true;
  }
  bool value(rt::Value& v) {
    std::uint8_t kind = 0;
    if (!byte(kind)) return false;
    std::string t;
    std::uint64_t n = 0;
    switch (kind) {
      case 0:
        v = rt::Value();
        return true;
      case 1:
        if (!text(t)) return false;
        v = rt::Value(std::move(t));
        return true;
      case 2:
        if (!number(n)) return false;
        v = rt::Value(static_cast<long long>(n));
        return true;
      case 3: {
        if (!text(t)) return false;
        auto d = rt::Decimal::parse(t);
        // Decimal text that does not parse makes the whole answer malformed.
        if (!d) return false;
        v = rt::Value(*d);
        return true;
      }
      default:
        return false;
    }
  }
  // Whether `count` more items of at least `each` bytes can still follow:
  // a count the answer cannot hold is refused before anything is reserved.
  bool can_hold(std::uint64_t count, std::uint64_t each) const { return count <= (in_.size() - pos_) / each; }
  bool at_end() const { return pos_ == in_.size(); }

 private:
  const std::string& in_;
  size_t pos_ = 0;
};

std::nullopt_t malformed(std::string* error) {
  if (error) *error = "无法读取Excel文件：文件已损坏";
  return std::nullopt;
}

}  // namespace

std::string encode_sheet_answer(const std::optional<SheetTable>& sheet, const std::string& error) {
  Writer w;
  if (!sheet) {
    w.byte(0);
    w.text(error);
    return w.take();
  }
  w.byte(1);
  w.number(sheet->headers.size());
  for (const std::string& h : sheet->headers) w.text(h);
  w.number(sheet->rows.size());
  // The decoder gives every row this many cells, the count taken from the first row.
  w.number(sheet->rows.empty() ? 0 : sheet->rows.front().size());
  for (const auto& row : sheet->rows)
    for (const rt::Value& v : row) w.value(v);
  return w.take();
}

std::optional<SheetTable> decode_sheet_answer(const std::string& answer, std::string* error) {
  Reader r(answer);
  std::uint8_t status = 0;
  if (!r.byte(status) || status > 1) return malformed(error);
  if (status == 0) {
    std::string message;
    // A failure message must carry the reader's prefix and end the answer.
    if (!r.text(message) || !r.at_end() || message.rfind("无法读取Excel文件：", 0) != 0) return malformed(error);
    if (error) *error = message;
    return std::nullopt;
  }
  SheetTable table;
  std::uint64_t headers = 0, rows = 0, columns = 0;
  // Each header needs at least its 8-byte length, so 100 headers need 800 bytes left.
  if (!r.number(headers) || headers > kXlsMaxColumns || !r.can_hold(headers, sizeof(std::uint64_t)))
    return malformed(error);
  table.headers.resize(headers);
  for (std::string& h : table.headers)
    if (!r.text(h)) return malformed(error);
  // Each cell takes at least one kind byte, so 10 rows of 3 columns need 30 bytes left. Zero
  // columns skips the check, which would otherwise divide by zero.
  if (!r.number(rows) || !r.number(columns) || rows > kXlsMaxRows || columns > kXlsMaxColumns ||
      (columns > 0 && !r.can_hold(rows, columns)))
    return malformed(error);
  table.rows.resize(rows);
  for (auto& row : table.rows) {
    row.resize(columns);
    for (rt::Value& v : row)
      if (!r.value(v)) return malformed(error);
  }
  // Trailing bytes after the last cell make the answer malformed.
  if (!r.at_end()) return malformed(error);
  if (error) error->clear();
  return table;
}

}  // namespace host
