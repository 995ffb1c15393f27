// The module's data-view definitions, one function each, and their registration.
//
// Each function builds its definition once (columns, SELECT, update rules,
// edit styles, labels and layout) and hands out the same object from then on.
// Screens switch a control to a definition by name (`DataObject = "d_x"`), so
// every definition must be registered before the first screen opens:
// `dataviews::register_all()` does that and may be called any number of times.
// Nothing here runs SQL or keeps state beyond the built definitions.
#pragma once

#include <string>
#include <vector>

#include "runtime/dataview/definition.h"

namespace dataviews {

// Register sheet: the asset list, the category-filter store, the photo panel.
const rt::DwDefinition& d_product_fixed();
const rt::DwDefinition& d_temp_sort();
const rt::DwDefinition& d_pic_big();

// QR labels and the asset information sheet.
const rt::DwDefinition& d_product_fixed_print_label_one();
const rt::DwDefinition& d_product_fixed_print_label_all();
const rt::DwDefinition& d_product_fixed_print();
const rt::DwDefinition& d_product_fixed_print_append();
const rt::DwDefinition& d_product_fixed_print_all();

// Asset card form and the asset header of the record windows.
const rt::DwDefinition& d_product_fixedadd();
const rt::DwDefinition& d_product_fixed_info();

// Sub-record lists of the pane and the record entry forms.
const rt::DwDefinition& d_product_fixed_append();
const rt::DwDefinition& d_product_fixed_files();
const rt::DwDefinition& d_product_fixed_change();
const rt::DwDefinition& d_product_fixed_repair();
const rt::DwDefinition& d_product_fixed_borrow();
const rt::DwDefinition& d_product_fixed_append_add();
const rt::DwDefinition& d_product_fixed_files_add();
const rt::DwDefinition& d_product_fixed_change_add();
const rt::DwDefinition& d_product_fixed_repair_add();
const rt::DwDefinition& d_product_fixed_borrow_add();

// Categories.
const rt::DwDefinition& d_product_sort_fixed();
const rt::DwDefinition& d_product_sort_fixedlist();

// Depreciation statistics list.
const rt::DwDefinition& d_product_fixed_report_old();

// The host's lookup lists behind the drop-downs.
const rt::DwDefinition& d_department_list();
const rt::DwDefinition& d_employee_listdownall();
const rt::DwDefinition& d_product_brandlist();
const rt::DwDefinition& d_product_intlist();

// Registers every definition above with the engine's registry by its name.
void register_all();

// The names that register_all() registers, in the order above.
std::vector<std::string> all_names();

}  // namespace dataviews
