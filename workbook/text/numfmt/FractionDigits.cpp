/*
 * Works out the integer part, numerator and denominator a fraction format shows for a value, and
 * records where a fraction format's pieces and a rendered text's padding characters stand.
 * MathUtils holds the arithmetic: CalcFraction searches denominators up to a limit by continued
 * fractions, while RoundedProduct and WholeValue handle denominators too long for a double by
 * multiplying decimal digit strings exactly. TFraction is fed positions by a left-to-right scan
 * (AddToNum, AddToDen, DoDiv, SetFixedDen), then cuts its section into pieces and gives a TShape
 * whose Parts picks one of three ways to split a value. TAdaptativeFormats keeps its fill position
 * and sorted separators in step as text is inserted, removed or appended.
 */
#include "workbook/text/numfmt/FractionDigits.h"

#include "workbook/core/RuntimeErrors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrow {

// Each round takes the next partial quotient q of what is left and forms the next convergent from
// the two before it, seeded 1/0 and 0/1; the last convergent whose denominator fits is kept. For
// 0.375 with maxDen 9 the convergents run 0/1, 1/2, 1/3, 3/8 and 3/8 comes back; with maxDen 7 the
// walk stops at 1/3. With maxDen below 1 the first round breaks and the seeds 1 and 0 come back.
void MathUtils::CalcFraction(bool hasIntegerPart, double& numerator, double& denominator, double x, double maxDen,
                             double& integerPart) {
  double a = std::fabs(x);
  integerPart = 0;
  if (hasIntegerPart) {
    // The split is on |x|: -2.25 gives 2 here, negated to -2 at the end, with 1/4 as the fraction.
    integerPart = std::floor(a);
    a -= integerPart;
  }
  double curNum = 1, curDen = 0, prevNum = 0, prevDen = 1;
  double dividend = a, divisor = 1;
  // Denominators grow at least like the Fibonacci numbers, so the loop is
  // bounded by about log(maxDen) / log(1.618) rounds; the round limit only
  // guards against a value that is not finite.
  for (int round = 0; round < 2000; ++round) {
    double quotient = dividend / divisor;
    double q = std::floor(quotient);
    // What is left of dividend after q whole divisors; it becomes the next divisor, as in Euclid's
    // algorithm on real numbers.
    double remainder = (quotient - q) * divisor;
    double nextDen = curDen * q + prevDen;
    // Written as a negated test so that a NaN denominator also ends the walk.
    if (!(nextDen <= maxDen)) break;
    double nextNum = curNum * q + prevNum;
    prevNum = curNum;
    prevDen = curDen;
    curNum = nextNum;
    curDen = nextDen;
    // A remainder of exactly zero means the last convergent equals a, so no further round is
    // needed.
    if (remainder == 0) break;
    dividend = divisor;
    divisor = remainder;
  }
  numerator = curNum;
  denominator = curDen;
  if (x < 0) {
    if (hasIntegerPart)
      integerPart = -integerPart;
    else
      numerator = -numerator;
  }
}

namespace {

constexpr uint64_t kLimbBase = 1000000000;  // nine decimal digits a limb

// The limbs of a whole number's digits, the lowest first.
std::vector<uint32_t> Limbs(std::string_view digits) {
  std::vector<uint32_t> limbs;
  limbs.reserve(digits.size() / 9 + 1);
  // Nine-digit groups are cut from the right, so only the highest limb can be short: "12345678901"
  // gives 345678901, then 12.
  for (size_t end = digits.size(); end > 0;) {
    const size_t from = end > 9 ? end - 9 : 0;
    uint32_t limb = 0;
    // Every character is taken as a decimal digit; nine digits stay below 10^9 and fit a uint32_t.
    for (size_t i = from; i < end; ++i) limb = limb * 10 + static_cast<uint32_t>(digits[i] - '0');
    limbs.push_back(limb);
    end = from;
  }
  return limbs;
}

}  // namespace

