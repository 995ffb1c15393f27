// The data-view engine shared by the non-visual DataStore and the DataWindow
// control: the buffers of a definition's rows and every operation scripts run
// on them.
//
// Rows live in three buffers (primary, filter, delete), each row with its
// status (NotModified!, DataModified!, New!, NewModified!) and, once a column
// changes, the original value of that column. Retrieve reads a SELECT straight
// into packed rows; Update writes the buffers back as INSERT / UPDATE / DELETE
// statements keyed by the original key values, all through the transaction
// object and always with bound values. The engine never shows anything: the
// control raises events, the front end observes the engine.
//
// Rows are numbered from 1, as scripts number them. A row number that does not
// exist gives a null value or -1, never a crash.
//
// When an Update succeeded inside an open transaction, the engine remembers
// the statuses its rows had before; if that transaction is rolled back (or its
// commit fails) the rows get those statuses back, so a retried save writes
// them again. A successful commit forgets them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/dataview/definition.h"
#include "runtime/dataview/expression.h"
#include "runtime/dataview/row_store.h"
#include "runtime/db/transaction.h"
#include "runtime/values/value.h"

namespace rt {

using DwBuffer = dw::Buffer;                     // Primary!, Filter!, Delete!
using DwItemStatus = dw::RowStatus;              // NotModified!, DataModified!, New!, NewModified!

class DataView;
namespace dw {
struct UpdatePlan;
}

// A column as scripts name it: by name ("p_id") or by number (1-based).
class ColumnRef {
 public:
  ColumnRef(int number) : number_(number) {}                      // NOLINT
  ColumnRef(long number) : number_(static_cast<int>(number)) {}   // NOLINT
  ColumnRef(const char* name) : name_(name ? name : "") {}        // NOLINT
  ColumnRef(std::string_view name) : name_(name) {}               // NOLINT
  ColumnRef(const std::string& name) : name_(name) {}             // NOLINT

  bool by_name() const { return number_ < 0; }
  const std::string& name() const { return name_; }
  int number() const { return number_; }

 private:
  std::string name_;
  int number_ = -1;
};

// What the front end (the Qt model) hears about a view.
class DataViewObserver {
 public:
  virtual ~DataViewObserver() = default;
  // `count` rows now stand at `first` .. `first + count - 1` of the primary buffer.
  virtual void rows_inserted(long first, long count) {}
  // The primary buffer's rows `first` .. `first + count - 1` are gone.
  virtual void rows_removed(long first, long count) {}
  // A value of the row changed; `column` 0 means the whole row.
  virtual void row_changed(long row, int column) {}
  // Everything may have changed (retrieve, sort, filter, reset, new definition).
  virtual void view_reset() {}
  // `object` "datawindow" for the view's own attributes.
  virtual void attribute_changed(std::string_view object, std::string_view attribute) {}
  virtual void current_changed(long row, int column) {}
  // Row 0: every row's selection may have changed.
  virtual void selection_changed(long row) {}
};

// The drop-down data view of a column, as GetChild hands it out.
class DataWindowChild {
 public:
  DataWindowChild() = default;
  explicit operator bool() const { return view_ != nullptr; }
  DataView* get() const { return view_; }
  // Throws ScriptError when no child was fetched, as a null reference would.
  DataView* operator->() const;
  DataView& operator*() const { return *operator->(); }

 private:
  friend class DataView;
  DataView* view_ = nullptr;
};

class DataView : private TransactionListener {
 public:
  DataView();
  explicit DataView(std::string_view data_object);
  ~DataView() override;
  DataView(const DataView&) = delete;
  DataView& operator=(const DataView&) = delete;

  // Definition -------------------------------------------------------------
  // Switches to the registered definition of that name; the buffers start
  // empty and the transaction binding is dropped. -1 when no definition has
  // that name (the view is then empty).
  int SetDataObject(std::string_view name);
  // `dw_1.DataObject = "d_x"` switches the definition as SetDataObject does;
  // reading it gives the name.
  class DataObjectName {
   public:
    explicit DataObjectName(DataView* view) : view_(view) {}
    DataObjectName(const DataObjectName&) = delete;
    DataObjectName& operator=(std::string_view name) {
      view_->SetDataObject(name);
      return *this;
    }
    DataObjectName& operator=(const DataObjectName& other) { return *this = other.get(); }
    const std::string& get() const { return view_->data_object_; }
    operator const std::string&() const { return get(); }  // NOLINT: reads like the runtime's property
    friend bool operator==(const DataObjectName& a, std::string_view b) { return a.get() == b; }

   private:
    DataView* view_;
  };
  DataObjectName DataObject{this};
  // Uses a definition that is not registered (tests, nested reports).
  void set_definition(const dw::Definition& def);
  bool has_definition() const { return has_definition_; }
  // The layout as it stands, with every Modify applied; the front end draws it.
  const dw::Definition& layout() const { return work_; }
  int column_count() const { return static_cast<int>(work_.columns.size()); }
  // 0-based index of a column; -1 when there is none.
  int column_index(const ColumnRef& col) const;

