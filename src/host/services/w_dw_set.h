// The column settings window `w_dw_set`: opened with OpenWithParm and a
// data-view control, it lets the user show or hide the control's columns and
// set their widths, and keeps the choice for the current user.
//
// Its grid `dw_cols` lists the columns placed in the control's layout, one
// row each: the header label (or the column's name), a check box "显示" and
// the width in layout units. "确定" applies the settings to the control and
// saves the control's layout for gs_cuserid through gnv_vrkri_manager (not
// saved without a current user); "恢复默认" puts back the places, sizes and
// visibility of the control's definition and forgets the saved layout;
// "取消" (Esc) changes nothing. The window works on the caller's control
// itself.
#pragma once

#include <string>

#include "runtime/core/controls.h"
#include "runtime/dataview/datawindow.h"
#include "runtime/core/window.h"

namespace host {

class w_dw_set : public rt::Window {
 public:
  w_dw_set();

  rt::DataWindow* dw_cols = nullptr;  // columns: col_name, col_title, col_visible ("1"/"0"), col_width
  rt::CommandButton* cb_ok = nullptr;
  rt::CommandButton* cb_default = nullptr;
  rt::CommandButton* cb_cancel = nullptr;

  // The control being set, or null once it has gone.
  rt::DataView* control() const;

  // Applies the grid's rows to the control and saves them for the current
  // user: 1, or -1 when a width is not a positive whole number (nothing is
  // then changed) or the control has gone.
  int wf_apply();
  // Gives the control its definition's places, sizes and visibility again and
  // forgets the user's saved layout of it: 1, or -1 when the control has gone
  // or has no registered definition.
  int wf_default();

 private:
  void on_open();
  void fill();

  rt::ObjectRef<rt::Object> view_;
};

}  // namespace host
