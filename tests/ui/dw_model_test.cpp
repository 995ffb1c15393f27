// The grid's model under Qt's own model checker: while the engine inserts,
// deletes, moves, copies and discards rows, changes and selects them and
// retrieves them again, QAbstractItemModelTester sees every notification and
// finds nothing wrong, and after each step the model shows exactly the
// engine's rows.
#include <QAbstractItemModelTester>
#include <QTableView>

#include <functional>
#include <string>
#include <vector>

#include "runtime/dataview/datawindow.h"
#include "ui/dw_model.h"
#include "ui_fixture.h"

namespace {

// Two grids of one definition, side by side, so that rows can move between them.
class w_two_grids : public rt::Window {
 public:
  // Both grids take the same DataObject, so a row moved from dw_1 to dw_2 fits the columns of its
  // new grid.
  explicit w_two_grids(const char* data_object) {
    set_class_name("w_two_grids");
    Width = 4000;
    Height = 1600;
    // The loop runs over pointers to the two members, so one body creates, sizes and binds both;
    // the control's name follows which member is being filled.
    for (auto** dw : {&dw_1, &dw_2}) {
      *dw = add_control<rt::DataWindow>(dw == &dw_1 ? "dw_1" : "dw_2");
      (*dw)->Resize(1900, 1500);
      (*dw)->DataObject = data_object;
    }
    dw_1->Move(20, 20);
    // dw_1 spans from 20 to 1920, so placing dw_2 at 2000 keeps the two grids from overlapping.
    dw_2->Move(2000, 20);
  }
  rt::DataWindow* dw_1;
  rt::DataWindow* dw_2;
};

// What Qt's model checker reports (its "qt.modeltest" warnings), gathered
// while this is installed.
class ModelCheckerMessages {
 public:
  // Clears the shared list so that messages from an earlier instance do not show up here. The
  // handler is a lambda without captures because qInstallMessageHandler takes a plain function
  // pointer, which is why it reaches the list through gathered().
  ModelCheckerMessages() {
    gathered().clear();
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
      const std::string category = context.category ? context.category : "";
      // rfind at position 0 is a prefix test, so it keeps "qt.modeltest" and its subcategories.
      // Debug and info messages are dropped, and a null category counts as empty and never
      // matches.
      if (type != QtDebugMsg && type != QtInfoMsg && category.rfind("qt.modeltest", 0) == 0)
        gathered().push_back(text.toStdString());
    });
  }
  // In the test this object is declared before the testers, so it outlives them and still gathers
  // anything they report while they are destroyed.
  ~ModelCheckerMessages() { qInstallMessageHandler(previous_); }
  // The messages since the last call.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    // The swap empties the shared list and hands back its contents in one step.
    out.swap(gathered());
    return out;
  }

 private:
  static std::vector<std::string>& gathered() {
    // A function-local static holds the single list that every instance and the handler share.
    static std::vector<std::string> messages;
    return messages;
  }
  QtMessageHandler previous_ = nullptr;
};

class GridModelTest : public ui_test::UiTest {
 protected:
  ui::DwTableModel* model_of(rt::Window& w, const char* control) {
    // Looks for the QTableView named control + "_grid" under the window's widget. The result is
    // null if that view is missing or if its model is not a DwTableModel.
    auto* grid = find<QTableView>(qt_ui_.renderer().window_widget(w), (std::string(control) + "_grid").c_str());
    return grid ? dynamic_cast<ui::DwTableModel*>(grid->model()) : nullptr;
  }

  // The model shows the engine's rows: as many, and each row's first column
  // as the engine shows it.
  static void expect_mirrors(const ui::DwTableModel& model, const rt::DataWindow& dw) {
    ASSERT_EQ(model.rowCount(), dw.RowCount());
    // Maps the engine's column 1 to the model's column; a negative value means the column is not
    // shown, which fails the check.
    const int column = model.model_column(1);
    ASSERT_GE(column, 0);
    // Engine rows are 1-based and model rows are 0-based, so engine row 1 is read from index 0.
    for (long row = 1; row <= dw.RowCount(); ++row)
      EXPECT_EQ(model.index(static_cast<int>(row - 1), column).data().toString().toStdString(),
                dw.display_text(row, rt::ColumnRef(1)))
          << "row " << row;
  }
};

