// The adapters of the plain controls: buttons, texts, edits, check boxes,
// drop-down lists, pictures, group boxes, user objects and tab panes; and the
// base every adapter shares.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

#include "runtime/values/gbk.h"
#include "runtime/core/window.h"
#include "ui/adapter.h"
#include "ui/dw_painter.h"
#include "ui/renderer.h"
#include "ui/units.h"

namespace ui {

// Puts `before` back and sets the cursor one place left of where the keystroke left it, limited to
// the restored text's length. For example, typing X at position 2 of "abc" gives "abXc" with the
// cursor at 3, so "abc" comes back with the cursor at 2, where the X went. A beep tells the user
// the keystroke was refused.
void take_back_keystroke(QLineEdit& edit, const QString& before) {
  // Clamped at 0, so a cursor already at the start stays there.
  const int cursor = std::max(0, edit.cursorPosition() - 1);
  edit.setText(before);
  edit.setCursorPosition(std::min(cursor, static_cast<int>(before.size())));
  QApplication::beep();
}

// ControlAdapter ------------------------------------------------------------------

ControlAdapter::ControlAdapter(rt::Control& control, QWidget* widget, Renderer& renderer)
    : QObject(widget), renderer_(renderer), id_(control.id()), widget_(widget) {
  widget->setObjectName(qs(control.name()));
  // The renderer finds this widget by the runtime object's id.
  renderer_.register_widget(id_, widget);
  // The changed item is stored before `changed` runs, so an override can read `changed_item_`
  // while it handles the property. `token_` is kept so that `detach` can remove this watch.
  token_ = control.watch([this](rt::Object&, const rt::Change& c) {
    changed_item_ = c.item;
    changed(c.property);
  });
  // The adapter filters its own widget, so focus, key and mouse events reach `eventFilter`.
  // Subclasses add inner widgets through `watch_input`.
  watch_input(widget);
}

// Inside a destructor a virtual call reaches only this class, so the qualified call makes plain
// that a derived `detach` does not run here.
ControlAdapter::~ControlAdapter() { ControlAdapter::detach(); }

// A zero `id_` marks the adapter as detached. A second call returns at once, and `control()` then
// yields null, so every handler stops acting.
void ControlAdapter::detach() {
  if (id_ == 0) return;
  // The object may already be gone (destroyed with its closed window): ask
  // the registry, never the pointer.
  if (rt::Object* o = rt::Object::lookup(id_)) o->unwatch(token_);
  id_ = 0;
}

// The object is looked up by id on each call instead of being held as a pointer. The result is
// null when the adapter is detached, when the object is gone or closed, or when it is not a
// control, so every caller checks for null.
rt::Control* ControlAdapter::control() const {
  if (id_ == 0) return nullptr;
  rt::Object* o = rt::Object::lookup(id_);
  if (o == nullptr || o->is_closed()) return nullptr;
  return dynamic_cast<rt::Control*>(o);
}

void ControlAdapter::watch_input(QWidget* w) { w->installEventFilter(this); }

// Geometry, colours and font are applied first, then Enabled and Visible. Subclasses call this and
// then replay their own properties through `changed`.
void ControlAdapter::sync_all() {
  apply_geometry();
  apply_colours();
  apply_font();
  if (rt::Control* c = control()) {
    widget_->setEnabled(c->Enabled);
    widget_->setVisible(c->Visible);
  }
}

// Properties not named here are ignored. Subclasses handle their own properties first and pass the
// rest down to this method.
void ControlAdapter::changed(std::string_view property) {
  rt::Control* c = control();
  if (c == nullptr) return;
  if (property == "Visible") widget_->setVisible(c->Visible);
  else if (property == "Enabled") widget_->setEnabled(c->Enabled);
  else if (property == "X" || property == "Y" || property == "Width" || property == "Height") apply_geometry();
  else if (property == "TextColor" || property == "BackColor") apply_colours();
  else if (property == "FaceName" || property == "TextSize" || property == "Weight") apply_font();
}

void ControlAdapter::apply_geometry() {
  rt::Control* c = control();
  // `geometry_managed_` is set when a container such as a tab widget places the widget itself.
  if (c == nullptr || geometry_managed_) return;
  const QSize fallback = default_size();
  // A zero or negative Width or Height takes the matching side of `default_size()`. Each side is
  // kept at 1 pixel or more.
  const int w = c->Width > 0 ? px_x(c->Width) : fallback.width();
  const int h = c->Height > 0 ? px_y(c->Height) : fallback.height();
  widget_->setGeometry(px_x(c->X), px_y(c->Y), std::max(w, 1), std::max(h, 1));
}

// A control's text colour for its enabled states only: a disabled control
// keeps the style's greyed text, so the user sees that it cannot be used.
static void set_enabled_colour(QPalette& pal, QPalette::ColorRole role, const QColor& colour) {
  // Only the Active and Inactive groups are set; the Disabled group keeps the style's colour.
  pal.setColor(QPalette::Active, role, colour);
  pal.setColor(QPalette::Inactive, role, colour);
}

void ControlAdapter::apply_colours() {
  rt::Control* c = control();
  if (c == nullptr) return;
  QPalette pal = widget_->palette();
  const QColor fg = to_qcolor(c->TextColor);
  // The colour is set for three roles, so labels, edits and buttons each pick it up from the role
  // their style reads.
  set_enabled_colour(pal, QPalette::WindowText, fg);
  set_enabled_colour(pal, QPalette::Text, fg);
  set_enabled_colour(pal, QPalette::ButtonText, fg);
  const long back = c->BackColor;
  // A transparent back colour turns off filling, so the parent shows through the widget.
  if (is_transparent(back)) {
    widget_->setAutoFillBackground(false);
  } else {
    pal.setColor(QPalette::Window, to_qcolor(back));
    pal.setColor(QPalette::Base, to_qcolor(back));
    // A child whose back colour is the system button face draws no background of its own. A widget
    // with no parent always fills.
    widget_->setAutoFillBackground(back != kSysButtonFace || widget_->parentWidget() == nullptr);
  }
  widget_->setPalette(pal);
}

void ControlAdapter::apply_font() {
  rt::Control* c = control();
  if (c == nullptr) return;
  widget_->setFont(make_font(c->FaceName, static_cast<double>(c->TextSize), c->Weight));
}

bool ControlAdapter::key_pressed(QKeyEvent* event) {
  rt::Control* c = control();
  if (c == nullptr) return false;
  // A zero code means the key has no runtime code, and no event is raised for it.
  const long code = key_code(event->key());
  if (code == 0) return false;
  const long flags = key_flags(event->modifiers());
  const bool has_key = c->has_event("key");
  const bool has_keydown = c->has_event("ue_keydown");
  if (!has_key && !has_keydown) return false;
  // The id is kept because the "key" script may destroy the control; `ue_keydown` looks the object
  // up again and is skipped if it is gone.
  const std::uint64_t id = c->id();
  deliver([&] {
    if (has_key) c->TriggerEvent("key", {rt::Value(code), rt::Value(flags)});
    if (rt::Object* o = rt::Object::lookup(id); o != nullptr && has_keydown)
      o->TriggerEvent("ue_keydown", {rt::Value(code), rt::Value(flags)});
  });
  // Always false, so the widget still gets the key and typing goes on.
  return false;
}

bool ControlAdapter::mouse_pressed(QMouseEvent* event, bool double_click) {
  rt::Control* c = control();
  // Only a single right press is handled here. Other buttons and double clicks pass untouched.
  if (c == nullptr || event->button() != Qt::RightButton || double_click) return false;
  if (!c->has_event("rbuttondown") || !c->is_reachable()) return false;
  const QPoint pos = event->position().toPoint();
  // The position is relative to the widget and converted to runtime units.
  deliver([&] { c->TriggerEvent("rbuttondown", {rt::Value(units_x(pos.x())), rt::Value(units_y(pos.y()))}); });
  return false;
}

bool ControlAdapter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      if (rt::Control* c = control()) {
        rt::Window* w = c->parent_window();
        // The runtime's focused control follows Qt's focus. The check skips calling `set_focused`
        // when the focus is already on this control.
        if (w != nullptr && w->focused() != c) w->set_focused(c);
      }
      break;
    case QEvent::KeyPress:
      if (key_pressed(static_cast<QKeyEvent*>(event))) return true;
      break;
    case QEvent::MouseButtonPress:
      if (mouse_pressed(static_cast<QMouseEvent*>(event), false)) return true;
      break;
    case QEvent::MouseButtonDblClick:
      if (mouse_pressed(static_cast<QMouseEvent*>(event), true)) return true;
      break;
    default:
      break;
  }
  // `QObject::eventFilter` returns false, so the event always continues to the widget.
  return QObject::eventFilter(watched, event);
}

