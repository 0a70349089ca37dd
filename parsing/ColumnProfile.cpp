// The column profile: one pass over every body row, read in runs of lines
// on several threads for a long statement and joined in order.
#include "parsing/ColumnProfile.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/LayoutSteps.h"
#include "parsing/LineSplit.h"
#include "platform/OrderedWork.h"

namespace kestrow {

namespace {

// The longest start of a value kept to tell whether a column repeats it.
constexpr size_t kKeptValue = 64;
// Lines read per run when a long statement's rows are read by threads.
constexpr size_t kProfileRun = 16384;
// The longest value of a debit/credit flag column ("Obciążenie").
constexpr size_t kLongestFlag = 12;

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

// The digits of t.
size_t DigitsIn(UStringView t) { return static_cast<size_t>(std::count_if(t.begin(), t.end(), IsAsciiDigit)); }

// Whether the numbers of b, following a's, go on counting as a's do.
void JoinCount(TColumnStats& a, const TColumnStats& b) {
  if (a.numbered == 0) {
    a.monotone = a.monotone && b.monotone;
    a.byOne = a.byOne && b.byOne;
    a.firstNumber = b.firstNumber;
    a.lastNumber = b.lastNumber;
    a.direction = b.direction;
    a.numbered = b.numbered;
    return;
  }
  if (b.numbered == 0) {
    a.monotone = a.monotone && b.monotone;
    return;
  }
  const int dir = b.firstNumber > a.lastNumber ? 1 : b.firstNumber < a.lastNumber ? -1 : 0;
  const uint64_t step = dir > 0 ? b.firstNumber - a.lastNumber : a.lastNumber - b.firstNumber;
  a.monotone = a.monotone && b.monotone && dir != 0 && (a.direction == 0 || a.direction == dir) &&
               (b.direction == 0 || b.direction == dir);
  a.byOne = a.byOne && b.byOne && step == 1;
  a.direction = dir;
  a.lastNumber = b.lastNumber;
  a.numbered += b.numbered;
}

// The profile of the body lines [from, to), read with ctx.
TColumnProfile ProfileOf(TParseContext& ctx, const TLines& lines, const TCSVConfig& config, size_t columns,
                         size_t from, size_t to) {
  TColumnProfile p;
  p.columns.assign(columns, {});
  p.balance = TBalanceCheck(columns);
  // What each column's cell of the row before was read as: a cell like it
  // is read alike. The row before stays in a field list of its own (the
  // two lists take turns), so no cell is copied to be compared.
  struct Reading {
    TCellClass cls = TCellClass::Empty;
    double value = 0;
    bool date = false;
  };
  std::vector<Reading> last(columns);
  const size_t judged = p.balance.Columns();
  p.paired = judged;
  p.sameMoney.assign(judged * judged, 0);
  p.bothDates.assign(judged * judged, 0);
  p.bothMoney.assign(judged * judged, 0);
  std::vector<double> magnitude(judged, 0);
  std::vector<char> dated(judged, 0);
  std::vector<int64_t> cents(judged, 0);
  std::vector<char> present(judged, 0);
  const char16_t sep = config.CFieldSeparator;
  std::vector<UString> fields, before;
  UString scratch;
  for (size_t i = lines.NextHolding(from, to); i < to; i = lines.NextHolding(i + 1, to)) {
    // A line of a long field holds no amount or date, and is not copied to
    // learn it; like a line of no fields it breaks the balance's chain.
    if (lines.Length(i) > kLongText || !lines.Holds(i, sep) || lines.IsBlank(i)) {
      p.balance.Break();
      continue;
    }
    fields.swap(before);
    SplitStoredLine(ctx, lines, i, fields, sep, scratch, kNoColumn);
    ++p.rows;
    std::fill(present.begin(), present.end(), false);
    std::fill(dated.begin(), dated.end(), false);
    std::fill(magnitude.begin(), magnitude.end(), 0.0);
    for (size_t c = 0; c < columns && c < fields.size(); ++c) {
      TColumnStats& s = p.columns[c];
      const UStringView t = TrimToView(fields[c]);
      // A cell like the one above it in its column (a date, a repeated
      // amount) is read as that one was.
      Reading& r = last[c];
      if (t.empty() || c >= before.size() || TrimToView(before[c]) != t) {
        r.cls = ClassifyCell(ctx, t, r.value);
        // A day and month written with a dot reads as decimals too
        // ("14.03"), and a date of digits alone as a whole number
        // ("20250110", "140324").
        r.date = r.cls == TCellClass::Date ||
                 (((r.cls == TCellClass::Decimal && t.size() <= 5 && t.find(u'.') != UStringView::npos) ||
                   (r.cls == TCellClass::Whole && (t.size() == 6 || t.size() == 8) &&
                    std::all_of(t.begin(), t.end(), IsAsciiDigit))) &&
                  ctx.Dates.LooksLikeDate(t));
      }
      const TCellClass cls = r.cls;
      const double value = r.value;
      ++s.classes[static_cast<size_t>(cls)];
      if (cls != TCellClass::Empty) s.NoteValue(t);
      if (IsNothingClass(cls)) continue;
      const bool isDate = r.date;
      // A whole number's digits, counted once: its length, and whether it
      // is written with more than digits.
      const size_t wholeDigits = cls == TCellClass::Whole ? DigitsIn(t) : 0;
      if (cls == TCellClass::Date && HoldsDateMarks(t)) ++s.markedDates;
      // Eight digits with a year of four: six ("241000") are as often whole
      // money that reads as a day, a month and a year.
      if (isDate && cls == TCellClass::Whole && t.size() == 8) ++s.digitDates;
      if (isDate) {
        const UStringView date = t.substr(0, kKeptValue);
        if (s.dates == 0)
          s.firstDate.assign(date);
        else if (!s.datesVary && date != UStringView(s.firstDate))
          s.datesVary = true;
        ++s.dates;
        if (c < judged) dated[c] = true;
      } else if (cls == TCellClass::Decimal) {
        const char16_t mark = DecimalMark(t);
        p.commaDecimals += mark == u',' ? 1 : 0;
        s.dotDecimals += mark == u'.' ? 1 : 0;
      } else if (cls != TCellClass::Word && TAmountHelper::DotGroupedWhole(t)) {
        ++p.dotGroupedWholes;
        if (std::count(t.begin(), t.end(), u'.') > 1) ++p.dotGroupedMany;
      } else if (cls != TCellClass::Word && TAmountHelper::CommaGroupedWhole(t)) {
        ++p.commaGroupedWholes;
      }
      if (IsAmountClass(cls)) {
        // A whole number written with a mark that the amount reader reads
        // with a fraction, or not at all ("80.300" where dots are not known
        // to group thousands): its value is open.
        double read = 0;
        if (cls == TCellClass::Whole && t.find_first_of(u".,'") != UStringView::npos &&
            (!ctx.Amounts.TryConvertAmount(t, read, false) || std::fabs(read - value) >= 0.005 ||
             std::fabs(read - std::round(read)) >= 0.005))
          ++s.readOtherwise;
        if (cls == TCellClass::Whole && wholeDigits != t.size()) ++s.markedWholes;
        bool padded = false;
        if (cls == TCellClass::Decimal && IsDottedTime(t, padded)) {
          ++s.dottedTimes;
          s.paddedTimes += padded ? 1 : 0;
        }
        if (value != 0 && ++s.nonZero == 1)
          s.firstAmount = std::fabs(value);
        else if (value != 0 && std::fabs(std::fabs(value) - s.firstAmount) >= 0.005)
          s.amountsVary = true;
        if (value < 0) ++s.negative;
        // A plain number ends in a digit and holds no mark.
        const int mark = IsAsciiDigit(t.back()) ? 0 : TAmountHelper::SideMark(t);
        s.debitMarks += mark < 0;
        s.creditMarks += mark > 0;
        if (value != 0 && c < judged) magnitude[c] = std::fabs(value);
        // A number past the largest amount (a long identifier of digits)
        // moves no balance, and its cents would not fit.
        if (c < judged && std::fabs(value) <= TAmountHelper::kMaxAmount) {
          present[c] = true;
          cents[c] = std::llround(value * 100);
        }
      }
      // One value throughout, one length throughout: a whole number's
      // length is that of its digits, whatever currency or grouping marks
      // it is written with ("¥143420" is no seven-digit identifier).
      const UStringView kept = t.substr(0, kKeptValue);
      const size_t length = cls == TCellClass::Whole ? wholeDigits : t.size();
      if (s.Filled() == 1) {
        s.firstValue.assign(kept);
        s.firstLength = length;
        s.width = length;
      } else {
        if (!s.varies && (length != s.firstLength || kept != UStringView(s.firstValue))) s.varies = true;
        if (length != s.firstLength) {
          s.oneLength = false;
          s.width = 0;
        }
      }
      // Identifiers count: each number above (or below) the one before.
      uint64_t number = 0;
      if ((cls == TCellClass::Whole || cls == TCellClass::Code) && CountOf(t, cls, number)) {
        TColumnStats one;
        one.numbered = 1;
        one.firstNumber = one.lastNumber = number;
        JoinCount(s, one);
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
        if (magnitude[a] != 0 && magnitude[b] != 0) ++p.bothMoney[a * judged + b];
      }
    }
  }
  return p;
}

// Joins b, the profile of the lines after a's, into a.
void Join(TColumnProfile& a, const TColumnProfile& b) {
  for (size_t c = 0; c < a.columns.size() && c < b.columns.size(); ++c) {
    TColumnStats& s = a.columns[c];
    const TColumnStats& o = b.columns[c];
    const bool bothFilled = s.Filled() > 0 && o.Filled() > 0;
    const bool noneBefore = s.Filled() == 0;
    if (bothFilled) {
      s.varies = s.varies || o.varies || s.firstLength != o.firstLength || s.firstValue != o.firstValue;
      s.oneLength = s.oneLength && o.oneLength && s.firstLength == o.firstLength;
      if (!s.oneLength) s.width = 0;
    } else if (noneBefore) {
      s.varies = o.varies;
      s.oneLength = o.oneLength;
      s.width = o.width;
      s.firstValue = o.firstValue;
      s.firstLength = o.firstLength;
    }
    if (s.dates > 0 && o.dates > 0) {
      s.datesVary = s.datesVary || o.datesVary || s.firstDate != o.firstDate;
    } else if (s.dates == 0) {
      s.datesVary = o.datesVary;
      s.firstDate = o.firstDate;
    }
    for (size_t k = 0; k < s.classes.size(); ++k) s.classes[k] += o.classes[k];
    s.dates += o.dates;
    s.digitDates += o.digitDates;
    s.markedDates += o.markedDates;
    s.readOtherwise += o.readOtherwise;
    s.markedWholes += o.markedWholes;
    s.dottedTimes += o.dottedTimes;
    s.paddedTimes += o.paddedTimes;
    s.dotDecimals += o.dotDecimals;
    if (s.nonZero > 0 && o.nonZero > 0) {
      s.amountsVary = s.amountsVary || o.amountsVary || std::fabs(s.firstAmount - o.firstAmount) >= 0.005;
    } else if (s.nonZero == 0) {
      s.firstAmount = o.firstAmount;
      s.amountsVary = o.amountsVary;
    }
    s.nonZero += o.nonZero;
    s.negative += o.negative;
    s.debitMarks += o.debitMarks;
    s.creditMarks += o.creditMarks;
    if (!o.fewValues) s.fewValues = false;
    for (uint8_t k = 0; k < o.values && s.fewValues; ++k) s.NoteValue(o.flagValues[k]);
    JoinCount(s, o);
  }
  a.rows += b.rows;
  a.commaDecimals += b.commaDecimals;
  a.dotGroupedWholes += b.dotGroupedWholes;
  a.dotGroupedMany += b.dotGroupedMany;
  a.commaGroupedWholes += b.commaGroupedWholes;
  for (size_t k = 0; k < a.sameMoney.size() && k < b.sameMoney.size(); ++k) {
    a.sameMoney[k] += b.sameMoney[k];
    a.bothDates[k] += b.bothDates[k];
    a.bothMoney[k] += b.bothMoney[k];
  }
  a.balance.Merge(b.balance);
}

}  // namespace

void TColumnStats::NoteValue(UStringView t) {
  if (!fewValues) return;
  if (t.size() > kLongestFlag) {
    fewValues = false;
    return;
  }
  for (uint8_t k = 0; k < values; ++k)
    if (UStringView(flagValues[k]) == t) return;
  if (values == 2) {
    fewValues = false;
    return;
  }
  flagValues[values++].assign(t);
  debitFlag = debitFlag || IsDebitFlag(t);
}

uint32_t TColumnStats::Filled() const {
  return classes[static_cast<size_t>(TCellClass::Decimal)] + classes[static_cast<size_t>(TCellClass::Whole)] +
         classes[static_cast<size_t>(TCellClass::Date)] + classes[static_cast<size_t>(TCellClass::Code)] +
         classes[static_cast<size_t>(TCellClass::Word)];
}

bool TColumnProfile::Complementary(size_t a, size_t b) const {
  const uint32_t both = BothMoney(a, b);
  const uint32_t na = columns[a].nonZero, nb = columns[b].nonZero;
  if (both > 1 || na <= both || nb <= both) return false;
  return (uint64_t{na} + nb - both) * 10 >= uint64_t{rows} * 9;
}

bool TColumnStats::HoldsIdentifiers() const {
  const uint32_t filled = Filled();
  if (filled == 0 || Count(TCellClass::Decimal) > 0) return false;
  const uint32_t codes = Count(TCellClass::Code);
  if (codes * 2 > filled) return true;
  if (Count(TCellClass::Whole) + codes < filled) return false;
  // Numbers that rise by one count; numbers that rise unevenly count when
  // they do so over six rows, which money seldom does by chance.
  if (Counts()) return true;
  // Account and card numbers: one length, longer than most money.
  return filled >= 3 && oneLength && varies && width >= 7 && markedWholes == 0;
}

std::vector<size_t> WholeMoneyColumns(const TColumnProfile& p) {
  // The columns of whole numbers: those that look like money, and those
  // whose numbers could be identifiers (one length of seven digits, as
  // forints in millions are).
  std::vector<size_t> money;
  std::vector<int> judged;
  bool signed_ = false;
  for (size_t c = 0; c < p.columns.size(); ++c) {
    const TColumnStats& s = p.columns[c];
    // Amounts with decimals in most of a column's cells, other than days
    // and months written with a dot ("14.03"): the money has decimals.
    if (s.Count(TCellClass::Decimal) * 2 > s.Filled() && s.dates * 2 <= s.Filled()) return {};
    if (s.Count(TCellClass::Decimal) > 0 || s.Count(TCellClass::Whole) == 0 || s.Amounts() * 2 <= s.Filled() ||
        s.RepeatsOneValue())
      continue;
    // Whole numbers the amount reader reads otherwise leave their value
    // open: no reading is given rather than a wrong one.
    if (s.ValuesOpen()) return {};
    if (c < p.balance.Columns()) judged.push_back(static_cast<int>(c));
    if (s.HoldsIdentifiers()) continue;
    money.push_back(c);
    signed_ = signed_ || s.negative > 0;
  }
  // A running balance among them makes money of the columns that move it,
  // whatever their numbers look like, and of the balance. Without one,
  // the numbers are money where some are below zero, where a column of
  // debit/credit flags gives them their sides, or where two of them hold
  // numbers as the sides of a pair do (one of them in nearly every row),
  // which no identifiers or counts do.
  TMoneyReading r;
  const int balance = p.balance.FindBalance(judged, &r);
  if (balance < 0) {
    const bool flagged =
        std::any_of(p.columns.begin(), p.columns.end(), [](const TColumnStats& s) { return s.HoldsFlags(); });
    bool sides = false;
    for (size_t a : money)
      for (size_t b : money) sides = sides || (a < b && b < p.paired && p.Complementary(a, b));
    return signed_ || flagged || sides ? money : std::vector<size_t>{};
  }
  for (int c : {balance, r.amount, r.out, r.in})
    if (c >= 0 && std::find(money.begin(), money.end(), static_cast<size_t>(c)) == money.end())
      money.push_back(static_cast<size_t>(c));
  std::sort(money.begin(), money.end());
  return money;
}

// The profile of the body, read with ctx as it reads amounts now.
static TColumnProfile ReadProfile(TParseContext& ctx, const TLines& lines, const TCSVConfig& config, size_t columns,
                           unsigned threads) {
  const TDotAsDateSeparator dot(ctx.Dates);
  const size_t first = std::min(lines.size(), static_cast<size_t>(std::max(0, FirstBodyRow(config))));
  const size_t count = lines.size() - first;
  const unsigned workers = threads > 0 ? threads : ThreadsFor(count, kProfileRun);
  if (workers <= 1 || count <= kProfileRun) return ProfileOf(ctx, lines, config, columns, first, lines.size());
  // Runs of lines on threads of their own, each with a context reading
  // dates and amounts as this one does, joined in order.
  const size_t runs = (count + kProfileRun - 1) / kProfileRun;
  std::vector<std::unique_ptr<TParseContext>> contexts;
  for (unsigned w = 0; w < workers; ++w) contexts.push_back(ctx.CopyForThread());
  std::vector<TColumnProfile> made(runs);
  TColumnProfile p;
  bool firstTaken = false;
  RunOrdered(
      runs, workers, workers,
      [&](unsigned w, size_t r) {
        const size_t from = first + r * kProfileRun;
        made[r] = ProfileOf(*contexts[w], lines, config, columns, from, std::min(lines.size(), from + kProfileRun));
      },
      [&](size_t r) {
        if (!firstTaken) {
          p = std::move(made[r]);
          firstTaken = true;
        } else {
          Join(p, made[r]);
        }
        made[r] = TColumnProfile();
      });
  return p;
}

bool DotsGroupThousands(const TColumnProfile& p) {
  if (p.dotGroupedWholes == 0 || !std::all_of(p.columns.begin(), p.columns.end(), [](const TColumnStats& s) {
        return s.dotDecimals == 0 || s.HoldsTimes();
      }))
    return false;
  // Beside decimals after a comma; or, where no number holds decimals (the
  // statement writes its money whole), where one number holds several
  // groups ("1.509.400"), which no decimals do, and no comma groups any.
  return p.commaDecimals > 0 || (p.dotGroupedMany > 0 && p.commaGroupedWholes == 0);
}

bool CommasGroupThousands(const TColumnProfile& p) {
  return p.commaGroupedWholes > 0 && p.commaDecimals == 0 && p.dotGroupedWholes == 0;
}

TColumnProfile ProfileColumns(TParseContext& ctx, const TLines& lines, const TCSVConfig& config, size_t columns,
                              unsigned threads) {
  TColumnProfile p = ReadProfile(ctx, lines, config, columns, threads);
  // The evidence reads alike whichever way the grouped numbers were read;
  // where it differs from the reader's way, the rows are read again.
  const bool dotsGroup = DotsGroupThousands(p);
  const bool commasGroup = CommasGroupThousands(p);
  if (dotsGroup == ctx.Amounts.DotsGroupThousands() && commasGroup == ctx.Amounts.CommasGroupThousands()) return p;
  ctx.Amounts.SetDotsGroupThousands(dotsGroup);
  ctx.Amounts.SetCommasGroupThousands(commasGroup);
  return ReadProfile(ctx, lines, config, columns, threads);
}

}  // namespace kestrow
