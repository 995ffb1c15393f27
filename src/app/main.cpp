// The fixed-assets program: starts the host on the database of its data
// folder (SQLite by default, PostgreSQL when the settings name a server),
// creates the schema on first start, and shows the main window with the
// module's screens in its tab strip and menu. Closing the main window ends
// the program; what is left uncommitted in the transaction is rolled back,
// never committed on the way out.
//
// Usage: fixed-assets [--data DIR] [--user NAME]
//                     [--smoke-test [--open MENU-ITEM] [--screenshot FILE]]
//
// The arguments are read before the window system is asked for anything:
// --help prints the usage and ends with 0, a wrong argument prints it on
// stderr and ends with 2, with or without a display. Qt's own options
// (-platform, -display, -style, ...) pass through to Qt. Without a display,
// or with an X display that does not answer, the program says so in one line
// on stderr (and how to run it under Xvfb) and ends with 1.
//
// The database's own error text never reaches the screen or the console: it
// may name the server or the account.
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/modules.h"
#include "app/smoke_run.h"
#include "app/x_display.h"
#include "host/services/externals.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "host/frame/schema.h"
#include "host/frame/settings.h"
#include "host/services/menus.h"
#include "host/services/w_dw_print_preview.h"
#include "host/frame/w_main.h"
#include "runtime/core/application.h"
#include "runtime/builtins/builtins.h"
#include "runtime/dataview/dataview.h"
#include "runtime/core/memory.h"
#include "runtime/core/menu.h"
#include "runtime/core/ui.h"
#include "runtime/core/window.h"
#include "ui/adapter.h"
#include "ui/dw_painter.h"
#include "ui/qt_ui.h"
#include "ui/units.h"

namespace {

constexpr const char* kProgramTitle = "固定资产管理系统";
constexpr const char* kUsage =
    "usage: fixed-assets [--data DIR] [--user NAME]\n"
    "                    [--smoke-test [--open MENU-ITEM] [--screenshot FILE]]\n"
    "  --data DIR         the data folder (config.ini, the SQLite database); default ./data\n"
    "  --user NAME        run as this user instead of config.ini's [login] user\n"
    "  --smoke-test       show the main window, then close it and end (for tests)\n"
    "  --open MENU-ITEM   with --smoke-test: choose this menu item first\n"
    "  --screenshot FILE  with --smoke-test: save a picture of the screen as PNG\n";

struct Options {
  bool help = false;
  std::string data = "./data";
  std::optional<std::string> user;
  bool smoke_test = false;
  std::string open_item;
  std::string screenshot;
  // Qt's -platform and -display, when given: where the windows go.
  std::string qt_platform;
  std::string qt_display;
};

// Qt's own options, which QApplication takes from the command line: those
// followed by a value (also written "-option=value"), and the plain ones.
// One dash or two.
constexpr std::string_view kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "display", "geometry", "title", "icon", "name", "style", "stylesheet", "session", "qmljsdebugger"};
constexpr std::string_view kQtFlags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

// How many arguments from argv[i] on are a Qt option: 0 when it is none.
int qt_option_length(int argc, char** argv, int i) {
  std::string_view arg = argv[i];
  if (arg.size() < 2 || arg[0] != '-') return 0;
  arg.remove_prefix(arg.substr(0, 2) == "--" ? 2 : 1);
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  for (std::string_view option : kQtValueOptions)
    if (name == option) return equals != std::string_view::npos || i + 1 >= argc ? 1 : 2;
  for (std::string_view flag : kQtFlags)
    if (arg == flag) return 1;
  return 0;
}

// The program's options, read before Qt starts (Qt's own are skipped);
// nullopt after telling why they are wrong.
std::optional<Options> parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return o;
    }
    const auto value = [&](std::string_view name, std::string& into) {
      if (arg == name && i + 1 < argc) {
        into = argv[++i];
        return true;
      }
      const std::string prefix = std::string(name) + "=";
      if (arg.substr(0, prefix.size()) == prefix) {
        into = std::string(arg.substr(prefix.size()));
        return true;
      }
      return false;
    };
    for (std::string_view qt_name : {"-platform", "--platform"}) value(qt_name, o.qt_platform);
    for (std::string_view qt_name : {"-display", "--display"}) value(qt_name, o.qt_display);
    if (const int qt = qt_option_length(argc, argv, i); qt > 0) {
      i += qt - 1;
      continue;
    }
    std::string user;
    if (value("--data", o.data) || value("--open", o.open_item) || value("--screenshot", o.screenshot)) continue;
    if (value("--user", user)) {
      o.user = user;
    } else if (arg == "--smoke-test") {
      o.smoke_test = true;
    } else {
      std::cerr << "fixed-assets: unknown argument " << arg << "\n" << kUsage;
      return std::nullopt;
    }
  }
  if (!o.smoke_test && (!o.open_item.empty() || !o.screenshot.empty())) {
    std::cerr << "fixed-assets: --open and --screenshot belong to --smoke-test\n" << kUsage;
    return std::nullopt;
  }
  return o;
}

