#include "workbook/text/numfmt/NumberRender.h"

#include "platform/NumberFormat.h"
#include "workbook/core/Convert.h"
#include "workbook/core/FormatSettings.h"
#include "workbook/text/numfmt/FormatBlocks.h"
#include "workbook/text/numfmt/FormatTokens.h"
#include "workbook/text/numfmt/NumberScan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

namespace kestrow {

namespace {

// Fractions render their parts through the same number step; a part that is
// itself a fraction ("?/?/?") nests once more. Past this depth the rest is
// rendered as a plain number part, so a hostile format cannot recurse
// without end.
constexpr int kMaxFractionDepth = 4;

const FormatSettings& MachineSettings() { return TDazaDudFormatSettings::Current().Format(); }

// |value| = 0.digits x 10^exponent, digits without leading or trailing
// zeros; empty digits is zero.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
  bool IsZero() const { return digits.empty(); }
};

void StripTrailingZeros(DecimalDigits& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

// Rounds the digits to keep digits, half away from zero.
void RoundToDigits(DecimalDigits& d, long long keep) {
  if (keep >= static_cast<long long>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    long long i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  StripTrailingZeros(d);
}

// The digits and the power of ten of a scientific text "d.ddde+xx", into a
// buffer of at least 48 characters; answers the count of digits.
size_t ReadScientific(const char* text, const char* end, char* digits, int& exponent) {
  size_t n = 0;
  const char* p = text;
  for (; p < end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9' && n < 48) digits[n++] = *p;
  int x10 = 0;
  if (p < end) {
    ++p;
    if (p < end && *p == '+') ++p;
    std::from_chars(p, end, x10);
  }
  exponent = x10 + 1;
  return n;
}

// Rounds n digits to 15, half away from zero on the digits given; answers
// the count kept, trailing zeros dropped, with the exponent carried.
size_t RoundDigitsTo15(char* digits, size_t n, int& exponent) {
  if (n > 15) {
    const bool up = digits[15] >= '5';
    n = 15;
    if (up) {
      size_t i = n;
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i > 0) {
        ++digits[i - 1];
      } else {
        digits[0] = '1';
        std::fill(digits + 1, digits + n, '0');
        ++exponent;
      }
    }
  }
  while (n > 0 && digits[n - 1] == '0') --n;
  return n;
}

// The 15-significant-digit decimal form of a finite a >= 0, rounded half away
// from zero on the exact binary value: the digits a spreadsheet shows, so
// 1.005 (stored as 1.00499999999999989...) is 1.00500000000000.
DecimalDigits Decimal15(double a) {
  DecimalDigits d;
  if (a == 0) return d;
  char buf[96];
  char digits[48];
  int exponent = 0;
  size_t n = 0;
  // Amounts mostly have a few decimals: when a times 10^k rounds to a whole
  // N below 10^15, a lies within one part in 2^53 of N / 10^k, a point of
  // the 15-digit grid whose neighbours are more than ten times as far away;
  // so N / 10^k is the rounded form. (Powers of ten up to 10^22 are exact.)
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (std::isnormal(a)) {
    for (int k = 0; k < 16; ++k) {
      const double y = a * kPowers[k];
      if (y >= 1e15) break;
      if (y >= 1 && y == std::floor(y)) {
        auto whole = static_cast<uint64_t>(y);
        const std::to_chars_result res = std::to_chars(digits, digits + sizeof digits, whole);
        n = static_cast<size_t>(res.ptr - digits);
        exponent = static_cast<int>(n) - k;
        while (n > 0 && digits[n - 1] == '0') --n;
        d.digits.assign(digits, n);
        d.exponent = exponent;
        return d;
      }
    }
  }
  // The shortest text S that reads back as a lies, like the exact value A,
  // inside a's rounding interval. Rounding S and A to 15 digits differs only
  // when a tie of the fifteenth digit (a 16-digit number ending in 5) lies
  // between them or on one of them. With 15 digits or fewer S is its own
  // rounded form. With 17 no 16-digit number lies in the interval at all,
  // or S would be that one. With 16 a tie other than S itself would be
  // closer to A than S, which the shortest form never allows; so only S
  // ending in 5 needs the exact value. Not so for subnormal values, which
  // carry fewer bits.
  if (std::isnormal(a)) {
    const std::to_chars_result res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    n = ReadScientific(buf, res.ptr, digits, exponent);
    if (n <= 15 || n == 17 || (n == 16 && digits[15] != '5')) {
      n = RoundDigitsTo15(digits, n, exponent);
      d.digits.assign(digits, n);
      d.exponent = n == 0 ? 0 : exponent;
      return d;
    }
  }
  // Forty digits beyond the first decide a tie at the fifteenth exactly for
  // every double.
  const std::to_chars_result res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 40);
  n = ReadScientific(buf, res.ptr, digits, exponent);
  n = RoundDigitsTo15(digits, n, exponent);
  d.digits.assign(digits, n);
  d.exponent = n == 0 ? 0 : exponent;
  return d;
}

// Rounds to the given number of decimals, half away from zero.
void RoundAtDecimals(DecimalDigits& d, long long decimals) {
  if (d.IsZero()) return;
  RoundToDigits(d, static_cast<long long>(d.exponent) + decimals);
}

// The digit at the power 10^p, and whether the number has one there: above
// the point when it reaches that power, below it unless the digit is one of
// the trailing zeros.
bool GetDigit(const DecimalDigits& d, int p, char16_t& digit) {
  digit = u'0';
  if (d.IsZero()) return false;
  long long j = static_cast<long long>(d.exponent) - 1 - p;
  long long n = static_cast<long long>(d.digits.size());
  if (p >= 0) {
    if (j < 0) return false;
    if (j < n) digit = static_cast<char16_t>(d.digits[static_cast<size_t>(j)]);
    return true;
  }
  if (j >= n) return false;
  if (j >= 0) digit = static_cast<char16_t>(d.digits[static_cast<size_t>(j)]);
  return true;
}

long long FloorDiv(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool OnlySpaces(const UString& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] != u' ') return false;
  return true;
}

constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// FloatToStr(x) appended to out, through the short road when it applies.
void AppendFloatToStr(double x, const FormatSettings& settings, UString& out) {
  const size_t before = out.size();
  if (std::isfinite(x)) {
    if (x < 0) out += u'-';
    if (AppendGeneral15(std::fabs(x), settings.DecimalSeparator, out)) return;
    out.resize(before);
  }
  out += FloatToStr(x, settings);
}

// The same with decimal as the decimal separator: the plain text of a
// number reads nothing else of the settings. machine is the record that
// serves when it has that separator (it always has, as a locale tag never
// changes the separators).
void AppendFloatToStr(double x, char16_t decimal, const FormatSettings& machine, UString& out) {
  if (decimal == machine.DecimalSeparator) {
    AppendFloatToStr(x, machine, out);
    return;
  }
  FormatSettings separator;
  separator.DecimalSeparator = decimal;
  AppendFloatToStr(x, separator, out);
}

// m times 100 for each percent sign; zero and infinity stay as they are,
// so thousands of signs cost no more than a few hundred.
double ScalePercent(double m, int percentSigns) {
  for (int k = 0; k < percentSigns && std::isfinite(m) && m != 0; ++k) m *= 100;
  return m;
}

// What a number part writes: a double, or a whole number held as its exact
// digits, which its double only comes near (the numerator and the
// denominator of a long fixed denominator). Percent signs and scaling
// commas scale both alike, and one rule holds for both: a number that
// percent signs carry past the largest double has no text ("#NUM!"). A
// whole number past it that no sign scales is still written, from its
// digits.
class TPartNumber {
 public:
  // Most parts write a double: it converts as it is.
  TPartNumber(double value) : FValue(value), FScaled(std::fabs(value)) {}
  // whole: the digits of |nearest| without leading zeros, empty for zero;
  // read while the number lives.
  TPartNumber(double nearest, const std::string& whole)
      : FValue(nearest), FScaled(std::fabs(nearest)), FWhole(&whole) {}

  // Times 100 for each of percentSigns; false when the number then has no
  // text.
  bool Scale(int percentSigns) {
    FPercentSigns = percentSigns;
    FScaled = ScalePercent(std::fabs(FValue), percentSigns);
    return std::isfinite(FScaled) || (FWhole != nullptr && percentSigns == 0);
  }
  // |value| as scaled, as a double: infinite for a whole number past the
  // doubles.
  double Scaled() const { return FScaled; }
  bool IsZero() const { return FValue == 0; }
  // The digits of |value| as scaled, and divided by 1000 for each of
  // scalingCommas: all of a whole number's, fifteen significant of a
  // double's (see Decimal15).
  DecimalDigits Digits(int scalingCommas) const {
    if (FWhole == nullptr) {
      // Past some 220 commas every finite value is zero, which further ones
      // keep.
      double m = FScaled;
      for (int i = 0; i < scalingCommas && m != 0; ++i) m /= 1000;
      return Decimal15(m);
    }
    // Each percent sign moves the digits two places up, each comma three
    // down.
    DecimalDigits d = Unscaled();
    if (!d.IsZero()) d.exponent = static_cast<int>(d.exponent + 2LL * FPercentSigns - 3LL * scalingCommas);
    return d;
  }
  // The same of |value| unscaled, as an exponent format writes it.
  DecimalDigits Unscaled() const {
    if (FWhole == nullptr) return Decimal15(std::fabs(FValue));
    DecimalDigits d;
    d.digits = *FWhole;
    d.exponent = static_cast<int>(FWhole->size());
    StripTrailingZeros(d);
    return d;
  }

 private:
  double FValue;
  double FScaled;
  const std::string* FWhole = nullptr;
  int FPercentSigns = 0;
};

// The text a number part is scanned in: the section itself (read from
// Start up to the end of Text, which may stop short of the section's), or,
// for a part of a fraction that a "#" stands before or after (its trailing
// literals, a fixed denominator), a copy with those "#" around the
// section's characters. What the scan keeps refers to the section:
// Text[LeadEnd, BodyEnd) holds the section's characters from LeadEnd +
// Shift on; the rest of Text is the stand-in "#" of the scan's own.
struct TScanText {
  UStringView Text;
  int Start = 0;
  int LeadEnd = 0;
  int BodyEnd = 0;
  int Shift = 0;

  // The section from position.
  static TScanText Of(UStringView section, int position) { return {section, position, 0, Length(section), 0}; }
  bool InSection(int from, int to) const { return from >= LeadEnd && to <= BodyEnd; }
};

// The number part of a section as the scanner leaves it: the template's
// text (ranges of the section, see TLiteralText) and where its
// placeholders, commas, exponent and fill lie in it.
struct NumberTemplate {
  TLiteralText text;
  TDigitCollection mantissa;
  TDigitCollection exponent;
  std::vector<int> separators;  // template length at each ","
  int exponentPosition = -1;
  bool noPlus = false;
  int percentSigns = 0;   // each "%" multiplies by 100
  int fillPosition = -1;  // where the first "*" puts its character
  // Each run of "#" placeholders side by side as its [start, end), the
  // mantissa's and then the exponent's.
  std::vector<int> hashRuns;
  int Length() const { return static_cast<int>(text.Length()); }
};

// A number template made ready for many values: where its placeholders
// and its runs of "#" lie, and the commas read as scaling and grouping.
struct TPreparedTemplate {
  // Made once, in one block with what follows it: the ranges of the
  // template's text (see TLiteralText), then its places, then the text's
  // characters of its own. The places are the positions of the mantissa
  // placeholders, then those of the exponent ones, then each run of two or
  // more "#" placeholders side by side as its [start, end), ascending (a
  // value whose digits lie elsewhere steps over a run at once), then each
  // stretch of literals between placeholders and insertion points as its
  // [start, end) (a value writes it at once).
  struct TFree {
    void operator()(const TPreparedTemplate* t) const { ::operator delete(const_cast<TPreparedTemplate*>(t)); }
  };
  using TKept = std::unique_ptr<const TPreparedTemplate, TFree>;

