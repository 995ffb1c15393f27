// The grid model over a data view's primary buffer (see dw_model.h).
#include "ui/dw_model.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

#include "runtime/dataview/expression.h"
#include "runtime/values/text_util.h"
#include "ui/adapter.h"
#include "ui/units.h"

namespace ui {

namespace {

// True when some expression in the list drives the named attribute. The comparison is exact, so
// the attribute must be spelled just as the layout stores it.
bool has_expression(const std::vector<rt::dw::AttributeExpression>& exprs, std::string_view attribute) {
  for (const auto& e : exprs)
    if (e.attribute == attribute) return true;
  return false;
}

}  // namespace

// Maps the layout's horizontal alignment onto Qt flags, always centred vertically. Any value other
// than Right or Center, Justify included, falls to the left.
Qt::Alignment qt_align(rt::dw::Align a) {
  switch (a) {
    case rt::dw::Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case rt::dw::Align::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// Only the view's id is kept, not a reference. Each use finds the view again through the object
// registry, so a destroyed view reads as null. build_cells runs first, then rows_ takes the
// engine's row count as the mirrored count.
DwTableModel::DwTableModel(rt::DataWindow& view, QObject* parent) : QAbstractTableModel(parent), id_(view.id()) {
  build_cells();
  rows_ = static_cast<int>(view.RowCount());
}

rt::DataWindow* DwTableModel::view() const {
  // An id that now names an object of another type also yields null, through the dynamic_cast.
  rt::Object* o = rt::Object::lookup(id_);
  return o == nullptr ? nullptr : dynamic_cast<rt::DataWindow*>(o);
}

// Rebuilds the column list from the layout. Placed, visible detail-band columns keep their 0-based
// engine index, and visible detail-band computed fields get -1. Widths are scaled to pixels and
// clamped to at least 8: a scaled width of 5.4 rounds to 5, then becomes 8.
void DwTableModel::build_cells() {
  cells_.clear();
  rt::DataWindow* v = view();
  if (v == nullptr) return;
  const auto& def = v->layout();
  const LayoutScale s = scale_of(def);
  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    const auto& c = def.columns[i];
    if (!c.placed() || !c.visible || c.geometry.band != rt::dw::Band::Detail) continue;
    cells_.push_back({c.name, static_cast<int>(i), c.geometry.x,
                      std::max(8, static_cast<int>(std::lround(s.sx(c.geometry.width)))), {}, {}});
  }
  for (const auto& o : def.objects) {
    if (o.kind != rt::dw::ObjectKind::Compute || !o.visible || o.geometry.band != rt::dw::Band::Detail) continue;
    cells_.push_back({o.name, -1, o.geometry.x, std::max(8, static_cast<int>(std::lround(s.sx(o.geometry.width)))), {}, {}});
  }
  // A stable sort keeps layout order among cells that share an x, so columns stay ahead of
  // computed fields at the same position.
  std::stable_sort(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) { return a.x < b.x; });
  // The header over a cell: the text named after it, else the header text
  // whose middle lies over it.
  for (auto& cell : cells_) {
    const rt::dw::Object* best = nullptr;
    for (const auto& o : def.objects) {
      if (o.kind != rt::dw::ObjectKind::Text || o.geometry.band != rt::dw::Band::Header) continue;
      // The first choice is the header text named after the cell plus "_t", compared without case,
      // so a column "price" takes "Price_T".
      if (rt::dw::iequals(o.name, cell.name + "_t")) {
        best = &o;
        break;
      }
    }
    if (best == nullptr) {
      // The fallback measures the cell's extent in unscaled layout units, from the column or from
      // the computed object of that name.
      const rt::dw::Column* col = cell.column >= 0 ? &def.columns[static_cast<std::size_t>(cell.column)] : nullptr;
      const rt::dw::Object* obj = col ? nullptr : def.find_object(cell.name);
      const int left = col ? col->geometry.x : obj->geometry.x;
      const int right = left + (col ? col->geometry.width : obj->geometry.width);
      for (const auto& o : def.objects) {
        if (o.kind != rt::dw::ObjectKind::Text || o.geometry.band != rt::dw::Band::Header) continue;
        // The first header text whose horizontal midpoint falls within left..right, both ends
        // included, wins. A text at x 100 and width 60 has its mid at 130, so it heads a cell
        // spanning 90 to 150.
        const int mid = o.geometry.x + o.geometry.width / 2;
        if (mid >= left && mid <= right) {
          best = &o;
          break;
        }
      }
    }
    // A cell with no matching text keeps an empty header and header_object.
    if (best != nullptr) {
      cell.header = best->text;
      cell.header_object = best->name;
    }
  }
}

// Linear search. Engine columns are 1-based and cells store 0-based indices, so engine column 3
// matches the cell whose column is 2.
int DwTableModel::model_column(int engine_column) const {
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].column == engine_column - 1) return static_cast<int>(i);
  return -1;
}

