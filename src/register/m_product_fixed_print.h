// The print menu `m_product_fixed_print`: the popup of the register's toolbar
// item "打印".
//
// Its items print for the current row of a sheet's list: "打印选中行标签"
// posts `ue_print_label_one` and "打印选中资产信息档案" posts `ue_print_one` to
// the sheet registered under the menu's key, looked up anew on every click; a
// click with no such sheet does nothing. The item "打印所有标签" is created
// hidden and nothing shows it, so all labels are never offered. The items
// name their pictures in the host's picture library, which the menu service
// resolves before the popup.
#pragma once

#include <string>

#include "runtime/core/menu.h"

namespace asset_register {

class m_product_fixed_print : public rt::Menu {
 public:
  // `sheet_key`: the registry key of the sheet the items post to.
  explicit m_product_fixed_print(std::string sheet_key = "固定资产管理");

  rt::Menu* m_dwset = nullptr;          // 打印选中行标签
  rt::Menu* m_print_all_labels = nullptr;  // m_打印所有标签, never shown
  rt::Menu* m_print_asset_sheet = nullptr;  // m_打印选中资产信息档案

 private:
  // Posts `event` to the registered sheet, if one is registered.
  void post_to_sheet(const char* event) const;

  std::string sheet_key_;
};

}  // namespace asset_register