  uint32_t RangeCount = 0;
  uint32_t PlaceCount = 0;
  uint32_t MantissaCount = 0;
  uint32_t ExponentCount = 0;
  uint32_t HashRuns = 0;
  int MantissaIntegers = 0;
  int ExponentIntegers = 0;
  int MantissaLeadAt = -1;  // where digits above the placeholders go; -1 nowhere
  int ExponentLeadAt = -1;
  int ExponentPosition = -1;
  int ScalingCommas = 0;
  int FillPosition = -1;
  bool NoPlus = false;
  bool Grouping = false;

  const TLiteralText::TRange* Ranges() const {
    return std::launder(reinterpret_cast<const TLiteralText::TRange*>(Trailing()));
  }
  const int* Places() const {
    return std::launder(reinterpret_cast<const int*>(Trailing() + RangeCount * sizeof(TLiteralText::TRange)));
  }
  TLiteralText::TView Text() const {
    const std::byte* own = Trailing() + RangeCount * sizeof(TLiteralText::TRange) + PlaceCount * sizeof(int);
    return {Ranges(), RangeCount, std::launder(reinterpret_cast<const char16_t*>(own))};
  }
  std::span<const int> Mantissa() const { return {Places(), MantissaCount}; }
  std::span<const int> Exponent() const { return {Places() + MantissaCount, ExponentCount}; }
  size_t HashRunCount() const { return HashRuns; }
  int HashRunStart(size_t run) const { return Places()[MantissaCount + ExponentCount + 2 * run]; }
  int HashRunEnd(size_t run) const { return Places()[MantissaCount + ExponentCount + 2 * run + 1]; }
  size_t LiteralRunCount() const { return (PlaceCount - MantissaCount - ExponentCount - 2 * HashRuns) / 2; }
  int LiteralRunEnd(size_t run) const { return Places()[MantissaCount + ExponentCount + 2 * (HashRuns + run) + 1]; }

  // Takes the text of t, whose ranges are of section.
  static TKept Prepare(NumberTemplate&& t, UStringView section);
  // The commas of t after its last mantissa placeholder, which scale, and
  // whether one before it groups (GetThousands).
  static void ReadCommas(const NumberTemplate& t, int& scalingCommas, bool& grouping);

 private:
  const std::byte* Trailing() const { return reinterpret_cast<const std::byte*>(this + 1); }
};
static_assert(std::is_trivially_destructible_v<TPreparedTemplate>);
static_assert(sizeof(TPreparedTemplate) % alignof(TLiteralText::TRange) == 0 &&
              alignof(TLiteralText::TRange) >= alignof(int) && alignof(int) >= alignof(char16_t));

struct TPreparedNumber;

class NumberPart {
 public:
  explicit NumberPart(TNumberRenderContext& ctx) : FCtx(ctx) {}

  // The number step of the walk over section from position (see the sign
  // rule for the zero flag): the number part prepared (TPreparedNumber),
  // then rendered. kept, when given, takes the prepared number part when
  // the section has one.
  void CheckNumber(UStringView section, double value, int& position, UString& out, TAdaptativeFormats& adaptive,
                   bool& zeroFlag, std::unique_ptr<TPreparedNumber>* kept = nullptr);
  // The number part of s as a template whose ranges are of section (s is
  // the section or a part of it); false when it holds no digit placeholder.
  bool ScanFormat(const TScanText& s, UStringView section, NumberTemplate& t, TFraction& fraction);
  // The digits of value (scaled by its percent signs) put into the
  // template t (of section) and appended to out; steps counts the pieces
  // visited.
  static void RenderDecimal(const TPreparedTemplate& t, UStringView section, const TPartNumber& value,
                            char16_t thousandSeparator, UString& out, TAdaptativeFormats& adaptive, bool denominator,
                            bool& zeroFlag, int64_t& steps);

 private:
  void ParseFixedDen(UStringView section, int& i, TFraction& fraction);

  TNumberRenderContext& FCtx;
};

// The number part of a section made ready for its values, the one way both
// the walk and the plans read it: a decimal template, or a fraction whose
// integer part, numerator, denominator and trailing literals are prepared
// numbers of their own. The walk prepares one for its value; a plan keeps
// one for all of them. It reads the section it was made from.
struct TPreparedNumber {
  enum class TKind : uint8_t { Empty, NoPlaceholder, Decimal, Fraction };
  // A fraction's pieces, apart: most number parts are decimals, which
  // need none of them.
  struct TFractionParts;
  TKind Kind = TKind::Empty;
  int PercentSigns = 0;
  TPreparedTemplate::TKept Template;  // of a decimal
  std::unique_ptr<TFractionParts> Parts;

  // The number part of s, a part of section, as CheckNumber scans it.
  void Build(NumberPart& part, UStringView section, const TScanText& s, int depth);
  // The room its texts have left over given back, for a plan that keeps
  // it.
  void Fit();
  // What CheckNumber writes for value; false where it finds a number it
  // cannot write (the section then gives "#NUM!").
  bool Render(UStringView section, TPartNumber value, char16_t thousandSeparator, UString& out,
              TAdaptativeFormats& adaptive, bool denominator, bool& zeroFlag, int64_t& steps) const;

