// Registration of the asset card's windows (see card.h).
#include "card/card.h"

#include "card/w_product_fixedadd.h"
#include "card/w_product_fixedid_modi.h"
#include "dataviews/dataviews.h"
#include "host/frame/class_registry.h"

namespace card {

void register_windows() {
  dataviews::register_all();
  host::register_window_class<w_product_fixedadd>("w_product_fixedadd");
  host::register_window_class<w_product_fixedid_modi>("w_product_fixedid_modi");
}

}  // namespace card