// Between begin and end notifications Qt asks about rows as they were, while the engine already
// holds the new buffer. With pending {first 2, shift 3} after three rows were inserted at engine
// row 3, model row 1 maps to engine row 2 and model row 2 to engine row 6. With {first 2, shift
// -2}, model rows 2 and 3 answer 0 and row 4 maps to engine row 3.
long DwTableModel::engine_row(int model_row) const {
  // A row outside the mirrored count answers 0, which every caller treats as no row.
  if (model_row < 0 || model_row >= rows_) return 0;
  if (pending_.shift == 0 || model_row < pending_.first) return model_row + 1;
  if (pending_.shift < 0 && model_row < pending_.first - pending_.shift) return 0;  // already removed
  return model_row + pending_.shift + 1;
}

// A flat table: only the invalid root has rows.
int DwTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DwTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

// The detail band height scaled to pixels, at least 12, or 20 once the view is gone.
int DwTableModel::row_height() const {
  rt::DataWindow* v = view();
  if (v == nullptr) return 20;
  return std::max(12, static_cast<int>(std::lround(scale_of(v->layout()).sy(v->layout().bands.detail))));
}

// Unlike row_height there is no lower bound; a gone view gives 0.
int DwTableModel::header_height() const {
  rt::DataWindow* v = view();
  if (v == nullptr) return 0;
  return static_cast<int>(std::lround(scale_of(v->layout()).sy(v->layout().bands.header)));
}