  // Transaction and SQL ----------------------------------------------------
  int SetTransObject(Transaction& trans);
  Transaction* transaction() const { return trans_; }
  std::string GetSQLSelect() const { return work_.select; }
  // The new SELECT may hold `:name` or `?` placeholders whose values Retrieve
  // gets. 1, or -1 for an empty text.
  int SetSQLSelect(std::string_view sql);

  // Rows read as the row count, -1 on failure. Arguments bind to the
  // placeholders: a `:name` of a retrieval argument takes that argument's
  // value; other names take the values in the order they first appear; each
  // `?` takes the next value (the values are used again from the first when
  // there are more `?` than values).
  long Retrieve() { return retrieve_with({}); }
  template <class A, class... R>
  long Retrieve(const A& first, const R&... rest) {
    if constexpr (sizeof...(R) == 0 && std::is_same_v<A, std::vector<Value>>) {
      return retrieve_with(first);
    } else {
      return retrieve_with(std::vector<Value>{Value(first), Value(rest)...});
    }
  }
  // 1 on success, -1 on failure (then nothing changed in the buffers). Deletes
  // go first, then updates (a row taking a key that another row gives up
  // waits for it), then inserts. A row to update or delete whose original
  // key holds a null cannot be found by its key: the Update fails before any
  // statement runs. An UPDATE or DELETE that finds no row (the definition's
  // UpdateWhere says what it compares) fails the Update too, raising dberror
  // with kRowChangedSinceRetrieve; row_changed_since_retrieve() then tells
  // it apart from other failures. After any failure the caller rolls back:
  // the statements that ran are undone and every row is still pending.
  int Update(bool accept = true, bool reset = true);
  // dberror's code for a row that was no longer stored as it was retrieved.
  static constexpr long kRowChangedSinceRetrieve = -3;
  // Whether the last Update failed because a row to update or delete was no
  // longer stored as it was retrieved: another user changed or deleted it.
  bool row_changed_since_retrieve() const { return row_changed_; }
  int ResetUpdate();
  int Reset();

  // Rows -------------------------------------------------------------------
  long RowCount() const { return static_cast<long>(primary_.size()); }
  long FilteredCount() const { return static_cast<long>(filter_.size()); }
  long DeletedCount() const { return static_cast<long>(delete_.size()); }
  long ModifiedCount() const;
  // 0 appends; n inserts before row n. The new row's number, -1 on failure.
  long InsertRow(long before);
  // 0 deletes the current row. 1, or -1 when the row does not exist.
  int DeleteRow(long row);
  int RowsMove(long start, long end, DwBuffer from, DataView& target, long before, DwBuffer to);
  int RowsCopy(long start, long end, DwBuffer from, DataView& target, long before, DwBuffer to);
  int RowsDiscard(long start, long end, DwBuffer buffer);

  // Items ------------------------------------------------------------------
  // No item-change event. 1, or -1 (no such row or column, value of the wrong
  // kind).
  int SetItem(long row, const ColumnRef& col, const Value& value);
  // SetItem of several columns of one row at once, for code that fills
  // whole rows: the values are checked first and either all are set or,
  // with -1, none. `cells` pairs 0-based column indexes (column_index) with
  // values, in increasing column order, each column once.
  int SetItems(long row, const std::vector<std::pair<int, Value>>& cells);
  // GetItem of several columns of one row of the primary buffer at once, in
  // one pass: `into` becomes the values of `columns` (0-based indexes in
  // increasing order); a column or row that does not exist gives null. A
  // loop over many rows passes the same `into` each time.
  void GetItems(long row, const std::vector<int>& columns, std::vector<Value>& into) const;
  // Null for a row or column that does not exist. `original` reads the value
  // as retrieved.
  Value GetItem(long row, const ColumnRef& col, DwBuffer buffer = DwBuffer::Primary,
                bool original = false) const;
  Value GetItemString(long row, const ColumnRef& col, DwBuffer buffer = DwBuffer::Primary,
                      bool original = false) const;
  Value GetItemNumber(long row, const ColumnRef& col, DwBuffer buffer = DwBuffer::Primary,
                      bool original = false) const;
  Value GetItemDecimal(long row, const ColumnRef& col, DwBuffer buffer = DwBuffer::Primary,
                       bool original = false) const;
  // A text cell of the primary buffer as stored, without a copy, for readers
  // of every row (`column` 0-based, as column_index gives it); nullopt for a
  // null or non-text cell or an unknown row. Valid until the rows change.
  std::optional<std::string_view> text_view(long row, int column) const;
  // Column 0 asks for the row's status.
  DwItemStatus GetItemStatus(long row, const ColumnRef& col, DwBuffer buffer = DwBuffer::Primary) const;
  int SetItemStatus(long row, const ColumnRef& col, DwBuffer buffer, DwItemStatus status);

