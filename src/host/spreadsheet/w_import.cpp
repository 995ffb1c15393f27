// The asset import: read the sheet, check every row, then insert all rows in
// one transaction or none.
#include "host/spreadsheet/w_import.h"

#include <cassert>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "host/spreadsheet/xls_reader.h"
#include "runtime/builtins/builtins.h"
#include "runtime/builtins/builtins_ui.h"
#include "shared/asset_figures.h"
#include "shared/asset_lock.h"
#include "shared/asset_rules.h"
#include "shared/new_asset.h"

namespace host {

namespace {

using import::CellKind;

// Shown whenever the data needed for the checks cannot be read, and also when the category locks
// cannot be read.
constexpr const char* kReadFailed = "读取数据库失败，没有导入任何资产";
// SQLite locks the whole file, so what kept the import waiting need not be a
// category: the text names no table.
constexpr const char* kHeldByOther = "导入失败：数据正被其他用户修改，没有导入任何资产";

constexpr long kMaxWhole = 32767;  // the card computes quantity and life in 16 bits

// The stored amounts: decimal(18,6), so below 10^12.
const rt::Decimal& money_limit() {
  // Built once on first use; the literal is 10^12, so each amount must stay strictly below it.
  static const rt::Decimal limit = *rt::Decimal::parse("1000000000000");
  return limit;
}

void warn(const std::string& text) { f_showwarn(text); }

// The first of a column's headers that the sheet has.
std::optional<size_t> find_header(const SheetTable& sheet, const std::vector<const char*>& names) {
  // Names are tried in the listed order, so when a sheet has both 类别 and 资产类别, the 类别 column is
  // used.
  for (const char* name : names)
    if (auto at = import::find_header(sheet.headers, name)) return at;
  return std::nullopt;
}

// Every value of one column of a table, or nullopt when the query failed.
std::optional<std::set<std::string>> column_values(const std::string& sql) {
  std::set<std::string> out;
  // The query runs on the shared transaction sqlca; only reads happen here.
  auto cursor = sqlca.Query(sql);
  if (!cursor) return std::nullopt;
  while (cursor->next())
    if (!cursor->is_null(0)) out.insert(cursor->get_text(0));
  // A fetch that fails partway leaves SQLCode at -1; the partial set is then dropped rather than
  // used for the checks.
  if (sqlca.SQLCode == -1) return std::nullopt;
  return out;
}

std::string quoted(const char* header) { return std::string("【") + header + "】"; }

std::string unknown_category(const rt::Value& category) { return "【类别】“" + category.text() + "”不存在"; }

// The index of a column in asset_columns().
bool has_column(std::string_view column) {
  // Linear search over the 26 columns; used to keep only those defaults that name an imported
  // column.
  for (const auto& c : w_import::asset_columns())
    if (std::string_view(c.column) == column) return true;
  return false;
}

// Returns the position of a column in asset_columns(), which is also its index in each row's value
// vector; called several times per row.
size_t at(const char* column) {
  const auto& columns = w_import::asset_columns();
  for (size_t i = 0; i < columns.size(); ++i)
    if (std::string_view(columns[i].column) == column) return i;
  assert(false && "every column named below is listed in asset_columns()");
  return 0;
}

}  // namespace

const std::vector<w_import::AssetColumn>& w_import::asset_columns() {
  // The order here fixes both the index of each value in a row and the column order of the insert
  // statement, so an entry moved or added changes both together.
  static const std::vector<AssetColumn> columns = {
      {"p_id", {"资产编号"}, CellKind::Text, 50, true},
      {"p_name", {"资产名称"}, CellKind::Text, 255, true},
      {"p_sn", {"序列号"}, CellKind::Text, 100, false},
      {"p_sort", {"类别", "资产类别"}, CellKind::Text, 50, false},
      {"p_brand", {"品牌"}, CellKind::Text, 50, false},
      {"p_supplier", {"生产厂商", "生产厂家"}, CellKind::Text, 50, false},
      {"p_savedepartment", {"保管部门"}, CellKind::Text, 50, false},
      {"p_saveperson", {"保管人"}, CellKind::Text, 50, false},
      {"p_address", {"存放地点"}, CellKind::Text, 255, false},
      {"p_addtype", {"增加方式"}, CellKind::Text, 50, false},
      {"p_oldtype", {"折旧方式"}, CellKind::Text, 50, false},
      {"p_states", {"使用状态", "使用情况"}, CellKind::Text, 50, false},
      {"p_useperson", {"使用人"}, CellKind::Text, 50, false},
      {"p_int", {"计量单位"}, CellKind::Text, 50, false},
      {"p_qty", {"数量"}, CellKind::Whole, 0, false},
      {"p_maxyear", {"使用年限"}, CellKind::Whole, 0, false},
      {"p_price", {"单价"}, CellKind::Number, 0, false},
      {"p_oldrate", {"残值率%", "残值率"}, CellKind::Number, 0, false},
      {"p_makedate", {"生产日期"}, CellKind::Date, 0, false},
      {"p_usedate", {"启用日期"}, CellKind::Date, 0, false},
      {"p_indate", {"入账日期"}, CellKind::Date, 0, false},
      {"p_content1", {"备注1"}, CellKind::Text, 255, false},
      {"p_content2", {"备注2"}, CellKind::Text, 255, false},
      {"p_content3", {"备注3"}, CellKind::Text, 255, false},
      {"p_content4", {"备注4"}, CellKind::Text, 255, false},
      {"p_stop", {"报废"}, CellKind::Text, 2, false},
  };
  return columns;
}

w_import::w_import() {
  set_class_name("w_import");
  Kind = rt::WindowType::Response;
  Title = "导入";
  Width = 2400;
  Height = 1820;

  st_help = add_control<rt::StaticText>("st_help");
  st_help->Move(40, 30);
  // Tall enough for the explanation of the columns in five lines.
  st_help->Resize(2320, 420);
  st_file = add_control<rt::StaticText>("st_file");
  st_file->Text = "文件：";
  st_file->Move(40, 490);
  st_file->Resize(220, 80);
  sle_file = add_control<rt::SingleLineEdit>("sle_file");
  sle_file->DisplayOnly = true;
  sle_file->Move(270, 480);
  sle_file->Resize(1590, 90);
  cb_browse = add_control<rt::CommandButton>("cb_browse");
  cb_browse->Text = "选择文件(&F)...";
  cb_browse->Move(1890, 480);
  cb_browse->Resize(470, 90);
  mle_report = add_control<rt::MultiLineEdit>("mle_report");
  mle_report->DisplayOnly = true;
  mle_report->Move(40, 610);
  mle_report->Resize(2320, 880);
  cb_import = add_control<rt::CommandButton>("cb_import");
  cb_import->Text = "导入(&I)";
  // Stays disabled until choose_file has a path, so an import without a chosen file cannot start
  // from the button.
  cb_import->Enabled = false;
  cb_import->Default = true;
  cb_import->Move(1410, 1540);
  cb_import->Resize(450, 100);
  cb_close = add_control<rt::CommandButton>("cb_close");
  cb_close->Text = "关闭(&C)";
  cb_close->Cancel = true;
  cb_close->Move(1910, 1540);
  cb_close->Resize(450, 100);

  on("open", [this] { on_open(); });
  cb_browse->on("clicked", [this] { choose_file(); });
  cb_import->on("clicked", [this]() -> long {
    // With no file there is nothing to read and no message is shown.
    if (sle_file->Text.get().empty()) return -1;
    const long n = wf_import(sle_file->Text);
    // Only a successful import closes the window; on 0 or -1 it stays open, with refused rows
    // listed in the report.
    if (n > 0) rt::Close(*this);
    return n;
  });
  cb_close->on("clicked", [this] { rt::Close(*this); });
}

void w_import::on_open() {
  // The kind arrives as the string parameter of the opening message; only "fixed" is supported,
  // and any other kind closes the window after a warning.
  kind_ = rt::message().StringParm;
  if (kind_ != "fixed") {
    warn("不支持的导入类型：" + kind_);
    rt::Close(*this);
    return;
  }
  Title = "导入固定资产";
  st_help->Text =
      "请选择Excel 97-2003文件（*.xls）。第一行为列标题：资产编号、资产名称（两列必填），"
      "序列号、计量单位、类别、品牌、生产厂商、保管部门、保管人、存放地点、增加方式、折旧方式、"
      "使用状态、使用人、数量、使用年限、单价、残值率%、生产日期、启用日期、入账日期、备注1至备注4、"
      "报废。空白单元格取新增资产的默认值；资产原值、资产残值和折旧率按数量、单价、残值率和使用年限"
      "计算。任何一行有误时不导入任何资产。";
}

void w_import::choose_file() {
  std::string path;
  std::string file;
  // Any result other than 1 (cancelled or failed) keeps the previously chosen file and report.
  if (rt::GetFileOpenName("请选择要导入的Excel文件", path, file, "xls", "Excel文件(*.xls),*.xls") != 1) return;
  sle_file->Text = path;
  // A new file clears the report left by an earlier attempt.
  mle_report->Text = "";
  cb_import->Enabled = true;
}

long w_import::refuse_rows(const std::vector<std::string>& problems) {
  mle_report->Text = "以下" + std::to_string(problems.size()) + "行数据有误，没有导入任何资产：\n" +
                     import::report_lines(problems, problems.size());
  warn("导入失败：有" + std::to_string(problems.size()) + "行数据有误，没有导入任何资产。请查看错误列表。");
  return -1;
}

long w_import::wf_import(const std::string& path) {
  mle_report->Text = "";
  std::string error;
  const std::optional<SheetTable> sheet = read_xls(path, &error);
  if (!sheet) {
    warn(error);
    return -1;
  }

  const auto& columns = asset_columns();
  // Each column's position in the sheet, or nullopt when no header names it; an absent optional
  // column reads as null cells and so takes the defaults.
  std::vector<std::optional<size_t>> position(columns.size());
  std::vector<import::CellRule> rules;
  rules.reserve(columns.size());
  for (size_t c = 0; c < columns.size(); ++c) {
    const AssetColumn& col = columns[c];
    position[c] = find_header(*sheet, col.headers);
    if (col.required && !position[c]) {
      // Only a required column can stop the import here, and the message names its first header.
      warn("Excel文件中缺少" + quoted(col.headers.front()) + "列，无法导入");
      return -1;
    }
    // rules[c] belongs to columns[c]; the first header is the name that reasons quote.
    rules.push_back({col.headers.front(), col.kind, col.max_bytes, col.required});
  }

  // Both sets are read once before the rows; every row is checked against this snapshot.
  const auto stored = column_values("select p_id from Product_fixed");
  auto categories = column_values("select lvname from product_sort_fixed");
  if (!stored || !categories) {
    warn(kReadFailed);
    return -1;
  }
  // Lets a row under the root category pass even when product_sort_fixed has no row for it.
  categories->insert(fa::kRootCategory);

  // Empty cells take the new card's defaults.
  const std::string today = f_getdate();
  std::vector<std::pair<size_t, rt::Value>> defaults;
  for (auto& [column, value] : fa::new_asset_defaults(rt::Value(""), today))
    if (has_column(column)) defaults.emplace_back(at(column.c_str()), std::move(value));
  // Defaults apply in order and only to null cells, so if new_asset_defaults already gave p_stop a
  // value, that earlier one wins.
  defaults.emplace_back(at("p_stop"), rt::Value(fa::kScrappedNo));
  std::vector<std::vector<rt::Value>> rows;  // the columns' values, then the four figures
  std::vector<long> row_numbers;             // each row's number in the sheet
  std::vector<std::string> problems;
  std::map<std::string, long> numbers;  // asset number -> first sheet row
  for (size_t r = 0; r < sheet->rows.size(); ++r) {
    const std::vector<rt::Value>& cells = sheet->rows[r];
    if (import::is_blank_row(cells)) continue;
    const long sheet_row = import::sheet_row_number(r);
    std::vector<std::string> reasons;
    std::vector<rt::Value> v(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
      // A missing column or a row shorter than the header row gives a null cell.
      const rt::Value cell = position[c] && *position[c] < cells.size() ? cells[*position[c]] : rt::Value();
      std::string reason;
      if (!import::convert_cell(cell, rules[c], v[c], reason)) reasons.push_back(reason);
    }

    for (const auto& [c, value] : defaults)
      if (v[c].is_null()) v[c] = value;

    const rt::Value& number = v[at("p_id")];
    // Only a number that converted to text is compared.
    if (number.is_text()) {
      if (stored->count(number.text()) != 0) {
        reasons.push_back("【资产编号】“" + number.text() + "”已存在");
      } else if (auto [it, fresh] = numbers.emplace(number.text(), sheet_row); !fresh) {
        reasons.push_back("【资产编号】“" + number.text() + "”与第" + std::to_string(it->second) + "行重复");
      }
    }
    const rt::Value& category = v[at("p_sort")];
    if (category.is_text() && categories->count(category.text()) == 0) reasons.push_back(unknown_category(category));
    const rt::Value& method = v[at("p_oldtype")];
    if (method.is_text() && method.text() != fa::kStraightLine && method.text() != fa::kSumOfYearsDigits)
      reasons.push_back("【折旧方式】只能是“平均年限法”或“年数总和法”");
    const rt::Value& stop = v[at("p_stop")];
    if (stop.is_text() && stop.text() != fa::kScrappedYes && stop.text() != fa::kScrappedNo) reasons.push_back("【报废】只能是“是”或“否”");

    const rt::Value& qty = v[at("p_qty")];
    const rt::Value& life = v[at("p_maxyear")];
    const rt::Value& price = v[at("p_price")];
    const rt::Value& rate = v[at("p_oldrate")];
    // Checked after the defaults, so an empty cell counts with its default value; any range
    // failure below clears the flag so no figures are computed from refused values.
    bool figures_ok = qty.is_long() && life.is_long() && price.is_decimal() && rate.is_decimal();
    auto refuse_figure = [&](std::string reason) {
      reasons.push_back(std::move(reason));
      figures_ok = false;
    };
    if (qty.is_long() && qty.long_value() < 1) refuse_figure("数量不能小于1");
    if (qty.is_long() && qty.long_value() > kMaxWhole) refuse_figure("【数量】不能大于" + std::to_string(kMaxWhole));
    if (life.is_long() && life.long_value() < 1) refuse_figure("使用年限不能小于1");
    if (life.is_long() && life.long_value() > kMaxWhole)
      refuse_figure("【使用年限】不能大于" + std::to_string(kMaxWhole));
    if (price.is_decimal() && price.decimal().sign() < 0) refuse_figure("【单价】不能小于0");
    // A price of exactly 10^12 is refused.
    if (price.is_decimal() && price.decimal() >= money_limit()) refuse_figure("【单价】超出范围");
    if (rate.is_decimal() && (rate.decimal().sign() < 0 || rate.decimal() > rt::Decimal(100)))
      refuse_figure("【残值率%】应在0到100之间");

    fa::AssetFigures figures;
    if (figures_ok) {
      // Rounded to six places, as decimal(18,6) stores them, before the figures are computed, so
      // the figures match the stored inputs.
      v[at("p_price")] = rt::Value(price.decimal().round(6));
      v[at("p_oldrate")] = rt::Value(rate.decimal().round(6));
      figures = fa::compute_asset_figures(qty, life, v[at("p_price")], v[at("p_oldrate")],
                                          rt::Value(static_cast<long>(gst_num.d_total)));
      // The inputs can each pass yet their product fail: quantity 32767 at a unit price of 10^8
      // gives about 3.28 × 10^12, so the row is refused.
      if (figures.total.decimal() >= money_limit()) reasons.push_back("【资产原值】超出范围");
    }

    if (!reasons.empty()) {
      std::string joined;
      // All of a row's reasons become one problem entry, separated by full-width semicolons.
      for (const std::string& reason : reasons) joined += (joined.empty() ? "" : "；") + reason;
      problems.push_back(import::problem(sheet_row, joined));
      continue;
    }
    // The four figures follow the columns in the order the insert names p_total, p_oldtotal,
    // p_yearrate and p_monthrate.
    v.push_back(figures.total);
    v.push_back(figures.oldtotal);
    v.push_back(figures.yearrate);
    v.push_back(figures.monthrate);
    rows.push_back(std::move(v));
    row_numbers.push_back(sheet_row);
  }

  // Only reads have run so far: what another action left open on the shared
  // transaction stays as it was.
  if (!problems.empty()) return refuse_rows(problems);
  // A sheet whose rows are all blank returns 0, not -1, so the window stays open without a refusal
  // report.
  if (rows.empty()) {
    warn("Excel文件中没有可导入的资产");
    return 0;
  }

  // The categories the rows go under were read plainly above; from here to
  // the commit each stays stored, locked, so that another user's rename or
  // delete waits for the import (and a rename then carries the new assets
  // along). A category gone meanwhile refuses its rows as an unknown one;
  // one that another user's command kept past the wait fails the import (on
  // SQLite, any other user's open write keeps the lock).
  std::set<std::string> used;
  // The root category is left out of the locks because it may have no stored row.
  for (const auto& v : rows)
    if (const rt::Value& category = v[at("p_sort")]; category.is_text() && category.text() != fa::kRootCategory)
      used.insert(category.text());
  std::set<std::string> gone;
  // gone collects the used categories that lock_categories reports as no longer there.
  const fa::CategoryLock lock = fa::lock_categories(sqlca, used, &gone);
  if (lock == fa::CategoryLock::Unreadable || lock == fa::CategoryLock::Busy) {
    // The rollback ends whatever the locking started before the warning.
    sqlca.Rollback();
    warn(lock == fa::CategoryLock::Busy ? kHeldByOther : kReadFailed);
    return -1;
  }
  if (!gone.empty()) {
    sqlca.Rollback();
    // problems is still empty here, so the report lists only the rows whose category has gone.
    for (size_t i = 0; i < rows.size(); ++i)
      if (const rt::Value& category = rows[i][at("p_sort")]; category.is_text() && gone.count(category.text()) != 0)
        problems.push_back(import::problem(row_numbers[i], unknown_category(category)));
    return refuse_rows(problems);
  }

  // Each column gets one placeholder; the five extra ones take the four figures and the list
  // position, matching each row's values plus the pushed 0.
  std::string sql = "insert into Product_fixed (";
  std::string marks;
  for (const AssetColumn& col : columns) {
    sql += std::string(col.column) + ", ";
    marks += "?, ";
  }
  sql += "p_total, p_oldtotal, p_yearrate, p_monthrate, sort) values (" + marks + "?, ?, ?, ?, ?)";
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<rt::Value> params = rows[i];
    params.push_back(rt::Value(0));  // list position, as a new card stores it
    // A failing row rolls back the rows already inserted by this import, and the message names
    // that row's spreadsheet row number.
    if (sqlca.Execute(sql, params) != 0) {
      sqlca.Rollback();
      warn("导入失败：写入第" + std::to_string(row_numbers[i]) + "行的资产时出错，没有导入任何资产");
      return -1;
    }
  }
  // A failed commit is also rolled back, so nothing of the import stays.
  if (sqlca.Commit() != 0) {
    sqlca.Rollback();
    warn("导入失败：提交数据时出错，没有导入任何资产");
    return -1;
  }
  tell_done("导入完成，共计导入【" + std::to_string(rows.size()) + "】条资产");
  // The count covers only inserted rows; blank rows skipped earlier are not counted.
  return static_cast<long>(rows.size());
}

}  // namespace host
