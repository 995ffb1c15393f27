// The renderer: windows, sheets, the frame and the modal run (see renderer.h).
#include "ui/renderer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/adapter.h"
#include "ui/menu_bar.h"
#include "ui/units.h"

namespace ui {

namespace {

// What every window widget does with the keys and the close button: Enter
// and Esc press the window's default and cancel buttons, closing asks the
// runtime, and a new size is told to the window.
class WindowHooks {
 public:
  // Only the window's id is kept, and it is looked up at each use, so a window the runtime has
  // already destroyed or closed reads as null.
  explicit WindowHooks(std::uint64_t id) : id_(id) {}

  // Every hook calls this first and does nothing once it returns null, so input arriving after the
  // window closed never reaches the runtime.
  rt::Window* window() const {
    rt::Object* o = rt::Object::lookup(id_);
    auto* w = dynamic_cast<rt::Window*>(o);
    return w != nullptr && w->is_open() ? w : nullptr;
  }
  bool key(QKeyEvent* e) {
    rt::Window* w = window();
    if (w == nullptr) return false;
    if (e->key() == Qt::Key_Escape) {
      deliver([w] { w->press_escape(); });
      return true;
    }
    // Enter with no modifier goes to the window; a result of -1 leaves the key unhandled so the
    // widget's base class still sees it, and any other result marks it consumed.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
      long r = -1;
      deliver([&] { r = w->press_enter(); });
      return r != -1;
    }
    return false;
  }
  // The title bar's close: the runtime decides (closequery may refuse); the
  // widget goes when the runtime reports the window closed.
  void close_requested(QCloseEvent* e) {
    // Ignoring the event keeps Qt from hiding or deleting the widget itself; only
    // Renderer::window_closed removes it.
    e->ignore();
    if (rt::Window* w = window()) deliver([w] { rt::Close(*w); });
  }
  // `applying` is shared with WindowView::changed through hooks_: while the runtime's Width/Height
  // are written here, the change notices they raise must not resize the widget again, and a resize
  // done by changed() must not be written back.
  void resized(const QSize& size) {
    rt::Window* w = window();
    if (w == nullptr || applying) return;
    const long width = units_x(size.width());
    const long height = units_y(size.height());
    // An unchanged size stops here, so neither the properties nor the resize event are touched.
    if (w->Width == width && w->Height == height) return;
    applying = true;
    w->Width = width;
    w->Height = height;
    applying = false;
    if (w->has_event("resize")) deliver([&] { w->TriggerEvent("resize", {rt::Value(0L), rt::Value(width), rt::Value(height)}); });
  }
  bool applying = false;

 private:
  std::uint64_t id_;
};

// The widget of a response window; Renderer::run_modal makes it application-modal and shows it.
class WindowDialog : public QDialog {
 public:
  explicit WindowDialog(std::uint64_t id) : hooks(id) {}
  WindowHooks hooks;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (!hooks.key(e)) QDialog::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override { hooks.close_requested(e); }
  // QDialog's reject would hide the dialog; instead the runtime is asked to close the window, and
  // the dialog stays until it reports the close.
  void reject() override {
    if (rt::Window* w = hooks.window()) deliver([w] { rt::Close(*w); });
  }
  void resizeEvent(QResizeEvent* e) override {
    // Both the widget's own handling and the hooks run, so Qt lays the dialog out before its new
    // size is written back to the runtime window.
    QDialog::resizeEvent(e);
    hooks.resized(e->size());
  }
};

// Used both as a sheet's page (Qt::Widget, later placed in a tab) and as a plain top-level window
// (Qt::Window).
class WindowWidget : public QWidget {
 public:
  WindowWidget(std::uint64_t id, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), hooks(id) {}
  WindowHooks hooks;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (!hooks.key(e)) QWidget::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override { hooks.close_requested(e); }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    hooks.resized(e->size());
  }
};

