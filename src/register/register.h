// Registration of the asset register's window classes by name.
#pragma once

namespace asset_register {

void register_windows();

}  // namespace asset_register
