// The runtime's controls: what a window or user object shows and the user
// acts on.
//
// A control keeps its state here, never in a widget: the Qt front end draws a
// control from these properties, watches them (Object::watch) to redraw, and
// hands the user's input back through the entry points named "user ..." or
// `click`, which raise the control's events the way the runtime does.
// Positions and sizes are layout units, relative to the container.
//
// Every class here is meant to be derived from: host controls (`uo_xpbutton`,
// `uo_xpddlb`) and the data-view control add to them, and windows extend their
// controls' events with `on`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/object.h"

namespace rt {

class Window;

// Colours the runtime names by value.
namespace colour {
inline constexpr long WindowText = 33554432;
inline constexpr long ButtonFace = 67108864;
inline constexpr long Transparent = 536870912;
inline constexpr long White = 16777215;
}  // namespace colour

class Control : public Object {
 public:
  Control();

  Property<bool> Visible{this, "Visible", true};
  Property<bool> Enabled{this, "Enabled", true};
  Property<long> X{this, "X", 0};
  Property<long> Y{this, "Y", 0};
  Property<long> Width{this, "Width", 0};
  Property<long> Height{this, "Height", 0};
  Property<std::string> Text{this, "Text"};
  Property<long> TabOrder{this, "TabOrder", 0};
  Property<std::string> Tag{this, "Tag"};
  Property<long> TextColor{this, "TextColor", colour::WindowText};
  Property<long> BackColor{this, "BackColor", colour::ButtonFace};
  Property<std::string> FaceName{this, "FaceName"};
  Property<long> TextSize{this, "TextSize", 9};  // points
  Property<long> Weight{this, "Weight", 400};

  void Move(long x, long y);
  void Resize(long width, long height);
  void Show() { Visible = true; }
  void Hide() { Visible = false; }
  // Gives the control the focus of its window; 1, or -1 when it has none.
  int SetFocus();
  // The window this control belongs to, or null.
  Window* parent_window();
  // Pointer position relative to this control, from the current Ui.
  long PointerX() const;
  long PointerY() const;

  // The control's position inside its window (the containers' offsets added).
  long window_x() const;
  long window_y() const;
  // True when the user can reach it: it and every container visible and
  // enabled, and its window open.
  bool is_reachable() const;

  // A user's click, as the front end delivers it: raises `clicked` when the
  // control can be reached. Answers the event's result, -1 when not raised.
  virtual long click();
};

class CommandButton : public Control {
 public:
  CommandButton();
  ObjectType TypeOf() const override { return ObjectType::CommandButton; }

  Property<std::string> PictureName{this, "PictureName"};
  Property<bool> Default{this, "Default", false};  // Enter presses it
  Property<bool> Cancel{this, "Cancel", false};    // Esc presses it
};

class StaticText : public Control {
 public:
  StaticText();
  ObjectType TypeOf() const override { return ObjectType::StaticText; }
  Property<bool> FocusRectangle{this, "FocusRectangle", false};
};

class GroupBox : public Control {
 public:
  GroupBox();
  ObjectType TypeOf() const override { return ObjectType::GroupBox; }
};

// A text box. The user's typing arrives through user_edit, which raises
// `modified` when the text changed (the runtime raises it when the box loses
// the focus with a changed text).
class SingleLineEdit : public Control {
 public:
  SingleLineEdit();
  ObjectType TypeOf() const override { return ObjectType::SingleLineEdit; }

  Property<long> Limit{this, "Limit", 0};  // GBK bytes; 0 = none
  Property<bool> Password{this, "Password", false};
  Property<bool> DisplayOnly{this, "DisplayOnly", false};

  long user_edit(const std::string& text);
};

class MultiLineEdit : public SingleLineEdit {
 public:
  MultiLineEdit();
  ObjectType TypeOf() const override { return ObjectType::MultiLineEdit; }
};

class CheckBox : public Control {
 public:
  CheckBox();
  ObjectType TypeOf() const override { return ObjectType::CheckBox; }

  Property<bool> Checked{this, "Checked", false};

