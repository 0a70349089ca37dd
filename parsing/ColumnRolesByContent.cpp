// Column roles by content: what the body's rows teach about the columns the
// header's names left without a role, read on several threads for a long
// statement with the result of one.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

#include "model/TextHelpers.h"
#include "parsing/AmountHelper.h"
#include "parsing/CSVParser.h"
#include "parsing/CellClass.h"
#include "parsing/ColumnProfile.h"
#include "parsing/DateHelper.h"
#include "parsing/LayoutSteps.h"
#include "parsing/LineSplit.h"
#include "parsing/MatchHelper.h"
#include "parsing/SummaryLines.h"
#include "parsing/Vocabulary.h"
#include "platform/AsciiCase.h"
#include "platform/OrderedWork.h"

namespace kestrow {

namespace {

// Whether ",v," stands in words (a ",A,B," text); probe is the caller's
// buffer for that text.
bool InCommaList(UStringView words, UStringView v, UString& probe) {
  if (v.empty() || v.size() + 2 > words.size()) return false;
  probe.assign(1, u',');
  probe.append(v);
  probe.push_back(u',');
  return words.find(probe) != UStringView::npos;
}

// Whether cell is an amount written with a "." or a ",", which read with a
// dot between date fields might pass for a date ("3.25", "14.03").
bool NumberWithMark(TParseContext& ctx, UStringView cell) {
  return cell.find_first_of(u".,") != UStringView::npos && CellIsAmount(ctx, cell);
}

// Whether v (its ASCII letters upper-cased) is a value of a debit/credit
// flag column: a word the row scan reads as a debit or a credit, or one of
// the other flag words. The scan upper-cases every letter ("Débit" is
// "DÉBIT" there), and so is a word with other letters looked up here. A
// number (the scan's "0" and "1") is no flag here: a column of numbers
// beside the amounts is no flag column for that.
bool IsDebitCreditWord(UStringView v, UString& probe) {
  if (v.empty() || IsAsciiDigit(v[0])) return false;
  UString up;
  if (std::any_of(v.begin(), v.end(), [](char16_t c) { return c >= 0x80; })) {
    up = UpperCase(v);
    v = up;
  }
  return InCommaList(vocabulary::kDebitTypeWords, v, probe) || InCommaList(vocabulary::kCreditTypeWords, v, probe) ||
         InCommaList(vocabulary::kOtherFlagWords, v, probe);
}

// Whether v is one of the currency codes (a "\"EUR\",\"GBP\"" text).
bool IsCurrencyCode(UStringView v, UString& probe) {
  if (v.size() != 3) return false;
  probe.assign(1, u'"');
  probe.append(v);
  probe.push_back(u'"');
  return UStringView(vocabulary::kCurrencyCodes).find(probe) != UStringView::npos;
}


// to = UpperCaseAscii(Trim(from)), made in from's memory; from is left
// with to's old memory and no meaning.
void TakeTrimmedUpperAscii(UString& to, UString& from) {
  to.swap(from);
  TrimInPlace(to);
  UpperAsciiInPlace(to.data(), to.size());
}

// A name of a role: the header's own text when it names a column (most
// do), so that a long name is not held twice; its own copy otherwise.
struct UsedName {
  const UString* column = nullptr;
  UString own;
  UStringView View() const { return column ? UStringView(*column) : UStringView(own); }
};

void RemoveName(std::vector<UsedName>& list, UStringView name) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (SameText(it->View(), name)) {
      list.erase(it);
      return;
    }
}

// Whether UpperCase(s) holds word (upper-case ASCII). A long s is read
// upper-cased a piece at a time, never copied whole.
bool UpperCaseHolds(UStringView s, UStringView word) {
  if (s.size() <= kHeldNameLength) return Pos(word, UpperCase(s)) != 0;
  bool found = false;
  UString window;
  ForEachUpperPiece(s, [&](UStringView piece) {
    if (found) return;
    window += piece;
    found = window.find(word) != UString::npos;
    window.erase(0, window.size() - std::min(window.size(), word.size() - 1));
  });
  return found;
}

}  // namespace

namespace {

// What the rows of a statement teach about its columns, one row after the
// other. Everything a row may change is here, and every change is counted,
// so that a run of rows read from a copy can tell whether it changed nothing.
// Columns are told apart by index (the header's names are distinct), and the
// layout takes a column's name as HoldColumnName holds it.
class ContentGuess {
 public:
  // The date column of a layout naming one its header lacks: dates are
  // known to be nowhere.
  static constexpr int kDatesNowhere = -2;

  ContentGuess(const TParseContext& ctx, const std::vector<UString>& header, TCSVConfig config,
               const std::vector<size_t>& setAside, const std::vector<TDottedColumnRole>& dotted)
      : config(std::move(config)), header_(&header), format_(ctx.Dates.GetCurrentDateFormat()),
        dec_(ctx.Settings().DecimalSeparator), dotted_(dotted) {
    dotted_.resize(header.size(), TDottedColumnRole::None);
    // The configuration's names, as GetConfigStrings lists them, without
    // copies.
    for (const TColumnRoleInfo& role : kColumnRoles)
      if (!(this->config.*(role.Field)).empty()) AddUsed(this->config.*(role.Field));
    aside_.assign(header.size(), false);
    for (size_t col : setAside)
      if (col < header.size()) aside_[col] = true;
    typeColumn_ = ColumnOf(this->config.ColumnTypeField);
    dateColumn_ = this->config.DateField.empty() ? -1 : ColumnOf(this->config.DateField);
    if (dateColumn_ < 0 && !this->config.DateField.empty()) dateColumn_ = kDatesNowhere;
    usedColumn_.resize(header.size());
    typeNamed_.assign(header.size(), kUnknown);
    otherNamed_.assign(header.size(), kUnknown);
    RenewUsed();
  }

