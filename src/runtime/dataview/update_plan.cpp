// The statements of an Update, from the buffers alone (see update_plan.h).
#include "runtime/dataview/update_plan.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace rt::dw {

namespace {

using Kind = PlannedStatement::Kind;

// Builds the plan step by step; each step reads one buffer or orders what
// the earlier steps found.
class Planner {
 public:
  explicit Planner(const Definition& def) : def_(def), table_(def.update_table) {
    const bool compare_updatable = def.update_where == UpdateWhere::KeyAndUpdatable;
    for (int c = 0; c < column_count(); ++c) {
      const Column& col = column(c);
      if (col.is_key) keys_.push_back(c);
      else if (compare_updatable && col.is_updatable && col.is_compared && !col.is_identity) compared_.push_back(c);
      if (col.is_identity && plan_.identity < 0) plan_.identity = c;
    }
  }

  // Rows of the delete buffer that the table holds.
  bool plan_deletes(const std::vector<Row>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      if (r.status == RowStatus::New || r.status == RowStatus::NewModified) continue;
      if (table_.empty() || keys_.empty()) return false;
      PlannedStatement s{Kind::Delete, 0, {}, Buffer::Delete, i};
      if (!add_original_where(r, s.params, nulls_)) return false;
      s.text = text_for("D" + nulls_, [&] { return "DELETE FROM " + table_ + where_text(nulls_); });
      deletes_.push_back(std::move(s));
    }
    return true;
  }

