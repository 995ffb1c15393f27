// The window ancestor `w_windows_ancestor`: every window of the module that
// is not a sheet (the asset card, the record windows, the category window,
// the picker) is built on it.
//
// It makes the window a response window (modal: its opener waits until it
// closes). Its handlers run before the window's own: `open` fills
// i_st_purview with the current user's rights for this window (rights.h:
// "新增", "修改", "删除" and any other right the table names, each "Y" or
// "N"); `closequery` allows the close; `ue_color_change` paints the window's
// background. The window's controls are built and freed by the C++
// constructor and destructor, which are its `create` and `destroy`.
// `editflag` is kept for the windows that set it ("0" at creation); the
// ancestor itself asks nothing when it is "1".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/frame/rights.h"
#include "runtime/core/window.h"

namespace host {

class w_windows_ancestor : public rt::Window {
 public:
  w_windows_ancestor();

  std::vector<st_windows_purview> i_st_purview;
  std::string editflag = "0";

  // Whether the current user holds the right on this window.
  bool wf_find_purview(std::string_view right) const;
};

}  // namespace host
