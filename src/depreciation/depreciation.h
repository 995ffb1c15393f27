// The depreciation statistics subsystem's entry for the program: makes the
// sheet `w_product_fixed_report_old` known by class name, so that the host
// opens it in its tab strip under "折旧统计" at start and from the menu.
#pragma once

namespace depreciation {

// Registers w_product_fixed_report_old with the host's window factory, and
// the data-view definitions it uses. May be called any number of times.
void register_windows();

}  // namespace depreciation
