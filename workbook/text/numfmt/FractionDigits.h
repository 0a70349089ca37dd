// The pieces the number renderer records while it scans a format section
// once from left to right: the parts of a fraction ("# ?/?"), the positions
// of digit placeholders, and where width-dependent characters ("_x", "*x")
// landed in the rendered text.
#pragma once

#include "platform/UString.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

struct MathUtils {
  // The fraction of x whose denominator stays within maxDen, by the
  // continued-fraction expansion computed in doubles (the last convergent
  // that fits; intermediate fractions are not tried). With an integer part
  // the whole part of |x| is split off first. For x < 0 the integer part
  // (or, without one, the numerator) takes the sign. x must be finite.
  static void CalcFraction(bool hasIntegerPart, double& numerator, double& denominator, double x, double maxDen,
                           double& integerPart);
  // The decimal digits of a x whole rounded to a whole number, ties to
  // even, worked exactly; empty for zero. a is finite and not negative,
  // whole the digits of a whole number without leading zeros. Costs the
  // length of whole times at most the 767 significant digits of a double.
  static std::string RoundedProduct(double a, std::string_view whole);
  // The double nearest to the digits of a whole number (empty for zero),
  // infinity past the range.
  static double WholeValue(std::string_view whole);
};

// A fraction format: positions are indexes into the section text, -1 when
// not seen.
class TFraction {
 public:
  // Denominator runs longer than this many placeholders search no further:
  // the doubles of the search stay exact integers, and hundreds of "?" end
  // as quickly as fifteen. A denominator written with more digits than
  // this is kept as its digits and its numerator worked exactly, as a
  // double holds neither.
  static constexpr int kMaxDenominatorDigits = 15;

  // section is read (by the Get_Format pieces) only while it lives, so a
  // fraction costs no copy of its section.
  TFraction(UStringView section, int startPosition);

  // A placeholder at position. previous is the last character before it
  // that the scan took, blocks that write nothing passed over: a run of
  // placeholders goes on where previous is the run's last ("?[Red]?" is
  // one run, as "??").
  void AddToNum(int position, int previous);
  void AddToDen(int position, int previous);
  void DoDiv(int position);
  // A denominator written as digits ("?/8"): its value and where its digits
  // stand in the section.
  void SetFixedDen(double value, int firstPosition, int lastPosition);
  // The same from the denominator's digits, standing from firstPosition to
  // lastPosition, blocks that write nothing between them.
  void SetFixedDen(UStringView digits, int firstPosition, int lastPosition);

  bool Get_HasDiv() const { return FDivPos >= 0; }
  bool Get_HasDen() const { return FHasDenPlaceholder; }
  bool Get_IsFixed() const { return FFixedDen > 0; }
  bool HasIntegerPart() const { return FHasIntegerPart; }
  double Get_MaxDen() const;

  // The integer part, numerator and denominator of x, leaving the fraction
  // as it is: a prepared fraction is read by many threads at once.
  struct TParts {
    double IntegerPart = 0, Numerator = 0, Denominator = 0;
    // With a long fixed denominator, the digits of |Numerator| (empty for
    // zero); Numerator and Denominator are then only the nearest doubles.
    std::string WholeNumerator;
  };
  // What the parts of a value depend on, apart from the section: all a
  // prepared fraction keeps of it.
  struct TShape {
    double FixedDen = -1;  // a denominator written as digits; -1 for none
    double MaxDen = 0;     // the largest denominator the placeholders hold
    bool HasIntegerPart = false;
    // A fixed denominator of more than kMaxDenominatorDigits digits, as
    // written; FixedDen is then its nearest double. Empty otherwise.
    std::string LongDen;
    TParts Parts(double x) const;
  };
  TShape Shape() const { return {FFixedDen, Get_MaxDen(), FHasIntegerPart, FLongDen}; }

  // The section cut into the integer-part format, the numerator format, the
  // denominator format and what follows the denominator: as the parts of
  // the section they are ([From, To), clamped to it; empty when To <=
  // From), with a "#" after the piece for a fixed denominator ("?/8" is
  // rendered through "#"), and as texts.
  struct TPiece {
    int From = 0;
    int To = 0;
    bool TrailingHash = false;
    bool Empty() const { return To <= From && !TrailingHash; }
  };
  TPiece QuotPiece() const;
  TPiece NumPiece() const;
  TPiece DenPiece() const;
  TPiece LastPiece() const;
  UString Get_FormatQuot() const;
  UString Get_FormatNum() const;
  UString Get_FormatDen() const;
  UString Get_FormatLast() const;
  UString Get_UpFormatQuot() const { return UpperCase(Get_FormatQuot()); }
  UString Get_UpFormatNum() const { return UpperCase(Get_FormatNum()); }
  UString Get_UpFormatDen() const { return UpperCase(Get_FormatDen()); }
  UString Get_UpFormatLast() const { return UpperCase(Get_FormatLast()); }

 private:
  TPiece Piece(int from, int to, bool trailingHash = false) const;  // [from, to) clamped to the section
  UString Text(const TPiece& piece) const;

  UStringView FSection;
  int FStart;
  int FDivPos = -1;
  int FNumStart = -1, FNumEnd = -1;
  int FDenStart = -1, FDenEnd = -1;
  int FDenDigits = 0;  // placeholders of the denominator's run
  bool FHasIntegerPart = false;
  bool FHasDenPlaceholder = false;
  double FFixedDen = -1;
  std::string FLongDen;
};

// The digit placeholders ("0", "#", "?") of a mantissa or an exponent, by
// their position in the template the scanner builds.
class TDigitCollection {
 public:
  void Add(uint32_t position) { FPositions.push_back(position); }
  int Get_Count() const { return static_cast<int>(FPositions.size()); }
  // Raises ERangeError "Index out of bounds" outside 0 .. count - 1. Asked
  // once per placeholder of every value a template renders: inline.
  uint32_t Get_Item(int index) const {
    if (index < 0 || index >= Get_Count()) OutOfBounds();
    return FPositions[static_cast<size_t>(index)];
  }

  int IntegerCount = -1;  // placeholders before the decimal point; -1 until set
  int PointPosition = -1;  // template position of the decimal separator

 private:
  [[noreturn]] static void OutOfBounds();
  std::vector<uint32_t> FPositions;
};

struct TCharAndPos {
  int Position = 0;
  UString Chars;  // one character, or both halves of a surrogate pair
  friend bool operator==(const TCharAndPos&, const TCharAndPos&) = default;
};

// Where characters that depend on the display width lie in a rendered text.
struct TAdaptativeFormats {
  int FillPosition = -1;  // the character a "*" repeats; -1 for none
  std::vector<TCharAndPos> Separators;  // padding characters of "_", sorted by position, unique
  // Set by a caller that throws the record away (a plain text): no padding
  // character is recorded then, which changes nothing of the text.
  bool Dropped = false;

  static TAdaptativeFormats Create() { return {}; }
  void AddSeparator(UStringView chars, int position);
  void InsertedPosition(int position, int count = 1);
  void RemovedPosition(int position, int count);
  // Appends the record of a text appended at offset.
  void Mix(const TAdaptativeFormats& other, int offset) { Mix(other.FillPosition, other.Separators, offset); }
  // The same for a record kept as its fill position and its separators.
  void Mix(int fillPosition, std::span<const TCharAndPos> separators, int offset);
};

}  // namespace kestrow