// Every role is read from the engine at call time, and only the cell list is cached.
QVariant DwTableModel::data(const QModelIndex& index, int role) const {
  rt::DataWindow* v = view();
  if (v == nullptr || !index.isValid() || index.column() >= static_cast<int>(cells_.size())) return {};
  const long row = engine_row(index.row());
  // This rejects rows translated to 0 during a pending removal and rows past the engine's current
  // count.
  if (row < 1 || row > v->RowCount()) return {};
  const Cell& cell = cells_[static_cast<std::size_t>(index.column())];
  const auto& def = v->layout();
  const rt::dw::Column* col = cell.column >= 0 ? &def.columns[static_cast<std::size_t>(cell.column)] : nullptr;
  const rt::dw::Object* obj = col ? nullptr : def.find_object(cell.name);
  if (col == nullptr && obj == nullptr) return {};
  // These expressions decide, in the colour lambda, whether an attribute is evaluated for this
  // row.
  const auto& exprs = col ? col->expressions : obj->expressions;
  const bool checkbox = col != nullptr && col->edit.kind == rt::dw::EditKind::CheckBox;
  // A colour comes from the row's expression only when one exists and yields a number; otherwise
  // the fixed colour from the layout is kept.
  auto colour = [&](const char* attribute, long fallback) {
    if (!has_expression(exprs, attribute)) return fallback;
    rt::Value value = v->attribute_value(cell.name, attribute, row);
    return value.is_number() ? static_cast<long>(value.to_long()) : fallback;
  };
  switch (role) {
    case Qt::DisplayRole:
      // A check box cell shows no text, only the check state below.
      if (checkbox) return {};
      return qs(v->display_text(row, rt::ColumnRef(cell.name)));
    case Qt::EditRole:
      // Computed fields give no edit text, in line with flags, which never marks them editable.
      if (col == nullptr) return {};
      return qs(v->display_text(row, rt::ColumnRef(cell.name)));
    case Qt::CheckStateRole:
      if (!checkbox) return {};
      // Checked only when the stored value's text equals on_value exactly; any other value reads
      // as unchecked, off_value included.
      return v->GetItem(row, rt::ColumnRef(cell.name)).to_text() == col->edit.on_value ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole: {
      // A selected row takes the palette highlight, over any layout or expression colour.
      if (v->IsSelected(row)) return QGuiApplication::palette().brush(QPalette::Highlight);
      const long bg = colour("background.color", col ? col->background_color : obj->background_color);
      // A transparent cell background shows the layout's own background colour.
      if (is_transparent(bg)) return QBrush(to_qcolor(def.color));
      return QBrush(to_qcolor(bg));
    }
    case Qt::ForegroundRole:
      if (v->IsSelected(row)) return QGuiApplication::palette().brush(QPalette::HighlightedText);
      return QBrush(to_qcolor(colour("color", col ? col->color : obj->color)));
    case Qt::FontRole: {
      const auto& f = col ? col->font : obj->font;
      return make_font(f.face, f.height, f.weight, f.italic, f.underline);
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(qt_align(col ? col->alignment : obj->alignment));
    default:
      return {};
  }
}

QVariant DwTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row numbers count model rows from 1.
  if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  if (section < 0 || section >= static_cast<int>(cells_.size())) return {};
  if (role == Qt::DisplayRole) return qs(cells_[static_cast<std::size_t>(section)].header);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  if (role == Qt::FontRole) {
    rt::DataWindow* v = view();
    if (v == nullptr) return {};
    // The font is that of the header text object matched in build_cells; with no match the font
    // role stays empty.
    if (const auto* o = v->layout().find_object(cells_[static_cast<std::size_t>(section)].header_object))
      return make_font(o->font.face, o->font.height, o->font.weight, o->font.italic, o->font.underline);
  }
  return {};
}

Qt::ItemFlags DwTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;  // the table's root holds no cell
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  rt::DataWindow* v = view();
  if (v == nullptr || index.column() >= static_cast<int>(cells_.size())) return f;
  const Cell& cell = cells_[static_cast<std::size_t>(index.column())];
  const long row = engine_row(index.row());
  // Only a real column on an existing row that the engine lets the user edit gets more than
  // enabled. Engine column references are 1-based, hence the +1.
  if (cell.column < 0 || row < 1 || !v->can_edit(row, rt::ColumnRef(cell.column + 1))) return f;
  // A check box is toggled through CheckStateRole rather than through an editor.
  if (v->layout().columns[static_cast<std::size_t>(cell.column)].edit.kind == rt::dw::EditKind::CheckBox)
    return f | Qt::ItemIsUserCheckable;
  return f | Qt::ItemIsEditable;
}

// Runs the control's edit path in order: move to the cell, set the pending text, then accept. Each
// step must answer 1 for the next to run, and the write counts only when accept answers 1.
bool DwTableModel::write_text(const QModelIndex& index, const std::string& text) {
  rt::DataWindow* v = view();
  if (v == nullptr) return false;
  const Cell cell = cells_[static_cast<std::size_t>(index.column())];
  const long row = engine_row(index.row());
  if (row < 1) return false;
  int result = -1;
  // The three engine calls run inside deliver as one closure. result stays -1 when a step fails
  // before accept.
  deliver([&] {
    if (v->user_set_cell(row, rt::ColumnRef(cell.column + 1)) != 1) return;
    if (v->user_edit(text) != 1) return;
    result = v->user_accept();
  });
  return result == 1;
}

