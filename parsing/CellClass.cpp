// The cell classifier: one answer to "what does this cell hold".
#include "parsing/CellClass.h"

#include <algorithm>

#include "parsing/AmountHelper.h"
#include "parsing/CurrencyWords.h"
#include "parsing/DateHelper.h"
#include "parsing/LineSplit.h"
#include "platform/FormatSettings.h"

namespace kestrow {

namespace {

// A letter of any script, as far as telling a word from marks needs: ASCII
// letters, and the letters of the Latin supplements and of the other
// alphabets. Signs such as "€" or "”" (U+2000 to U+2BFF) are none.
bool IsLetterLike(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  return c < 0x2000 || c >= 0x3040;
}

// Whether t holds a digit: asked of every cell, so written out here rather
// than called through a pointer for each character.
bool HoldsDigit(UStringView t) {
  for (char16_t c : t)
    if (IsAsciiDigit(c)) return true;
  return false;
}

// The words written for "nothing" that hold a run of letters.
bool IsNothingWord(UStringView t) {
  for (UStringView w : {u"NA", u"nil", u"none", u"null", u"nv", u"nd"})
    if (SameText(t, w)) return true;
  return false;
}

// A cell without a digit that stands for nothing: no two letters in a row
// ("-", "x", "n.a.", "k.A.", "-/-", "*", "·", "â€”"), or a word for nothing.
bool IsPlaceholderText(UStringView t) {
  for (size_t i = 1; i < t.size(); ++i)
    if (IsLetterLike(t[i - 1]) && IsLetterLike(t[i])) return IsNothingWord(t);
  return true;
}

// Whether t (trimmed, holding a digit) is an identifier written as a prefix
// glued to a whole number: "R-1001", "****1234", "#1234", "tx_0001",
// "INV1001". A currency word is written apart ("CHF 12", "R 100") or
// before decimals ("EUR12.50"), and a sign or "$" is no prefix.
bool IsGluedCode(UStringView t) {
  size_t digit = 0;
  while (digit < t.size() && !IsAsciiDigit(t[digit])) ++digit;
  if (digit == 0) return false;
  const UStringView prefix = t.substr(0, digit);
  // A currency sign, before the minus or not ("€-12.50", or "â‚¬-12.50" and
  // "竄ｬ12.50" as code pages read its UTF-8 bytes), is money's, not a
  // code's.
  const UStringView sign = prefix.back() == u'-' ? prefix.substr(0, digit - 1) : prefix;
  if (!sign.empty() && TAmountHelper::IsCurrencySigns(sign)) return false;
  const char16_t last = prefix.back();
  const bool glued = IsLetterLike(last) || last == u'-' || last == u'_' || last == u'#' || last == u'*' ||
                     last == u'/' || last == u'.';
  if (!glued) return false;
  const bool marked = std::any_of(prefix.begin(), prefix.end(), [](char16_t c) {
    return IsLetterLike(c) || c == u'*' || c == u'#' || c == u'_';
  });
  if (!marked) return false;
  // What follows the prefix: a whole number (possibly followed by more of
  // the code, "1001-A") makes it a code; decimals make it money.
  const UStringView rest = t.substr(digit);
  size_t end = 0;
  while (end < rest.size() && IsAsciiDigit(rest[end])) ++end;
  if (end < rest.size() && (rest[end] == u'.' || rest[end] == u',') && end + 1 < rest.size() &&
      IsAsciiDigit(rest[end + 1])) {
    size_t after = end + 1;
    while (after < rest.size() && IsAsciiDigit(rest[after])) ++after;
    // Two decimals after the mark: money written after its code.
    if (after - end - 1 <= 2) return false;
  }
  return true;
}

// Whether t (trimmed, not empty) is an amount as the amount reader takes
// it, currency words and marks included ("CHF 12.50", "1 234,56 zł",
// "12.50 kr"); digits among other words ("12 PCS", "Salary March 2024") and
// dates are none.
bool ReadsAsAmount(TParseContext& ctx, UStringView t) {
  if (!ctx.Amounts.isThisAmount(t)) return false;
  // A minus sign before the digits is no date mark ("-5.25").
  UStringView marks = t;
  if (marks[0] == u'-') marks.remove_prefix(1);
  return !(HoldsDateMarks(marks) && ctx.Dates.LooksLikeDate(t));
}

// A plain number, read without the amount reader: an optional sign, digits
// in groups of three ("1,234,567.89", "1.234,56", "1'234") or not, and at
// most two decimals. Most money cells are such; anything else (currency
// words, brackets, trailing signs, dates) goes to the reader.
bool ReadPlainNumber(UStringView t, double& value, bool& decimals) {
  size_t i = 0;
  const bool negative = t[0] == u'-';
  if (t[0] == u'-' || t[0] == u'+') ++i;
  // The runs of digits and the marks between them, the digits read as one
  // number as they go: all of them, and those before the last run.
  size_t runLength[64];
  char16_t mark[64];
  size_t runs = 0;
  size_t digits = 0;
  uint64_t number = 0, beforeLast = 0;
  while (true) {
    const size_t from = i;
    beforeLast = number;
    for (; i < t.size() && IsAsciiDigit(t[i]); ++i) number = number * 10 + static_cast<uint64_t>(t[i] - u'0');
    if (i == from || runs == 64) return false;
    runLength[runs++] = i - from;
    // More digits than the most whole digits below and two decimals: an
    // identifier's digits, told before they overflow the number.
    digits += i - from;
    if (digits > 14) return false;
    if (i == t.size()) break;
    if (t[i] != u'.' && t[i] != u',' && t[i] != u'\'') return false;
    mark[runs - 1] = t[i++];
  }
  const size_t marks = runs - 1;
  // The last mark is the decimal one when one or two digits follow it and
  // it differs from the marks before it.
  decimals = marks > 0 && runLength[runs - 1] <= 2 && mark[marks - 1] != u'\'' &&
             (marks == 1 || mark[marks - 2] != mark[marks - 1]);
  const size_t groups = decimals ? marks - 1 : marks;
  // A whole number grouped with dots ("1.234", "1.234.567") is the amount
  // reader's to read: a lone dot before three digits may be decimals, and
  // whether dots group thousands is the statement's to say.
  if (groups > 0 && !decimals && mark[0] == u'.') return false;
  // Groups of three digits after a first group of one to three, all with
  // one mark.
  if (groups > 0 && runLength[0] > 3) return false;
  for (size_t k = 1; k <= groups; ++k)
    if (runLength[k] != 3 || mark[k - 1] != mark[0]) return false;
  size_t wholeDigits = 0;
  for (size_t k = 0; k <= groups; ++k) wholeDigits += runLength[k];
  // Above the largest amount the reader takes: an identifier's digits.
  if (wholeDigits > 12) return false;
  // Whole numbers of twelve digits at most are exact as doubles.
  const double whole = static_cast<double>(decimals ? beforeLast : number);
  double fraction = 0, scale = 1;
  if (decimals)
    for (size_t k = t.size() - runLength[runs - 1]; k < t.size(); ++k) {
      scale /= 10;
      fraction += (t[k] - u'0') * scale;
    }
  value = (negative ? -1 : 1) * (whole + fraction);
  return true;
}

// A run of four or more letters that is no currency word ("EURO" is one):
// a word no amount is written with (the reader's other texts and marks have
// three letters at most).
bool HoldsLongWord(UStringView t) {
  size_t run = 0;
  for (size_t i = 0; i <= t.size(); ++i) {
    if (i < t.size() && IsLetterLike(t[i])) {
      ++run;
      continue;
    }
    if (run >= 4 && !currency::IsCurrencyWord(t.substr(i - run, run))) return true;
    run = 0;
  }
  return false;
}

// The longest text with a long word read as a date ("Thursday, 14 March
// 2024"), and the most runs of letters it holds (a weekday, a month, an
// hour's AM); a longer one, or one of more words, is a description.
constexpr size_t kLongestWordyDate = 40;
constexpr int kMostWordsOfADate = 3;

// Whether the numbers of t could be those of a date beside a month's or a
// weekday's name: a day and a year ("14 March 2024"), or a day alone ("14
// Mar"); a lone number of more digits ("CHECK 1234") is none.
bool NumbersOfAWordyDate(UStringView t) {
  int numbers = 0;
  size_t run = 0, longest = 0;
  for (char16_t c : t) {
    if (IsAsciiDigit(c)) {
      if (run++ == 0) ++numbers;
      longest = std::max(longest, run);
    } else {
      run = 0;
    }
  }
  return numbers >= 2 || (numbers == 1 && longest <= 2);
}

int LetterRuns(UStringView t) {
  int runs = 0;
  bool in = false;
  for (char16_t c : t) {
    const bool letter = IsLetterLike(c);
    if (letter && !in) ++runs;
    in = letter;
  }
  return runs;
}

// A date written in numbers alone, the most common form: three runs of
// digits with one mark ("/", "-" or ".") between them, a year of four
// digits first or last or of two last, and a day and a month that some
// order reads ("03/14/2024", "14.03.2024", "2024-03-14"). A text of that
// shape that no order reads goes to the date reader.
bool IsPlainNumericDate(UStringView t) {
  int part[3] = {0, 0, 0};
  size_t width[3] = {0, 0, 0};
  size_t n = 0;
  char16_t mark = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (IsAsciiDigit(c)) {
      if (++width[n] > 4) return false;
      part[n] = part[n] * 10 + (c - u'0');
    } else if ((c == u'/' || c == u'-' || c == u'.') && n < 2 && width[n] > 0 && (mark == 0 || mark == c)) {
      mark = c;
      ++n;
    } else {
      return false;
    }
  }
  if (n != 2 || width[2] == 0) return false;
  auto dayMonth = [](int a, int b) {
    return a >= 1 && b >= 1 && ((a <= 12 && b <= 31) || (b <= 12 && a <= 31));
  };
  if (width[0] == 4 && width[1] <= 2 && width[2] <= 2) return dayMonth(part[1], part[2]);
  if (width[2] == 4 || width[2] == 2) return width[0] <= 2 && width[1] <= 2 && dayMonth(part[0], part[1]);
  return false;
}

}  // namespace

