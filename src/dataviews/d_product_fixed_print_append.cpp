// d_product_fixed_print_append: the asset information sheet of one asset with
// its accessories.
//
// The asset's form is the same as on the sheet without accessories and lies in
// the header band, so it repeats at the top of every page; the detail band
// holds one block per accessory. The join yields one row per accessory with
// the asset's columns repeated, in the order the database returns them, and no
// row at all for an asset without accessories (the print then uses the sheet
// without accessories). Nothing is written through it.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_print_append() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_print_append";
    parts::asset_sheet(d);
    d.select =
        "select Product_fixed.p_id, Product_fixed.p_name, "
        "Product_fixed.p_sn, Product_fixed.p_sort, Product_fixed.p_brand, "
        "Product_fixed.p_supplier, Product_fixed.p_savedepartment, "
        "Product_fixed.p_saveperson, Product_fixed.p_address, "
        "Product_fixed.p_addtype, Product_fixed.p_oldtype, "
        "Product_fixed.p_states, Product_fixed.p_useperson, "
        "Product_fixed.p_int, Product_fixed.p_total, Product_fixed.p_qty, "
        "Product_fixed.p_maxyear, Product_fixed.p_price, "
        "Product_fixed.p_oldtotal, Product_fixed.p_makedate, "
        "Product_fixed.p_usedate, Product_fixed.p_oldrate, "
        "Product_fixed.p_indate, Product_fixed.p_content1, "
        "Product_fixed.p_content2, Product_fixed.p_content3, "
        "Product_fixed.p_content4, Product_fixed.p_yearrate, "
        "Product_fixed.p_monthrate, Product_fixed.sort, "
        "Product_fixed_append.p_name, Product_fixed_append.p_size, "
        "Product_fixed_append.p_place, Product_fixed_append.p_int, "
        "Product_fixed_append.p_qty, Product_fixed_append.p_price, "
        "Product_fixed_append.p_total, Product_fixed_append.p_content "
        "from Product_fixed, Product_fixed_append "
        "where Product_fixed_append.num = Product_fixed.p_id "
        "and Product_fixed.p_id = :p_id";
    d.arguments = {{"p_id", ArgType::String}};
    d.bands.detail = 224;

    // One block per accessory, in the detail band, under the asset's form. The
    // accessory's columns are named after their table, as the join reads them.
    // Its labels are as wide as the form's, so "附件名称：" prints whole.
    auto accessory = [](Column c) {
      c.db_name = "product_fixed_append." + c.name;
      c.name = "product_fixed_append_" + c.name;
      return c;
    };
    d.columns.insert(d.columns.end(), {
        accessory(char_column("p_name", 255)).at(343, 16, 470, 76),
        accessory(char_column("p_size", 50)).at(1943, 16, 470, 76),
        accessory(char_column("p_place", 50)).at(2743, 16, 550, 76),
        accessory(char_column("p_int", 50)).at(1143, 16, 470, 76),
        accessory(decimal_column("p_qty", 6)).at(343, 112, 470, 76),
        accessory(decimal_column("p_price", 6)).at(1143, 112, 470, 76),
        accessory(decimal_column("p_total", 6)).at(1943, 112, 470, 76),
        accessory(char_column("p_content", 255)).at(2743, 112, 550, 76),
    });

    d.objects.insert(d.objects.end(), {
        text("t_1", "附件名称：").at(18, 24, 320, 60).align(Align::Right),
        text("t_2", "单位：").at(818, 24, 320, 60).align(Align::Right),
        text("t_3", "规格：").at(1618, 24, 320, 60).align(Align::Right),
        text("t_4", "产地：").at(2418, 24, 320, 60).align(Align::Right),
        text("t_6", "数量：").at(18, 120, 320, 60).align(Align::Right),
        text("t_7", "单价：").at(818, 120, 320, 60).align(Align::Right),
        text("t_8", "金额：").at(1618, 120, 320, 60).align(Align::Right),
        text("t_9", "备注：").at(2418, 120, 320, 60).align(Align::Right),
        line("l_2", 0, 208, 3300, 208),
    });
    return d;
  }();
  return def;
}

}  // namespace dataviews
