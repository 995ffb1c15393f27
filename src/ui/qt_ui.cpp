// The Qt implementation of the runtime's Ui (see qt_ui.h).
#include "ui/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

#include "runtime/core/application.h"
#include "runtime/builtins/builtins.h"
#include "runtime/core/controls.h"
#include "runtime/dataview/dataview.h"
#include "runtime/core/menu.h"
#include "runtime/core/window.h"
#include "runtime/db/wait_notice.h"
#include "ui/dw_painter.h"
#include "ui/menu_bar.h"
#include "ui/page_view.h"
#include "ui/units.h"

namespace ui {

// Filters ---------------------------------------------------------------------------

QString qt_file_filter(const std::vector<rt::FileFilter>& filters) {
  QStringList entries;
  for (const auto& f : filters) {
    QStringList patterns;
    for (const QString& p : qs(f.pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString t = p.trimmed();
      if (t.isEmpty()) continue;
      patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    const QString description = qs(f.description).trimmed();
    const QString written = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    // Qt reads the patterns from the last parentheses: a description that
    // ends with these very patterns ("Excel文件(*.xls)") serves as it is,
    // any other gets them written after it.
    if (description.endsWith(written)) entries << description;
    else entries << (description.isEmpty() ? QString() : description + QLatin1Char(' ')) + written;
  }
  return entries.join(QStringLiteral(";;"));
}

// Message boxes -----------------------------------------------------------------------

std::vector<QString> message_box_buttons(int button_set) {
  const QString ok = QStringLiteral("确定");
  const QString cancel = QStringLiteral("取消");
  const QString yes = QStringLiteral("是(&Y)");
  const QString no = QStringLiteral("否(&N)");
  switch (button_set) {
    case rt::buttons::OKCancel: return {ok, cancel};
    case rt::buttons::AbortRetryIgnore: return {QStringLiteral("中止(&A)"), QStringLiteral("重试(&R)"), QStringLiteral("忽略(&I)")};
    case rt::buttons::YesNoCancel: return {yes, no, cancel};
    case rt::buttons::YesNo: return {yes, no};
    case rt::buttons::RetryCancel: return {QStringLiteral("重试(&R)"), cancel};
    default: return {ok};
  }
}

namespace {

QMessageBox::Icon qt_icon(int icon) {
  switch (icon) {
    case rt::icon::Information: return QMessageBox::Information;
    case rt::icon::Question: return QMessageBox::Question;
    case rt::icon::Exclamation: return QMessageBox::Warning;
    case rt::icon::StopSign: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
  }
}

// The room a dialog may take on the screen.
QSize room_for_dialogs() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return QSize(1024, 768);
  return screen->availableGeometry().size() * 9 / 10;
}

// Room a title bar needs beside its text: the window's icon and its buttons.
constexpr int kTitleBarExtras = 140;

// The button Esc and the title bar's close stand for: the set's cancel (or
// its only OK); a Yes/No or Abort/Retry/Ignore question has none.
int escape_button(int button_set) {
  switch (button_set) {
    case rt::buttons::OKCancel: return 2;
    case rt::buttons::YesNoCancel: return 3;
    case rt::buttons::RetryCancel: return 2;
    case rt::buttons::YesNo:
    case rt::buttons::AbortRetryIgnore: return 0;
    default: return 1;
  }
}

// Texts of Qt's file dialog that Qt's Chinese catalogue leaves out (the type
// column's words for what is not a file).
class MissingQtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    static constexpr std::pair<const char*, const char*> kFileTypes[] = {
        {"Drive", "驱动器"}, {"Folder", "文件夹"},   {"File Folder", "文件夹"},
        {"Shortcut", "快捷方式"}, {"Alias", "替身"}, {"Unknown", "未知"},
    };
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    for (const auto& [english, chinese] : kFileTypes)
      if (qstrcmp(source, english) == 0) return QString::fromUtf8(chinese);
    return {};
  }
};

// The file dialog's size and date columns: Qt writes them in the system's
// locale whatever the program speaks; here they follow the program's.
class FileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (files == nullptr || role != Qt::DisplayRole || (index.column() != 1 && index.column() != 3))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale locale;
    if (index.column() == 1) return files->isDir(source) ? QString() : locale.formattedDataSize(files->size(source));
    return locale.toString(files->lastModified(source), QLocale::ShortFormat);
  }
};

}  // namespace

