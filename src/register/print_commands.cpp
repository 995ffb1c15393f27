// The print commands (see print_commands.h). Printing is not there yet: the
// commands do nothing.
#include "register/print_commands.h"

namespace asset_register {

void show_print_menu(rt::Window&, const char*) {}
int print_label_one(rt::DataWindow&) { return 0; }
int print_one(rt::DataWindow&) { return 0; }

}  // namespace asset_register
