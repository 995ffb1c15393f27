// The asset list's popup menu `m_product_fixed`: one item, "表格设置" (the
// list's column settings).
//
// The item reaches the register sheet only through the host's sheet registry
// under "固定资产管理", never through the list that opened the popup, and
// posts `ue_dwset` to it, which the sheet ancestor handles once the item's own
// event has ended. With no register sheet open it does nothing.
#pragma once

#include "runtime/core/menu.h"

namespace asset_register {

class m_product_fixed : public rt::Menu {
 public:
  m_product_fixed();

  rt::Menu* m_dwset = nullptr;  // 表格设置

  void m_dwset_clicked();
};

}  // namespace asset_register
