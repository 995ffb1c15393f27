// d_pic_big: the register sheet's photo panel.
//
// A form without a table: the sheet inserts its one row at start-up and shows
// a photo by giving the picture `p_1` a file name through Modify. The picture
// has no file of its own, so the panel stays blank until the first row of the
// list is selected. The single external column only gives the row a place to
// exist; nothing reads or writes it.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_pic_big() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_pic_big";
    d.style = Style::FreeForm;
    d.bands = {.detail = 1150};
    d.columns = {
        char_column("pic", 10).hidden(),
    };
    d.objects = {
        picture("p_1").at(9, 8, 1330, 1130),
    };
    return d;
  }();
  return def;
}

}  // namespace dataviews
