// Registration of the asset card's windows by class name.
#pragma once

namespace card {

void register_windows();

}  // namespace card