std::string MathUtils::RoundedProduct(double a, std::string_view whole) {
  // Zero, negative, NaN or infinite a, and an empty whole, all give the empty text that stands for
  // zero.
  if (!(a > 0) || !std::isfinite(a) || whole.empty()) return {};
  // a = d.ddd x 10^exponent: 767 significant digits write any double
  // exactly.
  char text[800];
  // Scientific form puts one digit before the point, so the exponent read below belongs to the
  // leading digit.
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, a, std::chars_format::scientific, 766);
  std::string digits;
  digits.reserve(767);
  const char* p = text;
  // Keeps the mantissa's digits and skips its point; p stops on the 'e'.
  for (; p < written.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int exponent = 0;
  if (p < written.ptr) {
    ++p;
    // from_chars does not take a leading '+', so it is skipped here, while a '-' is read by
    // from_chars itself.
    if (p < written.ptr && *p == '+') ++p;
    std::from_chars(p, written.ptr, exponent);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // a < 10^(exponent + 1) and whole < 10^|whole|: a product below 0.1
  // rounds to zero, whatever the length of whole.
  const auto wholeDigits = static_cast<long long>(whole.size());
  // For a = 3e-5 and whole "999": -5 + 2 + 3 = 0, and the product, about 0.03, comes back empty.
  if (exponent + 2 + wholeDigits <= 0) return {};
  // a x whole = digits x whole / 10^drop.
  const long long drop = static_cast<long long>(digits.size()) - 1 - exponent;
  const std::vector<uint32_t> x = Limbs(digits);
  const std::vector<uint32_t> y = Limbs(whole);
  // Numbers of m and n limbs multiply to at most m + n limbs.
  std::vector<uint32_t> product(x.size() + y.size(), 0);
  for (size_t i = 0; i < x.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < y.size(); ++j) {
      // At most (10^9 - 1) + (10^9 - 1)^2 plus a carry below 10^9, well within uint64_t.
      const uint64_t cell = product[i + j] + static_cast<uint64_t>(x[i]) * y[j] + carry;
      product[i + j] = static_cast<uint32_t>(cell % kLimbBase);
      carry = cell / kLimbBase;
    }
    // This slot is still zero for row i: the rows before reached at most index i - 1 + y.size().
    product[i + y.size()] = static_cast<uint32_t>(carry);
  }
  while (product.size() > 1 && product.back() == 0) product.pop_back();
  std::string result;
  result.reserve(product.size() * 9 + static_cast<size_t>(std::max(0LL, -drop)));
  char limb[16];
  // The highest limb goes unpadded and each lower one is padded to nine digits, giving the
  // product's digits with no leading zeros.
  std::to_chars_result limbEnd = std::to_chars(limb, limb + sizeof limb, product.back());
  result.append(limb, limbEnd.ptr);
  for (size_t k = product.size() - 1; k-- > 0;) {
    limbEnd = std::to_chars(limb, limb + sizeof limb, product[k]);
    result.append(9 - static_cast<size_t>(limbEnd.ptr - limb), '0');
    result.append(limb, limbEnd.ptr);
  }
  // A drop of zero or less means the product is whole already and only needs its trailing zeros.
  if (drop <= 0) {
    result.append(static_cast<size_t>(-drop), '0');
    return result;
  }
  // The last drop digits go, rounding half to even: the kept part is at
  // least one digit, so that its parity is read.
  if (static_cast<long long>(result.size()) <= drop)
    result.insert(0, static_cast<size_t>(drop) + 1 - result.size(), '0');
  // The padding above keeps at least one digit before the dropped ones, so result[kept - 1] always
  // exists.
  const size_t kept = result.size() - static_cast<size_t>(drop);
  const char first = result[kept];
  bool up = first > '5';
  // A dropped part starting with 5 rounds up only when the last kept digit is odd or a later
  // dropped digit is nonzero: 1.5 x "1" ("15", drop 1) gives "2", while 0.5 x "1" is padded to
  // "05" and gives "0", then empty.
  if (first == '5') {
    up = (result[kept - 1] - '0') % 2 == 1;
    for (size_t i = kept + 1; i < result.size() && !up; ++i) up = result[i] != '0';
  }
  result.resize(kept);
  if (up) {
    // Carries through trailing nines: "199" becomes "200", and "99" becomes "100" by the inserted
    // leading 1.
    size_t i = kept;
    while (i > 0 && result[i - 1] == '9') result[--i] = '0';
    if (i > 0)
      ++result[i - 1];
    else
      result.insert(result.begin(), '1');
  }
  // Removes the zeros the padding left; an all-zero result becomes empty, the text for zero.
  const size_t lead = result.find_first_not_of('0');
  result.erase(0, lead == std::string::npos ? result.size() : lead);
  return result;
}

