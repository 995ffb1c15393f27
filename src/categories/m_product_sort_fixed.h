// The category window's popup menu `m_product_sort_fixed`: "新增类别",
// "修改类别" and "删除类别", shown by a right-click on a tree item.
//
// The menu has no logic of its own: each entry presses the matching button of
// the open category window (cb_1, cb_2, cb_3), so a command behaves the same
// from the menu and from the button row. The window decides which entries are
// enabled before it shows the menu.
#pragma once

#include "runtime/core/menu.h"

namespace categories {

class m_product_sort_fixed : public rt::Menu {
 public:
  m_product_sort_fixed();

  rt::Menu* m_1 = nullptr;  // 新增类别
  rt::Menu* m_2 = nullptr;  // 修改类别
  rt::Menu* m_3 = nullptr;  // 删除类别

  // Event scripts of the entries.
  void m_1_clicked();
  void m_2_clicked();
  void m_3_clicked();
};

}  // namespace categories
