// The module's screens as this program offers them: the subsystems built so
// far register their window classes here, the main window's menu gets an
// entry for each screen, and the two sheets the program starts with open in
// the tab strip. A screen whose subsystem is not built is simply absent: its
// class is not registered, so neither its menu entry nor its tab appears.
#pragma once

namespace host {
class MainWindow;
}

namespace app {

// The top menu of the module's screens.
inline constexpr const char* kModuleMenuText = "固定资产(&F)";

// Registers every built subsystem's window classes and the menu entries of
// the screens among them. Call once, before the main window opens.
void register_modules();

// Opens the start-up sheets whose classes are registered, in their order:
// the asset register "固定资产管理" and the depreciation statistics
// "折旧统计". Answers how many opened.
int open_start_sheets(host::MainWindow& main);

}  // namespace app
