// The asset register sheet: start-up, rights and theme; the asset list with
// its query, status filter, current row and pane feed; the category tree and
// its filter; the asset commands; the photo panel; the manual order (see
// w_product_fixed.h).
#include "register/w_product_fixed.h"

#include <string_view>
#include <utility>
#include <vector>

#include "host/frame/class_registry.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "host/frame/rights.h"
#include "host/frame/w_main.h"
#include "host/services/externals.h"
#include "host/services/file_names.h"
#include "host/services/menus.h"
#include "host/services/photo_client.h"
#include "register/asset_list_commands.h"
#include "register/m_product_fixed.h"
#include "register/print_commands.h"
#include "runtime/builtins/builtins.h"
#include "runtime/builtins/builtins_ui.h"
#include "shared/asset_rules.h"

namespace asset_register {

namespace {

using host::sqlca;

// Messages of the sheet, byte for byte.
constexpr const char* kTreeTitle = "提示";
constexpr const char* kTreeFailed = "处理树信息出错  ";

constexpr const char* kCardClass = "w_product_fixedadd";
constexpr const char* kPhotoPanelTitle = "图片(双击可更新和放大)";
constexpr const char* kNoPicture = "pic/nopic.jpg";
constexpr const char* kPhotoCacheFolder = "photofixed";
constexpr const char* kViewer = "rundll32.exe";
constexpr const char* kViewerEntry = "shimgvw.dll,ImageView_Fullscreen";

// Key codes of the list's ue_key.
constexpr long kKeyUp = 38;
constexpr long kKeyDown = 40;

// The tree's collapse reaches the items with these handles, however many the
// tree holds.
constexpr long kCollapsedHandles = 200;

// Row and argument of the list's mouse events (xpos, ypos, row, object).
long event_row(const rt::EventArgs& a) { return a.long_at(2); }

struct ToolbarItem {
  const char* text;
  const char* event;
  const char* picture;
  bool enabled;
};
constexpr ToolbarItem kToolbar[] = {
    {"新增", "ue_new", "add.ico", true},
    {"修改", "ue_edit", "edit.ico", true},
    {"删除", "ue_delete", "delete.ico", true},
    {"-", "", "delete.ico", true},
    {"打印", "ue_print", "print.ico", true},
    {"导入", "ue_import", "import.ico", true},
    {"导出", "ue_export", "excel.ico", true},
    {"排序设置", "ue_sort", "sort.ico", true},
    {"上移", "ue_sortup", "sortup.ico", false},
    {"下移", "ue_sortdown", "sortdown.ico", false},
    {"保存排序", "ue_save", "save.ico", false},
    {"帮助", "ue_help", "help.ico", true},
    {"关闭", "ue_exit", "close.ico", true},
};

// The toolbar items and the pane's buttons (page by page) that each right
// governs: an import adds assets, the manual order rewrites their positions.
using PaneButton = host::uo_xpbutton* subrecords::uo_fixedinfo::*;
struct RightControls {
  const char* right;
  const char* toolbar_items[2];
  PaneButton buttons[5];
};
constexpr RightControls kRightControls[] = {
    {host::kRightAdd,
     {"新增", "导入"},
     {&subrecords::uo_fixedinfo::cb_add, &subrecords::uo_fixedinfo::cb_1, &subrecords::uo_fixedinfo::cb_4,
      &subrecords::uo_fixedinfo::cb_7, &subrecords::uo_fixedinfo::cb_10}},
    {host::kRightEdit,
     {"修改", "排序设置"},
     {&subrecords::uo_fixedinfo::cb_edit, &subrecords::uo_fixedinfo::cb_2, &subrecords::uo_fixedinfo::cb_5,
      &subrecords::uo_fixedinfo::cb_8, &subrecords::uo_fixedinfo::cb_11}},
    {host::kRightDelete,
     {"删除", nullptr},
     {&subrecords::uo_fixedinfo::cb_delete, &subrecords::uo_fixedinfo::cb_3, &subrecords::uo_fixedinfo::cb_6,
      &subrecords::uo_fixedinfo::cb_9, &subrecords::uo_fixedinfo::cb_12}},
};

// The pane's five pages and their lists, in page order.
std::vector<std::pair<rt::UserObject*, host::u_dw1*>> pane_pages(subrecords::uo_fixedinfo& pane) {
  return {{pane.append, pane.dw_1}, {pane.doc, pane.dw_2}, {pane.change, pane.dw_3},
          {pane.repair, pane.dw_4}, {pane.borrow, pane.dw_5}};
}

// The status filter's condition and its bound value; "" for every asset.
// An asset stored without a flag (null) is not scrapped.
std::string status_condition(const std::string& status, std::vector<rt::Value>& params) {
  if (status == kStatusNotScrapped) {
    params.emplace_back(fa::kScrappedYes);
    return " and (p_stop is null or p_stop <> ?)";
  }
  if (status == kStatusScrappedOnly) {
    params.emplace_back(fa::kScrappedYes);
    return " and p_stop = ?";
  }
  return "";
}

// Makes sure a folder of the data folder exists before a file goes into it.
std::string data_subfolder(const char* name) {
  const std::string folder = host::gs_path + name;
  if (!rt::DirectoryExists(folder)) rt::CreateDirectory(folder);
  return folder;
}

// The photo cache file of an asset, named one-to-one by its number.
std::string photo_cache_file(const std::string& folder, const std::string& asset_number) {
  return folder + "/" + host::photo_cache_name(asset_number);
}

std::string photo_server_address(const std::string& asset_number) {
  return host::photo_address(host::gs_photoserverurl, host::gl_photoserverport, host::gs_softusername,
                             asset_number);
}

// The asset's stored photo bytes (database mode); null or empty when none.
rt::Value stored_photo(const std::string& asset_number) {
  rt::Value bytes;
  sqlca.SelectBlob("select photo from product_photo_fixed where p_id = ?", {asset_number}, bytes);
  return bytes;
}

bool has_bytes(const rt::Value& bytes) { return bytes.is_blob() && !bytes.blob().empty(); }

// Runs the picture viewer on one file, the file a whole argument of its own.
void run_viewer(const std::string& file) {
  rt::Run(kViewer, {host::gs_sysdir + kViewerEntry, file});
}

}  // namespace

// Creation ----------------------------------------------------------------------------------

w_product_fixed::w_product_fixed() {
  set_class_name("w_product_fixed");
  Tag = kSheetKey;
  Width = 4910;
  Height = 2956;

  uo_toolbar->X = 32;
  uo_toolbar->Width = 4878;
  dw_1->DataObject = "d_product_fixed";
  dw_1->Move(1074, 276);
  dw_1->Resize(3794, 1484);
  st_1->Move(402, 180);
  st_1->Width = 590;
  sle_id->Move(969, 164);
  sle_id->Width = 1586;
  cb_1->Move(3314, 168);
  cbx_powerfilter->Move(3680, 176);

  tv_2 = add_control<host::uo_treeview>("tv_2");
  tv_2->Move(27, 276);
  tv_2->Resize(1024, 2644);
  tv_2->BackColor = rt::colour::White;
  tv_2->TabOrder = 40;

  dw_2 = add_control<rt::DataWindow>("dw_2", "d_pic_big");
  dw_2->TitleBar = true;
  dw_2->Title = kPhotoPanelTitle;
  dw_2->ControlMenu = true;
  dw_2->Border = false;
  dw_2->LiveScroll = true;
  dw_2->Move(3383, 432);
  dw_2->Resize(1385, 1244);
  dw_2->TabOrder = 50;

  cbx_1 = add_control<rt::CheckBox>("cbx_1");
  cbx_1->Text = "展开/合并";
  cbx_1->TextColor = 16711680;
  cbx_1->FaceName = "Tahoma";
  cbx_1->Move(32, 176);
  cbx_1->Resize(343, 72);

  tab_1 = add_control<subrecords::uo_fixedinfo>("tab_1");
  tab_1->Move(1074, 1776);
  tab_1->Resize(3799, 1156);
  tab_1->TabOrder = 60;

  dw_print_label_one = add_print_view(*this, "dw_print_label_one", "d_product_fixed_print_label_one");
  dw_print_label_all = add_print_view(*this, "dw_print_label_all", "d_product_fixed_print_label_all");
  dw_print_one = add_print_view(*this, "dw_print_one", "d_product_fixed_print");

  st_2 = add_control<rt::StaticText>("st_2");
  st_2->Text = "状态：";
  st_2->FaceName = "Tahoma";
  st_2->Move(2569, 180);
  // Wide enough for its text at the front end's font; the status list, created
  // after it, covers what lies under the list.
  st_2->Resize(180, 64);

  ddlb_type = add_control<host::uo_xpddlb>("ddlb_type");
  for (const char* status : {kStatusAll, kStatusNotScrapped, kStatusScrappedOnly}) ddlb_type->AddItem(status);
  ddlb_type->AllowEdit = false;
  ddlb_type->Move(2720, 176);
  ddlb_type->Resize(571, 88);
  ddlb_type->DropHeight = 752;

  // The sheet's events.
  on("ue_open", [this] { ue_open(); });
  on("ue_tabstrip_bck_color_changed", [this](const rt::EventArgs& a) { ue_tabstrip_bck_color_changed(a.long_at(0)); });
  on("ue_getsort", [this] { ue_getsort(); });
  on("ue_new", [this] { ue_new(); });
  on("ue_edit", [this] { ue_edit(); });
  on("ue_delete", [this] { ue_delete(); });
  on("ue_print", [this] { show_print_menu(*this, kSheetKey); });
  on("ue_print_label_one", [this] { print_label_one(*dw_1); });
  // Declared for the print menu's item "打印所有标签", which is never shown:
  // nothing raises it, and it does nothing.
  on("ue_print_label_all", [] {});
  on("ue_print_one", [this] { print_one(*dw_1); });
  on("ue_import", [this] { ue_import(); });
  on("ue_help", [this] { ue_help(); });
  on("ue_sort", [this] { ue_sort(); });
  on("ue_sortup", [this] { ue_sortup(); });
  on("ue_sortdown", [this] { ue_sortdown(); });
  on("ue_save", [this] { ue_save(); });

  // The controls' events.
  dw_1->on("constructor", [this] { dw_1_constructor(); });
  dw_1->on("clicked", [this](const rt::EventArgs& a) { dw_1_clicked(event_row(a)); });
  dw_1->on("doubleclicked", [this](const rt::EventArgs& a) { dw_1_doubleclicked(event_row(a)); });
  dw_1->on("rbuttondown", [this](const rt::EventArgs& a) { dw_1_rbuttondown(event_row(a)); });
  dw_1->on("ue_key", [this](const rt::EventArgs& a) { dw_1_ue_key(a.long_at(0)); });
  cb_1->on("clicked", [this] { cb_1_clicked(); });
  ddlb_type->on("constructor", [this] { ddlb_type_constructor(); });
  ddlb_type->on("selectionchanged", [this] { cb_1->TriggerEvent("clicked"); });
  tab_1->on("constructor", [this] { tab_1_constructor(); });
  tv_2->on("constructor", [this] { tv_2_constructor(); });
  tv_2->on("clicked", [this](const rt::EventArgs& a) { wf_set_sort(a.long_at(0)); });
  cbx_1->on("clicked", [this] { cbx_1_clicked(); });
  dw_2->on("constructor", [this] { dw_2_constructor(); });
  dw_2->on("doubleclicked", [this] { dw_2_doubleclicked(); });
}

w_product_fixed::~w_product_fixed() = default;

// Start-up, rights and theme -----------------------------------------------------------------

void w_product_fixed::ue_open() {
  for (const ToolbarItem& item : kToolbar)
    if (wf_add_toolbar_item(item.text, item.event, host::gs_ico + item.picture, "", item.enabled) != 1) return;
  if (wf_toolbar_init() != 1) return;
  dw_2->InsertRow(0);
  ls_sql = dw_1->GetSQLSelect();
  if (host::gs_fast == "1") cb_1->TriggerEvent("clicked");
  ids_dstastore = rt::create<rt::DataStore>("d_temp_sort");
  ids_dstastore->SetTransObject(sqlca);
  PostEvent("ue_getsort");
  apply_rights();
}

void w_product_fixed::apply_rights() {
  for (const RightControls& governed : kRightControls) {
    if (holds_right(governed.right)) continue;
    for (PaneButton button : governed.buttons) (tab_1->*button)->Enabled = false;
    for (const char* item : governed.toolbar_items)
      if (item != nullptr) uo_toolbar->of_setenabled(item, false);
  }
}

bool w_product_fixed::holds_right(const char* right) const {
  // The administrator, and a start without a user, are asked no right.
  if (host::f_isnull(host::gs_cuserid) || host::gs_cuserid == host::kAdministrator) return true;
  return wf_find_purview(right);
}

bool w_product_fixed::refused_without(const char* right) {
  // Raised by name an event meets a user whose toolbar item is disabled.
  if (holds_right(right)) return false;
  host::f_showwarn(std::string_view(right) == host::kRightAdd ? fa::kNoAddRight : fa::kNoEditRight);
  return true;
}

void w_product_fixed::ue_tabstrip_bck_color_changed(long al_new_bck_color) {
  cbx_1->BackColor = al_new_bck_color;
  st_2->BackColor = al_new_bck_color;
  tab_1->ul_newcolor = al_new_bck_color;
  tab_1->of_setnewstyle(false);
  tab_1->of_setnewstyle(true);
  const auto pages = pane_pages(*tab_1);
  for (const auto& [page, list] : pages) page->BackColor = al_new_bck_color;
  for (const auto& [page, list] : pages) list->of_setstylexp();
}

void w_product_fixed::dw_1_constructor() {
  dw_1->set_attribute("p_price", "editmask.mask", host::gs_pricenum);
  dw_1->set_attribute("p_total", "editmask.mask", host::gs_totalnum);
  dw_1->set_attribute("p_oldtotal", "editmask.mask", host::gs_totalnum);
  dw_1->set_attribute("p_oldrate", "editmask.mask", host::gs_qtynum);
}

void w_product_fixed::tab_1_constructor() {
  inv_resize.of_register(*tab_1, 0, 100, 100, 0);
  for (const auto& [page, list] : pane_pages(*tab_1)) inv_resize.of_register(*list, 0, 0, 100, 0);
  tab_1->of_setnewstyle(true);
}

void w_product_fixed::ddlb_type_constructor() { ddlb_type->SelectItem(kStatusNotScrapped, 1); }

// The asset list ------------------------------------------------------------------------------

void w_product_fixed::cb_1_clicked() { query(); }

void w_product_fixed::query() {
  const std::string status = rt::Trim(ddlb_type->text());
  std::string conditions = " where 1 =1 ";
  std::vector<rt::Value> params;
  const std::string search = rt::Trim(sle_id->of_gettext());
  if (!search.empty()) {
    // One pattern for the three columns; "%" and "_" keep their meaning.
    const rt::Value pattern("%" + search + "%");
    conditions += " and (p_id like ? or p_name like ? or p_sn like ?)";
    params.insert(params.end(), {pattern, pattern, pattern});
  }
  conditions += status_condition(status, params);

  dw_1->SetSQLSelect(ls_sql + conditions + fa::kAssetListOrder);
  dw_1->Retrieve(params);
  highlight(1);
  currow = 1;
  row_count = dw_1->RowCount();
  follow_first_row();
}

void w_product_fixed::follow_first_row() {
  if (row_count < 1) return;
  const std::string number = dw_1->GetItemString(1, "p_id").to_text();
  tab_1->of_setasset(number);
  show_photo_of(number);
}

void w_product_fixed::highlight(long row) {
  dw_1->SelectRow(0, false);
  dw_1->SelectRow(row, true);
  dw_1->ScrollToRow(row);
  dw_1->SetFocus();
}

void w_product_fixed::dw_1_clicked(long row) {
  if (row < 1) return;
  dw_1->SelectRow(0, false);
  dw_1->SelectRow(row, true);
  dw_1->ScrollToRow(row);
  const std::string ls_id = dw_1->GetItemString(row, "p_id").to_text();
  currow = dw_1->GetRow();
  wf_setvalue(ls_id);
  show_photo_of(ls_id);
}

void w_product_fixed::dw_1_ue_key(long key) {
  row_count = dw_1->RowCount();
  // A query of a category may have left fewer rows than the row kept.
  if (currow > row_count) currow = row_count;
  if (key == kKeyUp) {
    if (--currow < 1) {
      currow = 1;
      return;
    }
  } else if (key == kKeyDown) {
    if (currow >= row_count) return;
    ++currow;
  } else {
    return;
  }
  dw_1->SelectRow(0, false);
  dw_1->SelectRow(currow, true);
  dw_1->ScrollToRow(currow);
  const std::string ls_id = dw_1->GetItemString(currow, "p_id").to_text();
  wf_setvalue(ls_id);
  show_photo_of(ls_id);
}

void w_product_fixed::show_photo_of(const std::string& ls_id) {
  // No value counts as "0" here: no photo is loaded.
  if (host::gs_userpic.is_null() || host::gs_userpic == "0" || dw_2 == nullptr) return;
  wf_getpic(ls_id);
}

void w_product_fixed::wf_setvalue(const std::string& ls_id) {
  tab_1->is_str_product.p_id = ls_id;
  for (const auto& [page, list] : pane_pages(*tab_1)) list->Retrieve(ls_id);
}

void w_product_fixed::dw_1_doubleclicked(long row) {
  if (row < 1) return;
  const rt::Value number = dw_1->GetItemString(row, "p_id");
  if (number.is_null() || rt::Trim(number.to_text()).empty()) return;
  edit_asset(number.to_text());
}

void w_product_fixed::edit_asset(const std::string& number) {
  // A failed count reads as 0: the asset is then taken for gone.
  rt::Value count(0L);
  sqlca.SelectInto("select count(1) from Product_fixed where p_id = ?", {number}, {&count});
  if (count.is_null() || count.to_long() == 0) {
    host::f_showinfo(fa::kAssetGone);
    cb_1->TriggerEvent("clicked");
    return;
  }
  ls_product.flag = number;
  host::open_window_by_name(kCardClass, rt::Parm(ls_product));
}

void w_product_fixed::dw_1_rbuttondown(long row) {
  dw_1->SelectRow(0, false);
  dw_1->SelectRow(row, true);
  dw_1->ScrollToRow(row);
  const auto menu = rt::create<m_product_fixed>();
  host::popup_at_frame_pointer(*menu, *this);
}

// The category tree and its filter --------------------------------------------------------------

std::string w_product_fixed::config_ini() const { return host::gs_path + "config.ini"; }

void w_product_fixed::tv_2_constructor() { inv_resize.of_register(*tv_2, 0, 0, 0, 100); }

void w_product_fixed::ue_getsort() {
  // Counting the roots: a second root must never make the probe insert a
  // third.
  rt::Value roots(0L);
  sqlca.SelectInto("select count(1) from product_sort_fixed where lvprt = ?", {fa::kTopParent}, {&roots});
  if (sqlca.SQLCode == 0 && !roots.is_null() && roots.to_long() < 1) {
    sqlca.Execute("insert into product_sort_fixed (lvname, lvprt) values (?, ?)",
                  {fa::kRootCategory, fa::kTopParent});
    // A commit that fails has rolled the row back: the same failure.
    if (sqlca.SQLCode != 0 || sqlca.Commit() != 0) {
      sqlca.Rollback();
      rt::MessageBox(kTreeTitle, kTreeFailed, rt::icon::Information);
    }
  }

  rt::DataStore categories("d_product_sort_fixed");
  categories.SetTransObject(sqlca);
  if (categories.Retrieve() < 1) return;
  tv_2->ids_child = std::make_unique<rt::DataStore>("d_product_sort_fixed");
  categories.RowsCopy(1, categories.RowCount(), rt::DwBuffer::Primary, *tv_2->ids_child, 1, rt::DwBuffer::Primary);
  tv_2->lvname = "lvname";
  tv_2->lvprt = "lvprt";
  tv_2->ue_gettree(tv_2->ids_child.get(), tv_2->lvname, tv_2->lvprt);

  const bool expanded = rt::Trim(rt::ProfileString(config_ini(), "temp", "productsort_fixed", "")) == "true";
  expand_tree(expanded);
  cbx_1->Checked = expanded;

  // Built again after the category window changed the categories: the
  // category last clicked stays chosen while it exists under its name;
  // renamed or deleted, it is no longer a new asset's category.
  if (ls_sort.empty()) return;
  const long clicked = host::find_labelled_item(*tv_2, ls_sort);
  if (clicked > 0) tv_2->SelectItem(clicked);
  else ls_sort.clear();
}

void w_product_fixed::expand_tree(bool expanded) {
  if (expanded) {
    tv_2->ExpandAll(tv_2->FindItem(rt::TreeNavigation::RootTreeItem, 0));
    return;
  }
  for (long handle = 1; handle <= kCollapsedHandles; ++handle) tv_2->CollapseItem(handle);
}

void w_product_fixed::cbx_1_clicked() {
  const bool expanded = cbx_1->Checked;
  expand_tree(expanded);
  rt::SetProfileString(config_ini(), "temp", "productsort_fixed", expanded ? "true" : "false");
}

void w_product_fixed::wf_set_sort(long al_handle) {
  rt::TreeViewItem item;
  tv_2->GetItem(al_handle, item);
  const rt::Value user(std::string(host::gs_cuserid));
  // The user's filter is replaced whole, in one transaction with the new rows.
  const auto failed = [] {
    sqlca.Rollback();
    rt::MessageBox(kTreeTitle, kTreeFailed, rt::icon::Information);
  };
  const auto clear_filter = [&user] {
    return sqlca.Execute("delete from temp_sort where username = ?", {user}) == 0;
  };
  if (!clear_filter()) return failed();

  const long stored = ids_dstastore->Retrieve(user);
  if (stored == -1) {
    // The reconnect took the open delete with it: do it again.
    if (host::f_re_connect(*dw_1) != 1) host::f_showwarn(host::kConnectionLost);
    ids_dstastore->SetTransObject(sqlca);
    if (!clear_filter()) return failed();
  }
  for (long row = stored; row >= 1; --row) ids_dstastore->DeleteRow(row);

  const long row = ids_dstastore->InsertRow(0);
  ids_dstastore->SetItem(row, "typename", item.Label);
  ids_dstastore->SetItem(row, "username", user);
  ls_sort = item.Label;
  treelist(al_handle);

  if (ids_dstastore->Update() != 1) return failed();
  // The filter is the program's own, not the user's work: a loss from here
  // on leaves nothing the user would enter again.
  if (sqlca.CommitScratch() != 0) return failed();

  dw_1->SetSQLSelect(ls_sql + " where p_sort in (select typename from temp_sort where username = ?)" +
                     fa::kAssetListOrder);
  if (dw_1->Retrieve(user) < 1) return;
  highlight(1);
  currow = 1;
  row_count = dw_1->RowCount();
  follow_first_row();
}

void w_product_fixed::treelist(long handle) {
  const rt::Value user(std::string(host::gs_cuserid));
  for (long child = tv_2->FindItem(rt::TreeNavigation::ChildTreeItem, handle); child != -1;
       child = tv_2->FindItem(rt::TreeNavigation::NextTreeItem, child)) {
    rt::TreeViewItem item;
    tv_2->GetItem(child, item);
    const long row = ids_dstastore->InsertRow(0);
    ids_dstastore->SetItem(row, "typename", item.Label);
    ids_dstastore->SetItem(row, "username", user);
    treelist(child);
  }
}

// Asset commands ------------------------------------------------------------------------------

void w_product_fixed::ue_new() {
  ls_product.flag = "new";
  ls_product.p_sort = rt::Value(ls_sort);
  host::open_window_by_name(kCardClass, rt::Parm(ls_product));
}

void w_product_fixed::ue_edit() {
  if (dw_1->RowCount() < 1) return;
  const rt::Value number = dw_1->GetItemString(dw_1->GetRow(), "p_id");
  if (number.is_null() || rt::Trim(number.to_text()).empty()) return;
  edit_asset(number.to_text());
}

void w_product_fixed::ue_delete() {
  if (delete_current_asset(*dw_1) == DeleteOutcome::kDeleted) cb_1->TriggerEvent("clicked");
}

void w_product_fixed::ue_import() {
  if (refused_without(host::kRightAdd)) return;
  host::open_window_by_name("w_import", rt::Parm("fixed"));
}

void w_product_fixed::ue_help() {
  if (host::gs_isshowhelp != "1") {
    host::f_openhelp(kSheetKey);
    return;
  }
  const auto menu = rt::create<host::m_help>();
  menu->is_window = kSheetKey;
  host::popup_at_frame_pointer(*menu, *this);
}

// The photo panel -----------------------------------------------------------------------------

void w_product_fixed::dw_2_constructor() {
  inv_resize.of_register(*dw_2, 100, 100, 0, 0);
  // No value keeps the panel visible.
  if (!host::gs_userpic.is_null() && host::gs_userpic != "1") dw_2->Visible = false;
}

void w_product_fixed::show_picture(const std::string& file) { dw_2->set_attribute("p_1", "filename", file); }

void w_product_fixed::wf_getpic(const std::string& ls_id) {
  const std::string edition = rt::Trim(rt::ProfileString(config_ini(), "softinfo", "softtype", ""));
  if (host::gs_photo == "0") {
    const std::string folder = data_subfolder(kPhotoCacheFolder);
    const std::string cache = photo_cache_file(folder, ls_id);
    if (edition == "1") {
      if (!host::holds_downloaded_photo(folder, ls_id)) host::gl_load.ue_send(photo_server_address(ls_id), folder);
      std::string type;
      host::f_getpicturetype(cache, static_cast<long>(rt::FileLength(cache)), type);
      show_picture(type == "jpg" ? cache : kNoPicture);
      return;
    }
    const rt::Value bytes = stored_photo(ls_id);
    if (!has_bytes(bytes)) {
      show_picture(kNoPicture);
      return;
    }
    host::f_filewrite(bytes.blob(), cache);
    show_picture(cache);
  } else if (host::gs_photo == "1") {
    rt::Value path("");
    sqlca.SelectInto("select path from product_photo_fixed where p_id = ?", {ls_id}, {&path});
    ls_photopath = path.is_null() ? std::string() : path.to_text();
    if (rt::Trim(ls_photopath).empty()) {
      show_picture(kNoPicture);
      return;
    }
    show_picture(ls_photopath);
    ls_photoshowbig = ls_photopath;
    ls_photopath.clear();
  }
}

void w_product_fixed::dw_2_doubleclicked() {
  if (host::gs_photo == "1") {
    // Nothing to show until a stored photo was shown.
    if (!ls_photoshowbig.empty()) run_viewer(ls_photoshowbig);
    ls_photoshowbig.clear();
    return;
  }
  if (host::gs_photo != "0") return;
  const long row = dw_1->GetRow();
  if (row < 1) return;
  const std::string number = dw_1->GetItemString(row, "p_id").to_text();
  const std::string folder = data_subfolder(kPhotoCacheFolder);
  if (host::gs_softtype == "1") {
    host::gl_load.ue_send(photo_server_address(number), folder);
  } else {
    const rt::Value bytes = stored_photo(number);
    if (has_bytes(bytes)) host::f_filewrite(bytes.blob(), photo_cache_file(folder, number));
  }
  run_viewer(photo_cache_file(folder, number));
}

// Manual order --------------------------------------------------------------------------------

// The manual order rewrites the assets' positions: here it follows the
// right 修改 that the toolbar item "排序设置" follows.
void w_product_fixed::ue_sort() {
  if (!refused_without(host::kRightEdit)) start_ordering(*this, *dw_1);
}
void w_product_fixed::ue_sortup() {
  if (!refused_without(host::kRightEdit)) move_highlighted_row(*dw_1, MoveDirection::kUp);
}
void w_product_fixed::ue_sortdown() {
  if (!refused_without(host::kRightEdit)) move_highlighted_row(*dw_1, MoveDirection::kDown);
}

void w_product_fixed::ue_save() {
  if (refused_without(host::kRightEdit)) return;
  if (save_list_order(*dw_1) != SaveOrderOutcome::kSaved) return;
  set_ordering_mode(*this, false);
  cb_1->TriggerEvent("clicked");
}

}  // namespace asset_register
