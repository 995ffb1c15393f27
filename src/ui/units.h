// The one place where the runtime's measures become Qt's: layout units to
// pixels, colour longs to QColor, font names to fonts with a CJK fallback,
// Qt keys to the runtime's key codes, and the module's "\" paths to files.
//
// Every position the front end draws goes through px_x / px_y (or the
// LayoutScale of a data-view definition), so the whole program keeps one
// factor per axis. Pixels here are 96-dpi pixels: a printer paints in the
// same coordinates through a scaled painter.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string>
#include <string_view>

namespace rt::dw {
struct Definition;
struct Font;
}  // namespace rt::dw

namespace ui {

// Layout units per 96-dpi pixel: a unit is about a quarter of an average
// character's width across and an eighth of a line down; a 9-point font is
// 12 pixels, so a 72-unit high field holds one line with a little air.
inline constexpr double kUnitsPerPixelX = 4.57;
inline constexpr double kUnitsPerPixelY = 4.0;
// The resolution those pixels stand for, used to map them onto a printer.
inline constexpr double kScreenDpi = 96.0;

int px_x(long units);
int px_y(long units);
long units_x(int pixels);
long units_y(int pixels);

// Pixels per unit of one data-view definition: layout units convert by the
// factors above, a definition written in pixels by 1.
struct LayoutScale {
  double x = 1.0 / kUnitsPerPixelX;
  double y = 1.0 / kUnitsPerPixelY;
  double sx(double units) const { return units * x; }
  double sy(double units) const { return units * y; }
};
LayoutScale scale_of(const rt::dw::Definition& def);

// The runtime's colour long (red + 256 * green + 65536 * blue, or one of the
// system colours) as a QColor. Transparent gives an invalid-alpha colour
// (alpha 0); callers test with is_transparent.
QColor to_qcolor(long value);
bool is_transparent(long value);
// System colours the runtime names by value.
inline constexpr long kSysWindowText = 33554432;
inline constexpr long kSysButtonFace = 67108864;
inline constexpr long kSysTransparent = 536870912;
inline constexpr long kSysWindowBackground = 1073741824;
inline constexpr long kSysAppWorkspace = 268435456;

// The family the front end falls back to for Chinese text.
inline constexpr const char* kCjkFamily = "Noto Sans CJK SC";
// A widget font: the face asked for, then the CJK family, at `points`.
QFont make_font(const std::string& face, double points, int weight = 400, bool italic = false,
                bool underline = false);
// A font for painting in 96-dpi pixels (a printer scales the painter, so the
// size is set in pixels, not in points of the device).
QFont paint_font(const rt::dw::Font& font);

// The runtime's key code for a Qt key (Windows virtual-key codes: 13 enter,
// 27 escape, 38 up, 40 down, ...); 0 for a key the runtime has no code for.
long key_code(int qt_key);
// The runtime's key flags: 1 shift, 2 control.
long key_flags(Qt::KeyboardModifiers modifiers);

// A path written the module's way ("ico\add.ico", "D:\photo\1.jpg") as a
// path Qt can open: every "\" becomes "/", except in the data folder's own
// name (rt::native_path).
QString file_path(std::string_view runtime_path);

QString qs(std::string_view utf8);
std::string to_std(const QString& s);

}  // namespace ui
