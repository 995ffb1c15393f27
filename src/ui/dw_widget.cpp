// The data-view control's adapter: a grid, a free-form form or a painted
// sheet, chosen by the definition's style, all drawn from the engine's
// buffers and all sending the user's input back through the control.
//
// - Grid: a QTableView over DwTableModel (dw_model.h); clicks, keys and the
//   current cell go to the control's user_* entry points. A summary band
//   (totals) shows in a strip under the rows, each object under the grid
//   column it stands under in the layout.
// - Free form and tabular: the band's texts, lines, pictures and display-only
//   columns painted by LayoutPainter at their layout positions, and an editor
//   widget over each column the user can type into or choose for (text box
//   with the column's limit, drop-down list of fixed values, drop-down of
//   another definition, radio buttons, check box). An editor shows what the
//   engine holds and writes through the edit path: the pending text, then
//   AcceptText, which raises itemchanged.
// - Label and composite styles: the whole layout painted, read-only.
// - Any view in print preview: its print's pages (page_view.h), painted
//   only where shown.
// A view with a title bar is drawn as a child window of its window: moved by
// its title, minimised, restored and closed from its control menu
// (child_title_bar.h).
// A field taller than two lines starts its text at the top, as a box of
// several lines does; a field of one line centres it.
// A refused value keeps the user in its grid cell or form field until it
// is put right or Esc restores the old one (refused_edit.h).
// Every engine change arrives through DataViewObserver and redraws at once;
// Modify of an attribute (visible, protect, colours, texts, a picture's file)
// shows on the next paint or rebuilds the editors.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "runtime/dataview/datawindow.h"
#include "runtime/dataview/format.h"
#include "runtime/values/gbk.h"
#include "ui/adapter.h"
#include "ui/child_title_bar.h"
#include "ui/click_through_popup.h"
#include "ui/dw_model.h"
#include "ui/dw_painter.h"
#include "ui/page_view.h"
#include "ui/refused_edit.h"
#include "ui/renderer.h"
#include "ui/units.h"

