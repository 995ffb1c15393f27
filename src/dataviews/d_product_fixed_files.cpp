// d_product_fixed_files: the document list on the sub-record pane.
//
// A read-only grid of one asset's document records, newest first. The
// document's content never travels with the list; the path travels without a
// cell. The remark is declared 50 bytes wide here although the table keeps
// 255, as the list always has. Nothing updates through the list.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_files() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_files";
    d.style = Style::Grid;
    d.select =
        "select id, num, filepath, filename, filedate, saveperson, content "
        "from Product_fixed_files where num = :as_id order by id desc";
    d.arguments = {{"as_id", ArgType::String}};
    d.update_table = "Product_fixed_files";
    d.bands = {.header = 92, .detail = 84};
    d.columns = {
        long_column("id").key().identity(),
        char_column("num", 50),
        char_column("filepath", 255),
        char_column("filename", 255).at(164, 8, 900, 68),
        char_column("filedate", 10).at(1073, 8, 350, 68),
        char_column("saveperson", 50).at(1432, 8, 400, 68),
        char_column("content", 50).at(1841, 8, 900, 68),
    };
    parts::zebra_rows(d);
    d.objects = {parts::row_number(68)};
    parts::column_headers(d, 8, {
        {"filename", "文件名"},
        {"filedate", "文件日期"},
        {"saveperson", "保管人"},
        {"content", "备注"},
    });
    return d;
  }();
  return def;
}

}  // namespace dataviews