// ChildControls -----------------------------------------------------------------------

ChildControls::ChildControls(rt::Object& container, QWidget* parent, Renderer& renderer)
    : container_id_(container.id()), parent_(parent), renderer_(renderer) {}

// Matches the adapters to the container's current child controls. For example, with adapters for
// ids {1,2} and children {2,3}: 2 is kept, 3 is built, and 1 is detached and deleted.
void ChildControls::sync() {
  rt::Object* container = rt::Object::lookup(container_id_);
  if (container == nullptr || parent_ == nullptr) return;
  std::map<std::uint64_t, bool> present;
  for (const auto& child : container->children()) {
    auto* c = dynamic_cast<rt::Control*>(child.get());
    // Children that are not controls get no adapter.
    if (c == nullptr) continue;
    present[c->id()] = true;
    auto it = children_.find(c->id());
    // An existing entry is kept only while it still tests true; an entry that tests false is built
    // again.
    if (it != children_.end() && it->second) continue;
    ControlAdapter* a = build_control(*c, parent_, renderer_);
    children_[c->id()] = a;
  }
  for (auto it = children_.begin(); it != children_.end();) {
    if (present.count(it->first) == 0 || !it->second) {
      if (ControlAdapter* a = it->second) {
        a->detach();
        // `deleteLater` waits for the event loop, so the widget is hidden now. The adapter is a
        // QObject child of its widget and is deleted along with it.
        a->widget()->hide();
        a->widget()->deleteLater();
      }
      it = children_.erase(it);
    } else {
      ++it;
    }
  }
}