  // Reads body line i with ctx (scratch holds a wide copy of the line when
  // it needs one); true once every named column has a role, when no later
  // row can teach more.
  bool Row(TParseContext& ctx, const TLines& lines, size_t i, UString& scratch) {
    static const TWordMatcher typeWord(u"\"TYPE\"", false, false);
    static const TWordMatcher otherWords(u"\"FLAG\",\"AMOUNT\",\"DATE\"", false, false);
    // A line of blanks only (an empty one above all) matches no word and
    // splits into blank cells, which teach nothing.
    if (lines.IsBlank(i)) return AllUsed();
    if (lines.IsNarrow(i) ? IsOpeningBalanceLine(lines.Latin1(i)) : IsOpeningBalanceLine(lines.View(i, scratch)))
      return false;
    SplitStoredLine(ctx, lines, i, fields_, config.CFieldSeparator, scratch, kNoColumn);
    if (fields_.size() < header_->size()) fields_.resize(header_->size());
    NoteDates(ctx);
    bool rowTaken = false;
    // Cells beyond the header's names have no name and take no role.
    for (size_t col = 0; col < header_->size(); ++col) {
      const UString& name = (*header_)[col];
      const bool typeColumn = static_cast<int>(col) == typeColumn_;
      // A used column tells nothing more, unless it is the type column.
      if (usedColumn_[col] && !typeColumn) continue;
      // The row's own field becomes the cell read, without a copy.
      TakeTrimmedUpperAscii(v_, fields_[col]);
      if (v_.empty()) continue;
      if (typeColumn && usedColumn_[col] && !IsDebitCreditWord(v_, probe_) && !UpperCaseHolds(name, u"BAI") &&
          !UpperCaseHolds(name, u"CODE")) {
        config.ColumnTypeField.clear();
        typeColumn_ = -1;
        RemoveName(used_, name);
        RenewUsed();
        released_ = true;
      }
      if (usedColumn_[col]) continue;
      // Whether the cell reads as an amount is asked only where the answer
      // matters; reading it has no side effects.
      UString cleaned;
      bool isAmount = false;
      bool amountRead = false;
      double amountValue = 0;
      auto readAmount = [&] {
        // No amount is read from more than 120 characters, and the clean-up
        // removes only some: a cell of more characters it keeps is none,
        // which its start mostly tells, and a long cell is not copied to
        // learn it.
        if (!amountRead && v_.size() > TAmountHelper::kLongestAmountText && !TAmountHelper::MayCleanToAmount(v_)) {
          amountRead = true;
          isAmount = false;
        }
        if (!amountRead) {
          cleaned = TAmountHelper::AmountCleanup(v_);
          isAmount = ctx.Amounts.TryConvertAmount(cleaned, amountValue, true);
          amountRead = true;
        }
        return isAmount;
      };

      // Once the date column is known, a date elsewhere (a value date, a
      // timestamp in a memo) only tells that its cell is no amount or memo:
      // the order the dates are written in comes from the date column.
      // While no column is known to hold the dates, an amount such as 3.25
      // is none: read with a dot between its fields it would be March 25.
      TDate date = 0;
      // A column of days and months ("14.03") holds dates, and a column of
      // times beside the dates holds no money: the whole column tells.
      const bool dateCandidate =
          dateColumn_ != -1 || dotted_[col] == TDottedColumnRole::Date || !NumberWithMark(ctx, v_);
      if (dateCandidate &&
          (dateColumn_ == -1 ? ctx.Dates.ConvertDate(v_, date, format_, 0) : ctx.Dates.LooksLikeDate(v_))) {
        if (config.DateField.empty()) {
          config.DateField = HoldColumnName(name, col);
          dateColumn_ = static_cast<int>(col);
          Use(col);
        }
        continue;
      }
      const int column = static_cast<int>(col);
      if (dotted_[col] == TDottedColumnRole::NoMoney) continue;
      if (config.AmountField.empty() && config.AmountInField.empty() && config.AmountOutField.empty() &&
          (firstCandidate_ < 0 || secondCandidate_ < 0) && !rowTaken && readAmount()) {
        const int third = Length(cleaned) - 2;
        const int dot = Pos(u".", cleaned);
        const int comma = Pos(u",", cleaned);
        const int decimal = Pos(UString(1, dec_), cleaned);
        bool fits = (dot > 0 && dot == third) || (comma > 0 && comma == third) ||
                    (firstCandidate_ >= 0 && col >= 2 && column - 1 == firstCandidate_) ||
                    (dec_ != u'.' && decimal > 0 && decimal == Length(v_) - 2) ||
                    CellIsDecimalAmount(ctx, v_);
        if (fits) {
          // A zero is the empty side of a debit/credit pair written out:
          // its column is a candidate, but the row's money is in another
          // column, which it must not hide.
          rowTaken = amountValue != 0;
          if (column != firstCandidate_ && column != secondCandidate_) {
            ++changes;
            if (firstCandidate_ < 0)
              firstCandidate_ = column;
            else
              secondCandidate_ = column;
          }
        }
        continue;
      }
      if (v_ == u"*" && config.ClearedField.empty()) {
        config.ClearedField = HoldColumnName(name, col);
        Use(col);
        continue;
      }
      if (config.CurrencyField.empty() && IsCurrencyCode(v_, probe_)) continue;
      const bool amountKnown = !config.AmountInField.empty() || !config.AmountOutField.empty() ||
                               !config.AmountField.empty() || firstCandidate_ >= 0 || secondCandidate_ >= 0;
      if (amountKnown && config.ColumnTypeField.empty() && !released_ && IsDebitCreditWord(v_, probe_)) {
        config.ColumnTypeField = HoldColumnName(name, col);
        typeColumn_ = column;
        Use(col);
        continue;
      }
      // What follows only picks a memo column, which a layout with a memo
      // or payee column does not take, or the payee among the columns set
      // aside, which a layout with a payee column does not take; its tests
      // have no side effects.
      if (!config.NameField.empty() || (!config.MemoField.empty() && !aside_[col])) continue;
      // The conversion above already tried every field order, so a value
      // that reaches this point is no date.
      if (readAmount() || ctx.Amounts.isThisEAmount(v_)) continue;
      // What a name says is learnt once per column, not read again per row.
      if (!released_ && Named(typeNamed_, col, typeWord)) continue;
      if (Named(otherNamed_, col, otherWords)) continue;
      // Only words make a memo: placeholders ("n.v."), card numbers
      // ("****0406"), times ("10:21") and dates no row reads are no text. A
      // column set aside is the memo only when no other column holds text.
      if (ClassifyCell(ctx, v_) != TCellClass::Word) continue;
      int& candidate = aside_[col] ? asideCandidate_ : memoCandidate_;
      size_t& length = aside_[col] ? asideLength_ : memoLength_;
      if (v_.size() > length) {
        ++changes;
        candidate = column;
        length = v_.size();
      }
    }
    return AllUsed();
  }

