// What an asset's QR label carries: the text of its code and the file of its
// bitmap. Pure builders; print_commands.cpp writes and prints.
//
// The text is read from a row of a list as the list holds it (never re-read
// from the database): "资产编号:" and the number, then one line per further
// field that holds a value, each a label ending in an ASCII colon followed at
// once by the value, lines joined by a single line feed, none before the
// first or after the last. The QR writer gets it as GBK bytes, so its length
// counts a Chinese character as two.
#pragma once

#include <string>
#include <string_view>

#include "runtime/dataview/dataview.h"

namespace asset_register {

// The label text of `row` of `list` (UTF-8), in the order of the code's lines.
std::string qr_label_text(const rt::DataView& list, long row);

// The bitmap file of an asset's code: gs_path + "photo/" + the number's file
// name (host::asset_file_name) + ".bmp". One file per asset number, and no
// two numbers share one.
std::string qr_bitmap_folder();
std::string qr_bitmap_path(std::string_view asset_number);

}  // namespace asset_register
