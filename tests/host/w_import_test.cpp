// The asset import window on both engines: an export of the register's list
// imports with the card's defaults and figures, a file with any refused row
// imports nothing and lists every refused row, and a failing statement or
// commit leaves the table as it was.
#include "host/spreadsheet/w_import.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dataviews/dataviews.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/spreadsheet/n_cst_dw2excel.h"
#include "host/spreadsheet/xls_reader.h"
#include "host/spreadsheet/xls_writer.h"
#include "runtime/dataview/datawindow.h"
#include "runtime/db/postgres_driver.h"
#include "shared/asset_lock.h"
#include "support/all_or_nothing.h"
#include "support/module_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using rt::Decimal;
using rt::Value;

Value dec(const char* text) { return Value(*Decimal::parse(text)); }

class ImportTest : public fa_test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    host::set_clock("2024-05-06");
    seed();
  }

  // One category and one asset, committed.
  void seed() {
    exec("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)",
         {Value("电脑"), Value("所有类别"), Value(1)});
    exec("insert into Product_fixed (p_id, p_name) values (?, ?)", {Value("OLD-1"), Value("旧资产")});
  }

  // The user's spreadsheets, apart from the program's data folder.
  std::string file(const std::string& name) const { return files_.file(name); }
  long assets() { return committed_count("select count(1) from Product_fixed"); }

  // Opens the window with "fixed" and imports `path` as a user would; the
  // refused-row report as the window showed it.
  std::string import(const std::string& path) {
    std::string report;
    ui().drive("w_import", [&](rt::Window& window) {
      auto& w = dynamic_cast<host::w_import&>(window);
      ui().answer_file({1, path, fs::path(path).filename().string()});
      w.cb_browse->click();
      EXPECT_TRUE(w.cb_import->Enabled.get());
      w.cb_import->click();
      report = w.mle_report->Text;
    });
    rt::OpenWithParm<host::w_import>("fixed");
    EXPECT_EQ(app().find_window("w_import"), nullptr);
    return report;
  }

  Value stored(const std::string& column, const std::string& number, Value typed = Value()) {
    Value v = std::move(typed);
    EXPECT_EQ(host::sqlca.SelectInto("select " + column + " from Product_fixed where p_id = ?", {Value(number)}, {&v}), 0)
        << column << " of " << number;
    host::sqlca.Rollback();
    return v;
  }

  fa_test::TempFolder files_{"fa_import_"};
};

FA_INSTANTIATE_ON_ENGINES(ImportTest);

TEST(ImportHeaders, MatchTheLabelsOfTheListAndTheCard) {
  dataviews::register_all();
  const auto* list = rt::dw::find_definition("d_product_fixed");
  const auto* card = rt::dw::find_definition("d_product_fixedadd");
  ASSERT_TRUE(list && card);
  for (const auto& column : host::w_import::asset_columns()) {
    for (const auto* def : {list, card}) {
      const auto* label = def->find_object(std::string(column.column) + "_t");
      ASSERT_NE(label, nullptr) << column.column << " in " << def->name;
      const std::string text = host::import::normalize_header(label->text);
      EXPECT_NE(std::find(column.headers.begin(), column.headers.end(), text), column.headers.end())
          << column.column << ": " << text << " of " << def->name;
    }
    EXPECT_NE(list->find_column(column.column), nullptr) << column.column;
  }
}

