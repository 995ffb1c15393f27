// The layout service `gnv_vrkri_manager`: each user's saved layout of a data
// view (where its columns and objects sit, how wide and high they are, which
// are shown), applied to a control on request.
//
// Layouts live in the program folder, one file per user:
// "<gs_path>layout/<user>.ini" (the user id made safe as a file name), one
// section per data-view definition, keys "<object>.<attribute>" for the
// attributes x, y, width, height (layout units) and visible (0 or 1). Only
// whole numbers are ever written into the view, each through the engine's
// attribute setter, so a damaged file cannot modify anything else. The
// column settings window saves with of_save_customization_user; whatever it
// can be opened on applies the layout when it opens (the sheets' lists at
// ue_open, the entry forms when constructed), as do the print sheets.
#pragma once

#include <string>

#include "runtime/dataview/dataview.h"

namespace host {

class n_cst_vrkri_manager {
 public:
  // Applies the user's saved layout of the control's definition: 1 when a
  // layout was applied, 0 when none is saved, -1 for a control without a
  // definition or an empty user id.
  int of_apply_customization_user(rt::DataView& control, const std::string& userid);
  int of_apply_customization_user(rt::DataView* control, const std::string& userid);
  // Saves the control's present layout for the user, replacing the earlier
  // one of that definition. 1, or -1 when it cannot be written.
  int of_save_customization_user(const rt::DataView& control, const std::string& userid);
  // Forgets the user's layout of that definition. 1, or 0 when there was none.
  int of_reset_customization_user(const std::string& data_object, const std::string& userid);

  // The file holding a user's layouts.
  static std::string layout_file(const std::string& userid);
};

extern n_cst_vrkri_manager gnv_vrkri_manager;

}  // namespace host