  // Every named column has a role: nothing more to learn from the rows.
  bool AllUsed() const { return !header_->empty() && used_.size() >= header_->size(); }

  // The roles the amounts and the longest texts earned over all the rows.
  void Finish() {
    auto name = [&](int col) { return HoldColumnName((*header_)[static_cast<size_t>(col)], static_cast<size_t>(col)); };
    if (firstCandidate_ >= 0 && secondCandidate_ >= 0) {
      config.AmountOutField = name(firstCandidate_);
      config.AmountInField = name(secondCandidate_);
      AddUsed(static_cast<size_t>(firstCandidate_));
      AddUsed(static_cast<size_t>(secondCandidate_));
    } else if (firstCandidate_ >= 0) {
      config.AmountField = name(firstCandidate_);
      AddUsed(static_cast<size_t>(firstCandidate_));
    }
    // A column of text set aside from a money role its name gave it, whose
    // name also names a party ("Zahlungsempfänger", "Payment Recipient"),
    // is the payee beside the memo; a money word alone ("Soll",
    // "Withdrawals") names none, and the memo keeps the payee. One whose
    // name is a memo word ("Additional Info") is the memo, and the other
    // column of text the payee. Alone, it is the memo.
    static const TWordMatcher memoWords(vocabulary::kMemoWords, false, false);
    static const TWordMatcher partyWords(vocabulary::kPartyWords.data(), false, false);
    int memo = memoCandidate_ >= 0 ? memoCandidate_ : asideCandidate_;
    int payee = -1;
    if (asideCandidate_ >= 0 && config.NameField.empty()) {
      const UString& asideName = (*header_)[static_cast<size_t>(asideCandidate_)];
      const bool memoNamed = memoWords.Match(asideName);
      if (!config.MemoField.empty()) {
        if (!memoNamed && partyWords.Match(asideName)) payee = asideCandidate_;
      } else if (memoCandidate_ >= 0) {
        if (memoNamed) {
          memo = asideCandidate_;
          payee = memoCandidate_;
        } else if (partyWords.Match(asideName)) {
          payee = asideCandidate_;
        }
      }
    }
    if (config.MemoField.empty() && memo >= 0) config.MemoField = name(memo);
    if (payee >= 0) config.NameField = name(payee);
  }

  TCSVConfig config;
  // Changes made so far.
  size_t changes = 0;

 private:
  static constexpr char kUnknown = -1;

  // What the row's dates say about the dot as a date separator, from the
  // date column alone: the known one, or else the left-most free cell that
  // reads as a date and not as an amount, which the row makes the date
  // column. A timestamp in a memo beside a dotted date says nothing.
  void NoteDates(TParseContext& ctx) {
    if (!ctx.Dates.IsDotConsideredAsSeparator()) return;
    if (dateColumn_ != -1) {
      // A layout naming a date column the header lacks reads no dates, in
      // the scan as here: its cells teach nothing about them.
      NoteDateSeparatorsOf(ctx, fields_, dateColumn_ == kDatesNowhere ? kNoColumn : dateColumn_);
      return;
    }
    for (size_t col = 0; col < header_->size(); ++col) {
      if (usedColumn_[col]) continue;
      const UString& f = fields_[col];
      // A long cell without a mark could only be a dotted date, which turns
      // nothing off; it is not read for that.
      if (f.empty() || (f.size() > TDateHelper::kLongestDateText && !HoldsDateMarks(f))) continue;
      if ((dotted_[col] != TDottedColumnRole::Date && NumberWithMark(ctx, f)) || !ctx.Dates.LooksLikeDate(f))
        continue;
      NoteDateSeparatorsOf(ctx, fields_, static_cast<int>(col));
      return;
    }
  }