TEST_P(ImportTest, AnExportOfTheListImportsWithTheCardsDefaultsAndFigures) {
  rt::DataWindow list("d_product_fixed");
  long row = list.InsertRow(0);
  list.SetItem(row, "p_id", Value("A-001"));
  list.SetItem(row, "p_name", Value("联想笔记本电脑"));
  list.SetItem(row, "p_sort", Value("电脑"));
  list.SetItem(row, "p_qty", Value(3));
  list.SetItem(row, "p_price", dec("12.3456"));
  list.SetItem(row, "p_oldrate", dec("5"));
  list.SetItem(row, "p_maxyear", Value(4));
  list.SetItem(row, "p_usedate", Value("2023-01-10"));
  list.SetItem(row, "p_total", dec("999"));  // not read: computed again
  row = list.InsertRow(0);
  list.SetItem(row, "p_id", Value("资产/002 '甲'"));
  list.SetItem(row, "p_name", Value("办公桌"));
  row = list.InsertRow(0);
  list.SetItem(row, "p_id", Value("A-003"));
  list.SetItem(row, "p_name", Value("打印机"));
  list.SetItem(row, "p_oldtype", Value("年数总和法"));
  list.SetItem(row, "p_price", dec("2000"));
  list.SetItem(row, "p_oldrate", dec("0"));
  list.SetItem(row, "p_maxyear", Value(5));
  list.SetItem(row, "p_stop", Value("是"));
  host::n_cst_dw2excel exporter;
  ASSERT_EQ(exporter.of_dw2excel(list, file("list.xls")), 1);

  EXPECT_EQ(import(file("list.xls")), "");
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"导入完成，共计导入【3】条资产"});
  EXPECT_EQ(assets(), 4);

  const Value money{Decimal(0)};
  EXPECT_EQ(stored("p_total", "A-001", money), dec("37.04"));
  EXPECT_EQ(stored("p_oldtotal", "A-001", money), dec("1.85"));
  EXPECT_EQ(stored("p_yearrate", "A-001", money), dec("0.2375"));
  EXPECT_EQ(stored("p_monthrate", "A-001", money), dec("0.0197916666666667"));
  EXPECT_EQ(stored("p_usedate", "A-001").to_text(), "2023-01-10");
  EXPECT_EQ(stored("p_indate", "A-001").to_text(), "2024-05-06");
  EXPECT_EQ(stored("p_sort", "A-001").to_text(), "电脑");

  // Empty cells: what a new asset card proposes.
  const std::string second = "资产/002 '甲'";
  EXPECT_EQ(stored("p_sort", second).to_text(), "所有类别");
  EXPECT_EQ(stored("p_qty", second).to_long(), 1);
  EXPECT_EQ(stored("p_maxyear", second).to_long(), 1);
  EXPECT_EQ(stored("p_oldrate", second, money), dec("5"));
  EXPECT_EQ(stored("p_total", second, money), dec("0"));
  EXPECT_EQ(stored("p_yearrate", second, money), dec("0.95"));
  EXPECT_EQ(stored("p_oldtype", second).to_text(), "平均年限法");
  EXPECT_EQ(stored("p_makedate", second).to_text(), "2024-05-06");
  EXPECT_EQ(stored("p_stop", second).to_text(), "否");
  EXPECT_EQ(stored("sort", second).to_long(), 0);

  EXPECT_EQ(stored("p_oldtype", "A-003").to_text(), "年数总和法");
  EXPECT_EQ(stored("p_total", "A-003", money), dec("2000"));
  EXPECT_EQ(stored("p_yearrate", "A-003", money), dec("0.2"));
  EXPECT_EQ(stored("p_stop", "A-003").to_text(), "是");
}

