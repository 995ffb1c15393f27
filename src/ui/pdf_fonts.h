// Fonts for a printed or saved document whose text reads back as it was
// drawn.
//
// Qt's PDF writer (which also feeds the printer) labels each glyph it embeds
// with the lowest code point that the font maps to that glyph, and with
// nothing when no code point maps to it. Two things then spoil the text a
// search or a copy finds, while the page looks right:
// - a CJK font maps its radicals (U+2E80..U+2FDF) to the same glyphs as the
//   ideographs they look like, and they come first: 用 reads back as U+2F64,
//   门 as U+2ED4; a control code shares the space's glyph;
// - shaping picks alternate glyphs that no code point maps to: the digits of
//   a Latin run in the CJK font ("NB-002") read back as nothing.
// A document is therefore drawn with copies of its fonts whose character map
// gives each glyph only the code point that stands for it (the ideograph, the
// space), registered under names of their own, and without shaping, so that
// every glyph comes straight from that map. The copies are made once per font
// face and kept for the program's life; they draw exactly as the originals.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace ui {

// The font a document draws `screen_font` with: each of its families that is
// installed replaced by its copy, and shaping off. Where no copy can be made
// the family stays as it is.
QFont document_font(const QFont& screen_font);

// The pieces, open to tests --------------------------------------------------------------

// A font's character map: (code point, glyph) pairs, ascending by code point.
using CharacterMap = std::vector<std::pair<char32_t, std::uint32_t>>;
// Reads the Unicode map of a `cmap` table (formats 4 and 12); empty when it
// has none.
CharacterMap read_character_map(const QByteArray& cmap_table);
// Keeps one code point per glyph: the one that stands for the glyph (an
// ideograph over a radical, a character over a control code), else the
// lowest.
CharacterMap one_code_point_per_glyph(const CharacterMap& map);
// The font file made of `tables` (tag, data), the `cmap` built from `map` and
// the `name` naming the font `family` (the PostScript name kept).
QByteArray font_file_with(std::vector<std::pair<QByteArray, QByteArray>> tables, const CharacterMap& map,
                          const QString& family);

}  // namespace ui
