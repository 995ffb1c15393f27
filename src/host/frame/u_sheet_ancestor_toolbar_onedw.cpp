// The sheet ancestor (see u_sheet_ancestor_toolbar_onedw.h).
#include "host/frame/u_sheet_ancestor_toolbar_onedw.h"

#include <utility>
#include <vector>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/rights.h"
#include "host/frame/w_main.h"
#include "host/services/gnv_vrkri_manager.h"
#include "host/spreadsheet/grid_snapshot.h"
#include "host/spreadsheet/xls_writer.h"
#include "runtime/builtins/builtins.h"
#include "runtime/builtins/builtins_ui.h"

namespace host {

// The ancestor's controls are created in the base constructor, so a derived sheet's constructor
// body already finds every pointer below set and can move, hide or re-text them.
u_sheet_ancestor_toolbar_onedw::u_sheet_ancestor_toolbar_onedw() {
  set_class_name("u_sheet_ancestor_toolbar_onedw");
  Kind = rt::WindowType::Sheet;
  Width = 4910;
  Height = 2956;

  uo_toolbar = add_control<u_cst_toolbarstrip>("uo_toolbar");
  uo_toolbar->Move(32, 8);
  // The toolbar starts at x 32 with width 4846, the same left edge and width as dw_1 below it, so
  // the two line up.
  uo_toolbar->Width = 4846;

  st_1 = add_control<rt::StaticText>("st_1");
  st_1->Text = "请输入编号\\名称查找：";
  st_1->Move(402, 180);
  st_1->Resize(590, 64);
  st_1->BackColor = rt::colour::Transparent;

  sle_id = add_control<uo_xp_textbox>("sle_id");
  sle_id->Move(969, 164);
  sle_id->Resize(1586, 88);
  // TabOrder 10, 20 and 30 put the search box, the query button and the list in that sequence; the
  // labels and the check box get no tab order here.
  sle_id->TabOrder = 10;

  cb_1 = add_control<uo_xpbutton>("cb_1", "查询(&Q)", "ico/search.ico");
  cb_1->Move(3314, 168);
  cb_1->TabOrder = 20;

  cbx_powerfilter = add_control<rt::CheckBox>("cbx_powerfilter");
  cbx_powerfilter->Text = "快速过滤";
  cbx_powerfilter->Move(3680, 176);
  cbx_powerfilter->Resize(402, 72);
  cbx_powerfilter->BackColor = rt::colour::Transparent;

  dw_1 = add_control<rt::DataWindow>("dw_1");
  dw_1->Move(32, 276);
  dw_1->Resize(4846, 2644);
  dw_1->VScrollBar = true;
  dw_1->HScrollBar = true;
  dw_1->LiveScroll = true;
  dw_1->TabOrder = 30;

  // The date-range group: for sheets that query by dates; hidden unless a
  // sheet shows it.
  st_4 = add_control<rt::StaticText>("st_4");
  st_4->Text = "日期：";
  sle_datestart = add_control<uo_xp_textbox>("sle_datestart");
  cb_2 = add_control<uo_xpbutton>("cb_2", "", "ico/calendar.ico");
  st_5 = add_control<rt::StaticText>("st_5");
  st_5->Text = "至";
  sle_dateend = add_control<uo_xp_textbox>("sle_dateend");
  cb_3 = add_control<uo_xpbutton>("cb_3", "", "ico/calendar.ico");
  // The six date controls are hidden one by one, so a sheet that queries by dates must set Visible
  // on each control it wants shown.
  for (rt::Control* c : std::initializer_list<rt::Control*>{st_4, sle_datestart, cb_2, st_5, sle_dateend, cb_3})
    c->Visible = false;
  ddlb_1 = add_control<uo_xpddlb>("ddlb_1");
  ddlb_1->Visible = false;

  // The ancestor's part of the controls' events.
  uo_toolbar->on("constructor", [this] { inv_resize.of_register(*uo_toolbar, 0, 0, 100, 0); });
  dw_1->on("constructor", [this] {
    // The binding happens before ue_open is raised, so a sheet's own ue_open part can retrieve
    // dw_1 without binding it first.
    dw_1->SetTransObject(sqlca);
    inv_resize.of_register(*dw_1, 0, 0, 100, 100);
  });
  dw_1->on("clicked", [] {});
  dw_1->on("doubleclicked", [] {});
  dw_1->on("rbuttondown", [] {});
  dw_1->on("ue_key", [] {});
  cb_1->on("clicked", [] {});

  // The sheet's events.
  on("ue_open", [this] {
    // The transaction is compared by pointer, so SetTransObject runs again only when dw_1 was
    // bound to another transaction or to none.
    if (dw_1->transaction() != &sqlca) dw_1->SetTransObject(sqlca);
    // The list as the user last set it with 表格设置.
    if (!gs_cuserid.is_null()) gnv_vrkri_manager.of_apply_customization_user(*dw_1, gs_cuserid);
  });
  on("ue_tabstrip_bck_color_changed", [this](const rt::EventArgs& a) {
    // The colour comes as the event's first argument; the two labels and the check box were made
    // transparent at creation and take the same colour, while dw_1, the text boxes and the buttons
    // keep theirs.
    const long colour = a.long_at(0);
    BackColor = colour;
    uo_toolbar->BackColor = colour;
    for (rt::Control* c : std::initializer_list<rt::Control*>{st_1, cbx_powerfilter, st_4, st_5})
      c->BackColor = colour;
  });
  for (const char* event : {"ue_new", "ue_edit", "ue_delete", "ue_print", "ue_save"}) on(event, [] {});
  on("ue_export", [this] { ue_export(); });
  // ue_exit goes through rt::Close, so the sheet's closequery can still refuse; when the sheet
  // does close, the close handler below takes it out of the registry.
  on("ue_exit", [this] { rt::Close(*this); });
  // Without a registered "w_dw_set" this opens nothing.
  on("ue_dwset", [this] { open_window_by_name("w_dw_set", rt::Parm(static_cast<rt::Object&>(*dw_1))); });
  on("close", [this] {
    // With no main window the unregistration is skipped; a -1 from of_unregister is ignored.
    if (MainWindow* main = w_main.get()) main->u_tabstrip->inv_struct.of_unregister(*this);
  });
}

int u_sheet_ancestor_toolbar_onedw::wf_add_toolbar_item(std::string text, std::string event_name,
                                                        std::string picture, std::string tip, bool enabled) {
  // A sheet adds all its items this way and then calls wf_toolbar_init, which builds the toolbar
  // from them.
  return uo_toolbar->of_additem(std::move(text), std::move(event_name), std::move(picture), std::move(tip),
                                enabled);
}

int u_sheet_ancestor_toolbar_onedw::wf_toolbar_init() {
  // The result of of_build is not looked at: the answer is always 1.
  uo_toolbar->of_build();
  return 1;
}

bool u_sheet_ancestor_toolbar_onedw::wf_find_purview(std::string_view right) const {
  // The user is read from gs_cuserid and the key from rights_key(*this) at each call; nothing is
  // kept on the sheet.
  return find_purview(sqlca, gs_cuserid, rights_key(*this), right);
}

void u_sheet_ancestor_toolbar_onedw::ue_export() {
  // Without a definition there is nothing to export, so the method returns without a message.
  if (!dw_1->has_definition()) return;
  std::string path;
  std::string file;
  // A result other than 1 from the dialog, or an empty path, ends the export silently.
  if (rt::GetFileSaveName("导出", path, file, "xls", "Excel文件(*.xls),*.xls") != 1 || path.empty()) return;
  // The check ignores case: "Report.XLS" stays as it is, "report" becomes "report.xls", "ab"
  // (shorter than four) becomes "ab.xls", and "a.xlsx" becomes "a.xlsx.xls", because its last four
  // characters are "xlsx".
  if (path.size() < 4 || rt::Lower(path.substr(path.size() - 4)) != ".xls") path += ".xls";

  // The list's own cells as the user reads them: no fields of the header or
  // footer, no column narrowed away; numbers stay numbers.
  GridSnapshot grid(*dw_1);
  // The columns are removed before the table is built, so both the headers and the cells below
  // come only from the detail columns of positive width.
  std::erase_if(grid.columns, [](const GridColumn& c) { return c.band != rt::dw::Band::Detail || c.width <= 0; });
  const SheetTable table = grid.table(
      [](const GridColumn& c) { return c.label.value_or(c.name); },
      [&grid](long row, const GridColumn& c) {
        // A number column keeps its stored value, so the spreadsheet gets a number; every other
        // column takes the text as shown on screen.
        return c.is_number() ? grid.stored(row, c) : rt::Value(grid.shown(row, c));
      });
  std::string error;
  // A sheet with an empty Title writes its data to a worksheet named "Sheet1".
  const std::string sheet_name = Title.get().empty() ? std::string("Sheet1") : Title.get();
  if (!write_xls(rt::native_path(path), sheet_name, table, &error)) {
    f_showerror(error);
    return;
  }
  f_showinfo("导出成功");
}

}  // namespace host
