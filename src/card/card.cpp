// Registration of the asset card's windows (see card.h).
#include "card/card.h"

#include "dataviews/dataviews.h"

namespace card {

void register_windows() { dataviews::register_all(); }

}  // namespace card
