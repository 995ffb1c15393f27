// Compact storage of a data view's rows.
//
// A row's values are packed into one byte block: per column a tag byte and
// the payload (texts and blobs length-prefixed, longs and small decimals as
// zig-zag varints). A retrieved list of many rows then costs little more than
// its data, and a retrieve appends bytes instead of building one object per
// cell. Reading a value walks the block from its start; rows are short, and
// the front end reads only the cells it draws.
//
// What a row remembers beyond its values (status, original values of changed
// columns, selection) lives beside the block, allocated only for rows that
// need it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/values/value.h"

namespace rt::dw {

enum class RowStatus { NotModified, DataModified, New, NewModified };
// The buffer a view keeps a row in.
enum class Buffer { Primary, Filter, Delete };

// Builds one row block from values appended column by column.
class RowWriter {
 public:
  void clear() { bytes_.clear(); }
  void add_null();
  void add_text(std::string_view s);
  void add_long(int64_t v);
  void add_decimal(const Decimal& d);
  void add_blob(const Blob& b);
  void add(const Value& v);
  const std::string& bytes() const { return bytes_; }

 private:
  void put_varint(uint64_t v);
  std::string bytes_;
};

// The changed columns of a row (DataModified!) with the value each had before
// its first change. Kept only for rows that changed.
struct RowChange {
  std::vector<std::pair<int, Value>> original;
  std::vector<std::uint64_t> bits;

  bool modified(int c) const {
    auto w = static_cast<std::size_t>(c) / 64;
    return w < bits.size() && ((bits[w] >> (c % 64)) & 1U) != 0;
  }
  void set_modified(int c, bool on) {
    auto w = static_cast<std::size_t>(c) / 64;
    if (w >= bits.size()) bits.resize(w + 1, 0);
    if (on) bits[w] |= (std::uint64_t{1} << (c % 64));
    else bits[w] &= ~(std::uint64_t{1} << (c % 64));
  }
  bool any() const {
    for (auto b : bits) if (b != 0) return true;
    return false;
  }
  const Value* original_of(int c) const {
    for (const auto& [col, v] : original) if (col == c) return &v;
    return nullptr;
  }
  std::size_t bytes() const {
    return sizeof(RowChange) + original.capacity() * sizeof(std::pair<int, Value>) +
           bits.capacity() * sizeof(std::uint64_t);
  }
};

class Row {
 public:
  Row() = default;
  Row(Row&&) noexcept = default;
  Row& operator=(Row&&) noexcept = default;

  // A copy with the same values, status and changes (a new identity).
  Row clone() const;

  void assign(std::string_view block);
  // The packed values as stored, for copying a row between views whose
  // columns have the same types.
  std::string_view block() const {
    return {reinterpret_cast<const char*>(data_.get()), data_ ? size_ : 0};
  }
  // The value of column `c` (0-based).
  Value get(int c) const;
  // Every value, in column order.
  std::vector<Value> values(int column_count) const;
  // Replaces column `c`; the other columns keep their values.
  void set(int c, const Value& v, int column_count);
  // Replaces several columns in one pass over the block: `cells` holds
  // (column, value) pairs in increasing column order, each column once.
  // Answers the values they replace, in the same order.
  std::vector<Value> set_many(const std::vector<std::pair<int, Value>>& cells, int column_count);
  // The values of several columns (increasing order) in one pass.
  std::vector<Value> get_many(const std::vector<int>& columns) const;
  bool is_null(int c) const;
  // The text of column `c` as stored, without a copy; nullopt when the cell
  // holds no text (null, a number, a blob). Valid while the row is unchanged.
  std::optional<std::string_view> text(int c) const;
  std::size_t byte_size() const { return size_; }

  std::uint32_t uid = 0;  // identity across moves, sorts and buffers
  RowStatus status = RowStatus::NotModified;
  bool selected = false;
  std::unique_ptr<RowChange> change;

 private:
  // Offset of column `c`'s tag in the block.
  std::size_t offset_of(int c) const;
  std::unique_ptr<std::uint8_t[]> data_;
  std::uint32_t size_ = 0;
};

std::uint32_t next_row_uid();
// The first of `n` consecutive fresh identities, for rows made in one go.
std::uint32_t next_row_uids(std::uint32_t n);

}  // namespace rt::dw