// What keeps the windows from going anywhere, in one line for stderr; ""
// when nothing does. Qt without a display, or with an X display that has no
// server behind it, ends the program with its own advice (reinstalling it);
// the program says instead what is missing. A platform that needs no display
// (offscreen, say) named by -platform or QT_QPA_PLATFORM is taken as it is.
// Qt tries a list of platforms ("wayland;xcb") in order: one that can start
// will do. An X display that answers leaves its connection in `held`, for
// the caller to keep until Qt has its own.
std::string missing_display(const Options& o, std::optional<app::XDisplayConnection>& held) {
  const auto value = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v == nullptr ? "" : v);
  };
  std::string platforms = o.qt_platform;
  if (platforms.empty()) platforms = value("QT_QPA_PLATFORM");
  const std::string x11 = o.qt_display.empty() ? value("DISPLAY") : o.qt_display;
  const bool wayland = !value("WAYLAND_DISPLAY").empty();
  constexpr const char* kHowToRun =
      "the program needs a graphical session (DISPLAY or WAYLAND_DISPLAY); "
      "on a machine without a screen run it under Xvfb: xvfb-run -a fixed-assets [options]\n";
  const std::string no_display = std::string("fixed-assets: no display: ") + kHowToRun;
  const auto on_x11 = [&]() -> std::string {
    if (x11.empty()) return no_display;
    held.emplace(x11);
    if (held->answers()) return "";
    held.reset();
    return "fixed-assets: the display " + x11 + " does not answer: " + kHowToRun;
  };
  if (platforms.empty()) return wayland ? "" : on_x11();
  std::string first_refusal;
  for (std::string_view rest = platforms;;) {
    const std::size_t end = rest.find(';');
    const std::string_view platform = rest.substr(0, end);
    if (!platform.empty()) {
      const std::string why = platform.starts_with("xcb")       ? on_x11()
                              : platform.starts_with("wayland") ? (wayland ? "" : no_display)
                                                                : "";
      if (why.empty()) return "";
      if (first_refusal.empty()) first_refusal = why;
    }
    if (end == std::string_view::npos) return first_refusal;
    rest.remove_prefix(end + 1);
  }
}

// A message at the start (one that ends it, unless told otherwise); in a
// smoke test nobody is there to answer, so it closes itself.
void tell_user(const QString& text, bool smoke_test, QMessageBox::Icon icon = QMessageBox::Critical) {
  QMessageBox box(icon, ui::qs(kProgramTitle), text, QMessageBox::Ok);
  if (smoke_test) QTimer::singleShot(500, &box, &QMessageBox::accept);
  box.exec();
}

}  // namespace