 private:
  // The prepared number of a piece of s that a fraction hands on, with
  // lead "#" before it (its trailing literals take one).
  void Part(NumberPart& part, UStringView section, const TScanText& s, const TFraction::TPiece& piece, int lead,
            int depth);
};

// All a fraction keeps: what its values' parts depend on, and the prepared
// numbers of its pieces, held together (Quot and Rest are Empty where the
// fraction has none).
struct TPreparedNumber::TFractionParts {
  TFraction::TShape Shape;
  TPreparedNumber Quot, Num, Den, Rest;
  bool HasRest = false;
};

void TPreparedNumber::Fit() {
  if (Parts)
    for (TPreparedNumber* part : {&Parts->Quot, &Parts->Num, &Parts->Den, &Parts->Rest}) part->Fit();
}

void NumberPart::CheckNumber(UStringView section, double value, int& position, UString& out,
                             TAdaptativeFormats& adaptive, bool& zeroFlag,
                             std::unique_ptr<TPreparedNumber>* kept) {
  TPreparedNumber number;
  number.Build(*this, section, TScanText::Of(section, position), 0);
  int64_t steps = 0;
  if (!number.Render(section, value, FCtx.Settings.Get().ThousandSeparator, out, adaptive, false, zeroFlag, steps))
    FCtx.NumError = true;
  if (number.Kind == TPreparedNumber::TKind::Decimal || number.Kind == TPreparedNumber::TKind::Fraction) {
    position = Length(section);  // everything after the start of the number part belongs to it
    if (kept) {
      number.Fit();
      *kept = std::make_unique<TPreparedNumber>(std::move(number));
    }
  }
}

void NumberPart::ParseFixedDen(UStringView section, int& i, TFraction& fraction) {
  // Every digit of the run is the denominator's, however many there are.
  const int first = i;
  UString digits;
  i = FixedDenEnd(section, first, &digits);
  fraction.SetFixedDen(digits, first, i - 1);
}

bool NumberPart::ScanFormat(const TScanText& s, UStringView section, NumberTemplate& t, TFraction& fraction) {
  const UStringView text = s.Text;
  const int n = Length(text);
  // A locale tag inside the number part writes its currency text; the
  // locale it names changes names and patterns, which a number part never
  // reads (a tag never changes the separators).
  const char16_t decimalSeparator = FCtx.Settings.Get().DecimalSeparator;
  // Characters [from, from + count) of the text into the template: a range
  // of the section where they lie there.
  auto put = [&](int from, int count) {
    if (count <= 0) return;
    if (s.InSection(from, from + count))
      t.text.AppendSection(section, static_cast<size_t>(from + s.Shift), static_cast<size_t>(count));
    else
      t.text.AppendOwn(section, text.substr(static_cast<size_t>(from), static_cast<size_t>(count)));
  };
  bool inExponent = false;
  int signAt = -1;  // the sign after an "E", not copied
  int signEnd = -1;
  // The last character taken before the blocks that write nothing since:
  // a fraction's run of placeholders or digits goes on over such blocks.
  int previous = s.Start - 1;
  int i = s.Start;
  // The text a token writes, where it lies in the text.
  auto putText = [&](UStringView written) {
    if (!written.empty()) put(static_cast<int>(written.data() - text.data()), Length(written));
  };
  while (i < n) {
    if (i == signAt) {
      i = signEnd;
      previous = i - 1;
      continue;
    }
    const TFormatToken token = ReadFormatToken(text, static_cast<size_t>(i));
    const char16_t c = text[static_cast<size_t>(i)];
    if (token.Kind == TTokenKind::Block) {
      // A locale tag writes its currency text where it stands; any other
      // bracketed block is passed over as the walk passes it, and a "["
      // without "]" passes over the rest: a bracket never shows.
      if (!token.Text.empty()) {
        putText(token.Text);
        previous = static_cast<int>(token.End) - 1;
      }
      i = static_cast<int>(token.End);
      continue;
    }
    if (c >= u'1' && c <= u'9' && fraction.Get_HasDiv() && !fraction.Get_HasDen() && !fraction.Get_IsFixed()) {
      ParseFixedDen(text, i, fraction);
      previous = i - 1;
      continue;
    }
    TDigitCollection& digits = inExponent ? t.exponent : t.mantissa;
    switch (token.Kind) {
      case TTokenKind::Placeholder:
        if (c == u'#') {
          if (!t.hashRuns.empty() && t.hashRuns.back() == t.Length()) {
            ++t.hashRuns.back();
          } else {
            if (t.hashRuns.empty()) t.hashRuns.reserve(8);  // a few runs, one allocation
            t.hashRuns.push_back(t.Length());
            t.hashRuns.push_back(t.Length() + 1);
          }
        }
        digits.Add(static_cast<uint32_t>(t.Length()));
        if (fraction.Get_HasDiv())
          fraction.AddToDen(i, previous);
        else
          fraction.AddToNum(i, previous);
        put(i, 1);
        break;
      case TTokenKind::NumberMark:
        switch (c) {
          case u'.':
            t.text.AppendOwn(section, decimalSeparator);
            if (digits.IntegerCount < 0) {
              digits.IntegerCount = digits.Get_Count();
              digits.PointPosition = t.Length() - 1;
            }
            break;
          case u',':
            t.separators.push_back(t.Length());
            break;
          case u'%':
            ++t.percentSigns;
            put(i, 1);
            break;
          case u'/':
            put(i, 1);
            fraction.DoDiv(i);
            break;
          default: {  // "E" or "e"
            // Blocks that write nothing after the "E" are passed over where
            // they stand (a "[" without "]" takes the rest): its sign is the
            // token after them.
            const int sign = ExponentSignAt(text, i);
            if (sign >= n) break;  // a trailing "E" is dropped
            if (inExponent) {
              put(i, 1);  // only the first "E" starts an exponent
              break;
            }
            t.exponentPosition = t.Length();
            put(i, 1);
            inExponent = true;
            // The sign after "E" is not copied: "-" asks for no "+".
            const TFormatToken signToken = ReadFormatToken(text, static_cast<size_t>(sign));
            if (text[static_cast<size_t>(sign)] == u'-') t.noPlus = true;
            if (TakenAsExponentSign(signToken)) {
              signAt = sign;
              signEnd = static_cast<int>(signToken.End);
            }
          }
        }
        break;
      case TTokenKind::Quoted:
      case TTokenKind::Escaped:
        putText(token.Text);  // a final backslash writes nothing
        break;
      case TTokenKind::Padding: {
        if (token.Text.empty()) {
          t.text.AppendOwn(section, u' ');  // a final "_" pads with nothing recorded
          break;
        }
        // A row of marks of one code unit each is one range: many of them
        // cost what one does.
        int end = i;
        for (TFormatToken mark = token; mark.Kind == TTokenKind::Padding && mark.Text.size() == 1 &&
                                         !IsHighSurrogate(mark.Text[0]);) {
          end = static_cast<int>(mark.End);
          if (end >= n) break;
          mark = ReadFormatToken(text, static_cast<size_t>(end));
        }
        // The marks of the row that lie in the section (a stand-in "#" may
        // end it).
        if (s.BodyEnd > i) end = std::min(end, i + (s.BodyEnd - i) / 2 * 2);
        if (end > i && s.InSection(i, end)) {
          t.text.AppendMarks(section, static_cast<size_t>(i + s.Shift), static_cast<size_t>(end - i) / 2);
          i = end;
          previous = i - 1;
          continue;
        }
        const int w = Length(token.Text);
        // The mark is read in the section where it lies there whole, with
        // the character the scan sees; the stand-in "#" after a mark is
        // the text's own.
        if (s.InSection(i, i + 1 + w) &&
            ReadFormatToken(section, static_cast<size_t>(i + s.Shift)).Text.size() == token.Text.size())
          t.text.AppendMark(section, static_cast<size_t>(i + s.Shift));
        else
          t.text.AppendOwnMark(section, token.Text[0]);
        break;
      }
      case TTokenKind::Fill:
        if (!token.Text.empty()) {
          if (t.fillPosition < 0) t.fillPosition = t.Length();
          putText(token.Text);
        }
        break;
      default:
        putText(token.Text);
    }
    i = static_cast<int>(token.End);
    previous = i - 1;
  }
  const int length = t.Length();
  if (t.mantissa.IntegerCount < 0) {
    t.mantissa.IntegerCount = t.mantissa.Get_Count();
    t.mantissa.PointPosition = t.exponentPosition >= 0 ? t.exponentPosition : length;
  }
  if (t.exponent.IntegerCount < 0) {
    t.exponent.IntegerCount = t.exponent.Get_Count();
    t.exponent.PointPosition = length;
  }
  return t.mantissa.Get_Count() > 0 || t.exponent.Get_Count() > 0;
}

void TPreparedNumber::Build(NumberPart& part, UStringView section, const TScanText& s, int depth) {
  if (s.Start >= Length(s.Text)) return;
  NumberTemplate t;
  TFraction fraction(s.Text, s.Start);
  if (!part.ScanFormat(s, section, t, fraction)) {
    Kind = TKind::NoPlaceholder;
    return;
  }
  PercentSigns = t.percentSigns;
  if (fraction.Get_HasDiv() && depth < kMaxFractionDepth) {
    Kind = TKind::Fraction;
    Parts = std::make_unique<TFractionParts>();
    Parts->Shape = fraction.Shape();
    if (fraction.HasIntegerPart()) Parts->Quot.Part(part, section, s, fraction.QuotPiece(), 0, depth + 1);
    Parts->Num.Part(part, section, s, fraction.NumPiece(), 0, depth + 1);
    Parts->Den.Part(part, section, s, fraction.DenPiece(), 0, depth + 1);
    // With a "#" in front and the value 0 only the trailing literals show.
    const TFraction::TPiece last = fraction.LastPiece();
    Parts->HasRest = !last.Empty();
    if (Parts->HasRest) Parts->Rest.Part(part, section, s, last, 1, depth + 1);
    return;
  }
  Kind = TKind::Decimal;
  Template = TPreparedTemplate::Prepare(std::move(t), section);
}

void TPreparedNumber::Part(NumberPart& part, UStringView section, const TScanText& s, const TFraction::TPiece& piece,
                           int lead, int depth) {
  // The piece as "#" before, characters of the section, "#" after.
  int leads = 0, trails = 0, from = 0, to = 0;
  if (piece.To > piece.From) {
    leads = std::max(0, std::min(piece.To, s.LeadEnd) - piece.From);
    from = std::max(piece.From, s.LeadEnd);
    to = std::max(from, std::min(piece.To, s.BodyEnd));
    trails = std::max(0, piece.To - std::max(piece.From, s.BodyEnd));
  }
  leads += lead;
  trails += piece.TrailingHash ? 1 : 0;
  if (leads == 0 && trails == 0) {
    // The section itself, read up to the piece's end.
    if (to > from) {
      const int end = to + s.Shift;
      Build(part, section, {section.substr(0, static_cast<size_t>(end)), from + s.Shift, 0, end, 0}, depth);
    }
    return;
  }
  UString text(static_cast<size_t>(leads), u'#');
  text.append(section.substr(static_cast<size_t>(from + s.Shift), static_cast<size_t>(to - from)));
  text.append(static_cast<size_t>(trails), u'#');
  Build(part, section, {text, 0, leads, leads + (to - from), from + s.Shift - leads}, depth);
}

bool TPreparedNumber::Render(UStringView section, TPartNumber value, char16_t thousandSeparator, UString& out,
                             TAdaptativeFormats& adaptive, bool denominator, bool& zeroFlag, int64_t& steps) const {
  ++steps;
  switch (Kind) {
    case TKind::Empty:
      zeroFlag = false;
      return true;
    case TKind::NoPlaceholder:
      zeroFlag = true;
      return true;
    default:
      break;
  }
  if (!value.Scale(PercentSigns)) return false;
  if (Kind == TKind::Decimal) {
    NumberPart::RenderDecimal(*Template, section, value, thousandSeparator, out, adaptive, denominator, zeroFlag,
                              steps);
    return true;
  }
  // A fraction works on the double.
  const double m = value.Scaled();
  if (!std::isfinite(m)) return false;
  const bool integerPart = Parts->Shape.HasIntegerPart;
  const TFraction::TParts parts = Parts->Shape.Parts(m);
  // A long fixed denominator and its numerator are written from their
  // digits, which no double holds.
  const bool longDen = !Parts->Shape.LongDen.empty();
  bool ok = true;
  if (integerPart) {
    const size_t before = out.size();
    ok = Parts->Quot.Render(section, parts.IntegerPart, thousandSeparator, out, adaptive, false, zeroFlag, steps) &&
         ok;
    if (m == 0 && OnlySpaces(out, before)) out += u'0';
  }
  const size_t numberStart = out.size();
  const TPartNumber numerator =
      longDen ? TPartNumber(parts.Numerator, parts.WholeNumerator) : TPartNumber(parts.Numerator);
  ok = Parts->Num.Render(section, numerator, thousandSeparator, out, adaptive, false, zeroFlag, steps) && ok;
  if (!integerPart && OnlySpaces(out, numberStart)) out += u'0';
  if (!OnlySpaces(out, numberStart)) {
    out += u'/';
    const TPartNumber den =
        longDen ? TPartNumber(parts.Denominator, Parts->Shape.LongDen) : TPartNumber(parts.Denominator);
    ok = Parts->Den.Render(section, den, thousandSeparator, out, adaptive, true, zeroFlag, steps) && ok;
  }
  if (Parts->HasRest)
    ok = Parts->Rest.Render(section, 0, thousandSeparator, out, adaptive, false, zeroFlag, steps) && ok;
  return ok;
}

void TPreparedTemplate::ReadCommas(const NumberTemplate& t, int& scalingCommas, bool& grouping) {
  scalingCommas = 0;
  grouping = false;
  const int count = t.mantissa.Get_Count();
  const int lastPlaceholder = count == 0 ? -1 : static_cast<int>(t.mantissa.Get_Item(count - 1));
  for (size_t i = t.separators.size(); i-- > 0;) {
    if (t.separators[i] > lastPlaceholder) {
      ++scalingCommas;
    } else {
      grouping = true;
      break;
    }
  }
}

TPreparedTemplate::TKept TPreparedTemplate::Prepare(NumberTemplate&& t, UStringView section) {
  TPreparedTemplate p;
  t.text.Finish(section);
  const int length = t.Length();
  // Runs of one "#" are passed like any placeholder.
  size_t runs = 0;
  for (size_t k = 0; k < t.hashRuns.size(); k += 2) runs += t.hashRuns[k + 1] - t.hashRuns[k] >= 2 ? 1 : 0;
  p.MantissaCount = static_cast<uint32_t>(t.mantissa.Get_Count());
  p.ExponentCount = static_cast<uint32_t>(t.exponent.Get_Count());
  const size_t placeholders = p.MantissaCount + p.ExponentCount;
  auto placeholder = [&](size_t k) {
    return static_cast<int>(k < p.MantissaCount ? t.mantissa.Get_Item(static_cast<int>(k))
                                                : t.exponent.Get_Item(static_cast<int>(k - p.MantissaCount)));
  };
  p.HashRuns = static_cast<uint32_t>(runs);
  p.MantissaIntegers = t.mantissa.IntegerCount;
  p.ExponentIntegers = t.exponent.IntegerCount;
  auto leadAt = [length](const TDigitCollection& digits) {
    const int at = digits.IntegerCount > 0 ? static_cast<int>(digits.Get_Item(0)) : digits.PointPosition;
    return at >= 0 && at <= length ? at : -1;
  };
  p.MantissaLeadAt = leadAt(t.mantissa);
  p.ExponentLeadAt = leadAt(t.exponent);
  // The stretches of literals: what lies between the placeholders (the
  // mantissa's and then the exponent's, ascending), cut where digits or a
  // sign go in. Each ends at a placeholder, an insertion point or the end;
  // they are counted, then written.
  const bool exponent = t.exponentPosition >= 0;
  const int insertions[] = {p.MantissaLeadAt, exponent ? t.exponentPosition + 1 : -1,
                            exponent ? p.ExponentLeadAt : -1};
  auto forStretches = [&](auto&& take) {
    size_t next = 0;
    for (int q = 0; q < length;) {
      if (next < placeholders && placeholder(next) == q) {
        ++next;
        ++q;
        continue;
      }
      int end = next < placeholders ? placeholder(next) : length;
      for (const int insertion : insertions)
        if (insertion > q) end = std::min(end, insertion);
      take(q, end);
      q = end;
    }
  };
  size_t stretches = 0;
  forStretches([&stretches](int, int) { ++stretches; });
  p.ExponentPosition = t.exponentPosition;
  p.NoPlus = t.noPlus;
  ReadCommas(t, p.ScalingCommas, p.Grouping);
  p.FillPosition = t.fillPosition;
  // The block, made at its size.
  const TLiteralText::TView text = t.text.View();
  const UStringView own = t.text.Own();
  p.RangeCount = text.Count;
  p.PlaceCount = static_cast<uint32_t>(placeholders + 2 * runs + 2 * stretches);
  const size_t rangeBytes = text.Count * sizeof(TLiteralText::TRange);
  const size_t placeBytes = p.PlaceCount * sizeof(int);
  std::byte* block = static_cast<std::byte*>(
      ::operator new(sizeof(TPreparedTemplate) + rangeBytes + placeBytes + own.size() * sizeof(char16_t)));
  TKept kept(new (block) TPreparedTemplate(p));
  std::byte* at = block + sizeof(TPreparedTemplate);
  if (rangeBytes > 0) std::memcpy(at, text.Ranges, rangeBytes);
  int* places = std::launder(reinterpret_cast<int*>(at + rangeBytes));
  for (size_t k = 0; k < placeholders; ++k) *places++ = placeholder(k);
  for (size_t k = 0; k < t.hashRuns.size(); k += 2) {
    if (t.hashRuns[k + 1] - t.hashRuns[k] < 2) continue;
    *places++ = t.hashRuns[k];
    *places++ = t.hashRuns[k + 1];
  }
  forStretches([&places](int from, int to) {
    *places++ = from;
    *places++ = to;
  });
  if (!own.empty()) std::memcpy(at + rangeBytes + placeBytes, own.data(), own.size() * sizeof(char16_t));
  return kept;
}

namespace {

// The placeholders k (0-based, left to right) of a run of count whose power
// c - 1 - k holds a digit of number (GetDigit true): one range, since the
// powers with a digit are those from the lowest digit (or the units) up to
// the highest digit (or the first decimal). Empty (from > to) for zero.
void DigitRange(const DecimalDigits& number, int c, int count, int& from, int& to) {
  from = 0;
  to = -1;
  if (number.IsZero() || count <= 0) return;
  const long long e = number.exponent;
  const long long n = static_cast<long long>(number.digits.size());
  const long long lo = std::min(e - n, 0LL);
  const long long hi = std::max(e - 1, -1LL);
  from = static_cast<int>(std::clamp<long long>(c - 1 - hi, 0, count));
  to = static_cast<int>(std::clamp<long long>(c - 1 - lo, -1, count - 1));
}

// The digits above the highest integer placeholder of a run of c, with a
// group separator after every third power.
void AppendLead(const DecimalDigits& number, int c, char16_t groupSeparator, UString& out, int64_t& steps) {
  if (number.IsZero() || number.exponent <= c) return;
  char16_t digit = u'0';
  for (int p = number.exponent - 1; p >= c; --p) {
    GetDigit(number, p, digit);
    out += digit;
    if (groupSeparator != 0 && p > 0 && p % 3 == 0) out += groupSeparator;
    ++steps;
  }
}

}  // namespace

void NumberPart::RenderDecimal(const TPreparedTemplate& t, UStringView section, const TPartNumber& value,
                               char16_t thousandSeparator, UString& out, TAdaptativeFormats& adaptive,
                               bool denominator, bool& zeroFlag, int64_t& steps) {
  const bool hasExponent = t.ExponentPosition >= 0;
  const std::span<const int> mantissaPlaces = t.Mantissa();
  const std::span<const int> exponentPlaces = t.Exponent();
  const size_t hashRuns = t.HashRunCount();
  const int integerCount = t.MantissaIntegers;
  const int count = static_cast<int>(mantissaPlaces.size());
  const long long decimals = count - integerCount;

  DecimalDigits number;
  long long e = 0;
  if (hasExponent) {
    // Neither trailing commas nor percent signs scale an exponent format.
    const DecimalDigits exact = value.Unscaled();
    const long long step = std::max(integerCount, 1);
    if (!exact.IsZero()) e = FloorDiv(static_cast<long long>(exact.exponent) - 1, step) * step;
    for (int attempt = 0; attempt < 2; ++attempt) {
      number = exact;
      if (!number.IsZero()) number.exponent = static_cast<int>(exact.exponent - e);
      RoundAtDecimals(number, decimals);
      // 9.999 with "0.00E+00" rounds to 10.00: one step up the exponent
      // gives 1.00E+01.
      if (number.IsZero() || number.exponent <= step) break;
      e += step;
    }
  } else {
    number = value.Digits(t.ScalingCommas);
    RoundAtDecimals(number, decimals);
  }
  if (!number.IsZero()) zeroFlag = false;

  // |e| is at most a few thousand: the exponent of a finite double over
  // the integer places of the template.
  DecimalDigits exponentDigits;
  if (hasExponent && e != 0) {
    exponentDigits.digits = std::to_string(e < 0 ? -e : e);
    exponentDigits.exponent = static_cast<int>(exponentDigits.digits.size());
    while (exponentDigits.digits.back() == '0') exponentDigits.digits.pop_back();
  }
  const char16_t groupSeparator = t.Grouping ? thousandSeparator : char16_t(0);
  const bool showAll = hasExponent && value.IsZero();

  // One pass over the template: literals and the placeholders that write
  // something ("0", "?", and "#" where the number has a digit) are
  // visited; runs of "#" that show nothing are stepped over, so a value
  // costs what it writes. The exponent sign follows the "E"; the digits
  // above the highest placeholder of each run go in front of it; short
  // denominators are padded on the right.
  int mantissaFrom = 0, mantissaTo = count - 1;
  if (!showAll) DigitRange(number, integerCount, count, mantissaFrom, mantissaTo);
  int exponentFrom = 0, exponentTo = -1;
  DigitRange(exponentDigits, t.ExponentIntegers, static_cast<int>(exponentPlaces.size()), exponentFrom, exponentTo);
  const int length = static_cast<int>(t.Text().Length());
  TLiteralText::TReader reader(t.Text(), section);
  const int signAt = hasExponent ? t.ExponentPosition + 1 : -1;
  const size_t base = out.size();
  out.reserve(base + static_cast<size_t>(count) + 16);
  TAdaptativeFormats record;
  int blanks = 0;
  // The in-range placeholders lie between these positions.
  const int mantissaLo = mantissaFrom <= mantissaTo ? mantissaPlaces[static_cast<size_t>(mantissaFrom)] : length;
  const int mantissaHi = mantissaFrom <= mantissaTo ? mantissaPlaces[static_cast<size_t>(mantissaTo)] : -1;
  const int exponentLo = exponentFrom <= exponentTo ? exponentPlaces[static_cast<size_t>(exponentFrom)] : length;
  const int exponentHi = exponentFrom <= exponentTo ? exponentPlaces[static_cast<size_t>(exponentTo)] : -1;
  // The first mantissa and exponent placeholders at or after q, and the
  // first run of "#" that ends after it.
  size_t mp = 0, xp = 0, rp = 0, lp = 0;
  const size_t literalRuns = t.LiteralRunCount();
  int q = 0;
  while (true) {
    ++steps;
    if (q == t.MantissaLeadAt) AppendLead(number, integerCount, groupSeparator, out, steps);
    if (q == signAt && (e < 0 || !t.NoPlus)) out += e < 0 ? u'-' : u'+';
    if (hasExponent && q == t.ExponentLeadAt) AppendLead(exponentDigits, t.ExponentIntegers, 0, out, steps);
    if (q >= length) break;
    const bool inMantissa = mp < mantissaPlaces.size() && mantissaPlaces[mp] == q;
    const bool inExponent = !inMantissa && xp < exponentPlaces.size() && exponentPlaces[xp] == q;
    int next = q + 1;
    if (!inMantissa && !inExponent) {
      // Literals up to the next placeholder or insertion point, written at
      // once: a row of padding or a quoted text is one step.
      while (lp < literalRuns && t.LiteralRunEnd(lp) <= q) ++lp;
      next = lp < literalRuns ? t.LiteralRunEnd(lp) : length;
      if (t.FillPosition >= q && t.FillPosition < next)
        record.FillPosition = static_cast<int>(out.size() - base) + (t.FillPosition - q);
      steps += reader.Append(static_cast<size_t>(q), static_cast<size_t>(next), out,
                             adaptive.Dropped ? nullptr : &record, base) -
               1;
    } else {
      const int k = static_cast<int>(inMantissa ? mp++ : xp++);
      const int c = inMantissa ? integerCount : t.ExponentIntegers;
      const bool inRange = inMantissa ? k >= mantissaFrom && k <= mantissaTo : k >= exponentFrom && k <= exponentTo;
      const int p = c - k - 1;
      bool placed = true;
      // Which placeholder it is matters only where the number has no digit.
      const char16_t ch = inRange ? u'0' : reader.At(static_cast<size_t>(q));
      if (inRange) {
        char16_t digit = u'0';
        GetDigit(inMantissa ? number : exponentDigits, p, digit);
        out += digit;
      } else if (ch == u'#') {
        placed = false;
      } else if (ch == u'?') {
        if (denominator && inMantissa)
          ++blanks;
        else
          out += u' ';
        placed = false;
      } else {
        out += ch;
      }
      if (inMantissa && groupSeparator != 0 && placed && p > 0 && p % 3 == 0) out += groupSeparator;
    }
    // Inside a run of "#", the next position that writes or takes an
    // insertion: the run's end, an in-range placeholder, an insertion
    // point. What lies before it shows nothing.
    while (rp < hashRuns && t.HashRunEnd(rp) <= next) ++rp;
    if (rp < hashRuns && t.HashRunStart(rp) <= next) {
      const bool runInExponent = xp < exponentPlaces.size() && exponentPlaces[xp] == next;
      const int lo = runInExponent ? exponentLo : mantissaLo;
      const int hi = runInExponent ? exponentHi : mantissaHi;
      int target = t.HashRunEnd(rp);
      if (std::max(next, lo) <= hi) target = std::min(target, std::max(next, lo));
      for (const int insertion : {t.MantissaLeadAt, signAt, hasExponent ? t.ExponentLeadAt : -1})
        if (insertion >= next) target = std::min(target, insertion);
      if (target > next) {
        (runInExponent ? xp : mp) += static_cast<size_t>(target - next);
        next = target;
      }
    }
    q = next;
  }
  out.append(static_cast<size_t>(blanks), u' ');
  adaptive.Mix(record, static_cast<int>(base));
}

}  // namespace