char16_t DecimalMark(UStringView t) {
  size_t mark = UStringView::npos;
  for (size_t i = 0; i < t.size(); ++i)
    if ((t[i] == u'.' || t[i] == u',') && i + 1 < t.size() && IsAsciiDigit(t[i + 1])) mark = i;
  if (mark == UStringView::npos) return 0;
  size_t digits = 0;
  for (size_t i = mark + 1; i < t.size() && IsAsciiDigit(t[i]); ++i) ++digits;
  return digits >= 1 && digits <= 2 ? t[mark] : 0;
}

bool IsDottedTime(UStringView t, bool& padded) {
  padded = false;
  const size_t dot = t.find(u'.');
  if (dot == UStringView::npos || dot == 0 || dot > 2 || t.size() != dot + 3) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (i != dot && !IsAsciiDigit(t[i])) return false;
  const int hour = dot == 1 ? t[0] - u'0' : (t[0] - u'0') * 10 + (t[1] - u'0');
  const int minutes = (t[dot + 1] - u'0') * 10 + (t[dot + 2] - u'0');
  padded = dot == 2 && t[0] == u'0';
  return hour <= 23 && minutes <= 59;
}

bool CellStandsForNothing(UStringView cell) {
  const UStringView t = TrimToView(cell);
  if (t.empty()) return true;
  if (HoldsDigit(t)) return false;
  return IsPlaceholderText(t);
}