// Only detaches: the widgets stay until their parent deletes them.
void ChildControls::detach() {
  for (auto& [id, a] : children_)
    if (a) a->detach();
}

void ChildControls::sync_all() {
  for (auto& [id, a] : children_)
    if (a) a->sync_all();
}

namespace {

// Command button ------------------------------------------------------------------------

class ButtonAdapter : public ControlAdapter {
 public:
  ButtonAdapter(rt::CommandButton& b, QPushButton* w, Renderer& r) : ControlAdapter(b, w, r), button_(w) {
    // Without auto-default, focus alone does not make this the default button; only the runtime's
    // Default property does that (see the "Default" case below).
    w->setAutoDefault(false);
    QObject::connect(w, &QPushButton::clicked, this, [this] {
      // The control is looked up at click time, so a detached adapter delivers nothing.
      if (rt::Control* c = control()) deliver([c] { c->click(); });
    });
  }
  void sync_all() override {
    ControlAdapter::sync_all();
    for (const char* p : {"Text", "PictureName", "Default"}) changed(p);
  }

 protected:
  void changed(std::string_view property) override {
    auto* b = as<rt::CommandButton>();
    if (b == nullptr) return;
    if (property == "Text") {
      button_->setText(qs(b->Text.get()));
      // A button with no width is sized from its caption, so new text sizes it again.
      if (b->Width <= 0) apply_geometry();
    } else if (property == "PictureName") {
      button_->setIcon(load_icon(b->PictureName.get()));
    } else if (property == "Default") {
      button_->setDefault(b->Default);
    } else {
      ControlAdapter::changed(property);
    }
  }
  QSize default_size() const override {
    // A button without a width takes the runtime's usual button width, or
    // what its caption needs when that is more.
    return QSize(std::max(px_x(402), button_->sizeHint().width()), px_y(112));
  }
  // Replaces the base colours entirely: only the button text and button face are set, and the
  // background is never auto-filled. The face keeps the style's colour when BackColor is the
  // system button face or transparent.
  void apply_colours() override {
    auto* b = as<rt::CommandButton>();
    if (b == nullptr) return;
    QPalette pal = button_->palette();
    set_enabled_colour(pal, QPalette::ButtonText, to_qcolor(b->TextColor));
    if (b->BackColor != kSysButtonFace && !is_transparent(b->BackColor)) pal.setColor(QPalette::Button, to_qcolor(b->BackColor));
    button_->setPalette(pal);
  }

 private:
  QPushButton* button_;
};

// A control the left button clicks or double-clicks (a text, a picture):
// `clicked` and `doubleclicked` for the left button, the rest as any control.
class ClickableAdapter : public ControlAdapter {
 public:
  using ControlAdapter::ControlAdapter;