const UString& TDzdNumberRenderer::OverflowText() {
  static const UString text(19, u'#');
  return text;
}

int TDzdNumberRenderer::CheckColor(const TNumberFormatHooks& hooks, UStringView section, TUIColor& colour) {
  if (section.empty() || section[0] != u'[') return 0;
  const TFormatBlock block = ReadFormatBlock(section, 0);
  TColourName name;
  if (block.Kind != TBlockKind::Colour || !ReadColourName(section.substr(1, block.End - 2), name)) return 0;
  uint32_t argb = name.Argb;
  // A palette entry colours only through the workbook's palette.
  const int entry = name.PaletteEntry;
  if (entry >= 0 && (entry < 1 || entry > 56 || !hooks.PaletteColor || !hooks.PaletteColor(entry, argb))) return 0;
  colour = TUIColor::FromArgb(argb);
  return static_cast<int>(block.End);
}

bool TDzdNumberRenderer::CheckOptional(UStringView section, int& position, UString& result, TLiteralText* ranges) {
  UStringView currency;
  if (!ReadOptional(section, position, currency)) return false;
  if (!currency.empty()) {
    result.append(currency);
    if (ranges) ranges->AppendSection(section, static_cast<size_t>(currency.data() - section.data()), currency.size());
  }
  return true;
}

