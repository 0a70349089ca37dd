// Cell error codes, their texts, and the fixed words of the formula language
// (of which reading a workbook needs "TRUE" and "FALSE").
#pragma once

#include "platform/UString.h"

#include <cstdint>

namespace kestrow {

// The error codes of the BIFF8 format; no other value is valid.
enum class TDzdFormulaErrorValue : uint8_t {
  ErrNull = 0x00,
  ErrDiv0 = 0x07,
  ErrValue = 0x0F,
  ErrRef = 0x17,
  ErrName = 0x1D,
  ErrNum = 0x24,
  ErrNA = 0x2A,
  ErrGettingData = 0x2B,
};

// Whether a number is one of the eight error codes.
bool TDzdFormulaErrorValueRTTI(int code);
// The text of an error code; empty for any number that is no error code.
UString TDzdFormulaErrorValueMap(int code);

enum class TFormulaToken : int32_t {
  fmErrStart = 0,
  fmTrue = 1,
  fmFalse = 2,
};
constexpr int kFormulaTokenCount = 39;

struct TFormulaMessages {
  // Codes outside 0..43 give "#N/A"; inside, numbers that are no error code
  // give the empty text.
  static UString ErrString(int code);
  // Exact comparison with the eight texts. Unknown text: raises DzdErr 0x68
  // when asked to, else gives the code of "#N/A".
  static int StringToErrCode(UStringView text, bool raiseIfNotFound);
  static UString TokenString(TFormulaToken token);
  static char16_t TokenChar(TFormulaToken token);
  static UString FloatToString(double value);
  static double StringToFloat(UStringView text);
};

}  // namespace kestrow
