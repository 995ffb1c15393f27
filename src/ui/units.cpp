// Measures, colours, fonts, keys and paths between the runtime and Qt.
#include "ui/units.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

#include "runtime/builtins/builtins.h"
#include "runtime/dataview/definition.h"

namespace ui {

// Rounds to the nearest pixel, halves away from zero: with 4.57 units per pixel across, 100 units
// give 100 / 4.57 ≈ 21.88, so 22 pixels.
int px_x(long units) { return static_cast<int>(std::lround(static_cast<double>(units) / kUnitsPerPixelX)); }
int px_y(long units) { return static_cast<int>(std::lround(static_cast<double>(units) / kUnitsPerPixelY)); }
// The way back rounds as well, so a round trip can move a value: 22 pixels give lround(22 × 4.57)
// = lround(100.54) = 101 units, not the 100 that produced them.
long units_x(int pixels) { return std::lround(pixels * kUnitsPerPixelX); }
long units_y(int pixels) { return std::lround(pixels * kUnitsPerPixelY); }

// Only a definition in pixels scales by 1 on both axes; every other units setting gets the default
// LayoutScale, which divides by kUnitsPerPixelX and kUnitsPerPixelY.
LayoutScale scale_of(const rt::dw::Definition& def) {
  if (def.units == rt::dw::Units::Pixels) return LayoutScale{1.0, 1.0};
  return LayoutScale{};
}

bool is_transparent(long value) { return value == kSysTransparent; }

QColor to_qcolor(long value) {
  // System colours come from the palette so that a theme change follows;
  // without a running application the usual Windows colours stand in.
  const bool have_palette = QGuiApplication::instance() != nullptr;
  // The default-constructed QPalette is never read: each branch below that reads palette first
  // checks have_palette.
  const QPalette palette = have_palette ? QGuiApplication::palette() : QPalette();
  switch (value) {
    case kSysTransparent:
      return QColor(0, 0, 0, 0);
    case kSysWindowText:
      return have_palette ? palette.color(QPalette::WindowText) : QColor(Qt::black);
    case kSysButtonFace:
      return have_palette ? palette.color(QPalette::Button) : QColor(240, 240, 240);
    case kSysWindowBackground:
      return have_palette ? palette.color(QPalette::Base) : QColor(Qt::white);
    case kSysAppWorkspace:
      return QColor(171, 171, 171);
    default:
      break;
  }
  if (value < 0 || value > 0xFFFFFF) {
    // Another system colour: window text is the safe reading.
    return have_palette ? palette.color(QPalette::WindowText) : QColor(Qt::black);
  }
  // A plain colour keeps red in the low byte, green in the next and blue in the third: 0x0080FF
  // gives red 255, green 128, blue 0.
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

QFont make_font(const std::string& face, double points, int weight, bool italic, bool underline) {
  QFont f;
  QStringList families;
  // An empty face adds no family, so only the CJK family is asked for; a face that is given comes
  // first, and the CJK family supplies the glyphs it lacks.
  if (!face.empty()) families << qs(face);
  families << QString::fromLatin1(kCjkFamily);
  f.setFamilies(families);
  // A size of zero or less falls back to 9 points.
  f.setPointSizeF(points > 0 ? points : 9.0);
  // The runtime's weights (400 normal, 700 bold) are the CSS scale Qt 6 uses.
  f.setWeight(static_cast<QFont::Weight>(std::clamp(weight > 0 ? weight : 400, 100, 900)));
  f.setItalic(italic);
  f.setUnderline(underline);
  return f;
}

QFont paint_font(const rt::dw::Font& font) {
  QFont f = make_font(font.face, font.height, font.weight, font.italic, font.underline);
  const double points = font.height > 0 ? font.height : 9.0;
  // The pixel size replaces the point size that make_font set: 9 points × 96 / 72 = 12 pixels, and
  // a very small height still gives at least 1 pixel.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kScreenDpi / 72.0))));
  return f;
}

long key_code(int qt_key) {
  // Letters, digits and F1–F12 lie in unbroken Qt ranges and map by offset: Key_C is two past
  // Key_A, so it gives 65 + 2 = 67.
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return 65 + (qt_key - Qt::Key_A);
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return 48 + (qt_key - Qt::Key_0);
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) return 112 + (qt_key - Qt::Key_F1);
  switch (qt_key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    // Backtab gives the tab code; a held shift reaches the runtime only through key_flags.
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    // Every key not listed above, Meta and the keypad's other keys included, gives 0.
    default: return 0;
  }
}

long key_flags(Qt::KeyboardModifiers modifiers) {
  long flags = 0;
  // Alt and every other modifier set no bit; shift together with control gives 1 | 2 = 3.
  if (modifiers & Qt::ShiftModifier) flags |= 1;
  if (modifiers & Qt::ControlModifier) flags |= 2;
  return flags;
}

QString file_path(std::string_view runtime_path) { return qs(rt::native_path(runtime_path)); }

// The view's size is passed, so the text needs no terminating zero and any zero bytes inside it
// are converted as they stand.
QString qs(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string to_std(const QString& s) { return s.toStdString(); }

}  // namespace ui