TEST_P(ImportTest, AnyRefusedRowImportsNothingAndEveryRefusedRowIsListed) {
  std::string too_long;  // 26 Chinese characters: 52 GBK bytes
  for (int i = 0; i < 26; ++i) too_long += "资";
  const std::vector<std::string> headers = {"资产编号：", "资产名称", "数量", "启用日期", "类别", "残值率%", "报废"};
  struct Row {
    std::vector<Value> cells;
    std::string reason;  // "" for a good row
  };
  const std::vector<Row> rows = {
      {{"G-1", "好资产", 2, "2024-01-01", "电脑", 5, "否"}, ""},
      {{Value(), "无编号", 1, Value(), Value(), Value(), Value()}, "【资产编号】为空"},
      {{"OLD-1", "已有", 1, Value(), Value(), Value(), Value()}, "【资产编号】“OLD-1”已存在"},
      {{"G-1", "重复", 1, Value(), Value(), Value(), Value()}, "【资产编号】“G-1”与第2行重复"},
      {{Value(too_long), "太长", 1, Value(), Value(), Value(), Value()}, "【资产编号】超过50个字节"},
      {{"Q-1", "数量", "abc", Value(), Value(), Value(), Value()}, "【数量】不是整数（abc）"},
      {{"Q-2", "数量零", 0, Value(), Value(), Value(), Value()}, "数量不能小于1"},
      {{"D-1", "日期", 1, "2024-02-30", Value(), Value(), Value()}, "【启用日期】不是有效的日期（2024-02-30）"},
      {{"C-1", "类别", 1, Value(), "不存在的类别", Value(), Value()}, "【类别】“不存在的类别”不存在"},
      {{"N-1", Value(), 1, Value(), Value(), Value(), Value()}, "【资产名称】为空"},
      {{"R-1", "残值率", 1, Value(), Value(), 120, Value()}, "【残值率%】应在0到100之间"},
      {{"S-1", "报废", 1, Value(), Value(), Value(), "Y"}, "【报废】只能是“是”或“否”"},
      {{Value(), Value(), Value(), Value(), Value(), Value(), Value()}, ""},  // blank: skipped
      {{"G-2", "好资产二", 1, "2024/3/5", Value(), Value(), Value()}, ""},
  };
  host::SheetTable sheet{headers, {}};
  for (const Row& r : rows) sheet.rows.push_back(r.cells);
  ASSERT_TRUE(host::write_xls(file("bad.xls"), "Sheet1", sheet, nullptr));

  const std::string report = import(file("bad.xls"));
  EXPECT_EQ(assets(), 1) << "nothing imported, the good rows neither";
  int refused = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string line = "第" + std::to_string(i + 2) + "行：";
    if (rows[i].reason.empty()) {
      EXPECT_EQ(report.find(line), std::string::npos) << line;
      continue;
    }
    ++refused;
    EXPECT_NE(report.find(line + rows[i].reason), std::string::npos) << line << rows[i].reason << "\n" << report;
  }
  const auto messages = ui().messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("有" + std::to_string(refused) + "行数据有误"), std::string::npos) << messages[0];
}

TEST_P(ImportTest, AFailingStatementOrCommitImportsNothingAndSaysSo) {
  const host::SheetTable sheet{{"资产编号", "资产名称"}, {{"F-1", "一"}, {"F-2", "二"}, {"F-3", "三"}}};
  ASSERT_TRUE(host::write_xls(file("good.xls"), "Sheet1", sheet, nullptr));
  // What the user may be told when the import fails: never the database's text.
  const std::vector<std::string> failures = {
      "读取数据库失败，没有导入任何资产",
      "导入失败：写入第2行的资产时出错，没有导入任何资产",
      "导入失败：写入第3行的资产时出错，没有导入任何资产",
      "导入失败：写入第4行的资产时出错，没有导入任何资产",
      "导入失败：提交数据时出错，没有导入任何资产",
  };
  fa_test::expect_all_or_nothing({
      .reset =
          [&] {
            exec("delete from Product_fixed");
            exec("delete from product_sort_fixed");
            seed();
            ui().clear_calls();
          },
      .stored = [&] { return rows("select p_id, p_name from Product_fixed order by p_id"); },
      .must_leave = [] { return std::vector<std::string>{"F-1|一", "F-2|二", "F-3|三", "OLD-1|旧资产"}; },
      .command = [&] { import(file("good.xls")); },
      .after_run =
          [&](const std::string& what) {
            const auto messages = ui().messages();
            ASSERT_EQ(messages.size(), 1u);
            if (what == "commit") {
              EXPECT_EQ(messages[0], failures.back());
            } else {
              EXPECT_NE(std::find(failures.begin(), failures.end(), messages[0]), failures.end()) << messages[0];
            }
            EXPECT_EQ(assets(), 1);
          },
  });
  // The transaction is usable again: the same file now imports.
  ui().clear_calls();
  import(file("good.xls"));
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"导入完成，共计导入【3】条资产"});
  EXPECT_EQ(assets(), 4);
}