namespace ui {

namespace {

using rt::dw::Band;
using rt::dw::EditKind;

// More rows than this are not given editors in a free form: the module's
// forms hold one row, and a long list belongs in a grid.
constexpr long kMaxFormRows = 100;

// The list of a drop-down column: display texts and the data each stores.
// An entry that would look and store the same as one before it is offered
// once (a person the list holds under several departments, say).
struct Choice {
  QString display;
  std::string data;
};
std::vector<Choice> choices_of(const rt::DataView& view, int column) {
  std::vector<Choice> out;
  const auto& col = view.layout().columns[static_cast<std::size_t>(column)];
  if (col.edit.kind == EditKind::DropDownList) {
    for (const auto& c : col.edit.codes) out.push_back({qs(c.display), c.data});
  } else if (col.edit.kind == EditKind::DropDownDw) {
    const rt::DataView* child = view.child_view(rt::ColumnRef(column + 1));
    if (child == nullptr) return out;
    const std::string& data_col = col.edit.dddw_data;
    const std::string& shown = col.edit.dddw_display.empty() ? data_col : col.edit.dddw_display;
    std::set<std::pair<std::string, std::string>> offered;
    for (long r = 1; r <= child->RowCount(); ++r) {
      const rt::Value d = child->GetItem(r, rt::ColumnRef(data_col));
      std::string display = child->GetItem(r, rt::ColumnRef(shown)).to_text();
      std::string data = d.is_null() ? std::string() : d.to_text();
      if (!offered.emplace(display, data).second) continue;
      out.push_back({qs(display), std::move(data)});
    }
  }
  return out;
}

// How many entries that list has now, without reading them.
long choice_count(const rt::DataView& view, int column) {
  const auto& col = view.layout().columns[static_cast<std::size_t>(column)];
  if (col.edit.kind == EditKind::DropDownList) return static_cast<long>(col.edit.codes.size());
  if (col.edit.kind != EditKind::DropDownDw) return 0;
  const rt::DataView* child = view.child_view(rt::ColumnRef(column + 1));
  return child == nullptr ? 0 : child->RowCount();
}

// The data view of an adapter's id while it exists.
rt::DataWindow* view_of(std::uint64_t id) { return dynamic_cast<rt::DataWindow*>(rt::Object::lookup(id)); }

// A text within the column's limit, counted in GBK bytes as the runtime does,
// and a number with no more decimals than its edit mask shows: what is typed
// is what the field then shows and what is stored, never a value that shows
// rounded (12.3456 under "0.00" would show as 12.35 and count as 12.3456).
bool within_limit(const rt::dw::Column& c, const std::string& text) {
  long limit = c.edit.limit;
  if (c.type == rt::dw::ColumnType::Char && c.size > 0) limit = limit > 0 ? std::min<long>(limit, c.size) : c.size;
  if (limit > 0 && rt::gbk_length(text) > limit) return false;
  if (c.type != rt::dw::ColumnType::Decimal && c.type != rt::dw::ColumnType::Long) return true;
  const std::optional<int> places = rt::dw::mask_decimal_places(c.edit.mask);
  const std::size_t point = text.find('.');
  if (!places || point == std::string::npos) return true;
  long decimals = 0;
  for (std::size_t i = point + 1; i < text.size(); ++i) decimals += text[i] >= '0' && text[i] <= '9' ? 1 : 0;
  return decimals <= *places;
}

// Keeps what is typed into a line within the column's limit: a keystroke
// that would pass it is taken back. The line's text as last accepted is its
// property "typed", which whoever sets the text sets too.
void keep_within_limit(QLineEdit* line, const rt::dw::Column& column) {
  QObject::connect(line, &QLineEdit::textEdited, line, [line, column](const QString& t) {
    if (within_limit(column, to_std(t))) line->setProperty("typed", t);
    else take_back_keystroke(*line, line->property("typed").toString());
  });
}

// A drop-down's own text shown anew, as the point a taken-back keystroke
// returns to.
void set_combo_text(QComboBox* combo, const QString& text) {
  combo->setEditText(text);
  if (combo->lineEdit() != nullptr) combo->lineEdit()->setProperty("typed", text);
}

// A drop-down that reads its list afresh each time it opens: the child view
// may have been retrieved again meanwhile.
class ChoiceCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> before_popup;
  void showPopup() override {
    if (before_popup) before_popup();
    QComboBox::showPopup();
  }
};

// Fills the drop-down with the column's list as it is now, and notes how many
// rows the list had, so that a redraw reads it again only when that changed.
void fill_combo(ChoiceCombo* combo, const rt::DataView& view, int column) {
  const QSignalBlocker block(combo);
  const QString text = combo->currentText();
  combo->clear();
  for (const auto& c : choices_of(view, column)) combo->addItem(c.display, qs(c.data));
  combo->setProperty("list_rows", static_cast<qlonglong>(choice_count(view, column)));
  set_combo_text(combo, text);
}
bool list_changed(const ChoiceCombo* combo, const rt::DataView& view, int column) {
  return choice_count(view, column) != combo->property("list_rows").toLongLong();
}

// The editor of a drop-down column. One that takes typed text keeps it within
// the column's limit, and offers the entries that match what is typed below
// the field without filling them in: the text typed is the text kept unless
// the user picks an entry, and a click elsewhere goes where it was aimed.
ChoiceCombo* make_choice_combo(QWidget* parent, const rt::dw::Column& column) {
  auto* combo = new ChoiceCombo(parent);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->lineEdit()->setReadOnly(!column.edit.allow_edit);
  if (column.edit.allow_edit) {
    keep_within_limit(combo->lineEdit(), column);
    if (QCompleter* completer = combo->completer()) {
      completer->setCompletionMode(QCompleter::PopupCompletion);
      let_clicks_through(*completer);
    }
  }
  return combo;
}

class DwAdapter;

// A cell of a grid by the engine's numbers: row and column from 1; row 0 is
// no cell.
struct GridCell {
  long row = 0;
  int column = 0;
};

// A column's place in the tab order (0: none); equal orders go by the
// column's number.
std::pair<int, int> tab_place(const rt::DataWindow& view, int column) {
  const auto& columns = view.layout().columns;
  const bool known = column >= 1 && column <= static_cast<int>(columns.size());
  return {known ? columns[static_cast<std::size_t>(column - 1)].tab_order : 0, column};
}

// The columns the grid shows that have a tab stop, in tab order.
std::vector<int> tab_stops(const rt::DataWindow& view, const DwTableModel& model) {
  std::vector<int> stops;
  for (int c = 1; c <= static_cast<int>(view.layout().columns.size()); ++c)
    if (tab_place(view, c).first > 0 && model.model_column(c) >= 0) stops.push_back(c);
  std::sort(stops.begin(), stops.end(),
            [&view](int a, int b) { return tab_place(view, a) < tab_place(view, b); });
  return stops;
}

// The cell Tab (forward) or Shift+Tab goes to from the current one: on along
// the row by the tab order, then into the next or previous row, to the first
// cell that takes typing or a tick now. No cell when there is none before the
// grid's end.
GridCell next_tab_stop(const rt::DataWindow& view, const DwTableModel& model, bool forward) {
  std::vector<int> stops = tab_stops(view, model);
  if (stops.empty()) return {};
  if (!forward) std::reverse(stops.begin(), stops.end());
  const auto current = tab_place(view, view.GetColumn());
  const auto comes_after = [&](int c) {
    return forward ? tab_place(view, c) > current : tab_place(view, c) < current;
  };
  const long step = forward ? 1 : -1;
  for (long row = std::max(view.GetRow(), 0L); row >= 0 && row <= view.RowCount(); row += step)
    for (const int c : stops)
      if ((row != view.GetRow() || comes_after(c)) && view.can_edit(row, rt::ColumnRef(c))) return {row, c};
  return {};
}

// Grid ----------------------------------------------------------------------------------

class GridDelegate : public QStyledItemDelegate {
 public:
  GridDelegate(DwTableModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    rt::DataWindow* v = model_->view();
    const int column = model_->cells()[static_cast<std::size_t>(index.column())].column;
    if (v == nullptr || column < 0) return nullptr;
    const auto& col = v->layout().columns[static_cast<std::size_t>(column)];
    if (col.edit.kind == EditKind::DropDownList || col.edit.kind == EditKind::DropDownDw) {
      auto* combo = make_choice_combo(parent, col);
      fill_combo(combo, *v, column);
      return combo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAlignment(qt_align(col.alignment));
    keep_within_limit(edit, col);
    (void)option;
    return edit;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = dynamic_cast<ChoiceCombo*>(editor)) set_combo_text(combo, text);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->setText(text);
      edit->setProperty("typed", text);
    }
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    refused_ = false;
    if (auto* combo = dynamic_cast<ChoiceCombo*>(editor)) {
      const int i = combo->findText(combo->currentText());
      if (i >= 0) refused_ = !model_->choose(index, to_std(combo->itemData(i).toString()));
      else refused_ = !model_->setData(index, combo->currentText(), Qt::EditRole);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      // The text goes in when it differs from the cell's, or when an earlier,
      // refused text is still pending (typing the old value back ends that).
      rt::DataWindow* v = model_->view();
      const bool pending = v != nullptr && v->has_pending_edit();
      if (pending || edit->text() != index.data(Qt::EditRole).toString())
        refused_ = !model_->setData(index, edit->text(), Qt::EditRole);
    }
  }
  // Whether the runtime refused the last text handed over.
  bool refused() const { return refused_; }

 private:
  DwTableModel* model_;
  mutable bool refused_ = false;
};

class GridView : public QTableView {
 public:
  GridView(DwTableModel* model, QWidget* parent) : QTableView(parent), model_(model) {
    setModel(model);
    delegate_ = new GridDelegate(model, this);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->viewport()->installEventFilter(this);
    apply_layout();
  }

  void apply_layout() {
    verticalHeader()->setDefaultSectionSize(model_->row_height());
    verticalHeader()->setMinimumSectionSize(8);
    const int hh = model_->header_height();
    horizontalHeader()->setVisible(hh > 0);
    if (hh > 0) horizontalHeader()->setFixedHeight(std::max(hh, fontMetrics().height() + 4));
    for (int i = 0; i < static_cast<int>(model_->cells().size()); ++i)
      setColumnWidth(i, model_->cells()[static_cast<std::size_t>(i)].width);
    if (rt::DataWindow* v = model_->view()) {
      QPalette pal = palette();
      pal.setColor(QPalette::Base, to_qcolor(v->layout().color));
      setPalette(pal);
    }
  }

  // The control's current cell, shown without a selection of Qt's own.
  void show_current() {
    rt::DataWindow* v = model_->view();
    if (v == nullptr || v->GetRow() < 1) return;
    int c = model_->model_column(v->GetColumn());
    if (c < 0) c = std::max(0, currentIndex().column());
    const QModelIndex idx = model_->index(static_cast<int>(v->GetRow()) - 1, c);
    if (!idx.isValid()) return;
    if (state() != QAbstractItemView::EditingState) selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    scrollTo(idx);
  }