bool TDzdNumberRenderer::ReadOptional(UStringView section, int& position, UStringView& currency) {
  currency = {};
  const int n = Length(section);
  if (position >= n || section[static_cast<size_t>(position)] != u'[') return true;
  const TFormatBlock block = ReadFormatBlock(section, static_cast<size_t>(position));
  if (!block.Closed) return false;
  currency = block.Currency;
  position = static_cast<int>(block.End);
  return true;
}

bool TDzdNumberRenderer::CheckLiteral(UStringView section, int& position, UString& result,
                                      TAdaptativeFormats& adaptive, TLiteralText* ranges) {
  const int n = Length(section);
  if (position >= n) return false;
  const TFormatToken token = ReadFormatToken(section, static_cast<size_t>(position));
  // What the token writes, noted in ranges as the section's characters.
  auto write = [&](UStringView text) {
    result.append(text);
    if (ranges && !text.empty())
      ranges->AppendSection(section, static_cast<size_t>(text.data() - section.data()), text.size());
  };
  switch (token.Kind) {
    case TTokenKind::Literal:
    case TTokenKind::NumberMark:
      switch (token.Text[0]) {
        case u' ': case u'$': case u'(': case u')': case u'!': case u'^': case u'&': case u'\'': case u'-':
        case u'\u00B4': case u'~': case u'{': case u'}': case u'=': case u'<': case u'>': case u'/':
        case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': case u'8': case u'9':
          write(token.Text.substr(0, 1));
          ++position;
          return true;
        default:
          return false;
      }
    case TTokenKind::Escaped:
    case TTokenKind::Quoted:
      write(token.Text);  // a final backslash writes nothing
      break;
    case TTokenKind::Fill:
      if (!token.Text.empty()) {
        if (adaptive.FillPosition < 0) adaptive.FillPosition = static_cast<int>(result.size());
        write(token.Text);
      }
      break;
    case TTokenKind::Padding:
      if (!adaptive.Dropped && !token.Text.empty()) adaptive.AddSeparator(token.Text, static_cast<int>(result.size()));
      result += u' ';
      if (ranges) ranges->AppendMark(section, static_cast<size_t>(position));
      break;
    default:
      return false;
  }
  position = static_cast<int>(token.End);
  return true;
}

bool TDzdNumberRenderer::ReadRegionalSettings(const TNumberFormatHooks& hooks, UStringView section,
                                              TWorkingFormatSettings& settings, int& position, UStringView& currency) {
  currency = {};
  const int n = Length(section);
  if (position < 0 || position >= n || section[static_cast<size_t>(position)] != u'[') return false;
  const TFormatBlock tag = ReadFormatBlock(section, static_cast<size_t>(position));
  if (tag.Kind != TBlockKind::Tag) return false;
  // A tag without "]" takes the rest of the section.
  currency = tag.Currency;
  position = static_cast<int>(tag.End);
  if (tag.HasId && hooks.LocaleTag) hooks.LocaleTag(tag.LocaleId, settings);
  return true;
}

bool TDzdNumberRenderer::CheckRegionalSettings(const TNumberFormatHooks& hooks, UStringView section,
                                               TWorkingFormatSettings& settings, int& position, UString& output,
                                               TLiteralText* ranges) {
  UStringView currency;
  if (!ReadRegionalSettings(hooks, section, settings, position, currency)) return false;
  if (!currency.empty()) {
    output.append(currency);
    if (ranges) ranges->AppendSection(section, static_cast<size_t>(currency.data() - section.data()), currency.size());
  }
  return true;
}

bool TDzdNumberRenderer::CheckText(double x, UStringView section, int& position, UString& result, bool& textFlag) {
  if (position >= Length(section) || section[static_cast<size_t>(position)] != u'@') return false;
  AppendFloatToStr(x, MachineSettings(), result);
  textFlag = true;
  ++position;
  return true;
}

bool TDzdNumberRenderer::GetThousands(const std::vector<int>& separators, int lastPlaceholder, double& magnitude) {
  for (size_t i = separators.size(); i-- > 0;) {
    if (separators[i] > lastPlaceholder) {
      magnitude /= 1000;
    } else {
      return true;
    }
  }
  return false;
}

bool TDzdNumberRenderer::NeedsToAvoidNegSign(bool impliedSign, bool dates1904, bool hasDate, bool zeroFlag,
                                             bool textFlag, bool hasTime) {
  return impliedSign || textFlag || ((hasDate || hasTime) && !dates1904) || (zeroFlag && !hasDate && !hasTime);
}

UString TDzdNumberRenderer::FixNegSign(bool addMinus, UString text, TAdaptativeFormats& adaptive) {
  if (!addMinus) return text;
  adaptive.InsertedPosition(0);
  return u"-" + text;
}

namespace {
struct TWalkRoad;
}  // namespace

// Makes a section plan from one walk of FormatNumber: the walk tells it of
// each value slot as it meets it, and the text between the slots, with its
// padding record, is the plan's literal text.
class TNumberWalkRecorder {
 public:
  explicit TNumberWalkRecorder(TWalkRoad& road) : FRoad(road) {}
  // Where the walk notes the ranges of its literals, and where its number
  // step leaves the number part it prepared.
  TLiteralText* Literals();
  std::unique_ptr<TPreparedNumber>* Pending() { return &FPending; }
  // The number step took the number part it left in Pending, writing
  // [before, after) of the text; zeroFlag is the sign rule's flag before it.
  void Number(size_t before, size_t after, const FormatSettings& inForce, bool zeroFlag);
  // "@" wrote [before, after).
  void Text(size_t before, size_t after);
  // The word "General" wrote [before, after) with inForce.
  void General(size_t before, size_t after, const FormatSettings& inForce);
  // The walk ended with the plain number text alone, written with inForce.
  void PlainEnding(const FormatSettings& inForce, bool zeroFlag, bool textFlag);
  // The walk ended with its text.
  void End(bool zeroFlag, bool textFlag);
  // A date run or an elapsed-time bracket took something: what it writes
  // depends on the value, so the section is left to the walk.
  void DateOrTime() { FDateOrTime = true; }
  // The plan's steps from the walk's text and padding record, its
  // literals cut into the pieces between the slots; false when the walk
  // ended otherwise (an overflow, "#NUM!") or its slots do not cut the
  // text.
  bool Cut(const UString& text, const TAdaptativeFormats& adaptive, UStringView section);

 private:
  // Where a slot lies in the walk's text, and how much of the literals
  // came before it.
  struct TMark {
    size_t Before = 0;
    size_t After = 0;
    size_t Literals = 0;
  };
  // A slot step of kind (a TWalkStep kind), its text [before, after).
  void Push(int kind, size_t before, size_t after);
  TWalkRoad& FRoad;  // the road being recorded, defined with the plan
  TLiteralText FLiterals;  // the road's literals, as the walk writes them
  std::vector<TMark> FMarks;  // one per step of the road
  bool FEnded = false;
  bool FSecondNumber = false;  // never met: the number part runs to the end of the section
  std::unique_ptr<TPreparedNumber> FPending;  // the number part the number step prepared
  bool FDateOrTime = false;
  bool FPlain = false;
  bool FNumber = false;
};

UString TDzdNumberRenderer::FormatNumber(const TNumberFormatHooks& hooks, bool impliedSign, UStringView section,
                                         double x, bool dates1904, TUIColor& colour, bool& hasDate, bool& hasTime,
                                         TAdaptativeFormats& adaptive) {
  return FormatNumber(hooks, impliedSign, section, UpperCase(section), x, dates1904, colour, hasDate, hasTime,
                      adaptive);
}

