// The data-view engine: definitions, buffers, items, retrieve and update.
//
// An Update runs the statements its plan (update_plan.h) works out from the
// buffers; values always travel as bound parameters. An Update either writes
// every pending row or leaves every status as it was.
#include "runtime/dataview/dataview.h"

#include <algorithm>
#include <optional>

#include "runtime/dataview/dataview_internal.h"
#include "runtime/builtins/builtins.h"
#include "runtime/dataview/format.h"
#include "runtime/dataview/update_plan.h"
#include "runtime/db/sql_scanner.h"
#include "runtime/values/gbk.h"
#include "runtime/core/object.h"

namespace rt {

using dw::RowStatus;

// Forwards to the view that GetChild stored in view_, passing it through require along with the
// class name for the case where no view has been bound.
DataView* DataWindowChild::operator->() const { return &require(view_, "DataWindowChild"); }

// ------------------------------------------------------------------ setup

DataView::DataView() = default;

// Delegates to SetDataObject. An unknown name therefore leaves a view with no definition, and
// construction does not fail.
DataView::DataView(std::string_view data_object) { SetDataObject(data_object); }

// Unhooks this view from its transaction's rollback listeners, so that transaction keeps no
// pointer to this view once it is gone.
DataView::~DataView() { listen(false); }

// A name not found in the registry still resets the view, which is left with no definition, and
// returns -1. Either way the old rows and the old definition are gone.
int DataView::SetDataObject(std::string_view name) {
  const dw::Definition* def = dw::find_definition(name);
  adopt_definition(def, name);
  return def ? 1 : -1;
}

// Adopts a definition given directly rather than looked up, using the definition's own name as the
// data object name.
void DataView::set_definition(const dw::Definition& def) { adopt_definition(&def, def.name); }

void DataView::adopt_definition(const dw::Definition* def, std::string_view name) {
  // A new definition starts unbound: rows of the old one have nothing to
  // give back when its transaction rolls back.
  listen(false);
  restore_.reset();
  trans_ = nullptr;
  data_object_ = std::string(name);
  edit_pending_ = false;
  def_ = def;
  has_definition_ = def != nullptr;
  // work_ is a private copy, so SetSQLSelect and later edits change only this view and never the
  // shared definition that def_ points at. With no definition, work_ is empty and each loop below
  // does nothing.
  work_ = def ? *def : dw::Definition{};
  // types_ and column_by_name_ are rebuilt in column order. Names are lowercased so that
  // column_index matches names without regard to case. For a duplicate name, emplace keeps the
  // first index.
  types_.clear();
  column_by_name_.clear();
  for (size_t i = 0; i < work_.columns.size(); ++i) {
    types_.push_back(work_.columns[i].type);
    column_by_name_.emplace(dw::to_lower(work_.columns[i].name), static_cast<int>(i));
  }
  primary_.clear();
  filter_.clear();
  delete_.clear();
  // Rewound only after all three buffers are empty, because rows may point into the arena.
  arena_.rewind();
  current_row_ = 0;
  current_column_ = -1;
  // The current column starts at the column with the lowest positive tab order. E.g. tab orders 0,
  // 20, 10 give best 20 at index 1, then best 10 at index 2, so column index 2 wins. If no tab
  // order is positive, current_column_ stays -1.
  int best = 0;
  for (size_t i = 0; i < work_.columns.size(); ++i) {
    int t = work_.columns[i].tab_order;
    if (t > 0 && (best == 0 || t < best)) {
      best = t;
      current_column_ = static_cast<int>(i);
    }
  }
  filter_text_ = work_.filter;
  sort_text_ = work_.sort;
  print_preview_ = false;
  readonly_ = false;
  zoom_ = 100;
  expressions_.clear();
  children_.clear();
  child_filled_.clear();
  child_deferred_.clear();
  reports_.clear();
  tags_.clear();
  view_expressions_.clear();
  // children_ was cleared above, so every drop-down data view column gets its child view built
  // again here.
  for (size_t i = 0; i < work_.columns.size(); ++i)
    if (work_.columns[i].edit.kind == dw::EditKind::DropDownDw) rebuild_child(static_cast<int>(i));
  // The definition hook runs first, and only then are observers told to redraw from the reset
  // state.
  definition_changed();
  notify([](DataViewObserver& o) { o.view_reset(); });
}

// Turns a column reference into a zero-based index, or -1. A number counts from 1. A trimmed name
// of the form '#n' is read as number n. Any other name is looked up case-insensitively. E.g. with
// 5 columns, 3 and '#3' give 2, while '#0', '#6' and '#abc' (atoi gives 0) give -1.
int DataView::column_index(const ColumnRef& col) const {
  if (!col.by_name()) {
    int n = col.number();
    return (n >= 1 && n <= column_count()) ? n - 1 : -1;
  }
  std::string_view name = dw::trim(col.name());
  if (!name.empty() && name[0] == '#') {
    // atoi reads digits up to the first non-digit, so '#2x' is treated as column 2.
    int n = std::atoi(std::string(name.substr(1)).c_str());
    return (n >= 1 && n <= column_count()) ? n - 1 : -1;
  }
  auto it = column_by_name_.find(dw::to_lower(name));
  return it == column_by_name_.end() ? -1 : it->second;
}

// Binding the same transaction again keeps the rollback record. Binding a different one drops it.
// Every drop-down child is bound to the same transaction.
int DataView::SetTransObject(Transaction& trans) {
  if (trans_ != &trans) {
    // Must run while trans_ still names the old transaction, so that listen removes this view from
    // that transaction and not from the new one.
    listen(false);
    restore_.reset();
  }
  trans_ = &trans;
  // Bound views always listen: they hear when the transaction object goes.
  listen(true);
  for (auto& [c, child] : children_) child->SetTransObject(trans);
  return 1;
}

// Changes only the working copy's select. Blank text, or a view with no definition, is refused
// with -1 and nothing changes.
int DataView::SetSQLSelect(std::string_view sql) {
  if (dw::trim(sql).empty() || !has_definition_) return -1;
  work_.select = std::string(sql);
  return 1;
}

// ------------------------------------------------------------------ buffers

std::vector<dw::Row>& DataView::buffer(DwBuffer b) {
  // Any value other than Primary or Filter selects the delete buffer.
  return b == DwBuffer::Primary ? primary_ : (b == DwBuffer::Filter ? filter_ : delete_);
}

const std::vector<dw::Row>& DataView::buffer(DwBuffer b) const {
  return b == DwBuffer::Primary ? primary_ : (b == DwBuffer::Filter ? filter_ : delete_);
}

// Rows are numbered from 1. Row 0, negative rows and rows past the end give nullptr.
const dw::Row* DataView::row_at(long row, DwBuffer b) const {
  const auto& buf = buffer(b);
  if (row < 1 || row > static_cast<long>(buf.size())) return nullptr;
  return &buf[static_cast<size_t>(row - 1)];
}

dw::Row* DataView::row_at(long row, DwBuffer b) {
  auto& buf = buffer(b);
  if (row < 1 || row > static_cast<long>(buf.size())) return nullptr;
  return &buf[static_cast<size_t>(row - 1)];
}

// Packs one value per column through RowWriter. Columns past the end of values stay null. A value
// that coerce refuses is also stored as null, because v stays default-constructed, so the row is
// still built. Each row gets a fresh uid.
dw::Row DataView::make_row(const std::vector<Value>& values) const {
  dw::RowWriter w;
  for (int c = 0; c < column_count(); ++c) {
    Value v;
    if (c < static_cast<int>(values.size())) coerce(c, values[static_cast<size_t>(c)], v);
    w.add(v);
  }
  dw::Row r;
  r.assign(w.bytes());
  r.uid = dw::next_row_uid();
  return r;
}

// Each column's initial value goes through coerce like any other value. The row starts as New,
// which DeleteRow and Update treat differently from rows that were read.
dw::Row DataView::new_row() const {
  std::vector<Value> init;
  init.reserve(work_.columns.size());
  for (const auto& c : work_.columns) init.push_back(c.initial);
  dw::Row r = make_row(init);
  r.status = RowStatus::New;
  return r;
}

// Counts rows with changed data in the primary and filter buffers. Deleted rows and unchanged New
// rows do not count.
long DataView::ModifiedCount() const {
  long n = 0;
  for (const auto* buf : {&primary_, &filter_})
    for (const auto& r : *buf)
      if (r.status == RowStatus::DataModified || r.status == RowStatus::NewModified) ++n;
  return n;
}

// Estimates the memory held: the arena's capacity, each buffer's slot capacity, row blocks held
// outside the arena and change records. E.g. a 40-byte block counts as (40+8+15)/16*16 = 63/16*16
// = 48 bytes.
std::size_t DataView::buffer_bytes() const {
  std::size_t total = arena_.capacity();
  for (const auto* buf : {&primary_, &filter_, &delete_}) {
    total += buf->capacity() * sizeof(dw::Row);
    for (const auto& r : *buf) {
      // A block of the row's own, with the allocator's header.
      if (r.owns_block()) total += ((r.byte_size() + 8 + 15) / 16) * 16;
      if (r.change) total += r.change->bytes();
    }
  }
  return total;
}

// Unlike Reset, tells no observer anything. This lets retrieve_with clear first and announce its
// result only once. Nested reports are marked unread so they query again the next time they are
// asked for.
void DataView::reset_state() {
  for (auto& [name, nr] : reports_) nr.retrieved = false;
  primary_.clear();
  filter_.clear();
  delete_.clear();
  current_row_ = 0;
  edit_pending_ = false;
  // The rollback record names rows by uid, and none of those rows remain.
  forget_restore();
  // No row is left to point into the arena.
  arena_.rewind();
}

// Public counterpart of reset_state: the same clearing, followed by one view_reset notification.
int DataView::Reset() {
  reset_state();
  notify([](DataViewObserver& o) { o.view_reset(); });
  return 1;
}

// Makes every primary and filter row unchanged and discards its originals. This is what makes the
// next Update write nothing for them.
int DataView::ResetUpdate() {
  for (auto* buf : {&primary_, &filter_}) {
    for (auto& r : *buf) {
      r.status = RowStatus::NotModified;
      r.change.reset();
    }
  }
  // Deleted rows that the rollback record has already seen move into it, so a rollback can return
  // them to the delete buffer. Other deleted rows are simply dropped.
  if (restore_) {
    for (auto& r : delete_)
      if (restore_->has_seen(r.uid)) restore_->deleted.push_back(std::move(r));
  }
  delete_.clear();
  return 1;
}

// before 0, or one past the end, appends. 1..count inserts in front of that row. Anything else
// gives -1. E.g. with 3 rows, before 0 or 4 gives row 4, and before 2 gives row 2.
long DataView::InsertRow(long before) {
  if (!has_definition_) return -1;
  long count = RowCount();
  size_t pos;
  if (before == 0 || before == count + 1) pos = static_cast<size_t>(count);
  else if (before >= 1 && before <= count) pos = static_cast<size_t>(before - 1);
  else return -1;
  primary_.insert(primary_.begin() + static_cast<std::ptrdiff_t>(pos), new_row());
  long row = static_cast<long>(pos) + 1;
  // Keeps the current row on the same data after the shift. E.g. inserting at 2 while the current
  // row is 2 makes the current row 3.
  if (current_row_ >= row) ++current_row_;
  notify([&](DataViewObserver& o) { o.rows_inserted(row, 1); });
  // In a view that had no current row, the inserted row becomes current and row focus is raised.
  if (current_row_ == 0) set_current(row, true);
  // Drop-down lists that are not yet filled get another chance now.
  fill_children(false);
  return row;
}

// Row 0 means the current row. A pending edit on the deleted row is dropped, not accepted.
int DataView::DeleteRow(long row) {
  if (row == 0) row = current_row_;
  if (row < 1 || row > RowCount()) return -1;
  if (edit_pending_ && row == current_row_) edit_pending_ = false;
  dw::Row r = std::move(primary_[static_cast<size_t>(row - 1)]);
  primary_.erase(primary_.begin() + (row - 1));
  // Rows that came from the database go to the delete buffer unselected, so Update can delete them
  // from the table. New and NewModified rows simply vanish.
  if (r.status != RowStatus::New && r.status != RowStatus::NewModified) {
    r.selected = false;
    delete_.push_back(std::move(r));
  }
  notify([&](DataViewObserver& o) { o.rows_removed(row, 1); });
  // The current row follows its data. If the deleted row lies above it, it moves up one. If it is
  // now past the end, it falls back to the last row, or 0 when none remain. E.g. deleting row 5 of
  // 5 while on 5 gives 4; deleting row 2 while on 4 gives 3.
  long cur = current_row_;
  if (row < cur) cur = cur - 1;
  if (cur > RowCount()) cur = RowCount();
  if (cur != current_row_) set_current(cur, true);
  return 1;
}

namespace {

// An inclusive 1-based range inside a buffer of count rows. An empty buffer accepts no range at
// all.
bool valid_range(long start, long end, size_t count) {
  return start >= 1 && end >= start && end <= static_cast<long>(count);
}

}  // namespace

// Moves rows start..end between buffers of this view or into another view. Any pending edit is
// dropped without being accepted.
int DataView::RowsMove(long start, long end, DwBuffer from, DataView& target, long before, DwBuffer to) {
  auto& src = buffer(from);
  if (!valid_range(start, end, src.size()) || !target.has_definition_) return -1;
  edit_pending_ = false;
  std::vector<dw::Row> moving;
  // Rows are moved out first, so the erase that follows only removes the moved-from slots.
  for (long i = start; i <= end; ++i) moving.push_back(std::move(src[static_cast<size_t>(i - 1)]));
  src.erase(src.begin() + (start - 1), src.begin() + end);
  long n = end - start + 1;
  if (from == DwBuffer::Primary) notify([&](DataViewObserver& o) { o.rows_removed(start, n); });

  bool same_view = &target == this;
  if (!same_view) {
    // In another view the rows are new to its table.
    for (auto& r : moving) {
      // Values are read using this view's column count and packed again by the target. The
      // target's types therefore decide the coercion, and each row gets a new uid there.
      std::vector<Value> vals = r.values(column_count());
      dw::Row nr = target.make_row(vals);
      nr.status = RowStatus::NewModified;
      r = std::move(nr);
    }
  }
  if (to == DwBuffer::Delete) {
    for (auto& r : moving) r.selected = false;
  }
  auto& dst = target.buffer(to);
  long at = before;
  // Inside its own buffer the block's place is counted without it; a place
  // within the block itself leaves the block where it was.
  if (same_view && from == to && before > end) at -= n;
  else if (same_view && from == to && before > start) at = start;
  // An at outside 1..size, including 0, appends. E.g. with 6 rows, moving 2..3 in front of row 6
  // leaves 4 rows and at = 6-2 = 4, so pos 3. The order becomes 1,4,5,2,3,6.
  size_t pos = (at < 1 || at > static_cast<long>(dst.size())) ? dst.size() : static_cast<size_t>(at - 1);
  dst.insert(dst.begin() + static_cast<std::ptrdiff_t>(pos), std::make_move_iterator(moving.begin()),
             std::make_move_iterator(moving.end()));
  long first = static_cast<long>(pos) + 1;
  if (to == DwBuffer::Primary)
    target.notify([&](DataViewObserver& o) { o.rows_inserted(first, n); });

  // This view's current row is only clamped if its primary buffer shrank.
  if (current_row_ > RowCount()) set_current(RowCount(), true);
  // A target that had no current row makes its row 1 current.
  if (!same_view && target.current_row_ == 0 && target.RowCount() > 0) target.set_current(1, true);
  return 1;
}

// The source stays as it is. Copies arrive as NewModified rows, so the target's Update inserts
// them.
int DataView::RowsCopy(long start, long end, DwBuffer from, DataView& target, long before, DwBuffer to) {
  const auto& src = buffer(from);
  if (!valid_range(start, end, src.size()) || !target.has_definition_) return -1;
  std::vector<dw::Row> copies;
  copies.reserve(static_cast<size_t>(end - start + 1));
  // Columns of the same types pack the same values into the same bytes, and
  // a stored block is already coerced: such rows copy block by block.
  const bool same_layout = target.types_ == types_;
  // Reserves a run of consecutive uids for the same-layout path in one call. The other path takes
  // one uid per row inside make_row.
  std::uint32_t uid = same_layout ? dw::next_row_uids(static_cast<std::uint32_t>(end - start + 1)) : 0;
  for (long i = start; i <= end; ++i) {
    const dw::Row& s = src[static_cast<size_t>(i - 1)];
    if (same_layout) {
      // Into the target's arena: the rows are the target's from now on, and
      // leave it only as copies.
      dw::Row& r = copies.emplace_back();
      r.assign(s.block(), target.arena_);
      r.uid = uid++;
      r.status = RowStatus::NewModified;
    } else {
      // With differing column types, each value goes through the target's coerce. Values it
      // refuses become null.
      dw::Row r = target.make_row(s.values(column_count()));
      r.status = RowStatus::NewModified;
      copies.push_back(std::move(r));
    }
  }
  auto& dst = target.buffer(to);
  // Any before outside 1..size, including 0, appends.
  size_t pos = (before < 1 || before > static_cast<long>(dst.size())) ? dst.size()
                                                                       : static_cast<size_t>(before - 1);
  long n = static_cast<long>(copies.size());
  dst.insert(dst.begin() + static_cast<std::ptrdiff_t>(pos), std::make_move_iterator(copies.begin()),
             std::make_move_iterator(copies.end()));
  long first = static_cast<long>(pos) + 1;
  if (to == DwBuffer::Primary) {
    // Copying into this same primary buffer in front of the current row pushes the current row
    // down. E.g. current row 5, two rows copied before row 3: first is 3 and 5 >= 3, so the
    // current row becomes 7.
    if (&target == this && current_row_ >= first) current_row_ += n;
    target.notify([&](DataViewObserver& o) { o.rows_inserted(first, n); });
    if (target.current_row_ == 0 && target.RowCount() > 0) target.set_current(1, true);
  }
  return 1;
}

// Drops rows outright. Nothing goes to the delete buffer, so Update never deletes them from the
// table.
int DataView::RowsDiscard(long start, long end, DwBuffer b) {
  auto& buf = buffer(b);
  if (!valid_range(start, end, buf.size())) return -1;
  buf.erase(buf.begin() + (start - 1), buf.begin() + end);
  if (b == DwBuffer::Primary) {
    notify([&](DataViewObserver& o) { o.rows_removed(start, end - start + 1); });
    if (current_row_ > RowCount()) set_current(RowCount(), true);
  }
  return 1;
}

// ------------------------------------------------------------------ items

namespace {

// A number as a long column holds it, its fraction dropped; nullopt beyond
// the 64 bits of a long: such a number is refused, never stored clamped.
std::optional<long long> long_of(const Decimal& d) {
  // E.g. 12.9 truncates to 12 and -3.7 to -3. The comparison of the long converted back against
  // the whole part is what rejects numbers a long cannot hold.
  const Decimal whole = d.truncate(0);
  const long long n = whole.to_long();
  if (!(Decimal(n) == whole)) return std::nullopt;
  return n;
}

}  // namespace

// Converts in to column col's type, or returns false. out is written only on success. col must be
// a valid index, because types_ is indexed unchecked. Null suits every type. Char takes text or
// any value's text form, but not a blob. Long takes longs, decimals, and trimmed text whose whole
// part fits ('3.7' gives 3). Decimal takes numbers and parseable text. Blob takes only blobs.
bool DataView::coerce(int col, const Value& in, Value& out) const {
  if (in.is_null()) {
    out = Value();
    return true;
  }
  switch (types_[static_cast<size_t>(col)]) {
    case dw::ColumnType::Char:
      if (in.is_blob()) return false;
      out = in.is_text() ? in : Value(in.to_text());
      return true;
    case dw::ColumnType::Long:
      if (in.is_long()) { out = in; return true; }
      if (in.is_decimal() || in.is_text()) {
        const std::optional<Decimal> d =
            in.is_decimal() ? std::optional<Decimal>(in.decimal()) : Decimal::parse(dw::trim(in.text()));
        const std::optional<long long> n = d ? long_of(*d) : std::nullopt;
        if (!n) return false;
        out = Value(*n);
        return true;
      }
      return false;
    case dw::ColumnType::Decimal:
      if (in.is_number()) { out = Value(in.to_decimal()); return true; }
      if (in.is_text()) {
        auto d = Decimal::parse(dw::trim(in.text()));
        if (!d) return false;
        out = Value(*d);
        return true;
      }
      return false;
    case dw::ColumnType::Blob:
      if (!in.is_blob()) return false;
      out = in;
      return true;
  }
  return false;
}

namespace {

// Marks column `c` changed, keeping the value it had before its first change.
void mark_modified(dw::Row& r, int c) {
  if (!r.change) r.change = std::make_unique<dw::RowChange>();
  if (!r.change->modified(c)) {
    // The original is recorded once per column. Even after SetItemStatus has cleared the flag, a
    // later change keeps the first value recorded, so GetItem with original still returns the
    // value from before the first change.
    if (r.change->original_of(c) == nullptr) r.change->original.emplace_back(c, r.get(c));
    r.change->set_modified(c, true);
  }
  // NotModified becomes DataModified and New becomes NewModified. Rows already in a modified state
  // stay as they are.
  if (r.status == RowStatus::NotModified) r.status = RowStatus::DataModified;
  else if (r.status == RowStatus::New) r.status = RowStatus::NewModified;
}

}  // namespace

// Marks before writing, so that mark_modified still reads the old value from the row.
void DataView::set_value(dw::Row& r, int col, const Value& v) {
  mark_modified(r, col);
  r.set(col, v, column_count());
}

// row is 1-based and not checked here; SetItem and AcceptText check it before calling.
void DataView::apply_item(long row, int col, const Value& v) {
  set_value(primary_[static_cast<size_t>(row - 1)], col, v);
  notify([&](DataViewObserver& o) { o.row_changed(row, col + 1); });
}

// An unknown column, a row out of range, or a value coerce refuses gives -1 with the row
// unchanged.
int DataView::SetItem(long row, const ColumnRef& col, const Value& value) {
  int c = column_index(col);
  if (c < 0 || row < 1 || row > RowCount()) return -1;
  Value v;
  if (!coerce(c, value, v)) return -1;
  apply_item(row, c, v);
  return 1;
}

// Cells must name valid column indices in strictly increasing order. A repeat or a step back gives
// -1. Every cell is coerced before any is written, so a failure leaves the row as it was.
int DataView::SetItems(long row, const std::vector<std::pair<int, Value>>& cells) {
  if (row < 1 || row > RowCount()) return -1;
  // A member buffer reused on each call, so repeated calls keep its capacity.
  std::vector<std::pair<int, Value>>& coerced = set_cells_;
  coerced.clear();
  for (const auto& [c, value] : cells) {
    if (c < 0 || c >= column_count() || (!coerced.empty() && c <= coerced.back().first)) return -1;
    Value v;
    if (!coerce(c, value, v)) return -1;
    coerced.emplace_back(c, std::move(v));
  }
  dw::Row& r = primary_[static_cast<size_t>(row - 1)];
  // Checked after validation, so an empty cell list succeeds while the row's state is left as it
  // was.
  if (coerced.empty()) return 1;
  if (!r.change) {
    // A row changed for the first time keeps all its originals in one block.
    r.change = std::make_unique<dw::RowChange>();
    r.change->original.reserve(coerced.size());
  }
  // The values replaced are read in the same pass that writes the new ones;
  // a column keeps the original it had before its first change.
  r.set_many(coerced, column_count(), replaced_, arena_);
  // Applies the same first-change rule as mark_modified, with replaced_[i] standing for the old
  // value of coerced[i].
  for (std::size_t i = 0; i < coerced.size(); ++i) {
    const int c = coerced[i].first;
    if (!r.change->modified(c)) {
      if (r.change->original_of(c) == nullptr) r.change->original.emplace_back(c, std::move(replaced_[i]));
      r.change->set_modified(c, true);
    }
  }
  if (r.status == RowStatus::NotModified) r.status = RowStatus::DataModified;
  else if (r.status == RowStatus::New) r.status = RowStatus::NewModified;
  for (const auto& cell : coerced) notify([&](DataViewObserver& o) { o.row_changed(row, cell.first + 1); });
  return 1;
}

// Invalid column indices get null in their slots, and a row out of range gives nulls throughout.
// into always ends with one entry per requested column.
void DataView::GetItems(long row, const std::vector<int>& columns, std::vector<Value>& into) const {
  const dw::Row* r = row_at(row, DwBuffer::Primary);
  if (r == nullptr) {
    into.assign(columns.size(), Value());
    return;
  }
  r->get_many(columns, into);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] < 0 || columns[i] >= column_count()) into[i] = Value();
}