// The room a top-level window has on the screen, less what the desktop's
// title bar and borders take.
QSize room_on_screen() {
  // With no screen there is no limit; otherwise, say, 1920x1040 available gives 1904x1000, and
  // never less than 320x240.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  return (screen->availableGeometry().size() - QSize(16, 40)).expandedTo(QSize(320, 240));
}

// A sheet's tab shows the sheet's title, or its key while it has none.
QString sheet_text(const rt::Window& w) { return qs(w.Title.get().empty() ? w.Tag.get() : w.Title.get()); }

// The main window's frame; its sheets live in its tab widget.
class FrameWindow : public QMainWindow {
 public:
  explicit FrameWindow(std::uint64_t id) : hooks(id) {}
  WindowHooks hooks;

 protected:
  // While its runtime window is open, closing asks the runtime; once that window is gone the frame
  // closes as any QMainWindow.
  void closeEvent(QCloseEvent* e) override {
    if (hooks.window() != nullptr) hooks.close_requested(e);
    else QMainWindow::closeEvent(e);
  }
};

}  // namespace

// WindowView -----------------------------------------------------------------------------

class WindowView {
 public:
  // top_ is the widget that is shown and registered under the window's id; area_ is where the
  // window's controls are placed, which for a main window is a band above the sheet tabs.
  WindowView(rt::Window& w, Renderer& r) : id_(w.id()), renderer_(r) {
    switch (w.Kind.get()) {
      case rt::WindowType::Response: {
        auto* d = new WindowDialog(id_);
        hooks_ = &d->hooks;
        top_ = d;
        area_ = d;
        break;
      }
      case rt::WindowType::Sheet: {
        auto* page = new WindowWidget(id_, nullptr, Qt::Widget);
        hooks_ = &page->hooks;
        top_ = page;
        area_ = page;
        sheet_ = true;
        break;
      }
      case rt::WindowType::Main: {
        auto* frame = new FrameWindow(id_);
        hooks_ = &frame->hooks;
        auto* central = new QWidget(frame);
        auto* layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        area_ = new QWidget(central);
        layout->addWidget(area_);
        tabs_ = new QTabWidget(central);
        tabs_->setTabsClosable(true);
        tabs_->setDocumentMode(true);
        layout->addWidget(tabs_, 1);
        frame->setCentralWidget(central);
        // Only a main window gets a menu bar, and only when the runtime window has a menu.
        if (rt::Menu* menu = window_menu(w)) menu_bar_ = new MenuBarAdapter(*menu, frame->menuBar());
        top_ = frame;
        break;
      }
      default: {
        auto* widget = new WindowWidget(id_, nullptr, Qt::Window);
        hooks_ = &widget->hooks;
        top_ = widget;
        area_ = widget;
        break;
      }
    }
    top_->setObjectName(qs(w.ClassName()));
    area_->setAutoFillBackground(true);
    r.register_widget(id_, top_);
    // Every later property change of the runtime window comes back through changed().
    token_ = w.watch([this](rt::Object&, const rt::Change& c) { changed(c.property); });
    children_ = std::make_unique<ChildControls>(w, area_, r);
    children_->sync();
    // One pass over these covers size and position too, since "Width" and "X" handle their pairs;
    // visibility is left to show().
    for (const char* p : {"Title", "BackColor", "Width", "X", "Enabled"}) changed(p);
    // Example: the only visible control at pixel (10, 10) sized 100x20 gives a box whose right is
    // 109 and bottom 29, so the window becomes 125x45; frames and sheets keep the size their
    // layout gives.
    if (w.Width <= 0 || w.Height <= 0) {
      // A window without a size is as large as its controls need.
      QRect box;
      for (rt::Control* c : w.controls())
        if (c->Visible) box |= QRect(px_x(c->X), px_y(c->Y), px_x(c->Width), px_y(c->Height));
      if (!box.isEmpty() && tabs_ == nullptr && !sheet_) top_->resize(box.right() + 16, box.bottom() + 16);
    }
    if (tabs_ != nullptr) {
      // The window's own controls lie in a band above the sheets.
      int bottom = 0;
      for (rt::Control* c : w.controls())
        if (c->Visible) bottom = std::max(bottom, px_y(c->Y + c->Height));
      // With no visible control the band has height 0 and the sheets take the whole frame.
      area_->setFixedHeight(bottom);
    }
  }