UString TDzdNumberRenderer::FormatNumber(const TNumberFormatHooks& hooks, bool impliedSign, UStringView section,
                                         UStringView upper, double x, bool dates1904, TUIColor& colour,
                                         bool& hasDate, bool& hasTime, TAdaptativeFormats& adaptive,
                                         TFormatSections::TRendererNotes* notes, TNumberWalkRecorder* recorder,
                                         TLiteralText* literals) {
  if (!std::isfinite(x)) {
    adaptive = TAdaptativeFormats::Create();
    return u"#NUM!";
  }
  TNumberRenderContext ctx{section, upper, x, dates1904, TWorkingFormatSettings(MachineSettings()), {}};
  ctx.HasDate = hasDate;
  ctx.HasTime = hasTime;
  NumberPart numberPart(ctx);
  TLiteralText* ranges = recorder ? recorder->Literals() : literals;
  bool zeroFlag = true;
  bool textFlag = false;
  const int n = Length(section);
  int position = CheckColor(hooks, section, colour);
  // Built once the number step has found no placeholder ahead: most
  // sections never need it, as their first number step takes the rest.
  // Kept in notes for the section's next value.
  std::vector<bool> ownPlaceholdersAhead;
  std::vector<bool>& placeholdersAhead = notes ? notes->PlaceholdersAhead : ownPlaceholdersAhead;
  auto finish = [&](UString text) {
    hasDate = ctx.HasDate;
    hasTime = ctx.HasTime;
    bool minus = x < 0 && !NeedsToAvoidNegSign(impliedSign, dates1904, ctx.HasDate, zeroFlag, textFlag, ctx.HasTime);
    return FixNegSign(minus, std::move(text), adaptive);
  };
  // A value that is no date shows the overflow text alone, without a sign.
  auto overflow = [&]() {
    if (ranges) ranges->Discard();
    adaptive = TAdaptativeFormats::Create();
    hasDate = ctx.HasDate;
    hasTime = ctx.HasTime;
    return OverflowText();
  };
  // The end of a bracket at i that writes nothing and that no hook takes
  // (see PlainBracketsInert), with the empty quotes right after it that the
  // pass takes as its literal; -1 for anything else.
  auto plainBracketEnd = [&](int i) -> int {
    if (i >= n || section[static_cast<size_t>(i)] != u'[') return -1;
    const TFormatBlock block = ReadFormatBlock(section, static_cast<size_t>(i), upper);
    if (!block.Closed || block.Kind == TBlockKind::Tag || block.Kind == TBlockKind::Elapsed) return -1;
    const size_t end = block.End;
    if (end < section.size() && section[end] == u'"') {
      const TFormatToken quotes = ReadFormatToken(section, end);
      if (quotes.Closed && quotes.Text.empty()) return static_cast<int>(quotes.End);
    }
    return static_cast<int>(end);
  };
  while (position < n) {
    // A pass at such a bracket followed by another only steps over it: the
    // literal, the date run, the number part and "@" all find a "[" there.
    // A row of them is passed at once, the last left to its pass. Where
    // such a row is left depends on the section alone, so the notes keep
    // it for the next value.
    // A date run right after an elapsed-hours bracket reads "mm" as
    // minutes: blocks passed over in between change nothing of that.
    const bool afterHours = position == ctx.HourBracketEnd;
    if (hooks.PlainBracketsInert && section[static_cast<size_t>(position)] == u'[') {
      int last = position;
      auto known = notes ? notes->BracketRows.find(position) : decltype(notes->BracketRows.find(position)){};
      if (notes && known != notes->BracketRows.end()) {
        last = known->second;
      } else {
        for (int end = plainBracketEnd(last); end >= 0 && end < n && plainBracketEnd(end) >= 0;
             end = plainBracketEnd(last))
          last = end;
        // A bracket that is a row by itself costs its pass anyway; only
        // longer rows are kept, fewer than a quarter of the section's
        // characters.
        if (notes && last != position) notes->BracketRows.emplace(position, last);
      }
      position = last;
    }
    const int start = position;
    if (notes) ++notes->Passes;
    ctx.HourBracketEnd = afterHours ? position : -1;
    // Tags, brackets and "@" are asked for only where they stand: a pass
    // over a row of literals costs the literal.
    auto at = [&](char16_t c) { return position < n && section[static_cast<size_t>(position)] == c; };
    if (at(u'[')) CheckRegionalSettings(hooks, section, ctx.Settings, position, ctx.Result, ranges);
    if (hooks.EllapsedTime && at(u'[') && hooks.EllapsedTime(ctx, position) && recorder) {
      recorder->DateOrTime();
      return {};  // a plan is made of no such walk: the rest is not read
    }
    if (ctx.Overflow) return overflow();
    // A "[" without "]" ends the walk with the plain number text.
    const bool blockAfterHours = position == ctx.HourBracketEnd;
    bool unterminated = at(u'[') && !CheckOptional(section, position, ctx.Result, ranges);
    if (blockAfterHours) ctx.HourBracketEnd = position;
    if (!unterminated) {
      CheckLiteral(section, position, ctx.Result, adaptive, ranges);
      // Where the date-run hook has found that no run holds a token, with
      // the flags as they are, it is not asked again.
      const int flags = (ctx.HasDate ? 1 : 0) | (ctx.HasTime ? 2 : 0);
      const bool noRun =
          flags == ctx.NoDateRunFlags && position >= ctx.NoDateRunFrom && position < ctx.NoDateRunTo;
      if (hooks.DateRun && position < n && !noRun && hooks.DateRun(ctx, position) && recorder) {
        recorder->DateOrTime();
        return {};
      }
      if (ctx.Overflow) return overflow();
      if (at(u'[')) {
        // A number part never starts at a bracket: the next pass reads it
        // first, as a locale tag, an elapsed time or a block passed over.
      } else if (!ctx.HasDate && !ctx.HasTime && position < n && !placeholdersAhead.empty() &&
                 !placeholdersAhead[static_cast<size_t>(position)]) {
        zeroFlag = true;  // what the number scan would find: no placeholder ahead
      } else if (!ctx.HasDate && !ctx.HasTime) {
        const int before = position;
        const size_t written = ctx.Result.size();
        const bool zeroBefore = zeroFlag;
        // A walk being recorded keeps the number part it prepared for its
        // plan.
        numberPart.CheckNumber(section, x, position, ctx.Result, adaptive, zeroFlag,
                               recorder ? recorder->Pending() : nullptr);
        if (recorder && position != before && !ctx.NumError)
          recorder->Number(written, ctx.Result.size(), ctx.Settings.Get(), zeroBefore);
        if (position == before && position < n && placeholdersAhead.empty())
          placeholdersAhead = PlaceholdersAhead(section);
        if (ctx.NumError) {
          if (ranges) ranges->Discard();
          adaptive = TAdaptativeFormats::Create();
          hasDate = ctx.HasDate;
          hasTime = ctx.HasTime;
          return u"#NUM!";
        }
      }
      if (at(u'@')) {
        const size_t written = ctx.Result.size();
        CheckText(x, section, position, ctx.Result, textFlag);
        if (recorder) recorder->Text(written, ctx.Result.size());
      }
    }
    if (unterminated) zeroFlag = false;  // the number text written is the whole value
    if (position == start || unterminated) {
      UString plain;
      AppendFloatToStr(std::fabs(x), ctx.Settings.Get(), plain);
      if (!unterminated && StartsText(u"general", section.substr(static_cast<size_t>(position)))) {
        const size_t written = ctx.Result.size();
        ctx.Result += plain;
        if (recorder) recorder->General(written, ctx.Result.size(), ctx.Settings.Get());
        zeroFlag = false;
        position += 7;
        continue;
      }
      adaptive = TAdaptativeFormats::Create();
      if (ranges) ranges->Discard();
      if (recorder) recorder->PlainEnding(ctx.Settings.Get(), zeroFlag, textFlag);
      return finish(std::move(plain));
    }
  }
  if (recorder) recorder->End(zeroFlag, textFlag);
  return finish(std::move(ctx.Result));
}

UString TDzdNumberRenderer::FormatGeneral(double x) {
  if (!std::isfinite(x)) return u"#NUM!";
  double a = std::fabs(x);
  int precision = a < 1e10 ? 10 : (a < 1e11 ? 11 : 6);
  return DzdMath::FloatToStrGeneral(x, precision, precision, MachineSettings());
}

UString TDzdNumberRenderer::FormatNumberValue(const TFormatSections& sections, double x,
                                              const TNumberFormatHooks& hooks, bool dates1904, TUIColor& colour,
                                              bool& hasDate, bool& hasTime, TAdaptativeFormats& adaptive) {
  if (!std::isfinite(x)) return u"#NUM!";
  if (sections.Format().empty()) return FormatGeneral(x);
  TSectionChoice choice = sections.GetSection(x);
  if (!choice.Found) return OverflowText();
  if (choice.General) return FormatGeneral(x);
  UString text;
  if (hooks.SystemDateTime && hooks.SystemDateTime(choice.Text, x, dates1904, hasDate, hasTime, text)) return text;
  return FormatNumber(hooks, choice.ImpliedSign, choice.Text, sections.UpperText(choice.Slot), x, dates1904, colour,
                      hasDate, hasTime, adaptive, &sections.RendererNotes(choice.Slot));
}

void TTextLayout::AppendTo(UStringView text, UString& out) const {
  const int64_t length = Length(static_cast<int64_t>(text.size()));
  out.reserve(out.size() + static_cast<size_t>(length));
  const UStringView literals(Literals);
  size_t from = 0;
  for (const size_t at : At) {
    out.append(literals.substr(from, at - from));
    out.append(text);
    from = at;
  }
  out.append(literals.substr(from));
}

UString TDzdNumberRenderer::FormatTextValue(const TFormatSections& sections, UStringView text,
                                            const TNumberFormatHooks& hooks, TUIColor& colour,
                                            TAdaptativeFormats& adaptive) {
  UString result;
  LayOutText(sections, hooks, colour, adaptive, text.size()).AppendTo(text, result);
  return result;
}

TTextLayout TDzdNumberRenderer::LayOutText(const TFormatSections& sections, const TNumberFormatHooks& hooks,
                                           TUIColor& colour, TAdaptativeFormats& adaptive, size_t textChars) {
  if (sections.Count() < 4) {
    // Only a section that is nothing but a colour (or a colour and
    // "General") colours a text it does not format.
    const UStringView first = sections.Section(0).Text;
    TUIColor found;
    int after = CheckColor(hooks, first, found);
    if (after > 0) {
      UStringView rest = UStringView(first).substr(static_cast<size_t>(after));
      if (rest.empty() || SameText(rest, u"General")) colour = found;
    }
    return TTextLayout::Whole();
  }
  const UStringView section = sections.Section(3).Text;
  const int n = Length(section);
  TTextLayout layout;
  UString& literals = layout.Literals;
  // The record of "*" and "_" takes positions in the rendering, where the
  // copies of the text so far stand before the literal.
  TAdaptativeFormats shifted;
  auto literal = [&](int& position) {
    shifted = TAdaptativeFormats::Create();
    CheckLiteral(section, position, literals, shifted);
    adaptive.Mix(shifted, static_cast<int>(layout.At.size() * textChars));
  };
  int position = CheckColor(hooks, section, colour);
  while (position < n) {
    const int start = position;
    const char16_t c = section[static_cast<size_t>(position)];
    if (c == u'[') {
      if (!CheckOptional(section, position, literals)) position = start;
    } else if (c == u'@') {
      layout.At.push_back(literals.size());
      ++position;
    } else {
      literal(position);
    }
    if (position == start) {
      adaptive = TAdaptativeFormats::Create();
      return TTextLayout::Whole();
    }
  }
  return layout;
}

}  // namespace kestrow

