// FONT (0x31), BIFF8 layout: the fonts cell formats and formatting runs
// point into. Reading keeps only the description (TDzdFont); nothing draws.
//
// Body: height in twentieths of a point (word 0), option bits (word 2: 1
// italic, 3 strike-out, 4 outline, 5 shadow, 6 condense, 7 extend), colour
// index (word 4), weight (word 6), script (word 8: 0 normal, 1 superscript,
// 2 subscript), underline (byte 10), family (byte 11), character set (byte
// 12), a reserved byte, then the name as a BIFF8 string with a one-byte count.
// BIFF5 and BIFF7 have the same fixed fields; their name is a byte string
// (a one-byte count, then the bytes in the workbook's code page).
#pragma once

#include "platform/Encoding.h"

#include "workbook/model/Fonts.h"
#include "workbook/model/Records.h"

#include <cstdint>

namespace kestrow {

struct TFontRecord {
  static constexpr int32_t kId = 0x0031;
  // Bold from a weight of 700 and more.
  static constexpr uint16_t kBoldWeight = 700;

  // The font a body describes. A body shorter than its fixed fields or its
  // name header raises XlsErr 0xE; a name cut by the end of the body keeps
  // the characters that are there (8-bit) or raises XlsErr 0xE (16-bit).
  static TDzdFont FromBiff8(TByteView body);
  // The same from a BIFF5 body whose name is decoded with encoding; a null
  // encoding reads the name in the BIFF8 form. A name the body cuts short
  // raises XlsErr 0xE.
  static TDzdFont FromBiff5(TByteView body, const Encoding* encoding);
};

}  // namespace kestrow