 protected:
  // A left press sends no right-button event. On a double click Qt sends a press and then a
  // double-click event, so a control with both handlers gets `clicked` first and then
  // `doubleclicked`. Other buttons go to the base, where a right press raises `rbuttondown`.
  bool mouse_pressed(QMouseEvent* event, bool double_click) override {
    rt::Control* c = control();
    if (c != nullptr && event->button() == Qt::LeftButton) {
      if (double_click && c->has_event("doubleclicked") && c->is_reachable())
        deliver([c] { c->TriggerEvent("doubleclicked"); });
      else if (!double_click && c->has_event("clicked"))
        deliver([c] { c->click(); });
      return false;
    }
    return ControlAdapter::mouse_pressed(event, double_click);
  }
};

// Static text --------------------------------------------------------------------------

class StaticTextAdapter : public ClickableAdapter {
 public:
  StaticTextAdapter(rt::Control& c, QLabel* w, Renderer& r) : ClickableAdapter(c, w, r), label_(w) {
    // Plain text, so markup characters in a script's text are shown as written.
    w->setTextFormat(Qt::PlainText);
    w->setWordWrap(true);
    w->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  void sync_all() override {
    ControlAdapter::sync_all();
    changed("Text");
  }

 protected:
  void changed(std::string_view property) override {
    rt::Control* c = control();
    if (c == nullptr) return;
    // Uses the Text every control has, so the label also works for the unknown kinds that
    // `build_control` shows as text.
    if (property == "Text") label_->setText(qs(c->Text.get()));
    else ControlAdapter::changed(property);
  }

 private:
  QLabel* label_;
};

// Text boxes -----------------------------------------------------------------------------

// What the user types is the control's Text at once (scripts read it at any
// time); `modified` follows when the user leaves the box with a changed text.
class LineEditAdapter : public ControlAdapter {
 public:
  LineEditAdapter(rt::SingleLineEdit& c, QLineEdit* w, Renderer& r) : ControlAdapter(c, w, r), edit_(w) {
    // `textEdited` comes only from the user, not from `setText`, so a script's text never loops
    // back through `typed`. `editingFinished` comes on Return or on leaving the box.
    QObject::connect(w, &QLineEdit::textEdited, this, [this](const QString& text) { typed(text); });
    QObject::connect(w, &QLineEdit::editingFinished, this, [this] { finished(); });
    committed_ = c.Text.get();
  }
  void sync_all() override {
    ControlAdapter::sync_all();
    for (const char* p : {"Text", "Password", "DisplayOnly"}) changed(p);
  }

 protected:
  void changed(std::string_view property) override {
    auto* c = as<rt::SingleLineEdit>();
    if (c == nullptr) return;
    if (property == "Text") {
      const QString t = qs(c->Text.get());
      // When the text already matches, as after the user's own keystroke is stored, `setText` is
      // skipped, so the user's cursor stays where it is.
      if (edit_->text() != t) edit_->setText(t);
      // A script's new text is the text the user starts from; the user's
      // own typing is not.
      if (!typing_) committed_ = c->Text.get();
    } else if (property == "Password") {
      edit_->setEchoMode(c->Password ? QLineEdit::Password : QLineEdit::Normal);
    } else if (property == "DisplayOnly") {
      edit_->setReadOnly(c->DisplayOnly);
    } else {
      ControlAdapter::changed(property);
    }
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn)
      if (auto* c = as<rt::SingleLineEdit>()) committed_ = c->Text.get();
    return ControlAdapter::eventFilter(watched, event);
  }

 private:
  // Stores each accepted edit into the runtime Text at once, and refuses an edit that passes
  // Limit.
  void typed(const QString& text) {
    auto* c = as<rt::SingleLineEdit>();
    if (c == nullptr) return;
    const std::string t = to_std(text);
    // The limit counts GBK bytes, as the runtime does: a Chinese character
    // takes two.
    if (c->Limit > 0 && rt::gbk_length(t) > c->Limit) {
      take_back_keystroke(*edit_, qs(c->Text.get()));
      return;
    }
    // `typing_` is set around the store, so a change notification raised during it leaves
    // `committed_` unchanged.
    typing_ = true;
    c->Text = t;
    typing_ = false;
  }
  void finished() {
    auto* c = as<rt::SingleLineEdit>();
    // After Return the text equals `committed_`, so leaving the box afterwards raises no second
    // `modified`.
    if (c == nullptr || c->Text.get() == committed_) return;
    committed_ = c->Text.get();
    if (c->has_event("modified")) deliver([c] { c->TriggerEvent("modified"); });
  }