// QtUi ---------------------------------------------------------------------------------

QtUi::QtUi() : renderer_(std::make_unique<Renderer>()) {}

QtUi::~QtUi() {
  if (&rt::Application::current().ui() == this) rt::Application::current().set_ui(nullptr);
}

QWidget* QtUi::dialog_parent() const {
  QWidget* w = QApplication::activeModalWidget();
  if (w == nullptr) w = QApplication::activeWindow();
  return w != nullptr && w->isVisible() ? w : nullptr;
}

// Dialogs live on the heap under a guard: events drained inside their loop
// may close the window they belong to, and it takes its children along.
int QtUi::message_box(const rt::MessageBoxRequest& request) {
  QPointer<QMessageBox> guard = new QMessageBox(dialog_parent());
  QMessageBox& box = *guard;
  // Given an empty title, Qt hands the window system the program's file
  // name instead: a blank keeps the title bar empty.
  const QString title = request.title.empty() ? QStringLiteral(" ") : qs(request.title);
  box.setWindowTitle(title);
  box.setText(qs(request.text));
  box.setIcon(qt_icon(request.icon));
  box.setTextFormat(Qt::PlainText);
  const std::vector<QString> texts = message_box_buttons(request.buttons);
  std::vector<QPushButton*> buttons;
  for (const QString& t : texts) buttons.push_back(box.addButton(t, QMessageBox::AcceptRole));
  const int def = std::clamp(request.default_button, 1, static_cast<int>(buttons.size()));
  box.setDefaultButton(buttons[static_cast<std::size_t>(def - 1)]);
  const int esc = escape_button(request.buttons);
  if (esc > 0 && esc <= static_cast<int>(buttons.size())) box.setEscapeButton(buttons[static_cast<std::size_t>(esc - 1)]);
  // Wide enough for its title: title bars draw bold and keep room for their
  // buttons. (Set last: the box lays itself out afresh when its icon is set.)
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    QFont title_font = QApplication::font("QMdiSubWindowTitleBar");
    title_font.setBold(true);
    const int wide = QFontMetrics(title_font).horizontalAdvance(title) + kTitleBarExtras;
    grid->addItem(new QSpacerItem(wide, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  // Closed without a button (its window went, say): Esc's answer, else the default's.
  int answer = esc > 0 ? esc : def;
  box.exec();
  if (!guard) return answer;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (guard->clickedButton() == buttons[i]) answer = static_cast<int>(i) + 1;
  delete guard.data();
  return answer;
}

rt::FileDialogResult QtUi::file_dialog(const rt::FileDialogRequest& request) {
  std::vector<rt::FileFilter> filters = request.filters;
  if (filters.empty() && !request.filter.empty()) filters = rt::parse_file_filter(request.filter);
  QString start = file_path(request.initial_folder);
  if (start.isEmpty() && !request.path.empty()) start = QFileInfo(file_path(request.path)).absolutePath();
  QPointer<QFileDialog> guard = new QFileDialog(dialog_parent(), qs(request.title), start, qt_file_filter(filters));
  QFileDialog& dialog = *guard;
  // Qt's own dialog: it matches the patterns without regard to letter case,
  // as the runtime's dialog does ("*.xls" finds "LIST.XLS").
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.setProxyModel(new FileColumns(&dialog));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.extension.empty()) dialog.setDefaultSuffix(qs(request.extension));
  if (!request.file.empty()) dialog.selectFile(file_path(request.file));
  rt::FileDialogResult result;
  const int code = dialog.exec();
  if (!guard) return result;
  const QStringList files = guard->selectedFiles();
  delete guard.data();
  if (code != QDialog::Accepted || files.isEmpty()) return result;
  const QString chosen = files.front();
  result.code = 1;
  result.path = to_std(chosen);
  result.file = to_std(QFileInfo(chosen).fileName());
  return result;
}

rt::Menu* QtUi::popup_menu(rt::Menu& menu, long x, long y) {
  // No parent: a popup places itself, and no window's closing can take it.
  QMenu qmenu;
  qmenu.setObjectName(qs(menu.ClassName()));
  add_menu_items(qmenu, menu);
  if (qmenu.isEmpty()) return nullptr;
  // (x, y) counts from the window's own corner, as the script added it up
  // (a control's X plus the pointer inside it): converted once, from there.
  QPoint global = QCursor::pos();
  auto* window = dynamic_cast<rt::Window*>(rt::Object::lookup(pointer_window_));
  pointer_window_ = 0;  // read again for the next menu
  if (window == nullptr || !window->is_open()) window = renderer_->window_of(QApplication::activeWindow());
  if (QWidget* area = window != nullptr ? renderer_->window_area(*window) : nullptr)
    global = area->mapToGlobal(QPoint(px_x(x), px_y(y)));
  QAction* chosen = qmenu.exec(global);
  if (chosen == nullptr) return nullptr;
  rt::Object* item = rt::Object::lookup(chosen->data().toULongLong());
  return dynamic_cast<rt::Menu*>(item);
}

void QtUi::run_modal(rt::Window& window) { renderer_->run_modal(window); }

// The preview shows the print's pages as the screen's page view draws them:
// laid out once, painted where shown, so it opens as fast for a long list as
// for a short one (Qt's own preview dialog draws every page first).
int QtUi::print_preview(rt::Object& view, const std::string& file_name) {
  auto* dv = dynamic_cast<rt::DataView*>(&view);
  if (dv == nullptr) return -1;
  const std::uint64_t id = view.id();
  QPointer<QDialog> guard = new QDialog(dialog_parent());
  QDialog& dialog = *guard;
  dialog.setObjectName(QStringLiteral("print_preview"));
  dialog.setWindowTitle(qs(dv->layout().print.document_name.empty() ? view.name() : dv->layout().print.document_name));
  auto* pages = new PageView(id);
  pages->setObjectName(QStringLiteral("pages"));
  pages->relayout();
  auto* scroll = new QScrollArea(&dialog);
  scroll->setWidget(pages);
  scroll->setAlignment(Qt::AlignHCenter);
  auto* count = new QLabel(QStringLiteral("共 %1 页").arg(pages->page_count()), &dialog);
  auto* print = new QPushButton(QStringLiteral("打印(&P)"), &dialog);
  auto* pdf = new QPushButton(QStringLiteral("存为PDF(&F)"), &dialog);
  auto* close = new QPushButton(QStringLiteral("关闭(&C)"), &dialog);
  auto* bar = new QHBoxLayout();
  bar->addWidget(count);
  bar->addStretch(1);
  bar->addWidget(print);
  bar->addWidget(pdf);
  bar->addWidget(close);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(bar);
  layout->addWidget(scroll, 1);
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(pdf, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(rt::Ui::kPreviewSavePdf); });
  // Qt offers the document's name for a print to a file, less what follows
  // its last dot: the ".pdf" given here, not a dot of the name itself.
  const QString document = qs(file_name + ".pdf");
  QObject::connect(print, &QPushButton::clicked, &dialog, [id, document, &dialog] {
    QPrinter printer(QPrinter::HighResolution);
    // Printed to a file, the print is offered under its own name, never
    // as the home folder's "print.pdf" that every print would overwrite.
    printer.setDocName(document);
    QPrintDialog choose(&printer, &dialog);
    if (choose.exec() != QDialog::Accepted) return;
    if (auto* v = dynamic_cast<rt::DataView*>(rt::Object::lookup(id))) print_view(*v, printer);
  });
  const QSize room = room_for_dialogs();
  dialog.resize(std::min(room.width(), pages->width() + 60), std::min(room.height(), pages->page_rect(0).height() + 80));
  const int ended = dialog.exec();
  delete guard.data();
  // However the user closed it (关闭, Esc, the title bar), the preview ends
  // the command that opened it.
  return ended == rt::Ui::kPreviewSavePdf ? rt::Ui::kPreviewSavePdf : rt::Ui::kPreviewClosed;
}