TEST_P(ImportTest, UnreadableFilesAndOtherKindsAreRefused) {
  const host::SheetTable no_name{{"资产编号", "数量"}, {{"X-1", 1}}};
  ASSERT_TRUE(host::write_xls(file("no_name.xls"), "Sheet1", no_name, nullptr));
  import(file("no_name.xls"));
  import(file("missing.xls"));
  rt::OpenWithParm<host::w_import>("other");
  const auto messages = ui().messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "Excel文件中缺少【资产名称】列，无法导入");
  EXPECT_EQ(messages[1].rfind("无法读取Excel文件：", 0), 0u) << messages[1];
  EXPECT_EQ(messages[2], "不支持的导入类型：other");
  EXPECT_EQ(assets(), 1);
}

// An export whose DIMENSIONS record claims 65,536 rows by 256 columns, padded
// with zero bytes until the file is large enough for that claim to pass the
// check of cells against the file's size.
void write_padded_huge_sheet(const std::string& path) {
  const host::SheetTable sheet{{"资产编号", "资产名称"}, {{"H-1", "大表"}}};
  ASSERT_TRUE(host::write_xls(path, "Sheet1", sheet, nullptr));
  std::ostringstream read;
  read << std::ifstream(path, std::ios::binary).rdbuf();
  std::string bytes = read.str();
  const size_t dimensions = bytes.find(std::string("\x00\x02\x0e\x00", 4));
  ASSERT_NE(dimensions, std::string::npos);
  bytes.replace(dimensions + 8, 8, std::string("\x00\x00\x01\x00\x00\x00\x00\x01", 8));
  bytes.resize(2300000, '\0');
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Puts a stand-in in the reader program's place, with its own deadline, for
// as long as it lives.
class ReaderInPlace {
 public:
  ReaderInPlace(const std::string& program, std::chrono::milliseconds deadline) {
    host::set_xls_reader_program(program);
    host::set_xls_reader_deadline(deadline);
  }
  ~ReaderInPlace() {
    host::set_xls_reader_program("");
    host::set_xls_reader_deadline(std::chrono::milliseconds(0));
  }
};

// Whatever becomes of the reader, the import says once that the file cannot
// be read, the database is as it was, and the program alone goes on with its
// connection: a rename committed afterwards is stored once. No reader is left
// running or unreaped.
TEST_P(ImportTest, AReaderThatFailsLeavesOneProgramAndTheDatabaseAsItWas) {
  using std::chrono::milliseconds;
  write_padded_huge_sheet(file("padded.xls"));
  const host::SheetTable sheet{{"资产编号", "资产名称"}, {{"F-1", "一"}}};
  ASSERT_TRUE(host::write_xls(file("good.xls"), "Sheet1", sheet, nullptr));
  // Stand-ins: shell scripts ending the way a broken reader would.
  auto script = [&](const std::string& name, const std::string& body) {
    const std::string path = file(name);
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  };
  const std::string damaged = "无法读取Excel文件：文件已损坏";
  const std::string real = host::xls_reader_program();
  struct Case {
    const char* what;
    std::string reader;  // "" for the real one
    const char* file;
    milliseconds deadline;  // 0 for the real one's
    std::string message;
  };
  const Case cases[] = {
      {"refuses a padded sheet claiming 65,536 by 256 cells", "", "padded.xls", milliseconds(0),
       "无法读取Excel文件：工作表过大"},
      {"crashes", script("crash.sh", "ulimit -c 0; kill -SEGV $$"), "good.xls", milliseconds(0), damaged},
      {"dies of an uncaught exception", script("abort.sh", "ulimit -c 0; kill -ABRT $$"), "good.xls",
       milliseconds(0), damaged},
      {"fails after answering", script("fails.sh", "printf '\\001'; exit 3"), "good.xls", milliseconds(0), damaged},
      {"answers garbage", script("garbage.sh", "printf 'garbage'"), "good.xls", milliseconds(0), damaged},
      {"hangs", script("hangs.sh", "exec sleep 600"), "good.xls", milliseconds(300), damaged},
      {"leaves a child holding its answer open", script("child.sh", "sleep 600 &"), "good.xls", milliseconds(300),
       damaged},
      // The real reader's whole, well-formed answer, then a failure.
      {"answers in full, then fails", script("full-fails.sh", "\"" + real + "\" \"$1\"; exit 3"), "good.xls",
       milliseconds(0), damaged},
      {"answers in full, then is killed", script("full-killed.sh", "\"" + real + "\" \"$1\"; kill -KILL $$"),
       "good.xls", milliseconds(0), damaged},
      {"is missing", file("no-such-reader"), "good.xls", milliseconds(0), "无法读取Excel文件：找不到读取程序"},
  };
  std::string renamed = "旧资产";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui().clear_calls();
    {
      const ReaderInPlace reader(c.reader, c.deadline);
      import(file(c.file));
    }
    EXPECT_EQ(ui().messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(assets(), 1);

    ASSERT_EQ(host::sqlca.Execute("update Product_fixed set p_name = p_name || ? where p_id = ?",
                                  {Value("改"), Value("OLD-1")}),
              0);
    ASSERT_EQ(host::sqlca.Commit(), 0);
    renamed += "改";
    EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_id = ? and p_name = ?",
                              {Value("OLD-1"), Value(renamed)}),
              1);
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  // The real reader again: the same connection imports.
  ui().clear_calls();
  import(file("good.xls"));
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"导入完成，共计导入【1】条资产"});
  EXPECT_EQ(assets(), 2);
}
}  // namespace