namespace kestrow {

bool AppendGeneral15(double a, char16_t decimalSeparator, UString& out) {
  if (a == 0) {
    out += u'0';
    return true;
  }
  if (!std::isnormal(a) || a < 0) return false;
  // The shortest digits that read back as a: with 15 or fewer they are also
  // the digits rounded to 15 (see Decimal15).
  char buf[48];
  const std::to_chars_result res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  char digits[24];
  int count = 0;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (count == 16) return false;
    digits[count++] = *p;
  }
  if (count > 15 || p >= res.ptr) return false;
  ++p;
  const bool negativeExponent = p < res.ptr && *p == '-';
  if (p < res.ptr && (*p == '+' || *p == '-')) ++p;
  int x10 = 0;
  for (; p < res.ptr; ++p) x10 = x10 * 10 + (*p - '0');
  if (negativeExponent) x10 = -x10;
  while (count > 1 && digits[count - 1] == '0') --count;
  const int e = x10 + 1;  // a = 0.digits x 10^e
  if (e < -3 || e > 15) return false;
  auto put = [&out](const char* from, int n) {
    for (int i = 0; i < n; ++i) out += static_cast<char16_t>(from[i]);
  };
  if (e <= 0) {
    out += u'0';
    out += decimalSeparator;
    out.append(static_cast<size_t>(-e), u'0');
    put(digits, count);
  } else if (count <= e) {
    put(digits, count);
    out.append(static_cast<size_t>(e - count), u'0');
  } else {
    put(digits, e);
    out += decimalSeparator;
    put(digits + e, count - e);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Prepared sections

namespace {

// One step of a prepared walk. A literal's text and padding record lie in
// the road's literal text, so a step holds no room of its own.
struct TWalkStep {
  enum class TKind : uint8_t {
    Literal,  // Literals[From, To), with its fill at Fill
    Number,   // the plan's number part, to the end of the section
    Text,     // "@": the plain text of the signed value
    General,  // the word "General": the plain text of |value|
    Plain,    // the whole rendering is the plain text of |value|
  };
  TKind Kind = TKind::Literal;
  char16_t ThousandSeparator = u',';  // Number: the separator in force there
  // General and Plain: the decimal separator in force there, all the plain
  // text of a number reads of the settings.
  char16_t DecimalSeparator = u'.';
  int Fill = -1;  // the fill position within the literal; -1 for none
  uint32_t From = 0;
  uint32_t To = 0;
};

// What a plan of the commonest shapes ("#,##0.00", "0", "0.0%") reads: a
// number part of only "0"/"#" integer places, the point and "0" decimals,
// with nothing that pads, written digit by digit instead of through a
// template.
struct TPlainRoad {
  UString Prefix;              // the currency text and the literal before the number part
  UString IntegerPlaces;       // "0" or "#" per integer place, left to right
  std::vector<int> NextZeroPlace;  // from each integer place, the next "0" place; the count when none
  int Decimals = 0;
  int PercentSigns = 0;        // each "%" multiplies by 100
  int ScalingCommas = 0;       // commas after the last place, each dividing by 1000
  char16_t Point = 0;          // the decimal separator; 0 without a point
  char16_t ThousandSeparator = u',';
  bool Grouping = false;       // a comma before the last place
};

// The section a plan's literals and number part are read in: the caller's,
// kept in place for the plan's life, or a copy of the plan's own.
struct TSectionText {
  UStringView View;
  std::unique_ptr<const UString> Own;
  void Keep(UStringView section, bool kept) {
    if (kept) {
      View = section;
    } else {
      Own = std::make_unique<const UString>(section);
      View = *Own;
    }
  }
};

// What a plan of any other section without date and time tokens reads: the
// walk worked out once, its literals written whole and its value slots
// filled per value.
struct TWalkRoad {
  std::vector<TWalkStep> Steps;
  // The text of the literal steps, one after the other, as ranges of the
  // section; none for a road of value slots alone (most of them are a
  // number part alone).
  std::unique_ptr<const TLiteralText> Literals;
  TSectionText Section;
  std::unique_ptr<TPreparedNumber> Number;  // the number part, if the walk met one
  bool ZeroFlag = true;        // the sign rule's zero flag before the number part
  bool TextFlag = false;       // an "@" was met
};

// A plain number part digit by digit: integer places from the highest
// power down, a separator after each third power where a digit or "0"
// stands, then the point and every decimal place; false when the number
// shows no digit but zeros.
bool RenderPlain(const TPlainRoad& d, const TPartNumber& value, UString& out, int64_t& steps);
// The plain road of a number part (of section), when it is plain.
bool DetectPlainTemplate(const NumberTemplate& t, UStringView section, TPlainRoad& d);

// The plans of the roads, each holding only what its road reads.
struct TGeneralPlan final : TNumberSectionPlan {
  explicit TGeneralPlan(const FormatSettings& machine) : TNumberSectionPlan(TRoad::General, machine) {}
};

struct TPlainPlan final : TNumberSectionPlan {
  TPlainPlan(const FormatSettings& machine, TPlainRoad road)
      : TNumberSectionPlan(TRoad::Plain, machine), Road(std::move(road)) {}
  TPlainRoad Road;
};

// A section that is its number part alone, written from its first
// character (the commonest road of a long section): the number part is
// the plan, without a walk around it.
struct TNumberPlan final : TNumberSectionPlan {
  TNumberPlan(const FormatSettings& machine, TPreparedNumber number, char16_t thousandSeparator, bool zeroFlag)
      : TNumberSectionPlan(TRoad::Number, machine),
        Number(std::move(number)),
        ThousandSeparator(thousandSeparator),
        ZeroFlag(zeroFlag) {}
  TPreparedNumber Number;
  TSectionText Section;
  char16_t ThousandSeparator;
  bool ZeroFlag;  // the sign rule's zero flag before the number part
};

struct TWalkPlan final : TNumberSectionPlan {
  TWalkPlan(const FormatSettings& machine, TWalkRoad road)
      : TNumberSectionPlan(TRoad::Walk, machine), Road(std::move(road)) {}
  TWalkRoad Road;
};

bool BuildPlain(const TNumberFormatHooks& hooks, UStringView section, UStringView upper,
                const FormatSettings& machine, TPlainRoad& plain);
bool RecordWalk(const TNumberFormatHooks& hooks, UStringView section, UStringView upper, TWalkRoad& road,
                TUIColor& colour);
bool RenderWalk(const TWalkRoad& road, const FormatSettings& machine, bool impliedSign, double x, UString& text,
                TAdaptativeFormats& adaptive, int64_t& steps);

}  // namespace

TNumberSectionPlan::~TNumberSectionPlan() = default;

namespace {

// The characters a prepared decimal section may hold after its tag: digit
// placeholders, the point, commas, percent, "_" and a few literals. No
// letter, so no date run; no "[", quote, escape, fill, "/", digit or "E",
// so the walk takes one literal at most and then the number part to the
// end.
bool PlainNumberCharacter(char16_t c) {
  switch (c) {
    case u'0': case u'#': case u'?': case u'.': case u',': case u'%': case u'_':
    case u' ': case u'$': case u'(': case u')': case u'-': case u'+':
      return true;
    default:
      // Symbols beyond ASCII such as "€", but no surrogate halves and
      // nothing that upper-cases into a letter.
      return c >= 0x00A0 && !(c >= 0xD800 && c <= 0xDFFF);
  }
}

}  // namespace

std::unique_ptr<TNumberSectionPlan> TNumberSectionPlan::Build(const TNumberFormatHooks& hooks, UStringView section,
                                                              UStringView upper, const FormatSettings& machine,
                                                              bool sectionKept) {
  const int n = Length(section);
  if (n == 0 || (!upper.empty() && upper.size() != section.size())) return nullptr;
  if (upper == u"GENERAL") return std::make_unique<TGeneralPlan>(machine);
  TPlainRoad plain;
  if (BuildPlain(hooks, section, upper, machine, plain)) return std::make_unique<TPlainPlan>(machine, std::move(plain));
  TWalkRoad road;
  TUIColor colour;
  if (!RecordWalk(hooks, section, upper, road, colour)) return nullptr;
  std::unique_ptr<TNumberSectionPlan> plan;
  TSectionText* text = nullptr;
  if (road.Steps.size() == 1 && road.Steps[0].Kind == TWalkStep::TKind::Number && road.Number && !road.Literals &&
      !road.TextFlag) {
    auto number = std::make_unique<TNumberPlan>(machine, std::move(*road.Number), road.Steps[0].ThousandSeparator,
                                                road.ZeroFlag);
    text = &number->Section;
    plan = std::move(number);
  } else {
    auto walk = std::make_unique<TWalkPlan>(machine, std::move(road));
    text = &walk->Road.Section;
    plan = std::move(walk);
  }
  // The literals and the number part are ranges of the section: read
  // where the caller keeps it, or in a copy of the plan's own.
  text->Keep(section, sectionKept);
  plan->FColour = colour;
  return plan;
}

namespace {

bool BuildPlain(const TNumberFormatHooks& hooks, UStringView section, UStringView upper,
                const FormatSettings& machine, TPlainRoad& plain) {
  const int n = Length(section);
  // "[$-" anywhere, even inside a currency text, may be a system date or
  // time tag, which the frame renders instead of the section.
  if (section.find(u"[$-") != UStringView::npos) return false;
  TNumberRenderContext ctx{section, upper, 0, false, TWorkingFormatSettings(machine), {}};
  int position = 0;
  if (section[0] == u'[') {
    // Only a currency tag.
    if (!TDzdNumberRenderer::CheckRegionalSettings(hooks, section, ctx.Settings, position, plain.Prefix))
      return false;
  }
  for (int i = position; i < n; ++i) {
    const char16_t c = section[static_cast<size_t>(i)];
    if (!PlainNumberCharacter(c) || (!upper.empty() && upper[static_cast<size_t>(i)] != c)) return false;
    // A padding mark with a character to pad the width of, in the literal
    // or in the number part: a plain number part has nothing that pads,
    // known before anything is scanned.
    if (c == u'_' && !ReadFormatToken(section, static_cast<size_t>(i)).Text.empty()) return false;
  }
  if (position >= n) return false;
  // The first pass of the walk: one literal, then the number part.
  TAdaptativeFormats prefixAdaptive;
  TDzdNumberRenderer::CheckLiteral(section, position, plain.Prefix, prefixAdaptive);
  if (position >= n) return false;
  if (prefixAdaptive.FillPosition >= 0 || !prefixAdaptive.Separators.empty()) return false;
  NumberPart part(ctx);
  NumberTemplate t;
  TFraction fraction(section, position);
  if (!part.ScanFormat(TScanText::Of(section, position), section, t, fraction) || fraction.Get_HasDiv() ||
      t.exponentPosition >= 0)
    return false;
  plain.ThousandSeparator = ctx.Settings.Get().ThousandSeparator;
  return DetectPlainTemplate(t, section, plain);
}

bool DetectPlainTemplate(const NumberTemplate& t, UStringView section, TPlainRoad& d) {
  const int count = t.mantissa.Get_Count();
  const int integers = t.mantissa.IntegerCount;
  if (count == 0 || integers < 0 || integers > count || t.exponentPosition >= 0) return false;
  if (t.exponent.Get_Count() != 0 || t.fillPosition >= 0) return false;
  const bool point = t.mantissa.PointPosition >= 0;
  // Nothing but the places and the point: no padding, no literal.
  if (t.Length() != count + (point ? 1 : 0)) return false;
  if (point && t.mantissa.PointPosition != integers) return false;
  TLiteralText::TReader text(t.text, section);
  for (int k = 0; k < count; ++k) {
    const int expected = k < integers ? k : k + 1;
    if (static_cast<int>(t.mantissa.Get_Item(k)) != expected) return false;
    const char16_t c = text.At(static_cast<size_t>(expected));
    if (c != u'0' && (c != u'#' || k >= integers)) return false;
  }
  const char16_t pointChar = point ? text.At(static_cast<size_t>(integers)) : char16_t(0);
  if (pointChar == u'0' || pointChar == u'#') return false;
  d.IntegerPlaces.clear();
  TLiteralText::TReader(t.text, section).Append(0, static_cast<size_t>(integers), d.IntegerPlaces);
  d.NextZeroPlace.assign(static_cast<size_t>(integers) + 1, integers);
  for (int i = integers - 1; i >= 0; --i)
    d.NextZeroPlace[static_cast<size_t>(i)] =
        d.IntegerPlaces[static_cast<size_t>(i)] == u'0' ? i : d.NextZeroPlace[static_cast<size_t>(i) + 1];
  d.Decimals = count - integers;
  d.Point = pointChar;
  d.PercentSigns = t.percentSigns;
  TPreparedTemplate::ReadCommas(t, d.ScalingCommas, d.Grouping);
  return true;
}

bool RenderPlain(const TPlainRoad& d, const TPartNumber& value, UString& out, int64_t& steps) {
  DecimalDigits number = value.Digits(d.ScalingCommas);
  RoundAtDecimals(number, d.Decimals);
  const int places = static_cast<int>(d.IntegerPlaces.size());
  const int exponent = number.IsZero() ? 0 : number.exponent;
  const int n = static_cast<int>(number.digits.size());
  const char16_t separator = d.Grouping ? d.ThousandSeparator : char16_t(0);
  // A "#" above the number's digits shows nothing: from one, the next
  // place that writes is the next "0" place or the number's highest digit.
  auto nextWriting = [&](int place) {
    const int zero = d.NextZeroPlace[static_cast<size_t>(places - 1 - place)];
    return std::max(zero < places ? places - 1 - zero : -1, exponent - 1);
  };
  int p = std::max(exponent, places) - 1;
  if (p >= exponent) p = nextWriting(p);
  steps = 0;
  while (p >= 0) {
    ++steps;
    if (p < exponent) {
      const int j = exponent - 1 - p;
      out += j < n ? static_cast<char16_t>(number.digits[static_cast<size_t>(j)]) : u'0';
    } else if (d.IntegerPlaces[static_cast<size_t>(places - 1 - p)] == u'0') {
      out += u'0';
    } else {
      p = nextWriting(p);
      continue;
    }
    if (separator != 0 && p > 0 && p % 3 == 0) out += separator;
    --p;
  }
  if (d.Point != 0) {
    out += d.Point;
    for (int k = 1; k <= d.Decimals; ++k) {
      const int j = exponent - 1 + k;
      out += j >= 0 && j < n ? static_cast<char16_t>(number.digits[static_cast<size_t>(j)]) : u'0';
    }
    steps += d.Decimals;
  }
  return !number.IsZero();
}

}  // namespace

TLiteralText* TNumberWalkRecorder::Literals() { return &FLiterals; }

void TNumberWalkRecorder::Push(int kind, size_t before, size_t after) {
  FRoad.Steps.emplace_back();
  FRoad.Steps.back().Kind = static_cast<TWalkStep::TKind>(kind);
  // The literals after the slot are a piece of their own.
  FLiterals.Break();
  FMarks.push_back(TMark{before, after, FLiterals.Length()});
}

void TNumberWalkRecorder::Number(size_t before, size_t after, const FormatSettings& inForce, bool zeroFlag) {
  Push(static_cast<int>(TWalkStep::TKind::Number), before, after);
  FRoad.Steps.back().ThousandSeparator = inForce.ThousandSeparator;
  // The number part runs to the end of the section, so the plan keeps one;
  // a second one would leave the section to the walk.
  if (FRoad.Number || !FPending) FSecondNumber = true;
  FRoad.Number = std::move(FPending);
  // The value's sign rule starts from the flag before it.
  FRoad.ZeroFlag = zeroFlag;
  FNumber = true;
}

void TNumberWalkRecorder::Text(size_t before, size_t after) {
  Push(static_cast<int>(TWalkStep::TKind::Text), before, after);
}

void TNumberWalkRecorder::General(size_t before, size_t after, const FormatSettings& inForce) {
  Push(static_cast<int>(TWalkStep::TKind::General), before, after);
  FRoad.Steps.back().DecimalSeparator = inForce.DecimalSeparator;
}

void TNumberWalkRecorder::PlainEnding(const FormatSettings& inForce, bool zeroFlag, bool textFlag) {
  // The steps so far, and what they kept, give way to the plain text.
  FRoad.Steps.clear();
  FLiterals = TLiteralText();
  FRoad.Number.reset();
  FSecondNumber = false;
  FMarks.clear();
  FRoad.Steps.emplace_back();
  FRoad.Steps.back().Kind = TWalkStep::TKind::Plain;
  FRoad.Steps.back().DecimalSeparator = inForce.DecimalSeparator;
  FRoad.ZeroFlag = zeroFlag;
  FRoad.TextFlag = textFlag;
  FEnded = FPlain = true;
}

void TNumberWalkRecorder::End(bool zeroFlag, bool textFlag) {
  if (!FNumber) FRoad.ZeroFlag = zeroFlag;
  FRoad.TextFlag = textFlag;
  FEnded = true;
}

bool TNumberWalkRecorder::Cut(const UString& text, const TAdaptativeFormats& adaptive, UStringView section) {
  if (!FEnded || FDateOrTime || FSecondNumber) return false;
  if (FPlain) return true;
  // The pieces of literals between the slots; what lies in a slot is the
  // slot's own writing, made again per value. The walk wrote its literals
  // as it noted them, so each piece is as long as the text between its
  // slots; the fill, where a literal wrote it, is placed in its piece.
  const std::vector<TWalkStep> slots = std::move(FRoad.Steps);
  std::vector<TWalkStep> steps;
  steps.reserve(slots.size() * 2 + 1);
  FLiterals.Finish(section);
  size_t from = 0;
  size_t literalsFrom = 0;
  bool fillPlaced = adaptive.FillPosition < 0;
  auto piece = [&](size_t to, size_t literalsTo) {
    if (to < from || literalsTo < literalsFrom || to - from != literalsTo - literalsFrom) return false;
    TWalkStep literal;
    literal.From = static_cast<uint32_t>(literalsFrom);
    literal.To = static_cast<uint32_t>(literalsTo);
    const auto fill = static_cast<size_t>(adaptive.FillPosition);
    if (!fillPlaced && fill < to) {
      if (fill >= from) literal.Fill = static_cast<int>(fill - from);
      fillPlaced = true;
    }
    if (literal.To > literal.From || literal.Fill >= 0) steps.push_back(literal);
    return true;
  };
  for (size_t k = 0; k < slots.size(); ++k) {
    const TMark& mark = FMarks[k];
    if (mark.After < mark.Before || mark.After > text.size() || !piece(mark.Before, mark.Literals)) return false;
    steps.push_back(slots[k]);
    from = mark.After;
    literalsFrom = mark.Literals;
  }
  if (!piece(text.size(), FLiterals.Length())) return false;
  // Kept for the plan's life: no room beyond its steps and literals.
  FRoad.Steps.assign(steps.begin(), steps.end());
  if (!FLiterals.Empty()) {
    FLiterals.Fit();
    FRoad.Literals = std::make_unique<const TLiteralText>(std::move(FLiterals));
  }
  return true;
}

namespace {

bool RecordWalk(const TNumberFormatHooks& hooks, UStringView section, UStringView upper, TWalkRoad& road,
                TUIColor& colour) {
  if (section.find(u"[$-") != UStringView::npos) {
    if (!hooks.SystemDateTime) return false;
    bool hasDate = false, hasTime = false;
    UString text;
    if (hooks.SystemDateTime(section, 1, false, hasDate, hasTime, text)) return false;
  }
  // One walk of a probe value, its value slots noted. Whether a date run or
  // an elapsed-time bracket finds a token depends on the section alone
  // (only what they write depends on the value): a section where one of
  // them finds a token is left to the walk. Zero is a value every number
  // part can write.
  TNumberWalkRecorder recorder(road);
  bool hasDate = false, hasTime = false;
  // The padding its literals record lies in their ranges: the walk records
  // only its fill.
  TAdaptativeFormats adaptive = TAdaptativeFormats::Create();
  adaptive.Dropped = true;
  const UString text = TDzdNumberRenderer::FormatNumber(hooks, false, section, upper, 0.0, false, colour, hasDate,
                                                        hasTime, adaptive, nullptr, &recorder);
  return !hasDate && !hasTime && recorder.Cut(text, adaptive, section);
}

bool RenderWalk(const TWalkRoad& road, const FormatSettings& machine, bool impliedSign, double x, UString& text,
                TAdaptativeFormats& adaptive, int64_t& steps) {
  const UStringView section = road.Section.View;
  text.clear();
  adaptive.FillPosition = -1;
  adaptive.Separators.clear();
  bool zeroFlag = road.ZeroFlag;
  steps = 0;
  // A road of literal steps has their text.
  std::optional<TLiteralText::TReader> literals;
  if (road.Literals) literals.emplace(*road.Literals, section);
  for (const TWalkStep& step : road.Steps) {
    ++steps;
    switch (step.Kind) {
      case TWalkStep::TKind::Literal:
        if (step.Fill >= 0 && adaptive.FillPosition < 0) adaptive.FillPosition = static_cast<int>(text.size()) + step.Fill;
        steps += literals->Append(step.From, step.To, text, &adaptive);
        break;
      case TWalkStep::TKind::Number:
        if (!road.Number->Render(section, x, step.ThousandSeparator, text, adaptive, false, zeroFlag, steps)) {
          // A number the section cannot write: the whole text, unsigned.
          text = u"#NUM!";
          adaptive.FillPosition = -1;
          adaptive.Separators.clear();
          return true;
        }
        break;
      case TWalkStep::TKind::Text:
        AppendFloatToStr(x, machine, text);
        break;
      case TWalkStep::TKind::General:
        AppendFloatToStr(std::fabs(x), step.DecimalSeparator, machine, text);
        break;
      case TWalkStep::TKind::Plain:
        text.clear();
        AppendFloatToStr(std::fabs(x), step.DecimalSeparator, machine, text);
        adaptive.FillPosition = -1;
        adaptive.Separators.clear();
        break;
    }
  }
  if (x < 0 && !impliedSign && !road.TextFlag && !zeroFlag) {
    adaptive.InsertedPosition(0);
    text.insert(text.begin(), u'-');
  }
  return true;
}

}  // namespace

bool TNumberSectionPlan::Render(bool impliedSign, double x, UString& text, TAdaptativeFormats& adaptive,
                                int64_t* steps) const {
  if (!std::isfinite(x)) return false;
  int64_t unused = 0;
  int64_t& taken = steps ? *steps : unused;
  switch (FRoad) {
    case TRoad::General:
      text.clear();
      if (x < 0 && !impliedSign) text += u'-';
      AppendFloatToStr(std::fabs(x), *FSettings, text);
      adaptive = TAdaptativeFormats::Create();
      taken = 1;
      return true;
    case TRoad::Plain: {
      const TPlainRoad& plain = static_cast<const TPlainPlan*>(this)->Road;
      TPartNumber number(x);
      if (!number.Scale(plain.PercentSigns)) return false;
      text = plain.Prefix;
      adaptive.FillPosition = -1;
      adaptive.Separators.clear();
      if (RenderPlain(plain, number, text, taken) && x < 0 && !impliedSign) text.insert(text.begin(), u'-');
      return true;
    }
    case TRoad::Number: {
      // The walk of its one step (RenderWalk).
      const TNumberPlan& plan = *static_cast<const TNumberPlan*>(this);
      text.clear();
      adaptive.FillPosition = -1;
      adaptive.Separators.clear();
      bool zeroFlag = plan.ZeroFlag;
      taken = 1;
      if (!plan.Number.Render(plan.Section.View, x, plan.ThousandSeparator, text, adaptive, false, zeroFlag, taken)) {
        text = u"#NUM!";
        adaptive.FillPosition = -1;
        adaptive.Separators.clear();
        return true;
      }
      if (x < 0 && !impliedSign && !zeroFlag) {
        adaptive.InsertedPosition(0);
        text.insert(text.begin(), u'-');
      }
      return true;
    }
    case TRoad::Walk:
      break;
  }
  return RenderWalk(static_cast<const TWalkPlan*>(this)->Road, *FSettings, impliedSign, x, text, adaptive, taken);
}

}  // namespace kestrow