int QtUi::print(rt::Object& view) {
  auto* dv = dynamic_cast<rt::DataView*>(&view);
  if (dv == nullptr) return -1;
  if (!print_file_.empty()) return print_to_pdf(*dv, print_file_);
  if (QPrinterInfo::defaultPrinter().isNull()) return -1;
  QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
  return print_view(*dv, printer);
}

int QtUi::open_document(const std::string& path) {
  // As a file URL the path reaches the desktop's opener whole: no character of
  // it can become an option or a command.
  if (path.empty()) return -1;
  const QString file = QFileInfo(qs(rt::native_path(path))).absoluteFilePath();
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file)) ? 1 : -1;
}

void QtUi::beep(int count) {
  for (int i = 0; i < std::max(1, count); ++i) QApplication::beep();
}

rt::Point QtUi::pointer_position(const rt::Object& relative_to) {
  const auto* control = dynamic_cast<const rt::Control*>(&relative_to);
  const auto* window = dynamic_cast<const rt::Window*>(&relative_to);
  if (control != nullptr) window = const_cast<rt::Control*>(control)->parent_window();
  if (window == nullptr) return {};
  pointer_window_ = window->id();
  QWidget* widget = control != nullptr ? renderer_->widget_for(relative_to) : renderer_->window_area(*window);
  QPoint offset;
  if (widget == nullptr && control != nullptr) {
    // A control nothing draws: measured from its window's corner.
    widget = renderer_->window_area(*window);
    offset = QPoint(px_x(control->window_x()), px_y(control->window_y()));
  }
  if (widget == nullptr) return {};
  const QPoint local = widget->mapFromGlobal(QCursor::pos()) - offset;
  return {units_x(local.x()), units_y(local.y())};
}

