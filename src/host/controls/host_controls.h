// The host's control classes that the module's windows are built from: the
// picture button `uo_xpbutton`, the drop-down list `uo_xpddlb`, the text box
// `uo_xp_textbox`, the data-view controls `u_dw` (grid), `u_dw_free` (entry
// form) and `u_dw1` (the pane's lists), the tab control `u_tab`, and the
// toolbar strip `u_cst_toolbarstrip` of the sheets.
//
// Each class gives the events the module extends a handler of its own, so a
// window's script with `on` runs after it, as an ancestor's script runs first.
// A window that must not have the host's handling replaces it with
// `override_event` (the category grid's click, the entry forms' right button).
// The front end draws them as the runtime controls they derive from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/controls.h"
#include "runtime/dataview/datawindow.h"
#include "runtime/core/object.h"

namespace host {

// A button with a caption and a picture file. Default (Enter) and Cancel (Esc)
// come from the runtime's button; the front end presses them.
class uo_xpbutton : public rt::CommandButton {
 public:
  explicit uo_xpbutton(std::string text = {}, std::string picture = {});
  rt::Property<long> buttonstyle{this, "ButtonStyle", 0};
};

// A drop-down list without free typing by default; `Text` is the selected
// item's text.
class uo_xpddlb : public rt::DropDownListBox {
 public:
  uo_xpddlb();
  const std::string& text() const { return Text.get(); }
};

// A single-line text box.
class uo_xp_textbox : public rt::SingleLineEdit {
 public:
  uo_xp_textbox();
  std::string of_gettext() const { return Text.get(); }
  int of_settext(std::string_view text);
};

// A grid: a click selects the clicked row (and only it).
class u_dw : public rt::DataWindow {
 public:
  explicit u_dw(std::string_view data_object = {});
};

// An entry form: binds itself to sqlca and applies the current user's saved
// layout (of_setdw) when constructed; a right-button press offers "表格设置",
// which raises ue_dwset; ue_dwset opens the column settings window "w_dw_set"
// (when that class is registered) with the form, then of_setdw applies the
// current user's saved layout.
class u_dw_free : public rt::DataWindow {
 public:
  explicit u_dw_free(std::string_view data_object = {});
  // Applies the layout saved for the current user. 1 applied, 0 none saved.
  int of_setdw();
};

// A read-only list of the sub-record pane: binds itself to sqlca when
// constructed; of_setstylexp restyles it after a theme change.
class u_dw1 : public rt::DataWindow {
 public:
  explicit u_dw1(std::string_view data_object = {});
  int of_setstylexp();
};

// A tab control with the host's tab style: when the new style is on, every
// page's tab takes the colour ul_newcolor.
class u_tab : public rt::Tab {
 public:
  u_tab();
  long ul_newcolor = rt::colour::ButtonFace;
  int of_setnewstyle(bool on);
  bool newstyle() const { return newstyle_; }

 private:
  bool newstyle_ = false;
};

// One item of a sheet's toolbar.
struct toolbar_item {
  std::string text;     // also the key by which of_setenabled finds it
  std::string event;    // the sheet event a click raises; "" for none
  std::string picture;  // picture file
  std::string tip;
  bool enabled = true;
  rt::ObjectRef<rt::Control> control;  // the button once the strip is built
};

// The toolbar strip of a sheet (`uo_toolbar`). Items are collected first and
// become buttons when the strip is built; a click on an item raises the event
// named in it on the strip's window. The text "-" makes a separator.
class u_cst_toolbarstrip : public rt::UserObject {
 public:
  u_cst_toolbarstrip();

  // 1, or -1 for an empty text.
  int of_additem(std::string text, std::string event, std::string picture, std::string tip, bool enabled);
  // (Re)creates the buttons from the items. Answers the number of items.
  int of_build();
  // Switches every item of that text: the number switched, -1 when none has it.
  int of_setenabled(std::string_view text, bool enabled);
  // Whether the item of that text is enabled; false when there is none.
  bool of_isenabled(std::string_view text) const;
  const std::vector<toolbar_item>& items() const { return items_; }
  // The button of the item of that text once built, or null.
  rt::Control* of_item_control(std::string_view text) const;

 private:
  std::vector<toolbar_item> items_;
};

}  // namespace host
