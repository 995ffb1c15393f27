// Registration of the module's data-view definitions with the engine.
//
// The registry keeps factories, so registering builds nothing: a definition is
// built the first time a store or control asks for it by name. Registering
// again replaces each entry with the same factory, so callers need not track
// whether it already ran.
#include "dataviews/dataviews.h"

#include <iterator>

namespace dataviews {

namespace {

struct Entry {
  const char* name;
  rt::dw::DefinitionFactory factory;
};

constexpr Entry kDefinitions[] = {
    {"d_product_fixed", &d_product_fixed},
    {"d_temp_sort", &d_temp_sort},
    {"d_pic_big", &d_pic_big},
    {"d_product_fixed_print_label_one", &d_product_fixed_print_label_one},
    {"d_product_fixed_print_label_all", &d_product_fixed_print_label_all},
    {"d_product_fixed_print", &d_product_fixed_print},
    {"d_product_fixed_print_append", &d_product_fixed_print_append},
    {"d_product_fixed_print_all", &d_product_fixed_print_all},
    {"d_product_fixedadd", &d_product_fixedadd},
    {"d_product_fixed_info", &d_product_fixed_info},
    {"d_product_fixed_append", &d_product_fixed_append},
    {"d_product_fixed_files", &d_product_fixed_files},
    {"d_product_fixed_change", &d_product_fixed_change},
    {"d_product_fixed_repair", &d_product_fixed_repair},
    {"d_product_fixed_borrow", &d_product_fixed_borrow},
    {"d_product_fixed_append_add", &d_product_fixed_append_add},
    {"d_product_fixed_files_add", &d_product_fixed_files_add},
    {"d_product_fixed_change_add", &d_product_fixed_change_add},
    {"d_product_fixed_repair_add", &d_product_fixed_repair_add},
    {"d_product_fixed_borrow_add", &d_product_fixed_borrow_add},
    {"d_product_sort_fixed", &d_product_sort_fixed},
    {"d_product_sort_fixedlist", &d_product_sort_fixedlist},
    {"d_product_fixed_report_old", &d_product_fixed_report_old},
    {"d_department_list", &d_department_list},
    {"d_employee_listdownall", &d_employee_listdownall},
    {"d_product_brandlist", &d_product_brandlist},
    {"d_product_intlist", &d_product_intlist},
};

}  // namespace

void register_all() {
  for (const auto& e : kDefinitions) rt::dw::register_definition(e.name, e.factory);
}

std::vector<std::string> all_names() {
  std::vector<std::string> names;
  names.reserve(std::size(kDefinitions));
  for (const auto& e : kDefinitions) names.emplace_back(e.name);
  return names;
}

}  // namespace dataviews
