// Registration of the module's screens (see modules.h).
#include "app/modules.h"

#include "card/card.h"
#include "categories/categories.h"
#include "depreciation/depreciation.h"
#include "host/frame/w_main.h"
#include "register/register.h"
#include "subrecords/subrecords.h"

namespace app {

namespace {

// The sheets the host opens at start, under the keys the module looks them
// up by.
struct StartSheet {
  const char* window_class;
  const char* key;
};
constexpr StartSheet kStartSheets[] = {
    {"w_product_fixed", "固定资产管理"},
    {"w_product_fixed_report_old", "折旧统计"},
};

}  // namespace

void register_modules() {
  // One line per subsystem, each registering its window classes.
  categories::register_windows();
  card::register_windows();
  subrecords::register_windows();
  asset_register::register_windows();
  depreciation::register_windows();

  for (const StartSheet& sheet : kStartSheets)
    if (host::window_class_registered(sheet.window_class))
      host::register_menu_entry({kModuleMenuText, sheet.key, sheet.window_class, sheet.key});
  if (host::window_class_registered("w_product_sort_fixed"))
    host::register_menu_entry({kModuleMenuText, categories::kMenuText, "w_product_sort_fixed", ""});
}

int open_start_sheets(host::MainWindow& main) {
  int opened = 0;
  const char* first = nullptr;
  for (const StartSheet& sheet : kStartSheets)
    if (host::window_class_registered(sheet.window_class) &&
        main.wf_open_sheet(sheet.window_class, sheet.key, sheet.key) != nullptr) {
      if (first == nullptr) first = sheet.key;
      ++opened;
    }
  // The register is the screen a user starts from; the sheets opened after
  // it wait in their tabs.
  if (first != nullptr && main.u_tabstrip != nullptr) main.u_tabstrip->inv_struct.of_select_item(first);
  return opened;
}

}  // namespace app
