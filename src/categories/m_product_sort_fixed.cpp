// The category popup menu (see m_product_sort_fixed.h).
#include "categories/m_product_sort_fixed.h"

#include "categories/w_product_sort_fixed.h"
#include "runtime/core/application.h"

namespace categories {

namespace {

// Presses a button of the open category window; nothing when none is open.
void press(host::uo_xpbutton* w_product_sort_fixed::*button) {
  auto* window = rt::Application::current().find_window<w_product_sort_fixed>();
  if (window == nullptr) return;
  (window->*button)->TriggerEvent("clicked");
}

}  // namespace

m_product_sort_fixed::m_product_sort_fixed() {
  set_class_name("m_product_sort_fixed");
  Text = "m_type";
  m_1 = add_item("m_1", "新增类别");
  m_2 = add_item("m_2", "修改类别");
  m_3 = add_item("m_3", "删除类别");
  m_1->on("clicked", [this] { m_1_clicked(); });
  m_2->on("clicked", [this] { m_2_clicked(); });
  m_3->on("clicked", [this] { m_3_clicked(); });
}

void m_product_sort_fixed::m_1_clicked() { press(&w_product_sort_fixed::cb_1); }
void m_product_sort_fixed::m_2_clicked() { press(&w_product_sort_fixed::cb_2); }
void m_product_sort_fixed::m_3_clicked() { press(&w_product_sort_fixed::cb_3); }

}  // namespace categories
