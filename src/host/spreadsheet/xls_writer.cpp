// The BIFF8 workbook writer and its compound-file container.
//
// Two layers, each built whole in memory before anything is written:
//  - the Workbook stream: the globals (BOF, CODEPAGE 1200, WINDOW1, DATEMODE,
//    FONT, the 15 style XFs and the one cell XF Excel insists on, STYLE,
//    BOUNDSHEET, SST with its CONTINUE records, EXTSST, EOF), then the one
//    worksheet (BOF, COLINFO, DIMENSIONS, the cells, WINDOW2, EOF);
//  - the compound file: 512-byte sectors holding the stream, one directory
//    sector (Root Entry and "Workbook"), the FAT and, past 109 FAT sectors,
//    the DIFAT chain.
// Readers differ in what they forgive. LibreOffice looks for a stream shorter
// than 4096 bytes in the mini stream, so the Workbook stream is padded with
// zeros to at least 4096 bytes and no mini stream exists; readers stop at the
// last EOF record (freexl also takes the zero record as the end). A shared
// string starts in a record only when its header and first character fit
// there; a longer one goes on in CONTINUE records, each opening with the
// option byte, and a surrogate pair is never cut. freexl reads a string split
// once, which every string up to 8223 bytes is at most; a longer cell text
// (over 4111 Chinese characters) may be split twice, which only Excel and
// Calc read back (our reader refuses it, see xls_shared_strings.h).
#include "host/spreadsheet/xls_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "runtime/builtins/atomic_file.h"
#include "runtime/values/gbk.h"

namespace host {
namespace {

// ---------------------------------------------------------------- bytes

void put_u8(std::string& o, uint8_t v) { o.push_back(static_cast<char>(v)); }
void put_u16(std::string& o, uint16_t v) {
  put_u8(o, static_cast<uint8_t>(v & 0xFF));
  put_u8(o, static_cast<uint8_t>(v >> 8));
}
void put_u32(std::string& o, uint32_t v) {
  put_u16(o, static_cast<uint16_t>(v & 0xFFFF));
  put_u16(o, static_cast<uint16_t>(v >> 16));
}
void put_f64(std::string& o, double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  put_u32(o, static_cast<uint32_t>(bits & 0xFFFFFFFFu));
  put_u32(o, static_cast<uint32_t>(bits >> 32));
}
void patch_u16(std::string& o, size_t at, uint16_t v) {
  o[at] = static_cast<char>(v & 0xFF);
  o[at + 1] = static_cast<char>(v >> 8);
}
void patch_u32(std::string& o, size_t at, uint32_t v) {
  patch_u16(o, at, static_cast<uint16_t>(v & 0xFFFF));
  patch_u16(o, at + 2, static_cast<uint16_t>(v >> 16));
}

// ---------------------------------------------------------------- texts

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD, so a
// damaged text still exports.
std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    const size_t len = rt::decode_utf8(s, i, cp);
    if (len == 0) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Cuts to at most `units` UTF-16 units without splitting a surrogate pair.
void cut_to(std::u16string& s, size_t units) {
  if (s.size() <= units) return;
  size_t n = units;
  if (n > 0 && is_high_surrogate(s[n - 1])) --n;
  s.resize(n);
}

// Latin-1 texts go out as one byte per character ("compressed"), all others
// as UTF-16LE.
bool fits_latin1(const std::u16string& s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x100; });
}

void put_chars(std::string& o, const std::u16string& s, size_t from, size_t count, bool compressed) {
  for (size_t i = from; i < from + count; ++i) {
    if (compressed) {
      put_u8(o, static_cast<uint8_t>(s[i]));
    } else {
      put_u16(o, static_cast<uint16_t>(s[i]));
    }
  }
}

// ShortXLUnicodeString: 8-bit length, option byte, characters.
void put_short_string(std::string& o, const std::u16string& s) {
  const bool compressed = fits_latin1(s);
  put_u8(o, static_cast<uint8_t>(s.size()));
  put_u8(o, compressed ? 0x00 : 0x01);
  put_chars(o, s, 0, s.size(), compressed);
}

