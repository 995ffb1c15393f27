// The QR writer: our stand-in for the function `Make` of the label library
// "MakeQRBarcode.dll", which the register sheet calls to draw an asset's QR
// code into a bitmap file that the label's picture then shows.
//
// The caller hands over the label text already in GBK and its length in
// bytes; exactly those bytes are encoded in 8-bit mode, without any character
// set conversion or ECI header, so a reader gets back the bytes the label
// library always wrote. The file is a 1-bit monochrome BMP with a quiet zone
// of four modules, each module `nscale` pixels square.
//
// The file appears whole or not at all: it is written under a temporary name
// and renamed into place. When the code cannot be made, an older file of the
// same name is removed, so a label never shows the code of an earlier text.
#pragma once

#include <string>
#include <string_view>

namespace host::make_qr_barcode {

// Answers of `Make`. The module itself uses no answer.
inline constexpr long kMakeOk = 1;
inline constexpr long kMakeNoData = 0;       // no bytes to encode (length below 1)
inline constexpr long kMakeTooLong = -1;     // more bytes than the largest symbol holds
inline constexpr long kMakeWriteFailed = -2; // the bitmap file could not be written

// Quiet zone around the symbol, in modules, as the QR standard asks.
inline constexpr int kQuietZoneModules = 4;

// Encodes the first `ndatalen` bytes of `ucdata` (all of them when it is
// shorter) and writes the bitmap to `szbmpfilename`, replacing an older file.
//  nerrlevel:   error correction 0 = L, 1 = M, 2 = Q, 3 = H; any other value M.
//  nmask:       mask pattern wish; the encoder always picks the best mask
//               itself, which every reader accepts.
//  nbaredition: smallest symbol version 1..40; 0 (or out of range) = smallest
//               that holds the data.
//  nscale:      pixels per module, kept within 1..32.
long Make(std::string_view ucdata, long ndatalen, long nerrlevel, long nmask,
          int nbaredition, const std::string& szbmpfilename, long nscale);

}  // namespace host::make_qr_barcode
