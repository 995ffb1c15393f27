// The asset list's popup menu (see m_product_fixed.h).
#include "register/m_product_fixed.h"

#include "host/frame/w_main.h"
#include "register/w_product_fixed.h"

namespace asset_register {

// Adds the single item and binds its clicked event to m_dwset_clicked; the handler captures this,
// so it is valid only while this menu object exists.
m_product_fixed::m_product_fixed() {
  set_class_name("m_product_fixed");
  m_dwset = add_item("m_dwset", "表格设置");
  m_dwset->Tag = "id=90";
  m_dwset->ToolbarItemName = "ruvazuzed.dll:90";
  m_dwset->on("clicked", [this] { m_dwset_clicked(); });
}

void m_product_fixed::m_dwset_clicked() {
  rt::Window* sheet = host::find_sheet(kSheetKey);
  // No open register sheet means the click is silently ignored.
  if (sheet == nullptr) return;
  sheet->PostEvent("ue_dwset");
}

}  // namespace asset_register
