// The depreciation statistics sheet: controls and start-up, the query and the
// calculation it ends with, printing, the list's mouse events and popup
// menu, and the events carried over from the register (see
// w_product_fixed_report_old.h).
#include "depreciation/w_product_fixed_report_old.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "depreciation/depreciation_figures.h"
#include "depreciation/m_product_fixed_old.h"
#include "host/frame/class_registry.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/w_main.h"
#include "host/services/menus.h"
#include "host/services/w_dw_print_preview.h"
#include "register/asset_list_commands.h"
#include "runtime/builtins/builtins.h"
#include "runtime/core/application.h"
#include "runtime/core/ui.h"
#include "runtime/core/window.h"
#include "shared/asset_rules.h"

namespace depreciation {

namespace {

using host::sqlca;

// Messages of the sheet, byte for byte.
constexpr const char* kNoBarcodePrinting = "本程序不含条码打印功能";

// The help topic: the register's, also on this sheet.
constexpr const char* kHelpTopic = "固定资产管理";

// The barcode printing sheet of the host.
constexpr const char* kBarcodeKey = "条码打印";
constexpr const char* kBarcodeClass = "w_barcodeprint";
constexpr const char* kBarcodePicture = "ruvazuzed.dll:171";

constexpr const char* kSearchCondition = " and (p_id like ? or p_name like ? or p_sn like ?)";

// The columns the calculation reads and writes, found once per run. A row is
// read in one pass and written in one, so each set is kept in column order;
// the cells go through vectors kept from row to row.
class FigureColumns {
 public:
  explicit FigureColumns(const rt::DataView& dw)
      : reads_(in_order(dw, {"p_oldtype", "p_usedate", "p_maxyear", "p_total", "p_oldtotal", "p_monthrate"})),
        writes_(in_order(dw, {"p_usemounth", "p_useyear", "p_mounthold", "p_mounthworth", "p_allold"})) {}

  // The method text of a row and what the calculation reads of it.
  std::pair<rt::Value, AssetTerms> read(const rt::DataView& dw, long row) {
    dw.GetItems(row, reads_.columns, read_);
    auto take = [&](int role) { return std::move(read_[reads_.slot[role]]); };
    rt::Value oldtype = take(0);
    return {std::move(oldtype), AssetTerms{take(1), take(2), take(3), take(4), take(5)}};
  }

  // The five figures as cells of the row, in column order.
  const std::vector<std::pair<int, rt::Value>>& cells(Figures f) {
    rt::Value by_role[] = {std::move(f.usemounth), std::move(f.useyear), std::move(f.mounthold),
                           std::move(f.mounthworth), std::move(f.allold)};
    written_.clear();
    for (std::size_t i = 0; i < writes_.columns.size(); ++i)
      written_.emplace_back(writes_.columns[i], std::move(by_role[writes_.role[i]]));
    return written_;
  }

 private:
  // Columns by role (in the order named), sorted: `columns` in column order,
  // `slot[role]` where a role's column stands in it, `role[i]` the reverse.
  struct Ordered {
    std::vector<int> columns;
    std::vector<std::size_t> slot;
    std::vector<std::size_t> role;
  };
  static Ordered in_order(const rt::DataView& dw, std::initializer_list<const char*> names) {
    std::vector<std::pair<int, std::size_t>> by_column;
    for (const char* name : names) by_column.emplace_back(dw.column_index(name), by_column.size());
    std::sort(by_column.begin(), by_column.end());
    Ordered o;
    o.slot.resize(by_column.size());
    for (std::size_t i = 0; i < by_column.size(); ++i) {
      o.columns.push_back(by_column[i].first);
      o.role.push_back(by_column[i].second);
      o.slot[by_column[i].second] = i;
    }
    return o;
  }

