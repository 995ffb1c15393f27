// Registration of the asset card's windows by class name: the card
// `w_product_fixedadd`, which the sheets open with a fa::str_product, and the
// number change `w_product_fixedid_modi`.
#pragma once

namespace card {

void register_windows();

}  // namespace card