  QLineEdit* edit_;
  std::string committed_;
  bool typing_ = false;
};

class MultiLineEditAdapter : public ControlAdapter {
 public:
  MultiLineEditAdapter(rt::MultiLineEdit& c, QPlainTextEdit* w, Renderer& r) : ControlAdapter(c, w, r), edit_(w) {
    // Tab moves on to the next control, as from a box of one line.
    w->setTabChangesFocus(true);
    // `textChanged` also fires on `setPlainText`, so `syncing_` marks the updates that come from
    // the runtime.
    QObject::connect(w, &QPlainTextEdit::textChanged, this, [this] { typed(); });
    // A scroll area gets its mouse presses on the viewport, so the viewport is filtered too for
    // right-click events.
    watch_input(w->viewport());
    committed_ = c.Text.get();
  }
  void sync_all() override {
    ControlAdapter::sync_all();
    changed("Text");
    changed("DisplayOnly");
  }

 protected:
  void changed(std::string_view property) override {
    auto* c = as<rt::MultiLineEdit>();
    if (c == nullptr) return;
    if (property == "Text") {
      const QString t = qs(c->Text.get());
      if (edit_->toPlainText() != t) {
        syncing_ = true;
        edit_->setPlainText(t);
        syncing_ = false;
      }
      if (!typing_) committed_ = c->Text.get();
    } else if (property == "DisplayOnly") {
      edit_->setReadOnly(c->DisplayOnly);
    } else {
      ControlAdapter::changed(property);
    }
  }
  // This widget has no `editingFinished`, so leaving the box (focus out) is what raises
  // `modified`.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      if (auto* c = as<rt::MultiLineEdit>()) committed_ = c->Text.get();
    } else if (event->type() == QEvent::FocusOut) {
      auto* c = as<rt::MultiLineEdit>();
      if (c != nullptr && c->Text.get() != committed_) {
        committed_ = c->Text.get();
        if (c->has_event("modified")) deliver([c] { c->TriggerEvent("modified"); });
      }
    }
    return ControlAdapter::eventFilter(watched, event);
  }

 private:
  // On overflow the whole runtime Text comes back with the cursor at its end, and a beep follows.
  void typed() {
    auto* c = as<rt::MultiLineEdit>();
    if (c == nullptr || syncing_) return;
    const std::string t = to_std(edit_->toPlainText());
    if (c->Limit > 0 && rt::gbk_length(t) > c->Limit) {
      syncing_ = true;
      edit_->setPlainText(qs(c->Text.get()));
      edit_->moveCursor(QTextCursor::End);
      syncing_ = false;
      QApplication::beep();
      return;
    }
    typing_ = true;
    c->Text = t;
    typing_ = false;
  }

  QPlainTextEdit* edit_;
  std::string committed_;
  bool syncing_ = false;
  bool typing_ = false;
};

// Check box ------------------------------------------------------------------------------

class CheckBoxAdapter : public ControlAdapter {
 public:
  CheckBoxAdapter(rt::CheckBox& c, QCheckBox* w, Renderer& r) : ControlAdapter(c, w, r), box_(w) {
    QObject::connect(w, &QCheckBox::clicked, this, [this] {
      // The runtime toggles and raises clicked; the box then shows what the
      // runtime holds (an unreachable box does not toggle).
      if (auto* c = as<rt::CheckBox>()) deliver([c] { c->click(); });
      changed("Checked");
    });
  }
  void sync_all() override {
    ControlAdapter::sync_all();
    changed("Text");
    changed("Checked");
  }

 protected:
  void changed(std::string_view property) override {
    auto* c = as<rt::CheckBox>();
    if (c == nullptr) return;
    if (property == "Text") {
      box_->setText(qs(c->Text.get()));
    } else if (property == "Checked") {
      // The box's signals are blocked while it takes the runtime's value.
      const QSignalBlocker block(box_);
      box_->setChecked(c->Checked);
    } else {
      ControlAdapter::changed(property);
    }
  }

 private:
  QCheckBox* box_;
};

// Drop-down list box ------------------------------------------------------------------------

class DropDownAdapter : public ControlAdapter {
 public:
  DropDownAdapter(rt::DropDownListBox& c, QComboBox* w, Renderer& r) : ControlAdapter(c, w, r), combo_(w) {
    // `activated` comes from the user's choice only. Qt's index 0 is the runtime's item 1.
    // Afterwards the box shows the runtime's selection.
    QObject::connect(w, &QComboBox::activated, this, [this](int index) {
      if (auto* c = as<rt::DropDownListBox>()) deliver([c, index] { c->user_select(index + 1); });
      changed("Selection");
    });
    // Clearing, filling and selecting can change the edit text too, so `syncing_` keeps those
    // changes out of the runtime Text. Only an editable box stores what the user types.
    QObject::connect(w, &QComboBox::editTextChanged, this, [this](const QString& text) {
      auto* c = as<rt::DropDownListBox>();
      if (c != nullptr && c->AllowEdit && !syncing_) c->Text = to_std(text);
    });
  }
  void sync_all() override {
    ControlAdapter::sync_all();
    // AllowEdit goes first, because the selection step checks `isEditable()`.
    changed("AllowEdit");
    changed("Items");
  }

