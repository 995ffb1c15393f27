// The statistics list's popup menu `m_product_fixed_old`: one item,
// "表格设置", which asks the statistics sheet for the column settings of its
// list.
//
// The item finds the sheet through the host's registry under "折旧统计",
// never through the list or window that popped it up, and posts the request:
// it runs after the popup has closed and its menu is gone. With no sheet
// under that key it does nothing.
#pragma once

#include "runtime/core/menu.h"

namespace depreciation {

class m_product_fixed_old : public rt::Menu {
 public:
  m_product_fixed_old();

  rt::Menu* m_dwset = nullptr;  // 表格设置

  void m_dwset_clicked();
};

}  // namespace depreciation