// With original set, a column changed since it was read gives the value recorded before its first
// change. Otherwise, and for unknown rows, the current value or null.
Value DataView::GetItem(long row, const ColumnRef& col, DwBuffer b, bool original) const {
  const dw::Row* r = row_at(row, b);
  int c = column_index(col);
  if (c < 0) {
    // A computed field answers by name, in the primary buffer.
    if (r == nullptr || !col.by_name() || b != DwBuffer::Primary) return Value();
    const dw::Object* o = work_.find_object(col.name());
    if (o == nullptr || o->kind != dw::ObjectKind::Compute) return Value();
    // The computed expression is evaluated for this row only when no column carries that name.
    return Evaluate(o->text, row);
  }
  if (r == nullptr) return Value();
  if (original && r->change) {
    if (const Value* ov = r->change->original_of(c)) return *ov;
  }
  return r->get(c);
}

// Reads text straight from the stored row. A bad row or column index gives nullopt.
std::optional<std::string_view> DataView::text_view(long row, int column) const {
  const dw::Row* r = row_at(row, DwBuffer::Primary);
  if (r == nullptr || column < 0 || column >= column_count()) return std::nullopt;
  return r->text(column);
}

// Null and text pass through, blobs give null, and other values give their text form.
Value DataView::GetItemString(long row, const ColumnRef& col, DwBuffer b, bool original) const {
  Value v = GetItem(row, col, b, original);
  if (v.is_null() || v.is_text()) return v;
  if (v.is_blob()) return Value();
  return Value(v.to_text());
}