// Whether the process `pid` has ended (gone, or a zombie waiting for its
// parent), waiting for that at most `bound`.
bool ends_within(pid_t pid, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t after_name = line.rfind(')');
    if (after_name != std::string::npos && after_name + 2 < line.size() && line[after_name + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A reader that answers well and exits, leaving a process of its own behind:
// the import succeeds, and that process ends with the reader.
TEST_P(ImportTest, AProcessTheReaderLeavesRunningEndsWithIt) {
  const host::SheetTable sheet{{"资产编号", "资产名称"}, {{"F-1", "一"}}};
  ASSERT_TRUE(host::write_xls(file("good.xls"), "Sheet1", sheet, nullptr));
  const std::string left_behind = file("left-behind.pid");
  const std::string reader = file("leaves-a-child.sh");
  std::ofstream(reader) << "#!/bin/sh\nsleep 600 >/dev/null 2>&1 &\necho $! > \"" << left_behind << "\"\nexec \""
                        << host::xls_reader_program() << "\" \"$1\"\n";
  fs::permissions(reader, fs::perms::owner_all);
  {
    const ReaderInPlace in_place(reader, std::chrono::milliseconds(0));
    import(file("good.xls"));
  }
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"导入完成，共计导入【1】条资产"});
  pid_t child = 0;
  std::ifstream(left_behind) >> child;
  ASSERT_GT(child, 0);
  // Left alone it would sleep for ten minutes.
  EXPECT_TRUE(ends_within(child, std::chrono::seconds(20))) << "the reader's child " << child << " still runs";
  if (!ends_within(child, std::chrono::milliseconds(0))) ::kill(child, SIGKILL);
}

namespace {

// Another user on a connection of their own: the category window's rename
// (the category, its children, the assets under it) and delete, each with
// the category's row first.
struct CategoryCommand {
  const char* what;
  std::vector<std::pair<std::string, std::vector<Value>>> statements;
};
const std::vector<CategoryCommand>& category_commands() {
  static const std::vector<CategoryCommand> commands = {
      {"renamed",
       {{"update product_sort_fixed set lvname = ? where lvname = ?", {Value("台式电脑"), Value("电脑")}},
        {"update product_sort_fixed set lvprt = ? where lvprt = ?", {Value("台式电脑"), Value("电脑")}},
        {"update Product_fixed set p_sort = ? where p_sort = ?", {Value("台式电脑"), Value("电脑")}}}},
      {"deleted", {{"delete from product_sort_fixed where lvname = ?", {Value("电脑")}}}},
  };
  return commands;
}

class ImportTwoUsersTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const host::SheetTable sheet{{"资产编号", "资产名称", "类别"},
                                 {{"N-1", "新电脑", "电脑"}, {"N-2", "无类别", Value()}, {"N-3", "新电脑二", "电脑"}}};
    ASSERT_TRUE(host::write_xls(file("two.xls"), "Sheet1", sheet, nullptr));
  }
  std::unique_ptr<rt::Transaction> other_user_runs(const CategoryCommand& command) {
    auto other = database().connect();
    EXPECT_TRUE(other);
    if (!other) return other;
    for (const auto& [sql, params] : command.statements) EXPECT_EQ(other->Execute(sql, params), 0) << other->SQLErrText;
    return other;
  }
  void expect_refused_under_a_gone_category(const std::string& report) {
    EXPECT_EQ(ui().messages(),
              std::vector<std::string>{"导入失败：有2行数据有误，没有导入任何资产。请查看错误列表。"});
    EXPECT_NE(report.find("第2行：【类别】“电脑”不存在"), std::string::npos) << report;
    EXPECT_NE(report.find("第4行：【类别】“电脑”不存在"), std::string::npos) << report;
    EXPECT_EQ(report.find("第3行"), std::string::npos) << report;
    EXPECT_EQ(rows("select p_id, p_sort from Product_fixed order by p_id"), std::vector<std::string>{"OLD-1|∅"});
  }
};
FA_INSTANTIATE_ON_ENGINES(ImportTwoUsersTest);