  ~WindowView() { detach(); }

  // Zeroing id_ makes later calls skip the unwatch and makes window() return null, so changed()
  // and show() ignore anything that arrives after the window closed.
  void detach() {
    if (children_) children_->detach();
    if (menu_bar_) menu_bar_->detach();
    if (id_ != 0)
      if (rt::Object* o = rt::Object::lookup(id_)) o->unwatch(token_);
    id_ = 0;
  }

  QWidget* top() const { return top_; }
  // top_ is a QPointer: once the top widget is deleted, area() answers null rather than the area_
  // that went with it.
  QWidget* area() const { return top_ ? area_ : nullptr; }
  QTabWidget* tabs() const { return tabs_; }
  bool is_sheet() const { return sheet_; }
  // Set only while Renderer::run_modal is inside the loop; window_closed quits it so the modal run
  // returns.
  QEventLoop* modal_loop = nullptr;

 private:
  rt::Window* window() const {
    rt::Object* o = id_ ? rt::Object::lookup(id_) : nullptr;
    return dynamic_cast<rt::Window*>(o);
  }

  void changed(std::string_view property) {
    rt::Window* w = window();
    if (w == nullptr || top_ == nullptr) return;
    if (property == "Title") {
      top_->setWindowTitle(qs(w->Title.get()));
      if (sheet_) set_sheet_text(*w);
    } else if (property == "Tag") {
      if (sheet_) set_sheet_text(*w);
    } else if (property == "Visible") {
      // Before show() a Visible change is ignored; a sheet's visibility is its tab, not the
      // widget.
      if (!sheet_ && shown_) top_->setVisible(w->Visible);
    } else if (property == "Enabled") {
      area_->setEnabled(w->Enabled);
    } else if (property == "BackColor") {
      QPalette pal = area_->palette();
      pal.setColor(QPalette::Window, to_qcolor(w->BackColor));
      area_->setPalette(pal);
    } else if (property == "Width" || property == "Height") {
      // A sheet's size is the tab widget's, so the runtime's size is not applied to it.
      if (sheet_ || hooks_->applying) return;
      hooks_->applying = true;
      if (w->Width > 0 && w->Height > 0) {
        QSize size(px_x(w->Width), px_y(w->Height));
        // A frame holds its sheets in a layout, so it may be smaller than it
        // asks; it never outgrows the screen.
        if (tabs_ != nullptr) size = size.boundedTo(room_on_screen());
        top_->resize(size);
      }
      hooks_->applying = false;
    } else if (property == "X" || property == "Y") {
      // X and Y both 0 leave the placement to the window system.
      if (!sheet_ && (w->X.get() != 0 || w->Y.get() != 0)) top_->move(px_x(w->X), px_y(w->Y));
    } else if (property == "Controls") {
      children_->sync();
    } else if (property == "BringToTop") {
      if (sheet_) {
        // Only a sheet already added as a tab can be brought forward.
        if (QTabWidget* tabs = renderer_.sheet_tabs(); tabs->indexOf(top_) >= 0) tabs->setCurrentWidget(top_);
      } else if (shown_) {
        top_->raise();
        top_->activateWindow();
      }
    } else if (property == "Focus") {
      if (rt::Control* c = w->focused())
        if (QWidget* widget = renderer_.widget_for(*c)) widget->setFocus(Qt::OtherFocusReason);
    }
  }

