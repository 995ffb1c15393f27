// Fonts for documents (see pdf_fonts.h).
#include "ui/pdf_fonts.h"

#include <QChar>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>

#include <algorithm>
#include <map>

namespace ui {

namespace {

// Big-endian reads that give 0 past the end of the data.
std::uint32_t read_u16(const QByteArray& data, qsizetype at) {
  // Any read past the end, or at a negative offset, yields 0, so a truncated table gives zero
  // counts instead of reading out of range.
  if (at < 0 || at + 2 > data.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + at;
  return (std::uint32_t(p[0]) << 8) | p[1];
}
std::uint32_t read_u32(const QByteArray& data, qsizetype at) {
  return (read_u16(data, at) << 16) | read_u16(data, at + 2);
}
void put_u16(QByteArray& out, std::uint32_t v) {
  out.append(static_cast<char>((v >> 8) & 0xFF));
  out.append(static_cast<char>(v & 0xFF));
}
void put_u32(QByteArray& out, std::uint32_t v) {
  put_u16(out, v >> 16);
  put_u16(out, v & 0xFFFF);
}
// Overwrites four bytes in place, big-endian; `at + 4` must lie within `out`.
void set_u32(QByteArray& out, qsizetype at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// The group count is at +12 and the 12-byte groups (first code, last code, first glyph) follow
// from +16; a table too short for its groups yields nothing. A group 0x41..0x43 from glyph 36
// gives (0x41, 36), (0x42, 37), (0x43, 38).
void read_format_12(const QByteArray& cmap, qsizetype at, CharacterMap& out) {
  const std::uint32_t groups = read_u32(cmap, at + 12);
  if (at + 16 + qsizetype(groups) * 12 > cmap.size()) return;
  for (std::uint32_t g = 0; g < groups; ++g) {
    const qsizetype group = at + 16 + qsizetype(g) * 12;
    const std::uint32_t first = read_u32(cmap, group);
    const std::uint32_t last = std::min<std::uint32_t>(read_u32(cmap, group + 4), 0x10FFFF);
    const std::uint32_t glyph = read_u32(cmap, group + 8);
    // Glyph 0 is left out, so a code point mapped to it counts as unmapped.
    for (std::uint32_t c = first; c <= last && c >= first; ++c)
      if (glyph + (c - first) != 0) out.emplace_back(static_cast<char32_t>(c), glyph + (c - first));
  }
}

// +6 holds twice the segment count; the segment ends start at +14, and after two padding bytes
// come the starts, the deltas and the range offsets, each one 16-bit entry per segment.
void read_format_4(const QByteArray& cmap, qsizetype at, CharacterMap& out) {
  const std::uint32_t segments = read_u16(cmap, at + 6) / 2;
  const qsizetype ends = at + 14;
  const qsizetype starts = ends + segments * 2 + 2;
  const qsizetype deltas = starts + segments * 2;
  const qsizetype range_offsets = deltas + segments * 2;
  for (std::uint32_t s = 0; s < segments; ++s) {
    const std::uint32_t first = read_u16(cmap, starts + s * 2);
    const std::uint32_t last = read_u16(cmap, ends + s * 2);
    const std::uint32_t delta = read_u16(cmap, deltas + s * 2);
    const qsizetype range_at = range_offsets + s * 2;
    const std::uint32_t range_offset = read_u16(cmap, range_at);
    // Stops at 0xFFFF, the code the final segment ends with; the delta adds modulo 65536, so 0x41
    // with delta 0xFFE3 gives glyph 36.
    for (std::uint32_t c = first; c <= last && c != 0xFFFF; ++c) {
      std::uint32_t glyph = 0;
      if (range_offset == 0) {
        glyph = (c + delta) & 0xFFFF;
      } else {
        // A nonzero range offset counts in bytes from its own slot, one 16-bit entry per code
        // point past the segment's start; a 0 read there stays 0 and gets no delta.
        glyph = read_u16(cmap, range_at + range_offset + qsizetype(c - first) * 2);
        if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
      }
      if (glyph != 0) out.emplace_back(static_cast<char32_t>(c), glyph);
    }
  }
}

// Whether the code point only borrows a glyph that stands for another
// character: a control code, a CJK radical, a compatibility character.
bool borrows_glyph(char32_t c) {
  // The C0 and C1 control codes.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  if (c >= 0x2E80 && c <= 0x2FDF) return true;  // CJK radicals supplement, Kangxi radicals
  const QChar::Decomposition d = QChar::decompositionTag(c);
  // Any decomposition tag other than none or canonical is a compatibility mapping onto another
  // character's form; characters with a canonical decomposition count as standing for themselves.
  return d != QChar::NoDecomposition && d != QChar::Canonical;
}

// The record count is at +2 and the string storage offset at +4; the 12-byte records from +6 hold
// platform, encoding, language, id, length and offset. Only platform 3 records are read, as UTF-16
// big-endian, and the first with the wanted id wins; with none the result is empty.
QString name_string(const QByteArray& name_table, int wanted_id) {
  const std::uint32_t count = read_u16(name_table, 2);
  const qsizetype strings = read_u16(name_table, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const qsizetype rec = 6 + qsizetype(i) * 12;
    const std::uint32_t platform = read_u16(name_table, rec);
    const std::uint32_t id = read_u16(name_table, rec + 6);
    const qsizetype length = read_u16(name_table, rec + 8);
    const qsizetype offset = strings + read_u16(name_table, rec + 10);
    if (int(id) != wanted_id || platform != 3 || offset + length > name_table.size()) continue;
    QString text;
    // An odd trailing byte is dropped.
    for (qsizetype k = 0; k + 1 < length; k += 2) text.append(QChar(char16_t(read_u16(name_table, offset + k))));
    return text;
  }
  return {};
}

// A `name` table of Windows Unicode records.
QByteArray name_table(const std::vector<std::pair<int, QString>>& names) {
  // Each string is stored as UTF-16 big-endian, and its record holds its byte length and its
  // offset into the storage, e.g. "Bold" takes 8 bytes.
  QByteArray records;
  QByteArray strings;
  for (const auto& [id, text] : names) {
    const qsizetype offset = strings.size();
    for (const QChar ch : text) put_u16(strings, ch.unicode());
    put_u16(records, 3);       // Windows
    put_u16(records, 1);       // Unicode BMP
    put_u16(records, 0x409);   // English
    put_u16(records, std::uint32_t(id));
    put_u16(records, std::uint32_t(strings.size() - offset));
    put_u16(records, std::uint32_t(offset));
  }
  QByteArray out;
  put_u16(out, 0);
  put_u16(out, std::uint32_t(names.size()));
  // The strings start after the 6-byte header and the 12-byte records: two names put them at 6 +
  // 24 = 30.
  put_u16(out, std::uint32_t(6 + records.size()));
  return out + records + strings;
}

// A `cmap` with one format 12 subtable, listed as Unicode full repertoire
// under both the Unicode and the Windows platform.
QByteArray cmap_table(const CharacterMap& map) {
  // `map` must ascend by code point. A run where code point and glyph both rise by one becomes one
  // group, so (0x41, 36), (0x42, 37), (0x44, 39) give 0x41..0x42 from 36 and 0x44..0x44 from 39.
  QByteArray groups;
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < map.size();) {
    std::size_t j = i + 1;
    while (j < map.size() && map[j].first == map[j - 1].first + 1 && map[j].second == map[j - 1].second + 1) ++j;
    put_u32(groups, map[i].first);
    put_u32(groups, map[j - 1].first);
    put_u32(groups, map[i].second);
    ++count;
    i = j;
  }
  QByteArray out;
  put_u16(out, 0);
  put_u16(out, 2);
  // Both encoding records point to the same subtable, which starts after the 4-byte header and the
  // two 8-byte records.
  const std::uint32_t subtable = 4 + 2 * 8;
  for (const auto& [platform, encoding] : {std::pair{0u, 4u}, std::pair{3u, 10u}}) {
    put_u16(out, platform);
    put_u16(out, encoding);
    put_u32(out, subtable);
  }
  put_u16(out, 12);
  put_u16(out, 0);
  // The length covers the 16-byte subtable header plus 12 bytes per group; the language field is
  // 0.
  put_u32(out, 16 + std::uint32_t(groups.size()));
  put_u32(out, 0);
  put_u32(out, count);
  return out + groups;
}

// The sum of the data's big-endian 32-bit words; its length is a multiple of 4.
std::uint32_t table_checksum(const QByteArray& padded) {
  const auto* p = reinterpret_cast<const unsigned char*>(padded.constData());
  std::uint32_t sum = 0;
  // The sum wraps modulo 2^32 as unsigned arithmetic; bytes after the last whole word are not
  // counted.
  for (qsizetype i = 0; i + 3 < padded.size(); i += 4)
    sum += (std::uint32_t(p[i]) << 24) | (std::uint32_t(p[i + 1]) << 16) | (std::uint32_t(p[i + 2]) << 8) | p[i + 3];
  return sum;
}

// The tables a copy carries: outlines, metrics and what names and maps them.
// Layout tables stay out: a document draws without shaping.
constexpr const char* kCopiedTables[] = {"CFF ", "CFF2", "OS/2", "VORG", "cvt ", "fpgm", "gasp", "glyf", "head",
                                         "hhea", "hmtx", "loca", "maxp", "name", "post", "prep", "vhea", "vmtx"};

// The family of the copy of the face `probe` resolves to, made and registered
// the first time; `family` itself when it cannot be copied.
QString copy_family(const QFont& probe, const QString& family) {
  static QHash<QString, QString> copies;  // face -> family of its copy
  const QRawFont raw = QRawFont::fromFont(probe);
  // When the face the font resolves to has another family, nothing is copied and nothing is
  // cached, so the check runs again on the next call.
  if (!raw.isValid() || raw.familyName().compare(family, Qt::CaseInsensitive) != 0) return family;
  // Style name, weight and slant are part of the key, so each bold or italic face of a family gets
  // its own copy.
  const QString face = raw.familyName() + QLatin1Char('\n') + raw.styleName() + QLatin1Char('\n') +
                       QString::number(raw.weight()) + QLatin1Char('\n') + QString::number(int(raw.style()));
  if (auto it = copies.constFind(face); it != copies.constEnd()) return *it;
  QString result = family;
  // A font with no Unicode map gives an empty map, and the face is then cached under its own
  // family and never tried again.
  const CharacterMap map = one_code_point_per_glyph(read_character_map(raw.fontTable("cmap")));
  if (!map.empty()) {
    std::vector<std::pair<QByteArray, QByteArray>> tables;
    for (const char* tag : kCopiedTables) {
      const QByteArray data = raw.fontTable(tag);
      if (!data.isEmpty()) tables.emplace_back(QByteArray(tag), data);
    }
    const QString copy = family + QStringLiteral(" (document)");
    const int id = QFontDatabase::addApplicationFontFromData(font_file_with(std::move(tables), map, copy));
    // The copy is used only if the registered font reports the new family name; otherwise the
    // original family is cached.
    if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(copy)) result = copy;
  }
  copies.insert(face, result);
  return result;
}

}  // namespace

CharacterMap read_character_map(const QByteArray& cmap) {
  // Encoding records of 8 bytes (platform, encoding, subtable offset) start at +4. Only Unicode
  // ones count: platform 0, or platform 3 with encoding 1 or 10. The first format 12 subtable is
  // preferred over the first format 4, since format 4 stops at U+FFFF.
  const std::uint32_t count = read_u16(cmap, 2);
  qsizetype format_12 = -1;
  qsizetype format_4 = -1;
  for (std::uint32_t i = 0; i < count; ++i) {
    const qsizetype rec = 4 + qsizetype(i) * 8;
    const std::uint32_t platform = read_u16(cmap, rec);
    const std::uint32_t encoding = read_u16(cmap, rec + 2);
    const qsizetype at = read_u32(cmap, rec + 4);
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode) continue;
    const std::uint32_t format = read_u16(cmap, at);
    if (format == 12 && format_12 < 0) format_12 = at;
    if (format == 4 && format_4 < 0) format_4 = at;
  }
  CharacterMap out;
  if (format_12 >= 0) read_format_12(cmap, format_12, out);
  else if (format_4 >= 0) read_format_4(cmap, format_4, out);
  // Sorting whole pairs puts the lowest glyph first among entries for the same code point, and
  // unique keeps that one: (0x41, 40) and (0x41, 36) leave (0x41, 36).
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            out.end());
  return out;
}

