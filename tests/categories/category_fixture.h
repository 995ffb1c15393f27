// The fixture of the category tests: the module's fixture (a fresh database
// on each engine reached through the host's sqlca, a scripted Ui) with
// seeding helpers, and views of the window (tree outline, grid names) and of
// the committed table.
//
// The category window and the picker are modal, so a test acts inside the
// window's driver: with_window(fn) opens the window and runs fn on it as the
// user would, then the window closes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "categories/w_product_sort_fixed.h"
#include "categories/w_product_sortlist_fixed.h"
#include "host/frame/globals.h"
#include "runtime/core/window.h"
#include "support/module_fixture.h"
#include "support/temp_folder.h"

namespace categories_test {

using categories::w_product_sort_fixed;
using categories::w_product_sortlist_fixed;

struct Category {
  std::string name;
  std::string parent;
  std::optional<long> sort;
};

// The categories most tests start from, in sort order:
//   所有类别 ─┬─ 办公设备 ─┬─ 电脑 ── 笔记本
//             │            └─ 打印机
//             ├─ 运输设备
//             └─ O'Neil柜
inline std::vector<Category> standard_categories() {
  return {{"所有类别", "TOP", 1},  {"办公设备", "所有类别", 2}, {"电脑", "办公设备", 3},
          {"笔记本", "电脑", 4},   {"打印机", "办公设备", 5},   {"运输设备", "所有类别", 6},
          {"O'Neil柜", "所有类别", 7}};
}
inline constexpr const char* kStandardTree = "所有类别(办公设备(电脑(笔记本),打印机),运输设备,O'Neil柜)";

class CategoryTest : public fa_test::ModuleTest {
 protected:
  // A path in a folder of the test's own, removed afterwards.
  std::string temp_file(const std::string& name) { return files_.file(name); }

  // Seeding, committed. ------------------------------------------------------
  void seed(const std::vector<Category>& rows) {
    for (const auto& c : rows) {
      ASSERT_EQ(host::sqlca.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)",
                                    {c.name, c.parent, c.sort ? rt::Value(*c.sort) : rt::Value()}),
                0)
          << host::sqlca.SQLErrText;
    }
    ASSERT_EQ(host::sqlca.Commit(), 0);
  }
  void seed_assets(const std::string& category, int count, const std::string& prefix) {
    for (int i = 1; i <= count; ++i)
      ASSERT_EQ(host::sqlca.Execute("insert into Product_fixed (p_id, p_name, p_sort) values (?, ?, ?)",
                                    {prefix + std::to_string(i), "资产", category}),
                0)
          << host::sqlca.SQLErrText;
    ASSERT_EQ(host::sqlca.Commit(), 0);
  }
  // Empties both tables (for tests that start over several times).
  void clear_tables() {
    host::sqlca.Execute("delete from product_sort_fixed");
    host::sqlca.Execute("delete from Product_fixed");
    ASSERT_EQ(host::sqlca.Commit(), 0);
  }

  // The committed table, through a connection of its own: "name<parent>sort"
  // per row (an empty sort for null), ordered by name.
  std::vector<std::string> stored() {
    std::vector<std::string> out;
    auto other = database().connect();
    if (!other) return {"<no connection>"};
    auto cur = other->Query("select lvname, lvprt, sort from product_sort_fixed order by lvname");
    while (cur && cur->next())
      out.push_back(cur->get_text(0) + "<" + (cur->is_null(1) ? "" : cur->get_text(1)) + ">" +
                    (cur->is_null(2) ? "" : std::to_string(cur->get_long(2))));
    other->Rollback();
    return out;
  }
  // The committed category of each asset, "p_id:p_sort", ordered by p_id.
  std::vector<std::string> stored_assets() {
    std::vector<std::string> out;
    auto other = database().connect();
    if (!other) return {"<no connection>"};
    auto cur = other->Query("select p_id, p_sort from Product_fixed order by p_id");
    while (cur && cur->next()) out.push_back(cur->get_text(0) + ":" + cur->get_text(1));
    other->Rollback();
    return out;
  }
  long committed_categories(const std::string& parent) {
    return committed_count("select count(1) from product_sort_fixed where lvprt = ?", {parent});
  }

  // The window. ------------------------------------------------------------------
  // W is the window class or a test's variant of it.
  template <class W = w_product_sort_fixed>
  void with_window(const std::function<void(w_product_sort_fixed&)>& fn) {
    bool ran = false;
    ui().drive("w_product_sort_fixed", [&](rt::Window& w) {
      ran = true;
      fn(dynamic_cast<w_product_sort_fixed&>(w));
    });
    rt::Open<W>();
    EXPECT_TRUE(ran) << "the category window did not open";
  }

  // The answer of the picker, driven by `fn`.
  std::string pick(const std::function<void(w_product_sortlist_fixed&)>& fn) {
    ui().drive("w_product_sortlist_fixed",
               [&](rt::Window& w) { fn(dynamic_cast<w_product_sortlist_fixed&>(w)); });
    rt::message().StringParm = "stale";
    rt::OpenWithParm<w_product_sortlist_fixed>("modi");
    return rt::message().StringParm;
  }

 private:
  fa_test::TempFolder files_{"fa_categories_"};
};

// The tree as "label(child,child(grandchild))", top-level items joined by ";".
inline std::string outline(const rt::TreeView& tv, long first = -2) {
  using rt::TreeNavigation;
  long h = first == -2 ? tv.FindItem(TreeNavigation::RootTreeItem, 0) : first;
  std::string out;
  rt::TreeViewItem item;
  while (h > 0) {
    tv.GetItem(h, item);
    if (!out.empty()) out += first == -2 ? ";" : ",";
    out += item.Label;
    const long child = tv.FindItem(TreeNavigation::ChildTreeItem, h);
    if (child > 0) out += "(" + outline(tv, child) + ")";
    h = tv.FindItem(TreeNavigation::NextTreeItem, h);
  }
  return out;
}

// Every item's label and data agree, and every item is expanded when asked.
inline void expect_items_consistent(const rt::TreeView& tv, bool expanded) {
  rt::TreeViewItem item;
  for (long h = 1; h <= tv.item_count() + 50; ++h) {
    if (tv.GetItem(h, item) != 1) continue;
    EXPECT_EQ(item.Data.is_null() ? std::string("<null>") : item.Data.to_text(), item.Label);
    if (expanded && item.Children) {
      EXPECT_TRUE(item.Expanded) << item.Label;
    }
  }
}

// The grid's names in row order.
inline std::vector<std::string> grid_names(const rt::DataView& dw) {
  std::vector<std::string> out;
  for (long r = 1; r <= dw.RowCount(); ++r) {
    const rt::Value v = dw.GetItemString(r, "lvname");
    out.push_back(v.is_null() ? "<null>" : v.text());
  }
  return out;
}

inline std::vector<long> selected_rows(const rt::DataView& dw) {
  std::vector<long> out;
  for (long r = dw.GetSelectedRow(0); r > 0; r = dw.GetSelectedRow(r)) out.push_back(r);
  return out;
}

inline long item_of(w_product_sort_fixed& w, const std::string& name) { return w.tv_1->findtreeitem(false, name); }

}  // namespace categories_test
