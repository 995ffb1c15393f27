// The print menu (see m_product_fixed_print.h).
#include "register/m_product_fixed_print.h"

#include <utility>

#include "host/frame/w_main.h"

namespace asset_register {

namespace {

// Adds one item and names its picture number twice: as "id=<n>" in Tag and as "<library>:<n>" in
// ToolbarItemName.
rt::Menu* add_print_item(rt::Menu& menu, std::string name, std::string text, int picture) {
  rt::Menu* item = menu.add_item(std::move(name), std::move(text));
  item->Tag = "id=" + std::to_string(picture);
  item->ToolbarItemName = "ruvazuzed.dll:" + std::to_string(picture);
  return item;
}

}  // namespace

m_product_fixed_print::m_product_fixed_print(std::string sheet_key) : sheet_key_(std::move(sheet_key)) {
  set_class_name("m_product_fixed_print");
  m_dwset = add_print_item(*this, "m_dwset", "打印选中行标签", 133);
  m_print_all_labels = add_print_item(*this, "m_打印所有标签", "打印所有标签", 115);
  m_print_all_labels->Visible = false;
  m_print_asset_sheet = add_print_item(*this, "m_打印选中资产信息档案", "打印选中资产信息档案", 147);

  // Only these two items get click handlers. Each click looks the sheet up again, so a sheet
  // closed after the menu was built receives nothing.
  m_dwset->on("clicked", [this] { post_to_sheet("ue_print_label_one"); });
  m_print_asset_sheet->on("clicked", [this] { post_to_sheet("ue_print_one"); });
}

void m_product_fixed_print::post_to_sheet(const char* event) const {
  // When no sheet is registered under the key, the lookup gives null and the event is dropped
  // without a message.
  if (rt::Window* sheet = host::find_sheet(sheet_key_)) sheet->PostEvent(event);
}

}  // namespace asset_register
