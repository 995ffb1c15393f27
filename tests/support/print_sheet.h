// The fixture of the print commands' tests: the module's database and
// scripted Ui (ModuleTest), the main window, and a small sheet in the manner
// of the register, registered under "固定资产管理": its list `dw_1` on
// d_product_fixed, the hidden print views, and the print events calling the
// print commands; the host's stand-ins of the outside libraries are in place.
// The print preview is driven by a function the test sets; by default it
// only notes what it was given.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/frame/u_sheet_ancestor_toolbar_onedw.h"
#include "host/frame/w_main.h"
#include "host/services/externals.h"
#include "host/services/w_dw_print_preview.h"
#include "register/print_commands.h"
#include "runtime/dataview/datawindow.h"
#include "support/module_fixture.h"

namespace fa_test {

inline constexpr const char* kRegisterKey = "固定资产管理";

class w_print_test_sheet : public host::u_sheet_ancestor_toolbar_onedw {
 public:
  w_print_test_sheet() {
    set_class_name("w_print_test_sheet");
    Tag = kRegisterKey;
    dw_1->DataObject = "d_product_fixed";
    dw_print_label_one =
        asset_register::add_print_view(*this, "dw_print_label_one", "d_product_fixed_print_label_one");
    dw_print_one = asset_register::add_print_view(*this, "dw_print_one", "d_product_fixed_print");
    on("ue_print", [this] { asset_register::show_print_menu(*this, kRegisterKey); });
    on("ue_print_label_one", [this] { asset_register::print_label_one(*dw_1); });
    on("ue_print_one", [this] { asset_register::print_one(*dw_1); });
  }
  rt::DataWindow* dw_print_label_one = nullptr;
  rt::DataWindow* dw_print_one = nullptr;
};

// What the preview was given, noted while it was open.
struct Previewed {
  std::string view;         // the control's name
  std::string data_object;  // its definition
  long rows = 0;
  friend bool operator==(const Previewed&, const Previewed&) = default;
};

class PrintTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    host::register_externals();  // the label library's Make
    main_ = host::open_main_window();
    ASSERT_NE(main_, nullptr);
    sheet_ = main_->open_sheet<w_print_test_sheet>(kRegisterKey, kRegisterKey);  // titled as the program opens it
    ASSERT_NE(sheet_, nullptr);
    ui().drive("w_dw_print_preview", [this](rt::Window& w) {
      auto& preview = dynamic_cast<host::w_dw_print_preview&>(w);
      auto* view = dynamic_cast<rt::DataWindow*>(preview.view());
      ASSERT_NE(view, nullptr);
      previewed_.push_back({view->name(), view->DataObject.get(), view->RowCount()});
      if (in_preview_) in_preview_(preview, *view);
    });
  }

  w_print_test_sheet& sheet() { return *sheet_; }
  rt::DataWindow& list() { return *sheet_->dw_1; }

  // Stores an asset: its number and the columns given (name to value).
  void add_asset(const std::string& id, const std::map<std::string, std::string>& columns = {}) {
    std::string names = "p_id";
    std::string marks = "?";
    std::vector<rt::Value> values{rt::Value(id)};
    for (const auto& [column, value] : columns) {
      names += ", " + column;
      marks += ", ?";
      values.emplace_back(value);
    }
    exec("insert into Product_fixed (" + names + ") values (" + marks + ")", values);
  }
  // Stores `count` accessories of the asset, named 附件01, 附件02, ...
  void add_accessories(const std::string& id, int count) {
    for (int i = 1; i <= count; ++i) {
      const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
      exec("insert into Product_fixed_append (num, p_name, p_int, p_size, p_place, p_qty, p_price, p_total, p_content) "
           "values (?, ?, '个', ?, '深圳', 2, 12.5, 25, ?)",
           {rt::Value(id), rt::Value("附件" + n), rt::Value("规格" + n), rt::Value("备注" + n)});
    }
  }

  // Queries the list and makes the asset's row current, as a click does.
  void select_asset(const std::string& id) {
    ASSERT_GE(list().Retrieve(), 1);
    const long row = list().Find("p_id = '" + id + "'", 1, list().RowCount());
    ASSERT_GE(row, 1) << id;
    ASSERT_EQ(list().SetRow(row), 1);
  }

  // Runs a sheet event as the menu's post does, and what it posted in turn.
  void post_and_run(const char* event) {
    ASSERT_EQ(sheet().PostEvent(event), 1);
    app().drain();
  }

  host::MainWindow* main_ = nullptr;
  w_print_test_sheet* sheet_ = nullptr;
  std::vector<Previewed> previewed_;
  // Runs while the preview is open, after it was noted.
  std::function<void(host::w_dw_print_preview&, rt::DataWindow&)> in_preview_;
};

}  // namespace fa_test