 protected:
  void changed(std::string_view property) override {
    auto* c = as<rt::DropDownListBox>();
    if (c == nullptr) return;
    if (property == "Items") {
      syncing_ = true;
      combo_->clear();
      for (const auto& item : c->items()) combo_->addItem(qs(item));
      syncing_ = false;
      changed("Selection");
    } else if (property == "Selection" || property == "Text") {
      const QSignalBlocker block(combo_);
      syncing_ = true;
      // The runtime counts items from 1: SelectedIndex 3 selects Qt index 2, and 0 gives -1, which
      // leaves no item current.
      combo_->setCurrentIndex(c->SelectedIndex() - 1);
      // An editable box shows the runtime Text even when it is none of the items.
      if (combo_->isEditable() && combo_->currentText() != qs(c->Text.get())) combo_->setEditText(qs(c->Text.get()));
      syncing_ = false;
    } else if (property == "AllowEdit") {
      combo_->setEditable(c->AllowEdit);
    } else {
      ControlAdapter::changed(property);
    }
  }
  QSize default_size() const override { return QSize(px_x(480), combo_->sizeHint().height()); }
  void apply_geometry() override {
    // The height the runtime gives is that of the opened list; the box itself
    // keeps one line.
    auto* c = as<rt::DropDownListBox>();
    if (c == nullptr) return;
    // Height is not used here. The list's length comes from DropHeight instead.
    const int w = c->Width > 0 ? px_x(c->Width) : default_size().width();
    combo_->setGeometry(px_x(c->X), px_y(c->Y), w, combo_->sizeHint().height());
    // The visible count is the pixel height divided by 18, with at least 5, and 10 when DropHeight
    // is unset. For example, 180 pixels show 10 items and 54 pixels show 5.
    combo_->setMaxVisibleItems(std::max(5, c->DropHeight > 0 ? px_y(c->DropHeight) / 18 : 10));
  }

 private:
  QComboBox* combo_;
  bool syncing_ = false;
};

// Picture -----------------------------------------------------------------------------------

class PictureAdapter : public ClickableAdapter {
 public:
  PictureAdapter(rt::Picture& c, QLabel* w, Renderer& r) : ClickableAdapter(c, w, r), label_(w) {
    w->setAlignment(Qt::AlignCenter);
  }
  void sync_all() override {
    ControlAdapter::sync_all();
    changed("PictureName");
  }

