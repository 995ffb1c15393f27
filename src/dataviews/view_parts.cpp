// Shared parts of the data-view definitions: the asset columns, the asset
// information sheet, the look of the lists and entry forms, the QR label card
// and the host lookup lists.
//
// Each part sets data only; positions, captions and choice lists are the ones
// every view built from the part shows, so a change here changes all of them
// on purpose.
#include "dataviews/view_parts.h"

#include <stdexcept>
#include <utility>

namespace dataviews::parts {

using namespace rt::dw;

// The string ends at the table name with no trailing space, so a condition a caller appends must
// begin with a space. It reads thirty columns and leaves out `p_stop`, which the asset card's own
// SELECT reads.
const char* const kAssetSelect =
    "select p_id, p_name, p_sn, p_sort, p_brand, p_supplier, "
    "p_savedepartment, p_saveperson, p_address, p_addtype, p_oldtype, "
    "p_states, p_useperson, p_int, p_total, p_qty, p_maxyear, p_price, "
    "p_oldtotal, p_makedate, p_usedate, p_oldrate, p_indate, p_content1, "
    "p_content2, p_content3, p_content4, p_yearrate, p_monthrate, sort "
    "from Product_fixed";

// Each call builds a new vector, so every definition places and styles its own copy without
// touching the others.
std::vector<Column> asset_columns() {
  return {
      char_column("p_id", 50).key(),
      char_column("p_name", 255),
      char_column("p_sn", 100),
      char_column("p_sort", 50),
      char_column("p_brand", 50),
      char_column("p_supplier", 50),
      char_column("p_savedepartment", 50),
      char_column("p_saveperson", 50),
      char_column("p_address", 255),
      char_column("p_addtype", 50),
      char_column("p_oldtype", 50),
      char_column("p_states", 50),
      char_column("p_useperson", 50),
      char_column("p_int", 50),
      decimal_column("p_total", 6),
      long_column("p_qty"),
      long_column("p_maxyear"),
      decimal_column("p_price", 6),
      decimal_column("p_oldtotal", 6),
      char_column("p_makedate", 10),
      char_column("p_usedate", 10),
      decimal_column("p_oldrate", 6),
      char_column("p_indate", 10),
      char_column("p_content1", 255),
      char_column("p_content2", 255),
      char_column("p_content3", 255),
      char_column("p_content4", 255),
      decimal_column("p_yearrate", 16),
      decimal_column("p_monthrate", 16),
      long_column("sort"),
  };
}

// A linear search that returns the first column with that name. The reference points into
// `columns`, so growing that vector afterwards invalidates it; take references only after the last
// insert.
Column& column(std::vector<Column>& columns, std::string_view name) {
  for (auto& c : columns)
    if (c.name == name) return c;
  throw std::logic_error("no column " + std::string(name) + " in the definition");
}

std::vector<CodeEntry> add_types() {
  return {{"分配", "分配"}, {"自购", "自购"}, {"借用", "借用"}, {"租用", "租用"}};
}

std::vector<CodeEntry> depreciation_methods() { return {{"平均年限法", "平均年限法"}}; }

std::vector<CodeEntry> usage_states() { return {{"在用", "在用"}, {"借出", "借出"}}; }

// Leaves the SELECT, the name and the detail band to the caller. `asset_sheet_with_accessories`
// relies on this when it sets its own query and a detail band of 224.
void asset_sheet(Definition& d) {
  d.style = Style::FreeForm;
  d.bands.header = 1228;
  d.print.margins = {.left = 110, .right = 110, .top = 96, .bottom = 96};
  // The sheet's title names the print job and its PDF file.
  d.print.document_name = "固定资产详情单";

  // Nine rows of three label and value pairs, in the header band.
  d.columns = asset_columns();
  // Returns the column by reference so that `dddw` and `ddlb` chain onto it. Every field is 76
  // high and sits in the header band.
  auto field = [&d](std::string_view name, int x, int y, int width) -> Column& {
    return column(d.columns, name).band(Band::Header).at(x, y, width, 76);
  };
  // Field columns start at x 343, 1425 and 2507, and rows step by 100 from y 300 to 1100, giving
  // the nine rows.
  field("p_id", 343, 300, 740);
  field("p_name", 1425, 300, 740);
  field("p_sn", 2507, 300, 780);
  field("p_sort", 1425, 400, 740).dddw("d_product_sort_fixedlist", "lvname", "lvname");
  field("p_brand", 2507, 400, 780).dddw("d_product_brandlist", "pname", "pname");
  field("p_supplier", 2507, 500, 780);
  field("p_savedepartment", 343, 500, 740).dddw("d_department_list", "name", "name");
  field("p_saveperson", 1425, 500, 740).dddw("d_employee_listdownall", "name", "name");
  field("p_address", 343, 600, 740);
  field("p_addtype", 2507, 700, 780).ddlb(add_types());
  field("p_oldtype", 343, 700, 740).ddlb(depreciation_methods());
  field("p_states", 2507, 600, 780).ddlb(usage_states());
  field("p_useperson", 1425, 600, 740).dddw("d_employee_listdownall", "name", "name");
  field("p_int", 343, 400, 740).dddw("d_product_intlist", "pname", "pname");
  field("p_total", 343, 900, 740);
  field("p_qty", 1425, 700, 740);
  field("p_maxyear", 1425, 800, 740);
  field("p_price", 2507, 800, 780);
  field("p_oldtotal", 1425, 900, 740);
  field("p_makedate", 2507, 900, 780);
  field("p_usedate", 343, 1000, 740);
  field("p_oldrate", 343, 800, 740);
  field("p_indate", 1425, 1000, 740);
  field("p_content1", 2507, 1000, 780);
  field("p_content2", 343, 1100, 740);
  field("p_content3", 1425, 1100, 740);
  field("p_content4", 2507, 1100, 780);

  // Weight 700 makes the company line bold. The title keeps the default weight at a smaller
  // height.
  Font company;
  company.height = 20;
  company.weight = 700;
  Font title;
  title.height = 18;
  // Replaces any objects set earlier. The rule at y 272 sits just above the first row of fields at
  // 300.
  d.objects = {
      text("t_company", "公司名称自动调用").band(Band::Header).at(0, 24, 3300, 112)
          .with_font(company).align(Align::Center),
      text("t_5", "固定资产详情单").band(Band::Header).at(0, 152, 3300, 100)
          .with_font(title).align(Align::Center),
      line("l_1", 0, 272, 3300, 272).band(Band::Header),
  };
  // Labels right-aligned against their fields.
  auto label = [&d](std::string name, std::string caption, int x, int y) {
    // Each label is 320 wide and stands 8 below its field's top. For example, the label at x 18
    // ends at 338, five short of its field at 343.
    d.objects.push_back(text(std::move(name), std::move(caption))
                            .band(Band::Header).at(x, y, 320, 60).align(Align::Right));
  };
  label("p_id_t", "资产编号：", 18, 308);
  label("p_name_t", "资产名称：", 1100, 308);
  label("p_sn_t", "序列号：", 2182, 308);
  label("p_int_t", "计量单位：", 18, 408);
  label("p_sort_t", "资产类别：", 1100, 408);
  label("p_brand_t", "品牌：", 2182, 408);
  label("p_savedepartment_t", "保管部门：", 18, 508);
  label("p_saveperson_t", "保管人：", 1100, 508);
  label("p_supplier_t", "生产厂家：", 2182, 508);
  label("p_address_t", "存放地点：", 18, 608);
  label("p_useperson_t", "使用人：", 1100, 608);
  label("p_states_t", "使用情况：", 2182, 608);
  label("p_oldtype_t", "折旧方式：", 18, 708);
  label("p_qty_t", "数量：", 1100, 708);
  label("p_addtype_t", "增加方式：", 2182, 708);
  label("p_oldrate_t", "残值率%：", 18, 808);
  label("p_maxyear_t", "使用年限：", 1100, 808);
  label("p_price_t", "单价：", 2182, 808);
  label("p_total_t", "资产原值：", 18, 908);
  label("p_oldtotal_t", "资产残值：", 1100, 908);
  label("p_makedate_t", "生产日期：", 2182, 908);
  label("p_usedate_t", "启用日期：", 18, 1008);
  label("p_indate_t", "入账日期：", 1100, 1008);
  label("p_content1_t", "备注1：", 2182, 1008);
  label("p_content2_t", "备注2：", 18, 1108);
  label("p_content3_t", "备注3：", 1100, 1108);
  label("p_content4_t", "备注4：", 2182, 1108);
  // The closing rule at y 1204 falls inside the 1228-high header band.
  d.objects.push_back(line("line_1", 0, 1204, 3300, 1204).band(Band::Header));
}

void asset_sheet_with_accessories(Definition& d) {
  asset_sheet(d);
  // Runs after `asset_sheet` so that it overwrites the query. The thirty asset columns come first,
  // in the order of `asset_columns()`, then the eight accessory columns in the same order as the
  // insert below, since columns match the SELECT by position.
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
      "where Product_fixed_append.num = Product_fixed.p_id";
  // Holds two rows of fields, at y 16 and 112 (112 + 76 = 188), and the rule at 208.
  d.bands.detail = 224;

  // One block per accessory, in the detail band, under the asset's form. The
  // accessory's columns are named after their table, as the join reads them.
  // Its labels are as wide as the form's, so "附件名称：" prints whole.
  auto accessory = [](Column c) {
    // The renaming keeps the accessory's `p_name`, `p_int`, `p_qty`, `p_price` and `p_total` apart
    // from the asset's columns of the same names. Otherwise `column()` would return the asset's
    // column, which comes first.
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

  // Labels stand every 800 from x 18, and each field starts 325 to the right of its label.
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
}

// Height comes first because lists differ in row height. Width defaults to 146.
Object row_number(int height, int width) {
  return compute("compute_1", "getrow()").at(9, 8, width, height).text_color(kBlue)
      .align(Align::Center);
}

// Call this only after the named columns are placed, because each header copies its column's x and
// width. A header for a missing column throws `std::logic_error`.
void column_headers(Definition& d, int y, std::initializer_list<Header> headers) {
  for (const Header& h : headers) {
    const Geometry& cell = column(d.columns, h.column).geometry;
    d.objects.push_back(text(std::string(h.column) + "_t", std::string(h.caption))
                            .band(Band::Header).at(cell.x, y, cell.width, 60)
                            .align(Align::Center));
  }
}

// Unplaced columns, which the view reads but does not show, get no background expression.
void zebra_rows(Definition& d) {
  for (auto& c : d.columns)
    if (c.placed()) c.expr("background.color", kZebra);
}

// Marks unplaced columns updatable too, so a form writes columns it never shows. A caller that
// needs a column left out of the compare, such as `sort` on the card, adjusts it after this call.
void entry_columns(Definition& d) {
  for (auto& c : d.columns) {
    if (c.is_identity) continue;
    c.updatable();
    if (c.placed()) c.background(kWhite);
  }
}

Column record_asset_number() { return char_column("num", 50).uncompared(); }

// Only six of the thirty columns are placed. The rest stay in the list so that the SELECT still
// matches by position.
void label_card(Definition& d) {
  d.style = Style::FreeForm;
  d.units = Units::Pixels;
  d.update_table = "Product_fixed";
  // Every band is set explicitly, so nothing from an earlier setting survives. The 110-pixel
  // picture at y 4 ends at 114, inside the 120-pixel detail band.
  d.bands = {.header = 0, .detail = 120, .summary = 0, .footer = 0};
  d.print.margins = {.left = 24, .right = 24, .top = 24, .bottom = 24};

  d.columns = asset_columns();
  // Fields stand at x 59 and are 106 wide, ending at 165, just short of the picture at 168. Rows
  // step about 19 pixels apart.
  column(d.columns, "p_id").at(59, 2, 106, 16).limit(50);
  column(d.columns, "p_name").at(59, 22, 106, 16).limit(255);
  column(d.columns, "p_savedepartment").at(59, 41, 106, 16)
      .dddw("d_department_list", "name", "name");
  column(d.columns, "p_useperson").at(59, 60, 106, 16)
      .dddw("d_employee_listdownall", "name", "name");
  column(d.columns, "p_maxyear").at(59, 79, 106, 16);
  column(d.columns, "p_usedate").at(59, 98, 106, 16).limit(10);

  d.objects = {
      picture("p_1").at(168, 4, 122, 110),
      text("p_id_t", "资产编号：").at(1, 2, 62, 15),
      text("p_name_t", "资产名称：").at(1, 22, 62, 15),
      text("p_savedepartment_t", "保管部门：").at(1, 40, 62, 15),
      text("p_useperson_t", "使用人：").at(1, 60, 62, 15),
      text("p_maxyear_t", "使用年限：").at(1, 80, 62, 15),
      text("p_usedate_t", "启用日期：").at(0, 98, 63, 15),
  };
}

// No update table is set, which keeps the list read-only. The definition is returned by value; a
// caller keeps it in a function-local static, as `d_product_intlist` does, so that it is built
// only once.
Definition lookup_list(std::string name, std::string column_name, std::string select) {
  Definition d;
  d.name = std::move(name);
  d.style = Style::Tabular;
  d.select = std::move(select);
  d.bands = {.detail = 84};
  // The SELECT must yield exactly one column, with this name, because the single column matches it
  // by position.
  d.columns = {
      char_column(std::move(column_name), 50).at(9, 8, 900, 68).limit(50),
  };
  return d;
}

}  // namespace dataviews::parts
