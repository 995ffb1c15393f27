// Registration of the asset register (see register.h).
#include "register/register.h"

#include "dataviews/dataviews.h"
#include "host/frame/class_registry.h"
#include "register/w_product_fixed.h"

namespace asset_register {

void register_windows() {
  dataviews::register_all();
  host::register_window_class<w_product_fixed>("w_product_fixed");
}

}  // namespace asset_register
