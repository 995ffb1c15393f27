// Compact storage of a data view's rows.
//
// A row's values are packed into one byte block: the block's length as a
// varint, then per column a tag byte and the payload (texts and blobs
// length-prefixed, longs and small decimals as zig-zag varints). A retrieved
// list of many rows then costs little more than its data, and a retrieve
// appends bytes instead of building one object per cell. Reading a value
// walks the block from its start; rows are short, and the front end reads
// only the cells it draws.
//
// The blocks a retrieve reads (and rows copied in from another view) live
// one after the other in the view's RowArena, and so does the block a row
// gets when several of its columns are set at once for the first time (a
// calculation filling every row costs no allocation a row); a block written
// later (another change, a new row) is the row's own allocation. An arena block is
// never freed on its own: the arena forgets all of them at once, when the
// view drops every row (the next retrieve, a reset), so a row discarded
// before then leaves its block unused until then. A row therefore never
// leaves its view with an arena block: rows that go to another view are
// copied there.
//
// What a row remembers beyond its values (status, original values of changed
// columns, selection) lives beside the block, allocated only for rows that
// need it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/values/value.h"

namespace rt::dw {

enum class RowStatus : std::uint8_t { NotModified, DataModified, New, NewModified };
// The buffer a view keeps a row in.
enum class Buffer { Primary, Filter, Delete };

// The tag byte before each packed value.
enum RowTag : std::uint8_t {
  kNullTag = 0,
  kTextTag = 1,
  kLongTag = 2,
  kSmallDecimalTag = 3,  // scale byte + zig-zag varint mantissa
  kWideDecimalTag = 4,   // scale byte + 16 bytes mantissa
  kBlobTag = 5,
};

// Builds one row's values, appended column by column. The writer's buffer is
// kept from row to row: a retrieve writes every row through one writer.
class RowWriter {
 public:
  void clear() { size_ = 0; }
  void add_null() {
    room(1);
    buf_[size_++] = kNullTag;
  }
  void add_text(std::string_view s) {
    room(11 + s.size());
    buf_[size_++] = kTextTag;
    put_varint(s.size());
    if (!s.empty()) std::memcpy(buf_.get() + size_, s.data(), s.size());
    size_ += s.size();
  }
  void add_long(int64_t v) {
    room(11);
    buf_[size_++] = kLongTag;
    put_varint(zigzag(v));
  }
  void add_decimal(const Decimal& d);
  void add_blob(const Blob& b);
  void add(const Value& v);
  // Values already packed (copied from another block).
  void add_packed(std::string_view packed) {
    room(packed.size());
    if (!packed.empty()) std::memcpy(buf_.get() + size_, packed.data(), packed.size());
    size_ += packed.size();
  }
  std::string_view bytes() const { return {reinterpret_cast<const char*>(buf_.get()), size_}; }

  static uint64_t zigzag(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
  }

 private:
  void room(std::size_t n) {
    if (size_ + n > capacity_) grow(n);
  }
  void grow(std::size_t n);
  void put_varint(uint64_t v) {
    while (v >= 0x80) {
      buf_[size_++] = static_cast<std::uint8_t>((v & 0x7f) | 0x80);
      v >>= 7;
    }
    buf_[size_++] = static_cast<std::uint8_t>(v);
  }
  std::unique_ptr<std::uint8_t[]> buf_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Room for the row blocks of one retrieve, in a few large chunks. After a
// rewind the next fill reuses the same memory, so a repeated retrieve does
// not fault its pages back in; the chunks follow the size of the last fill,
// so the arena never holds much more than its rows need.
class RowArena {
 public:
  // Room for `n` bytes, valid until the next rewind.
  std::uint8_t* allocate(std::size_t n);
  // Every block is forgotten: no row may point into the arena any more.
  void rewind();
  // Bytes held, used or not.
  std::size_t capacity() const { return capacity_; }

 private:
  struct Chunk {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
  };
  std::vector<Chunk> chunks_;
  std::size_t capacity_ = 0;
  std::size_t current_ = 0;  // the chunk being filled
  std::size_t used_ = 0;     // bytes handed out from it
  std::size_t filled_ = 0;   // bytes handed out since the last rewind
};

// The changed columns of a row (DataModified!) with the value each had before
// its first change. Kept only for rows that changed. The marks of the first
// 64 columns live in the object itself: a list's rows rarely have more, and
// a row changed for the first time then costs one allocation less.
struct RowChange {
  std::vector<std::pair<int, Value>> original;
  std::uint64_t first_bits = 0;          // columns 0..63
  std::vector<std::uint64_t> more_bits;  // columns 64 and on, 64 a word

