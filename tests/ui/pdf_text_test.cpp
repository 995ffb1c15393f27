// A printed or saved document's text reads back as it was drawn: the fonts a
// document draws with give each glyph the one code point that stands for it
// (the ideograph, not the radical sharing its glyph; the space, not a control
// code), and the depreciation list saved as PDF gives back every text it
// shows.
#include <QFontDatabase>
#include <QRawFont>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "depreciation/report_fixture.h"
#include "host/services/w_dw_print_preview.h"
#include "pdf_text.h"
#include "ui/dw_painter.h"
#include "ui/pdf_fonts.h"
#include "ui/units.h"

namespace {

using ui::CharacterMap;

// A `cmap` with one format 4 subtable: segments (first, last, delta), the
// last through the glyph array when `through_array` is given.
QByteArray format_4_cmap(const std::vector<std::array<int, 3>>& segments, const std::vector<int>& through_array) {
  auto u16 = [](QByteArray& out, int v) {
    out.append(static_cast<char>((v >> 8) & 0xFF));
    out.append(static_cast<char>(v & 0xFF));
  };
  const int count = static_cast<int>(segments.size()) + 1;  // and the closing 0xFFFF segment
  QByteArray sub;
  u16(sub, 4);
  u16(sub, 0);  // length, not read
  u16(sub, 0);
  u16(sub, count * 2);
  u16(sub, 0);
  u16(sub, 0);
  u16(sub, 0);
  for (const auto& s : segments) u16(sub, s[1]);
  u16(sub, 0xFFFF);
  u16(sub, 0);
  for (const auto& s : segments) u16(sub, s[0]);
  u16(sub, 0xFFFF);
  for (const auto& s : segments) u16(sub, s[2] & 0xFFFF);
  u16(sub, 1);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const bool array = !through_array.empty() && i + 1 == segments.size();
    // From this entry to the glyph array just after the offsets.
    u16(sub, array ? (count - static_cast<int>(i)) * 2 : 0);
  }
  u16(sub, 0);
  for (int g : through_array) u16(sub, g);
  QByteArray cmap;
  u16(cmap, 0);
  u16(cmap, 1);
  u16(cmap, 3);
  u16(cmap, 1);
  cmap.append('\0').append('\0').append('\0').append('\x0c');
  return cmap + sub;
}

TEST(DocumentFonts, ReadsAFormat4MapByDeltaAndByGlyphArray) {
  const QByteArray cmap = format_4_cmap({{0x41, 0x43, 36 - 0x41}, {0x4E00, 0x4E02, 0}}, {500, 0, 502});
  EXPECT_EQ(ui::read_character_map(cmap),
            (CharacterMap{{0x41, 36}, {0x42, 37}, {0x43, 38}, {0x4E00, 500}, {0x4E02, 502}}));
  EXPECT_TRUE(ui::read_character_map(QByteArray("\0\0\0\1", 4)).empty()) << "a table cut short";
}

TEST(DocumentFonts, EachGlyphKeepsTheCodePointThatStandsForIt) {
  struct Case {
    CharacterMap shared;  // code points of one glyph
    char32_t kept;
  } cases[] = {
      {{{0x09, 3}, {0x20, 3}}, 0x20},          // tab and space: the space
      {{{0x2F64, 7}, {0x7528, 7}}, 0x7528},    // Kangxi radical and 用
      {{{0x2ED4, 8}, {0x95E8, 8}}, 0x95E8},    // radical supplement and 门
      {{{0x20, 3}, {0xA0, 3}}, 0x20},          // no-break space borrows the space's
      {{{0x8C48, 9}, {0xF900, 9}}, 0x8C48},    // a compatibility ideograph and its unified one
      {{{0x41, 4}, {0x391, 4}}, 0x41},         // two letters: the lower
  };
  for (const Case& c : cases) {
    const CharacterMap kept = ui::one_code_point_per_glyph(c.shared);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].first, c.kept) << std::hex << static_cast<std::uint32_t>(c.kept);
    EXPECT_EQ(kept[0].second, c.shared[0].second);
  }
}

