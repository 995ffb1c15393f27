// A packed row: a changed cell keeps every other cell, whether the row's
// block is its own or lies in a retrieve's arena, and a short block (a row
// made before its columns were known) reads as nulls where it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/dataview/row_store.h"

namespace {

using rt::Decimal;
using rt::Value;
using rt::dw::Row;
using rt::dw::RowArena;
using rt::dw::RowWriter;

// Same content cell by cell, null equal to null.
void expect_values(const Row& row, const std::vector<Value>& expected) {
  const std::vector<Value> got = row.values(static_cast<int>(expected.size()));
  for (size_t c = 0; c < expected.size(); ++c)
    EXPECT_TRUE(got[c].same_as(expected[c])) << "column " << c << ": " << got[c].to_text();
}

std::string block_of(const std::vector<Value>& values) {
  RowWriter w;
  for (const Value& v : values) w.add(v);
  return std::string(w.bytes());
}

TEST(RowStore, ChangedCellKeepsTheOthers) {
  const std::vector<Value> start{Value("资产名称"), Value(42L), Value(*Decimal::parse("1.50")), Value(),
                                 Value("")};
  struct Case {
    int column;
    Value value;
  };
  const Case cases[] = {
      {0, Value("短")},                           // shorter text
      {0, Value(std::string(300, 'x'))},          // much longer: a longer length prefix too
      {1, Value(43L)},                            // as long as before
      {1, Value(-1234567890123LL)},               // longer
      {2, Value(*Decimal::parse("123456789012345678901234.5"))},  // a wide mantissa
      {3, Value("now set")},                      // over a null
      {4, Value()},                               // to null
  };
  RowArena arena;
  for (bool in_arena : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(in_arena ? "arena" : "own") + " column " + std::to_string(c.column));
      Row row;
      if (in_arena) row.assign(block_of(start), arena);
      else row.assign(block_of(start));
      std::vector<Value> expected = start;
      expected[static_cast<size_t>(c.column)] = c.value;
      row.set(c.column, c.value, 5);
      expect_values(row, expected);
      // Once more with the first value back: the row reads as it started.
      row.set(c.column, start[static_cast<size_t>(c.column)], 5);
      expect_values(row, start);
    }
  }
}

TEST(RowStore, ShortBlockReadsNullsAndTakesAValuePastItsEnd) {
  Row row;
  row.assign(block_of({Value("a"), Value(1L)}));
  EXPECT_TRUE(row.is_null(3));
  EXPECT_TRUE(row.get(4).is_null());
  row.set(3, Value("d"), 5);
  expect_values(row, {Value("a"), Value(1L), Value(), Value("d"), Value()});
  row.set(1, Value(2L), 5);
  expect_values(row, {Value("a"), Value(2L), Value(), Value("d"), Value()});
}

// The marks of changed columns, on either side of the 64 kept in the
// object itself: an update writes exactly the columns marked.
TEST(RowStore, ChangeMarksEveryColumnOnItsOwn) {
  rt::dw::RowChange change;
  EXPECT_FALSE(change.any());
  const int marked[] = {0, 63, 64, 130};
  for (int c : marked) change.set_modified(c, true);
  for (int c = 0; c < 200; ++c)
    EXPECT_EQ(change.modified(c), c == 0 || c == 63 || c == 64 || c == 130) << "column " << c;
  for (int c : marked) {
    EXPECT_TRUE(change.any());
    change.set_modified(c, false);
    EXPECT_FALSE(change.modified(c)) << "column " << c;
  }
  EXPECT_FALSE(change.any());
}

}  // namespace
