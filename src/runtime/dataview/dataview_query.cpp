// Find, filter and sort over a view's rows, and expression evaluation.
#include <algorithm>
#include <numeric>

#include "runtime/dataview/dataview.h"
#include "runtime/dataview/dataview_internal.h"

namespace rt {

// Parses each distinct text at most once and keeps the result for the view's lifetime. A text that
// fails to parse is stored as null too, so later calls return nullptr at once without parsing
// again. The returned pointer stays valid while the entry remains in expressions_.
const dw::Expression* DataView::cached_expression(const std::string& text) const {
  auto it = expressions_.find(text);
  if (it != expressions_.end()) return it->second.get();
  auto parsed = dw::Expression::parse(text);
  const dw::Expression* raw = parsed.get();
  expressions_.emplace(text, std::move(parsed));
  return raw;
}

// A text that does not parse gives a default Value rather than an error. The expression is
// evaluated against the primary rows.
Value DataView::Evaluate(std::string_view expression, long row) const {
  const dw::Expression* e = cached_expression(std::string(expression));
  if (e == nullptr) return Value();
  Context ctx(*this, primary_);
  return e->evaluate(ctx, row);
}

// Rows are numbered from 1. The answer is the first matching row, 0 when no row matches or the
// view is empty, and -1 when the text does not parse or an evaluation fails. With 10 rows, (0, 20)
// scans 1 to 10, and (15, 3) scans backwards from 10 down to 3.
long DataView::Find(std::string_view expression, long start, long end) const {
  auto e = dw::Expression::parse(expression);
  if (!e) return -1;
  long count = RowCount();
  if (count == 0) return 0;
  Context ctx(*this, primary_);
  auto test = [&](long row, bool& failed) {
    bool ok = true;
    Value v = e->evaluate(ctx, row, &ok);
    if (!ok) failed = true;
    return ok && dw::is_true(v);
  };
  bool failed = false;
  if (start <= end) {
    if (start < 1) start = 1;
    if (end > count) end = count;
    for (long r = start; r <= end; ++r) {
      if (test(r, failed)) return r;
      // The search stops at the first failed evaluation, because later rows would fail the same
      // way or give meaningless matches.
      if (failed) return -1;
    }
  } else {
    if (start > count) start = count;
    if (end < 1) end = 1;
    for (long r = start; r >= end; --r) {
      if (test(r, failed)) return r;
      if (failed) return -1;
    }
  }
  return 0;
}

int DataView::SetFilter(std::string_view expression) {
  // Blank text is accepted and later clears the filter. The text is only checked and stored here;
  // Filter applies it.
  if (!dw::trim(expression).empty() && !dw::Expression::parse(expression)) return -1;
  filter_text_ = std::string(expression);
  return 1;
}

// Every row is reconsidered, including those already filtered out. Rows kept are the passing
// primary rows in their order, then the passing filtered rows. All other rows move to filter_.
// With an empty filter, every filtered row returns to the end of primary_.
int DataView::Filter() {
  if (!has_definition_) return -1;
  edit_pending_ = false;
  std::vector<dw::Row> keep, out;
  if (dw::trim(filter_text_).empty()) {
    keep = std::move(primary_);
    for (auto& r : filter_) keep.push_back(std::move(r));
  } else {
    const dw::Expression* e = cached_expression(filter_text_);
    if (e == nullptr) return -1;
    // Decide first, move after: a failing expression changes nothing.
    auto decide = [&](const std::vector<dw::Row>& rows, std::vector<char>& pass) {
      // Each buffer gets its own context, so row i + 1 in the expression refers to the buffer
      // being decided, not to primary_.
      Context ctx(*this, rows);
      pass.resize(rows.size());
      for (size_t i = 0; i < rows.size(); ++i) {
        bool ok = true;
        Value v = e->evaluate(ctx, static_cast<long>(i) + 1, &ok);
        if (!ok) return false;
        pass[i] = dw::is_true(v);
      }
      return true;
    };
    std::vector<char> pass_primary, pass_filter;
    if (!decide(primary_, pass_primary) || !decide(filter_, pass_filter)) return -1;
    for (size_t i = 0; i < primary_.size(); ++i)
      (pass_primary[i] ? keep : out).push_back(std::move(primary_[i]));
    for (size_t i = 0; i < filter_.size(); ++i)
      (pass_filter[i] ? keep : out).push_back(std::move(filter_[i]));
  }
  primary_ = std::move(keep);
  filter_ = std::move(out);
  // The current row is cleared before observers reset, so they never see a row index from the old
  // order. Row 1 becomes current only when a row is left.
  current_row_ = 0;
  notify([](DataViewObserver& o) { o.view_reset(); });
  if (!primary_.empty()) set_current(1, true);
  return 1;
}

namespace {

struct SortKey {
  std::unique_ptr<dw::Expression> expression;
  bool descending = false;
};

// Splits on commas that are outside quotes and parentheses; "f(a, b) desc, name" gives two items.
// A trailing word a, asc, d or desc (any case) sets the direction and is removed; any other last
// word stays part of the expression. Blank items are skipped, so empty text yields no keys and
// still succeeds.
bool parse_sort(std::string_view text, std::vector<SortKey>& keys) {
  keys.clear();
  std::vector<std::string> items(1);
  int depth = 0;
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      items.emplace_back();
      continue;
    }
    items.back() += c;
  }
  for (const auto& raw : items) {
    std::string_view item = dw::trim(raw);
    if (item.empty()) continue;
    SortKey k;
    auto sp = item.find_last_of(" \t");
    if (sp != std::string_view::npos) {
      std::string_view dir = item.substr(sp + 1);
      if (dw::iequals(dir, "a") || dw::iequals(dir, "asc")) item = dw::trim(item.substr(0, sp));
      else if (dw::iequals(dir, "d") || dw::iequals(dir, "desc")) {
        k.descending = true;
        item = dw::trim(item.substr(0, sp));
      }
    }
    k.expression = dw::Expression::parse(item);
    if (!k.expression) return false;
    keys.push_back(std::move(k));
  }
  return true;
}