bool DwTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() >= static_cast<int>(cells_.size())) return false;
  const Cell& cell = cells_[static_cast<std::size_t>(index.column())];
  if (cell.column < 0) return false;
  rt::DataWindow* v = view();
  if (v == nullptr) return false;
  const auto& col = v->layout().columns[static_cast<std::size_t>(cell.column)];
  if (role == Qt::CheckStateRole && col.edit.kind == rt::dw::EditKind::CheckBox) {
    // Any state but Qt::Checked, partially checked included, writes off_value.
    const bool on = value.toInt() == Qt::Checked;
    // A check box writes its on or off data through choose, not as typed text.
    return choose(index, on ? col.edit.on_value : col.edit.off_value);
  }
  if (role != Qt::EditRole) return false;
  return write_text(index, to_std(value.toString()));
}

// Writes a data value, not display text, in one user_choose call; only 1 from the engine counts as
// written.
bool DwTableModel::choose(const QModelIndex& index, const std::string& data) {
  rt::DataWindow* v = view();
  if (v == nullptr || !index.isValid()) return false;
  const Cell cell = cells_[static_cast<std::size_t>(index.column())];
  if (cell.column < 0) return false;
  const long row = engine_row(index.row());
  if (row < 1) return false;
  int result = -1;
  deliver([&] { result = v->user_choose(row, rt::ColumnRef(cell.column + 1), data); });
  return result == 1;
}

// Engine rows are 1-based and already in the buffer, so inserting two rows at engine row 3
// announces model rows 2 and 3. pending_ lets engine_row answer Qt's questions between begin and
// end in pre-insert terms. It is cleared before endInsertRows, once rows_ holds the new count.
void DwTableModel::rows_inserted(long first, long count) {
  if (count <= 0) return;
  pending_ = {static_cast<int>(first - 1), static_cast<int>(count)};
  beginInsertRows({}, static_cast<int>(first - 1), static_cast<int>(first + count - 2));
  rows_ += static_cast<int>(count);
  pending_ = {};
  endInsertRows();
  // If the mirrored count still differs from the engine's, a full reset rebuilds both from the
  // engine.
  if (rt::DataWindow* v = view(); v != nullptr && rows_ != v->RowCount()) reset();
}

void DwTableModel::rows_removed(long first, long count) {
  // An empty removal, or one reaching past the mirrored rows, falls back to a full reset instead
  // of a partial notification.
  if (count <= 0 || first < 1 || first + count - 1 > rows_) {
    reset();
    return;
  }
  // A negative shift marks the removed stretch, so engine_row answers 0 for those rows until
  // endRemoveRows.
  pending_ = {static_cast<int>(first - 1), -static_cast<int>(count)};
  beginRemoveRows({}, static_cast<int>(first - 1), static_cast<int>(first + count - 2));
  rows_ -= static_cast<int>(count);
  pending_ = {};
  endRemoveRows();
  // Row numbers below moved up: the zebra and computed row numbers follow.
  if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, std::max(0, columnCount() - 1)));
}

void DwTableModel::row_changed(long row) {
  // Rows outside the mirror, and a model with no columns, are ignored, so index() is only asked
  // for cells that exist.
  if (row < 1 || row > rows_ || cells_.empty()) return;
  emit dataChanged(index(static_cast<int>(row - 1), 0), index(static_cast<int>(row - 1), columnCount() - 1));
}

void DwTableModel::selection_changed(long row) {
  if (rows_ == 0 || cells_.empty()) return;
  // Row 0 stands for a change over every row, so the whole table is refreshed; any other row
  // refreshes only itself.
  if (row == 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
  else row_changed(row);
}

// Columns and the row count are rebuilt between the begin and end of the reset, so attached views
// re-read everything.
void DwTableModel::reset() {
  beginResetModel();
  build_cells();
  rt::DataWindow* v = view();
  rows_ = v ? static_cast<int>(v->RowCount()) : 0;
  endResetModel();
}

}  // namespace ui