  bool modified(int c) const {
    if (c < 64) return ((first_bits >> c) & 1U) != 0;
    auto w = static_cast<std::size_t>(c) / 64 - 1;
    return w < more_bits.size() && ((more_bits[w] >> (c % 64)) & 1U) != 0;
  }
  void set_modified(int c, bool on) {
    std::uint64_t* word = &first_bits;
    if (c >= 64) {
      auto w = static_cast<std::size_t>(c) / 64 - 1;
      if (w >= more_bits.size()) more_bits.resize(w + 1, 0);
      word = &more_bits[w];
    }
    if (on) *word |= (std::uint64_t{1} << (c % 64));
    else *word &= ~(std::uint64_t{1} << (c % 64));
  }
  bool any() const {
    if (first_bits != 0) return true;
    for (auto b : more_bits) if (b != 0) return true;
    return false;
  }
  const Value* original_of(int c) const {
    for (const auto& [col, v] : original) if (col == c) return &v;
    return nullptr;
  }
  std::size_t bytes() const {
    return sizeof(RowChange) + original.capacity() * sizeof(std::pair<int, Value>) +
           more_bits.capacity() * sizeof(std::uint64_t);
  }
};

class Row {
  // The block's length prefix, then its values. Declared first, with the
  // flag after the public fields, so that a row takes 24 bytes: a list of a
  // million rows spends them a million times.
  std::uint8_t* data_ = nullptr;

 public:
  Row() = default;
  ~Row() { release(); }
  Row(Row&& o) noexcept
      : data_(o.data_), change(std::move(o.change)), uid(o.uid), status(o.status), selected(o.selected),
        owned_(o.owned_), rewritten_(o.rewritten_) {
    o.data_ = nullptr;
    o.owned_ = false;
    o.rewritten_ = false;
  }
  Row& operator=(Row&& o) noexcept {
    if (this != &o) {
      release();
      change = std::move(o.change);
      uid = o.uid;
      status = o.status;
      selected = o.selected;
      data_ = o.data_;
      owned_ = o.owned_;
      rewritten_ = o.rewritten_;
      o.data_ = nullptr;
      o.owned_ = false;
      o.rewritten_ = false;
    }
    return *this;
  }

  // A copy with the same values, status and changes (a new identity), in a
  // block of its own.
  Row clone() const;

  // The row's values become `block`, copied into a block of the row's own.
  void assign(std::string_view block);
  // The same, copied into `arena`, which must outlive the block (see above).
  void assign(std::string_view block, RowArena& arena);
  // The packed values as stored, for copying a row between views whose
  // columns have the same types.
  std::string_view block() const;
  // The value of column `c` (0-based).
  Value get(int c) const;
  // Every value, in column order.
  std::vector<Value> values(int column_count) const;
  // Replaces column `c`; the other columns keep their values.
  void set(int c, const Value& v, int column_count);
  // Replaces several columns in one pass over the block: `cells` holds
  // (column, value) pairs in increasing column order, each column once.
  // `replaced` becomes the values they replace, in the same order. Both
  // vectors are the caller's, so that a loop over many rows reuses them.
  // `arena` is the one the row's block lies in, if it does: the new block
  // goes there too, once a row, so that rows changed over and over do not
  // grow it.
  void set_many(const std::vector<std::pair<int, Value>>& cells, int column_count, std::vector<Value>& replaced,
                RowArena& arena);
  // `into` becomes the values of several columns (increasing order), read
  // in one pass.
  void get_many(const std::vector<int>& columns, std::vector<Value>& into) const;
  bool is_null(int c) const;
  // The text of column `c` as stored, without a copy; nullopt when the cell
  // holds no text (null, a number, a blob). Valid while the row is unchanged.
  std::optional<std::string_view> text(int c) const;
  // Bytes of the block, and whether the row allocated it itself.
  std::size_t byte_size() const;
  bool owns_block() const { return owned_; }

  std::unique_ptr<RowChange> change;
  std::uint32_t uid = 0;  // identity across moves, sorts and buffers
  RowStatus status = RowStatus::NotModified;
  bool selected = false;

 private:
  void release() {
    if (owned_) delete[] data_;
    data_ = nullptr;
    owned_ = false;
    rewritten_ = false;
  }
  bool owned_ = false;
  bool rewritten_ = false;  // the block is the arena's second one for this row
};

std::uint32_t next_row_uid();
// The first of `n` consecutive fresh identities, for rows made in one go.
std::uint32_t next_row_uids(std::uint32_t n);

}  // namespace rt::dw