TEST_F(GridModelTest, QtsModelCheckerFindsNothingWhileRowsChange) {
  for (const char* definition : {"d_product_sort_fixed", "d_product_fixed"}) {
    SCOPED_TRACE(definition);
    // Emptying both tables makes the retrieve return exactly the three rows seeded below.
    ASSERT_EQ(sqlca_.Execute("delete from product_sort_fixed"), 0);
    ASSERT_EQ(sqlca_.Execute("delete from Product_fixed"), 0);
    for (const char* name : {"甲", "乙", "丙"}) {
      ASSERT_EQ(sqlca_.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)",
                               {rt::Value(name), rt::Value("所有类别"), rt::Value(1L)}),
                0);
      ASSERT_EQ(sqlca_.Execute("insert into Product_fixed (p_id, p_name) values (?, ?)",
                               {rt::Value(name), rt::Value(name)}),
                0);
    }
    // The commit lets the retrieve see the seeded rows, and the rollback at the end undoes the
    // deletes made in the "retrieve fewer rows" step.
    ASSERT_EQ(sqlca_.Commit(), 0);

    auto* w = rt::Open<w_two_grids>(definition);
    ASSERT_NE(w, nullptr);
    rt::DataWindow& dw = *w->dw_1;
    rt::DataWindow& other = *w->dw_2;
    // Only dw reads from the database; other gets its rows only by moves.
    dw.SetTransObject(sqlca_);
    ui::DwTableModel* model = model_of(*w, "dw_1");
    ui::DwTableModel* other_model = model_of(*w, "dw_2");
    ASSERT_TRUE(model && other_model);

    ModelCheckerMessages messages;
    // In Warning mode the tester reports problems as qt.modeltest warnings instead of aborting, so
    // ModelCheckerMessages collects them and each step's check names the step that caused them.
    QAbstractItemModelTester checker(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester other_checker(other_model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // InsertRow returns the new row's number. Filling column 1 gives the mirror check a non-empty
    // text to compare.
    auto name_row = [&](long row, const char* name) { dw.SetItem(row, 1, rt::Value(name)); };

    struct Step {
      const char* what;
      std::function<void()> act;
    };
    // The steps run in order on shared data. The row count goes from 3 after the retrieve, to 6
    // after the inserts, back to 3 after the deletes, then to 2 once a row has moved to the other
    // grid.
    const std::vector<Step> steps = {
        {"retrieve", [&] { EXPECT_EQ(dw.Retrieve(), 3); }},
        {"insert at the end", [&] { name_row(dw.InsertRow(0), "丁"); }},
        {"insert at the top", [&] { name_row(dw.InsertRow(1), "戊"); }},
        {"insert in the middle", [&] { name_row(dw.InsertRow(3), "己"); }},
        {"delete the top row", [&] { EXPECT_EQ(dw.DeleteRow(1), 1); }},
        {"delete the last row", [&] { EXPECT_EQ(dw.DeleteRow(dw.RowCount()), 1); }},
        {"delete a middle row", [&] { EXPECT_EQ(dw.DeleteRow(2), 1); }},
        {"move a block down",
         [&] { EXPECT_EQ(dw.RowsMove(1, 2, rt::DwBuffer::Primary, dw, dw.RowCount() + 1, rt::DwBuffer::Primary), 1); }},
        {"move a block up",
         [&] {
           // With 3 rows this moves rows 2 and 3 to the top.
           EXPECT_EQ(dw.RowsMove(dw.RowCount() - 1, dw.RowCount(), rt::DwBuffer::Primary, dw, 1, rt::DwBuffer::Primary),
                     1);
         }},
        {"move a row to the other grid",
         [&] { EXPECT_EQ(dw.RowsMove(2, 2, rt::DwBuffer::Primary, other, 1, rt::DwBuffer::Primary), 1); }},
        {"move a row to the delete buffer",
         [&] { EXPECT_EQ(dw.RowsMove(1, 1, rt::DwBuffer::Primary, dw, 1, rt::DwBuffer::Delete), 1); }},
        {"move it back from the delete buffer",
         [&] { EXPECT_EQ(dw.RowsMove(1, 1, rt::DwBuffer::Delete, dw, 2, rt::DwBuffer::Primary), 1); }},
        {"copy rows into the middle",
         [&] { EXPECT_EQ(dw.RowsCopy(1, 2, rt::DwBuffer::Primary, dw, 2, rt::DwBuffer::Primary), 1); }},
        {"discard a row", [&] { EXPECT_EQ(dw.RowsDiscard(1, 1, rt::DwBuffer::Primary), 1); }},
        {"change a row", [&] { name_row(2, "庚"); }},
        {"select rows",
         [&] {
           // Selection changes no rows, so afterwards the mirror must still match row for row.
           dw.SelectRow(2, true);
           dw.SelectRow(0, true);
           dw.SelectRow(0, false);
         }},
        {"retrieve again", [&] { EXPECT_EQ(dw.Retrieve(), 3); }},
        {"retrieve fewer rows",
         [&] {
           // Removing 乙 from both tables leaves two rows, so the model must shrink from 3 rows to
           // 2.
           ASSERT_EQ(sqlca_.Execute("delete from product_sort_fixed where lvname = ?", {rt::Value("乙")}), 0);
           ASSERT_EQ(sqlca_.Execute("delete from Product_fixed where p_id = ?", {rt::Value("乙")}), 0);
           EXPECT_EQ(dw.Retrieve(), 2);
         }},
        {"reset", [&] { EXPECT_EQ(dw.Reset(), 1); }},
        {"insert into the empty grid", [&] { name_row(dw.InsertRow(0), "辛"); }},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.act();
      EXPECT_EQ(messages.take(), std::vector<std::string>{});
      expect_mirrors(*model, dw);
      expect_mirrors(*other_model, other);
    }
    // The window is closed so that the next definition opens a fresh one.
    sqlca_.Rollback();
    rt::Close(*w);
  }
}

}  // namespace
