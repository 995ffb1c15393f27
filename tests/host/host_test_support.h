// Shared pieces of the host tests: a small grid definition, and a test sheet
// and window built on the host's ancestors.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame/globals.h"
#include "host/frame/w_main.h"
#include "host/frame/u_sheet_ancestor_toolbar_onedw.h"
#include "host/frame/w_windows_ancestor.h"
#include "runtime/dataview/definition.h"

namespace host_test {

using Log = std::vector<std::string>;

// A grid over `units` whose visual order differs from its result order: the
// name stands left of the code, a column is hidden and `id` has no cell.
inline const rt::DwDefinition& d_host_test_grid() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_host_test_grid";
    d.style = Style::Grid;
    d.select = "select id, pname, 'c' as code, 1 as qty, 'n' as note from units order by id";
    d.bands = {.header = 92, .detail = 88};
    d.columns = {
        long_column("id"),
        char_column("pname", 50).at(10, 4, 400, 72),
        char_column("code", 10).at(600, 4, 200, 72),
        long_column("qty").at(420, 4, 150, 72),
        char_column("note", 20).at(900, 4, 200, 72).hidden(),
    };
    d.objects = {
        text("pname_t", "名称").band(Band::Header).at(10, 4, 400, 60),
        text("code_t", "编码").band(Band::Header).at(600, 4, 200, 60),
        text("qty_t", "数量").band(Band::Header).at(420, 4, 150, 60),
        compute("compute_1", "getrow()").at(0, 4, 8, 72),
    };
    return d;
  }();
  return def;
}

inline void register_test_definitions() {
  static const bool done = [] {
    rt::dw::register_definition("d_host_test_grid", &d_host_test_grid);
    return true;
  }();
  (void)done;
}

// A sheet in the manner of the module's: it extends the ancestor's events and
// logs what runs, in order.
class w_test_sheet : public host::u_sheet_ancestor_toolbar_onedw {
 public:
  explicit w_test_sheet(Log* log) : log_(log) {
    set_class_name("w_test_sheet");
    Tag = "测试表单";
    register_test_definitions();
    dw_1->DataObject = "d_host_test_grid";
    st_own = add_control<rt::StaticText>("st_own");
    st_own->Move(4000, 100);
    st_own->Resize(300, 60);
    st_own->on("constructor", [this] {
      log_->push_back("st_own constructor");
      inv_resize.of_register(*st_own, 100, 0, 0, 0);
    });
    dw_1->on("constructor", [this] {
      log_->push_back(std::string("dw_1 constructor, bound ") +
                      (dw_1->transaction() == &host::sqlca ? "yes" : "no"));
    });
    on("ue_open", [this] {
      log_->push_back(std::string("ue_open, bound ") + (dw_1->transaction() == &host::sqlca ? "yes" : "no") +
                      ", registered " + (host::find_sheet(Tag.get()) == this ? "yes" : "no"));
    });
    on("ue_tabstrip_bck_color_changed",
       [this](const rt::EventArgs& a) { log_->push_back("colour " + std::to_string(a.long_at(0))); });
    for (const char* e : {"ue_new", "ue_sortup"}) on(e, [this, e] { log_->push_back(e); });
  }
  rt::StaticText* st_own = nullptr;

 private:
  Log* log_;
};

// A window on the window ancestor; the rights key comes from its Tag.
class w_test_window : public host::w_windows_ancestor {
 public:
  explicit w_test_window(std::string tag = "测试窗口") {
    set_class_name("w_test_window");
    Tag = std::move(tag);
    on("open", [this] { purview_at_open = i_st_purview; });
  }
  std::vector<host::st_windows_purview> purview_at_open;
};

}  // namespace host_test