  // Whether the name of column col holds a word of words, learnt once.
  bool Named(std::vector<char>& known, size_t col, const TWordMatcher& words) {
    if (known[col] == kUnknown) known[col] = words.Match((*header_)[col]) ? 1 : 0;
    return known[col] == 1;
  }
  // The column whose name is name as it is (names differ, so there is at
  // most one), or the column a held name was cut from; -1 for none.
  int ColumnOf(const UString& name) const {
    if (name.empty()) return -1;
    size_t held = 0;
    if (IsHeldColumnName(name, held)) return FindColumnName(*header_, name);
    for (size_t col = 0; col < header_->size(); ++col)
      if ((*header_)[col] == name) return static_cast<int>(col);
    return -1;
  }
  void Use(size_t col) {
    AddUsed(col);
    RenewUsed();
  }
  void AddUsed(size_t col) { used_.push_back({&(*header_)[col], {}}); }
  // Adds a name of the layout to the used ones, as the header's text when
  // it names a column.
  void AddUsed(const UString& name) {
    const int col = ColumnOf(name);
    if (col >= 0)
      AddUsed(static_cast<size_t>(col));
    else
      used_.push_back({nullptr, name});
  }
  // Whether each column's name is among the used ones, renewed whenever
  // they change (a few times per statement), so a cell costs no search.
  void RenewUsed() {
    ++changes;
    for (size_t col = 0; col < header_->size(); ++col) {
      const UString& name = (*header_)[col];
      usedColumn_[col] = std::any_of(used_.begin(), used_.end(), [&](const UsedName& used) {
        return used.column == &name || SameText(used.View(), name);
      });
    }
  }

  // The header outlives every guess made from it, and is not changed.
  const std::vector<UString>* header_;
  UString format_;
  char16_t dec_;
  // What the whole body shows of its columns of dotted pairs, by column.
  std::vector<TDottedColumnRole> dotted_;
  std::vector<UsedName> used_;
  std::vector<char> usedColumn_;
  // Whether each column's name holds the type word, and the other words.
  std::vector<char> typeNamed_, otherNamed_;
  // The column of the layout's type field; -1 for none.
  int typeColumn_ = -1;
  // The date column; -1 while none is known, kDatesNowhere when the layout
  // names one the header lacks.
  int dateColumn_ = -1;
  bool released_ = false;
  // Columns of the amounts and of the longest texts; -1 for none.
  int firstCandidate_ = -1, secondCandidate_ = -1, memoCandidate_ = -1;
  size_t memoLength_ = 0;
  // The columns the names set aside (by index), and the longest text among
  // them, the memo when no other column holds one.
  std::vector<bool> aside_;
  int asideCandidate_ = -1;
  size_t asideLength_ = 0;
  std::vector<UString> fields_;
  UString v_;      // the cell being read: trimmed, ASCII letters upper-cased
  UString probe_;  // for the word lists
};

// The roles of the dotted-pair columns of the body's rows (see
// DottedColumnRoles), read over the whole body only when the first body
// row holds such a cell: most statements hold none and are not read twice.
std::vector<TDottedColumnRole> ProfileDottedColumns(TParseContext& ctx, const TLines& lines, size_t first,
                                                    size_t columns, char16_t sep) {
  std::vector<TDottedColumnRole> roles(columns, TDottedColumnRole::None);
  std::vector<TDottedColumnCells> cells(columns);
  std::vector<bool> fullDates(columns, false), amounts(columns, false);
  std::vector<UString> fields;
  UString scratch;
  bool any = false, read = false;
  size_t rows = 0;
  // The dot is a date separator while the columns are read: a dotted date
  // with a year is one, whatever a cell of another column taught.
  const bool dot = ctx.Dates.IsDotConsideredAsSeparator();
  ctx.Dates.ConsiderDotAsSeparator(true);
  for (size_t i = lines.NextHolding(first); i < lines.size(); i = lines.NextHolding(i + 1)) {
    if (lines.Length(i) > kLongText || lines.IsBlank(i) || !lines.Holds(i, sep)) continue;
    SplitStoredLine(ctx, lines, i, fields, sep, scratch, kNoColumn);
    for (size_t c = 0; c < columns && c < fields.size(); ++c) {
      const UStringView cell = TrimToView(fields[c]);
      if (cell.empty()) continue;
      const size_t others = cells[c].others;
      cells[c].Note(cell);
      // The cell is a dotted pair, in a column that may still be one of them.
      const bool pair = cells[c].others == others && cells[c].filled > 0 && (cells[c].dayMonth || cells[c].time);
      if (!read) any = any || pair;
      if (fullDates[c] || amounts[c] || pair) continue;
      // A date no amount reading shadows: marked, with a full year, or a
      // day and month closed by a dot ("27.02.").
      if (cell.size() <= TDateHelper::kLongestDateText &&
          (HoldsDateMarks(cell) || IsDottedWithFullYear(cell) || (cell.back() == u'.' && IsDottedDayMonth(cell))) &&
          ctx.Dates.LooksLikeDate(cell))
        fullDates[c] = true;
      else if (NumberWithMark(ctx, cell))
        amounts[c] = true;
    }
    ++rows;
    // The first row says whether any column may be one of dotted pairs,
    // and the rows are read only while one still may.
    if (!read && !any) break;
    read = true;
    if (std::none_of(cells.begin(), cells.end(),
                     [](const TDottedColumnCells& col) { return col.filled > 0 && (col.dayMonth || col.time); }))
      break;
  }
  ctx.Dates.ConsiderDotAsSeparator(dot);
  if (any) roles = DottedColumnRoles(cells, fullDates, amounts, rows);
  return roles;
}

// Lines read per run when a long statement's rows are read by several
// threads.
constexpr size_t kGuessRun = 16384;

}  // namespace