  // The user's click toggles Checked, then raises `clicked`.
  long click() override;
};

// A drop-down list. Items are 1-based. SelectItem by a script raises no event;
// the user's choice (user_select) raises `selectionchanged` with the index.
class DropDownListBox : public Control {
 public:
  DropDownListBox();
  ObjectType TypeOf() const override { return ObjectType::DropDownListBox; }

  Property<bool> AllowEdit{this, "AllowEdit", false};
  Property<long> DropHeight{this, "DropHeight", 0};

  int AddItem(const std::string& item);  // the new item's index
  int InsertItem(const std::string& item, int index);
  int DeleteItem(int index);              // the items left, -1 for a bad index
  int Reset();
  int TotalItems() const { return static_cast<int>(items_.size()); }
  // The item's text, "" for a bad index.
  std::string ItemText(int index) const;
  const std::vector<std::string>& items() const { return items_; }
  // The index of the first item equal to `item`, searched from index `start`
  // (0 and 1 both mean from the first); 0 when none.
  int FindItem(const std::string& item, int start) const;
  // Selects the first item equal to `item` from index `start`: its index, or
  // 0 when none (the selection is then kept).
  int SelectItem(const std::string& item, int start);
  // Selects by index; 0 clears the selection. The index, or -1 when bad.
  int SelectItem(int index);
  int SelectedIndex() const { return selected_; }

  long user_select(int index);

 private:
  std::vector<std::string> items_;
  int selected_ = 0;
};

class Picture : public Control {
 public:
  Picture();
  ObjectType TypeOf() const override { return ObjectType::Picture; }

  Property<std::string> PictureName{this, "PictureName"};
  Property<bool> OriginalSize{this, "OriginalSize", false};
};

// A control container: host user objects, tab pages and sheets are made of
// it. Controls are created in the class's constructor, in the declared order.
class UserObject : public Control {
 public:
  UserObject();
  ObjectType TypeOf() const override { return ObjectType::UserObject; }

  template <class T, class... A>
  T* add_control(std::string name, A&&... args) {
    return add_child<T>(std::move(name), std::forward<A>(args)...);
  }
  // Creates a control while the container is in use, runs its constructors
  // and answers it (the runtime's OpenUserObject).
  template <class T, class... A>
  T* open_user_object(std::string name, A&&... args) {
    T* c = add_control<T>(std::move(name), std::forward<A>(args)...);
    opened(*c);
    return c;
  }
  // Closes a control created by open_user_object (the runtime's
  // CloseUserObject): 1, or -1 when it is not a control of this container.
  int close_user_object(Control& control);

  std::vector<Control*> controls() const;
  Property<std::string> PictureName{this, "PictureName"};  // a tab page's picture
  Property<long> TabTextColor{this, "TabTextColor", colour::WindowText};
  Property<long> TabBackColor{this, "TabBackColor", colour::ButtonFace};

 private:
  void opened(Control& c);
};

class Tab : public Control {
 public:
  Tab();
  ObjectType TypeOf() const override { return ObjectType::Tab; }

  template <class T = UserObject, class... A>
  T* add_page(std::string name, std::string text, A&&... args) {
    T* page = add_child<T>(std::move(name), std::forward<A>(args)...);
    page->Text = std::move(text);
    if (SelectedTab == 0) SelectedTab = 1;
    return page;
  }
  std::vector<UserObject*> pages() const;
  Property<long> SelectedTab{this, "SelectedTab", 0};  // 1-based; 0 without pages
  Property<long> TabPosition{this, "TabPosition", 0};

  // Raises `selectionchanging` (old, new; 1 refuses) and `selectionchanged`.
  // 1 when the page is selected, -1 when refused or out of range.
  int SelectTab(long index);
};

// The controls among the children of a window or container, in their order.
std::vector<Control*> controls_of(const Object& container);

// Runs the `constructor` events of `root` and everything in it: the controls
// of a container before the container itself, siblings in their order.
void run_constructors(Object& root);

}  // namespace rt
