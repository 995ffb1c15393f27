// The category picker (see w_product_sortlist_fixed.h).
#include "categories/w_product_sortlist_fixed.h"

#include <memory>

#include "host/frame/globals.h"
#include "runtime/core/application.h"
#include "runtime/dataview/datastore.h"
#include "runtime/core/window.h"

namespace categories {

w_product_sortlist_fixed::w_product_sortlist_fixed() {
  set_class_name("w_product_sortlist_fixed");
  Title = "物资类别选择";
  Width = 2190;
  Height = 1916;

  st_1 = add_control<rt::StaticText>("st_1");
  st_1->Text = "双击可选择";
  st_1->Move(256, 1688);
  st_1->Resize(315, 60);
  st_1->FaceName = "Arial";
  st_1->TextSize = 9;
  st_1->Weight = 400;
  st_1->TextColor = 16711680;
  st_1->BackColor = rt::colour::ButtonFace;
  st_1->FocusRectangle = false;

  tv_2 = add_control<host::uo_treeview>("tv_2");
  tv_2->Move(37, 36);
  tv_2->Resize(2080, 1592);
  tv_2->TabOrder = 60;
  tv_2->TextSize = 9;
  // The answer is the item the user highlighted, with the mouse or the keys.
  tv_2->key_selection_clicks = true;

  cb_add = add_control<host::uo_xpbutton>("cb_add", "选择(&C)", "ico\\ok.ico");
  cb_add->Move(658, 1672);
  cb_add->Width = 343;
  cb_add->TabOrder = 20;
  // Stays disabled until a click on an item sets `ls_name`, so this button never answers before
  // the user has picked a category.
  cb_add->Enabled = false;

  cb_2 = add_control<host::uo_xpbutton>("cb_2", "关闭(&E)", "ico\\close.ico");
  cb_2->Move(1065, 1672);
  cb_2->TabOrder = 40;
  cb_2->Cancel = true;

  on("open", [this] { open_event(); });
  on("ue_color_change", [this](const rt::EventArgs& a) { ue_color_change(a.long_at(0)); });
  on("close", [this] { close_event(); });
  tv_2->on("clicked", [this](const rt::EventArgs& a) { tv_2_clicked(a.long_at(0)); });
  tv_2->on("doubleclicked", [this](const rt::EventArgs& a) { tv_2_doubleclicked(a.long_at(0)); });
  cb_add->on("clicked", [this] { cb_add_clicked(); });
  cb_2->on("clicked", [this] { cb_2_clicked(); });
}

void w_product_sortlist_fixed::open_event() {
  ls_id = rt::message().StringParm;

  // The store is local: the `unique_ptr` frees it when `open_event` returns, and the tree keeps
  // its own copy in `ids_child`.
  auto ids_comdep = std::make_unique<rt::DataStore>("d_product_sort_fixed");
  ids_comdep->SetTransObject(host::sqlca);
  ids_comdep->Retrieve();
  // With no stored categories the tree stays empty and the select button is never enabled, so the
  // window can only be closed with the cancel answer.
  if (ids_comdep->RowCount() < 1) return;

  tv_2->ids_child = std::make_unique<rt::DataStore>("d_product_sort_fixed");
  // Copies every row, from row 1 through `RowCount()`, into the tree's store starting at its row
  // 1.
  ids_comdep->RowsCopy(1, ids_comdep->RowCount(), rt::DwBuffer::Primary, *tv_2->ids_child, 1,
                       rt::DwBuffer::Primary);
  tv_2->lvname = "lvname";
  tv_2->lvprt = "lvprt";
  // The two names tell `ue_gettree` which column holds an item's name and which its parent's; on
  // -1 the tree is left unexpanded.
  if (tv_2->ue_gettree(tv_2->ids_child.get(), tv_2->lvname, tv_2->lvprt) == -1) return;
  tv_2->ExpandAll(tv_2->FindItem(rt::TreeNavigation::RootTreeItem, 0));
}

void w_product_sortlist_fixed::ue_color_change(long al_new_bck_color) { st_1->BackColor = al_new_bck_color; }

void w_product_sortlist_fixed::tv_2_clicked(long handle) {
  rt::TreeViewItem item;
  if (tv_2->GetItem(handle, item) == -1) return;
  // `ls_name` takes the item's Data rather than its label; each later click replaces it.
  ls_name = item.Data.to_text();
  cb_add->Enabled = true;
}

void w_product_sortlist_fixed::tv_2_doubleclicked(long handle) {
  rt::TreeViewItem item;
  if (tv_2->GetItem(handle, item) == -1) return;
  ls_name = item.Data.to_text();
  // A double-click answers at once, without enabling or needing the select button.
  rt::CloseWithReturn(*this, ls_name);
}

void w_product_sortlist_fixed::cb_add_clicked() { rt::CloseWithReturn(*this, ls_name); }

// Answers `kPickerCancel` instead of a category, which `close_event` then leaves as it is.
void w_product_sortlist_fixed::cb_2_clicked() { rt::CloseWithReturn(*this, kPickerCancel); }

void w_product_sortlist_fixed::close_event() {
  // Closed by the title bar or by the program: the opener still gets an answer
  // it understands, never an empty category.
  if (!return_text()) set_return(std::string(kPickerCancel), {});
}

}  // namespace categories