void TDottedColumnCells::Note(UStringView cell) {
  // One or two digits, a dot, two digits, and for a day and month a dot
  // after them ("14.03."); any other cell is counted apart.
  const bool closed = cell.size() > 1 && cell.back() == u'.';
  if (closed) cell.remove_suffix(1);
  const size_t dot = cell.find(u'.');
  auto digits = [](UStringView t) { return std::all_of(t.begin(), t.end(), [](char16_t c) { return IsAsciiDigit(c); }); };
  if (dot == UStringView::npos || dot == 0 || dot > 2 || cell.size() != dot + 3 || !digits(cell.substr(0, dot)) ||
      !digits(cell.substr(dot + 1))) {
    ++others;
    return;
  }
  if (!dayMonth && !time) return;
  const int high = dot == 1 ? cell[0] - u'0' : (cell[0] - u'0') * 10 + (cell[1] - u'0');
  const int low = (cell[dot + 1] - u'0') * 10 + (cell[dot + 2] - u'0');
  dayMonth = dayMonth && high >= 1 && high <= 31 && low >= 1 && low <= 12;
  bool zero = false;
  time = time && !closed && IsDottedTime(cell, zero);
  padded = padded || zero;
  if (filled++ == 0)
    first.assign(cell);
  else if (!varies && first != cell)
    varies = true;
}

std::vector<TDottedColumnRole> DottedColumnRoles(const std::vector<TDottedColumnCells>& cells,
                                                 const std::vector<bool>& fullDates,
                                                 const std::vector<bool>& amounts, size_t rows) {
  const size_t n = cells.size();
  std::vector<TDottedColumnRole> roles(n, TDottedColumnRole::None);
  bool anyFullDates = false, anyAmounts = false;
  for (size_t c = 0; c < n; ++c) {
    anyFullDates = anyFullDates || (c < fullDates.size() && fullDates[c]);
    anyAmounts = anyAmounts || (c < amounts.size() && amounts[c]);
  }
  // The left-most column of days and months is the date column.
  bool dated = false;
  for (size_t c = 0; c < n; ++c) {
    const TDottedColumnCells& col = cells[c];
    auto besideFullDates = [&] {
      return (c > 0 && c - 1 < fullDates.size() && fullDates[c - 1]) || (c + 1 < fullDates.size() && fullDates[c + 1]);
    };
    if (!anyFullDates && anyAmounts && col.DayMonths() && !dated) {
      roles[c] = TDottedColumnRole::Date;
      dated = true;
    } else if (anyAmounts && ((col.filled == rows && (col.Times() || col.DayMonths()) && besideFullDates()) ||
                              col.PaddedTimes())) {
      roles[c] = TDottedColumnRole::NoMoney;
    }
  }
  return roles;
}

bool GuessByContent(TParseContext& ctx, const TLines& lines, const std::vector<UString>& header, TCSVConfig& config,
                    unsigned threads, const std::vector<size_t>& setAside) {
  const size_t first = static_cast<size_t>(std::max(0, FirstBodyRow(config)));
  if (first >= lines.size()) return false;
  // The rows read here learn again, from the date column alone, whether a
  // dot separates date fields: what the lines read before taught came from
  // every field.
  ctx.Dates.ConsiderDotAsSeparator(true);
  const std::vector<TDottedColumnRole> dotted =
      ProfileDottedColumns(ctx, lines, first, header.size(), config.CFieldSeparator);
  ContentGuess guess(ctx, header, std::move(config), setAside, dotted);
  auto done = [&](bool allUsed) {
    if (!allUsed) guess.Finish();
    config = std::move(guess.config);
    return allUsed;
  };
  UString scratch;
  // The first run on this thread: most statements have taught all they
  // will by its end. One thread reads every line so.
  size_t row = first;
  // An empty line teaches nothing (Row answers it with AllUsed): a run of
  // them is passed at once, unless the guess is over.
  auto passEmpty = [&](const ContentGuess& g, size_t& i, size_t end) {
    if (lines.Length(i) != 0 || g.AllUsed()) return false;
    i = lines.NextHolding(i, end) - 1;
    return true;
  };
  for (const size_t end = threads == 1 ? lines.size() : std::min(lines.size(), first + kGuessRun); row < end; ++row)
    if (!passEmpty(guess, row, end) && guess.Row(ctx, lines, row, scratch)) return done(true);

  // The rest in rounds: threads read runs of lines from copies of what the
  // rows taught so far, and the runs are taken in order as long as each
  // changed nothing (so the next one started from what it assumed). The run
  // that changes something is taken too, and a new round starts after it.
  while (row < lines.size()) {
    struct Run {
      std::optional<ContentGuess> guess;
      size_t end = 0;
      bool allUsed = false;
      bool dotAfter = true;
      UString confirmed;  // the last order its dates confirmed
    };
    const size_t runs = (lines.size() - row + kGuessRun - 1) / kGuessRun;
    const unsigned workers = threads > 0 ? threads : ThreadsFor(lines.size() - row, kGuessRun);
    std::vector<Run> made(runs);
    std::vector<std::unique_ptr<TParseContext>> contexts;
    for (unsigned w = 0; w < workers; ++w) contexts.push_back(ctx.CopyForThread());
    const bool dotBefore = ctx.Dates.IsDotConsideredAsSeparator();
    const size_t from = row;
    // What every run of the round starts from, none of its changes counted;
    // guess changes as runs are taken.
    ContentGuess start = guess;
    start.changes = 0;
    // The first run that changed something: those after it read in vain.
    std::atomic<size_t> firstChanged{runs};
    bool over = false;
    bool allUsed = false;
    RunOrdered(
        runs, workers, workers,
        [&](unsigned w, size_t r) {
          if (firstChanged.load() < r) return;
          Run& run = made[r];
          TParseContext& own = *contexts[w];
          own.Dates.ConsiderDotAsSeparator(dotBefore);
          own.Dates.SetConfirmedDateFormat(u"");
          run.guess.emplace(start);
          run.end = std::min(lines.size(), from + (r + 1) * kGuessRun);
          UString text;
          for (size_t i = from + r * kGuessRun; i < run.end && !run.allUsed; ++i)
            if (!passEmpty(*run.guess, i, run.end)) run.allUsed = run.guess->Row(own, lines, i, text);
          run.dotAfter = own.Dates.IsDotConsideredAsSeparator();
          run.confirmed = own.Dates.ConfirmedDateFormat();
          if (run.allUsed || run.guess->changes > 0 || run.dotAfter != dotBefore) KeepLowest(firstChanged, r);
        },
        [&](size_t r) {
          if (over) return;
          Run& run = made[r];
          guess = std::move(*run.guess);
          run.guess.reset();
          row = run.end;
          ctx.Dates.ConsiderDotAsSeparator(run.dotAfter);
          if (!run.confirmed.empty()) ctx.Dates.SetConfirmedDateFormat(run.confirmed);
          allUsed = run.allUsed;
          over = allUsed || guess.changes > 0 || run.dotAfter != dotBefore;
        });
    if (allUsed) return done(true);
  }
  return done(false);
}

