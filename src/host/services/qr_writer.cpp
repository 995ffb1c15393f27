// The QR writer: libqrencode makes the symbol, a small BMP writer of our own
// puts it on disk (a 1-bit BMP is a few lines; no image library needed).
#include "host/services/qr_writer.h"

#include <qrencode.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/builtins/atomic_file.h"

namespace host::make_qr_barcode {
namespace {

struct QrFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrPtr = std::unique_ptr<QRcode, QrFree>;

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A bottom-up 1-bit BMP: palette entry 0 is black (a dark module), 1 white.
std::vector<uint8_t> to_bmp(const QRcode& code, int scale) {
  const int modules = code.width + 2 * kQuietZoneModules;
  const int side = modules * scale;
  const int row_bytes = ((side + 31) / 32) * 4;  // rows are padded to 4 bytes
  const uint32_t header_size = 14 + 40 + 2 * 4;
  const uint32_t image_size = static_cast<uint32_t>(row_bytes) * side;

  std::vector<uint8_t> out;
  out.reserve(header_size + image_size);
  out.push_back('B');
  out.push_back('M');
  put32(out, header_size + image_size);
  put32(out, 0);
  put32(out, header_size);
  put32(out, 40);              // BITMAPINFOHEADER
  put32(out, side);            // width
  put32(out, side);            // height, positive: bottom-up rows
  put16(out, 1);               // planes
  put16(out, 1);               // bits per pixel
  put32(out, 0);               // no compression
  put32(out, image_size);
  put32(out, 3780);            // 96 dpi, in pixels per metre
  put32(out, 3780);
  put32(out, 2);               // colours in the palette
  put32(out, 2);
  put32(out, 0x00000000);      // black
  put32(out, 0x00FFFFFF);      // white

  const auto dark = [&](int mx, int my) {
    mx -= kQuietZoneModules;
    my -= kQuietZoneModules;
    if (mx < 0 || my < 0 || mx >= code.width || my >= code.width) return false;
    return (code.data[my * code.width + mx] & 1) != 0;
  };
  std::vector<uint8_t> row(row_bytes);
  for (int y = side - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0xFF);  // white, padding included
    for (int x = 0; x < side; ++x) {
      if (dark(x / scale, y / scale)) row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

QRecLevel level_of(long nerrlevel) {
  switch (nerrlevel) {
    case 0: return QR_ECLEVEL_L;
    case 2: return QR_ECLEVEL_Q;
    case 3: return QR_ECLEVEL_H;
    default: return QR_ECLEVEL_M;
  }
}

}  // namespace

long Make(std::string_view ucdata, long ndatalen, long nerrlevel, long /*nmask*/,
          int nbaredition, const std::string& szbmpfilename, long nscale) {
  const size_t size = ndatalen < 1 ? 0 : std::min(static_cast<size_t>(ndatalen), ucdata.size());
  const int version = nbaredition >= 1 && nbaredition <= QRSPEC_VERSION_MAX ? nbaredition : 0;
  const int scale = static_cast<int>(std::clamp(nscale, 1L, 32L));

  QrPtr code;
  if (size > 0) {
    code.reset(QRcode_encodeData(static_cast<int>(size),
                                 reinterpret_cast<const unsigned char*>(ucdata.data()), version,
                                 level_of(nerrlevel)));
  }
  if (!code) {
    // Better no picture than the code of an earlier text under this name.
    ::unlink(szbmpfilename.c_str());
    return size == 0 ? kMakeNoData : kMakeTooLong;
  }
  const std::vector<uint8_t> bmp = to_bmp(*code, scale);
  if (!rt::write_whole_file(szbmpfilename,
                        std::string_view(reinterpret_cast<const char*>(bmp.data()), bmp.size()))) {
    ::unlink(szbmpfilename.c_str());
    return kMakeWriteFailed;
  }
  return kMakeOk;
}

}  // namespace host::make_qr_barcode