// The import has checked its categories when the other user's command
// commits, before the first asset is written: the rows under the category
// that is gone are refused as under an unknown one, and nothing is imported.
TEST_P(ImportTwoUsersTest, ACategoryGoneAfterTheCheckRefusesItsRows) {
  for (const CategoryCommand& command : category_commands()) {
    SCOPED_TRACE(command.what);
    exec("delete from product_sort_fixed");
    exec("delete from Product_fixed");
    seed();
    ui().clear_calls();
    // The two reads of the check run first (the stored numbers, the
    // categories); the other user commits just before the next statement.
    host::sqlca.faults().interrupt_call = 3;
    host::sqlca.faults().interrupt = [&] { EXPECT_EQ(other_user_runs(command)->Commit(), 0); };
    expect_refused_under_a_gone_category(import(file("two.xls")));
    host::sqlca.faults() = {};
  }
  // Picked again under a stored category, the rows import.
  exec("insert into product_sort_fixed (lvname, lvprt, sort) values ('电脑', '所有类别', 1)");
  ui().clear_calls();
  import(file("two.xls"));
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"导入完成，共计导入【3】条资产"});
}

// The other user's rename has the category's row and has not committed when
// the import writes: the import waits for it, then finds the category gone.
// A plain read would have seen the category as last committed and stored the
// assets under a name that no category has once the rename commits.
TEST_P(ImportTwoUsersTest, TheImportWaitsForARenameOfItsCategoryAndIsThenRefused) {
  if (!on_postgres()) GTEST_SKIP() << "a waiting SQLite writer cannot be seen from outside";
  std::string report;
  auto other = other_user_runs(category_commands().front());
  ASSERT_TRUE(other);
  while_other_user_holds(*other, [&] { report = import(file("two.xls")); });
  expect_refused_under_a_gone_category(report);
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = '台式电脑'"), 1);
}

