// The statistics list's popup menu (see m_product_fixed_old.h).
#include "depreciation/m_product_fixed_old.h"

#include "depreciation/w_product_fixed_report_old.h"
#include "host/frame/w_main.h"

namespace depreciation {

// The Tag and toolbar picture are set on the item that add_item returns, not on the menu, and the
// clicked handler captures this menu.
m_product_fixed_old::m_product_fixed_old() {
  set_class_name("m_product_fixed_old");
  Text = "m_product_fixed_old";
  m_dwset = add_item("m_dwset", "表格设置");
  m_dwset->Tag = "id=90";
  m_dwset->ToolbarItemName = "ruvazuzed.dll:90";
  m_dwset->on("clicked", [this] { m_dwset_clicked(); });
}

// The sheet is looked up again on every click; no pointer is kept from construction.
void m_product_fixed_old::m_dwset_clicked() {
  if (rt::Window* sheet = host::find_sheet(kSheetKey)) sheet->PostEvent("ue_dwset");
}

}  // namespace depreciation
