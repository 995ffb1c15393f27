// d_product_fixed_files_add: the document entry form of the documents window.
//
// One document record, written back by the database-generated key `id`. The
// document's bytes (`doc`) are not part of the form: the window keeps the
// chosen file's bytes and its save writes them after the form's row, in the
// same transaction; its open button reads them with a statement of its own. The user
// types only the remark and picks the custodian; the file buttons fill the
// name, path and type, and the date changes only through the date picker. The
// file type travels in an invisible field.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_files_add() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_files_add";
    d.style = Style::FreeForm;
    d.select =
        "select id, num, filepath, filename, filedate, saveperson, content, "
        "filetype from Product_fixed_files where Product_fixed_files.id = :id";
    d.arguments = {{"id", ArgType::Long}};
    d.update_table = "Product_fixed_files";
    d.bands = {.detail = 1180};

    d.columns = {
        long_column("id").key().identity(),
        parts::record_asset_number(),
        char_column("filepath", 255).at(393, 340, 1499, 80).tab(10).limit(255).display_only(),
        char_column("filename", 255).at(393, 52, 1499, 80).tab(20).limit(255).display_only(),
        char_column("filedate", 10).at(393, 196, 1499, 80).limit(10),
        char_column("saveperson", 50).at(393, 492, 1499, 80).tab(30)
            .dddw("d_employee_listdownall", "name", "name"),
        char_column("content", 255).at(393, 644, 1499, 436).tab(40).limit(255),
        char_column("filetype", 50).at(2053, 164, 1152, 60).tab(50).hidden(),
    };
    parts::entry_columns(d);
    d.objects = {
        text("filename_t", "文件名：").at(37, 62, 366, 60),
        text("filedate_t", "文件日期：").at(37, 206, 366, 60),
        text("filepath_t", "文件路径：").at(37, 350, 366, 60),
        text("saveperson_t", "保管人：").at(37, 502, 366, 60),
        text("content_t", "备注：").at(37, 654, 366, 60),
    };
    for (auto& o : d.objects) o.align(Align::Right);
    return d;
  }();
  return def;
}

}  // namespace dataviews