// A lock the import cannot have because another user's command keeps it
// fails the import with its own text, not as a failed read, and imports
// nothing. On SQLite the other user holds the database past the wait; on
// PostgreSQL the other user, holding the later of the import's two
// categories, asks for the earlier one the import holds. The server breaks
// the deadlock in the session whose deadlock check finds it: the import,
// which waited first, unless the other user asked only after the import's
// check (a loaded machine), when the other user's request is refused and
// the import waits out its time limit.
TEST_P(ImportTwoUsersTest, ALockAnotherUserKeepsFailsTheImportWithItsOwnText) {
  exec("insert into product_sort_fixed (lvname, lvprt, sort) values ('打印机', '所有类别', 2)");
  const host::SheetTable sheet{{"资产编号", "资产名称", "类别"}, {{"N-1", "新电脑", "电脑"}, {"N-2", "新打印机", "打印机"}}};
  ASSERT_TRUE(host::write_xls(file("both.xls"), "Sheet1", sheet, nullptr));
  auto other = database().connect();
  ASSERT_TRUE(other);
  ASSERT_EQ(fa::lock_category(*other, "电脑"), fa::CategoryLock::Held);
  if (on_postgres()) {
    ASSERT_EQ(reconnect_within({std::chrono::seconds(5), std::chrono::seconds(5)}), 0) << host::sqlca.SQLErrText;
    fa::CategoryLock theirs = fa::CategoryLock::Unreadable;
    once_program_waits([&] { theirs = fa::lock_category(*other, "打印机"); }, [&] { import(file("both.xls")); });
    EXPECT_TRUE(theirs == fa::CategoryLock::Held || theirs == fa::CategoryLock::Busy) << static_cast<int>(theirs);
  } else {
    import(file("both.xls"));
  }
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"导入失败：数据正被其他用户修改，没有导入任何资产"});
  other->Rollback();
  EXPECT_EQ(rows("select p_id from Product_fixed"), std::vector<std::string>{"OLD-1"});
}

// Another user's open write outlasts the wait, however the engine ends it:
// on PostgreSQL a category's row held for update, until the statement's time
// limit (a second here) ends the wait; on SQLite, which locks the whole file,
// a repair record not yet committed, until the busy wait ends. The import
// fails with its own text, not as a failed read nor as a lost connection,
// and imports nothing; once the other user is done, the same file imports.
TEST_P(ImportTwoUsersTest, AnOpenWriteOfAnotherUserPastTheWaitFailsTheImportWithItsOwnText) {
  ASSERT_EQ(reconnect_within({std::chrono::seconds(5), std::chrono::seconds(1)}), 0) << host::sqlca.SQLErrText;
  const long lost_before = host::sqlca.LostConnections();  // the process's earlier tests count too
  auto other = database().connect();
  ASSERT_TRUE(other);
  if (on_postgres()) {
    ASSERT_EQ(fa::lock_category(*other, "电脑"), fa::CategoryLock::Held);
  } else {
    ASSERT_EQ(other->Execute("insert into Product_fixed_repair (num, reason) values (?, ?)", {"OLD-1", "屏幕坏了"}), 0);
  }
  import(file("two.xls"));
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"导入失败：数据正被其他用户修改，没有导入任何资产"});
  EXPECT_EQ(host::sqlca.LostConnections(), lost_before);
  EXPECT_EQ(rows("select p_id from Product_fixed"), std::vector<std::string>{"OLD-1"});
  EXPECT_EQ(other->Rollback(), 0);
  ui().clear_calls();
  import(file("two.xls"));
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"导入完成，共计导入【3】条资产"});
}

}  // namespace