bool GuessColumnsByContent(TParseContext& ctx, const TLines& lines, TCSVConfig& config, unsigned threads) {
  if (lines.empty()) return false;
  std::vector<UString> header;
  GetHeader(ctx, lines, header, config);
  return GuessByContent(ctx, lines, header, config, threads, {});
}

void FlagSignsLoneSide(TCSVConfig& config) {
  if (config.ColumnTypeField.empty() || !config.AmountField.empty()) return;
  if (config.AmountInField.empty() == config.AmountOutField.empty()) return;
  config.AmountField = config.AmountInField.empty() ? config.AmountOutField : config.AmountInField;
  config.AmountInField.clear();
  config.AmountOutField.clear();
}

bool IsDebitFlag(UStringView cell) {
  if (cell.empty() || IsAsciiDigit(cell[0])) return false;
  UString probe;
  return InCommaList(vocabulary::kDebitTypeWords, UpperCase(cell), probe);
}

void FlagColumnByProfile(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config) {
  if (!config.ColumnTypeField.empty() || profile.columns.size() != header.size()) return;
  if (config.AmountField.empty() && config.AmountInField.empty() && config.AmountOutField.empty()) return;
  std::vector<UString> used;
  GetConfigStrings(config, used);
  for (size_t c = 0; c < header.size(); ++c) {
    if (!profile.columns[c].HoldsFlags() ||
        std::any_of(used.begin(), used.end(), [&](const UString& u) { return SameText(u, header[c]); }))
      continue;
    config.ColumnTypeField = HoldColumnName(header[c], c);
    return;
  }
}

bool SilentSideBeside(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config) {
  const int amount = FindColumnName(header, config.AmountField);
  if (amount < 0 || profile.columns.size() != header.size() || !config.ColumnTypeField.empty()) return false;
  // A flag column gives the amounts their signs.
  if (std::any_of(profile.columns.begin(), profile.columns.end(), [](const TColumnStats& s) { return s.HoldsFlags(); }))
    return false;
  const TColumnStats& money = profile.columns[static_cast<size_t>(amount)];
  if (money.negative > 0 || money.nonZero == 0 || money.MarksBothSides() || money.debitMarks > 0) return false;
  std::vector<UString> used;
  GetConfigStrings(config, used);
  for (const int c : {amount + 1, amount - 1}) {
    if (c < 0 || static_cast<size_t>(c) >= header.size()) continue;
    const TColumnStats& side = profile.columns[static_cast<size_t>(c)];
    // Nothing but blanks, placeholders or zeros: the side no row fills.
    if (side.Filled() != side.Amounts() || !side.Silent() ||
        std::any_of(used.begin(), used.end(), [&](const UString& u) { return SameText(u, header[static_cast<size_t>(c)]); }))
      continue;
    config.AmountOutField = config.AmountField;
    config.AmountInField = HoldColumnName(header[static_cast<size_t>(c)], static_cast<size_t>(c));
    config.AmountField.clear();
    return true;
  }
  return false;
}

void CreditMarksByProfile(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config) {
  const UString& name = config.AmountField.empty() && config.AmountInField == config.AmountOutField
                            ? config.AmountInField
                            : config.AmountField;
  const int amount = FindColumnName(header, name);
  config.CreditMarkIsMoneyIn = amount >= 0 && static_cast<size_t>(amount) < profile.columns.size() &&
                               profile.columns[static_cast<size_t>(amount)].MarksBothSides();
}