TEST(DocumentFonts, TheCopyOfTheCjkFontDrawsTheSameGlyphsUnderOneCodePointEach) {
  QFont screen = ui::make_font("Arial", 9);
  const QRawFont original = QRawFont::fromFont(screen);
  if (original.familyName() != QString::fromLatin1(ui::kCjkFamily))
    GTEST_SKIP() << "the CJK family is not installed";
  const QString text = QString::fromUtf8("用人门 NB-002");
  const QString radicals = QString::fromUtf8("\u2F64\u2F08\u2ED4");
  ASSERT_EQ(original.glyphIndexesForString(radicals), original.glyphIndexesForString(QString::fromUtf8("用人门")))
      << "the font shares these glyphs";

  const QFont document = ui::document_font(screen);
  EXPECT_TRUE(document.styleStrategy() & QFont::PreferNoShaping);
  QFont cjk_only = document;
  cjk_only.setFamilies({document.families().last()});
  const QRawFont copy = QRawFont::fromFont(cjk_only);
  EXPECT_NE(copy.familyName(), original.familyName());
  EXPECT_EQ(copy.glyphIndexesForString(text), original.glyphIndexesForString(text));
  for (const QChar radical : radicals) EXPECT_FALSE(copy.supportsCharacter(radical)) << int(radical.unicode());
  EXPECT_EQ(ui::document_font(screen).families(), document.families()) << "made once";
}

// The depreciation list saved as PDF from its print preview.
class DepreciationListPdf : public depreciation_test::ReportSheetTest {
 protected:
  void TearDown() override {
    host::set_pdf_writer({});
    ReportSheetTest::TearDown();
  }
};

TEST_P(DepreciationListPdf, GivesBackEveryTextItShows) {
  seed({.id = "NB-002", .name = "用人门禁机", .sort = 1});
  seed({.id = "ZC-0010", .name = "人事部门电脑", .sort = 2, .oldtype = rt::Value("年数总和法")});
  auto* sheet = open_sheet("1");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->dw_1->RowCount(), 2);
  exec("update Product_fixed set p_savedepartment = ? where p_id = ?", {rt::Value("门卫室"), rt::Value("NB-002")});
  sheet->cb_1->click();
  const std::string pdf = (data_folder() / "list.pdf").string();
  host::set_pdf_writer([](rt::Object& view, const std::string& path) {
    auto* dv = dynamic_cast<rt::DataView*>(&view);
    return dv != nullptr ? ui::print_to_pdf(*dv, path) : -1;
  });
  ui().drive("w_dw_print_preview", [&](rt::Window& w) {
    ui().answer_file({1, pdf, "list.pdf"});
    dynamic_cast<host::w_dw_print_preview&>(w).cb_pdf->click();
  });
  sheet->TriggerEvent("ue_print");
  EXPECT_EQ(ui().last("GetFileSaveName")->args[2], std::string(depreciation::kSheetKey) + ".pdf");
  ASSERT_TRUE(std::filesystem::exists(pdf));

  const QString text = ui_test::pdf_text(pdf);
  if (text.isNull()) GTEST_SKIP() << "pdftotext is not installed: the pages were not read back";
  EXPECT_FALSE(ui_test::has_radicals(text)) << text.toStdString();
  const std::vector<std::string> shown = ui_test::printed_texts(*sheet->dw_1);
  ASSERT_GT(shown.size(), 40u);
  for (const std::string& s : shown) EXPECT_TRUE(text.contains(QString::fromStdString(s))) << s;
  for (const char* s : {"NB-002", "用人门禁机", "门卫室", "人事部门电脑"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

FA_INSTANTIATE_ON_ENGINES(DepreciationListPdf);

}  // namespace