std::u16string sheet_name_of(const std::string& wanted) {
  std::u16string name = to_utf16(wanted);
  for (char16_t& c : name) {
    if (c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' ||
        c == u']' || c < 0x20) {
      c = u'_';
    }
  }
  cut_to(name, 31);
  // Excel refuses a name that starts or ends with an apostrophe.
  if (!name.empty() && name.front() == u'\'') name.front() = u'_';
  if (!name.empty() && name.back() == u'\'') name.back() = u'_';
  if (name.empty()) name = u"Sheet1";
  return name;
}

// ---------------------------------------------------------------- records

constexpr size_t kMaxRecordData = 8224;

constexpr uint16_t kBof = 0x0809;
constexpr uint16_t kEof = 0x000A;
constexpr uint16_t kCodepage = 0x0042;
constexpr uint16_t kWindow1 = 0x003D;
constexpr uint16_t kDateMode = 0x0022;
constexpr uint16_t kFont = 0x0031;
constexpr uint16_t kXf = 0x00E0;
constexpr uint16_t kStyle = 0x0293;
constexpr uint16_t kBoundSheet = 0x0085;
constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kExtSst = 0x00FF;
constexpr uint16_t kColInfo = 0x007D;
constexpr uint16_t kDimensions = 0x0200;
constexpr uint16_t kWindow2 = 0x023E;
constexpr uint16_t kLabelSst = 0x00FD;
constexpr uint16_t kNumber = 0x0203;
constexpr uint16_t kBlank = 0x0201;

constexpr uint16_t kCellXf = 15;  // the default cell format, after the 15 style XFs

void put_record(std::string& o, uint16_t type, const std::string& data) {
  put_u16(o, type);
  put_u16(o, static_cast<uint16_t>(data.size()));
  o += data;
}

void put_bof(std::string& o, uint16_t substream) {
  std::string d;
  put_u16(d, 0x0600);  // BIFF8
  put_u16(d, substream);
  put_u16(d, 0x0DBB);  // build and year of the Excel 97 that defined the format
  put_u16(d, 0x07CC);
  put_u32(d, 0);       // file history
  put_u32(d, 0x06);    // lowest BIFF version that can read the file
  put_record(o, kBof, d);
}

void put_font(std::string& o) {
  std::string d;
  put_u16(d, 220);     // 11 point, in twentieths
  put_u16(d, 0);       // plain
  put_u16(d, 0x7FFF);  // automatic colour
  put_u16(d, 400);     // normal weight
  put_u16(d, 0);       // no super- or subscript
  put_u8(d, 0);        // no underline
  put_u8(d, 0);        // family not given
  put_u8(d, 134);      // GB2312 character set
  put_u8(d, 0);
  put_short_string(d, u"宋体");
  put_record(o, kFont, d);
}

void put_xf(std::string& o, bool style) {
  std::string d;
  put_u16(d, 0);  // font 0
  put_u16(d, 0);  // format 0, "General"
  // Locked; a style XF has no parent (0xFFF), a cell XF has the Normal style.
  put_u16(d, style ? 0xFFF5 : 0x0001);
  put_u8(d, 0x20);  // bottom aligned, general horizontal alignment
  put_u8(d, 0);     // no rotation
  put_u8(d, 0);     // no indent
  // Style XF 0 (Normal) defines every attribute; the other style XFs only the
  // font; the cell XF takes everything from its style.
  put_u8(d, style ? 0xF4 : 0x00);
  put_u32(d, 0);       // no borders
  put_u32(d, 0);       // no border colours, no fill pattern
  put_u16(d, 0x20C0);  // default foreground and background colours
  put_record(o, kXf, d);
}

// ---------------------------------------------------------------- shared strings

// Builds the SST and its CONTINUE records, and the EXTSST that points into
// them. Positions are offsets in the Workbook stream, which starts with the
// globals buffer this writes into.
class SstWriter {
 public:
  SstWriter(std::string& out, uint32_t total, uint32_t unique) : out_(out) {
    bucket_size_ = std::max<uint32_t>(8, (unique + 127) / 128);
    start_record(kSst);
    put_u32(out_, total);
    put_u32(out_, unique);
  }