 protected:
  void changed(std::string_view property) override {
    auto* c = as<rt::Picture>();
    if (c == nullptr) return;
    if (property == "PictureName" || property == "OriginalSize" || property == "Width" || property == "Height") {
      // Geometry is applied first, so the image below is scaled to the label's new size.
      if (property == "Width" || property == "Height") ControlAdapter::changed(property);
      const QImage image = load_picture(c->PictureName.get());
      if (image.isNull()) {
        label_->clear();
      } else if (c->OriginalSize) {
        label_->setPixmap(QPixmap::fromImage(image));
      } else {
        // Stretched to fill the label, without keeping the image's aspect ratio.
        label_->setPixmap(QPixmap::fromImage(image.scaled(label_->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
      }
    } else {
      ControlAdapter::changed(property);
    }
  }

 private:
  QLabel* label_;
};

// Group box ----------------------------------------------------------------------------------

// The runtime's group box: the frame's top line runs through the middle of
// the title, so a control placed just under the title stays clear of it
// (Qt's styles put the whole frame below the title).
class TitledFrame : public QGroupBox {
 public:
  explicit TitledFrame(QWidget* parent) : QGroupBox(parent) {}

 protected:
  // For example, with a font 16 pixels high the top line lies at y=8, through the title's middle.
  // The second rectangle, in the Light colour and one pixel lower and to the right, gives an
  // etched line; the -2 margins leave room for it.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm(font());
    const int middle = fm.height() / 2;
    const QRect frame = rect().adjusted(0, middle, -2, -2);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.translated(1, 1));
    const QString text = title();
    if (text.isEmpty()) return;
    // The title starts 8 pixels in. Its width is the text plus 4, limited to the frame's width
    // less 16 and never below 0.
    const QRect title_box(8, 0, std::min(fm.horizontalAdvance(text) + 4, std::max(0, width() - 16)), fm.height());
    // Filling the title's box clears the frame line under the text.
    p.fillRect(title_box, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(title_box, Qt::AlignCenter | Qt::TextSingleLine, text);
  }
};

// A frame drawn under the controls it surrounds: in the runtime they are its
// siblings, so it stays at the bottom and lets the clicks through.
class GroupBoxAdapter : public ControlAdapter {
 public:
  GroupBoxAdapter(rt::GroupBox& c, QGroupBox* w, Renderer& r) : ControlAdapter(c, w, r), box_(w) {
    // Presses pass through the frame to the widgets under it.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->lower();
  }
  void sync_all() override {
    ControlAdapter::sync_all();
    changed("Text");
    // Lowered again at each full sync, so the frame stays under its siblings.
    box_->lower();
  }

 protected:
  void changed(std::string_view property) override {
    rt::Control* c = control();
    if (c == nullptr) return;
    if (property == "Text") box_->setTitle(qs(c->Text.get()));
    else ControlAdapter::changed(property);
  }

 private:
  QGroupBox* box_;
};

// User object (container) ----------------------------------------------------------------------

class UserObjectAdapter : public ControlAdapter {
 public:
  UserObjectAdapter(rt::UserObject& c, QFrame* w, Renderer& r)
      : ControlAdapter(c, w, r), children_(c, w, r) {
    // Builds the child adapters at once, with this frame as their parent; `build_control` syncs
    // each of them.
    children_.sync();
  }
  void detach() override {
    // Children are detached before the container.
    children_.detach();
    ControlAdapter::detach();
  }
  void sync_all() override {
    ControlAdapter::sync_all();
    children_.sync_all();
  }

 protected:
  void changed(std::string_view property) override {
    if (property == "Controls") {
      // Adds and removes children, then brings every child up to date, the existing ones included.
      children_.sync();
      children_.sync_all();
    } else {
      ControlAdapter::changed(property);
    }
  }

 private:
  ChildControls children_;
};

// Tab pane ------------------------------------------------------------------------------------

class TabAdapter : public ControlAdapter {
 public:
  TabAdapter(rt::Tab& c, QTabWidget* w, Renderer& r) : ControlAdapter(c, w, r), tabs_(w) {
    // Pages are built before the signal is connected, so the `currentChanged` that the first
    // `addTab` emits raises nothing.
    build_pages();
    QObject::connect(w, &QTabWidget::currentChanged, this, [this](int index) {
      auto* t = as<rt::Tab>();
      if (t == nullptr || syncing_ || index < 0) return;
      // Qt's tab 0 is the runtime's tab 1.
      deliver([t, index] { t->SelectTab(index + 1); });
      changed("SelectedTab");  // a refused change goes back
    });
  }
  void detach() override {
    // `pages_` holds guarded pointers, which are null once a page's adapter is gone.
    for (auto& p : pages_)
      if (p) p->detach();
    ControlAdapter::detach();
  }
  void sync_all() override {
    ControlAdapter::sync_all();
    for (auto& p : pages_)
      if (p) p->sync_all();
    changed("SelectedTab");
  }

 protected:
  void changed(std::string_view property) override {
    auto* t = as<rt::Tab>();
    if (t == nullptr) return;
    if (property == "SelectedTab") {
      syncing_ = true;
      // Only a SelectedTab between 1 and the tab count moves the current tab; other values leave
      // it as it is. `syncing_` keeps this move out of the `currentChanged` handler.
      if (t->SelectedTab > 0 && t->SelectedTab <= tabs_->count()) tabs_->setCurrentIndex(static_cast<int>(t->SelectedTab) - 1);
      syncing_ = false;
    } else if (property == "Controls") {
      build_pages();
    } else {
      ControlAdapter::changed(property);
    }
  }

 private:
  // A page's text, visibility and colours follow the page object.
  class PageAdapter : public UserObjectAdapter {
   public:
    PageAdapter(rt::UserObject& page, QFrame* w, Renderer& r, TabAdapter& tab)
        : UserObjectAdapter(page, w, r), tab_(tab) {
      // The tab widget places the page, so `apply_geometry` leaves it alone.
      set_geometry_managed(true);
    }
    void sync_all() override {
      // Syncs the page's own properties and children before its visibility is set.
      UserObjectAdapter::sync_all();
      // The tab widget shows its current page alone; a page's Visible is its tab's.
      widget()->setVisible(tab_.tabs_->currentWidget() == widget());
    }

   protected:
    // A page's Text, Visible, Enabled, picture and tab colour go to its tab in the tab widget.
    // While the page has no tab index, these properties go to the user-object handling instead.
    void changed(std::string_view property) override {
      auto* page = as<rt::UserObject>();
      if (page == nullptr) return;
      const int index = tab_.tabs_->indexOf(widget());
      if (property == "Text" && index >= 0) tab_.tabs_->setTabText(index, qs(page->Text.get()));
      else if (property == "Visible" && index >= 0) tab_.tabs_->setTabVisible(index, page->Visible);
      else if (property == "Enabled" && index >= 0) tab_.tabs_->setTabEnabled(index, page->Enabled);
      else if (property == "PictureName" && index >= 0)
        tab_.tabs_->setTabIcon(index, load_icon(page->PictureName.get()));
      else if (property == "TabTextColor" && index >= 0)
        tab_.tabs_->tabBar()->setTabTextColor(index, to_qcolor(page->TabTextColor));
      else
        UserObjectAdapter::changed(property);
    }

   private:
    TabAdapter& tab_;
  };

  // Adds only the pages whose object id no adapter holds yet; pages are never removed here.
  // `syncing_` covers the `currentChanged` that `addTab` can emit.
  void build_pages() {
    auto* t = as<rt::Tab>();
    if (t == nullptr) return;
    syncing_ = true;
    for (rt::UserObject* page : t->pages()) {
      bool known = false;
      for (auto& p : pages_) known = known || (p && p->object_id() == page->id());
      if (known) continue;
      // Created without a parent; `addTab` makes the tab widget its parent.
      auto* frame = new QFrame();
      auto* adapter = new PageAdapter(*page, frame, renderer_, *this);
      const int index = tabs_->addTab(frame, qs(page->Text.get()));
      pages_.push_back(adapter);
      // Synced after `addTab`, so the page's `changed` finds its tab index.
      adapter->sync_all();
      tabs_->setTabVisible(index, page->Visible);
      tabs_->setTabEnabled(index, page->Enabled);
    }
    syncing_ = false;
  }

  QTabWidget* tabs_;
  std::vector<QPointer<PageAdapter>> pages_;
  bool syncing_ = false;
};

}  // namespace

// Makes the widget as a child of `parent` along with its adapter; the adapter is a QObject child
// of the widget. Tree views and data windows come from their own builders. Each new adapter is
// fully synced before it is returned.
ControlAdapter* build_control(rt::Control& control, QWidget* parent, Renderer& renderer) {
  ControlAdapter* a = nullptr;
  switch (control.TypeOf()) {
    case rt::ObjectType::CommandButton:
      a = new ButtonAdapter(static_cast<rt::CommandButton&>(control), new QPushButton(parent), renderer);
      break;
    case rt::ObjectType::SingleLineEdit:
      a = new LineEditAdapter(static_cast<rt::SingleLineEdit&>(control), new QLineEdit(parent), renderer);
      break;
    case rt::ObjectType::MultiLineEdit:
      a = new MultiLineEditAdapter(static_cast<rt::MultiLineEdit&>(control), new QPlainTextEdit(parent), renderer);
      break;
    case rt::ObjectType::CheckBox:
      a = new CheckBoxAdapter(static_cast<rt::CheckBox&>(control), new QCheckBox(parent), renderer);
      break;
    case rt::ObjectType::DropDownListBox:
      a = new DropDownAdapter(static_cast<rt::DropDownListBox&>(control), new QComboBox(parent), renderer);
      break;
    case rt::ObjectType::Picture:
      a = new PictureAdapter(static_cast<rt::Picture&>(control), new QLabel(parent), renderer);
      break;
    case rt::ObjectType::GroupBox:
      a = new GroupBoxAdapter(static_cast<rt::GroupBox&>(control), new TitledFrame(parent), renderer);
      break;
    case rt::ObjectType::UserObject:
      a = new UserObjectAdapter(static_cast<rt::UserObject&>(control), new QFrame(parent), renderer);
      break;
    case rt::ObjectType::Tab:
      a = new TabAdapter(static_cast<rt::Tab&>(control), new QTabWidget(parent), renderer);
      break;
    case rt::ObjectType::TreeView:
      a = build_tree_view(control, parent, renderer);
      break;
    case rt::ObjectType::DataWindow:
      a = build_data_window(control, parent, renderer);
      break;
    case rt::ObjectType::StaticText:
    default:
      // A kind the front end does not know shows as its text.
      a = new StaticTextAdapter(control, new QLabel(parent), renderer);
      break;
  }
  a->sync_all();
  return a;
}

}  // namespace ui