 protected:
  // A cell's text is handed to the control when its editor closes (Enter,
  // Tab, the focus leaving). A refused text keeps the editor open with what
  // was typed, and the user in it (refused_edit.h); Esc drops it and shows
  // the old value.
  void commitData(QWidget* editor) override {
    // A message box shown while the text is handed over takes the focus from
    // the editor, which would hand it over again.
    if (committing_) return;
    committing_ = true;
    QTableView::commitData(editor);
    committing_ = false;
    if (!delegate_->refused()) {
      RefusedEdit::release(editor);
      return;
    }
    QPointer<QWidget> held = editor;
    RefusedEdit::hold(editor, [this, held] {
      if (!held) return true;
      commitData(held);
      if (RefusedEdit::holds(held)) return false;
      closeEditor(held, QAbstractItemDelegate::NoHint);
      return true;
    });
  }
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    if (committing_) return;  // the commit under way decides
    if (RefusedEdit::holds(editor)) {
      if (hint != QAbstractItemDelegate::RevertModelCache) {
        editor->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->selectAll();
        return;
      }
      RefusedEdit::release(editor);
    }
    // Esc: a refused text still pending goes, and the cell shows its value.
    if (rt::DataWindow* v = model_->view();
        hint == QAbstractItemDelegate::RevertModelCache && v != nullptr && v->has_pending_edit())
      deliver([v] { v->user_cancel_edit(); });
    // Tab and Shift+Tab, the text handed over: on by the tab order, into the
    // next cell's editor, where Qt's own move would walk every column.
    const bool tab = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    if (tab && takes_input()) {
      QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
      tab_on(hint == QAbstractItemDelegate::EditNextItem, /*into_editor=*/true);
      return;
    }
    QTableView::closeEditor(editor, hint);
  }

  // Whether any column the grid shows has a tab stop: only then do Tab and
  // Shift+Tab go by the tab order.
  bool takes_input() const {
    const rt::DataWindow* v = model_->view();
    return v != nullptr && !tab_stops(*v, *model_).empty();
  }
  // Makes the next or previous cell by the tab order the current one, with
  // rowfocuschanged when the row changes, and opens its editor when asked and
  // it takes typing. At the last such cell the user stays where he is.
  void tab_on(bool forward, bool into_editor) {
    rt::DataWindow* v = model_->view();
    if (v == nullptr) return;
    const GridCell next = next_tab_stop(*v, *model_, forward);
    if (next.row == 0) return;
    int moved = -1;
    deliver([&] { moved = v->user_set_cell(next.row, rt::ColumnRef(next.column)); });
    if (moved != 1 || !into_editor || model_->view() != v) return;
    const QModelIndex idx = model_->index(static_cast<int>(next.row) - 1, model_->model_column(next.column));
    if (idx.isValid() && (model_->flags(idx) & Qt::ItemIsEditable)) edit(idx);
  }
  // Hands the open editor's text over as the focus leaving it does: false
  // when it was refused, the user told and kept in the cell.
  bool leave_editor() {
    QWidget* editor = indexWidget(currentIndex());
    if (editor == nullptr) return true;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !RefusedEdit::holds(editor);
  }

  std::string object_at(const QPoint& pos) const {
    const int c = columnAt(pos.x());
    return c < 0 ? std::string() : model_->cells()[static_cast<std::size_t>(c)].name;
  }
  void mousePressEvent(QMouseEvent* e) override {
    rt::DataWindow* v = model_->view();
    if (v == nullptr) return;
    const QPoint pos = e->position().toPoint();
    const long row = rowAt(pos.y()) + 1;  // 0 below the last row
    const std::string object = row > 0 ? object_at(pos) : std::string();
    const long ux = units_x(pos.x());
    const long uy = units_y(pos.y());
    if (e->button() == Qt::RightButton) {
      deliver([&] { v->user_rbuttondown(row, object, ux, uy); });
      return;
    }
    if (e->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    deliver([&] { v->user_clicked(row, object, ux, uy); });
    const QModelIndex idx = indexAt(pos);
    if (idx.isValid() && (model_->flags(idx) & Qt::ItemIsEditable) && model_->view() != nullptr &&
        model_->view()->GetRow() == row)
      edit(idx);
    else if (idx.isValid() && (model_->flags(idx) & Qt::ItemIsUserCheckable)) {
      const bool on = idx.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      model_->setData(idx, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    rt::DataWindow* v = model_->view();
    if (v == nullptr || e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    const long row = rowAt(pos.y()) + 1;
    const std::string object = row > 0 ? object_at(pos) : std::string();
    deliver([&] { v->user_doubleclicked(row, object, units_x(pos.x()), units_y(pos.y())); });
  }
  void mouseMoveEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
  void keyPressEvent(QKeyEvent* e) override {
    rt::DataWindow* v = model_->view();
    if (v == nullptr) return;
    const bool arrow = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down;
    // Up and Down in a cell being typed in leave it as a click elsewhere
    // does, then move as outside a cell; a refused text keeps the user there.
    if (arrow && state() == QAbstractItemView::EditingState && !leave_editor()) {
      e->accept();
      return;
    }
    const long code = key_code(e->key());
    const long row_before = v->GetRow();
    if (code != 0) deliver([&] { v->user_key(code, key_flags(e->modifiers())); });
    if (state() == QAbstractItemView::EditingState) {
      // A key the cell's editor passed on (Enter ends the edit through the
      // delegate): the control has heard it, the view has nothing to add.
      e->accept();
      return;
    }
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && takes_input()) {
      tab_on(e->key() == Qt::Key_Tab, /*into_editor=*/false);
      e->accept();
      return;
    }
    if (arrow) {
      // The control's own answer to the arrow keys: the current row moves by
      // one, raising rowfocuschanged. A key script that placed the current
      // row itself has answered the key: moving on from there would leave the
      // current row one past the row the script chose.
      rt::DataWindow* w = model_->view();
      if (w != nullptr && w == v && w->GetRow() == row_before) {
        const long next = w->GetRow() + (e->key() == Qt::Key_Up ? -1 : 1);
        if (next >= 1 && next <= w->RowCount()) deliver([&] { w->ScrollToRow(next); });
      }
      return;
    }
    QTableView::keyPressEvent(e);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      rt::DataWindow* v = model_->view();
      const int section = horizontalHeader()->logicalIndexAt(e->position().toPoint());
      if (v != nullptr && e->button() == Qt::LeftButton) {
        const std::string object =
            section >= 0 ? model_->cells()[static_cast<std::size_t>(section)].header_object : std::string();
        deliver([&] { v->user_clicked(0, object, units_x(e->position().toPoint().x()), 0); });
      }
      return false;  // the header still resizes its sections
    }
    return QTableView::eventFilter(watched, event);
  }

 private:
  DwTableModel* model_;
  GridDelegate* delegate_;
  bool committing_ = false;
};

// The grid's summary band: painted under the rows, each object moved to the
// grid column it stands under in the layout, so it follows the columns as
// they scroll or are resized.
class SummaryStrip : public QWidget {
 public:
  SummaryStrip(GridView* grid, DwTableModel* model, QWidget* parent) : QWidget(parent), grid_(grid), model_(model) {
    QObject::connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
    relayout();
  }

  void relayout() {
    rt::DataWindow* v = model_->view();
    if (v == nullptr) return;
    const LayoutPainter lp(*v);
    setFixedHeight(std::max(1, static_cast<int>(std::lround(lp.band_height(Band::Summary, v->RowCount())))));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    rt::DataWindow* v = model_->view();
    if (v == nullptr) return;
    QPainter p(this);
    p.fillRect(rect(), to_qcolor(v->layout().color));
    const LayoutPainter lp(*v);
    const long rows = v->RowCount();
    // The strip and the grid lie side by side in the control's frame.
    const int left = grid_->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
    for (const auto& o : v->layout().objects) {
      if (o.geometry.band != Band::Summary || !lp.object_visible(o.name, o.visible, rows)) continue;
      lp.paint_object(p, o, rows, QPointF(left + column_shift(lp, o), 0));
    }
  }

 private:
  // How far the grid has moved the column under the object from where the
  // layout puts it: the object keeps its place within that column.
  double column_shift(const LayoutPainter& lp, const rt::dw::Object& o) const {
    const int middle = o.geometry.x + o.geometry.width / 2;
    const auto& cells = model_->cells();
    const rt::DataWindow* v = model_->view();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const rt::dw::Object* computed = cells[i].column >= 0 ? nullptr : v->layout().find_object(cells[i].name);
      if (cells[i].column < 0 && computed == nullptr) continue;
      const int width = computed ? computed->geometry.width
                                 : v->layout().columns[static_cast<std::size_t>(cells[i].column)].geometry.width;
      if (middle >= cells[i].x && middle <= cells[i].x + width)
        return grid_->columnViewportPosition(static_cast<int>(i)) - lp.scale().sx(cells[i].x);
    }
    return -grid_->horizontalScrollBar()->value();
  }

  GridView* grid_;
  DwTableModel* model_;
};