// Numbers pass through. Text is parsed after trimming, and text that does not parse, or a blob,
// gives null.
Value DataView::GetItemNumber(long row, const ColumnRef& col, DwBuffer b, bool original) const {
  Value v = GetItem(row, col, b, original);
  if (v.is_null() || v.is_number()) return v;
  if (v.is_text()) {
    auto d = Decimal::parse(dw::trim(v.text()));
    if (!d) return Value();
    return Value(*d);
  }
  return Value();
}

// Longs are widened to decimal. Decimals and null pass through as they are.
Value DataView::GetItemDecimal(long row, const ColumnRef& col, DwBuffer b, bool original) const {
  Value v = GetItemNumber(row, col, b, original);
  if (v.is_long()) return Value(v.to_decimal());
  return v;
}

// Column number 0 asks for the row's status. A named or numbered column reports DataModified only
// when its change flag is set. Unknown rows and columns read as NotModified.
DwItemStatus DataView::GetItemStatus(long row, const ColumnRef& col, DwBuffer b) const {
  const dw::Row* r = row_at(row, b);
  if (r == nullptr) return RowStatus::NotModified;
  if (!col.by_name() && col.number() == 0) return r->status;
  int c = column_index(col);
  if (c < 0) return RowStatus::NotModified;
  return (r->change && r->change->modified(c)) ? RowStatus::DataModified : RowStatus::NotModified;
}

