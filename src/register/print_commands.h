// The print commands of the asset lists: the print menu and what its items
// print, for the current row of a sheet's list `dw_1`.
#pragma once

#include "runtime/core/window.h"
#include "runtime/dataview/datawindow.h"

namespace asset_register {

// `ue_print`: pops the print menu `m_product_fixed_print` at the pointer; its
// items post their events to the sheet registered under `sheet_key`.
void show_print_menu(rt::Window& sheet, const char* sheet_key);
// `ue_print_label_one`: the QR label of the list's current asset.
int print_label_one(rt::DataWindow& list);
// `ue_print_one`: the information sheet of the list's current asset.
int print_one(rt::DataWindow& list);

}  // namespace asset_register
