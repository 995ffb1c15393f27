// The fixture of the depreciation statistics sheet's tests: the module's
// database and scripted Ui (fa_test::ModuleTest), a main window whose tab
// strip opens the sheet under "折旧统计" as the host does, today fixed at
// 2023-04-05, money shown with "#,##0.00", and a stand-in asset card that
// notes what it was opened with.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "depreciation/depreciation.h"
#include "depreciation/w_product_fixed_report_old.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/w_main.h"
#include "runtime/core/application.h"
#include "runtime/core/window.h"
#include "runtime/values/decimal.h"
#include "shared/str_product.h"
#include "support/module_fixture.h"

namespace depreciation_test {

using depreciation::w_product_fixed_report_old;

inline rt::Value dec(const char* text) { return rt::Value(rt::Decimal::parse(text).value()); }

// What the stand-in card was opened with, in order.
inline std::vector<fa::str_product>& card_openings() {
  static std::vector<fa::str_product> openings;
  return openings;
}

// The asset card as far as the sheet sees it: a window of that class name
// that takes its str_product from the message object.
class w_card_stand_in : public rt::Window {
 public:
  w_card_stand_in() {
    set_class_name("w_product_fixedadd");
    on("open", [] {
      const auto* parm = rt::Application::current().message().power_object_as<fa::str_product>();
      card_openings().push_back(parm ? *parm : fa::str_product{"<no str_product>", "", {}, {}});
    });
  }
};

// One row of Product_fixed with what the list reads.
struct Asset {
  std::string id;
  std::string name;
  long sort = 0;
  rt::Value oldtype = rt::Value("平均年限法");
  rt::Value usedate = rt::Value("2020-11-20");
  rt::Value maxyear = rt::Value(8);
  rt::Value total = dec("24000.00");
  rt::Value oldtotal = dec("960.00");
  rt::Value monthrate = dec("0.01");
  rt::Value sn = rt::Value();
};

class ReportSheetTest : public fa_test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(host::set_clock("2023-04-05"), 1);
    host::gs_totalnum = "#,##0.00";
    host::gs_qtynum = "0.00";
    host::gs_ico = "ico/";
    card_openings().clear();
    depreciation::register_windows();
    host::register_window_class<w_card_stand_in>("w_product_fixedadd");
    main_ = host::open_main_window();
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override {
    host::unregister_window_class("w_product_fixedadd");
    ModuleTest::TearDown();
  }

  // Opens the sheet as the host does, under `key`; `fast` is gs_fast.
  w_product_fixed_report_old* open_sheet(const char* fast = "1", const char* key = depreciation::kSheetKey) {
    host::gs_fast = fast;
    rt::Window* w = main_->wf_open_sheet("w_product_fixed_report_old", key, key);
    app().drain();
    return dynamic_cast<w_product_fixed_report_old*>(w);
  }

  void seed(const Asset& a) {
    exec("insert into Product_fixed (p_id, p_name, p_sn, sort, p_oldtype, p_usedate, p_maxyear, p_total, "
         "p_oldtotal, p_monthrate) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {a.id, a.name, a.sn, a.sort, a.oldtype, a.usedate, a.maxyear, a.total, a.oldtotal, a.monthrate});
  }

  // The asset numbers of the list, in row order.
  static std::vector<std::string> listed(const rt::DataView& dw) {
    std::vector<std::string> out;
    for (long r = 1; r <= dw.RowCount(); ++r) out.push_back(dw.GetItemString(r, "p_id").to_text());
    return out;
  }
  static std::vector<long> highlighted(const rt::DataView& dw) {
    std::vector<long> out;
    for (long r = dw.GetSelectedRow(0); r > 0; r = dw.GetSelectedRow(r)) out.push_back(r);
    return out;
  }
  // The committed sort positions, "p_id:sort" by p_id.
  std::vector<std::string> stored_order() { return rows("select p_id, sort from Product_fixed order by p_id"); }

  host::MainWindow* main_ = nullptr;
};

}  // namespace depreciation_test
