// The category picker `w_product_sortlist_fixed` ("物资类别选择"): a modal
// window in which the asset card's user picks one category from the tree.
//
// It reads the categories afresh each time it opens and writes nothing. It
// answers the chosen category's name ("选择(&C)" after a click on an item, or
// a double-click on an item) or "cancel" — also when it is closed by its
// title bar or Esc, so the opener never finds an empty or stale answer.
#pragma once

#include <string>

#include "host/controls/host_controls.h"
#include "host/controls/uo_treeview.h"
#include "host/frame/w_windows_ancestor.h"
#include "runtime/core/controls.h"

namespace categories {

inline constexpr const char* kPickerCancel = "cancel";

class w_product_sortlist_fixed : public host::w_windows_ancestor {
 public:
  w_product_sortlist_fixed();

  // Controls, in the order the window creates them.
  rt::StaticText* st_1 = nullptr;      // "双击可选择"
  host::uo_treeview* tv_2 = nullptr;   // the category tree
  host::uo_xpbutton* cb_add = nullptr; // 选择(&C)
  host::uo_xpbutton* cb_2 = nullptr;   // 关闭(&E), the cancel button

  std::string ls_name;  // the category of the last click on an item
  std::string ls_id;    // the opener's parameter

  // Event scripts.
  void open_event();
  void ue_color_change(long al_new_bck_color);
  void tv_2_clicked(long handle);
  void tv_2_doubleclicked(long handle);
  void cb_add_clicked();
  void cb_2_clicked();
  void close_event();
};

}  // namespace categories
