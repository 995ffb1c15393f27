// The host's control classes (see host_controls.h).
#include "host/controls/host_controls.h"

#include <utility>

#include "host/frame/globals.h"
#include "host/services/gnv_vrkri_manager.h"
#include "host/frame/w_main.h"
#include "runtime/builtins/builtins.h"
#include "runtime/core/menu.h"
#include "runtime/core/window.h"

namespace host {

namespace {

// The entry form's right-button menu: one item that asks the form for its
// column settings after the menu has closed.
class m_dw_free_popup : public rt::Menu {
 public:
  // The form is held through an ObjectRef and checked on each click, so the item posts only while
  // that reference still yields an object.
  explicit m_dw_free_popup(rt::Object& form) : form_(form) {
    set_class_name("m_dw_free_popup");
    auto* item = add_item("m_dwset", "表格设置");
    item->ToolbarItemName = "ruvazuzed.dll:90";
    item->on("clicked", [this] {
      if (rt::Object* f = form_.get()) f->PostEvent("ue_dwset");
    });
  }

 private:
  rt::ObjectRef<rt::Object> form_;
};

}  // namespace

// Buttons, lists, text boxes ------------------------------------------------------------

uo_xpbutton::uo_xpbutton(std::string text, std::string picture) {
  // Width 343 and height 112 are only defaults: u_cst_toolbarstrip::of_build overrides them with
  // item_width and kItemHeight.
  set_class_name("uo_xpbutton");
  Text = std::move(text);
  PictureName = std::move(picture);
  Width = 343;
  Height = 112;
  on("clicked", [] {});
}

uo_xpddlb::uo_xpddlb() {
  set_class_name("uo_xpddlb");
  AllowEdit = false;
  on("constructor", [] {});
  on("selectionchanged", [] {});
}

uo_xp_textbox::uo_xp_textbox() {
  set_class_name("uo_xp_textbox");
  on("constructor", [] {});
  on("modified", [] {});
}

// Replaces the text outright and reports 1 in every case.
int uo_xp_textbox::of_settext(std::string_view text) {
  Text = std::string(text);
  return 1;
}

// Data-view controls ------------------------------------------------------------------------

u_dw::u_dw(std::string_view data_object) {
  set_class_name("u_dw");
  // Only a non-empty name is applied; with an empty one the control has no definition until one is
  // set later.
  if (!data_object.empty()) SetDataObject(data_object);
  on("constructor", [] {});
  on("clicked", [this](const rt::EventArgs& a) {
    const long row = a.long_at(2);
    // The row is the event's third argument. Row 0, a negative row or one past the last (6 with 5
    // rows) leaves the selection as it was.
    if (row < 1 || row > RowCount()) return;
    // Clearing every highlight first leaves exactly the clicked row selected.
    SelectRow(0, false);
    SelectRow(row, true);
  });
  on("doubleclicked", [] {});
  on("rbuttondown", [] {});
}

u_dw_free::u_dw_free(std::string_view data_object) {
  set_class_name("u_dw_free");
  if (!data_object.empty()) SetDataObject(data_object);
  // Bound here, after the window's own constructor set the data object, so the
  // binding is not dropped by that switch; the layout the user saved for that
  // object applies from the start.
  on("constructor", [this] {
    SetTransObject(sqlca);
    of_setdw();
  });
  on("itemchanged", [] {});
  on("clicked", [] {});
  on("rbuttondown", [this] {
    // The menu lives on the stack only while PopMenu runs. Its item posts ue_dwset, so the
    // settings window opens after this handler has returned.
    m_dw_free_popup menu(*this);
    rt::Window* w = parent_window();
    // The pointer position comes from the parent window when there is one; otherwise it comes from
    // the control itself.
    menu.PopMenu(w ? w->PointerX() : PointerX(), w ? w->PointerY() : PointerY());
  });
  // The settings window is a response window: it has closed when this answers 1.
  on("ue_dwset", [this] {
    if (open_window_by_name("w_dw_set", rt::Parm(static_cast<rt::Object&>(*this))) == 1) of_setdw();
  });
}

int u_dw_free::of_setdw() {
  // With no user id there is no saved layout to look up. Callers only ever get 1 or 0, and a
  // manager answer other than 1 counts as 0.
  if (gs_cuserid.is_null()) return 0;
  return gnv_vrkri_manager.of_apply_customization_user(*this, gs_cuserid) == 1 ? 1 : 0;
}

u_dw1::u_dw1(std::string_view data_object) {
  set_class_name("u_dw1");
  if (!data_object.empty()) SetDataObject(data_object);
  on("constructor", [this] { SetTransObject(sqlca); });
  on("clicked", [] {});
  on("doubleclicked", [] {});
  on("rbuttondown", [] {});
}

int u_dw1::of_setstylexp() {
  // Returns -1 without a definition; otherwise 1 only when set_attribute answers with empty text.
  if (!has_definition()) return -1;
  return set_attribute("datawindow", "color", std::to_string(rt::colour::White)).empty() ? 1 : -1;
}

u_tab::u_tab() {
  set_class_name("u_tab");
  on("constructor", [] {});
  on("selectionchanged", [] {});
}

// Only the pages present at the call are recoloured: the new colour when on, ButtonFace when off,
// and text back to WindowText either way.
int u_tab::of_setnewstyle(bool on) {
  newstyle_ = on;
  for (rt::UserObject* page : pages()) {
    page->TabBackColor = on ? ul_newcolor : rt::colour::ButtonFace;
    page->TabTextColor = rt::colour::WindowText;
  }
  notify_changed("Style");
  return 1;
}

// The toolbar strip ----------------------------------------------------------------------------

namespace {

// Layout units: each item is 112 high and sits 8 from its neighbour and from the strip's top edge;
// a separator is 24 wide.
constexpr long kItemHeight = 112;
constexpr long kItemGap = 8;
constexpr long kSeparatorWidth = 24;

// Room for the picture and the text; the front end draws within it.
long item_width(const std::string& text) { return 120 + 30 * rt::Len(text); }

}  // namespace

u_cst_toolbarstrip::u_cst_toolbarstrip() {
  set_class_name("u_cst_toolbarstrip");
  // 112 + 2 * 8 = 128, room for one row of items with a gap above and below.
  Height = kItemHeight + 2 * kItemGap;
  on("constructor", [] {});
}

// An empty text is refused with -1. Otherwise the item is only recorded, and no control exists
// until of_build runs. Duplicate texts are kept.
int u_cst_toolbarstrip::of_additem(std::string text, std::string event, std::string picture, std::string tip,
                                   bool enabled) {
  if (text.empty()) return -1;
  items_.push_back({std::move(text), std::move(event), std::move(picture), std::move(tip), enabled, {}});
  return 1;
}

// Closes every control of an earlier build first, so calling it again after more of_additem calls
// leaves no stale buttons.
int u_cst_toolbarstrip::of_build() {
  for (auto& item : items_) {
    if (rt::Control* c = item.control.get()) close_user_object(*c);
    item.control.reset();
  }
  long x = kItemGap;
  int index = 0;
  for (auto& item : items_) {
    ++index;
    rt::Control* c = nullptr;
    // The text "-" makes a separator: a static text with no event.
    if (item.text == "-") {
      c = open_user_object<rt::StaticText>("sep_" + std::to_string(index));
      c->Width = kSeparatorWidth;
    } else {
      auto* b = open_user_object<uo_xpbutton>("item_" + std::to_string(index), item.text, item.picture);
      b->Width = item_width(item.text);
      b->Tag = item.tip;
      // The event name is copied into the handler so it does not depend on items_. A click
      // triggers it on the enclosing window; an empty name does nothing.
      const std::string event = item.event;
      b->on("clicked", [this, event] {
        if (event.empty()) return;
        if (rt::Window* w = parent_window()) w->TriggerEvent(event);
      });
      c = b;
    }
    c->X = x;
    c->Y = kItemGap;
    c->Height = kItemHeight;
    c->Enabled = item.enabled;
    item.control = rt::ObjectRef<rt::Control>(c);
    // For example, an item "Save" is 120 + 30 * 4 = 240 wide when placed at x 8, so the next one
    // starts at 8 + 240 + 8 = 256.
    x += c->Width + kItemGap;
  }
  notify_changed("Items");
  // The count includes separators.
  return static_cast<int>(items_.size());
}

// Sets every item with that text, built or not, so the state carries into a later of_build.
// Returns how many items matched, or -1 when none did.
int u_cst_toolbarstrip::of_setenabled(std::string_view text, bool enabled) {
  int switched = 0;
  for (auto& item : items_) {
    if (item.text != text) continue;
    item.enabled = enabled;
    if (rt::Control* c = item.control.get()) c->Enabled = enabled;
    ++switched;
  }
  return switched > 0 ? switched : -1;
}

// Only the first item with that text is consulted; an unknown text counts as disabled.
bool u_cst_toolbarstrip::of_isenabled(std::string_view text) const {
  for (const auto& item : items_)
    if (item.text == text) return item.enabled;
  return false;
}

// Returns null for an unknown text and for any item before of_build has run.
rt::Control* u_cst_toolbarstrip::of_item_control(std::string_view text) const {
  for (const auto& item : items_)
    if (item.text == text) return item.control.get();
  return nullptr;
}

}  // namespace host
