// Font descriptions as the cell model stores them: in formatting runs and in
// the font list that cell formats point into. This program never draws text,
// so a font is only kept, copied and compared.
#pragma once

#include "platform/UString.h"

#include <cstdint>

namespace kestrow {

struct TDzdFont {
  UString Name;
  int32_t Size20 = 0;          // height in twentieths of a point
  uint32_t Color = 0;          // ARGB; 0 is the automatic colour
  int32_t ColorIndex = -1;     // palette index as the file gave it, -1 for none
  uint16_t Style = 0;          // bit 0 bold, 1 italic, 2 strike-out, 3 outline, 4 shadow, 5 condense, 6 extend
  uint16_t Weight = 400;
  uint8_t Underline = 0;       // 0 none, 1 single, 2 double, 0x21 single accounting, 0x22 double accounting
  uint8_t Script = 0;          // 0 normal, 1 superscript, 2 subscript
  uint8_t Family = 0;
  uint8_t CharSet = 0;
  uint8_t Scheme = 0;          // 0 none, 1 major, 2 minor
  bool FNotNull = false;

  // The default font of a new workbook.
  static TDzdFont Create();
  static TDzdFont Null() { return TDzdFont(); }
  bool HasValue() const { return FNotNull; }
  friend bool operator==(const TDzdFont&, const TDzdFont&) = default;
};

// What answers a font for a font index of the file: the workbook object.
class IFontSource {
 public:
  virtual ~IFontSource() = default;
  virtual TDzdFont GetFont(int32_t fontIndex) const = 0;
};

}  // namespace kestrow
