// The column settings window: a grid of the control's columns, applied to
// the control and saved per user.
#include "host/services/w_dw_set.h"

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/services/gnv_vrkri_manager.h"
#include "host/spreadsheet/grid_snapshot.h"
#include "runtime/core/application.h"

namespace host {

namespace {

// The settings grid: one row per column of the control, nothing retrieved
// and nothing written to the database.
const rt::dw::Definition& settings_grid() {
  // Built once by the lambda and shared by every settings window.
  static const rt::dw::Definition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_dw_set";
    d.style = Style::Grid;
    d.bands = {.header = 92, .detail = 84};
    // col_name is given no place on the grid, so it only carries the name that wf_apply writes
    // back to. col_title is display-only, which leaves the visible checkbox ("1"/"0") and the
    // width as the editable cells, in tab order 10 then 20.
    d.columns = {
        char_column("col_name", 255),
        char_column("col_title", 255).at(9, 8, 700, 68).display_only(),
        char_column("col_visible", 1).at(718, 8, 200, 68).tab(10).checkbox("1", "0").align(Align::Center),
        long_column("col_width").at(927, 8, 300, 68).tab(20).align(Align::Right),
    };
    d.objects = {
        text("col_title_t", "列").band(Band::Header).at(9, 8, 700, 60).align(Align::Center),
        text("col_visible_t", "显示").band(Band::Header).at(718, 8, 200, 60).align(Align::Center),
        text("col_width_t", "宽度").band(Band::Header).at(927, 8, 300, 60).align(Align::Center),
    };
    return d;
  }();
  return def;
}

}  // namespace

w_dw_set::w_dw_set() {
  set_class_name("w_dw_set");
  Kind = rt::WindowType::Response;
  Title = "表格设置";
  Width = 1400;
  Height = 1500;

  dw_cols = add_control<rt::DataWindow>("dw_cols");
  dw_cols->set_definition(settings_grid());
  dw_cols->VScrollBar = true;
  dw_cols->Move(40, 40);
  dw_cols->Resize(1320, 1180);
  cb_ok = add_control<rt::CommandButton>("cb_ok");
  cb_ok->Text = "确定(&O)";
  cb_ok->Default = true;
  cb_default = add_control<rt::CommandButton>("cb_default");
  cb_default->Text = "恢复默认(&D)";
  cb_cancel = add_control<rt::CommandButton>("cb_cancel");
  cb_cancel->Text = "取消(&C)";
  cb_cancel->Cancel = true;
  long x = 40;
  // Three buttons 420 wide at steps of 450: x 40, 490 and 940.
  for (rt::CommandButton* b : {cb_ok, cb_default, cb_cancel}) {
    b->Move(x, 1260);
    b->Resize(420, 100);
    x += 450;
  }

  on("open", [this] { on_open(); });
  cb_ok->on("clicked", [this]() -> long {
    const int r = wf_apply();
    // Closes only on success, so a rejected width leaves the grid open for correction.
    if (r == 1) rt::Close(*this);
    return r;
  });
  cb_default->on("clicked", [this]() -> long {
    const int r = wf_default();
    if (r == 1) rt::Close(*this);
    return r;
  });
  cb_cancel->on("clicked", [this] { rt::Close(*this); });
}

// Null when the view has gone or is not a data view.
rt::DataView* w_dw_set::control() const { return dynamic_cast<rt::DataView*>(view_.get()); }

void w_dw_set::on_open() {
  rt::Object* parm = rt::message().power_object();
  // Needs a data view that has a definition; anything else warns and closes.
  if (auto* dv = dynamic_cast<rt::DataView*>(parm); dv == nullptr || !dv->has_definition()) {
    f_showwarn("没有可以设置的表格");
    rt::Close(*this);
    return;
  }
  view_ = rt::ObjectRef<rt::Object>(parm);
  fill();
}

void w_dw_set::fill() {
  dw_cols->Reset();
  rt::DataView* dv = control();
  if (dv == nullptr) return;
  for (const rt::dw::Column& c : dv->layout().columns) {
    // Only placed columns get a row; the title falls back to the column name when the control has
    // no header for it.
    if (!c.placed()) continue;
    const std::string header = column_header(*dv, c.name);
    const long row = dw_cols->InsertRow(0);
    dw_cols->SetItem(row, "col_name", rt::Value(c.name));
    dw_cols->SetItem(row, "col_title", rt::Value(header.empty() ? c.name : header));
    dw_cols->SetItem(row, "col_visible", rt::Value(c.visible ? "1" : "0"));
    dw_cols->SetItem(row, "col_width", rt::Value(static_cast<long>(c.geometry.width)));
  }
  dw_cols->ResetUpdate();
}

int w_dw_set::wf_apply() {
  rt::DataView* dv = control();
  if (dv == nullptr) return -1;
  // Takes in a value still being edited before the rows are read.
  dw_cols->AcceptText();
  // Check every row first, so a bad width changes nothing.
  for (long r = 1; r <= dw_cols->RowCount(); ++r) {
    const rt::Value width = dw_cols->GetItem(r, "col_width");
    // A width that is not a long integer, or lies outside 1..99999, stops the apply before any
    // attribute changes.
    if (!width.is_long() || width.long_value() < 1 || width.long_value() > 99999) {
      f_showwarn("【" + dw_cols->GetItem(r, "col_title").to_text() + "】的宽度应为1到99999之间的整数");
      return -1;
    }
  }
  for (long r = 1; r <= dw_cols->RowCount(); ++r) {
    const std::string name = dw_cols->GetItem(r, "col_name").to_text();
    // Anything but "1" in the checkbox counts as hidden.
    dv->set_attribute(name, "visible", dw_cols->GetItem(r, "col_visible").to_text() == "1" ? "1" : "0");
    dv->set_attribute(name, "width", dw_cols->GetItem(r, "col_width").to_text());
  }
  // Saved for the user only when a user id is known. A failed save is reported but still answers
  // 1, since the control already carries the changes.
  if (!gs_cuserid.is_null() && !gs_cuserid.empty() &&
      gnv_vrkri_manager.of_save_customization_user(*dv, gs_cuserid) != 1) {
    f_showwarn("表格设置已应用，但保存失败");
  }
  return 1;
}

int w_dw_set::wf_default() {
  rt::DataView* dv = control();
  if (dv == nullptr) return -1;
  // The layout comes back from the definition registered under the control's data object; the
  // answer is -1 when there is none.
  const rt::dw::Definition* original = rt::dw::find_definition(dv->DataObject.get());
  if (original == nullptr) return -1;
  // Everything the saved layout may have moved: place, size and visibility.
  auto restore = [dv](const std::string& name, const rt::dw::Geometry& g, bool visible) {
    dv->set_attribute(name, "x", std::to_string(g.x));
    dv->set_attribute(name, "y", std::to_string(g.y));
    dv->set_attribute(name, "width", std::to_string(g.width));
    dv->set_attribute(name, "height", std::to_string(g.height));
    dv->set_attribute(name, "visible", visible ? "1" : "0");
  };
  for (const rt::dw::Column& c : original->columns)
    if (c.placed()) restore(c.name, c.geometry, c.visible);
  for (const rt::dw::Object& o : original->objects)
    if (o.kind != rt::dw::ObjectKind::Line) restore(o.name, o.geometry, o.visible);
  // The user's saved customization is reset as well, then the grid is refilled from the restored
  // control.
  if (!gs_cuserid.is_null()) gnv_vrkri_manager.of_reset_customization_user(dv->DataObject.get(), gs_cuserid);
  fill();
  return 1;
}

}  // namespace host