// Free form -------------------------------------------------------------------------------

class FormCanvas : public QWidget {
 public:
  explicit FormCanvas(std::uint64_t view_id) : view_id_(view_id) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

  rt::DataWindow* view() const { return view_of(view_id_); }

  struct Editor {
    long row = 0;
    int column = -1;  // 0-based
    QPointer<QWidget> widget;
    bool dirty = false;  // the user typed and has not left the field
    QString typed;       // the text as last accepted within the limit
  };

  // Rebuilds every editor for the rows as they stand.
  void rebuild() {
    for (auto& e : editors_)
      if (e.widget) {
        e.widget->setObjectName(QString());  // no longer found by its column's name
        e.widget->hide();
        e.widget->deleteLater();
      }
    editors_.clear();
    rt::DataWindow* v = view();
    if (v == nullptr) return;
    LayoutPainter lp(*v);
    const auto& def = v->layout();
    const long rows = std::min(v->RowCount(), kMaxFormRows);
    double y = lp.band_height(Band::Header, 1);
    row_tops_.assign(1, y);
    // Editors are made in the columns' tab order, which is the order the Tab
    // key takes through them; columns without a tab stop come last.
    std::vector<std::size_t> in_tab_order(def.columns.size());
    for (std::size_t i = 0; i < in_tab_order.size(); ++i) in_tab_order[i] = i;
    std::stable_sort(in_tab_order.begin(), in_tab_order.end(), [&def](std::size_t a, std::size_t b) {
      const auto stop = [](const rt::dw::Column& c) { return c.tab_order > 0 ? c.tab_order : INT_MAX; };
      return stop(def.columns[a]) < stop(def.columns[b]);
    });
    for (long r = 1; r <= rows; ++r) {
      for (const std::size_t i : in_tab_order) {
        const auto& c = def.columns[i];
        if (c.geometry.band != Band::Detail || !c.placed() || !lp.object_visible(c.name, c.visible, r)) continue;
        if (!has_editor(c)) continue;
        const QRectF rect = lp.object_rect(c.name, c.geometry, r).translated(0, y);
        QWidget* w = make_editor(*v, r, static_cast<int>(i));
        w->setGeometry(static_cast<int>(std::lround(rect.x())), static_cast<int>(std::lround(rect.y())),
                       static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())));
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (edit != nullptr && holds_several_lines(rect.height(), QFontMetricsF(edit->font())))
          edit->setAlignment((edit->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
        w->show();
      }
      y += lp.band_height(Band::Detail, r);
      row_tops_.push_back(y);
    }
    const QSizeF size(std::max(lp.layout_width(), 10.0),
                      y + lp.band_height(Band::Summary, rows) + lp.band_height(Band::Footer, rows));
    setMinimumSize(size.toSize());
    resize(size.toSize());
    for (long r = 1; r <= rows; ++r) refresh_row(r);
    update();
  }

  // Shows the engine's values and editability for one row (0: every row).
  void refresh_row(long row) {
    rt::DataWindow* v = view();
    if (v == nullptr) return;
    for (auto& e : editors_) {
      if (!e.widget || (row != 0 && e.row != row)) continue;
      show_value(*v, e);
    }
    update();
  }

  QWidget* editor_at(long row, int column) const {
    for (const auto& e : editors_)
      if (e.row == row && e.column == column && e.widget) return e.widget;
    return nullptr;
  }
  // The first field, in tab order, that the user can act on.
  QWidget* first_editor() const {
    for (const auto& e : editors_)
      if (e.widget && e.widget->focusPolicy() != Qt::NoFocus && e.widget->isEnabled()) return e.widget;
    return nullptr;
  }

  // The control's current cell was placed (SetColumn, SetRow): while the
  // user's edit is being handed over that was the event's script.
  void cell_placed() {
    if (committing_) placed_by_script_ = true;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    rt::DataWindow* v = view();
    if (v == nullptr) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const long bg = v->layout().color;
    if (!is_transparent(bg)) p.fillRect(rect(), to_qcolor(bg));
    LayoutPainter lp(*v);
    const auto& def = v->layout();
    const long rows = std::min(v->RowCount(), kMaxFormRows);
    const long first = std::max(1L, v->GetRow());
    lp.paint_band(p, Band::Header, first, QPointF(0, 0));
    double y = lp.band_height(Band::Header, first);
    for (long r = 1; r <= rows; ++r) {
      lp.paint_band(p, Band::Detail, r, QPointF(0, y), false);
      for (const auto& c : def.columns)
        if (c.geometry.band == Band::Detail && !has_editor(c)) lp.paint_column(p, c, r, QPointF(0, y));
      y += lp.band_height(Band::Detail, r);
    }
    lp.paint_band(p, Band::Summary, rows, QPointF(0, y));
    y += lp.band_height(Band::Summary, rows);
    lp.paint_band(p, Band::Footer, rows, QPointF(0, y));
  }