  void add(const std::u16string& s) {
    const bool compressed = fits_latin1(s);
    const size_t unit = compressed ? 1 : 2;
    const size_t first = s.empty() ? 0 : (is_high_surrogate(s[0]) && s.size() > 1 ? 2 : 1);
    if (room() < 3 + first * unit) start_record(kContinue);
    if (count_ % bucket_size_ == 0) {
      buckets_.push_back({static_cast<uint32_t>(out_.size()),
                          static_cast<uint16_t>(out_.size() - record_start_)});
    }
    ++count_;
    put_u16(out_, static_cast<uint16_t>(s.size()));
    put_u8(out_, compressed ? 0x00 : 0x01);
    size_t done = 0;
    while (true) {
      size_t n = std::min(room() / unit, s.size() - done);
      if (done + n < s.size() && n > 0 && is_high_surrogate(s[done + n - 1])) --n;
      put_chars(out_, s, done, n, compressed);
      done += n;
      if (done == s.size()) break;
      // The rest goes on in a CONTINUE record that repeats the option byte.
      start_record(kContinue);
      put_u8(out_, compressed ? 0x00 : 0x01);
    }
  }

  void finish() {
    end_record();
    std::string d;
    put_u16(d, static_cast<uint16_t>(bucket_size_));
    for (const Bucket& b : buckets_) {
      put_u32(d, b.stream_pos);
      put_u16(d, b.record_offset);
      put_u16(d, 0);
    }
    put_record(out_, kExtSst, d);
  }

 private:
  struct Bucket {
    uint32_t stream_pos;
    uint16_t record_offset;  // counted from the record header
  };

  size_t room() const { return kMaxRecordData - (out_.size() - record_start_ - 4); }

  void start_record(uint16_t type) {
    if (open_) end_record();
    record_start_ = out_.size();
    put_u16(out_, type);
    put_u16(out_, 0);
    open_ = true;
  }
  void end_record() {
    patch_u16(out_, record_start_ + 2, static_cast<uint16_t>(out_.size() - record_start_ - 4));
    open_ = false;
  }

  std::string& out_;
  size_t record_start_ = 0;
  bool open_ = false;
  uint32_t bucket_size_ = 8;
  uint32_t count_ = 0;
  std::vector<Bucket> buckets_;
};

// ---------------------------------------------------------------- the workbook

double number_of(const rt::Value& v) {
  if (v.is_long()) return static_cast<double>(v.long_value());
  // The decimal's plain text, read back correctly rounded (and whatever the
  // process locale says about decimal points).
  const std::string text = v.decimal().to_string();
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

// A column's width in characters; a wide (CJK) character counts two.
size_t display_width(const std::u16string& s) {
  size_t w = 0;
  for (char16_t c : s) {
    if (c >= 0xDC00 && c <= 0xDFFF) continue;
    w += c < 0x1100 ? 1 : 2;
  }
  return w;
}

size_t number_width(double d) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, d);
  return static_cast<size_t>(res.ptr - buf);
}

class WorkbookBuilder {
 public:
  explicit WorkbookBuilder(const SheetTable& t) : table_(t) {}

  std::string build(const std::u16string& sheet_name) {
    collect();
    std::string stream;
    stream.reserve(estimated_size());
    put_globals(stream, sheet_name);
    put_sheet(stream);
    return stream;
  }

 private:
  // Gathers the shared strings and the column widths in one pass.
  void collect() {
    columns_ = table_.headers.size();
    for (const auto& row : table_.rows) columns_ = std::max(columns_, row.size());
    widths_.assign(columns_, 0);
    header_ids_.assign(table_.headers.size(), kNoString);
    for (size_t c = 0; c < table_.headers.size(); ++c) {
      header_ids_[c] = intern(table_.headers[c], c);
    }
    cell_ids_.resize(table_.rows.size());
    for (size_t r = 0; r < table_.rows.size(); ++r) {
      const auto& row = table_.rows[r];
      auto& ids = cell_ids_[r];
      ids.assign(row.size(), kNoString);
      for (size_t c = 0; c < row.size(); ++c) {
        const rt::Value& v = row[c];
        if (v.is_text()) {
          ids[c] = intern(v.text(), c);
        } else if (v.is_number()) {
          widths_[c] = std::max(widths_[c], number_width(number_of(v)));
        }
      }
    }
  }

  static constexpr uint32_t kNoString = 0xFFFFFFFF;

