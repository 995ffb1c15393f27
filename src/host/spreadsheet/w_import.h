// The import window `w_import`: opened with OpenWithParm and the kind of
// data to import. The register opens it with "fixed": assets from an Excel
// 97-2003 file (.xls) into `Product_fixed`.
//
// The sheet's first row holds the headers; the columns may stand in any
// order, unknown headers are ignored, a closing colon is allowed, and the
// headers of the register's list and of the asset card both serve (an
// export of the register's list imports as it is):
//   资产编号 (required, at most 50 bytes), 资产名称 (required), 序列号,
//   计量单位, 类别 or 资产类别, 品牌, 生产厂商 or 生产厂家, 保管部门, 保管人,
//   存放地点, 增加方式, 折旧方式, 使用状态 or 使用情况, 使用人, 数量, 使用年限,
//   单价, 残值率% or 残值率, 生产日期, 启用日期, 入账日期, 备注1 .. 备注4, 报废.
// A file without the column 资产编号 or 资产名称 is refused. An empty cell
// takes the value a new asset card proposes: category "所有类别", quantity
// 1, useful life 1, unit price 0, residual rate 5, method "平均年限法", the
// three dates today, scrapped "否". The acquisition cost, residual value and
// the two depreciation rates are computed from quantity, unit price,
// residual rate and useful life exactly as the asset card computes them on
// saving, so the columns 资产原值 and 资产残值 of a file are not read.
//
// Every row is checked before anything is written: the asset number present,
// at most 50 bytes, not yet stored and not repeated in the file; texts within
// their columns' byte limits; quantity and useful life whole numbers of at
// least 1; unit price a number of at least 0; residual rate a number from 0
// to 100; dates real calendar dates; the category an existing one; the
// method "平均年限法" or "年数总和法"; scrapped "是" or "否". When any row is
// refused nothing is imported and the window lists every refused row with
// its spreadsheet row number and reasons. Otherwise all rows are inserted in
// one transaction and committed, with every category they use held stored
// (fa::lock_category) from before the first insert to the commit: a category
// another user renamed or deleted after the check refuses its rows then. A
// failing statement or commit rolls back everything, and the database's own
// message is never shown.
#pragma once

#include <string>
#include <vector>

#include "host/spreadsheet/import_cells.h"
#include "runtime/core/controls.h"
#include "runtime/core/window.h"

namespace host {

class w_import : public rt::Window {
 public:
  // One column of the asset import: the headers that name it (the first is
  // the one reasons use) and how its cells are checked.
  struct AssetColumn {
    const char* column;
    std::vector<const char*> headers;
    import::CellKind kind;
    int max_bytes;
    bool required;
  };
  static const std::vector<AssetColumn>& asset_columns();

  w_import();

  rt::StaticText* st_help = nullptr;
  rt::StaticText* st_file = nullptr;
  rt::SingleLineEdit* sle_file = nullptr;
  rt::CommandButton* cb_browse = nullptr;
  rt::CommandButton* cb_import = nullptr;
  rt::CommandButton* cb_close = nullptr;
  rt::MultiLineEdit* mle_report = nullptr;

  const std::string& kind() const { return kind_; }

  // Imports the assets of the file: the number of assets imported, or -1
  // when the file or a row was refused or the database failed (the user has
  // been told, and the report lists refused rows).
  long wf_import(const std::string& path);

 private:
  void on_open();
  void choose_file();
  // Lists the refused rows in the report and tells that nothing was imported.
  long refuse_rows(const std::vector<std::string>& problems);

  std::string kind_;
};

}  // namespace host
