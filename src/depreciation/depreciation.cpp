// Registration of the depreciation statistics sheet (see depreciation.h).
#include "depreciation/depreciation.h"

#include "dataviews/dataviews.h"
#include "depreciation/w_product_fixed_report_old.h"
#include "host/frame/class_registry.h"

namespace depreciation {

void register_windows() {
  dataviews::register_all();
  host::register_window_class<w_product_fixed_report_old>("w_product_fixed_report_old");
}

}  // namespace depreciation