  uint32_t intern(const std::string& text, size_t column) {
    if (text.empty()) return kNoString;  // an empty text is a blank cell
    ++text_cells_;
    auto [it, fresh] = ids_.try_emplace(text, static_cast<uint32_t>(strings_.size()));
    if (fresh) {
      std::u16string s = to_utf16(text);
      cut_to(s, 32767);
      string_widths_.push_back(display_width(s));
      strings_.push_back(std::move(s));
    }
    widths_[column] = std::max(widths_[column], string_widths_[it->second]);
    return it->second;
  }

  size_t estimated_size() const {
    size_t cells = table_.headers.size();
    for (const auto& row : table_.rows) cells += row.size();
    size_t chars = 0;
    for (const auto& s : strings_) chars += 3 + 2 * s.size();
    return 4096 + chars + chars / 8000 * 5 + cells * 18;
  }

  void put_globals(std::string& o, const std::u16string& sheet_name) {
    put_bof(o, 0x0005);
    std::string d;
    put_u16(d, 1200);  // texts are UTF-16
    put_record(o, kCodepage, d);

    d.clear();
    put_u16(d, 360);     // window position and size, in twips
    put_u16(d, 270);
    put_u16(d, 14940);
    put_u16(d, 9150);
    put_u16(d, 0x0038);  // scroll bars and sheet tabs shown
    put_u16(d, 0);       // active sheet
    put_u16(d, 0);       // first visible tab
    put_u16(d, 1);       // selected sheets
    put_u16(d, 600);     // tab bar width ratio, in thousandths
    put_record(o, kWindow1, d);

    d.clear();
    put_u16(d, 0);  // dates count from 1900
    put_record(o, kDateMode, d);

    // Excel numbers fonts 0, 1, 2, 3, 5...: four records cover what XFs name.
    for (int i = 0; i < 4; ++i) put_font(o);
    for (int i = 0; i < 15; ++i) put_xf(o, true);
    put_xf(o, false);

    d.clear();
    put_u16(d, 0x8000);  // built-in style on XF 0
    put_u8(d, 0);        // "Normal"
    put_u8(d, 0xFF);     // no outline level
    put_record(o, kStyle, d);

    const size_t sheet_record = o.size();
    d.clear();
    put_u32(d, 0);  // stream position of the sheet's BOF, patched below
    put_u8(d, 0);   // visible
    put_u8(d, 0);   // worksheet
    put_short_string(d, sheet_name);
    put_record(o, kBoundSheet, d);

    SstWriter sst(o, text_cells_, static_cast<uint32_t>(strings_.size()));
    for (const auto& s : strings_) sst.add(s);
    sst.finish();

    put_record(o, kEof, {});
    patch_u32(o, sheet_record + 4, static_cast<uint32_t>(o.size()));
  }

  void put_sheet(std::string& o) {
    put_bof(o, 0x0010);

    std::string d;
    for (size_t c = 0; c < columns_; ++c) {
      const size_t chars = std::clamp<size_t>(widths_[c] + 2, 8, 60);
      d.clear();
      put_u16(d, static_cast<uint16_t>(c));
      put_u16(d, static_cast<uint16_t>(c));
      put_u16(d, static_cast<uint16_t>(chars * 256));  // in 1/256 of a character
      put_u16(d, kCellXf);
      put_u16(d, 0);
      put_u16(d, 0);
      put_record(o, kColInfo, d);
    }

    const size_t rows = columns_ == 0 ? 0 : table_.rows.size() + 1;
    d.clear();
    put_u32(d, 0);
    put_u32(d, static_cast<uint32_t>(rows));  // one past the last row
    put_u16(d, 0);
    put_u16(d, static_cast<uint16_t>(columns_));  // one past the last column
    put_u16(d, 0);
    put_record(o, kDimensions, d);

    if (columns_ > 0) {
      for (size_t c = 0; c < columns_; ++c) {
        const uint32_t id = c < header_ids_.size() ? header_ids_[c] : kNoString;
        if (id == kNoString) {
          put_blank(o, 0, c);
        } else {
          put_label(o, 0, c, id);
        }
      }
      for (size_t r = 0; r < table_.rows.size(); ++r) {
        const auto& row = table_.rows[r];
        for (size_t c = 0; c < columns_; ++c) {
          const uint16_t rw = static_cast<uint16_t>(r + 1);
          if (c >= row.size()) {
            put_blank(o, rw, c);
          } else if (row[c].is_number()) {
            put_number(o, rw, c, number_of(row[c]));
          } else if (cell_ids_[r][c] != kNoString) {
            put_label(o, rw, c, cell_ids_[r][c]);
          } else {
            put_blank(o, rw, c);
          }
        }
      }
    }

    d.clear();
    put_u16(d, 0x06B6);  // grid, headings, zeros, outline symbols shown; selected
    put_u16(d, 0);       // top row
    put_u16(d, 0);       // left column
    put_u32(d, 0x40);    // automatic grid colour
    put_u16(d, 0);       // zoom of the page break preview: default
    put_u16(d, 0);       // zoom of the normal view: default
    put_u32(d, 0);
    put_record(o, kWindow2, d);

    put_record(o, kEof, {});
  }