  // The value as the column shows it (code table display text, drop-down
  // display value, edit mask or display format). Never changes the value.
  std::string format_for_display(const ColumnRef& col, const Value& value) const;
  std::string display_text(long row, const ColumnRef& col) const;

  // Current cell and editing -------------------------------------------------
  long GetRow() const { return current_row_; }
  int SetRow(long row);
  int ScrollToRow(long row);
  int SetColumn(const ColumnRef& col);
  int GetColumn() const { return current_column_ + 1; }
  std::string GetColumnName() const;
  // The pending edit text of the current cell (what the user typed), or the
  // current item's text when nothing is pending.
  std::string GetText() const;
  int SetText(std::string_view text);
  // Moves the pending edit into the row: validated against the column, then
  // itemchanged (once; a script calling AcceptText inside it does not raise
  // it again). 1, or -1 when the text was refused.
  int AcceptText();
  bool has_pending_edit() const { return edit_pending_; }
  // Drops the pending edit text: the cell keeps, and shows, the value it
  // holds.
  void discard_pending_edit();

  // Selection --------------------------------------------------------------
  // Row 0 applies to every row.
  int SelectRow(long row, bool select);
  bool IsSelected(long row) const;
  // The first selected row after `after`; 0 when none.
  long GetSelectedRow(long after) const;

  // Find, filter, sort -------------------------------------------------------
  // The first row from `start` to `end` (backwards when start > end) for which
  // the expression is true; 0 when none, negative on a bad expression.
  long Find(std::string_view expression, long start, long end) const;
  int SetFilter(std::string_view expression);
  int Filter();
  int SetSort(std::string_view criteria);
  int Sort();

  // Nested reports ------------------------------------------------------------
  // The rows a Report object shows for `row`: a view on the report's
  // definition, retrieved through this view's transaction with the object's
  // argument expressions evaluated for that row (again only when they change).
  // nullptr when the object is not a report or its definition is unknown.
  DataView* nested_report(std::string_view object, long row);

  // Drop-down children ------------------------------------------------------
  int GetChild(const ColumnRef& col, DataWindowChild& child);
  DataView* child_view(const ColumnRef& col) const;

  // Attributes ----------------------------------------------------------------
  // "" on success, else an error text, and then nothing changed.
  std::string Modify(std::string_view text);
  std::string Describe(std::string_view text) const;
  // One attribute, the value quoted for Modify: `dw_1.Object.p_price.EditMask.Mask = m`
  // becomes set_attribute("p_price", "editmask.mask", m). "" or an error text.
  std::string set_attribute(std::string_view object, std::string_view attribute, std::string_view value);
  // Describe of one attribute: "!" when the object or attribute is unknown.
  std::string get_attribute(std::string_view object, std::string_view attribute) const;
  // The object exists in the layout or as a column (what f_check_column asks).
  bool has_object(std::string_view name) const;
  // An attribute's value for `row`, with its expression evaluated when it has one.
  Value attribute_value(std::string_view object, std::string_view attribute, long row) const;
  bool print_preview() const { return print_preview_; }
  bool readonly() const { return readonly_; }

  // Evaluates an expression for `row` of the primary buffer.
  Value Evaluate(std::string_view expression, long row) const;

  // Observers ------------------------------------------------------------------
  void add_observer(DataViewObserver* o);
  void remove_observer(DataViewObserver* o);

  // Bytes held by the buffers (rows, their blocks and change records).
  std::size_t buffer_bytes() const;

 protected:
  // Events; the control and the store raise them to scripts. Return values
  // are the runtime's: itemchanged 1 rejects the value, 2 rejects it and lets
  // the focus move; itemerror 1 rejects silently, 2 accepts the text as stored.
  virtual long raise_itemchanged(long row, const std::string& column, const std::string& text) { return 0; }
  virtual long raise_itemerror(long row, const std::string& column, const std::string& text) { return 0; }
  virtual void raise_rowfocuschanged(long row) {}
  virtual long raise_retrievestart() { return 0; }
  virtual void raise_retrieveend(long rows) {}
  virtual long raise_updatestart() { return 0; }
  virtual void raise_updateend(long inserted, long updated, long deleted) {}
  virtual void raise_dberror(long code, const std::string& sql, long row) {}
  // The definition changed (DataObject); the control rebuilds what it shows.
  virtual void definition_changed() {}

 private:
  class Context;
  struct Restore;
  struct AttributeTarget;
  friend class Context;
  friend struct AttributeTarget;