void DatesThatVary(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config) {
  if (profile.columns.size() != header.size()) return;
  const int date = FindColumnName(header, config.DateField);
  if (date < 0) return;
  const TColumnStats& d = profile.columns[static_cast<size_t>(date)];
  if (!d.RepeatsOneDate()) return;
  std::vector<UString> used;
  GetConfigStrings(config, used);
  int best = -1;
  for (size_t c = 0; c < header.size(); ++c) {
    const TColumnStats& s = profile.columns[c];
    if (static_cast<int>(c) == date || !s.datesVary || 2 * uint64_t{s.dates} <= d.dates ||
        uint64_t{s.dates} * 10 < uint64_t{s.Filled()} * 9 ||
        std::any_of(used.begin(), used.end(), [&](const UString& u) { return SameText(u, header[c]); }))
      continue;
    if (best < 0 || s.dates > profile.columns[static_cast<size_t>(best)].dates) best = static_cast<int>(c);
  }
  if (best >= 0) config.DateField = HoldColumnName(header[static_cast<size_t>(best)], static_cast<size_t>(best));
}

void MemoOfWords(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config) {
  if (profile.columns.size() != header.size() || !config.NameField.empty()) return;
  const int memo = FindColumnName(header, config.MemoField);
  if (memo < 0 || profile.columns[static_cast<size_t>(memo)].HoldsText()) return;
  std::vector<UString> used;
  GetConfigStrings(config, used);
  int best = -1;
  for (size_t c = 0; c < header.size(); ++c) {
    const TColumnStats& s = profile.columns[c];
    if (!s.HoldsText() || uint64_t{s.Count(TCellClass::Word)} * 2 <= profile.rows ||
        std::any_of(used.begin(), used.end(), [&](const UString& u) { return SameText(u, header[c]); }))
      continue;
    if (best < 0 || s.Count(TCellClass::Word) > profile.columns[static_cast<size_t>(best)].Count(TCellClass::Word))
      best = static_cast<int>(c);
  }
  if (best >= 0) config.MemoField = HoldColumnName(header[static_cast<size_t>(best)], static_cast<size_t>(best));
}

bool MoneyByUnnamedBalance(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config) {
  if (profile.columns.size() != header.size()) return false;
  const int out = FindColumnName(header, config.AmountOutField);
  const int in = FindColumnName(header, config.AmountInField);
  const int amount = FindColumnName(header, config.AmountField);
  if (out < 0 && in < 0 && amount < 0) return false;
  // The money columns the content rules found, the balance a name found,
  // and every other column of money without a role, of which one may be the
  // running balance.
  const int named = FindColumnName(header, config.BalanceField);
  std::vector<UString> used;
  GetConfigStrings(config, used);
  std::vector<int> candidates;
  for (size_t c = 0; c < header.size(); ++c) {
    const int col = static_cast<int>(c);
    const bool money = col == out || col == in || col == amount || col == named;
    const bool free = std::none_of(used.begin(), used.end(), [&](const UString& u) { return SameText(u, header[c]); });
    if (money || (free && profile.columns[c].HoldsMoney())) candidates.push_back(col);
  }
  TMoneyReading r;
  // A balance the header names judges; else one the money columns move.
  int balance = -1;
  if (named >= 0 && static_cast<size_t>(named) < header.size() &&
      profile.columns[static_cast<size_t>(named)].HoldsMoney()) {
    r = profile.balance.Judge(named, candidates);
    if (r.kind == TMoneyReading::Kind::None || r.kind == TMoneyReading::Kind::Ambiguous) return false;
    balance = named;
  } else {
    balance = profile.balance.FindBalance(candidates, &r);
  }
  if (balance < 0) return false;
  auto name = [&](int col) { return HoldColumnName(header[static_cast<size_t>(col)], static_cast<size_t>(col)); };
  using Kind = TMoneyReading::Kind;
  auto known = [&](int col) { return col == out || col == in || col == amount; };
  // Whether a column the content rules took as money, and the reading does
  // not, is a running sum that reading moves as it moves the balance (a
  // running total beside the balance).
  auto runningSum = [&](int col) {
    return col >= 0 && col != r.amount && col != r.out && col != r.in && col != balance &&
           SameReading(profile.balance.Judge(col, candidates), r);
  };
  // A column the content rules took as money that is the running sum of
  // the others is the balance, or a running total: the money is the
  // reading that moves it.
  if (known(balance) || runningSum(out) || runningSum(in) || runningSum(amount)) {
    config.AmountField.clear();
    config.AmountInField.clear();
    config.AmountOutField.clear();
    if (r.kind == Kind::Pair) {
      config.AmountOutField = name(r.out);
      config.AmountInField = name(r.in);
    } else if (r.kind == Kind::Negated && profile.columns[static_cast<size_t>(r.amount)].negative == 0) {
      config.AmountOutField = name(r.amount);
    } else {
      config.AmountField = name(r.amount);
    }
    return true;
  }
  // Otherwise only a reading of the columns the content rules took as
  // money settles their sides: the running balance says which one lowers it.
  if (r.kind == Kind::Pair && known(r.out) && known(r.in)) {
    config.AmountOutField = name(r.out);
    config.AmountInField = name(r.in);
    config.AmountField.clear();
  } else if (r.kind == Kind::Negated && r.amount == in && out >= 0) {
    // The money-in column lowers the balance: the pair is the other way.
    std::swap(config.AmountOutField, config.AmountInField);
  } else if (r.kind == Kind::Negated && r.amount == amount &&
             profile.columns[static_cast<size_t>(r.amount)].negative == 0) {
    config.AmountOutField = name(r.amount);
    config.AmountField.clear();
  } else if ((r.kind == Kind::Signed || r.kind == Kind::Unsigned) && known(r.amount) &&
             ((out >= 0 && in >= 0) || (out >= 0 && out != r.amount) || (in >= 0 && in != r.amount) ||
              (amount >= 0 && amount != r.amount))) {
    // One of the columns taken as money, a pair's side among them, moves
    // the balance by itself in nearly every row (its signs written, or
    // given by a flag): it is the amount, and the others no side (a second
    // balance, a running total, a time of day).
    config.AmountField = name(r.amount);
    config.AmountInField.clear();
    config.AmountOutField.clear();
  }
  // The reading speaks of the found columns: their sides are settled.
  return (r.kind == Kind::Pair && known(r.out) && known(r.in)) || (r.kind != Kind::Pair && known(r.amount));
}