  static void cell_header(std::string& o, uint16_t type, uint16_t size, size_t row, size_t col) {
    put_u16(o, type);
    put_u16(o, size);
    put_u16(o, static_cast<uint16_t>(row));
    put_u16(o, static_cast<uint16_t>(col));
    put_u16(o, kCellXf);
  }
  static void put_blank(std::string& o, size_t row, size_t col) {
    cell_header(o, kBlank, 6, row, col);
  }
  static void put_label(std::string& o, size_t row, size_t col, uint32_t id) {
    cell_header(o, kLabelSst, 10, row, col);
    put_u32(o, id);
  }
  static void put_number(std::string& o, size_t row, size_t col, double v) {
    cell_header(o, kNumber, 14, row, col);
    put_f64(o, v);
  }

  const SheetTable& table_;
  size_t columns_ = 0;
  std::unordered_map<std::string, uint32_t> ids_;
  std::vector<std::u16string> strings_;
  std::vector<size_t> string_widths_;
  uint32_t text_cells_ = 0;
  std::vector<size_t> widths_;
  std::vector<uint32_t> header_ids_;
  std::vector<std::vector<uint32_t>> cell_ids_;
};

// ---------------------------------------------------------------- compound file

constexpr size_t kSector = 512;
constexpr size_t kFatPerSector = kSector / 4;
constexpr size_t kHeaderDifat = 109;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kMiniStreamCutoff = 4096;