  Ordered reads_;
  Ordered writes_;
  std::vector<rt::Value> read_;
  std::vector<std::pair<int, rt::Value>> written_;
};

}  // namespace

// Creation --------------------------------------------------------------------------------------

w_product_fixed_report_old::w_product_fixed_report_old() {
  set_class_name("w_product_fixed_report_old");
  Tag = kSheetKey;
  Width = 2912;
  Height = 1856;

  uo_toolbar->X = 32;
  uo_toolbar->Width = 2853;
  dw_1->Move(32, 276);
  dw_1->Resize(2853, 1556);
  dw_1->DataObject = "d_product_fixed_report_old";
  st_1->Move(55, 180);
  st_1->Width = 590;
  st_1->Text = "请输入编号\\名称查找：";
  sle_id->Move(622, 160);
  sle_id->Width = 1586;
  cb_1->Move(2231, 160);
  cbx_powerfilter->Move(2944, 168);

  cb_4 = add_control<rt::CommandButton>("cb_4");
  cb_4->Text = "计算";
  cb_4->Move(558, 296);
  cb_4->Resize(457, 128);
  cb_4->TabOrder = 50;
  cb_4->FaceName = "Arial";
  cb_4->TextSize = 12;
  cb_4->Weight = 400;
  cb_4->on("constructor", [this] { cb_4->Visible = false; });
  cb_4->on("clicked", [this] { cb_4_clicked(); });

  dw_1->on("constructor", [this] { dw_1_constructor(); });
  dw_1->on("clicked", [this](const rt::EventArgs& a) { dw_1_clicked(a.long_at(2)); });
  dw_1->on("doubleclicked", [this](const rt::EventArgs& a) { dw_1_doubleclicked(a.long_at(2)); });
  dw_1->on("rbuttondown", [this](const rt::EventArgs& a) { dw_1_rbuttondown(a.long_at(2)); });
  cb_1->on("clicked", [this] { cb_1_clicked(); });

  on("ue_open", [this] { ue_open(); });
  on("ue_print", [this] { ue_print(); });
  on("ue_new", [this] { ue_new(); });
  on("ue_edit", [this] { ue_edit(); });
  on("ue_delete", [this] { ue_delete(); });
  on("ue_save", [this] { ue_save(); });
  on("ue_sort", [this] { ue_sort(); });
  on("ue_sortup", [this] { ue_sortup(); });
  on("ue_sortdown", [this] { ue_sortdown(); });
  on("ue_help", [this] { ue_help(); });
  on("ue_barcode", [this] { ue_barcode(); });
}

// Start-up ------------------------------------------------------------------------------------

void w_product_fixed_report_old::dw_1_constructor() {
  for (const char* money : {"p_mounthworth", "p_total", "p_oldtotal"})
    dw_1->set_attribute(money, "editmask.mask", host::gs_totalnum);
  dw_1->set_attribute("p_oldrate", "editmask.mask", host::gs_qtynum);
  for (const char* money : {"p_allold", "p_mounthold"}) dw_1->set_attribute(money, "editmask.mask", host::gs_totalnum);
  for (const char* total : {"sumtotal", "sumoldtotal", "summounthworth", "sumallold", "summounthold"})
    dw_1->set_attribute(total, "format", host::gs_totalnum);
}

void w_product_fixed_report_old::ue_open() {
  wf_add_toolbar_item("打印", "ue_print", host::gs_ico + "print.ico", "", true);
  wf_add_toolbar_item("导出", "ue_export", host::gs_ico + "excel.ico", "", true);
  wf_add_toolbar_item("关闭", "ue_exit", host::gs_ico + "close.ico", "", true);
  wf_toolbar_init();

  ls_sql = dw_1->GetSQLSelect();
  if (host::gs_fast == "1") requery();
}

// The query and the calculation -----------------------------------------------------------------

void w_product_fixed_report_old::requery() { cb_1->TriggerEvent("clicked"); }

void w_product_fixed_report_old::cb_1_clicked() {
  const std::string search = rt::Trim(sle_id->of_gettext());

  std::string sql = ls_sql + " where 1 = 1";
  if (!search.empty()) sql += kSearchCondition;
  sql += fa::kAssetListOrder;
  if (dw_1->SetSQLSelect(sql) != 1) return;
  // One pattern for the three comparisons; an empty or failed result is
  // simply an empty list.
  if (search.empty()) dw_1->Retrieve();
  else dw_1->Retrieve("%" + search + "%");

  dw_1->SelectRow(0, false);
  dw_1->SelectRow(1, true);
  dw_1->ScrollToRow(1);
  dw_1->SetFocus();
  currow = 1;
  row_count = dw_1->RowCount();

  cb_4->TriggerEvent("clicked");
}

void w_product_fixed_report_old::cb_4_clicked() {
  const long rows = dw_1->RowCount();
  if (rows < 1) return;
  // One day for the whole run.
  const std::optional<YearMonth> today = month_of(rt::Value(host::f_getdate()));
  if (!today) return;
  const int places = static_cast<int>(host::gst_num.d_total);

  FigureColumns columns(*dw_1);
  for (long row = 1; row <= rows; ++row) {
    const auto [oldtype, asset] = columns.read(*dw_1, row);
    const std::optional<Method> method = method_of(oldtype);
    if (!method) continue;  // any other method: the row stays as read
    // The five figures of the row in one write; a write the list refuses
    // ends the run at this row.
    if (dw_1->SetItems(row, columns.cells(compute_figures(*method, asset, *today, places))) != 1) return;
  }
}

void w_product_fixed_report_old::ue_print() {
  rt::OpenWithParm<host::w_dw_print_preview>(rt::Parm(static_cast<rt::Object&>(*dw_1)));
}

// The list's mouse events ------------------------------------------------------------------------

void w_product_fixed_report_old::dw_1_clicked(long row) {
  if (row <= 0) return;
  dw_1->SelectRow(0, false);
  dw_1->SelectRow(row, true);
  dw_1->ScrollToRow(row);
}

rt::Value w_product_fixed_report_old::asset_number(long row) const {
  const rt::Value number = dw_1->GetItemString(row, "p_id");
  if (number.is_null() || rt::Trim(number.to_text()).empty()) return {};
  return number;
}

void w_product_fixed_report_old::dw_1_doubleclicked(long row) {
  if (row <= 0) return;
  const rt::Value number = asset_number(row);
  if (number.is_null()) return;
  edit_asset(number.text());
}

void w_product_fixed_report_old::edit_asset(const std::string& number) {
  // A failed count leaves 0: the asset is then taken as gone.
  rt::Value count(0L);
  sqlca.SelectInto("select count(1) from Product_fixed where p_id = ?", {number}, {&count});
  if (count == rt::Value(0L)) {
    host::f_showinfo(fa::kAssetGone);
    requery();
    return;
  }
  ls_product.flag = number;
  host::open_window_by_name("w_product_fixedadd", rt::Parm(ls_product));
}

void w_product_fixed_report_old::dw_1_rbuttondown(long row) {
  // Below the last row, row 0 highlights every row.
  dw_1->SelectRow(0, false);
  dw_1->SelectRow(row, true);
  dw_1->ScrollToRow(row);

  const std::unique_ptr<m_product_fixed_old> menu = rt::create<m_product_fixed_old>();
  host::popup_at_frame_pointer(*menu, *this);
}

// Events carried over from the register ------------------------------------------------------------

void w_product_fixed_report_old::ue_new() {
  ls_product.flag = "new";
  ls_product.p_sort = rt::Value(ls_sort);
  host::open_window_by_name("w_product_fixedadd", rt::Parm(ls_product));
}

void w_product_fixed_report_old::ue_edit() {
  if (dw_1->RowCount() < 1) return;
  const rt::Value number = asset_number(dw_1->GetRow());
  if (number.is_null()) return;
  edit_asset(number.text());
}

void w_product_fixed_report_old::ue_delete() {
  if (asset_register::delete_current_asset(*dw_1) == asset_register::DeleteOutcome::kDeleted) requery();
}

void w_product_fixed_report_old::ue_save() {
  if (asset_register::save_list_order(*dw_1) != asset_register::SaveOrderOutcome::kSaved) return;
  asset_register::set_ordering_mode(*this, false);
  requery();
}

// The ordering mode's toolbar items are the register's: this toolbar has none
// of them, so entering the mode shows nothing here.
void w_product_fixed_report_old::ue_sort() { asset_register::start_ordering(*this, *dw_1); }

void w_product_fixed_report_old::ue_sortup() {
  asset_register::move_highlighted_row(*dw_1, asset_register::MoveDirection::kUp);
}

void w_product_fixed_report_old::ue_sortdown() {
  asset_register::move_highlighted_row(*dw_1, asset_register::MoveDirection::kDown);
}

void w_product_fixed_report_old::ue_help() {
  if (host::gs_isshowhelp == "1") {
    const std::unique_ptr<host::m_help> menu = rt::create<host::m_help>();
    menu->is_window = kHelpTopic;
    menu->m_video->Visible = false;
    host::popup_at_frame_pointer(*menu, *this);
    return;
  }
  host::f_openhelp(kHelpTopic);
}

void w_product_fixed_report_old::ue_barcode() {
  host::MainWindow* main = host::w_main.get();
  if (main == nullptr) return;
  host::n_cst_tabstrip_struct& registry = main->u_tabstrip->inv_struct;
  if (registry.of_find_item("BY_KEY", kBarcodeKey)) {
    registry.of_select_item(kBarcodeKey);
    main->u_tabstrip->TriggerEvent("ue_draw");
    return;
  }
  // The host's barcode printing is not part of this program: its class is
  // not registered, and the user hears so once instead of nothing happening.
  if (main->wf_open_sheet(kBarcodeClass, kBarcodeKey, kBarcodeKey, kBarcodePicture, "") == nullptr)
    host::f_showinfo(kNoBarcodePrinting);
}

}  // namespace depreciation
