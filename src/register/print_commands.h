// The print commands of the asset lists: the print menu and what its items
// print, for the current row of a sheet's list `dw_1`.
//
// Both prints work on hidden print views of the list's sheet, which the sheet
// creates with add_print_view: "dw_print_label_one" on
// d_product_fixed_print_label_one (the QR label) and "dw_print_one" on
// d_product_fixed_print (the asset information sheet). Each print prepares
// its view again from scratch (layout, rows, picture or company line and
// masks) and hands the view itself to the host's print preview, which shows,
// prints and saves it as PDF.
//
// The label's QR code is written by the label library's `Make` into
// gs_path + "photo/<number>.bmp" (the number made safe as a file name; the
// folder is created when missing) before the preview opens; the file stays
// for the next print of that asset to overwrite.
#pragma once

#include <string>

#include "runtime/core/window.h"
#include "runtime/dataview/datawindow.h"

namespace asset_register {

// Messages, byte for byte.
inline constexpr const char* kNoRowToPrint = "请选中要打印的行";

// `ue_print`: pops the print menu `m_product_fixed_print` at the frame's
// pointer; its items post their events to the sheet registered under
// `sheet_key`. The menu is released when the popup has closed.
void show_print_menu(rt::Window& sheet, const char* sheet_key);
// `ue_print_label_one`: the QR label of the list's current asset. 1 when the
// preview was opened, -1 when there is no current row (the user is told).
int print_label_one(rt::DataWindow& list);
// `ue_print_one`: the information sheet of the list's current asset, with one
// block per accessory when it has any. 1 or -1 as above.
int print_one(rt::DataWindow& list);

// A hidden print view of a sheet, for the sheet's constructor: its own
// `constructor` hides it and binds it to sqlca.
rt::DataWindow* add_print_view(rt::Window& sheet, std::string name, std::string data_object);

}  // namespace asset_register
