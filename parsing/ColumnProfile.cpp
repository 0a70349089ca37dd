// The column profile: one pass over every body row.
#include "parsing/ColumnProfile.h"

#include <algorithm>
#include <cmath>

#include "parsing/DateHelper.h"
#include "parsing/LineSplit.h"

namespace kestrow {

namespace {

// The longest start of a value kept to tell whether a column repeats it.
constexpr size_t kKeptValue = 64;

// The number an identifier counts with: a whole number's digits, or the
// digits a code ends with ("R-1001", "tx_0042"); false without one, or
// with more digits than a count holds.
bool CountOf(UStringView t, TCellClass cls, uint64_t& number) {
  size_t end = t.size();
  if (cls == TCellClass::Code) {
    while (end > 0 && !IsAsciiDigit(t[end - 1])) --end;
    size_t from = end;
    while (from > 0 && IsAsciiDigit(t[from - 1])) --from;
    t = t.substr(from, end - from);
  }
  number = 0;
  size_t digits = 0;
  for (char16_t c : t) {
    if (!IsAsciiDigit(c)) {
      // A whole number's grouping marks are no digits; a sign or a bracket
      // makes it money, which counts nothing.
      if (c == u',' || c == u'.' || c == u'\'' || IsBlankLike(c)) continue;
      return false;
    }
    if (++digits > 18) return false;
    number = number * 10 + static_cast<uint64_t>(c - u'0');
  }
  return digits > 0;
}

}  // namespace

uint32_t TColumnStats::Filled() const {
  return classes[static_cast<size_t>(TCellClass::Decimal)] + classes[static_cast<size_t>(TCellClass::Whole)] +
         classes[static_cast<size_t>(TCellClass::Date)] + classes[static_cast<size_t>(TCellClass::Code)] +
         classes[static_cast<size_t>(TCellClass::Word)];
}

bool TColumnStats::HoldsIdentifiers() const {
  const uint32_t filled = Filled();
  if (filled == 0 || Count(TCellClass::Decimal) > 0) return false;
  const uint32_t codes = Count(TCellClass::Code);
  if (codes * 2 > filled) return true;
  if (Count(TCellClass::Whole) + codes < filled) return false;
  // Numbers that rise by one count; numbers that rise unevenly count when
  // they do so over six rows, which money seldom does by chance.
  if (numbered >= 2 && monotone && (byOne || numbered >= 6)) return true;
  // Account and card numbers: one length, longer than most money.
  return filled >= 3 && oneLength && varies && width >= 7;
}

TColumnProfile ProfileColumns(TParseContext& ctx, const TLines& lines, const TCSVConfig& config, size_t columns) {
  TColumnProfile p;
  p.columns.assign(columns, {});
  p.balance = TBalanceCheck(columns);
  // Dates are read with the dot as a date separator: what the lines taught
  // about the dot came from every field, and the date column alone tells it.
  TDateHelper& dates = ctx.Dates;
  const bool dot = dates.IsDotConsideredAsSeparator();
  dates.ConsiderDotAsSeparator(true);
  struct Restore {
    TDateHelper& dates;
    bool dot;
    ~Restore() { dates.ConsiderDotAsSeparator(dot); }
  } restore{dates, dot};

  std::vector<UString> first(columns), lastText(columns);
  std::vector<TCellClass> lastClass(columns, TCellClass::Empty);
  std::vector<double> lastValue(columns, 0);
  std::vector<size_t> length(columns, 0);
  std::vector<uint64_t> lastNumber(columns, 0);
  std::vector<int> direction(columns, 0);
  const size_t judged = p.balance.Columns();
  p.paired = judged;
  p.sameMoney.assign(judged * judged, 0);
  p.bothDates.assign(judged * judged, 0);
  std::vector<double> magnitude(judged, 0);
  std::vector<bool> dated(judged, false);
  std::vector<int64_t> cents(judged, 0);
  std::vector<bool> present(judged, false);
  const char16_t sep = config.CFieldSeparator;
  std::vector<UString> fields;
  UString scratch;
  for (size_t i = static_cast<size_t>(std::max(0, FirstBodyRow(config))); i < lines.size();
       i = lines.NextHolding(i + 1)) {
    i = lines.NextHolding(i);
    if (i >= lines.size()) break;
    // A line of a long field holds no amount or date, and is not copied to
    // learn it; like a line of no fields it breaks the balance's chain.
    if (lines.Length(i) > kLongText || !lines.Holds(i, sep) || lines.IsBlank(i)) {
      p.balance.Break();
      continue;
    }
    SplitStoredLine(ctx, lines, i, fields, sep, scratch, kNoColumn);
    ++p.rows;
    std::fill(present.begin(), present.end(), false);
    std::fill(dated.begin(), dated.end(), false);
    std::fill(magnitude.begin(), magnitude.end(), 0.0);
    for (size_t c = 0; c < columns && c < fields.size(); ++c) {
      TColumnStats& s = p.columns[c];
      const UStringView t = TrimToView(fields[c]);
      // A cell like the one above it in its column (a date, a repeated
      // amount) is classed as that one was.
      double value = 0;
      TCellClass cls;
      if (!t.empty() && t.size() <= kKeptValue && UStringView(lastText[c]) == t) {
        cls = lastClass[c];
        value = lastValue[c];
      } else {
        cls = ClassifyCell(ctx, t, value);
        if (t.size() <= kKeptValue) {
          lastText[c].assign(t);
          lastClass[c] = cls;
          lastValue[c] = value;
        }
      }
      ++s.classes[static_cast<size_t>(cls)];
      if (IsNothingClass(cls)) continue;
      bool isDate = cls == TCellClass::Date;
      if (isDate && HoldsDateMarks(t)) ++s.markedDates;
      // A day and month written with a dot reads as decimals too ("14.03").
      if (cls == TCellClass::Decimal && t.size() <= 5 && t.find(u'.') != UStringView::npos &&
          ctx.Dates.LooksLikeDate(t))
        isDate = true;
      if (isDate) {
        ++s.dates;
        if (c < judged) dated[c] = true;
      }
      if (IsAmountClass(cls)) {
        if (value != 0) ++s.nonZero;
        if (value < 0) ++s.negative;
        if (value != 0 && c < judged) magnitude[c] = std::fabs(value);
        if (c < judged) {
          present[c] = true;
          cents[c] = std::llround(value * 100);
        }
      }
      // One value throughout, one length throughout.
      const UStringView kept = t.substr(0, kKeptValue);
      if (s.Filled() == 1) {
        first[c].assign(kept);
        length[c] = t.size();
        s.width = t.size();
      } else {
        if (!s.varies && (t.size() != length[c] || kept != UStringView(first[c]))) s.varies = true;
        if (t.size() != length[c]) {
          s.oneLength = false;
          s.width = 0;
        }
      }
      // Identifiers count: each number above (or below) the one before.
      uint64_t number = 0;
      if ((cls == TCellClass::Whole || cls == TCellClass::Code) && CountOf(t, cls, number)) {
        if (s.numbered > 0) {
          const int dir = number > lastNumber[c] ? 1 : number < lastNumber[c] ? -1 : 0;
          if (dir == 0 || (direction[c] != 0 && dir != direction[c])) s.monotone = false;
          direction[c] = dir;
          const uint64_t step = dir > 0 ? number - lastNumber[c] : lastNumber[c] - number;
          if (step != 1) s.byOne = false;
        }
        lastNumber[c] = number;
        ++s.numbered;
      } else if (cls != TCellClass::Word) {
        s.monotone = false;
      }
    }
    p.balance.Row(cents, present);
    // Pairs of columns holding one amount, or both a date, in this row.
    for (size_t a = 0; a < judged; ++a) {
      if (magnitude[a] == 0 && !dated[a]) continue;
      for (size_t b = 0; b < judged; ++b) {
        if (magnitude[a] != 0 && std::fabs(magnitude[a] - magnitude[b]) < 0.005) ++p.sameMoney[a * judged + b];
        if (dated[a] && dated[b]) ++p.bothDates[a * judged + b];
      }
    }
  }
  return p;
}

}  // namespace kestrow
