// Registration of the category windows (see categories.h).
#include "categories/categories.h"

#include "categories/w_product_sort_fixed.h"
#include "categories/w_product_sortlist_fixed.h"
#include "dataviews/dataviews.h"
#include "host/frame/class_registry.h"

namespace categories {

void register_windows() {
  dataviews::register_all();
  // The string must match the name open_category_window asks the host for.
  host::register_window_class<w_product_sort_fixed>("w_product_sort_fixed");
  host::register_window_class<w_product_sortlist_fixed>("w_product_sortlist_fixed");
}

int open_category_window() {
  // Registering again on every open costs nothing, since register_windows may run any number of
  // times, and it makes sure the class name below is known to the host.
  register_windows();
  return host::open_window_by_name("w_product_sort_fixed");
}

}  // namespace categories