  // New rows to insert and changed rows to update, of one buffer.
  bool plan_rows(const std::vector<Row>& rows, Buffer buffer) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      if (r.status == RowStatus::NewModified) {
        if (table_.empty()) return false;
        inserts_.push_back(insert_of(r, buffer, i));
      } else if (r.status == RowStatus::DataModified && r.change) {
        written_changes(r, changed_);
        if (changed_.empty()) continue;
        if (table_.empty() || keys_.empty()) return false;
        PlannedStatement s{Kind::Update, 0, {}, buffer, i};
        s.params.reserve(changed_.size() + keys_.size() + compared_.size());
        for (int c : changed_) s.params.push_back(r.get(c));
        if (!add_original_where(r, s.params, nulls_)) return false;
        s.text = update_text(changed_, nulls_);
        // Only a row that writes a key column can move to another key.
        if (writes_key(r)) {
          std::string from = key_text(r, false), to = key_text(r, true);
          if (from != to) renames_.push_back({updates_.size(), std::move(from), std::move(to)});
        }
        updates_.push_back(std::move(s));
      }
    }
    return true;
  }

  // Room for the statements of `rows` changed or new rows.
  void expect(std::size_t rows) {
    updates_.reserve(rows);
    renames_.reserve(std::min<std::size_t>(rows, 16));
  }

  UpdatePlan finish() {
    plan_.deletes = static_cast<long>(deletes_.size());
    plan_.updates = static_cast<long>(updates_.size());
    plan_.inserts = static_cast<long>(inserts_.size());
    auto& out = plan_.statements;
    out = std::move(deletes_);
    out.reserve(out.size() + updates_.size() + inserts_.size());
    for (std::size_t u : update_order()) out.push_back(std::move(updates_[u]));
    for (auto& s : inserts_) out.push_back(std::move(s));
    return std::move(plan_);
  }

  UpdatePlan refuse() {
    UpdatePlan refused;
    refused.refused = true;
    refused.identity = plan_.identity;
    return refused;
  }

 private:
  int column_count() const { return static_cast<int>(def_.columns.size()); }
  const Column& column(int c) const { return def_.columns[static_cast<std::size_t>(c)]; }
  std::string name_of(int c) const { return column(c).update_name(); }

  // Statements of the same shape share one text; `shape` names the columns
  // written.
  template <class Build>
  std::size_t text_for(const std::string& shape, Build&& build) {
    auto [it, fresh] = shapes_.try_emplace(shape, plan_.texts.size());
    if (fresh) plan_.texts.push_back(build());
    return it->second;
  }

  // `nulls` marks the compared columns whose original was null ('1').
  std::string where_text(const std::string& nulls) const {
    std::string w = " WHERE ";
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      if (k) w += " AND ";
      w += name_of(keys_[k]) + " = ?";
    }
    for (std::size_t k = 0; k < compared_.size(); ++k) w += " AND " + as_read_test(name_of(compared_[k]), nulls[k] == '1');
    return w;
  }

  static Value original(const Row& r, int c) {
    const Value* ov = r.change ? r.change->original_of(c) : nullptr;
    return ov ? *ov : r.get(c);
  }

  // The row as retrieved: its key, then the compared columns that were not
  // null; `nulls` becomes the mark of each compared column. A null key value
  // cannot name one row: false.
  bool add_original_where(const Row& r, std::vector<Value>& params, std::string& nulls) const {
    for (int c : keys_) {
      Value v = original(r, c);
      if (v.is_null()) return false;
      params.push_back(std::move(v));
    }
    nulls.assign(compared_.size(), '0');
    for (std::size_t k = 0; k < compared_.size(); ++k) {
      Value v = original(r, compared_[k]);
      if (v.is_null()) nulls[k] = '1';
      else params.push_back(std::move(v));
    }
    return true;
  }

  // The changed columns an UPDATE sets.
  void written_changes(const Row& r, std::vector<int>& changed) const {
    changed.clear();
    for (int c = 0; c < column_count(); ++c) {
      const Column& col = column(c);
      if (col.is_updatable && !col.is_identity && r.change->modified(c)) changed.push_back(c);
    }
  }

  bool writes_key(const Row& r) const {
    for (int c : keys_) {
      const Column& col = column(c);
      if (col.is_updatable && !col.is_identity && r.change->modified(c)) return true;
    }
    return false;
  }

  // Rows changed alike follow each other (a column renumbered down the
  // list): the text of the row before is looked up once.
  std::size_t update_text(const std::vector<int>& changed, const std::string& nulls) {
    if (last_update_text_ && changed == last_changed_ && nulls == last_nulls_) return *last_update_text_;
    last_changed_ = changed;
    last_nulls_ = nulls;
    last_update_text_ = update_text_of(changed, nulls);
    return *last_update_text_;
  }

  std::size_t update_text_of(const std::vector<int>& changed, const std::string& nulls) {
    std::string shape = "U";
    for (int c : changed) shape += std::to_string(c) + ",";
    shape += "|" + nulls;
    return text_for(shape, [&] {
      std::string sql = "UPDATE " + table_ + " SET ";
      for (std::size_t k = 0; k < changed.size(); ++k) {
        if (k) sql += ", ";
        sql += name_of(changed[k]) + " = ?";
      }
      return sql + where_text(nulls);
    });
  }

  // The updatable and key columns that hold a value; the generated one is
  // the database's to fill.
  PlannedStatement insert_of(const Row& r, Buffer buffer, std::size_t index) {
    PlannedStatement s{Kind::Insert, 0, {}, buffer, index};
    std::vector<Value> values = r.values(column_count());
    std::vector<int> written;
    std::string shape = "I";
    for (int c = 0; c < column_count(); ++c) {
      const Column& col = column(c);
      Value& v = values[static_cast<std::size_t>(c)];
      if (!(col.is_updatable || col.is_key) || col.is_identity || v.is_null()) continue;
      written.push_back(c);
      shape += std::to_string(c) + ",";
      s.params.push_back(std::move(v));
    }
    s.text = text_for(shape, [&] {
      if (written.empty()) return "INSERT INTO " + table_ + " DEFAULT VALUES";
      std::string cols, marks;
      for (int c : written) {
        if (!cols.empty()) { cols += ", "; marks += ", "; }
        cols += name_of(c);
        marks += '?';
      }
      return "INSERT INTO " + table_ + " (" + cols + ") VALUES (" + marks + ")";
    });
    return s;
  }

  // A row's key as one comparable text: as stored (`written` false) or as
  // its update leaves it.
  std::string key_text(const Row& r, bool written) const {
    std::string k;
    for (int c : keys_) {
      const Column& col = column(c);
      const Value* ov = r.change ? r.change->original_of(c) : nullptr;
      bool takes_new = written && col.is_updatable && !col.is_identity && r.change && r.change->modified(c);
      Value v = (ov && !takes_new) ? *ov : r.get(c);
      k += static_cast<char>('0' + static_cast<int>(v.type()));
      k += v.is_decimal() ? v.decimal().normalized().to_string() : v.to_text();
      k += '\x1f';
    }
    return k;
  }

  // Updates that keep their key first, in row order; then each row whose new
  // key no pending rename still holds, pass after pass. Rows that wait on
  // each other keep their order at the end.
  std::vector<std::size_t> update_order() const {
    std::vector<std::size_t> order;
    order.reserve(updates_.size());
    std::vector<char> renamed(updates_.size(), 0);
    std::unordered_map<std::string, long> held;  // old keys of renames not yet written
    for (const Rename& r : renames_) {
      renamed[r.update] = 1;
      ++held[r.from];
    }
    for (std::size_t u = 0; u < updates_.size(); ++u)
      if (!renamed[u]) order.push_back(u);
    std::vector<char> done(renames_.size(), 0);
    std::size_t left = renames_.size();
    while (left > 0) {
      bool progress = false;
      for (std::size_t k = 0; k < renames_.size(); ++k) {
        if (done[k]) continue;
        const Rename& r = renames_[k];
        auto it = held.find(r.to);
        if (it != held.end() && it->second > 0) continue;
        --held[r.from];
        order.push_back(r.update);
        done[k] = 1;
        --left;
        progress = true;
      }
      if (!progress) {
        for (std::size_t k = 0; k < renames_.size(); ++k)
          if (!done[k]) order.push_back(renames_[k].update);
        break;
      }
    }
    return order;
  }

  const Definition& def_;
  const std::string& table_;
  std::vector<int> keys_;
  std::vector<int> compared_;  // updatable columns compared besides the key
  UpdatePlan plan_;
  std::map<std::string, std::size_t> shapes_;  // shape -> index into plan_.texts
  std::vector<PlannedStatement> deletes_, updates_, inserts_;
  // An update that moves its row to another key, with the old and new key.
  struct Rename {
    std::size_t update;  // index into updates_
    std::string from, to;
  };
  std::vector<Rename> renames_;  // in row order
  std::vector<int> changed_;  // scratch: the columns of the row being planned
  std::string nulls_;  // scratch: the compared columns of the row whose original is null
  std::vector<int> last_changed_;
  std::string last_nulls_;
  std::optional<std::size_t> last_update_text_;
};

}  // namespace

std::string as_read_test(std::string_view column, bool read_null) {
  return std::string(column) + (read_null ? " IS NULL" : " = ?");
}

std::string as_read_condition(const std::vector<std::string>& columns, const std::vector<Value>& values,
                              std::vector<Value>& params) {
  std::string condition;
  for (std::size_t k = 0; k < columns.size() && k < values.size(); ++k) {
    if (k) condition += " AND ";
    condition += as_read_test(columns[k], values[k].is_null());
    if (!values[k].is_null()) params.push_back(values[k]);
  }
  return condition;
}

UpdatePlan plan_update(const Definition& def, const std::vector<Row>& primary,
                       const std::vector<Row>& filter, const std::vector<Row>& deleted) {
  Planner planner(def);
  std::size_t changed = 0;
  for (const auto* rows : {&primary, &filter})
    for (const Row& r : *rows) changed += r.status == RowStatus::DataModified || r.status == RowStatus::NewModified;
  planner.expect(changed);
  if (!planner.plan_deletes(deleted)) return planner.refuse();
  if (!planner.plan_rows(primary, Buffer::Primary)) return planner.refuse();
  if (!planner.plan_rows(filter, Buffer::Filter)) return planner.refuse();
  return planner.finish();
}

}  // namespace rt::dw
