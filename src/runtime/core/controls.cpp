// The runtime's controls: state, scripted operations and the user's input.
#include "runtime/core/controls.h"

#include <algorithm>

#include "runtime/core/application.h"
#include "runtime/core/ui.h"
#include "runtime/core/window.h"

namespace rt {

// Children that are not Controls are skipped; the rest keep the container's child order.
std::vector<Control*> controls_of(const Object& container) {
  std::vector<Control*> out;
  for (const auto& c : container.children())
    if (auto* ctl = dynamic_cast<Control*>(c.get())) out.push_back(ctl);
  return out;
}

void run_constructors(Object& root) {
  // A constructor may add controls; those it adds run theirs when opened.
  std::vector<ObjectRef<>> kids;
  // The children are captured as ObjectRefs before any constructor runs, so a child that an
  // earlier constructor destroys reads back as null and is skipped rather than dereferenced.
  for (const auto& c : root.children()) kids.emplace_back(c.get());
  for (auto& k : kids)
    if (Object* o = k.get()) run_constructors(*o);
  // Children finish first, then the root itself; a Window root raises no constructor here.
  if (root.TypeOf() != ObjectType::Window) root.TriggerEvent("constructor");
}

// Control ----------------------------------------------------------------------

Control::Control() { set_class_name("control"); }

void Control::Move(long x, long y) {
  X = x;
  Y = y;
}

void Control::Resize(long width, long height) {
  Width = width;
  Height = height;
}

Window* Control::parent_window() {
  // The walk starts at the control itself and climbs through its containers, so the nearest
  // enclosing Window is answered.
  for (Object* o = this; o != nullptr; o = o->GetParent())
    if (auto* w = dynamic_cast<Window*>(o)) return w;
  return nullptr;
}

long Control::PointerX() const { return Application::current().ui().pointer_position(*this).x; }
long Control::PointerY() const { return Application::current().ui().pointer_position(*this).y; }

int Control::SetFocus() {
  Window* w = parent_window();
  // Without a window there is nothing to hold the focus, so nothing changes and -1 is answered.
  if (w == nullptr) return -1;
  w->set_focused(this);
  return 1;
}

long Control::window_x() const {
  // Adds the X of this control and of every Control above it; a button at X 10 inside a user
  // object at X 100 gives 110.
  long x = 0;
  for (const Object* o = this; o != nullptr; o = o->GetParent())
    if (auto* c = dynamic_cast<const Control*>(o)) x += c->X;
  return x;
}

long Control::window_y() const {
  long y = 0;
  for (const Object* o = this; o != nullptr; o = o->GetParent())
    if (auto* c = dynamic_cast<const Control*>(o)) y += c->Y;
  return y;
}

bool Control::is_reachable() const {
  if (is_closed()) return false;
  // Any hidden or disabled Control on the way up makes it unreachable, and the first Window met
  // decides for everything above it.
  for (const Object* o = this; o != nullptr; o = o->GetParent()) {
    if (auto* c = dynamic_cast<const Control*>(o)) {
      if (!c->Visible || !c->Enabled) return false;
    } else if (auto* w = dynamic_cast<const Window*>(o)) {
      return w->is_open() && w->Visible && w->Enabled;
    }
  }
  return true;  // a container the host placed outside any window
}

long Control::click() {
  // An unreachable control answers -1 and raises nothing, so a hidden or disabled control ignores
  // the user.
  if (!is_reachable()) return -1;
  return TriggerEvent("clicked");
}

CommandButton::CommandButton() { set_class_name("commandbutton"); }
StaticText::StaticText() { set_class_name("statictext"); }
GroupBox::GroupBox() { set_class_name("groupbox"); }
Picture::Picture() { set_class_name("picture"); }

// Edits --------------------------------------------------------------------------

SingleLineEdit::SingleLineEdit() {
  set_class_name("singlelineedit");
  BackColor = colour::White;
}

long SingleLineEdit::user_edit(const std::string& text) {
  // An unchanged text raises nothing and answers 0, so the same text delivered twice raises
  // `modified` only once.
  if (Text == text) return 0;
  Text = text;
  return TriggerEvent("modified");
}

MultiLineEdit::MultiLineEdit() { set_class_name("multilineedit"); }

CheckBox::CheckBox() { set_class_name("checkbox"); }

long CheckBox::click() {
  if (!is_reachable()) return -1;
  // Checked flips before `clicked` runs, so the script reads the new state.
  Checked = !Checked;
  return TriggerEvent("clicked");
}

// DropDownListBox ------------------------------------------------------------------

DropDownListBox::DropDownListBox() {
  set_class_name("dropdownlistbox");
  BackColor = colour::White;
}

int DropDownListBox::AddItem(const std::string& item) {
  items_.push_back(item);
  notify_changed("Items");
  return TotalItems();
}

int DropDownListBox::InsertItem(const std::string& item, int index) {
  // An index of 0, a negative one or one past the end appends instead and answers the new last
  // index.
  if (index < 1 || index > TotalItems()) return AddItem(item);
  items_.insert(items_.begin() + (index - 1), item);
  // The selection follows its item: with 3 items and item 2 selected, inserting at 2 moves the
  // selection to 3.
  if (selected_ >= index) ++selected_;
  notify_changed("Items");
  return index;
}

int DropDownListBox::DeleteItem(int index) {
  if (index < 1 || index > TotalItems()) return -1;
  items_.erase(items_.begin() + (index - 1));
  // Deleting the selected item clears the selection and Text; deleting one before it shifts the
  // selection down (selected 3, delete 1 gives 2).
  if (selected_ == index) {
    selected_ = 0;
    Text = "";
  } else if (selected_ > index) {
    --selected_;
  }
  notify_changed("Items");
  return TotalItems();
}

int DropDownListBox::Reset() {
  items_.clear();
  selected_ = 0;
  Text = "";
  notify_changed("Items");
  return 1;
}

std::string DropDownListBox::ItemText(int index) const {
  if (index < 1 || index > TotalItems()) return {};
  return items_[index - 1];
}

int DropDownListBox::FindItem(const std::string& item, int start) const {
  // A start below 1 searches from the first item. An item matches when it begins with `item`, so
  // "Ab" finds "Abc".
  for (int i = std::max(start, 1); i <= TotalItems(); ++i)
    if (items_[i - 1].starts_with(item)) return i;
  return 0;
}

int DropDownListBox::SelectItem(const std::string& item, int start) {
  int i = FindItem(item, start);
  if (i > 0) SelectItem(i);
  return i;
}

int DropDownListBox::SelectItem(int index) {
  // Index 0 is accepted and clears Text. `Selection` is notified even when the index is already
  // selected.
  if (index < 0 || index > TotalItems()) return -1;
  selected_ = index;
  Text = index == 0 ? std::string() : items_[index - 1];
  notify_changed("Selection");
  return index;
}

long DropDownListBox::user_select(int index) {
  // Unlike SelectItem, the user's choice needs a reachable control and a real item, so 0 is
  // refused.
  if (!is_reachable() || index < 1 || index > TotalItems()) return -1;
  if (index == selected_) return 0;
  // The selection and Text are set before `selectionchanged`, so the script reads the new choice.
  SelectItem(index);
  return TriggerEvent("selectionchanged", {Value(static_cast<long>(index))});
}

// Containers -----------------------------------------------------------------------

UserObject::UserObject() { set_class_name("userobject"); }

std::vector<Control*> UserObject::controls() const { return controls_of(*this); }

void UserObject::opened(Control& c) {
  // The new control's inner controls run their constructors before its own, and only then do
  // watchers hear that Controls changed.
  run_constructors(c);
  notify_changed("Controls");
}

int UserObject::close_user_object(Control& control) {
  // Only a direct child qualifies; a control inside a nested container answers -1.
  if (control.GetParent() != this) return -1;
  release_child(control);
  notify_changed("Controls");
  return 1;
}

Tab::Tab() { set_class_name("tab"); }

std::vector<UserObject*> Tab::pages() const {
  std::vector<UserObject*> out;
  for (const auto& c : children())
    if (auto* p = dynamic_cast<UserObject*>(c.get())) out.push_back(p);
  return out;
}

int Tab::SelectTab(long index) {
  const long count = static_cast<long>(pages().size());
  // The range is checked against the pages there are now, counted from 1.
  if (index < 1 || index > count) return -1;
  const long old = SelectedTab;
  if (index == old) return 1;
  // A `selectionchanging` result of 1 refuses the change and leaves SelectedTab as it was; the
  // `selectionchanged` result is not used.
  if (TriggerEvent("selectionchanging", {Value(old), Value(index)}) == 1) return -1;
  SelectedTab = index;
  TriggerEvent("selectionchanged", {Value(old), Value(index)});
  return 1;
}

}  // namespace rt
