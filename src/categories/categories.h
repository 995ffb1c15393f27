// The asset categories subsystem's entry for the program: makes its windows
// known by class name, so that the program's menu opens "资产类别设置"
// (`w_product_sort_fixed`) and other screens open the category picker
// (`w_product_sortlist_fixed`) without including this layer.
#pragma once

namespace categories {

// The menu text under which the program offers the category window.
inline constexpr const char* kMenuText = "资产类别设置";

// Registers w_product_sort_fixed and w_product_sortlist_fixed with the
// host's window factory, and the data-view definitions they use. May be
// called any number of times.
void register_windows();

// Opens the category window as the program's menu does: 1 once it has been
// shown (it is modal, so it has closed again when this returns), -1 when it
// could not open.
int open_category_window();

}  // namespace categories