int DataView::SetItemStatus(long row, const ColumnRef& col, DwBuffer b, DwItemStatus status) {
  dw::Row* r = row_at(row, b);
  if (r == nullptr) return -1;
  // Row level: NotModified and New discard the change record, and the originals go with it.
  // DataModified keeps newness, so New becomes NewModified.
  if (!col.by_name() && col.number() == 0) {
    switch (status) {
      case RowStatus::NotModified:
        r->status = RowStatus::NotModified;
        r->change.reset();
        break;
      case RowStatus::DataModified:
        r->status = (r->status == RowStatus::New || r->status == RowStatus::NewModified)
                        ? RowStatus::NewModified
                        : RowStatus::DataModified;
        break;
      case RowStatus::New:
        r->status = RowStatus::New;
        r->change.reset();
        break;
      case RowStatus::NewModified:
        r->status = RowStatus::NewModified;
        break;
    }
    return 1;
  }
  // Column level: only DataModified and NotModified are accepted; New and NewModified give -1.
  int c = column_index(col);
  if (c < 0) return -1;
  if (status == RowStatus::DataModified) {
    // If no original exists yet, the current value becomes the original.
    mark_modified(*r, c);
    return 1;
  }
  if (status == RowStatus::NotModified) {
    // Clearing the last flag turns a DataModified row back to NotModified. A NewModified row keeps
    // its status.
    if (r->change) {
      r->change->set_modified(c, false);
      if (!r->change->any() && r->status == RowStatus::DataModified) r->status = RowStatus::NotModified;
    }
    return 1;
  }
  return -1;
}

// Null is formatted with the edit mask, or with the column format if there is no mask. Code tables
// map a data value to its display text. Drop-down data views look the value up in the child. Check
// boxes show the raw text.
std::string DataView::format_for_display(const ColumnRef& col, const Value& value) const {
  int c = column_index(col);
  if (c < 0) return dw::format_value(value, {});
  const dw::Column& column = work_.columns[static_cast<size_t>(c)];
  const dw::EditStyle& e = column.edit;
  if (value.is_null()) {
    std::string_view m = !e.mask.empty() ? std::string_view(e.mask) : std::string_view(column.format);
    return dw::format_value(value, m);
  }
  switch (e.kind) {
    case dw::EditKind::DropDownList:
    case dw::EditKind::RadioButtons: {
      std::string t = value.to_text();
      for (const auto& code : e.codes)
        if (code.data == t) return code.display;
      return t;
    }
    case dw::EditKind::DropDownDw: {
      auto it = children_.find(c);
      std::string t = value.to_text();
      if (it != children_.end() && !e.dddw_data.empty()) {
        // Only the child's primary rows are searched, and the first match wins. children_ is read
        // directly, so a list still deferred finds nothing and the raw value is shown.
        const DataView& child = *it->second;
        int dc = child.column_index(ColumnRef(e.dddw_data));
        int sc = child.column_index(ColumnRef(e.dddw_display.empty() ? e.dddw_data : e.dddw_display));
        if (dc >= 0 && sc >= 0) {
          for (const auto& r : child.primary_)
            if (r.get(dc).to_text() == t) return r.get(sc).to_text();
        }
      }
      return t;
    }
    case dw::EditKind::CheckBox:
      return value.to_text();
    default:
      break;
  }
  std::string_view mask = !e.mask.empty() ? std::string_view(e.mask) : std::string_view(column.format);
  return dw::format_value(value, mask);
}