  // The row and object under a point of the canvas.
  void hit(const QPoint& pos, long& row, std::string& object) const {
    row = 0;
    object.clear();
    rt::DataWindow* v = view();
    if (v == nullptr) return;
    for (std::size_t i = 1; i < row_tops_.size(); ++i)
      if (pos.y() >= row_tops_[i - 1] && pos.y() < row_tops_[i]) row = static_cast<long>(i);
    if (row == 0) return;
    LayoutPainter lp(*v);
    const QPointF local(pos.x(), pos.y() - row_tops_[static_cast<std::size_t>(row - 1)]);
    for (const auto& c : v->layout().columns)
      if (c.placed() && c.geometry.band == Band::Detail && lp.object_rect(c.name, c.geometry, row).contains(local)) {
        object = c.name;
        return;
      }
    for (const auto& o : v->layout().objects)
      if (o.geometry.band == Band::Detail && lp.object_rect(o.name, o.geometry, row).contains(local)) {
        object = o.name;
        return;
      }
  }

  void mousePressEvent(QMouseEvent* e) override { mouse(e->position().toPoint(), e->button(), false); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e->position().toPoint(), e->button(), true); }

 public:
  void mouse(const QPoint& pos, Qt::MouseButton button, bool double_click) {
    rt::DataWindow* v = view();
    if (v == nullptr) return;
    long row = 0;
    std::string object;
    hit(pos, row, object);
    const long ux = units_x(pos.x());
    const long uy = units_y(pos.y());
    if (button == Qt::RightButton) deliver([&] { v->user_rbuttondown(row, object, ux, uy); });
    else if (button == Qt::LeftButton && double_click) deliver([&] { v->user_doubleclicked(row, object, ux, uy); });
    else if (button == Qt::LeftButton) deliver([&] { v->user_clicked(row, object, ux, uy); });
  }

 private:
  // Columns the user can act on get an editor; a display-only text column
  // is painted with the rest of the band.
  static bool has_editor(const rt::dw::Column& c) {
    if (c.edit.kind != EditKind::Edit && c.edit.kind != EditKind::EditMask) return true;
    return c.tab_order > 0 && !c.edit.display_only;
  }

  Editor* find(QWidget* w) {
    for (auto& e : editors_)
      if (e.widget == w) return &e;
    return nullptr;
  }

  // The editor's style: the column's font, colours and alignment.
  void style(QWidget* w, const rt::DataWindow& v, const rt::dw::Column& c, long row) {
    w->setFont(make_font(c.font.face, c.font.height, c.font.weight, c.font.italic, c.font.underline));
    QPalette pal = w->palette();
    rt::Value bgv = v.attribute_value(c.name, "background.color", row);
    const long bg = bgv.is_number() ? static_cast<long>(bgv.to_long()) : c.background_color;
    rt::Value fgv = v.attribute_value(c.name, "color", row);
    const long fg = fgv.is_number() ? static_cast<long>(fgv.to_long()) : c.color;
    pal.setColor(QPalette::Text, to_qcolor(fg));
    pal.setColor(QPalette::WindowText, to_qcolor(fg));
    pal.setColor(QPalette::ButtonText, to_qcolor(fg));
    if (!is_transparent(bg)) {
      pal.setColor(QPalette::Base, to_qcolor(bg));
      pal.setColor(QPalette::Window, to_qcolor(bg));
    }
    w->setPalette(pal);
    w->setObjectName(qs(c.name));
  }

  QWidget* make_editor(rt::DataWindow& v, long row, int column) {
    const auto& c = v.layout().columns[static_cast<std::size_t>(column)];
    Editor e{row, column, nullptr, false, QString()};
    QWidget* w = nullptr;
    switch (c.edit.kind) {
      case EditKind::DropDownList:
      case EditKind::DropDownDw: {
        auto* combo = make_choice_combo(this, c);
        // A list the user cannot open here is read when it can be (show_value,
        // before_popup): the shown text needs no list.
        if (v.can_edit(row, rt::ColumnRef(column + 1))) fill_combo(combo, v, column);
        combo->before_popup = [this, combo, column] {
          if (rt::DataWindow* dv = view()) fill_combo(combo, *dv, column);
        };
        QObject::connect(combo, &QComboBox::activated, combo, [this, combo, row, column](int index) {
          choose(row, column, to_std(combo->itemData(index).toString()), combo);
        });
        if (c.edit.allow_edit)
          QObject::connect(combo->lineEdit(), &QLineEdit::editingFinished, combo, [this, combo, row, column] {
            rt::DataWindow* dv = view();
            if (dv == nullptr) return;
            const std::string text = to_std(combo->currentText());
            if (dv->display_text(row, rt::ColumnRef(column + 1)) == text) return;
            deliver([&] {
              if (dv->user_set_cell(row, rt::ColumnRef(column + 1)) == 1 && dv->user_edit(text) == 1) dv->user_accept();
            });
            refresh_row(row);
          });
        w = combo;
        break;
      }
      case EditKind::RadioButtons: {
        auto* box = new QWidget(this);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(2);
        auto* group = new QButtonGroup(box);
        const int across = std::max(1, c.edit.radio_columns);
        for (std::size_t i = 0; i < c.edit.codes.size(); ++i) {
          auto* b = new QRadioButton(qs(c.edit.codes[i].display), box);
          b->setProperty("data", qs(c.edit.codes[i].data));
          grid->addWidget(b, static_cast<int>(i) / across, static_cast<int>(i) % across);
          group->addButton(b, static_cast<int>(i));
          const std::string data = c.edit.codes[i].data;
          QObject::connect(b, &QRadioButton::clicked, box, [this, box, row, column, data] { choose(row, column, data, box); });
        }
        w = box;
        break;
      }
      case EditKind::CheckBox: {
        auto* check = new QCheckBox(qs(c.edit.checkbox_text), this);
        const std::string on = c.edit.on_value;
        const std::string off = c.edit.off_value;
        QObject::connect(check, &QCheckBox::clicked, check, [this, check, row, column, on, off](bool checked) {
          choose(row, column, checked ? on : off, check);
        });
        w = check;
        break;
      }
      default: {
        if (c.edit.multiline) {
          // Framed like a box of one line, so that an empty one can be seen.
          auto* edit = new QPlainTextEdit(this);
          edit->setFrameShape(QFrame::StyledPanel);
          // Tab and Shift+Tab go on through the form as from any field, and
          // no tab is typed into the text; Enter starts a new line.
          edit->setTabChangesFocus(true);
          QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, edit, row, column] {
            if (syncing_) return;
            typed(row, column, to_std(edit->toPlainText()), edit);
          });
          edit->installEventFilter(this);
          w = edit;
        } else {
          auto* edit = new QLineEdit(this);
          edit->setAlignment(qt_align(c.alignment));
          QObject::connect(edit, &QLineEdit::textEdited, edit,
                           [this, edit, row, column](const QString& t) { typed(row, column, to_std(t), edit); });
          QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit] { accept(edit); });
          w = edit;
        }
        break;
      }
    }
    style(w, v, c, row);
    w->installEventFilter(this);
    for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
    e.widget = w;
    editors_.push_back(e);
    return w;
  }

  void show_value(rt::DataWindow& v, Editor& e) {
    QWidget* w = e.widget;
    const auto& c = v.layout().columns[static_cast<std::size_t>(e.column)];
    const bool editable = v.can_edit(e.row, rt::ColumnRef(e.column + 1));
    const rt::Value value = v.GetItem(e.row, rt::ColumnRef(e.column + 1));
    const std::string data = value.is_null() ? std::string() : value.to_text();
    syncing_ = true;
    if (auto* combo = dynamic_cast<ChoiceCombo*>(w)) {
      const QSignalBlocker block(combo);
      // The drop-down's rows may have been read since the editor was made.
      if (editable && list_changed(combo, v, e.column)) fill_combo(combo, v, e.column);
      combo->setEnabled(editable);
      const int i = combo->findData(qs(data));
      if (i >= 0 && !value.is_null()) combo->setCurrentIndex(i);
      set_combo_text(combo, qs(v.display_text(e.row, rt::ColumnRef(e.column + 1))));
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      const QSignalBlocker block(check);
      check->setEnabled(editable);
      check->setChecked(!value.is_null() && data == c.edit.on_value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      edit->setReadOnly(!editable);
      edit->setFrame(editable);
      // A field the user cannot change cannot become the current one either:
      // Tab passes it by (a protected column, say).
      edit->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
      const bool editing = e.dirty && edit->hasFocus();
      if (!editing) edit->setText(qs(v.display_text(e.row, rt::ColumnRef(e.column + 1))));
      e.typed = edit->text();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
      text->setReadOnly(!editable);
      text->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
      const bool editing = e.dirty && text->hasFocus();
      const QString shown = qs(v.display_text(e.row, rt::ColumnRef(e.column + 1)));
      if (!editing && text->toPlainText() != shown) text->setPlainText(shown);
      e.typed = text->toPlainText();
    } else if (w != nullptr) {
      // Radio buttons.
      w->setEnabled(editable);
      auto* group = w->findChild<QButtonGroup*>();
      if (group != nullptr) {
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons())
          b->setChecked(!value.is_null() && to_std(b->property("data").toString()) == data);
        group->setExclusive(true);
      }
    }
    syncing_ = false;
  }

  void typed(long row, int column, const std::string& text, QWidget* w) {
    rt::DataWindow* v = view();
    if (v == nullptr) return;
    const auto& c = v->layout().columns[static_cast<std::size_t>(column)];
    Editor* e = find(w);
    if (!within_limit(c, text)) {
      // Over the limit (GBK bytes): the keystroke is taken back.
      syncing_ = true;
      const QString before = e != nullptr ? e->typed : QString();
      if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        take_back_keystroke(*edit, before);
      } else if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) {
        QApplication::beep();
        multi->setPlainText(before);
        multi->moveCursor(QTextCursor::End);
      }
      syncing_ = false;
      return;
    }
    if (e != nullptr) {
      e->dirty = true;
      e->typed = qs(text);
    }
    deliver([&] {
      if (v->GetRow() != row || v->GetColumn() != column + 1) v->user_set_cell(row, rt::ColumnRef(column + 1));
      v->user_edit(text);
    });
  }

  // Hands the typed text to the control; false when it was refused. A
  // refused text stays as typed and pending, and the user stays in the field
  // until it is accepted or Esc restores the old value (refused_edit.h).
  bool accept(QWidget* w) {
    sent_elsewhere_ = false;
    rt::DataWindow* v = view();
    Editor* e = find(w);
    if (v == nullptr || e == nullptr || !e->dirty) return true;
    e->dirty = false;
    const long row = e->row;
    int result = 1;
    bool placed = false;
    if (v->has_pending_edit() && v->GetRow() == row && v->GetColumn() == e->column + 1) {
      // A message box the commit shows moves the focus about: no other field
      // takes the control's cell meanwhile.
      committing_ = true;
      placed_by_script_ = false;
      deliver([&] { result = v->user_accept(); });
      committing_ = false;
      placed = placed_by_script_;
    }
    Editor* again = find(w);  // the event's script may have rebuilt the form
    if (result != 1) {
      if (again == nullptr) return false;
      again->dirty = true;
      QPointer<QWidget> held = w;
      RefusedEdit::hold(w, [this, held] { return !held || accept(held); });
      w->setFocus(Qt::OtherFocusReason);
      return false;
    }
    RefusedEdit::release(w);
    if (again != nullptr) refresh_row(row);
    // The item change's script sent the user to a field (a check that wants
    // the number typed again): the cursor goes there, and the key that
    // handed the edit over moves it no further.
    if (rt::DataWindow* now = placed ? view() : nullptr)
      if (QWidget* to = editor_at(now->GetRow(), static_cast<int>(now->GetColumn()) - 1)) {
        to->setFocus(Qt::OtherFocusReason);
        sent_elsewhere_ = true;
      }
    return true;
  }


  // Esc in a field the user typed into: the typed text goes and the field
  // shows the row's value again.
  bool cancel(QWidget* w) {
    rt::DataWindow* v = view();
    Editor* e = find(w);
    if (v == nullptr || e == nullptr || (!e->dirty && !RefusedEdit::holds(w))) return false;
    e->dirty = false;
    const long row = e->row;
    RefusedEdit::release(w);
    if (v->has_pending_edit() && v->GetRow() == row && v->GetColumn() == e->column + 1)
      deliver([v] { v->user_cancel_edit(); });
    if (find(w) != nullptr) refresh_row(row);
    return true;
  }

  void choose(long row, int column, const std::string& data, QWidget* w) {
    rt::DataWindow* v = view();
    if (v == nullptr) return;
    deliver([&] { v->user_choose(row, rt::ColumnRef(column + 1), data); });
    // Shows the value the row now holds (a refused choice goes back).
    if (find(w) != nullptr) refresh_row(row);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    Editor* e = nullptr;
    for (QWidget* x = w; x != nullptr && e == nullptr; x = x->parentWidget()) e = find(x);
    if (e == nullptr) return QWidget::eventFilter(watched, event);
    rt::DataWindow* v = view();
    if (v == nullptr) return false;
    const long row = e->row;
    const int column = e->column;
    const std::string name = v->layout().columns[static_cast<std::size_t>(column)].name;
    switch (event->type()) {
      case QEvent::FocusIn:
        // The focus may pass here on its way back to a field that holds a
        // refused value: the control's cell stays there.
        if (committing_) break;
        if (RefusedEdit::holding() && !RefusedEdit::holds(w)) {
          RefusedEdit::refocus();
          break;
        }
        if (v->GetRow() != row || v->GetColumn() != column + 1)
          deliver([&] { v->user_set_cell(row, rt::ColumnRef(column + 1)); });
        break;
      case QEvent::FocusOut:
        if (qobject_cast<QPlainTextEdit*>(w) != nullptr) accept(w);
        break;
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint pos = w->mapTo(this, me->position().toPoint());
        if (me->button() == Qt::RightButton) {
          deliver([&] { v->user_rbuttondown(row, name, units_x(pos.x()), units_y(pos.y())); });
          return true;
        }
        if (me->button() == Qt::LeftButton) deliver([&] { v->user_clicked(row, name, units_x(pos.x()), units_y(pos.y())); });
        break;
      }
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint pos = w->mapTo(this, me->position().toPoint());
        if (me->button() == Qt::LeftButton)
          deliver([&] { v->user_doubleclicked(row, name, units_x(pos.x()), units_y(pos.y())); });
        break;
      }
      case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        const long code = key_code(ke->key());
        if (code != 0) deliver([&] { v->user_key(code, key_flags(ke->modifiers())); });
        // Esc takes a typed text back (and no further: the window's cancel
        // button is not pressed by it); Tab leaves only with a valid value.
        if (ke->key() == Qt::Key_Escape && find(w) != nullptr && cancel(w)) return true;
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && find(w) != nullptr &&
            (!accept(w) || sent_elsewhere_))
          return true;
        break;
      }
      default:
        break;
    }
    return false;
  }

  std::uint64_t view_id_;
  std::vector<Editor> editors_;
  std::vector<double> row_tops_;
  bool syncing_ = false;
  bool committing_ = false;
  bool placed_by_script_ = false;  // a script placed the cell while committing_
  bool sent_elsewhere_ = false;    // the last accept moved the focus to that cell
};