  void set_sheet_text(const rt::Window& w) {
    QTabWidget* tabs = renderer_.sheet_tabs();
    const int index = tabs->indexOf(top_);
    if (index >= 0) tabs->setTabText(index, sheet_text(w));
  }

 public:
  void show() {
    rt::Window* w = window();
    if (w == nullptr) return;
    shown_ = true;
    // A sheet is shown by adding it as the current tab and showing whatever window holds the tabs,
    // possibly the renderer's own frame.
    if (sheet_) {
      QTabWidget* tabs = renderer_.sheet_tabs();
      const int index = tabs->addTab(top_, sheet_text(*w));
      tabs->setCurrentIndex(index);
      if (QWidget* frame = tabs->window()) frame->show();
      return;
    }
    if (w->Visible) top_->show();
    top_->raise();
    top_->activateWindow();
  }

  // The focus starts on the control with the lowest tab order, as in the
  // runtime's windows (the number box, not the button beside it), unless
  // the window's `open` placed it already.
  void focus_first_control() {
    // Controls with TabOrder 0 or less are skipped; on equal orders the first in controls() wins,
    // since the test is strict.
    rt::Window* w = window();
    if (w == nullptr || w->focused() != nullptr) return;
    rt::Control* first = nullptr;
    for (rt::Control* c : w->controls())
      if (c->TabOrder > 0 && c->Visible && c->Enabled && (first == nullptr || c->TabOrder < first->TabOrder))
        first = c;
    if (first != nullptr)
      if (QWidget* widget = renderer_.widget_for(*first)) widget->setFocus(Qt::OtherFocusReason);
  }

 private:
  std::uint64_t id_;
  Renderer& renderer_;
  QPointer<QWidget> top_;
  QWidget* area_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  WindowHooks* hooks_ = nullptr;
  bool sheet_ = false;
  bool shown_ = false;
  int token_ = 0;
  std::unique_ptr<ChildControls> children_;
  QPointer<MenuBarAdapter> menu_bar_;
};

// Renderer -----------------------------------------------------------------------------------

Renderer::Renderer() = default;

// Unlike window_closed, the widgets are deleted at once: no user action can still be running
// inside them when the renderer goes.
Renderer::~Renderer() {
  for (auto& [id, view] : windows_) {
    view->detach();
    if (QWidget* top = view->top()) delete top;
  }
  windows_.clear();
  if (own_frame_) delete own_frame_.data();
}

void Renderer::register_widget(std::uint64_t object_id, QWidget* widget) { widgets_[object_id] = widget; }

// An id never registered answers null.
QWidget* Renderer::widget_for(std::uint64_t object_id) const { return widgets_.value(object_id).data(); }

QWidget* Renderer::widget_for(const rt::Object& object) const { return widget_for(object.id()); }

QWidget* Renderer::window_widget(const rt::Window& window) const {
  auto it = windows_.find(window.id());
  return it == windows_.end() ? nullptr : it->second->top();
}

QWidget* Renderer::window_area(const rt::Window& window) const {
  auto it = windows_.find(window.id());
  return it == windows_.end() ? nullptr : it->second->area();
}

// A linear search over the open windows: the first whose top widget is `widget` or one of its
// ancestors.
rt::Window* Renderer::window_of(const QWidget* widget) const {
  for (const auto& [id, view] : windows_) {
    QWidget* top = view->top();
    if (top != nullptr && widget != nullptr && (top == widget || top->isAncestorOf(widget)))
      return dynamic_cast<rt::Window*>(rt::Object::lookup(id));
  }
  return nullptr;
}

void Renderer::window_opened(rt::Window& window) {
  // Opening a window twice builds its view once.
  if (windows_.count(window.id()) != 0) return;
  auto view = std::make_unique<WindowView>(window, *this);
  WindowView* v = view.get();
  windows_[window.id()] = std::move(view);
  // A response window is shown by its modal run.
  if (!window.is_response()) v->show();
}