// Named computed fields are evaluated and formatted here. A number that matches no column shows
// nothing.
std::string DataView::display_text(long row, const ColumnRef& col) const {
  int c = column_index(col);
  if (c < 0) {
    // Computed fields show with their own format.
    if (!col.by_name()) return {};
    const dw::Object* o = work_.find_object(col.name());
    if (o == nullptr || o->kind != dw::ObjectKind::Compute) return {};
    return dw::format_value(Evaluate(o->text, row), o->format);
  }
  return format_for_display(col, GetItem(row, col));
}

// ------------------------------------------------------------------ current cell and editing

void DataView::set_current(long row, bool raise) {
  // Making the same row current again does nothing: no notification and no event. Otherwise
  // observers hear of the change before row focus is raised.
  if (row == current_row_) return;
  current_row_ = row;
  notify([&](DataViewObserver& o) { o.current_changed(row, current_column_ + 1); });
  if (raise) raise_rowfocuschanged(row);
}

// A pending edit is accepted before moving. If acceptance is refused, the edit is dropped and the
// move still goes ahead.
int DataView::SetRow(long row) {
  if (row < 1 || row > RowCount()) return -1;
  if (row != current_row_ && edit_pending_ && AcceptText() != 1) edit_pending_ = false;
  // The itemchanged script may have removed rows.
  if (row > RowCount()) return -1;
  set_current(row, true);
  return 1;
}

// Out-of-range rows are clamped to 1..count; e.g. with 10 rows, 0 goes to 1 and 50 to 10. An empty
// view succeeds and changes nothing.
int DataView::ScrollToRow(long row) {
  long count = RowCount();
  if (count == 0) return 1;
  if (row < 1) row = 1;
  if (row > count) row = count;
  if (row != current_row_ && edit_pending_ && AcceptText() != 1) edit_pending_ = false;
  // Clamped again, because the accepted edit's script may have removed rows. If none remain,
  // nothing becomes current.
  if (row > RowCount()) row = RowCount();
  if (row < 1) return 1;
  set_current(row, true);
  return 1;
}

// Only a column with a positive tab order can become current. Observers are notified even if it
// was already current.
int DataView::SetColumn(const ColumnRef& col) {
  int c = column_index(col);
  if (c < 0 || work_.columns[static_cast<size_t>(c)].tab_order <= 0) return -1;
  if (c != current_column_ && edit_pending_ && AcceptText() != 1) edit_pending_ = false;
  current_column_ = c;
  notify([&](DataViewObserver& o) { o.current_changed(current_row_, c + 1); });
  return 1;
}

std::string DataView::GetColumnName() const {
  if (current_column_ < 0 || current_column_ >= column_count()) return {};
  return work_.columns[static_cast<size_t>(current_column_)].name;
}

// Text typed but not yet accepted takes precedence over the stored value.
std::string DataView::GetText() const {
  if (edit_pending_) return edit_text_;
  if (current_column_ < 0) return {};
  return GetItem(current_row_, ColumnRef(current_column_ + 1)).to_text();
}

// Stores the text as pending without converting it. The row changes only when AcceptText succeeds.
int DataView::SetText(std::string_view text) {
  if (current_row_ < 1 || current_row_ > RowCount() || current_column_ < 0) return -1;
  edit_text_ = std::string(text);
  edit_pending_ = true;
  return 1;
}

// Turns typed text into a value for column c, or returns false when the text does not fit the
// column's type, mask, limit or size.
bool DataView::convert_edit_text(int c, const std::string& text, Value& out) const {
  const dw::Column& col = work_.columns[static_cast<size_t>(c)];
  const dw::EditStyle& e = col.edit;
  std::string t = text;
  // A code table entry may arrive by its display text.
  if (e.kind == dw::EditKind::DropDownList || e.kind == dw::EditKind::RadioButtons) {
    bool is_data = false;
    // Text that already equals some data value is kept, even if it also equals another entry's
    // display text. Only otherwise is a display text swapped for its data.
    for (const auto& code : e.codes) is_data = is_data || code.data == t;
    if (!is_data)
      for (const auto& code : e.codes)
        if (code.display == t) { t = code.data; break; }
  }
  std::string_view trimmed = dw::trim(t);
  switch (col.type) {
    case dw::ColumnType::Char: {
      // Tested untrimmed, so spaces count as text. Empty text is refused if required; otherwise it
      // becomes null or an empty string, depending on null_if_empty.
      if (t.empty()) {
        if (e.required) return false;
        out = e.null_if_empty ? Value() : Value(std::string());
        return true;
      }
      if (dw::is_date_mask(e.mask)) {
        // Only a real calendar day, kept as the program keeps its dates.
        if (!IsDate(trimmed)) return false;
        t = String(Date(trimmed));
      }
      // Measured with gbk_length against the edit limit and the column size, each checked only
      // when positive.
      long len = gbk_length(t);
      if ((e.limit > 0 && len > e.limit) || (col.size > 0 && len > col.size)) return false;
      out = Value(t);
      return true;
    }
    case dw::ColumnType::Long:
    case dw::ColumnType::Decimal: {
      // Blank numeric text becomes null unless the column is required.
      if (trimmed.empty()) {
        if (e.required) return false;
        out = Value();
        return true;
      }
      // E.g. if the masked parse of '12.50' gives 12.5 for a Long column, long_of returns 12, 12
      // is not equal to 12.5, and the text is refused.
      auto d = dw::parse_masked_number(trimmed, e.mask);
      if (!d) return false;
      if (col.type == dw::ColumnType::Long) {
        const std::optional<long long> n = long_of(*d);
        if (!n || !(Decimal(*n) == *d)) return false;  // a fraction or beyond a long
        out = Value(*n);
      } else {
        out = Value(*d);
      }
      return true;
    }
    case dw::ColumnType::Blob:
      // Blob columns cannot be typed into.
      return false;
  }
  return false;
}

// Drops typed text and asks observers to redraw the cell from its stored value.
void DataView::discard_pending_edit() {
  if (!edit_pending_) return;
  edit_pending_ = false;
  edit_text_.clear();
  const long row = current_row_;
  const int c = current_column_;
  if (row >= 1 && row <= RowCount()) notify([&](DataViewObserver& o) { o.row_changed(row, c + 1); });
}

