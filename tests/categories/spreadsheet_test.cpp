// The category window's spreadsheet commands (export, the hidden import and
// the save that follows it), help and closing.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "category_fixture.h"
#include "host/spreadsheet/xls_reader.h"
#include "host/spreadsheet/xls_writer.h"

namespace categories_test {
namespace {

class CategorySpreadsheetTest : public CategoryTest {
 protected:
  // A workbook of categories as the export writes them.
  std::string workbook(const std::string& name, const std::vector<Category>& rows) {
    // Headers in the export's column order; a category with no order code gets a null value, so
    // its cell is left empty.
    host::SheetTable t;
    t.headers = {"类别名称", "上级类别", "排序码"};
    for (const auto& c : rows)
      t.rows.push_back({rt::Value(c.name), rt::Value(c.parent), c.sort ? rt::Value(*c.sort) : rt::Value()});
    const std::string path = temp_file(name);
    std::string error;
    // A write failure shows the writer's error text but still returns the path.
    EXPECT_TRUE(host::write_xls(path, "Sheet1", t, &error)) << error;
    return path;
  }
  void answer_file(const std::string& path) {
    // Queues the next file dialog's answer: the code 1, the full path and the file name alone.
    ui().answer_file({1, path, std::filesystem::path(path).filename().string()});
  }
  // Shows the import button and imports `path` through it.
  void import(w_product_sort_fixed& w, const std::string& path) {
    // The double-click must come first: while cb_7 is hidden its click returns -1 and nothing is
    // imported.
    w.st_4->TriggerEvent("doubleclicked");
    answer_file(path);
    w.cb_7->click();
  }
};
FA_INSTANTIATE_ON_ENGINES(CategorySpreadsheetTest);

TEST_P(CategorySpreadsheetTest, ExportThenImportGivesBackTheSameCategories) {
  seed(standard_categories());
  const std::string path = temp_file("类别.xls");
  with_window([&](w_product_sort_fixed& w) {
    answer_file(path);
    w.cb_6->click();
    EXPECT_EQ(ui().last("GetFileSaveName")->args,
              (std::vector<std::string>{"请选择文件", "", "", "xls", "Excel文件(*.xls),*.xls", ""}));
    EXPECT_TRUE(ui().messages().empty());
  });
  std::string error;
  auto sheet = host::read_xls(path, &error);
  ASSERT_TRUE(sheet) << error;
  EXPECT_EQ(sheet->headers, (std::vector<std::string>{"类别名称", "上级类别", "排序码"}));
  ASSERT_EQ(sheet->rows.size(), 7u);
  // Row index 3 is the fourth seeded category, 笔记本 under 电脑 with order code 4.
  EXPECT_EQ(sheet->rows[3][0].to_text(), "笔记本");
  EXPECT_EQ(sheet->rows[3][1].to_text(), "电脑");
  EXPECT_EQ(sheet->rows[3][2].to_long(), 4);

  const auto before = stored();
  clear_tables();
  // The table is replaced by two other rows, so only the import can bring back the seven exported
  // ones.
  seed({{"所有类别", "TOP", 1}, {"临时", "所有类别", 2}});
  ui().clear_calls();
  with_window([&](w_product_sort_fixed& w) {
    import(w, path);
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"导入数据完成，共计导入【7】条，请继续操作"});
    EXPECT_EQ(ui().last("MessageBox")->args[0], "");
    // flag "1" marks the grid as holding imported rows not yet saved; the tree and the table still
    // show the two seeded rows until cb_5 saves, clears the flag and rebuilds the tree.
    EXPECT_EQ(w.flag, "1");
    EXPECT_EQ(w.dw_1->RowCount(), 7);
    // Nothing stored or rebuilt yet.
    EXPECT_EQ(outline(*w.tv_1), "所有类别(临时)");
    EXPECT_EQ(stored().size(), 2u);

    ui().clear_calls();
    w.cb_5->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存成功"});
    EXPECT_EQ(w.flag, "");
    EXPECT_EQ(outline(*w.tv_1), kStandardTree);
  });
  // The save replaced the table's rows with the grid's, so the table is again what was exported.
  EXPECT_EQ(stored(), before);
}