  std::vector<dw::Row>& buffer(DwBuffer b);
  const std::vector<dw::Row>& buffer(DwBuffer b) const;
  const dw::Row* row_at(long row, DwBuffer b) const;
  dw::Row* row_at(long row, DwBuffer b);
  dw::Row make_row(const std::vector<Value>& values) const;
  dw::Row new_row() const;
  // The value converted to the column's type; false when it cannot be.
  bool coerce(int col, const Value& in, Value& out) const;
  bool convert_edit_text(int col, const std::string& text, Value& out) const;
  void set_value(dw::Row& r, int col, const Value& v);
  void apply_item(long row, int col, const Value& v);

  long retrieve_with(const std::vector<Value>& args);
  bool build_sql(const std::string& sql, const std::vector<Value>& args, std::string& out,
                 std::vector<Value>& params) const;
  // Reads the drop-down lists once the view has rows (those that only show
  // the row's own value when first asked for); `force` reads them again.
  void fill_children(bool force);
  void fill_child(int col, DataView& child, bool force = false) const;
  // Another list of this view read from the same definition and SELECT and
  // holding its rows as read (the two person lists of a form): a list filled
  // after it copies its rows instead of reading them again. nullptr if none.
  DataView* list_read_alike(int col, const DataView& child) const;
  // Whether the column's list only shows the value the row holds: nobody
  // can choose from it here and it shows the column it stores.
  bool list_only_shows_value(int col) const;
  void reset_state();
  // `name` is what DataObject answers from now on.
  void adopt_definition(const dw::Definition* def, std::string_view name);
  void set_current(long row, bool raise);

  // Attributes.
  bool find_target(std::string_view object, AttributeTarget& t) const;
  void rebuild_child(int col);
  const dw::Expression* cached_expression(const std::string& text) const;

  // Update: runs the plan, then keeps what a rollback gives back.
  struct GeneratedId {
    DwBuffer buffer;
    size_t index;
    int64_t id;
  };
  bool run_update(const dw::UpdatePlan& plan, std::vector<GeneratedId>& ids);
  void remember_for_rollback(const dw::UpdatePlan& plan, bool take_changes);
  void take_generated_ids(int identity, const std::vector<GeneratedId>& ids);

  // Rollback bookkeeping.
  void transaction_committed() override;
  void transaction_rolled_back() override;
  void transaction_destroyed() override;
  void forget_restore();
  void listen(bool on);

  // Notifications.
  template <class F>
  void notify(F&& f) {
    // An observer may detach (or attach another) while it is told: several
    // are told from a copy. One alone, the usual case, is told directly.
    if (observers_.size() == 1) return f(*observers_.front());
    if (observers_.empty()) return;
    auto copy = observers_;
    for (auto* o : copy) f(*o);
  }

  const dw::Definition* def_ = nullptr;  // as registered
  dw::Definition work_;                   // with Modify applied
  bool has_definition_ = false;
  std::string data_object_;
  Transaction* trans_ = nullptr;
  bool listening_ = false;
  bool row_changed_ = false;  // see row_changed_since_retrieve()

  std::vector<dw::Row> primary_, filter_, delete_;
  // The blocks of the retrieved rows; forgotten with every row (reset_state).
  dw::RowArena arena_;
  std::size_t last_retrieved_ = 0;  // rows the last retrieve read
  std::vector<dw::ColumnType> types_;
  std::unordered_map<std::string, int> column_by_name_;  // lower-case name -> index
  long current_row_ = 0;
  int current_column_ = -1;
  std::string edit_text_;
  bool edit_pending_ = false;
  bool in_itemchanged_ = false;
  bool in_itemerror_ = false;     // itemerror is running for the pending text
  bool print_preview_ = false;
  bool readonly_ = false;
  int zoom_ = 100;

  std::string filter_text_;
  std::string sort_text_;
  std::unordered_map<int, std::unique_ptr<DataView>> children_;  // by column
  // Which lists were read, and which are put off until asked for; both
  // change when a list is asked for, which may be through a const view.
  mutable std::unordered_map<int, bool> child_filled_;
  mutable std::unordered_set<int> child_deferred_;
  std::unordered_map<std::string, std::string> tags_;  // lower-case object -> tag
  std::vector<dw::AttributeExpression> view_expressions_;
  std::unique_ptr<Restore> restore_;
  struct NestedReport {
    std::unique_ptr<DataView> view;
    std::vector<Value> arguments;
    bool retrieved = false;
  };
  std::unordered_map<std::string, NestedReport> reports_;  // by lower-case object name
  std::vector<DataViewObserver*> observers_;
  // SetItems' working vectors, kept from call to call.
  std::vector<std::pair<int, Value>> set_cells_;
  std::vector<Value> replaced_;
  mutable std::unordered_map<std::string, std::unique_ptr<dw::Expression>> expressions_;
  mutable int compute_depth_ = 0;
};

}  // namespace rt