// Returns 1 when there is nothing to accept or the value went in, and -1 when refused. itemerror
// is raised on conversion failure and itemchanged on success.
int DataView::AcceptText() {
  if (!edit_pending_) return 1;
  long row = current_row_;
  int c = current_column_;
  // A pending edit whose cell no longer exists is dropped without any event.
  if (row < 1 || row > RowCount() || c < 0 || c >= column_count()) {
    edit_pending_ = false;
    return 1;
  }
  std::string text = edit_text_;
  const std::string& name = work_.columns[static_cast<size_t>(c)].name;
  Value v;
  if (!convert_edit_text(c, text, v)) {
    // Asked again while the user is being told about this very text (the
    // message box took the focus, and losing the focus accepts): refused
    // without telling twice.
    if (in_itemerror_) return -1;
    in_itemerror_ = true;
    long r = 0;
    // The guard is cleared on exceptions as well, so a throwing script does not leave every later
    // acceptance refused.
    try {
      r = raise_itemerror(row, name, text);
    } catch (...) {
      in_itemerror_ = false;
      throw;
    }
    in_itemerror_ = false;
    // itemerror returning 2 takes the raw text, but only for char columns. 3 drops the edit. Any
    // other result keeps the edit pending and refuses.
    if (r == 2 && types_[static_cast<size_t>(c)] == dw::ColumnType::Char) {
      v = Value(text);
    } else {
      if (r == 3) edit_pending_ = false;
      return -1;
    }
  }
  if (in_itemchanged_) {
    // A script accepting the edit inside itemchanged: the value goes in, the
    // event is not raised again.
    apply_item(row, c, v);
    edit_pending_ = false;
    return 1;
  }
  // The event's script may insert, delete, sort or re-read rows: the edit
  // belongs to the row it was typed into, wherever that row is afterwards.
  const std::uint32_t uid = primary_[static_cast<size_t>(row - 1)].uid;
  const std::string column_name = name;
  in_itemchanged_ = true;
  long result = 0;
  try {
    result = raise_itemchanged(row, column_name, text);
  } catch (...) {
    in_itemchanged_ = false;
    throw;
  }
  in_itemchanged_ = false;
  // itemchanged returning 1 refuses and keeps the edit pending. 2 drops the edit and redraws the
  // cell. Any other result accepts.
  if (result == 1) return -1;
  if (result == 2) {
    edit_pending_ = false;
    if (row <= RowCount()) notify([&](DataViewObserver& o) { o.row_changed(row, c + 1); });
    return -1;
  }
  // The row may have moved, or gone, while the event ran.
  if (row > RowCount() || primary_[static_cast<size_t>(row - 1)].uid != uid) {
    row = 0;
    // Searches all primary rows for the uid. If the row is gone, row stays 0 and the value is
    // discarded.
    for (long i = 1; i <= RowCount() && row == 0; ++i)
      if (primary_[static_cast<size_t>(i - 1)].uid == uid) row = i;
  }
  // Written only if the column at c still has the same name, since the script may have replaced
  // the definition.
  if (row >= 1 && c < column_count() && work_.columns[static_cast<size_t>(c)].name == column_name) {
    Value current = primary_[static_cast<size_t>(row - 1)].get(c);
    // edit_pending_ is still set unless the script settled the edit itself. Only in that case is a
    // value already equal to v left unwritten.
    if (!current.same_as(v) || edit_pending_) apply_item(row, c, v);
  }
  edit_pending_ = false;
  return 1;
}

// ------------------------------------------------------------------ selection

int DataView::SelectRow(long row, bool select) {
  // Row 0 selects or clears every primary row, and observers receive 0 as the row.
  if (row == 0) {
    for (auto& r : primary_) r.selected = select;
  } else if (row >= 1 && row <= RowCount()) {
    primary_[static_cast<size_t>(row - 1)].selected = select;
  } else {
    return -1;
  }
  notify([&](DataViewObserver& o) { o.selection_changed(row); });
  return 1;
}

bool DataView::IsSelected(long row) const {
  const dw::Row* r = row_at(row, DwBuffer::Primary);
  return r != nullptr && r->selected;
}

// Returns the first selected row after `after`, or 0. E.g. start with 0 and pass each result back
// in to walk every selected row.
long DataView::GetSelectedRow(long after) const {
  if (after < 0) after = 0;
  for (long i = after + 1; i <= RowCount(); ++i)
    if (primary_[static_cast<size_t>(i - 1)].selected) return i;
  return 0;
}

// ------------------------------------------------------------------ children

int DataView::GetChild(const ColumnRef& col, DataWindowChild& child) {
  // Goes through child_view, so a deferred list is read before the caller gets it.
  DataView* v = child_view(col);
  if (v == nullptr) return -1;
  child.view_ = v;
  return 1;
}

// An unknown column gives index -1, which has no child.
DataView* DataView::child_view(const ColumnRef& col) const {
  int c = column_index(col);
  auto it = children_.find(c);
  if (it == children_.end()) return nullptr;
  // A list put off until asked for is read now.
  if (child_deferred_.erase(c) > 0) fill_child(c, *it->second);
  return it->second.get();
}

// True when the column cannot be tabbed into and its list shows the data column itself, or no
// separate display column. The shown text then equals the stored value.
bool DataView::list_only_shows_value(int c) const {
  const dw::Column& column = work_.columns[static_cast<size_t>(c)];
  const dw::EditStyle& e = column.edit;
  return column.tab_order <= 0 && (e.dddw_display.empty() || dw::iequals(e.dddw_display, e.dddw_data));
}

void DataView::fill_children(bool force) {
  for (auto& [c, child] : children_) {
    // A list nobody can choose from here, showing the very value the row
    // holds, changes nothing on the screen or the page: it is read only
    // when a script or an editor asks for it (child_view).
    if (!force && list_only_shows_value(c)) {
      // Only a list never filled is put off; one already filled is left alone.
      if (!child_filled_[c]) child_deferred_.insert(c);
      continue;
    }
    fill_child(c, *child, force);
  }
}

// Returns if already filled (unless forced) or if the child already holds rows. A child with no
// transaction borrows this view's. With no transaction, or one not connected, the list is
// deferred.
void DataView::fill_child(int c, DataView& child, bool force) const {
  bool& filled = child_filled_[c];
  if ((filled && !force) || child.RowCount() > 0) return;
  if (child.trans_ == nullptr && trans_ != nullptr) child.SetTransObject(*trans_);
  if (child.trans_ == nullptr || !child.trans_->IsConnected()) {
    child_deferred_.insert(c);  // tried again when asked for
    return;
  }
  // Arguments cannot be supplied here, so such a list stays unfilled and is not deferred either.
  if (!child.work_.arguments.empty()) return;
  // Marked before reading, so any call made while the list is read returns at once.
  filled = true;
  if (DataView* alike = list_read_alike(c, child)) {
    // The same rows as read, without a second trip to the database; then
    // the list's own filter and order, as its retrieve would apply them.
    if (alike->RowCount() > 0) alike->RowsCopy(1, alike->RowCount(), DwBuffer::Primary, child, 0, DwBuffer::Primary);
    // The copies arrive as NewModified. Resetting makes them unchanged, like retrieved rows.
    child.ResetUpdate();
    if (!dw::trim(child.filter_text_).empty()) child.Filter();
    if (!dw::trim(child.sort_text_).empty()) child.Sort();
    return;
  }
  child.Retrieve();
}

// Finds another child, already filled, with the same definition, transaction and select text,
// whose rows are still exactly as read. Such a child can stand in for a retrieve of this list.
DataView* DataView::list_read_alike(int c, const DataView& child) const {
  for (const auto& [other, list] : children_) {
    if (other == c || list.get() == &child) continue;
    const auto read = child_filled_.find(other);
    if (read == child_filled_.end() || !read->second) continue;
    DataView& v = *list;
    if (v.def_ != child.def_ || v.def_ == nullptr || v.trans_ != child.trans_ || v.work_.select != child.work_.select)
      continue;
    // Its rows as read: nothing filtered out, reordered or changed.
    if (!dw::trim(v.filter_text_).empty() || !dw::trim(v.sort_text_).empty() || v.FilteredCount() > 0 ||
        v.DeletedCount() > 0 || v.ModifiedCount() > 0)
      continue;
    return &v;
  }
  return nullptr;
}

