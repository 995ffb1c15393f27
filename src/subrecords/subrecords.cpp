// Registration of the record windows (see subrecords.h).
#include "subrecords/subrecords.h"

#include "dataviews/dataviews.h"
#include "host/frame/class_registry.h"
#include "subrecords/w_product_fixed_append_add.h"
#include "subrecords/w_product_fixed_borrow_add.h"
#include "subrecords/w_product_fixed_borrow_back.h"
#include "subrecords/w_product_fixed_change_add.h"
#include "subrecords/w_product_fixed_files_add.h"
#include "subrecords/w_product_fixed_repair_add.h"

namespace subrecords {

// The data-view definitions are registered before the window classes that use them. Each class is
// registered under its own class name, the string by which the pane opens it.
void register_windows() {
  dataviews::register_all();
  host::register_window_class<w_product_fixed_append_add>("w_product_fixed_append_add");
  host::register_window_class<w_product_fixed_files_add>("w_product_fixed_files_add");
  host::register_window_class<w_product_fixed_change_add>("w_product_fixed_change_add");
  host::register_window_class<w_product_fixed_repair_add>("w_product_fixed_repair_add");
  host::register_window_class<w_product_fixed_borrow_add>("w_product_fixed_borrow_add");
  host::register_window_class<w_product_fixed_borrow_back>("w_product_fixed_borrow_back");
}

}  // namespace subrecords
