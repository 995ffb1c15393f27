// Packing and unpacking of row blocks (see row_store.h).
#include "runtime/dataview/row_store.h"

#include <atomic>
#include <cstring>

namespace rt::dw {

namespace {

enum Tag : std::uint8_t {
  kNull = 0,
  kText = 1,
  kLong = 2,
  kSmallDecimal = 3,  // scale byte + zig-zag varint mantissa
  kWideDecimal = 4,   // scale byte + 16 bytes mantissa
  kBlob = 5,
};

inline uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
inline int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

inline uint64_t read_varint(const std::uint8_t*& p) {
  uint64_t v = 0;
  int shift = 0;
  while (true) {
    std::uint8_t b = *p++;
    v |= static_cast<uint64_t>(b & 0x7f) << shift;
    if ((b & 0x80) == 0) break;
    shift += 7;
  }
  return v;
}

inline void skip_value(const std::uint8_t*& p) {
  switch (*p++) {
    case kNull:
      break;
    case kText:
    case kBlob: {
      uint64_t n = read_varint(p);
      p += n;
      break;
    }
    case kLong:
      read_varint(p);
      break;
    case kSmallDecimal:
      ++p;
      read_varint(p);
      break;
    case kWideDecimal:
      p += 17;
      break;
  }
}

Value read_value(const std::uint8_t* p) {
  switch (*p++) {
    case kText: {
      uint64_t n = read_varint(p);
      return Value(std::string(reinterpret_cast<const char*>(p), n));
    }
    case kLong:
      return Value(static_cast<long long>(unzigzag(read_varint(p))));
    case kSmallDecimal: {
      int scale = *p++;
      int64_t m = unzigzag(read_varint(p));
      return Value(Decimal::from_parts(m, scale));
    }
    case kWideDecimal: {
      int scale = *p++;
      __int128 m;
      std::memcpy(&m, p, sizeof m);
      return Value(Decimal::from_parts(m, scale));
    }
    case kBlob: {
      uint64_t n = read_varint(p);
      return Value(Blob(p, p + n));
    }
    default:
      return Value();
  }
}

std::atomic<std::uint32_t> uid_counter{0};

}  // namespace

std::uint32_t next_row_uid() { return ++uid_counter; }

std::uint32_t next_row_uids(std::uint32_t n) { return uid_counter.fetch_add(n) + 1; }

void RowWriter::put_varint(uint64_t v) {
  while (v >= 0x80) {
    bytes_.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  bytes_.push_back(static_cast<char>(v));
}

void RowWriter::add_null() { bytes_.push_back(static_cast<char>(kNull)); }

void RowWriter::add_text(std::string_view s) {
  bytes_.push_back(static_cast<char>(kText));
  put_varint(s.size());
  bytes_.append(s);
}

void RowWriter::add_long(int64_t v) {
  bytes_.push_back(static_cast<char>(kLong));
  put_varint(zigzag(v));
}

void RowWriter::add_decimal(const Decimal& d) {
  __int128 m = d.mantissa();
  if (m >= INT64_MIN && m <= INT64_MAX) {
    bytes_.push_back(static_cast<char>(kSmallDecimal));
    bytes_.push_back(static_cast<char>(d.scale()));
    put_varint(zigzag(static_cast<int64_t>(m)));
  } else {
    bytes_.push_back(static_cast<char>(kWideDecimal));
    bytes_.push_back(static_cast<char>(d.scale()));
    char raw[sizeof m];
    std::memcpy(raw, &m, sizeof m);
    bytes_.append(raw, sizeof m);
  }
}

void RowWriter::add_blob(const Blob& b) {
  bytes_.push_back(static_cast<char>(kBlob));
  put_varint(b.size());
  bytes_.append(reinterpret_cast<const char*>(b.data()), b.size());
}

void RowWriter::add(const Value& v) {
  switch (v.type()) {
    case ValueType::Null: add_null(); break;
    case ValueType::Text: add_text(v.text()); break;
    case ValueType::Long: add_long(v.long_value()); break;
    case ValueType::Decimal: add_decimal(v.decimal()); break;
    case ValueType::Blob: add_blob(v.blob()); break;
  }
}

Row Row::clone() const {
  Row r;
  r.assign(block());
  r.uid = next_row_uid();
  r.status = status;
  r.selected = selected;
  if (change) r.change = std::make_unique<RowChange>(*change);
  return r;
}

void Row::assign(std::string_view block) {
  size_ = static_cast<std::uint32_t>(block.size());
  data_ = std::make_unique_for_overwrite<std::uint8_t[]>(size_ ? size_ : 1);
  if (size_) std::memcpy(data_.get(), block.data(), size_);
}

std::size_t Row::offset_of(int c) const {
  const std::uint8_t* p = data_.get();
  for (int i = 0; i < c; ++i) skip_value(p);
  return static_cast<std::size_t>(p - data_.get());
}

Value Row::get(int c) const {
  if (!data_ || c < 0) return Value();
  std::size_t off = offset_of(c);
  if (off >= size_) return Value();
  return read_value(data_.get() + off);
}

std::optional<std::string_view> Row::text(int c) const {
  if (!data_ || c < 0) return std::nullopt;
  const std::size_t off = offset_of(c);
  if (off >= size_ || data_[off] != kText) return std::nullopt;
  const std::uint8_t* p = data_.get() + off + 1;
  const uint64_t n = read_varint(p);
  return std::string_view(reinterpret_cast<const char*>(p), n);
}

bool Row::is_null(int c) const {
  if (!data_ || c < 0) return true;
  std::size_t off = offset_of(c);
  return off >= size_ || data_[off] == kNull;
}

std::vector<Value> Row::values(int column_count) const {
  std::vector<Value> out;
  out.reserve(column_count);
  const std::uint8_t* p = data_.get();
  const std::uint8_t* end = p + size_;
  for (int i = 0; i < column_count; ++i) {
    if (p == nullptr || p >= end) {
      out.emplace_back();
      continue;
    }
    out.push_back(read_value(p));
    skip_value(p);
  }
  return out;
}

void Row::set(int c, const Value& v, int column_count) {
  if (c < 0 || c >= column_count) return;
  // Pad a short block (a row built before its columns were known) with nulls.
  std::string block(reinterpret_cast<const char*>(data_.get()), data_ ? size_ : 0);
  {
    const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(block.data());
    const std::uint8_t* end = p + block.size();
    int have = 0;
    while (p < end) {
      skip_value(p);
      ++have;
    }
    for (; have < column_count; ++have) block.push_back(static_cast<char>(kNull));
  }
  const std::uint8_t* base = reinterpret_cast<const std::uint8_t*>(block.data());
  const std::uint8_t* p = base;
  for (int i = 0; i < c; ++i) skip_value(p);
  std::size_t from = static_cast<std::size_t>(p - base);
  skip_value(p);
  std::size_t to = static_cast<std::size_t>(p - base);
  RowWriter w;
  w.add(v);
  block.replace(from, to - from, w.bytes());
  assign(block);
}

std::vector<Value> Row::set_many(const std::vector<std::pair<int, Value>>& cells, int column_count) {
  std::vector<Value> replaced;
  replaced.reserve(cells.size());
  std::string block;
  block.reserve(size_ + 24 * cells.size());
  const std::uint8_t* p = data_.get();
  const std::uint8_t* end = p ? p + size_ : nullptr;
  auto next = cells.begin();
  RowWriter w;
  for (int c = 0; c < column_count; ++c) {
    const std::uint8_t* from = p;
    const bool stored = p != nullptr && p < end;
    if (stored) skip_value(p);
    if (next != cells.end() && next->first == c) {
      replaced.push_back(stored ? read_value(from) : Value());
      w.clear();
      w.add(next->second);
      block.append(w.bytes());
      ++next;
    } else if (stored) {
      block.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(p - from));
    } else {
      // A short block (a row built before its columns were known) reads null.
      block.push_back(static_cast<char>(kNull));
    }
  }
  assign(block);
  return replaced;
}

std::vector<Value> Row::get_many(const std::vector<int>& columns) const {
  std::vector<Value> out;
  out.reserve(columns.size());
  const std::uint8_t* p = data_.get();
  const std::uint8_t* end = p ? p + size_ : nullptr;
  int at = 0;
  for (int c : columns) {
    while (p != nullptr && p < end && at < c) {
      skip_value(p);
      ++at;
    }
    out.push_back(p != nullptr && p < end && at == c ? read_value(p) : Value());
  }
  return out;
}

}  // namespace rt::dw