// A category may have no order code (the root of a new installation never
// has one): the export leaves its cell empty, and the import takes it back.
TEST_P(CategorySpreadsheetTest, AnExportWithEmptyOrderCodesImportsAndSavesAsItWas) {
  struct Case {
    const char* name;
    std::vector<Category> categories;
  };
  // The expected count in the message comes from the case size: 3 rows for the first case, 4 for
  // the second.
  const std::vector<Case> cases = {
      {"no order codes", {{"所有类别", "TOP", {}}, {"办公设备", "所有类别", {}}, {"电脑", "办公设备", {}}}},
      {"some order codes", {{"所有类别", "TOP", {}}, {"办公设备", "所有类别", 2}, {"电脑", "办公设备", {}},
                            {"运输设备", "所有类别", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_tables();
    seed(c.categories);
    const auto before = stored();
    const std::string path = temp_file(std::string(c.name) + ".xls");
    with_window([&](w_product_sort_fixed& w) {
      answer_file(path);
      w.cb_6->click();
    });
    clear_tables();
    seed({{"所有类别", "TOP", 1}, {"临时", "所有类别", 2}});
    ui().clear_calls();
    with_window([&](w_product_sort_fixed& w) {
      import(w, path);
      EXPECT_EQ(ui().messages(), std::vector<std::string>{"导入数据完成，共计导入【" +
                                                          std::to_string(c.categories.size()) + "】条，请继续操作"});
      ui().clear_calls();
      w.cb_5->click();
      EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存成功"});
    });
    EXPECT_EQ(stored(), before);
  }
}

TEST_P(CategorySpreadsheetTest, AnOrderCodeThatIsNoWholeNumberRefusesTheImport) {
  seed(standard_categories());
  const auto before = stored();
  const std::string path = temp_file("third.xls");
  // The header is row 1 of the sheet, so the second data row, with the order code 第三, is reported
  // as 第3行.
  ASSERT_TRUE(host::write_xls(path, "Sheet1",
                              host::SheetTable{{"类别名称", "上级类别", "排序码"},
                                               {{rt::Value("所有类别"), rt::Value("TOP"), rt::Value()},
                                                {rt::Value("家具"), rt::Value("所有类别"), rt::Value("第三")}}},
                              nullptr));
  with_window([&](w_product_sort_fixed& w) {
    import(w, path);
    EXPECT_EQ(ui().messages(),
              std::vector<std::string>{"导入失败，以下数据有误，没有导入任何数据：\n第3行：【排序码】不是整数（第三）"});
    EXPECT_EQ(w.flag, "");
    EXPECT_EQ(w.dw_1->RowCount(), 7);
    // A refused import leaves the grid as it was read, 7 rows and none modified, and the flag
    // unset.
    EXPECT_EQ(w.dw_1->ModifiedCount(), 0);
  });
  EXPECT_EQ(stored(), before);
}

TEST_P(CategorySpreadsheetTest, TheImportButtonIsHiddenUntilTheEmptyLabelIsDoubleClicked) {
  with_window([&](w_product_sort_fixed& w) {
    EXPECT_FALSE(w.cb_7->Visible);
    EXPECT_EQ(w.cb_7->click(), -1);  // hidden: cannot be pressed
    w.st_4->TriggerEvent("doubleclicked");
    EXPECT_TRUE(w.cb_7->Visible);
    // A second double-click does not hide the button again.
    w.st_4->TriggerEvent("doubleclicked");
    EXPECT_TRUE(w.cb_7->Visible);
  });
}

TEST_P(CategorySpreadsheetTest, AnImportOfTwelveRowsWaitsForTheSaveWhichAddsTheRoot) {
  seed(standard_categories());
  std::vector<Category> rows;
  // 类别1 hangs under 所有类别 and the other eleven under 类别1, but no row is the root itself.
  for (int i = 1; i <= 12; ++i) rows.push_back({"类别" + std::to_string(i), i == 1 ? "所有类别" : "类别1", i});
  const std::string path = workbook("twelve.xls", rows);
  with_window([&](w_product_sort_fixed& w) {
    import(w, path);
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"导入数据完成，共计导入【12】条，请继续操作"});
    EXPECT_EQ(w.dw_1->RowCount(), 12);
    w.cb_5->click();
    // Only the start of the outline is compared: the root, then 类别1 and its first child.
    EXPECT_EQ(outline(*w.tv_1).substr(0, std::string("所有类别(类别1(类别2").size()), "所有类别(类别1(类别2");
  });
  const auto after = stored();
  // 12 imported rows plus the root the save appended gives 13; one row under TOP shows the root
  // was added once, and no row under 办公设备 shows the standard rows are gone.
  EXPECT_EQ(after.size(), 13u);
  EXPECT_EQ(committed_categories("TOP"), 1);
  EXPECT_EQ(committed_categories("办公设备"), 0);
}

TEST_P(CategorySpreadsheetTest, NoSequenceOfImportCancelMoveAndSaveEmptiesTheTable) {
  seed(standard_categories());
  const auto before = stored();
  const std::string path = workbook("two.xls", {{"所有类别", "TOP", 1}, {"家具", "所有类别", 2}});
  std::ofstream(temp_file("broken.xls")) << "not a workbook";
  with_window([&](w_product_sort_fixed& w) {
    // A cancelled import and a file that cannot be read change nothing.
    w.st_4->TriggerEvent("doubleclicked");
    // No file answer is queued, so the dialog ends without a file and the flag stays unset.
    w.cb_7->click();
    EXPECT_EQ(w.flag, "");
    answer_file(temp_file("broken.xls"));
    w.cb_7->click();
    // The file holds plain text, so reading it fails with one message.
    EXPECT_EQ(ui().messages().size(), 1u);  // the service says why
    EXPECT_EQ(w.flag, "");
    EXPECT_EQ(w.dw_1->RowCount(), 7);
    w.cb_5->click();
    EXPECT_EQ(stored(), before);

    // An import, then a move that re-reads the grid, then a save: the table
    // holds what the grid shows, the stored categories with the move.
    import(w, path);
    ASSERT_EQ(w.flag, "1");
    w.tv_1->begin_drag(item_of(w, "打印机"));
    w.tv_1->drop(*w.tv_1, item_of(w, "运输设备"));
    EXPECT_EQ(w.flag, "1");
    EXPECT_EQ(w.dw_1->RowCount(), 7);
    w.cb_5->click();
    EXPECT_EQ(w.flag, "");
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本)),运输设备(打印机),O'Neil柜)");
  });
  EXPECT_EQ(stored().size(), 7u);
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ? and lvprt = ?",
                            {"打印机", "运输设备"}),
            1);
}

TEST_P(CategorySpreadsheetTest, ACancelledExportWritesNothingAndHelpAndCloseWork) {
  // The trailing "/" lets the window append the help file's name to this folder.
  host::gs_helppath = temp_file("help") + "/";
  std::filesystem::create_directories(temp_file("help"));
  std::ofstream(temp_file("help/资产类别设置.html")) << "<html></html>";
  with_window([&](w_product_sort_fixed& w) {
    // No file answer is queued, so the export dialog is cancelled and nothing is written.
    w.cb_6->click();
    EXPECT_TRUE(ui().messages().empty());
    w.cb_8->click();
    ASSERT_NE(ui().last("OpenDocument"), nullptr);
    EXPECT_EQ(std::filesystem::path(ui().last("OpenDocument")->args[0]).filename().string(), "资产类别设置.html");
    w.cb_4->click();
    EXPECT_FALSE(w.is_open());
  });
  // Only the help folder is there: no spreadsheet was written.
  size_t files = 0;
  // The help file sits inside the help subfolder, so a regular file directly in the temp folder
  // could only be a spreadsheet written by the cancelled export.
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(temp_file("help")).parent_path()))
    files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 0u);
}

}  // namespace
}  // namespace categories_test