TCellClass ClassifyCell(TParseContext& ctx, UStringView cell) {
  double amount = 0;
  return ClassifyCell(ctx, cell, amount);
}

TCellClass ClassifyCell(TParseContext& ctx, UStringView cell, double& amount) {
  amount = 0;
  const UStringView t = TrimToView(cell);
  if (t.empty()) return TCellClass::Empty;
  if (!HoldsDigit(t)) return IsPlaceholderText(t) ? TCellClass::Placeholder : TCellClass::Word;
  bool decimals = false;
  if (ReadPlainNumber(t, amount, decimals)) return decimals ? TCellClass::Decimal : TCellClass::Whole;
  amount = 0;
  if (IsGluedCode(t)) return TCellClass::Code;
  // Whether it holds a blank is asked only of a cell no cheaper test told.
  auto blank = [t] { return std::any_of(t.begin(), t.end(), IsBlankLike); };
  if (IsPlainNumericDate(t)) return TCellClass::Date;
  if (HoldsLongWord(t)) {
    if (t.size() <= kLongestWordyDate && LetterRuns(t) <= kMostWordsOfADate && NumbersOfAWordyDate(t) &&
        ctx.Dates.LooksLikeDate(t))
      return TCellClass::Date;
    return blank() ? TCellClass::Word : TCellClass::Code;
  }
  if (t.size() <= TAmountHelper::kLongestAmountText && ReadsAsAmount(ctx, t)) {
    ctx.Amounts.TryConvertAmount(t, amount, false);
    return DecimalMark(t) != 0 ? TCellClass::Decimal : TCellClass::Whole;
  }
  if (t.size() <= TDateHelper::kLongestDateText && ctx.Dates.LooksLikeDate(t)) return TCellClass::Date;
  return blank() ? TCellClass::Word : TCellClass::Code;
}

bool CellIsAmount(TParseContext& ctx, UStringView cell) { return IsAmountClass(ClassifyCell(ctx, cell)); }

bool CellIsDecimalAmount(TParseContext& ctx, UStringView cell) {
  return ClassifyCell(ctx, cell) == TCellClass::Decimal;
}

}  // namespace kestrow