void QtUi::window_opened(rt::Window& window) { renderer_->window_opened(window); }

void QtUi::window_closed(rt::Window& window) {
  renderer_->window_closed(window);
  if (on_window_closed) on_window_closed(window);
}

// install ------------------------------------------------------------------------------

void load_translations(QApplication& app) {
  if (app.property("fa_translations").toBool()) return;
  app.setProperty("fa_translations", true);
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  const QLocale chinese;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // "qt" brings the catalogues of every Qt module installed; qtbase alone
  // where that meta catalogue is missing.
  auto* qt_texts = new QTranslator(&app);
  if (qt_texts->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), folder) ||
      qt_texts->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
    QApplication::installTranslator(qt_texts);
  QApplication::installTranslator(new MissingQtTexts(&app));
}

void show_database_wait(bool waiting) {
  if (qApp == nullptr) return;  // a wait after the front end has gone
  // The thread stays in the wait and no event loop runs here (no input is
  // taken in the middle of a command): the override cursor reaches the
  // window system at once, as Qt's xcb plugin sends a cursor change
  // without waiting for its loop.
  if (waiting) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

void install(QApplication& app, QtUi& ui) {
  rt::Application& runtime = rt::Application::current();
  runtime.set_ui(&ui);
  rt::set_wait_hook(show_database_wait);
  load_translations(app);
  QApplication::setFont(make_font("", 9));
  // A posted event runs once the running script has returned to Qt's loop.
  QPointer<QApplication> guard(&app);
  runtime.set_wakeup([guard] {
    if (!guard) return;
    QTimer::singleShot(0, guard.data(), [] { rt::Application::current().drain(); });
  });
  if (runtime.pending() > 0) QTimer::singleShot(0, &app, [] { rt::Application::current().drain(); });
}

}  // namespace ui