// Returns the view for a nested report object. The view is created again when its definition
// differs, and retrieved only when the arguments evaluated for this row differ from the last read.
// Without a transaction it is returned unread.
DataView* DataView::nested_report(std::string_view object, long row) {
  const dw::Object* o = work_.find_object(object);
  if (o == nullptr || o->kind != dw::ObjectKind::Report) return nullptr;
  const dw::Definition* def = dw::find_definition(o->text);
  if (def == nullptr) return nullptr;
  NestedReport& nr = reports_[dw::to_lower(object)];
  // Views are cached by the lowercased object name. A new definition discards the old view
  // together with its remembered arguments.
  if (!nr.view || nr.view->def_ != def) {
    nr = NestedReport{};
    nr.view = std::make_unique<DataView>();
    nr.view->set_definition(*def);
  }
  std::vector<Value> args;
  for (const auto& a : o->arguments) args.push_back(Evaluate(a, row));
  bool same = nr.retrieved && args.size() == nr.arguments.size();
  // Arguments are compared with same_as. A different count always reads again.
  for (size_t i = 0; same && i < args.size(); ++i) same = args[i].same_as(nr.arguments[i]);
  if (!same && trans_ != nullptr) {
    nr.view->SetTransObject(*trans_);
    nr.view->Retrieve(args);
    nr.arguments = std::move(args);
    nr.retrieved = true;
  }
  return nr.view.get();
}

// ------------------------------------------------------------------ retrieve

namespace {

// Null passes through for any declared type. Other values are converted to the declared string,
// long or decimal form.
Value as_argument(const Value& v, dw::ArgType t) {
  if (v.is_null()) return v;
  switch (t) {
    case dw::ArgType::String: return v.is_text() ? v : Value(v.to_text());
    case dw::ArgType::Long: return v.is_long() ? v : Value(static_cast<long long>(v.to_long()));
    case dw::ArgType::Decimal: return Value(v.to_decimal());
  }
  return v;
}

}  // namespace

// Every `:name` becomes a `?` bound to the argument of that name, converted to
// its declared type; a name the definition does not declare takes the next
// value after the declared ones (one value per distinct name). A bare `?`
// takes the values in turn. Quoted text and comments are copied as they are.
bool DataView::build_sql(const std::string& sql, const std::vector<Value>& args, std::string& out,
                         std::vector<Value>& params) const {
  out.clear();
  params.clear();
  std::vector<std::string_view> other_names;
  // E.g. declared arguments a,b with args [1,2,3,4] and text ':b :x :y :x' bind 2, then args[2]=3,
  // args[3]=4, and 3 again. A missing value binds null.
  size_t next_q = 0;
  auto value_at = [&](size_t i) { return i < args.size() ? args[i] : Value(); };
  for (const SqlToken& token : scan_sql(sql)) {
    if (token.kind == SqlTokenKind::Argument) {
      const std::string_view name = token.argument_name();
      Value v;
      bool found = false;
      for (size_t a = 0; a < work_.arguments.size(); ++a) {
        if (dw::iequals(work_.arguments[a].name, name)) {
          v = as_argument(value_at(a), work_.arguments[a].type);
          found = true;
          break;
        }
      }
      if (!found) {
        size_t k = 0;
        while (k < other_names.size() && !dw::iequals(other_names[k], name)) ++k;
        if (k == other_names.size()) other_names.push_back(name);
        v = value_at(work_.arguments.size() + k);
      }
      out += '?';
      params.push_back(std::move(v));
    } else if (token.kind == SqlTokenKind::Placeholder) {
      out += '?';
      // Bare placeholders cycle through all of args from the start, wrapping; e.g. three of them
      // with [7,8] bind 7, 8, 7. With no args they bind null.
      params.push_back(args.empty() ? Value() : args[next_q % args.size()]);
      ++next_q;
    } else {
      out += token.text;
    }
  }
  return true;
}

// Without a definition or a transaction, returns -1 before any event is raised.
long DataView::retrieve_with(const std::vector<Value>& args) {
  if (!has_definition_ || trans_ == nullptr) return -1;
  // retrievestart returning 1 cancels with 0, before any row is cleared.
  if (raise_retrievestart() == 1) return 0;
  std::string sql;
  std::vector<Value> params;
  build_sql(work_.select, args, sql, params);
  // The old rows go before the query runs, so a failed query leaves the view empty.
  reset_state();

  auto cursor = trans_->Query(sql, params);
  if (!cursor) {
    notify([](DataViewObserver& o) { o.view_reset(); });
    return -1;
  }
  const int n = column_count();
  // Columns the cursor lacks are filled with null, and extra cursor columns are ignored.
  const int m = std::min(n, cursor->column_count());
  // Room for as many rows as the last retrieve read, and not much more: the
  // same retrieve again moves no row and holds no more than it needs.
  if (primary_.capacity() > last_retrieved_ + last_retrieved_ / 16 + 64) std::vector<dw::Row>().swap(primary_);
  primary_.reserve(last_retrieved_);
  dw::RowWriter w;
  while (cursor->next()) {
    w.clear();
    for (int c = 0; c < m; ++c) {
      switch (types_[static_cast<size_t>(c)]) {
        case dw::ColumnType::Char: {
          std::string_view text;
          if (cursor->read_text(c, text)) w.add_text(text);
          else w.add_null();
          break;
        }
        case dw::ColumnType::Long: {
          int64_t number = 0;
          if (cursor->read_long(c, number)) w.add_long(number);
          else w.add_null();
          break;
        }
        case dw::ColumnType::Decimal: {
          Decimal number;
          if (cursor->read_decimal(c, number)) w.add_decimal(number);
          else w.add_null();
          break;
        }
        case dw::ColumnType::Blob:
          if (cursor->is_null(c)) w.add_null();
          else w.add_blob(cursor->get_blob(c));
          break;
      }
    }
    for (int c = m; c < n; ++c) w.add_null();
    // Each row's bytes are copied into the arena that reset_state rewound.
    primary_.emplace_back().assign(w.bytes(), arena_);
  }
  // Identities for the new rows in one step rather than one shared counter
  // bump per row.
  last_retrieved_ = primary_.size();
  std::uint32_t uid = dw::next_row_uids(static_cast<std::uint32_t>(primary_.size()));
  for (dw::Row& r : primary_) r.uid = uid++;
  // The error state is read before the cursor is released.
  bool failed = trans_->SQLCode < 0;
  cursor.reset();
  // A read that failed part way has no result: none of its rows stay.
  if (failed) primary_.clear();

  const bool filtered = !dw::trim(filter_text_).empty();
  const bool sorted = !dw::trim(sort_text_).empty();
  if (filtered || sorted) {
    // Rows the filter keeps out go to the filter buffer, quietly; observers
    // hear of the result once, below.
    auto saved = std::move(observers_);
    observers_.clear();
    if (filtered) Filter();
    if (sorted) Sort();
    observers_ = std::move(saved);
  }
  // Set to 0 so that set_current(1) below is not skipped as unchanged and row focus is raised.
  current_row_ = 0;
  notify([](DataViewObserver& o) { o.view_reset(); });
  if (!primary_.empty()) set_current(1, true);
  fill_children(false);
  raise_retrieveend(RowCount());
  // A read that failed part way returns -1 even though retrieveend has already run.
  return failed ? -1 : RowCount();
}

// ------------------------------------------------------------------ update