// Painted (label and composite styles) ----------------------------------------------------------

class PaintedCanvas : public QWidget {
 public:
  explicit PaintedCanvas(std::uint64_t view_id) : view_id_(view_id) {}
  rt::DataWindow* view() const { return view_of(view_id_); }
  void relayout() {
    rt::DataWindow* v = view();
    if (v == nullptr) return;
    const QSize s = LayoutPainter(*v).continuous_size().toSize().expandedTo(QSize(10, 10));
    setMinimumSize(s);
    resize(s);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    rt::DataWindow* v = view();
    if (v == nullptr) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), to_qcolor(v->layout().color));
    LayoutPainter(*v).paint_continuous(p);
  }
  void mousePressEvent(QMouseEvent* e) override { press_on_view(view(), e); }

 public:
  // A press on a painted view: a click or right click on no row.
  static void press_on_view(rt::DataWindow* v, QMouseEvent* e) {
    if (v == nullptr) return;
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) deliver([&] { v->user_clicked(0, "", units_x(pos.x()), units_y(pos.y())); });
    else if (e->button() == Qt::RightButton) deliver([&] { v->user_rbuttondown(0, "", units_x(pos.x()), units_y(pos.y())); });
  }

 private:
  std::uint64_t view_id_;
};

// The adapter --------------------------------------------------------------------------------------

