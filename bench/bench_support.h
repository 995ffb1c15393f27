// What the benchmarks share: running two or more sides in turns and printing
// the spread of their ratios, the heap that a side holds, and the plain
// SQLite loops that the engine is measured against.
//
// The plain loops are what a careful C++ programmer would write for the same
// result: the same SQL, prepared once on a connection opened as the
// program's own driver opens it (no mutex, WAL, the schema's functions); the
// same rows with the same values (texts, whole numbers, exact decimals
// through the runtime's Decimal), packed as the engine packs a row; a
// container reused from one read to the next; and nothing timed but the
// read itself. The floor reads every cell and keeps nothing: how fast
// SQLite itself hands out the result.
#pragma once

#include <sqlite3.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dataview/definition.h"
#include "runtime/db/sqlite_driver.h"
#include "runtime/values/decimal.h"

namespace bench {

// ------------------------------------------------------------------ timing

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F>
double timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return seconds_since(start);
}

struct Spread {
  double best = 0, median = 0, worst = 0;
};

inline Spread spread_of(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

// The times of each side, run in turns `runs` times: a moment of load on a
// shared machine falls on every side alike. Each side returns the seconds
// its measured work took (so that it can leave its setup and clean-up out).
// Every side runs twice first, untimed, so that no timed run pays for
// warming the caches or for buffers that take the size of the run before
// (the first run grows them, the second sizes them).
class Turns {
 public:
  Turns(int runs, std::vector<std::function<double()>> sides) : times_(sides.size()) {
    for (int warm = 0; warm < 2; ++warm)
      for (auto& side : sides) side();
    for (int run = 0; run < runs; ++run)
      for (size_t s = 0; s < sides.size(); ++s) times_[s].push_back(sides[s]());
  }
  Spread times(size_t side) const { return spread_of(times_[side]); }
  // side a / side b, run by run.
  Spread ratios(size_t a, size_t b) const {
    std::vector<double> r;
    for (size_t i = 0; i < times_[a].size(); ++i) r.push_back(times_[a][i] / times_[b][i]);
    return spread_of(r);
  }
  int runs() const { return times_.empty() ? 0 : static_cast<int>(times_[0].size()); }

 private:
  std::vector<std::vector<double>> times_;
};

// "  <a> 12.3 ms, <b> 10.1 ms (medians); ratio 1.22 (best 1.10, worst 1.40; goal <= 1.5)":
// the ratio is the median of the runs' own ratios. A goal of 0 prints none.
inline void print_ratio(const Turns& t, size_t a, const char* a_name, size_t b, const char* b_name, double goal) {
  const Spread r = t.ratios(a, b);
  std::printf("  %s %.2f ms, %s %.2f ms (medians of %d runs in turns); ratio %.2f (best %.2f, worst %.2f",
              a_name, t.times(a).median * 1e3, b_name, t.times(b).median * 1e3, t.runs(), r.median, r.best,
              r.worst);
  if (goal > 0) std::printf("; goal <= %.2f", goal);
  std::printf(")\n");
}

// ------------------------------------------------------------------ memory

// Bytes the allocator has handed out and not had back.
inline size_t heap_in_use() {
#if defined(__GLIBC__)
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#else
  return 0;
#endif
}

// ------------------------------------------------------------------ plain SQLite

// A connection opened as the program's SQLite driver opens one.
inline sqlite3* open_like_the_driver(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "open %s: %s\n", file.c_str(), db ? sqlite3_errmsg(db) : "");
    std::exit(1);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=OFF;", nullptr, nullptr, nullptr);
  rt::SqliteDriver::register_functions(db);
  return db;
}

inline sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "prepare: %s\n%s\n", sqlite3_errmsg(db), sql.c_str());
    std::exit(1);
  }
  return st;
}

inline void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, message ? message : "");
    sqlite3_free(message);
    std::exit(1);
  }
}

// Copies the write-ahead log into the database and empties it: a side that
// commits many pages would otherwise pay, at its commit, for the pages the
// other side wrote before it. Not timed.
inline void checkpoint(sqlite3* db) {
  if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
    std::fprintf(stderr, "checkpoint: %s\n", sqlite3_errmsg(db));
}

// What a result column holds, as the data view's column type says.
enum class Cell { Text, Long, Decimal };

// The cells of a definition's columns, in their order.
inline std::vector<Cell> cells_of(const rt::DwDefinition& definition) {
  std::vector<Cell> out;
  for (const auto& c : definition.columns) {
    switch (c.type) {
      case rt::dw::ColumnType::Long: out.push_back(Cell::Long); break;
      case rt::dw::ColumnType::Decimal: out.push_back(Cell::Decimal); break;
      default: out.push_back(Cell::Text); break;
    }
  }
  return out;
}

