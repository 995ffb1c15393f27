// The print commands (see print_commands.h).
//
// Never refused once a row is current: a layout that cannot be applied, an
// asset that has left the database, a QR code that cannot be written or a
// company line that cannot be set all still open the preview, with what
// could be prepared. Outside text reaches nothing but values: the asset
// number is bound in the count and the retrieval, made safe before it names
// the bitmap, and the bitmap's path and the company name are escaped inside
// their quoted modifications.
#include "register/print_commands.h"

#include <memory>
#include <utility>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/w_main.h"
#include "host/services/externals.h"
#include "host/services/gnv_vrkri_manager.h"
#include "host/services/menus.h"
#include "host/services/w_dw_print_preview.h"
#include "register/m_product_fixed_print.h"
#include "register/qr_label.h"
#include "runtime/builtins/builtins.h"
#include "runtime/core/external_functions.h"
#include "runtime/dataview/modify_syntax.h"

namespace asset_register {

namespace {

constexpr const char* kLabelView = "dw_print_label_one";
constexpr const char* kSheetView = "dw_print_one";
constexpr const char* kSheetWithAccessories = "d_product_fixed_print_append";
constexpr const char* kSheetWithoutAccessories = "d_product_fixed_print";

// The QR writer's settings: error correction Q, the writer's mask, the
// smallest symbol that holds the text, three pixels a module.
constexpr long kQrErrorLevel = 2;
constexpr long kQrMask = 0;
constexpr long kQrVersion = 0;
constexpr long kQrScale = 3;

// The edit masks of the information sheet, set in this order on the columns
// its definition has.
struct SheetMask {
  const char* column;
  const host::NullableText* mask;
};
const SheetMask kSheetMasks[] = {
    {"p_oldrate", &host::gs_qtynum},
    {"p_price", &host::gs_pricenum},
    {"p_total", &host::gs_totalnum},
    {"p_oldtotal", &host::gs_totalnum},
    {"product_fixed_append_p_qty", &host::gs_qtynum},
    {"product_fixed_append_p_price", &host::gs_pricenum},
    {"product_fixed_append_p_total", &host::gs_totalnum},
};

// The user whose saved print layouts apply: the administrator's shared ones
// unless gs_sharemb asks for each user's own.
std::string layout_owner() {
  return host::gs_sharemb.is_null() || host::gs_sharemb == "1" ? std::string(host::kAdministrator)
                                                               : host::gs_cuserid.str();
}

// The list's current row, or 0 after telling the user there is none.
long row_to_print(const rt::DataWindow& list) {
  const long row = list.GetRow();
  if (row >= 1) return row;
  host::f_showwarn(kNoRowToPrint);
  return 0;
}

// The sheet's hidden print view of that name; a sheet without it ends the
// event as a missing object does.
rt::DataWindow& print_view(rt::DataWindow& list, const char* name) {
  return rt::require(list.parent_window(), "sheet of the list").get<rt::DataWindow>(name);
}

// Writes the QR bitmap of the label text through the label library.
void write_qr_bitmap(const std::string& label_text, const std::string& file) {
  // The label library expects the folder; the first label of a data folder
  // makes it.
  if (!rt::DirectoryExists(qr_bitmap_folder())) rt::CreateDirectory(qr_bitmap_folder());
  const std::string bytes = host::label_bytes(label_text);
  rt::CallExternal(host::kQrLibrary, "Make",
                   {rt::Value(rt::Blob(bytes.begin(), bytes.end())), rt::Value(static_cast<long>(bytes.size())),
                    rt::Value(kQrErrorLevel), rt::Value(kQrMask), rt::Value(kQrVersion), rt::Value(file),
                    rt::Value(kQrScale)});
}

void open_preview(rt::DataWindow& view) {
  rt::OpenWithParm<host::w_dw_print_preview>(rt::Parm(static_cast<rt::Object&>(view)));
}

}  // namespace

rt::DataWindow* add_print_view(rt::Window& sheet, std::string name, std::string data_object) {
  auto* view = sheet.add_control<rt::DataWindow>(std::move(name), data_object);
  view->on("constructor", [view] {
    view->Visible = false;
    view->SetTransObject(host::sqlca);
  });
  return view;
}

void show_print_menu(rt::Window& sheet, const char* sheet_key) {
  const auto menu = rt::create<m_product_fixed_print>(sheet_key);
  host::gnv_coolmenu.of_loadimagesfrommenu(*menu);
  const rt::Window* frame = host::g_window_mdi.get();
  if (frame == nullptr) frame = &sheet;  // a sheet shown without the frame
  menu->PopMenu(frame->PointerX(), frame->PointerY());
}

int print_label_one(rt::DataWindow& list) {
  const long row = row_to_print(list);
  if (row < 1) return -1;
  const rt::Value p_id = list.GetItemString(row, "p_id");

  rt::DataWindow& label = print_view(list, kLabelView);
  host::gnv_vrkri_manager.of_apply_customization_user(label, layout_owner());
  label.Retrieve(p_id);

  // A saved layout without the picture prints the label without a code.
  if (host::f_check_column(label, "p_1") == 1) {
    const std::string file = qr_bitmap_path(p_id.is_null() ? std::string() : p_id.to_text());
    write_qr_bitmap(qr_label_text(list, row), file);
    label.Modify("p_1.filename='" + rt::dw::quote_modify_value(file) + "'");
  }
  open_preview(label);
  return 1;
}

int print_one(rt::DataWindow& list) {
  const long row = row_to_print(list);
  if (row < 1) return -1;
  const rt::Value p_id = list.GetItemString(row, "p_id");

  // A count the database fails to deliver stays 0: the sheet without accessories.
  rt::Value accessories(0L);
  host::sqlca.SelectInto("select count(1) from Product_fixed_append where num = ?", {p_id}, {&accessories});

  rt::DataWindow& sheet = print_view(list, kSheetView);
  sheet.DataObject = !accessories.is_null() && accessories.to_long() > 0 ? kSheetWithAccessories
                                                                         : kSheetWithoutAccessories;
  host::gnv_vrkri_manager.of_apply_customization_user(sheet, layout_owner());
  sheet.SetTransObject(host::sqlca);
  sheet.Retrieve(p_id);

  // Without a company setting the placeholder stays.
  if (!host::gs_company.is_null())
    sheet.Modify("t_company.text='" + rt::dw::quote_modify_value(host::gs_company) + "'");
  for (const SheetMask& m : kSheetMasks)
    if (host::f_check_column(sheet, m.column) == 1 && !m.mask->is_null())
      sheet.set_attribute(m.column, "editmask.mask", *m.mask);

  open_preview(sheet);
  return 1;
}

}  // namespace asset_register