void put_dir_entry(std::string& o, const std::u16string& name, uint8_t type, uint32_t child,
                   uint32_t start, uint32_t size, bool excel_class) {
  const size_t at = o.size();
  for (char16_t c : name) put_u16(o, static_cast<uint16_t>(c));
  o.resize(at + 64, '\0');
  put_u16(o, static_cast<uint16_t>(name.empty() ? 0 : (name.size() + 1) * 2));
  put_u8(o, type);
  put_u8(o, name.empty() ? 0 : 1);  // black in the red-black tree
  put_u32(o, kNoStream);            // left sibling
  put_u32(o, kNoStream);            // right sibling
  put_u32(o, child);
  if (excel_class) {
    // {00020820-0000-0000-C000-000000000046}, the Excel 97 workbook class
    static constexpr uint8_t kClsid[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    o.append(reinterpret_cast<const char*>(kClsid), 16);
  } else {
    o.append(16, '\0');
  }
  put_u32(o, 0);          // state bits
  o.append(16, '\0');     // creation and modification times
  put_u32(o, start);
  put_u32(o, size);
  put_u32(o, 0);          // high half of the size
}

std::string compound_file(std::string stream) {
  if (stream.size() < kMiniStreamCutoff) stream.resize(kMiniStreamCutoff, '\0');
  const size_t stream_size = stream.size();
  const size_t stream_sectors = (stream_size + kSector - 1) / kSector;
  stream.resize(stream_sectors * kSector, '\0');

  // Sectors: the stream, one directory sector, the FAT, the DIFAT.
  size_t fat_sectors = 0;
  size_t difat_sectors = 0;
  while (true) {
    const size_t total = stream_sectors + 1 + fat_sectors + difat_sectors;
    const size_t fat = (total + kFatPerSector - 1) / kFatPerSector;
    const size_t difat =
        fat > kHeaderDifat ? (fat - kHeaderDifat + kFatPerSector - 2) / (kFatPerSector - 1) : 0;
    if (fat == fat_sectors && difat == difat_sectors) break;
    fat_sectors = fat;
    difat_sectors = difat;
  }
  const uint32_t dir_sector = static_cast<uint32_t>(stream_sectors);
  const uint32_t first_fat = dir_sector + 1;
  const uint32_t first_difat = first_fat + static_cast<uint32_t>(fat_sectors);

  std::vector<uint32_t> fat(fat_sectors * kFatPerSector, kFreeSect);
  for (size_t i = 0; i < stream_sectors; ++i) {
    fat[i] = i + 1 < stream_sectors ? static_cast<uint32_t>(i + 1) : kEndOfChain;
  }
  fat[dir_sector] = kEndOfChain;
  for (size_t i = 0; i < fat_sectors; ++i) fat[first_fat + i] = kFatSect;
  for (size_t i = 0; i < difat_sectors; ++i) fat[first_difat + i] = kDifSect;

  std::string file;
  file.reserve(kSector + stream.size() + (1 + fat_sectors + difat_sectors) * kSector);

  // Header.
  static constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  file.append(reinterpret_cast<const char*>(kSignature), 8);
  file.append(16, '\0');  // class id
  put_u16(file, 0x003E);  // minor version
  put_u16(file, 0x0003);  // major version 3: 512-byte sectors
  put_u16(file, 0xFFFE);  // little-endian
  put_u16(file, 9);       // sector size 2^9
  put_u16(file, 6);       // mini sector size 2^6
  file.append(6, '\0');
  put_u32(file, 0);  // directory sectors: always 0 in version 3
  put_u32(file, static_cast<uint32_t>(fat_sectors));
  put_u32(file, dir_sector);
  put_u32(file, 0);  // transactions are not used
  put_u32(file, kMiniStreamCutoff);
  put_u32(file, kEndOfChain);  // no mini FAT
  put_u32(file, 0);
  put_u32(file, difat_sectors > 0 ? first_difat : kEndOfChain);
  put_u32(file, static_cast<uint32_t>(difat_sectors));
  for (size_t i = 0; i < kHeaderDifat; ++i) {
    put_u32(file, i < fat_sectors ? first_fat + static_cast<uint32_t>(i) : kFreeSect);
  }

  file += stream;

  // Directory: the root (no mini stream) with the Workbook stream as its only child.
  put_dir_entry(file, u"Root Entry", 5, 1, kEndOfChain, 0, true);
  put_dir_entry(file, u"Workbook", 2, kNoStream, 0, static_cast<uint32_t>(stream_size), false);
  put_dir_entry(file, u"", 0, kNoStream, 0, 0, false);
  put_dir_entry(file, u"", 0, kNoStream, 0, 0, false);

  for (uint32_t entry : fat) put_u32(file, entry);

  size_t next_fat = kHeaderDifat;
  for (size_t i = 0; i < difat_sectors; ++i) {
    for (size_t k = 0; k + 1 < kFatPerSector; ++k, ++next_fat) {
      put_u32(file, next_fat < fat_sectors ? first_fat + static_cast<uint32_t>(next_fat)
                                           : kFreeSect);
    }
    put_u32(file, i + 1 < difat_sectors ? first_difat + static_cast<uint32_t>(i + 1)
                                        : kEndOfChain);
  }
  return file;
}

// ---------------------------------------------------------------- the file

bool fail(std::string* error, const std::string& reason) {
  if (error) *error = "无法生成Excel文件：" + reason;
  return false;
}

}  // namespace

bool write_xls(const std::string& path, const std::string& sheet_name, const SheetTable& table,
               std::string* error) {
  if (table.rows.size() + 1 > kXlsMaxRows) {
    return fail(error, "行数超过Excel文件的上限（65536行）");
  }
  size_t columns = table.headers.size();
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  if (columns > kXlsMaxColumns) {
    return fail(error, "列数超过Excel文件的上限（256列）");
  }
  const std::string stream = WorkbookBuilder(table).build(sheet_name_of(sheet_name));
  if (!rt::write_whole_file(path, compound_file(stream))) {
    return fail(error, "文件无法写入，请检查路径和权限");
  }
  if (error) error->clear();
  return true;
}

}  // namespace host