double MathUtils::WholeValue(std::string_view whole) {
  if (whole.empty()) return 0;
  double value = 0;
  const std::from_chars_result read = std::from_chars(whole.data(), whole.data() + whole.size(), value);
  // from_chars leaves value unchanged on overflow, so the infinity is set here.
  if (read.ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
  return value;
}

TFraction::TFraction(UStringView section, int startPosition) : FSection(section), FStart(startPosition) {}

// Only the last run counts as the numerator. For "# ?/?", with "#" at 0 and then a "?" at 2 whose
// previous is the space at 1, not the run's end at 0, the first run becomes the integer part and
// the numerator starts at 2.
void TFraction::AddToNum(int position, int previous) {
  if (FNumStart < 0) {
    FNumStart = position;
  } else if (previous != FNumEnd) {
    // A second run: the first one was the integer part.
    FHasIntegerPart = true;
    FNumStart = position;
  }
  FNumEnd = position;
}

// Only the first run of denominator placeholders sets the span and FDenDigits; later runs only set
// FHasDenPlaceholder. FDenDigits bounds the search through Get_MaxDen.
void TFraction::AddToDen(int position, int previous) {
  FHasDenPlaceholder = true;
  if (FDenStart < 0) {
    FDenStart = position;
    FDenEnd = position;
    FDenDigits = 1;
  } else if (previous == FDenEnd) {
    FDenEnd = position;
    ++FDenDigits;
  }
}

void TFraction::DoDiv(int position) {
  // Only the first "/" divides.
  if (FDivPos < 0) FDivPos = position;
}

// FHasDenPlaceholder stays as it is; Get_IsFixed reads FFixedDen alone.
void TFraction::SetFixedDen(double value, int firstPosition, int lastPosition) {
  FFixedDen = value;
  FDenStart = firstPosition;
  FDenEnd = lastPosition;
}

void TFraction::SetFixedDen(UStringView digits, int firstPosition, int lastPosition) {
  const int count = Length(digits);
  // Fifteen digits stay below 10^15, under 2^53, so the value built digit by digit is exact.
  if (count <= kMaxDenominatorDigits) {
    double value = 0;
    for (const char16_t c : digits) value = value * 10 + (c - u'0');
    SetFixedDen(value, firstPosition, lastPosition);
    return;
  }
  // Longer runs keep their digits, narrowed to char, for RoundedProduct; FFixedDen gets the
  // nearest double, infinity past the range.
  FLongDen.assign(digits.size(), '0');
  for (size_t i = 0; i < digits.size(); ++i) FLongDen[i] = static_cast<char>(digits[i]);
  SetFixedDen(MathUtils::WholeValue(FLongDen), firstPosition, lastPosition);
}

double TFraction::Get_MaxDen() const {
  int digits = FHasDenPlaceholder ? FDenDigits : 0;
  digits = std::clamp(digits, 0, kMaxDenominatorDigits);
  double result = 1;
  for (int i = 0; i < digits; ++i) result *= 10;
  return result - 1;
}

TFraction::TParts TFraction::TShape::Parts(double x) const {
  TParts parts;
  if (!LongDen.empty()) {
    // Worked on the digits as written: the numerator that makes the
    // fraction read back as x.
    parts.Denominator = FixedDen;
    double rest = x;
    if (HasIntegerPart) {
      parts.IntegerPart = std::floor(x);
      rest = x - parts.IntegerPart;  // exact
    }
    parts.WholeNumerator = MathUtils::RoundedProduct(std::fabs(rest), LongDen);
    // With the integer part split off, rest lies in [0, 1), so the numerator rounds to at most
    // LongDen; reaching it means the fraction rounded up to a whole one, which moves to the
    // integer part.
    if (HasIntegerPart && parts.WholeNumerator == LongDen) {
      parts.IntegerPart += 1;
      parts.WholeNumerator.clear();
    }
    parts.Numerator =
        parts.WholeNumerator.empty() ? 0 : std::copysign(MathUtils::WholeValue(parts.WholeNumerator), rest);
    return parts;
  }
  if (FixedDen > 0) {
    parts.Denominator = FixedDen;
    if (HasIntegerPart) {
      parts.IntegerPart = std::floor(x);
      // 2.99 over 8: 0.99 x 8 = 7.92 rounds to 8, so the carry below makes it 3 and 0/8.
      parts.Numerator = std::nearbyint((x - parts.IntegerPart) * FixedDen);  // ties to even
      if (parts.Numerator >= FixedDen) {
        parts.IntegerPart += 1;
        parts.Numerator -= FixedDen;
      }
    } else {
      parts.IntegerPart = 0;
      // The whole value goes into the numerator: 2.5 over 4 gives 10/4.
      parts.Numerator = std::nearbyint(x * FixedDen);
    }
    return parts;
  }
  // With no written denominator, the denominator is searched up to what the placeholders hold.
  MathUtils::CalcFraction(HasIntegerPart, parts.Numerator, parts.Denominator, x, MaxDen, parts.IntegerPart);
  return parts;
}

TFraction::TPiece TFraction::Piece(int from, int to, bool trailingHash) const {
  const int n = Length(FSection);
  // Both ends are clamped into [0, length]; an empty or reversed span becomes [0, 0] and keeps
  // only its trailing hash.
  from = std::clamp(from, 0, n);
  to = std::clamp(to, 0, n);
  if (to <= from) return {0, 0, trailingHash};
  return {from, to, trailingHash};
}

UString TFraction::Text(const TPiece& piece) const {
  UString text(FSection.substr(static_cast<size_t>(piece.From), static_cast<size_t>(piece.To - piece.From)));
  if (piece.TrailingHash) text += u'#';
  return text;
}

// From the section start up to the numerator's run, which with an integer part holds that part and
// what follows it; empty when no numerator placeholder was seen.
TFraction::TPiece TFraction::QuotPiece() const { return Piece(FStart, FNumStart < 0 ? FStart : FNumStart); }

TFraction::TPiece TFraction::NumPiece() const {
  // Without an integer part the piece starts at the section start, taking any literal before the
  // placeholders; it ends at the "/", or at the section end when there is none.
  int from = FHasIntegerPart && FNumStart >= 0 ? FNumStart : FStart;
  return Piece(from, FDivPos < 0 ? Length(FSection) : FDivPos);
}

TFraction::TPiece TFraction::DenPiece() const {
  // For "?/8" the span between the "/" at 1 and the digit at 2 is empty, so the text is just "#".
  if (Get_IsFixed()) return Piece(FDivPos + 1, FDenStart, true);
  if (!FHasDenPlaceholder) return {};
  // Up to and including the last placeholder of the denominator's first run.
  return Piece(FDivPos + 1, FDenEnd + 1);
}

TFraction::TPiece TFraction::LastPiece() const {
  // Nothing follows a denominator that was never placed; otherwise the piece starts after its last
  // placeholder or digit.
  if (FDenEnd < 0) return {};
  return Piece(FDenEnd + 1, Length(FSection));
}

UString TFraction::Get_FormatQuot() const { return Text(QuotPiece()); }
UString TFraction::Get_FormatNum() const { return Text(NumPiece()); }
UString TFraction::Get_FormatDen() const { return Text(DenPiece()); }
UString TFraction::Get_FormatLast() const { return Text(LastPiece()); }

void TDigitCollection::OutOfBounds() { throw ERangeError(u"Index out of bounds"); }

void TAdaptativeFormats::AddSeparator(UStringView chars, int position) {
  // A dropped record takes nothing.
  if (Dropped) return;
  // Mostly a separator after every one recorded: a text is recorded as it
  // is written, from its start to its end.
  if (Separators.empty() || Separators.back().Position < position) {
    Separators.push_back(TCharAndPos{position, UString(chars)});
    return;
  }
  // Separators are kept sorted, so a binary search finds the place.
  auto it = std::lower_bound(Separators.begin(), Separators.end(), position,
                             [](const TCharAndPos& s, int p) { return s.Position < p; });
  // A second separator at one position replaces the first, keeping positions unique.
  if (it != Separators.end() && it->Position == position) {
    it->Chars = UString(chars);
    return;
  }
  Separators.insert(it, TCharAndPos{position, UString(chars)});
}

void TAdaptativeFormats::InsertedPosition(int position, int count) {
  // A fill at or after the insertion point moves with it; -1 stays -1 for any position of 0 or
  // more.
  if (FillPosition >= position) FillPosition += count;
  for (auto& s : Separators)
    if (s.Position >= position) s.Position += count;
}

void TAdaptativeFormats::RemovedPosition(int position, int count) {
  // A fill inside the removed span [position, position + count) is gone; one after it moves back.
  if (FillPosition >= position) {
    if (FillPosition < position + count)
      FillPosition = -1;
    else
      FillPosition -= count;
  }
  // Walks from the end of the sorted list: separators past position move back by count, one
  // standing exactly at position is erased, and the walk stops there or at the first one before
  // position. With separators at 2, 5 and 9, removing one at 5 leaves 2 and 8.
  for (size_t i = Separators.size(); i-- > 0;) {
    TCharAndPos& s = Separators[i];
    if (s.Position == position) {
      Separators.erase(Separators.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
    if (s.Position < position) break;
    s.Position -= count;
  }
}

void TAdaptativeFormats::Mix(int fillPosition, std::span<const TCharAndPos> separators, int offset) {
  // A fill already recorded wins; the other's is taken, shifted by offset, only when none is set.
  // The fill is mixed even into a dropped record.
  if (FillPosition < 0 && fillPosition >= 0) FillPosition = fillPosition + offset;
  if (separators.empty() || Dropped) return;
  // A text appended after everything recorded: its separators, in order,
  // go after the others.
  if (Separators.empty() || Separators.back().Position < separators.front().Position + offset) {
    Separators.reserve(Separators.size() + separators.size());
    for (const auto& s : separators) Separators.push_back(TCharAndPos{s.Position + offset, s.Chars});
    return;
  }
  // Otherwise each goes through AddSeparator, which sorts it in and lets it replace one at the
  // same position.
  for (const auto& s : separators) AddSeparator(s.Chars, s.Position + offset);
}

}  // namespace kestrow