void MoneyWrittenWhole(const TColumnProfile& profile, const std::vector<UString>& header,
                       const std::vector<size_t>& setAside, TCSVConfig& config) {
  if (profile.columns.size() != header.size()) return;
  if (!config.AmountField.empty() || !config.AmountInField.empty() || !config.AmountOutField.empty()) return;
  std::vector<UString> used;
  GetConfigStrings(config, used);
  // The columns of whole money without a role; of two holding the same
  // money in every row (an original amount in the statement's currency),
  // but for one row where only one of them does and no other column holds
  // money (a total line below the amounts), the one holding money in more
  // rows, or the first: either gives the same transactions.
  std::vector<int> candidates;
  const std::vector<size_t> whole = WholeMoneyColumns(profile);
  auto sameButOne = [&](size_t a, size_t b) {
    const uint32_t na = profile.columns[a].nonZero, nb = profile.columns[b].nonZero;
    if (profile.SameMoney(a, b) + 1 < std::max(na, nb) || std::min(na, nb) < 2 ||
        !(profile.HoldsSameMoney(a, b) || profile.HoldsSameMoney(b, a)))
      return false;
    return std::all_of(whole.begin(), whole.end(), [&](size_t x) {
      return x == a || x == b || profile.BothMoney(a, x) == profile.BothMoney(b, x);
    });
  };
  for (size_t c : whole) {
    if (std::find(setAside.begin(), setAside.end(), c) != setAside.end() ||
        std::any_of(used.begin(), used.end(), [&](const UString& u) { return SameText(u, header[c]); }))
      continue;
    const auto copy = std::find_if(candidates.begin(), candidates.end(),
                                   [&](int a) { return sameButOne(c, static_cast<size_t>(a)); });
    if (copy == candidates.end())
      candidates.push_back(static_cast<int>(c));
    else if (profile.columns[c].nonZero > profile.columns[static_cast<size_t>(*copy)].nonZero)
      *copy = static_cast<int>(c);
  }
  if (candidates.empty()) return;
  auto name = [&](int col) { return HoldColumnName(header[static_cast<size_t>(col)], static_cast<size_t>(col)); };
  TMoneyReading r;
  const int balance = profile.balance.FindBalance(candidates, &r);
  if (balance >= 0) {
    using Kind = TMoneyReading::Kind;
    if (r.kind == Kind::Pair) {
      config.AmountOutField = name(r.out);
      config.AmountInField = name(r.in);
    } else if (r.kind == Kind::Negated && profile.columns[static_cast<size_t>(r.amount)].negative == 0) {
      config.AmountOutField = name(r.amount);
      // The money-in side, where the balance never judged it (its only
      // rows open the statement): the one column of whole money that holds
      // money in the rows the out side leaves.
      int in = -1;
      for (int c : candidates)
        if (c != r.amount && c != balance &&
            profile.Complementary(static_cast<size_t>(c), static_cast<size_t>(r.amount)))
          in = in < 0 ? c : -2;
      if (in >= 0) config.AmountInField = name(in);
    } else if (r.kind == Kind::Signed || r.kind == Kind::Unsigned) {
      config.AmountField = name(r.amount);
    }
    return;
  }
  // The two columns that hold money as the sides of a pair, where exactly
  // two do: beside them, a column holding the money of both (an original
  // amount) says nothing of the sides.
  int first = -1, second = -1, pairs = 0;
  for (size_t i = 0; i < candidates.size(); ++i)
    for (size_t j = i + 1; j < candidates.size(); ++j)
      if (profile.Complementary(static_cast<size_t>(candidates[i]), static_cast<size_t>(candidates[j])) &&
          ++pairs == 1) {
        first = candidates[i];
        second = candidates[j];
      }
  if (candidates.size() == 1) {
    config.AmountField = name(candidates[0]);
  } else if (pairs == 1) {
    // Nothing tells which side is money out: the reading is offered for
    // review, not taken.
    config.AmountOutField = name(first);
    config.AmountInField = name(second);
    config.SidesUndecided = true;
  } else {
    // The one column holding money in nearly every row (nine in ten), beside
    // columns holding it in a few (a fee, points).
    int full = -1;
    for (int c : candidates)
      if (uint64_t{profile.columns[static_cast<size_t>(c)].Amounts()} * 10 >= uint64_t{profile.rows} * 9)
        full = full == -1 ? c : -2;
    if (full >= 0) config.AmountField = name(full);
  }
}

}  // namespace kestrow
