// Packing and unpacking of row blocks (see row_store.h).
#include "runtime/dataview/row_store.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace rt::dw {

namespace {

static_assert(sizeof(void*) != 8 || sizeof(Row) == 24, "a row's bookkeeping stays at 24 bytes");

// Undoes the zigzag mapping: 0 to 0, 1 to -1, 2 to 1, 3 to -2.
inline int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// Base-128, low seven bits first, where a set high bit means another byte follows; p ends just
// past the last byte. Bytes 0xAC 0x02 read as 44 + 2×128 = 300.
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

// The byte count of write_prefix for v: 127 takes 1, while 128 and 300 take 2.
inline std::size_t varint_size(uint64_t v) {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// Writes a block's length prefix at `out`; the values go after it.
std::uint8_t* write_prefix(std::uint8_t* out, uint64_t size) {
  while (size >= 0x80) {
    *out++ = static_cast<std::uint8_t>((size & 0x7f) | 0x80);
    size >>= 7;
  }
  *out++ = static_cast<std::uint8_t>(size);
  return out;
}

// A stored block is its length prefix followed by the packed values. out must hold
// varint_size(size) + size bytes.
void write_block(std::uint8_t* out, std::string_view block) {
  out = write_prefix(out, block.size());
  if (!block.empty()) std::memcpy(out, block.data(), block.size());
}

// Each value starts with a one-byte tag. Texts and blobs carry a length and their bytes, and longs
// carry a varint. Small decimals carry a scale byte and a varint, wide ones a scale byte and 16
// mantissa bytes. An unknown tag advances past itself only.
inline void skip_value(const std::uint8_t*& p) {
  switch (*p++) {
    case kNullTag:
      break;
    case kTextTag:
    case kBlobTag: {
      uint64_t n = read_varint(p);
      p += n;
      break;
    }
    case kLongTag:
      read_varint(p);
      break;
    case kSmallDecimalTag:
      ++p;
      read_varint(p);
      break;
    case kWideDecimalTag:
      p += 17;
      break;
  }
}

// The null tag and any unknown tag both give a null Value.
Value read_value(const std::uint8_t* p) {
  switch (*p++) {
    case kTextTag: {
      uint64_t n = read_varint(p);
      return Value(std::string(reinterpret_cast<const char*>(p), n));
    }
    case kLongTag:
      return Value(static_cast<long long>(unzigzag(read_varint(p))));
    case kSmallDecimalTag: {
      int scale = *p++;
      int64_t m = unzigzag(read_varint(p));
      return Value(Decimal::from_parts(m, scale));
    }
    case kWideDecimalTag: {
      int scale = *p++;
      __int128 m;
      std::memcpy(&m, p, sizeof m);
      return Value(Decimal::from_parts(m, scale));
    }
    case kBlobTag: {
      uint64_t n = read_varint(p);
      return Value(Blob(p, p + n));
    }
    default:
      return Value();
  }
}

// The position of column `c`'s tag in `values`, or values.size() when the
// block holds fewer columns.
std::size_t offset_of(std::string_view values, int c) {
  // The walk is linear in c. A column at or past the stored count answers values.size().
  const auto* base = reinterpret_cast<const std::uint8_t*>(values.data());
  const std::uint8_t* p = base;
  const std::uint8_t* end = base + values.size();
  for (int i = 0; i < c && p < end; ++i) skip_value(p);
  return p < end ? static_cast<std::size_t>(p - base) : values.size();
}

// Shared by every row; the atomic keeps uids taken from several threads distinct.
std::atomic<std::uint32_t> uid_counter{0};

// The first chunk of an arena, and the least any later one adds.
constexpr std::size_t kFirstChunk = 4096;

}  // namespace

std::uint32_t next_row_uid() { return ++uid_counter; }

// Reserves n consecutive uids and returns the first. With the counter at 10 and n = 3, the call
// returns 11, the rows take 11 to 13, and the counter ends at 13.
std::uint32_t next_row_uids(std::uint32_t n) { return uid_counter.fetch_add(n) + 1; }

// ------------------------------------------------------------------ RowWriter

void RowWriter::grow(std::size_t n) {
  // The buffer at least doubles and at least fits n more bytes plus 32. Only the size_ bytes
  // written so far are copied; the rest stay uninitialised.
  const std::size_t bigger = std::max(capacity_ * 2, size_ + n + 32);
  auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(bigger);
  if (size_) std::memcpy(buf.get(), buf_.get(), size_);
  buf_ = std::move(buf);
  capacity_ = bigger;
}

// Room for the wide form is reserved either way. A mantissa that fits 64 bits becomes a zigzag
// varint. A larger one is stored as 16 raw bytes in the machine's order, which read_value copies
// back the same way.
void RowWriter::add_decimal(const Decimal& d) {
  const __int128 m = d.mantissa();
  room(2 + sizeof m);
  if (m >= INT64_MIN && m <= INT64_MAX) {
    buf_[size_++] = kSmallDecimalTag;
    buf_[size_++] = static_cast<std::uint8_t>(d.scale());
    put_varint(zigzag(static_cast<int64_t>(m)));
  } else {
    buf_[size_++] = kWideDecimalTag;
    buf_[size_++] = static_cast<std::uint8_t>(d.scale());
    std::memcpy(buf_.get() + size_, &m, sizeof m);
    size_ += sizeof m;
  }
}

void RowWriter::add_blob(const Blob& b) {
  // 11 covers the tag and a length varint of up to ten bytes.
  room(11 + b.size());
  buf_[size_++] = kBlobTag;
  put_varint(b.size());
  if (!b.empty()) std::memcpy(buf_.get() + size_, b.data(), b.size());
  size_ += b.size();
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

// ------------------------------------------------------------------ RowArena

std::uint8_t* RowArena::allocate(std::size_t n) {
  // filled_ sums every request since the last rewind. A chunk too small for n keeps its rest
  // unused, and the next chunk is tried from its start. After a rewind the chunks are reused in
  // order. Chunks never move, so earlier pointers stay valid until rewind.
  filled_ += n;
  while (current_ < chunks_.size()) {
    Chunk& chunk = chunks_[current_];
    if (used_ + n <= chunk.size) {
      std::uint8_t* p = chunk.bytes.get() + used_;
      used_ += n;
      return p;
    }
    ++current_;
    used_ = 0;
  }
  // Each new chunk adds a quarter of what the arena holds: few chunks, and
  // little room left unused at the end of a fill.
  const std::size_t size = std::max({n, kFirstChunk, capacity_ / 4});
  // With 64 KiB held, a 100-byte request adds a 16 KiB chunk. An empty arena starts with 4096
  // bytes.
  chunks_.push_back({std::make_unique_for_overwrite<std::uint8_t[]>(size), size});
  capacity_ += size;
  current_ = chunks_.size() - 1;
  used_ = n;
  return chunks_.back().bytes.get();
}

void RowArena::rewind() {
  // A 1,000,000-byte fill gives room 1,003,906 and a threshold of 1,070,746, so an arena of
  // 2,000,000 bytes becomes one 1,003,906-byte chunk. Bytes handed out earlier are freed or
  // reused, so rows placed in the arena must not be read after a rewind.
  if (filled_ > 0) {
    // Room for the last fill and a little more; chunks much larger than
    // that give way to one chunk of that size.
    const std::size_t room = filled_ + filled_ / 256;
    if (capacity_ > room + room / 16 + kFirstChunk) {
      chunks_.clear();
      chunks_.push_back({std::make_unique_for_overwrite<std::uint8_t[]>(room), room});
      capacity_ = room;
    }
  }
  current_ = 0;
  used_ = 0;
  filled_ = 0;
}

// ------------------------------------------------------------------ Row

Row Row::clone() const {
  // The copy gets its own heap block and a fresh uid, and a pending change is copied into a new
  // RowChange.
  Row r;
  r.assign(block());
  r.uid = next_row_uid();
  r.status = status;
  r.selected = selected;
  if (change) r.change = std::make_unique<RowChange>(*change);
  return r;
}

void Row::assign(std::string_view block) {
  // The prefix and values go into one heap array that the row owns.
  auto* data = new std::uint8_t[varint_size(block.size()) + block.size()];
  write_block(data, block);
  release();
  data_ = data;
  owned_ = true;
}

void Row::assign(std::string_view block, RowArena& arena) {
  // These bytes belong to the arena and stay valid only until its rewind.
  std::uint8_t* data = arena.allocate(varint_size(block.size()) + block.size());
  write_block(data, block);
  release();
  data_ = data;
}

std::string_view Row::block() const {
  if (data_ == nullptr) return {};
  // An empty row has no prefix. Otherwise the prefix gives the length and is skipped.
  const std::uint8_t* p = data_;
  const uint64_t n = read_varint(p);
  return {reinterpret_cast<const char*>(p), n};
}

std::size_t Row::byte_size() const { return data_ ? varint_size(block().size()) + block().size() : 0; }

Value Row::get(int c) const {
  const std::string_view values = block();
  if (c < 0) return Value();
  const std::size_t off = offset_of(values, c);
  if (off >= values.size()) return Value();
  return read_value(reinterpret_cast<const std::uint8_t*>(values.data()) + off);
}

std::optional<std::string_view> Row::text(int c) const {
  const std::string_view values = block();
  if (c < 0) return std::nullopt;
  const std::size_t off = offset_of(values, c);
  // Only a text cell answers. The view points into the row's bytes and lasts until the row
  // changes.
  if (off >= values.size() || static_cast<std::uint8_t>(values[off]) != kTextTag) return std::nullopt;
  const auto* p = reinterpret_cast<const std::uint8_t*>(values.data()) + off + 1;
  const uint64_t n = read_varint(p);
  return std::string_view(reinterpret_cast<const char*>(p), n);
}

bool Row::is_null(int c) const {
  const std::string_view values = block();
  if (c < 0) return true;
  const std::size_t off = offset_of(values, c);
  return off >= values.size() || static_cast<std::uint8_t>(values[off]) == kNullTag;
}

std::vector<Value> Row::values(int column_count) const {
  std::vector<Value> out;
  out.reserve(column_count);
  const std::string_view values = block();
  const auto* p = reinterpret_cast<const std::uint8_t*>(values.data());
  const std::uint8_t* end = p + values.size();
  for (int i = 0; i < column_count; ++i) {
    // An empty block has a null data pointer. Like a short block, it reads null for every missing
    // column.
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
  // The value is encoded alone first, so its packed length can be compared with the old one.
  if (c < 0 || c >= column_count) return;
  RowWriter encoded;
  encoded.add(v);
  const std::string_view value = encoded.bytes();
  const std::string_view values = block();
  const auto* base = reinterpret_cast<const std::uint8_t*>(values.data());
  const std::uint8_t* p = base;
  const std::uint8_t* end = base + values.size();
  for (int i = 0; i < c && p < end; ++i) skip_value(p);
  if (p >= end) {
    // A short block (a row built before its columns were known): padded
    // with nulls up to the column, then the value, then nulls.
    std::string padded(values);
    int have = 0;
    // have counts the stored values. A 2-value block set at column 4 of 6 gets nulls at 2 and 3,
    // the value at 4, and a null at 5.
    for (const std::uint8_t* q = base; q < end; ++have) skip_value(q);
    for (; have < c; ++have) padded.push_back(static_cast<char>(kNullTag));
    padded.append(value);
    for (++have; have < column_count; ++have) padded.push_back(static_cast<char>(kNullTag));
    assign(padded);
    return;
  }
  const auto from = static_cast<std::size_t>(p - base);
  skip_value(p);
  const auto to = static_cast<std::size_t>(p - base);
  // Overwriting in place happens only on the row's own heap bytes, where the length prefix stays
  // correct.
  if (owned_ && to - from == value.size()) {
    // As long as the old value: written over it.
    std::memcpy(data_ + varint_size(values.size()) + from, value.data(), value.size());
    return;
  }
  // Otherwise a new heap block is built from the bytes before the cell, the new value and the
  // bytes after it.
  const std::size_t size = values.size() - (to - from) + value.size();
  auto* data = new std::uint8_t[varint_size(size) + size];
  std::uint8_t* out = write_prefix(data, size);
  std::memcpy(out, base, from);
  std::memcpy(out + from, value.data(), value.size());
  std::memcpy(out + from + value.size(), base + to, values.size() - to);
  release();
  data_ = data;
  owned_ = true;
}

void Row::set_many(const std::vector<std::pair<int, Value>>& cells, int column_count, std::vector<Value>& replaced,
                   RowArena& arena) {
  // cells must be in ascending order of column, one per column and below column_count. The cursor
  // only moves forward, so a cell out of order, and every cell after it, is never applied.
  // replaced gets the old values in cell order, null where the block was short.
  replaced.clear();
  const std::string_view values = block();
  // The new block is built in a buffer kept from call to call, then copied
  // to where it stays.
  thread_local RowWriter rebuilt;
  rebuilt.clear();
  const auto* p = reinterpret_cast<const std::uint8_t*>(values.data());
  const std::uint8_t* end = p ? p + values.size() : nullptr;
  auto next = cells.begin();
  // Unchanged columns between two changed ones are copied in one go.
  const std::uint8_t* kept = p;
  // Copies the untouched packed values between kept and upto without decoding them.
  auto copy_kept = [&](const std::uint8_t* upto) {
    if (upto != kept) rebuilt.add_packed(std::string_view(reinterpret_cast<const char*>(kept), static_cast<std::size_t>(upto - kept)));
  };
  for (int c = 0; c < column_count; ++c) {
    const std::uint8_t* from = p;
    const bool stored = p != nullptr && p < end;
    if (stored) skip_value(p);
    if (next != cells.end() && next->first == c) {
      copy_kept(from);
      kept = p;
      replaced.push_back(stored ? read_value(from) : Value());
      rebuilt.add(next->second);
      ++next;
    } else if (!stored) {
      // A short block (a row built before its columns were known) reads null.
      copy_kept(from);
      kept = p;
      rebuilt.add_null();
    }
  }
  // The rebuilt block holds exactly column_count values, and stored values beyond that are
  // dropped.
  copy_kept(p);
  // A row still in the arena is rewritten there once. After that, and for heap or empty rows, the
  // block goes to the heap, so repeated edits do not keep taking arena room.
  const bool in_arena = data_ != nullptr && !owned_;
  if (in_arena && !rewritten_) {
    assign(rebuilt.bytes(), arena);
    rewritten_ = true;
  } else {
    assign(rebuilt.bytes());
  }
}

// columns must ascend, since the cursor never goes back. A column already passed, or one past the
// stored values, reads null, while a repeated column reads the same value again. For {1, 3}, one
// value is skipped and column 1 read, then two more are skipped and column 3 read.
void Row::get_many(const std::vector<int>& columns, std::vector<Value>& into) const {
  into.clear();
  const std::string_view values = block();
  const auto* p = reinterpret_cast<const std::uint8_t*>(values.data());
  const std::uint8_t* end = p ? p + values.size() : nullptr;
  int at = 0;
  for (int c : columns) {
    while (p != nullptr && p < end && at < c) {
      skip_value(p);
      ++at;
    }
    into.push_back(p != nullptr && p < end && at == c ? read_value(p) : Value());
  }
}

}  // namespace rt::dw
