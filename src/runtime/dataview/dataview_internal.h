// Pieces of the data-view engine shared by its source files; not for callers.
#pragma once

#include <algorithm>

#include <string>
#include <vector>

#include "runtime/dataview/dataview.h"
#include "runtime/values/text_util.h"

namespace rt {

// Expressions evaluated over one buffer of a view: names are columns, then
// computed fields.
class DataView::Context : public dw::ExpressionContext {
 public:
  Context(const DataView& view, const std::vector<dw::Row>& rows) : view_(view), rows_(rows) {}

  bool lookup(std::string_view name, long row, Value& out) const override {
    int c = view_.column_index(ColumnRef(name));
    if (c >= 0) {
      if (row >= 1 && row <= static_cast<long>(rows_.size())) out = rows_[row - 1].get(c);
      else out = Value();
      return true;
    }
    for (const auto& o : view_.work_.objects) {
      if (o.kind == dw::ObjectKind::Compute && dw::iequals(o.name, name)) {
        if (view_.compute_depth_ > 16) return false;  // a field that refers to itself
        const dw::Expression* e = view_.cached_expression(o.text);
        if (e == nullptr) return false;
        ++view_.compute_depth_;
        bool ok = true;
        out = e->evaluate(*this, row, &ok);
        --view_.compute_depth_;
        return ok;
      }
    }
    return false;
  }
  long row_count() const override { return static_cast<long>(rows_.size()); }
  long current_row() const override { return view_.current_row_; }

 private:
  const DataView& view_;
  const std::vector<dw::Row>& rows_;
};

// What an Update changed, to be given back when its transaction rolls back.
struct DataView::Restore {
  struct RowState {
    std::uint32_t uid = 0;
    dw::RowStatus status = dw::RowStatus::NotModified;
    std::unique_ptr<dw::RowChange> change;
    std::vector<std::pair<int, Value>> before;  // identity columns as they were
  };
  std::vector<RowState> rows;
  std::vector<dw::Row> deleted;  // rows the Update deleted and then dropped
  // Identities of the rows remembered (and of the deleted ones), sorted: an
  // Update of many rows adds them in one merge instead of a node each.
  std::vector<std::uint32_t> seen;

  bool has_seen(std::uint32_t uid) const { return std::binary_search(seen.begin(), seen.end(), uid); }
  void add_seen(std::vector<std::uint32_t>& uids) {
    std::sort(uids.begin(), uids.end());
    const auto middle = static_cast<std::ptrdiff_t>(seen.size());
    seen.insert(seen.end(), uids.begin(), uids.end());
    std::inplace_merge(seen.begin(), seen.begin() + middle, seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  }
};

}  // namespace rt
