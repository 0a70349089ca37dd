#include "workbook/text/numfmt/FractionDigits.h"

#include "workbook/core/RuntimeErrors.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

void MathUtils::CalcFraction(bool hasIntegerPart, double& numerator, double& denominator, double x, double maxDen,
                             double& integerPart) {
  double a = std::fabs(x);
  integerPart = 0;
  if (hasIntegerPart) {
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
    double remainder = (quotient - q) * divisor;
    double nextDen = curDen * q + prevDen;
    if (!(nextDen <= maxDen)) break;
    double nextNum = curNum * q + prevNum;
    prevNum = curNum;
    prevDen = curDen;
    curNum = nextNum;
    curDen = nextDen;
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

TFraction::TFraction(UStringView section, int startPosition) : FSection(section), FStart(startPosition) {}

void TFraction::AddToNum(int position) {
  if (FNumStart < 0) {
    FNumStart = position;
  } else if (position != FNumEnd + 1) {
    // A second run: the first one was the integer part.
    FHasIntegerPart = true;
    FNumStart = position;
  }
  FNumEnd = position;
}

void TFraction::AddToDen(int position) {
  FHasDenPlaceholder = true;
  if (FDenStart < 0) {
    FDenStart = position;
    FDenEnd = position;
  } else if (position == FDenEnd + 1) {
    FDenEnd = position;
  }
}

void TFraction::DoDiv(int position) {
  if (FDivPos < 0) FDivPos = position;
}

void TFraction::SetFixedDen(double value, int firstPosition, int lastPosition) {
  FFixedDen = value;
  FDenStart = firstPosition;
  FDenEnd = lastPosition;
}

double TFraction::Get_MaxDen() const {
  int digits = FHasDenPlaceholder ? FDenEnd - FDenStart + 1 : 0;
  digits = std::clamp(digits, 0, kMaxDenominatorDigits);
  double result = 1;
  for (int i = 0; i < digits; ++i) result *= 10;
  return result - 1;
}

TFraction::TParts TFraction::TShape::Parts(double x) const {
  TParts parts;
  if (FixedDen > 0) {
    parts.Denominator = FixedDen;
    if (HasIntegerPart) {
      parts.IntegerPart = std::floor(x);
      parts.Numerator = std::nearbyint((x - parts.IntegerPart) * FixedDen);  // ties to even
      if (parts.Numerator >= FixedDen) {
        parts.IntegerPart += 1;
        parts.Numerator -= FixedDen;
      }
    } else {
      parts.IntegerPart = 0;
      parts.Numerator = std::nearbyint(x * FixedDen);
    }
    return parts;
  }
  MathUtils::CalcFraction(HasIntegerPart, parts.Numerator, parts.Denominator, x, MaxDen, parts.IntegerPart);
  return parts;
}

void TFraction::Calc(double x) {
  const TParts parts = Parts(x);
  FIntegerPart = parts.IntegerPart;
  FNumerator = parts.Numerator;
  FDenominator = parts.Denominator;
}

TFraction::TPiece TFraction::Piece(int from, int to, bool trailingHash) const {
  const int n = Length(FSection);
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

TFraction::TPiece TFraction::QuotPiece() const { return Piece(FStart, FNumStart < 0 ? FStart : FNumStart); }

TFraction::TPiece TFraction::NumPiece() const {
  int from = FHasIntegerPart && FNumStart >= 0 ? FNumStart : FStart;
  return Piece(from, FDivPos < 0 ? Length(FSection) : FDivPos);
}

TFraction::TPiece TFraction::DenPiece() const {
  if (Get_IsFixed()) return Piece(FDivPos + 1, FDenStart, true);
  if (!FHasDenPlaceholder) return {};
  return Piece(FDivPos + 1, FDenEnd + 1);
}

TFraction::TPiece TFraction::LastPiece() const {
  if (FDenEnd < 0) return {};
  return Piece(FDenEnd + 1, Length(FSection));
}

UString TFraction::Get_FormatQuot() const { return Text(QuotPiece()); }
UString TFraction::Get_FormatNum() const { return Text(NumPiece()); }
UString TFraction::Get_FormatDen() const { return Text(DenPiece()); }
UString TFraction::Get_FormatLast() const { return Text(LastPiece()); }

void TDigitCollection::OutOfBounds() { throw ERangeError(u"Index out of bounds"); }

void TAdaptativeFormats::AddSeparator(UStringView chars, int position) {
  if (Dropped) return;
  // Mostly a separator after every one recorded: a text is recorded as it
  // is written, from its start to its end.
  if (Separators.empty() || Separators.back().Position < position) {
    Separators.push_back(TCharAndPos{position, UString(chars)});
    return;
  }
  auto it = std::lower_bound(Separators.begin(), Separators.end(), position,
                             [](const TCharAndPos& s, int p) { return s.Position < p; });
  if (it != Separators.end() && it->Position == position) {
    it->Chars = UString(chars);
    return;
  }
  Separators.insert(it, TCharAndPos{position, UString(chars)});
}

void TAdaptativeFormats::AddSeparator(UStringView section, int index, int position) {
  if (index < 0 || index >= Length(section)) return;
  int count = CharUtils::IsSurrogatePair(section, index) ? 2 : 1;
  AddSeparator(section.substr(static_cast<size_t>(index), static_cast<size_t>(count)), position);
}

void TAdaptativeFormats::InsertedPosition(int position, int count) {
  if (FillPosition >= position) FillPosition += count;
  for (auto& s : Separators)
    if (s.Position >= position) s.Position += count;
}

void TAdaptativeFormats::RemovedPosition(int position, int count) {
  if (FillPosition >= position) {
    if (FillPosition < position + count)
      FillPosition = -1;
    else
      FillPosition -= count;
  }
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
  if (FillPosition < 0 && fillPosition >= 0) FillPosition = fillPosition + offset;
  if (separators.empty() || Dropped) return;
  // A text appended after everything recorded: its separators, in order,
  // go after the others.
  if (Separators.empty() || Separators.back().Position < separators.front().Position + offset) {
    Separators.reserve(Separators.size() + separators.size());
    for (const auto& s : separators) Separators.push_back(TCharAndPos{s.Position + offset, s.Chars});
    return;
  }
  for (const auto& s : separators) AddSeparator(s.Chars, s.Position + offset);
}

}  // namespace kestrow
