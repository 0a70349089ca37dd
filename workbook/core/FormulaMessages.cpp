/*
 * Lazily builds one shared table of the error texts for codes 0 to 43 and of the formula tokens'
 * texts and first characters, which the TFormulaMessages lookups read; the two error-code switches
 * decide which codes have a text.
 */
#include "workbook/core/FormulaMessages.h"

#include "workbook/core/Convert.h"
#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <array>

namespace kestrow {

namespace {

struct Tables {
  std::array<UString, 44> errors;
  std::array<UString, kFormulaTokenCount> tokens;
  std::array<char16_t, kFormulaTokenCount> chars;

  Tables() {
    // Codes that are no error code get the empty text from the map, so the 44 entries cover
    // ErrString's whole range.
    for (int i = 0; i < 44; ++i) errors[i] = TDzdFormulaErrorValueMap(i);
    static const char16_t* const kTokens[kFormulaTokenCount] = {
        u"#", u"TRUE", u"FALSE", u"=", u".", u",", u",", u",", u" ", u"{", u"}", u"(", u")",
        u";", u",", u"$", u":", u"'", u"!", u"[", u"]", u"TABLE", u"+", u"-", u"*", u"/",
        u"^", u"%", u"&", u"<", u"<=", u"=", u">=", u">", u"<>", u"R", u"C", u"[", u"]",
    };
    for (int i = 0; i < kFormulaTokenCount; ++i) {
      tokens[i] = kTokens[i];
      // An empty token becomes a space, so chars can always read a first unit.
      if (tokens[i].empty()) tokens[i] = u" ";
      chars[i] = tokens[i][0];
    }
  }
};

const Tables& Get() {
  static const Tables tables;
  return tables;
}

int TokenIndex(TFormulaToken token) {
  int i = static_cast<int>(token);
  // Checked before indexing, so an enum value cast from any int raises ERangeError instead of
  // reading past the arrays.
  if (i < 0 || i >= kFormulaTokenCount) throw ERangeError(u"Range check error");
  return i;
}

}  // namespace

bool TDzdFormulaErrorValueRTTI(int code) {
  switch (code) {
    // The same eight codes as TDzdFormulaErrorValueMap; a code added to one switch needs adding to
    // the other.
    case 0x00: case 0x07: case 0x0F: case 0x17: case 0x1D: case 0x24: case 0x2A: case 0x2B:
      return true;
    default:
      return false;
  }
}

UString TDzdFormulaErrorValueMap(int code) {
  switch (code) {
    case 0x00: return u"#NULL!";
    case 0x07: return u"#DIV/0!";
    case 0x0F: return u"#VALUE!";
    case 0x17: return u"#REF!";
    case 0x1D: return u"#NAME?";
    case 0x24: return u"#NUM!";
    case 0x2A: return u"#N/A";
    case 0x2B: return u"#GETTING_DATA";
    default: return {};
  }
}

UString TFormulaMessages::ErrString(int code) {
  if (code < 0 || code > 43) code = 42;
  return Get().errors[static_cast<size_t>(code)];
}

int TFormulaMessages::StringToErrCode(UStringView text, bool raiseIfNotFound) {
  // The eight error codes. The comparison is exact and case-sensitive, so "#n/a" does not match.
  // Unmatched text goes through QuotedArg, so a long one is cut in the message.
  static const int kOrder[] = {7, 42, 29, 0, 36, 23, 15, 43};
  for (int code : kOrder)
    if (Get().errors[static_cast<size_t>(code)] == text) return code;
  if (raiseIfNotFound) TDzdMessages::ThrowException(DzdErr::InvalidErrorCode, {QuotedArg(text)});
  return 42;
}

UString TFormulaMessages::TokenString(TFormulaToken token) { return Get().tokens[TokenIndex(token)]; }

char16_t TFormulaMessages::TokenChar(TFormulaToken token) { return Get().chars[TokenIndex(token)]; }

UString TFormulaMessages::FloatToString(double value) { return Convert::ToString(value, 0); }

double TFormulaMessages::StringToFloat(UStringView text) { return Convert::ToDouble(text, 0); }

}  // namespace kestrow
