// A saved PDF read back as a search or a copy reads it (poppler's
// pdftotext), and the texts a data view shows when it is printed: its text
// objects, computed fields and columns, each row's for the detail band.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "runtime/dataview/dataview.h"

namespace ui_test {

// The text of every page, pages ended by form feeds; a null string when
// pdftotext is not installed.
inline QString pdf_text(const std::string& path) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (program.isEmpty()) return {};
  QProcess proc;
  proc.start(program, {QString::fromStdString(path), QStringLiteral("-")});
  proc.waitForFinished(30000);
  return QString::fromUtf8(proc.readAllStandardOutput());
}

inline std::vector<std::string> printed_texts(const rt::DataView& view) {
  using rt::dw::Band;
  const auto& def = view.layout();
  const long rows = view.RowCount();
  std::vector<std::string> out;
  auto add = [&out](std::string text) {
    if (!text.empty()) out.push_back(std::move(text));
  };
  // The rows a band shows: every row in the detail band, the first in the
  // header, the last in the summary and footer.
  auto rows_of = [rows](Band band) -> std::vector<long> {
    if (band == Band::Detail) {
      std::vector<long> all;
      for (long r = 1; r <= rows; ++r) all.push_back(r);
      return all;
    }
    return {band == Band::Header ? 1L : rows};
  };
  for (const auto& o : def.objects) {
    if (!o.visible) continue;
    if (o.kind == rt::dw::ObjectKind::Text) add(o.text);
    if (o.kind == rt::dw::ObjectKind::Compute)
      for (long r : rows_of(o.geometry.band)) add(view.display_text(r, rt::ColumnRef(o.name)));
  }
  for (const auto& c : def.columns)
    if (c.placed() && c.visible)
      for (long r : rows_of(c.geometry.band)) add(view.display_text(r, rt::ColumnRef(c.name)));
  return out;
}

// Where the text layer is wrong however right the page looks: a CJK radical
// (U+2E80..U+2FDF) where the ideograph was drawn.
inline bool has_radicals(const QString& text) {
  for (const QChar ch : text)
    if (ch.unicode() >= 0x2E80 && ch.unicode() <= 0x2FDF) return true;
  return false;
}

}  // namespace ui_test