// The rows of a result, each packed as the engine packs a row (per cell a
// tag byte, then a length-prefixed text, a zig-zag varint whole number, or a
// decimal's scale and mantissa), one after the other in one buffer. The
// buffer and the row index are reused from one read to the next; a buffer
// much larger than the last read needed is replaced by one of its size.
class PackedRows {
 public:
  // Reads the statement to its end and resets it; the number of rows.
  size_t read(sqlite3_stmt* st, const std::vector<Cell>& cells) {
    start();
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
        switch (cells[static_cast<size_t>(c)]) {
          case Cell::Text: {
            const auto* p = sqlite3_column_text(st, c);
            if (p == nullptr) {
              put_null();
            } else {
              const auto n = static_cast<size_t>(sqlite3_column_bytes(st, c));
              room(11 + n);
              *end_++ = kText;
              put_varint(n);
              std::memcpy(end_, p, n);
              end_ += n;
            }
            break;
          }
          case Cell::Long:
            if (sqlite3_column_type(st, c) == SQLITE_NULL) {
              put_null();
            } else {
              room(11);
              *end_++ = kLong;
              put_varint(zigzag(sqlite3_column_int64(st, c)));
            }
            break;
          case Cell::Decimal:
            if (sqlite3_column_type(st, c) == SQLITE_NULL) {
              put_null();
            } else {
              const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
              const auto n = static_cast<size_t>(sqlite3_column_bytes(st, c));
              put_decimal(rt::Decimal::parse(std::string_view(p, n)).value_or(rt::Decimal()));
            }
            break;
        }
      }
      ends_.push_back(static_cast<uint32_t>(end_ - bytes_.get()));
    }
    sqlite3_reset(st);
    last_used_ = static_cast<size_t>(end_ - bytes_.get());
    return ends_.size();
  }

  size_t rows() const { return ends_.size(); }
  // The text of row i's first cell ("" unless it is a text).
  std::string_view first_text(size_t i) const {
    const uint8_t* p = bytes_.get() + (i == 0 ? 0 : ends_[i - 1]);
    if (*p++ != kText) return {};
    uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t b = *p++;
      n |= static_cast<uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) break;
    }
    return {reinterpret_cast<const char*>(p), static_cast<size_t>(n)};
  }

 private:
  static constexpr size_t kSlack = 4096;
  enum : uint8_t { kNull = 0, kText = 1, kLong = 2, kSmallDecimal = 3, kWideDecimal = 4 };

  static uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }

  void start() {
    // Sized from the last read (with room for the widest cell at its end):
    // the same read again writes into memory already touched.
    const size_t wanted = last_used_ + kSlack;
    if (last_used_ > 0 && capacity_ > wanted + last_used_ / 4) {
      bytes_ = std::make_unique_for_overwrite<uint8_t[]>(wanted);
      capacity_ = wanted;
    }
    if (ends_.capacity() > ends_.size() + ends_.size() / 4) {
      const size_t n = ends_.size();
      std::vector<uint32_t>().swap(ends_);
      ends_.reserve(n);
    }
    ends_.clear();
    end_ = bytes_.get();
  }
  void room(size_t n) {
    const size_t used = static_cast<size_t>(end_ - bytes_.get());
    if (used + n <= capacity_) return;
    const size_t grown = std::max(capacity_ * 2, used + n + kSlack);
    auto bigger = std::make_unique_for_overwrite<uint8_t[]>(grown);
    if (used) std::memcpy(bigger.get(), bytes_.get(), used);
    bytes_ = std::move(bigger);
    capacity_ = grown;
    end_ = bytes_.get() + used;
  }
  void put_null() {
    room(1);
    *end_++ = kNull;
  }
  void put_varint(uint64_t v) {
    while (v >= 0x80) {
      *end_++ = static_cast<uint8_t>((v & 0x7f) | 0x80);
      v >>= 7;
    }
    *end_++ = static_cast<uint8_t>(v);
  }
  void put_decimal(const rt::Decimal& d) {
    room(18);
    const __int128 m = d.mantissa();
    if (m >= INT64_MIN && m <= INT64_MAX) {
      *end_++ = kSmallDecimal;
      *end_++ = static_cast<uint8_t>(d.scale());
      put_varint(zigzag(static_cast<int64_t>(m)));
    } else {
      *end_++ = kWideDecimal;
      *end_++ = static_cast<uint8_t>(d.scale());
      std::memcpy(end_, &m, sizeof m);
      end_ += sizeof m;
    }
  }

  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;
  size_t last_used_ = 0;
  uint8_t* end_ = nullptr;
  std::vector<uint32_t> ends_;  // where each row ends
};

// The floor: every cell read as its type is, nothing kept. Returns a sum of
// what it read so that the compiler cannot leave the reads out.
inline uint64_t read_floor(sqlite3_stmt* st, const std::vector<Cell>& cells) {
  uint64_t sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
      if (cells[static_cast<size_t>(c)] == Cell::Long) {
        sum += static_cast<uint64_t>(sqlite3_column_int64(st, c));
      } else {
        sum += reinterpret_cast<uintptr_t>(sqlite3_column_text(st, c)) & 1;
        sum += static_cast<uint64_t>(sqlite3_column_bytes(st, c));
      }
    }
  }
  sqlite3_reset(st);
  return sum;
}

}  // namespace bench