class DwAdapter : public ControlAdapter, public rt::DataViewObserver {
 public:
  DwAdapter(rt::DataWindow& dw, QFrame* frame, Renderer& r) : ControlAdapter(dw, frame, r), frame_(frame) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    title_ = new ChildTitleBar(frame, dw.id());
    title_->state_changed = [this] {
      show_content(!title_->minimised());
      apply_geometry();
    };
    layout->addWidget(title_);
    observed_id_ = dw.id();
    dw.add_observer(this);
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { focus_moved(old, now); });
    rebuild();
  }
  ~DwAdapter() override { DwAdapter::detach(); }

  void detach() override {
    if (observed_id_ != 0)
      if (rt::DataWindow* dw = view_of(observed_id_)) dw->remove_observer(this);
    observed_id_ = 0;
    ControlAdapter::detach();
  }

  void sync_all() override {
    ControlAdapter::sync_all();
    changed("TitleBar");
    changed("ControlMenu");
    changed("Border");
  }

  // DataViewObserver.
  void rows_inserted(long first, long count) override {
    if (model_) model_->rows_inserted(first, count);
    else refresh_layout();
    if (summary_) summary_->relayout();
  }
  void rows_removed(long first, long count) override {
    if (model_) model_->rows_removed(first, count);
    else refresh_layout();
    if (summary_) summary_->relayout();
  }
  void row_changed(long row, int) override {
    if (summary_) summary_->update();
    if (model_) model_->row_changed(row);
    else if (form_) form_->refresh_row(row);
    else if (painted_) painted_->update();
    else if (pages_) pages_->update();
  }
  void view_reset() override {
    if (mode_for() != mode_) rebuild();
    else redraw();
  }
  // A Modify may turn print preview on or off, which changes how the view is drawn.
  void attribute_changed(std::string_view, std::string_view) override { view_reset(); }
  void current_changed(long row, int) override {
    if (form_) form_->cell_placed();
    if (grid_) grid_->show_current();
    else if (form_ && row >= 1) {
      auto* dw = as<rt::DataWindow>();
      if (auto* area = scroll_.data(); area != nullptr && dw != nullptr)
        if (QWidget* w = form_->editor_at(row, dw->GetColumn() - 1)) area->ensureWidgetVisible(w);
      form_->update();
    }
  }
  void selection_changed(long row) override {
    if (model_) model_->selection_changed(row);
  }

 protected:
  void changed(std::string_view property) override {
    auto* dw = as<rt::DataWindow>();
    if (dw == nullptr) return;
    if (property == "DataObject") {
      rebuild();
    } else if (property == "TitleBar" || property == "Title") {
      if (!dw->TitleBar && title_->minimised()) title_->restore();
      title_->setVisible(dw->TitleBar);
      title_->set_title(qs(dw->Title.get()));
    } else if (property == "ControlMenu") {
      title_->set_control_menu(dw->ControlMenu);
    } else if (property == "Border") {
      frame_->setFrameShape(dw->Border ? QFrame::StyledPanel : QFrame::NoFrame);
    } else if (property == "Enabled") {
      ControlAdapter::changed(property);
      if (form_) form_->refresh_row(0);
    } else {
      ControlAdapter::changed(property);
    }
  }

 private:
  enum class Mode { Grid, Form, Painted, Pages };

  // A minimised control shows its title bar alone.
  void apply_geometry() override {
    ControlAdapter::apply_geometry();
    if (title_->minimised()) frame_->setGeometry(title_->frame_place(frame_->geometry()));
  }
  void show_content(bool shown) {
    for (QWidget* w : {static_cast<QWidget*>(grid_.data()), static_cast<QWidget*>(scroll_.data()),
                       static_cast<QWidget*>(summary_.data())})
      if (w != nullptr) w->setVisible(shown);
  }

  Mode mode_for() const {
    auto* dw = as<rt::DataWindow>();
    if (dw == nullptr) return Mode::Painted;
    if (dw->print_preview()) return Mode::Pages;
    switch (dw->layout().style) {
      case rt::dw::Style::Grid: return Mode::Grid;
      case rt::dw::Style::FreeForm:
      case rt::dw::Style::Tabular: return Mode::Form;
      default: return Mode::Painted;
    }
  }

  // Editors follow edit styles, positions, protection and visibility; texts,
  // colours and pictures show on the next paint.
  void refresh_layout() {
    if (form_) {
      form_->rebuild();
      // The control's focus goes to its first field, which exists only now
      // that the form has a row.
      frame_->setFocusProxy(form_->first_editor());
    }
    if (painted_) painted_->relayout();
    if (pages_) pages_->relayout();
  }

  // Everything drawn afresh from the engine, in the mode the view is in.
  void redraw() {
    if (model_) {
      model_->reset();
      grid_->apply_layout();
      grid_->show_current();
      if (summary_) summary_->relayout();
    } else {
      refresh_layout();
    }
  }

  void rebuild() {
    auto* dw = as<rt::DataWindow>();
    if (dw == nullptr) return;
    // What showed the previous definition goes once Qt is back in its loop:
    // the user's action that led here may still be running in it.
    for (QWidget* old : {static_cast<QWidget*>(grid_.data()), static_cast<QWidget*>(scroll_.data()),
                         static_cast<QWidget*>(summary_.data())})
      if (old != nullptr) {
        old->setObjectName(QString());
        old->hide();
        old->deleteLater();
      }
    if (model_) model_->deleteLater();
    grid_ = nullptr;
    summary_ = nullptr;
    scroll_ = nullptr;
    form_ = nullptr;
    painted_ = nullptr;
    pages_ = nullptr;
    model_ = nullptr;
    mode_ = mode_for();
    auto* layout = static_cast<QVBoxLayout*>(frame_->layout());
    if (mode_ == Mode::Grid) {
      model_ = new DwTableModel(*dw, frame_);
      grid_ = new GridView(model_, frame_);
      grid_->setObjectName(qs(dw->name() + "_grid"));
      layout->addWidget(grid_, 1);
      if (dw->layout().bands.summary > 0) {
        summary_ = new SummaryStrip(grid_, model_, frame_);
        summary_->setObjectName(qs(dw->name() + "_summary"));
        layout->addWidget(summary_);
      }
      frame_->setFocusProxy(grid_);
      grid_->show_current();
    } else {
      scroll_ = new QScrollArea(frame_);
      scroll_->setFrameShape(QFrame::NoFrame);
      scroll_->setWidgetResizable(false);
      if (mode_ == Mode::Form) {
        form_ = new FormCanvas(dw->id());
        form_->setObjectName(qs(dw->name() + "_form"));
        scroll_->setWidget(form_);
        form_->rebuild();
      } else if (mode_ == Mode::Pages) {
        pages_ = new PageView(dw->id());
        pages_->setObjectName(qs(dw->name() + "_pages"));
        const std::uint64_t id = dw->id();
        pages_->on_press = [id](QMouseEvent* e) { PaintedCanvas::press_on_view(view_of(id), e); };
        scroll_->setWidget(pages_);
        pages_->relayout();
      } else {
        painted_ = new PaintedCanvas(dw->id());
        painted_->setObjectName(qs(dw->name() + "_painted"));
        scroll_->setWidget(painted_);
        painted_->relayout();
      }
      QPalette pal = scroll_->palette();
      pal.setColor(QPalette::Window, to_qcolor(dw->layout().color));
      scroll_->setPalette(pal);
      scroll_->setAutoFillBackground(true);
      layout->addWidget(scroll_, 1);
      frame_->setFocusProxy(form_ ? form_->first_editor() : nullptr);
    }
    if (title_->minimised()) show_content(false);
  }

  void focus_moved(QWidget* old, QWidget* now) {
    auto* dw = as<rt::DataWindow>();
    // While a refused value is held the user stays in its cell, whatever
    // message box comes and goes.
    if (dw == nullptr || RefusedEdit::holding()) return;
    const bool was_in = old != nullptr && (old == frame_ || frame_->isAncestorOf(old));
    const bool is_in = now != nullptr && (now == frame_ || frame_->isAncestorOf(now));
    if (was_in == is_in) return;
    if (is_in) deliver([dw] { dw->user_getfocus(); });
    else deliver([dw] { dw->user_losefocus(); });
  }

  QFrame* frame_;
  ChildTitleBar* title_;
  Mode mode_ = Mode::Painted;
  QPointer<DwTableModel> model_;
  QPointer<GridView> grid_;
  QPointer<SummaryStrip> summary_;
  QPointer<QScrollArea> scroll_;
  QPointer<FormCanvas> form_;
  QPointer<PaintedCanvas> painted_;
  QPointer<PageView> pages_;
  std::uint64_t observed_id_ = 0;
};

}  // namespace

ControlAdapter* build_data_window(rt::Control& data_window, QWidget* parent, Renderer& renderer) {
  auto& dw = dynamic_cast<rt::DataWindow&>(data_window);
  return new DwAdapter(dw, new QFrame(parent), renderer);
}

}  // namespace ui
