// The fixture of the register tests: the module's database and scripted Ui
// (fa_test::ModuleTest), the main window with the register sheet opened in
// its tab strip as the host opens it, a stand-in for the asset card that
// records what it was opened with, and small seeding and reading helpers.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/frame/class_registry.h"
#include "host/frame/globals.h"
#include "host/frame/w_main.h"
#include "register/register.h"
#include "register/w_product_fixed.h"
#include "runtime/core/application.h"
#include "runtime/core/window.h"
#include "shared/str_product.h"
#include "support/module_fixture.h"

namespace register_test {

using asset_register::w_product_fixed;

// The asset card as the register sees it: a modal window opened by class name
// with a str_product. It records each parameter and closes.
class card_stand_in : public rt::Window {
 public:
  static std::vector<fa::str_product>& opened() {
    static std::vector<fa::str_product> list;
    return list;
  }
  card_stand_in() {
    set_class_name("w_product_fixedadd");
    Kind = rt::WindowType::Response;
    on("open", [] {
      const auto* parm = rt::Application::current().message().power_object_as<fa::str_product>();
      opened().push_back(parm ? *parm : fa::str_product{"<no parameter>", {}, {}, {}});
    });
  }
};

struct Asset {
  std::string id;
  std::string name;
  std::string sort_category = "办公设备";
  std::optional<std::string> scrapped = std::string("否");  // nullopt: stored without a flag
  long position = 0;
  std::string sn = "";
};

class RegisterTest : public fa_test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    asset_register::register_windows();
    host::register_window_class<card_stand_in>("w_product_fixedadd");
    card_stand_in::opened().clear();
    main_ = host::open_main_window();
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override {
    host::unregister_window_class("w_product_fixedadd");
    ModuleTest::TearDown();
  }

  // Opens the sheet as the host does at start, and lets the posted tree build
  // run.
  w_product_fixed& open_sheet() {
    rt::Window* w = main_->wf_open_sheet("w_product_fixed", asset_register::kSheetKey, asset_register::kSheetKey);
    EXPECT_NE(w, nullptr);
    app().drain();
    sheet_ = dynamic_cast<w_product_fixed*>(w);
    return *sheet_;
  }
  w_product_fixed& sheet() { return *sheet_; }

  void add_asset(const Asset& a) {
    exec("insert into Product_fixed (p_id, p_name, p_sn, p_sort, p_stop, sort) values (?, ?, ?, ?, ?, ?)",
         {a.id, a.name, a.sn, a.sort_category, a.scrapped ? rt::Value(*a.scrapped) : rt::Value(), a.position});
  }
  void add_category(const std::string& name, const std::string& parent, long sort) {
    exec("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)", {name, parent, sort});
  }
  // 所有类别 ─┬─ 办公设备 ─┬─ 电脑 ── 笔记本
  //           │            └─ 打印机
  //           └─ 运输设备
  void add_standard_categories() {
    add_category("所有类别", "TOP", 1);
    add_category("办公设备", "所有类别", 2);
    add_category("电脑", "办公设备", 3);
    add_category("笔记本", "电脑", 4);
    add_category("打印机", "办公设备", 5);
    add_category("运输设备", "所有类别", 6);
  }

  // The asset numbers of the list, top to bottom.
  std::vector<std::string> listed() {
    std::vector<std::string> ids;
    for (long r = 1; r <= sheet().dw_1->RowCount(); ++r) ids.push_back(sheet().dw_1->GetItemString(r, "p_id").to_text());
    return ids;
  }
  std::vector<long> highlighted() {
    std::vector<long> out;
    for (long r = sheet().dw_1->GetSelectedRow(0); r > 0; r = sheet().dw_1->GetSelectedRow(r)) out.push_back(r);
    return out;
  }
  // The tree item labelled `label`, 0 when none.
  long tree_item(const std::string& label) {
    rt::TreeView& tree = *sheet().tv_2;
    for (long h = 1; h <= tree.item_count() + 10; ++h) {
      rt::TreeViewItem item;
      if (tree.GetItem(h, item) == 1 && item.Label == label) return h;
    }
    return 0;
  }
  void click_category(const std::string& label) {
    const long handle = tree_item(label);
    ASSERT_GT(handle, 0) << label;
    sheet().tv_2->click_item(handle);
    app().drain();
  }
  void click_toolbar(const std::string& text) {
    rt::Control* item = sheet().uo_toolbar->of_item_control(text);
    ASSERT_NE(item, nullptr) << text;
    item->click();
    app().drain();
  }
  void query(const std::string& search = "") {
    sheet().sle_id->Text = search;
    sheet().cb_1->click();
    app().drain();
  }
  std::vector<std::string> messages() { return ui().messages(); }

  host::MainWindow* main_ = nullptr;

 private:
  w_product_fixed* sheet_ = nullptr;
};

}  // namespace register_test