int DataView::Update(bool accept, bool reset) {
  // With accept, typed text must be accepted first, or the Update fails with -1. With nothing to
  // write, the Update succeeds without needing a transaction. updatestart returning nonzero
  // cancels with 0.
  row_changed_ = false;
  if (!has_definition_) return -1;
  if (accept && AcceptText() != 1) return -1;
  const dw::UpdatePlan plan = dw::plan_update(work_, primary_, filter_, delete_);
  if (plan.refused) return -1;
  if (plan.statements.empty()) {
    if (reset) ResetUpdate();
    return 1;
  }
  // Statements need a transaction that reports itself in use.
  if (trans_ == nullptr || !trans_->IsInUse()) return -1;
  if (raise_updatestart() != 0) return 0;
  std::vector<GeneratedId> ids;
  // On failure nothing is remembered, no ids are taken and no status is reset.
  if (!run_update(plan, ids)) return -1;
  // Must come before ResetUpdate, because taking the changes needs them still on the rows.
  remember_for_rollback(plan, reset);
  // Comes after remember_for_rollback, which recorded the identity column's value from before the
  // id was written.
  take_generated_ids(plan.identity, ids);
  if (reset) ResetUpdate();
  raise_updateend(plan.inserts, plan.updates, plan.deletes);
  return 1;
}

// Runs the statements in order; the first that fails (or finds no row to
// change or delete) raises dberror and stops the Update with nothing changed
// in the buffers.
bool DataView::run_update(const dw::UpdatePlan& plan, std::vector<GeneratedId>& ids) {
  using Kind = dw::PlannedStatement::Kind;
  // Name of the identity column as the update statements know it. Empty when the plan has no
  // identity column.
  const std::string id_name =
      plan.identity >= 0 ? work_.columns[static_cast<size_t>(plan.identity)].update_name() : "";
  for (const auto& s : plan.statements) {
    int rc;
    if (s.kind == Kind::Insert && plan.identity >= 0) {
      int64_t id = 0;
      rc = trans_->ExecuteInsert(plan.sql(s), s.params, id_name, id);
      // An id is kept only for an insert that succeeded, under its buffer and index.
      if (rc == 0) ids.push_back({s.buffer, s.index, id});
    } else {
      rc = trans_->Execute(plan.sql(s), s.params);
    }
    const long row = static_cast<long>(s.index) + 1;
    if (rc != 0) {
      // The database's own code is reported when nonzero, and SQLCode otherwise. row is the
      // planned statement's index plus one.
      raise_dberror(trans_->SQLDBCode != 0 ? trans_->SQLDBCode : trans_->SQLCode, plan.sql(s), row);
      return false;
    }
    // An update or delete that touched no row is reported as kRowChangedSinceRetrieve and sets
    // row_changed_.
    if (s.kind != Kind::Insert && trans_->SQLNRows == 0) {
      row_changed_ = true;
      raise_dberror(kRowChangedSinceRetrieve, plan.sql(s), row);
      return false;
    }
  }
  return true;
}

// Remembers what the written rows were, for a rollback of this transaction.
// With `take_changes` the Update resets the rows next, so their changes move
// here instead of being copied; a new row whose generated id the observers
// are still to hear of keeps its own until the reset.
void DataView::remember_for_rollback(const dw::UpdatePlan& plan, bool take_changes) {
  // With autocommit there is no rollback to prepare for, so nothing is recorded.
  if (trans_->AutoCommit()) return;
  if (!restore_) restore_ = std::make_unique<Restore>();
  std::vector<std::uint32_t> fresh;
  fresh.reserve(plan.statements.size());
  restore_->rows.reserve(restore_->rows.size() + plan.statements.size());
  for (const auto& s : plan.statements) {
    // Deleted rows are remembered below by uid, not through their statements.
    if (s.kind == dw::PlannedStatement::Kind::Delete) continue;
    dw::Row& r = buffer(s.buffer)[s.index];
    // A row already recorded keeps its oldest state, so a rollback returns it to how it was before
    // the transaction's first Update.
    if (restore_->has_seen(r.uid)) continue;
    fresh.push_back(r.uid);
    Restore::RowState st;
    st.uid = r.uid;
    st.status = r.status;
    const bool gets_id = plan.identity >= 0 && s.kind == dw::PlannedStatement::Kind::Insert;
    if (r.change) {
      st.change = take_changes && !gets_id ? std::move(r.change) : std::make_unique<dw::RowChange>(*r.change);
    }
    // The identity value from before the generated id is written, so a rollback can put it back.
    if (gets_id) st.before.emplace_back(plan.identity, r.get(plan.identity));
    restore_->rows.push_back(std::move(st));
  }
  // Every deleted row's uid is marked seen. ResetUpdate then moves those rows into the record
  // instead of dropping them.
  for (const auto& r : delete_) fresh.push_back(r.uid);
  restore_->add_seen(fresh);
}

// New rows take the ids the database generated for them.
void DataView::take_generated_ids(int identity, const std::vector<GeneratedId>& ids) {
  // Indices come from the plan. Between run_update and this point nothing inserts or removes rows,
  // so they still name the same rows.
  const int n = column_count();
  for (const auto& id : ids) {
    dw::Row& r = buffer(id.buffer)[id.index];
    r.set(identity, Value(static_cast<long long>(id.id)), n);
    if (id.buffer == DwBuffer::Primary) {
      long row = static_cast<long>(id.index) + 1;
      notify([&](DataViewObserver& o) { o.row_changed(row, identity + 1); });
    }
  }
}

// ------------------------------------------------------------------ rollback

void DataView::listen(bool on) {
  // Turning off with no transaction only clears the flag, and turning on with none does nothing. A
  // call that asks for the current state changes nothing.
  if (on == listening_ || trans_ == nullptr) {
    if (!on) listening_ = false;
    return;
  }
  if (on) trans_->add_rollback_listener(this);
  else trans_->remove_rollback_listener(this);
  listening_ = on;
}

void DataView::forget_restore() { restore_.reset(); }

void DataView::transaction_committed() { forget_restore(); }

// The transaction is going away, so it is forgotten without calling back into it.
void DataView::transaction_destroyed() {
  listening_ = false;
  restore_.reset();
  trans_ = nullptr;
}

// Restores the statuses, originals and pre-id values recorded by Update for rows still in any
// buffer. Rows gone since then are skipped.
void DataView::transaction_rolled_back() {
  if (!restore_) return;
  std::unique_ptr<Restore> rs = std::move(restore_);
  const int n = column_count();
  std::unordered_map<std::uint32_t, dw::Row*> by_uid;
  for (auto* buf : {&primary_, &filter_, &delete_})
    for (auto& r : *buf) by_uid[r.uid] = &r;
  for (auto& st : rs->rows) {
    auto it = by_uid.find(st.uid);
    if (it == by_uid.end()) continue;
    dw::Row& r = *it->second;
    // Changes made since the Update stay; the older originals come back.
    if (st.change) {
      if (!r.change) r.change = std::make_unique<dw::RowChange>();
      // For each column, the recorded original replaces a newer one or is added.
      for (const auto& [c, v] : st.change->original) {
        bool replaced = false;
        for (auto& [c2, v2] : r.change->original)
          if (c2 == c) { v2 = v; replaced = true; }
        if (!replaced) r.change->original.emplace_back(c, v);
      }
      for (int c = 0; c < n; ++c)
        if (st.change->modified(c)) r.change->set_modified(c, true);
    }
    for (const auto& [c, v] : st.before) r.set(c, v, n);
    r.status = st.status;
  }
  for (auto& r : rs->deleted) {
    // Deleted rows return to the delete buffer only if no row with that uid is present.
    if (by_uid.count(r.uid) == 0) delete_.push_back(std::move(r));
  }
  notify([](DataViewObserver& o) { o.view_reset(); });
}

// ------------------------------------------------------------------ observers

void DataView::add_observer(DataViewObserver* o) {
  // Registering the same observer twice has no effect.
  if (std::find(observers_.begin(), observers_.end(), o) == observers_.end()) observers_.push_back(o);
}

// Removes every occurrence. An observer that was never added is ignored.
void DataView::remove_observer(DataViewObserver* o) { std::erase(observers_, o); }

}  // namespace rt
