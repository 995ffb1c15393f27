// The Qt model of a grid data view: the engine's primary buffer seen as a
// table, without a copy of a single value.
//
// Each model column is a cell object of the detail band (a column or a
// computed field), in the order of its x position; its header is the header
// band's text over it. data() asks the engine for the text the column shows
// (display_text), its colours and font (with their row expressions, such as
// the zebra background), its alignment and whether the row is selected. The
// user's edits go back through the control's edit path (set the cell, the
// pending text, AcceptText), so itemchanged runs as it does for the runtime.
//
// The model hears the engine through the control's observer (the owner
// forwards DataViewObserver calls) and mirrors only the row count, so that
// Qt's begin/end notifications stay consistent. The engine tells of rows
// inserted or removed once its buffer holds them (or no longer does), while
// Qt asks between its begin and end notifications about the rows as they
// were: until the end, model rows are translated to the engine's rows.
#pragma once

#include <QAbstractTableModel>
#include <QFont>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/dataview/datawindow.h"

namespace ui {

// A column's alignment as a grid cell or a text box shows it: across as the
// layout says, vertically centred.
Qt::Alignment qt_align(rt::dw::Align a);

class DwTableModel : public QAbstractTableModel {
 public:
  struct Cell {
    std::string name;      // column or computed field
    int column = -1;       // 0-based engine column, -1 for a computed field
    int x = 0;             // layout position, for ordering and header lookup
    int width = 0;         // in pixels
    std::string header;    // header text
    std::string header_object;  // the header text object's name
  };

  explicit DwTableModel(rt::DataWindow& view, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // EditRole: the text typed; CheckStateRole: a check box cell.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  const std::vector<Cell>& cells() const { return cells_; }
  // The model column of an engine column (1-based), -1 when not shown.
  int model_column(int engine_column) const;
  // The view while it exists.
  rt::DataWindow* view() const;
  // Writes a chosen value (a drop-down entry's data) into a cell.
  bool choose(const QModelIndex& index, const std::string& data);
  // Row height and header height in pixels.
  int row_height() const;
  int header_height() const;

  // Forwarded engine notifications.
  void rows_inserted(long first, long count);
  void rows_removed(long first, long count);
  void row_changed(long row);
  void selection_changed(long row);
  void reset();

 private:
  void build_cells();
  bool write_text(const QModelIndex& index, const std::string& text);
  // The engine's row (1-based) that a model row stands for, 0 for none.
  long engine_row(int model_row) const;

  // Rows the engine changed before the model's end notification: from model
  // row `first` on, rows stand `shift` rows further on in the engine (an
  // insert), or the first -shift of them are gone and the rest stand that
  // many rows back (a removal).
  struct PendingChange {
    int first = 0;
    int shift = 0;
  };

  std::uint64_t id_;
  std::vector<Cell> cells_;
  int rows_ = 0;
  PendingChange pending_;
};

}  // namespace ui