CharacterMap one_code_point_per_glyph(const CharacterMap& map) {
  std::map<std::uint32_t, char32_t> chosen;  // glyph -> code point
  for (const auto& [code, glyph] : map) {
    auto [it, fresh] = chosen.emplace(glyph, code);
    // The map ascends, so the code point held is the lower one.
    if (!fresh && borrows_glyph(it->second) && !borrows_glyph(code)) it->second = code;
  }
  CharacterMap out;
  out.reserve(chosen.size());
  for (const auto& [glyph, code] : chosen) out.emplace_back(code, glyph);
  // The std::map is ordered by glyph, so the result is sorted again by code point, as CharacterMap
  // requires.
  std::sort(out.begin(), out.end());
  return out;
}

QByteArray font_file_with(std::vector<std::pair<QByteArray, QByteArray>> tables, const CharacterMap& map,
                          const QString& family) {
  QString postscript;
  QString style = QStringLiteral("Regular");
  for (const auto& [tag, data] : tables)
    if (tag == "name") {
      // Name id 6 is the PostScript name and id 2 the style; without an id 2 string the style
      // stays "Regular".
      postscript = name_string(data, 6);
      if (const QString s = name_string(data, 2); !s.isEmpty()) style = s;
    }
  // With no PostScript name, family "My Font" and style "Bold" give "MyFont-Bold".
  if (postscript.isEmpty()) postscript = QString(family).remove(QLatin1Char(' ')) + QLatin1Char('-') + style;
  // Any cmap or name passed in is dropped in favour of the ones built here; ids 1, 2, 4 and 6 are
  // family, style, full name and PostScript name.
  std::erase_if(tables, [](const auto& t) { return t.first == "cmap" || t.first == "name"; });
  tables.emplace_back("cmap", cmap_table(map));
  tables.emplace_back("name", name_table({{1, family}, {2, style}, {4, family + QLatin1Char(' ') + style}, {6, postscript}}));
  // Sorting the pairs orders the tables by tag bytes, so the directory lists them in ascending tag
  // order, capitals first ("OS/2" before "cmap").
  std::sort(tables.begin(), tables.end());

  const bool cff = std::any_of(tables.begin(), tables.end(), [](const auto& t) { return t.first.startsWith("CFF"); });
  const std::uint32_t count = std::uint32_t(tables.size());
  std::uint32_t power = 1;
  std::uint32_t log2 = 0;
  // Finds the largest power of two not above the count: with 13 tables, power 8 and log2 3 give a
  // search range of 128 and a range shift of 13*16 - 128 = 80.
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  QByteArray out;
  put_u32(out, cff ? 0x4F54544F : 0x00010000);  // "OTTO" for CFF outlines
  put_u16(out, count);
  put_u16(out, power * 16);
  put_u16(out, log2);
  put_u16(out, count * 16 - power * 16);
  // The tables start after the 12-byte header and one 16-byte directory entry per table; offsets
  // count from the start of the file.
  qsizetype offset = 12 + qsizetype(count) * 16;
  qsizetype head_at = -1;
  QByteArray body;
  for (auto& [tag, data] : tables) {
    // checkSumAdjustment at +8 in head must be zero while the checksums are taken; its position in
    // the file is kept so it can be written at the end.
    if (tag == "head" && data.size() >= 12) {
      set_u32(data, 8, 0);  // checkSumAdjustment, set below
      head_at = offset + 8;
    }
    // The directory records the unpadded length, while the data is padded to four bytes so that
    // the next table starts aligned and the checksum covers whole words.
    const qsizetype length = data.size();
    while (data.size() % 4 != 0) data.append('\0');
    // Padding with spaces and truncating makes every tag exactly four bytes.
    out.append(tag.leftJustified(4, ' ', true));
    put_u32(out, table_checksum(data));
    put_u32(out, std::uint32_t(offset));
    put_u32(out, std::uint32_t(length));
    body.append(data);
    offset += data.size();
  }
  out.append(body);
  // The whole-file checksum is taken with the adjustment at zero, and the adjustment is set so
  // that the file's words sum to the fixed constant.
  if (head_at >= 0) set_u32(out, head_at, 0xB1B0AFBA - table_checksum(out));
  return out;
}

QFont document_font(const QFont& screen_font) {
  // A print asks for the same few fonts over and over, once for each text.
  static QHash<QString, QString> chosen;  // family, weight and slant -> the family drawn with
  QStringList families = screen_font.families();
  if (families.isEmpty()) families << screen_font.family();
  // Families are replaced in place, so the fallback order stays the same; a family that is not
  // installed stays as it is and is cached that way too.
  for (QString& family : families) {
    const QString key = family + QLatin1Char('\n') + QString::number(screen_font.weight()) + QLatin1Char('\n') +
                        QString::number(screen_font.italic());
    if (auto it = chosen.constFind(key); it != chosen.constEnd()) {
      family = *it;
      continue;
    }
    QString drawn_with = family;
    if (QFontDatabase::hasFamily(family)) {
      QFont probe(screen_font);
      probe.setFamilies({family});
      drawn_with = copy_family(probe, family);
    }
    chosen.insert(key, drawn_with);
    family = drawn_with;
  }
  QFont out(screen_font);
  out.setFamilies(families);
  // PreferNoShaping is added to the strategy bits the font already has.
  out.setStyleStrategy(QFont::StyleStrategy(out.styleStrategy() | QFont::PreferNoShaping));
  return out;
}

}  // namespace ui