// Nulls first, then numbers by value, texts byte by byte.
int compare_values(const Value& a, const Value& b) {
  // A null sorts before any non-null value, and two nulls are equal.
  if (a.is_null() || b.is_null()) return a.is_null() == b.is_null() ? 0 : (a.is_null() ? -1 : 1);
  if (a.is_number() && b.is_number()) return a < b ? -1 : (b < a ? 1 : 0);
  if (a.is_text() && b.is_text()) {
    const int c = a.text().compare(b.text());
    return (c > 0) - (c < 0);
  }
  // Values of different kinds are ordered by the numeric value of their type.
  if (a.type() != b.type()) return static_cast<int>(a.type()) < static_cast<int>(b.type()) ? -1 : 1;
  // Blobs: byte order, so the comparison stays a strict weak order for the sort.
  const auto c = a.blob() <=> b.blob();
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// Only checks and stores the criteria; Sort parses them again and applies them.
int DataView::SetSort(std::string_view criteria) {
  std::vector<SortKey> keys;
  if (!parse_sort(criteria, keys)) return -1;
  sort_text_ = std::string(criteria);
  return 1;
}

int DataView::Sort() {
  if (!has_definition_) return -1;
  std::vector<SortKey> keys;
  if (!parse_sort(sort_text_, keys)) return -1;
  // With no keys or fewer than two rows, nothing is evaluated and observers are not told of a
  // reset.
  if (keys.empty() || primary_.size() < 2) return 1;
  edit_pending_ = false;
  const size_t n = primary_.size();
  const size_t k = keys.size();
  // Every key is evaluated once per row before sorting, in row-major order. With 3 rows and 2
  // keys, row 1's second key is values[1 * 2 + 1] = values[3]. A failed evaluation returns before
  // any row has moved.
  std::vector<Value> values(n * k);
  Context ctx(*this, primary_);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < k; ++j) {
      bool ok = true;
      values[i * k + j] = keys[j].expression->evaluate(ctx, static_cast<long>(i) + 1, &ok);
      if (!ok) return -1;
    }
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // stable_sort keeps rows that compare equal on every key in their current order. A descending
  // key only flips the non-equal result, so nulls go last there.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    for (size_t j = 0; j < k; ++j) {
      int c = compare_values(values[a * k + j], values[b * k + j]);
      if (c != 0) return keys[j].descending ? c > 0 : c < 0;
    }
    return false;
  });
  std::vector<dw::Row> sorted;
  sorted.reserve(n);
  // Only primary_ is reordered; filtered rows keep their order.
  for (size_t i : order) sorted.push_back(std::move(primary_[i]));
  primary_ = std::move(sorted);
  notify([](DataViewObserver& o) { o.view_reset(); });
  return 1;
}

}  // namespace rt