int main(int argc, char** argv) {
  rt::keep_freed_memory();
  // Before Qt, which needs a display and ends the program without one.
  const std::optional<Options> parsed = parse_options(argc, argv);
  if (!parsed) return 2;
  const Options& options = *parsed;
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }

  std::optional<app::XDisplayConnection> x11_connection;
  if (const std::string missing = missing_display(options, x11_connection); !missing.empty()) {
    std::cerr << missing;
    return 1;
  }

  QApplication qapp(argc, argv);
  // Qt holds its own connection now: the server can no longer lose its last
  // client and reset or end in between.
  x11_connection.reset();
  QApplication::setApplicationName(QStringLiteral("fixed-assets"));
  // The program ends when the runtime has closed its main window, not when
  // Qt sees no window (between a message box and the main window, say).
  QApplication::setQuitOnLastWindowClosed(false);
  // Every text of the program is Chinese: Qt's own dialogs (file choosers,
  // standard buttons) speak it too, whatever the system's language.
  ui::load_translations(qapp);

  std::error_code ec;
  std::filesystem::create_directories(options.data, ec);
  if (!std::filesystem::is_directory(options.data, ec)) {
    std::cerr << "fixed-assets: cannot use the data folder " << options.data << "\n";
    tell_user(QStringLiteral("无法使用数据文件夹：%1").arg(QString::fromStdString(options.data)), options.smoke_test);
    return 1;
  }

  // The runtime outlives the front end's Ui, which goes first.
  rt::Application runtime;

  host::load_settings(options.data);
  if (options.user) {
    host::set_current_user(options.user->empty() ? host::NullableText() : host::NullableText(*options.user));
  }

  rt::Transaction& sqlca = host::sqlca;
  if (const std::string problem = host::configure_database(sqlca, options.data); !problem.empty()) {
    std::cerr << "fixed-assets: config.ini: the [database] settings cannot be understood\n";
    tell_user(QString::fromStdString(problem), options.smoke_test);
    return 1;
  }
  bool created = false;
  std::string unfinished_upgrade;
  if (host::open_database(sqlca, created, unfinished_upgrade) != 0) {
    sqlca.Rollback();
    sqlca.Disconnect();
    std::cerr << "fixed-assets: cannot connect to the " << sqlca.DBMS << " database\n";
    tell_user(QStringLiteral("无法连接数据库，程序将退出。\n请检查数据文件夹中 config.ini 的 [database] 设置。"),
              options.smoke_test);
    return 1;
  }
  if (!unfinished_upgrade.empty()) {
    // The program works on the database as it is; the upgrade waits for the next start.
    std::cerr << "fixed-assets: the database was not brought up to date at this start\n";
    tell_user(QString::fromStdString(unfinished_upgrade), options.smoke_test, QMessageBox::Warning);
  }
  if (created) {
    // A PostgreSQL connection string may carry an account: only the engine is named.
    const std::string where = sqlca.DBMS == "SQLite" ? sqlca.Database : std::string("the server");
    std::cout << "Created the database (" << sqlca.DBMS << ", " << where << ")." << std::endl;
  }

  host::register_externals();
  host::register_service_windows();
  app::register_modules();
  host::install_run_hook();
  host::install_lost_connection_rules();

  ui::QtUi qt_ui;
  ui::install(qapp, qt_ui);
  rt::set_beep_hook([&qt_ui](int times) { qt_ui.beep(times); });
  // Menu items name their pictures as the host's picture library does.
  rt::set_menu_picture_hook(host::menu_picture_file);
  host::set_pdf_writer([](rt::Object& view, const std::string& path) {
    auto* dv = dynamic_cast<rt::DataView*>(&view);
    return dv != nullptr ? ui::print_to_pdf(*dv, path) : -1;
  });
  int script_errors = 0;
  runtime.set_error_hook([&](const rt::ScriptErrorInfo& e) {
    ++script_errors;
    std::cerr << "fixed-assets: script error in " << e.object_class << "." << e.event << ": " << e.message << "\n";
    if (options.smoke_test) return;
    rt::MessageBoxRequest box;
    box.title = "系统错误";
    box.text = "程序出错，当前操作已停止。\n" + e.object_class + (e.event.empty() ? "" : "." + e.event) + "：" + e.message;
    box.icon = rt::icon::StopSign;
    qt_ui.message_box(box);
  });

  host::MainWindow* main = host::open_main_window();
  if (main == nullptr) {
    std::cerr << "fixed-assets: the main window did not open\n";
    return 1;
  }
  main->Title = kProgramTitle;
  const std::uint64_t main_id = main->id();
  bool main_closed = false;
  qt_ui.on_window_closed = [&](rt::Window& w) {
    if (w.id() != main_id) return;
    main_closed = true;
    QCoreApplication::quit();
  };
  {
    rt::Application::DispatchScope scope;
    app::open_start_sheets(*main);
    runtime.drain();
  }

  std::optional<app::SmokeRun> smoke;
  if (options.smoke_test) {
    smoke.emplace(qt_ui, qt_ui.renderer().window_widget(*main), QString::fromStdString(options.open_item),
                  QString::fromStdString(options.screenshot));
    smoke->start([&] {
      rt::Window* w = dynamic_cast<rt::Window*>(rt::Object::lookup(main_id));
      if (w != nullptr) ui::deliver([w] { rt::Close(*w); });
      return main_closed;
    });
  }

  int code = main_closed ? 0 : qapp.exec();
  if (smoke && smoke->failure() != 0) code = smoke->failure();
  if (options.smoke_test && code == 0 && script_errors > 0) code = 1;

  // Whatever is still open goes without asking; nothing half-done is kept.
  qt_ui.on_window_closed = nullptr;
  runtime.close_all();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  sqlca.Rollback();
  sqlca.Disconnect();
  rt::set_beep_hook({});
  rt::set_menu_picture_hook({});
  host::set_pdf_writer({});
  smoke.reset();
  return code;
}
