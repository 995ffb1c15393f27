// The depreciation statistics sheet `w_product_fixed_report_old` ("折旧统计"):
// every asset with its cost, residual value and useful life, and five figures
// computed on every query (months and years in use, this month's
// depreciation, net value, accumulated depreciation), with totals, a search
// by number, name or serial number, printing and export.
//
// What it keeps true:
// - The list is read-only and its figures are for display: a query retrieves
//   the rows and then always runs the calculation (cb_4, invisible), so the
//   figures and totals on screen are those of today for the rows shown. The
//   figures are never written to the table; `sort` is the only column the
//   list can store, and only ue_save stores it.
// - Every query starts from the SELECT kept at start-up (`ls_sql`), so
//   conditions never pile up; the search text reaches the database only as a
//   bound value.
// - The sheet shares the register's ancestor and carries the register's
//   commands (new, edit, delete, manual order, help, barcode printing) for
//   when the host raises them here; deleting and storing the order are the
//   register's own commands, called on this sheet's list. Those that change
//   the list end with a fresh query.
// - The asset card is opened by class name with `ls_product`; it works on the
//   register's list, so what it saves shows here at the next query.
//
// The event scripts are the member functions below, one per event, each in
// the order of its steps; the constructor builds the controls and wires the
// events to them. The host raises ue_open once after creating the sheet.
#pragma once

#include <string>

#include "host/frame/u_sheet_ancestor_toolbar_onedw.h"
#include "runtime/core/controls.h"
#include "runtime/values/value.h"
#include "shared/str_product.h"

namespace depreciation {

// The key under which the host registers the sheet.
inline constexpr const char* kSheetKey = "折旧统计";

class w_product_fixed_report_old : public host::u_sheet_ancestor_toolbar_onedw {
 public:
  w_product_fixed_report_old();

  rt::CommandButton* cb_4 = nullptr;  // "计算": the calculation, never shown

  // Instance variables.
  long currow = 0;          // set to 1 by every query
  long row_count = 0;       // the rows of the last query
  fa::str_product ls_product;  // the asset card's parameter
  std::string ls_sort;      // a new asset's category; nothing here sets it

  // Event scripts: list and query.
  void dw_1_constructor();
  void ue_open();
  void cb_1_clicked();  // the query
  void cb_4_clicked();  // the calculation
  void ue_print();

  // Event scripts: the list's mouse events.
  void dw_1_clicked(long row);
  void dw_1_doubleclicked(long row);
  void dw_1_rbuttondown(long row);

  // Event scripts carried over from the register.
  void ue_new();
  void ue_edit();
  void ue_delete();
  void ue_save();
  void ue_sort();
  void ue_sortup();
  void ue_sortdown();
  void ue_help();
  void ue_barcode();

 private:
  // The asset number of a row, or null when the row has none worth opening
  // (null, or blanks only).
  rt::Value asset_number(long row) const;
  // Opens the asset card on `number` when the asset still exists; otherwise
  // says so and queries again.
  void edit_asset(const std::string& number);
  // Runs the query as the query button does.
  void requery();
};

}  // namespace depreciation