void Renderer::window_closed(rt::Window& window) {
  auto it = windows_.find(window.id());
  if (it == windows_.end()) return;
  // The view leaves the map before anything else, so lookups made while it is torn down no longer
  // find the window.
  std::unique_ptr<WindowView> view = std::move(it->second);
  windows_.erase(it);
  view->detach();
  if (view->modal_loop != nullptr) view->modal_loop->quit();
  if (QWidget* top = view->top()) {
    if (view->is_sheet() && sheet_tabs_ != nullptr) {
      const int index = sheet_tabs_->indexOf(top);
      if (index >= 0) sheet_tabs_->removeTab(index);
    }
    top->hide();
    // The user's action that closed it may still be running inside one of
    // its widgets.
    top->deleteLater();
  }
  // When the closing window's frame supplied the sheet tabs, they are forgotten; sheet_tabs() then
  // finds another frame or builds its own.
  if (view->tabs() != nullptr && view->tabs() == sheet_tabs_) sheet_tabs_ = nullptr;
}

void Renderer::run_modal(rt::Window& window) {
  auto it = windows_.find(window.id());
  // A window that was never rendered, or is already closed, has no modal run.
  if (it == windows_.end() || !window.is_open()) return;
  WindowView* view = it->second.get();
  QWidget* top = view->top();
  view->focus_first_control();
  top->setWindowModality(Qt::ApplicationModal);
  top->show();
  top->raise();
  top->activateWindow();
  QEventLoop loop;
  view->modal_loop = &loop;
  // The drain may close or destroy the window; the reference tells whether it still exists before
  // the loop starts.
  const rt::ObjectRef<rt::Window> ref(window);
  // Events posted by `open` run inside the modal loop, as the runtime's do.
  if (rt::Application::current().pending() > 0) rt::Application::current().drain();
  if (ref && window.is_open()) loop.exec();
  // Looked up again: the view may have been erased, and its loop quit, while the loop ran.
  if (auto again = windows_.find(window.id()); again != windows_.end()) again->second->modal_loop = nullptr;
}

void Renderer::set_sheet_tabs(QTabWidget* tabs) {
  sheet_tabs_ = tabs;
  // The property marks a tab widget already wired, so setting the same one again never connects
  // its close signal twice.
  if (tabs != nullptr && !tabs->property("fa_sheet_tabs").toBool()) {
    tabs->setProperty("fa_sheet_tabs", true);
    tabs->setTabsClosable(true);
    QObject::connect(tabs, &QTabWidget::tabCloseRequested, tabs, [this](int index) { sheet_tab_close(index); });
  }
}

// In order: the tabs in use, the tabs of any open main window, then the renderer's own frame,
// built once and reused.
QTabWidget* Renderer::sheet_tabs() {
  if (sheet_tabs_) return sheet_tabs_;
  for (const auto& [id, view] : windows_)
    if (view->tabs() != nullptr) {
      set_sheet_tabs(view->tabs());
      return sheet_tabs_;
    }
  if (!own_frame_) {
    own_frame_ = new QMainWindow();
    own_frame_->setObjectName(QStringLiteral("sheet_frame"));
    auto* tabs = new QTabWidget(own_frame_);
    tabs->setDocumentMode(true);
    own_frame_->setCentralWidget(tabs);
    own_frame_->resize(1100, 760);
  }
  // The cast holds because the own frame's central widget is always the QTabWidget set just above.
  set_sheet_tabs(static_cast<QTabWidget*>(own_frame_->centralWidget()));
  return sheet_tabs_;
}

void Renderer::sheet_tab_close(int index) {
  if (!sheet_tabs_) return;
  QWidget* page = sheet_tabs_->widget(index);
  rt::Window* w = window_of(page);
  // Closing a tab only asks the runtime; the tab is removed when window_closed reports the window
  // gone.
  if (w != nullptr && w->is_open()) deliver([w] { rt::Close(*w); });
}

}  // namespace ui
