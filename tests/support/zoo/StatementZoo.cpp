// The statement zoo's generator: a statement drawn from a seed, written from
// the transactions it chose. It knows nothing of the converter's readers;
// every text it writes comes from the tables in ZooTables.cpp and the
// transactions, and the truth from the transactions and the exceptions table.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/zoo/StatementZoo.h"
#include "tests/support/zoo/ZooEncodings.h"
#include "tests/support/zoo/ZooExceptions.h"
#include "tests/support/zoo/ZooRandom.h"
#include "tests/support/zoo/ZooTables.h"

namespace kestrow::testing::zoo {

namespace {

// ------------------------------------------------------------------ dates

int64_t DaysFromCivil(int y, int m, int d) {
  // Counts days from 1 January 1970 with a year that starts in March, so a leap day falls last:
  // era is a 400-year block of 146097 days and doy the day inside the March-based year. Tracing
  // 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 -
  // 719468 gives 0.
  y -= m <= 2;
  // Subtracting 399 floors the division for negative years, where plain / would truncate toward
  // zero.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

TZooDate CivilFromDays(int64_t z) {
  // The inverse of DaysFromCivil. It moves day 0 to 1 March of year 0 and splits the count into
  // 400-year eras. It then recovers the year of the era, the day of that year and a March-based
  // month mp, where 0 is March and 10 is January.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  TZooDate date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the next civil year in the March-based count, hence the added
  // one.
  date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2));
  return date;
}

// Goes through the day count, so month and year rollovers come out right: 2024-02-28 plus 2 days
// is 2024-03-01.
TZooDate AddDays(const TZooDate& d, int days) { return CivilFromDays(DaysFromCivil(d.year, d.month, d.day) + days); }

// Days since 30 December 1899: a workbook's date serial.
double DateSerial(const TZooDate& d) {
  // 1899-12-30 is serial 0, so 1900-01-01 is 2 and any earlier date is negative.
  return static_cast<double>(DaysFromCivil(d.year, d.month, d.day) - DaysFromCivil(1899, 12, 30));
}

// Pads with zeros on the left to width only when pad is set, and never cuts a longer number:
// Number(7, true) is 07, and Number(2024, true) stays 2024.
std::string Number(int value, bool pad, int width = 2) {
  std::string s = std::to_string(value);
  while (pad && static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string FormatDate(const TZooDate& d, const TZooDateStyle& style) {
  // Style 1 writes the day first (5 Mar 2024) and style 2 the month first (Mar 5, 2024). Both
  // return early, so they ignore order, separator, padding and yearDigits, and neither appends
  // tail or time.
  if (style.monthName == 1)
    return std::to_string(d.day) + " " + kMonthNames[d.month - 1] + " " + std::to_string(d.year);
  if (style.monthName == 2)
    return std::string(kMonthNames[d.month - 1]) + " " + std::to_string(d.day) + ", " + std::to_string(d.year);
  const std::string sep = style.separator;
  const std::string day = Number(d.day, style.pad);
  const std::string month = Number(d.month, style.pad);
  // Two-digit years keep a leading zero, so 2005 gives 05; any other yearDigits value writes the
  // full year.
  const std::string year = style.yearDigits == 2 ? Number(d.year % 100, true) : std::to_string(d.year);
  std::string text;
  switch (style.order) {
    case TZooOrder::MDY:
      // yearDigits 0 drops the year entirely: DMY with a dot and padding writes 05.03 for 5 March.
      text = month + sep + day + (style.yearDigits ? sep + year : "");
      break;
    case TZooOrder::DMY:
      text = day + sep + month + (style.yearDigits ? sep + year : "");
      break;
    case TZooOrder::YMD:
      // YMD always writes a year, even when yearDigits is 0.
      text = year + sep + month + sep + day;
      break;
  }
  // The tail and the time of day go on verbatim after the last date part.
  return text + style.tail + style.time;
}

// The index carried in the options as dateOrderIndex: MDY 0, DMY 1, YMD 2.
int OrderIndex(TZooOrder order) { return order == TZooOrder::MDY ? 0 : order == TZooOrder::DMY ? 1 : 2; }

// ------------------------------------------------------------------ money

struct TMoneyStyle {
  // One drawn writing of money shared by every money cell. It holds the decimal and group marks,
  // an optional currency mark, the sign convention and code, the currency code that CodeInside
  // writes.
  std::string decimal;
  std::string group;
  const TZooCurrency* currency = nullptr;
  TZooSign sign = TZooSign::Leading;
  // Set for a currency written without cents at all; its amounts are still held in cents.
  bool whole = false;
  // Amounts of whole units written without their cents: 2100 for 2100.00.
  bool bareWholeAmounts = false;
  std::string code;
};

std::string Digits(int64_t cents, const TMoneyStyle& style) {
  // Expects a non-negative amount; FormatMoney passes only the size.
  const int64_t units = cents / 100;
  std::string whole = std::to_string(units);
  if (!style.group.empty())
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), style.group);
  // Cents are dropped for a whole currency always, and for bare whole amounts only when they are
  // zero: 2100.00 gives 2100, but 2100.50 keeps its decimals.
  if (style.whole || (style.bareWholeAmounts && cents % 100 == 0)) return whole;
  return whole + style.decimal + Number(static_cast<int>(cents % 100), true);
}

// The amount as the statement writes it; unsigned writes its size alone.
std::string FormatMoney(int64_t cents, const TMoneyStyle& style, bool isUnsigned = false) {
  // Digits are built from the size and the sign is added afterwards, so grouping never sees a
  // minus.
  const bool negative = cents < 0 && !isUnsigned;
  const std::string digits = Digits(cents < 0 ? -cents : cents, style);
  std::string body = digits;
  // Trailing and CodeInside never carry the currency mark, even when one was drawn.
  const bool marked = style.currency != nullptr && style.sign != TZooSign::Trailing && style.sign != TZooSign::CodeInside;
  if (marked) {
    const std::string mark = style.currency->text;
    // A mark of several characters that starts with a letter gets a blank when it stands before
    // the digits. A mark after the digits always gets a blank, except 円.
    const bool letters = mark.size() > 1 && std::isalpha(static_cast<unsigned char>(mark[0]));
    if (style.currency->before)
      body = mark + (letters ? " " : "") + body;
    else
      body = body + (mark == "円" ? "" : " ") + mark;
  }
  // Unsigned cells (debit, credit, flagged amount) keep the currency mark but never get a sign.
  if (isUnsigned) return body;
  switch (style.sign) {
    case TZooSign::Leading:
      return negative ? "-" + body : body;
    case TZooSign::LeadingBlank:
      return negative ? "- " + body : body;
    case TZooSign::Trailing:
      return negative ? body + "-" : body;
    case TZooSign::Parentheses:
      return negative ? "(" + body + ")" : body;
    case TZooSign::DrMark:
      return negative ? body + " DR" : body;
    case TZooSign::DrCrMarks:
      return body + (negative ? " DR" : " CR");
    case TZooSign::CodeInside:
      // Two writings of one bank family: the code inside the parentheses,
      // or before a trailing sign.
      return negative ? ((cents / 100) % 2 == 0 ? "(" + digits + " " + style.code + ")" : digits + " " + style.code + "-")
                      : digits + " " + style.code;
  }
  return body;
}

// Cents as a plain number: -1234.50.
std::string PlainCents(int64_t cents) {
  // Always two decimals and a plain minus, with no grouping or mark, for the workbook's rendered
  // text: -123450 gives -1234.50.
  const int64_t size = cents < 0 ? -cents : cents;
  return (cents < 0 ? "-" : "") + std::to_string(size / 100) + "." + Number(static_cast<int>(size % 100), true);
}

const char* GroupLabel(const std::string& group) {
  // Readable names of the group mark for its dimension; any mark outside this list reads other.
  if (group.empty()) return "none";
  if (group == ".") return "dot";
  if (group == ",") return "comma";
  if (group == " ") return "blank";
  if (group == "\u00A0") return "no-break space";
  if (group == "\u202F") return "narrow no-break space";
  if (group == "\u2009") return "thin space";
  if (group == "'") return "apostrophe";
  if (group == "\u2019") return "typographic apostrophe";
  return "other";
}

const char* SignLabel(TZooSign sign) {
  // Labels for the sign dimension; ? is returned only for a value outside these cases.
  switch (sign) {
    case TZooSign::Leading: return "leading";
    case TZooSign::LeadingBlank: return "leading with blank";
    case TZooSign::Trailing: return "trailing";
    case TZooSign::Parentheses: return "parentheses";
    case TZooSign::DrMark: return "DR mark";
    case TZooSign::DrCrMarks: return "DR/CR marks";
    case TZooSign::CodeInside: return "code inside";
  }
  return "?";
}

// ------------------------------------------------------------------ the statement's model

enum class TRole {
  // What a column holds; RowLine and SummaryLine switch on it to fill each cell.
  Date, SecondDate, RepeatedDate, Description, Payee, Amount, Debit, Credit, Flag, LoneDebit,
  Balance, Fee, Original, RunningTotal, Identifier, Info, Expiry, Time
};

struct TColumn {
  // The role decides the cell; the name is the header text, already stripped of any '!' mark by
  // Add.
  TRole role;
  std::string name;
};

// A cell as written: its text, and for a workbook what it holds.
struct TCell {
  // Kind tells WriteWorkbook which cells may become typed date or number cells; a text file writes
  // text in every case.
  enum class Kind { Text, Date, Money };
  Kind kind = Kind::Text;
  std::string text;
  TZooDate date;
  // For a money cell, the amount the workbook stores; MoneyCell keeps only the size for unsigned
  // cells.
  int64_t cents = 0;
  // Whether the cell is one the statement may hold in any encoding's
  // mistakes: a merchant's name or a placeholder.
  bool foreign = false;
};

using TLine = std::vector<TCell>;

// How a row's money is spread over columns: one signed amount, separate debit and credit columns,
// an unsigned amount beside a flag, or one debit column with charges positive.
enum class TMoneyLayout { Signed, Pair, Flag, LoneDebit };

const char* LayoutLabel(TMoneyLayout layout) {
  switch (layout) {
    case TMoneyLayout::Signed: return "signed amount";
    case TMoneyLayout::Pair: return "debit/credit pair";
    case TMoneyLayout::Flag: return "unsigned amount with flag";
    case TMoneyLayout::LoneDebit: return "lone debit column";
  }
  return "?";
}

// One row the bank wrote for a transaction.
struct TRow {
  TZooDate date;
  int64_t cents = 0;
  std::string merchant;       // as the truth names it
  std::string description;    // the description cell
  // Pending rows come last in rows_ and carry no booked date, balance or running total.
  bool pending = false;
  std::string pendingCell;    // what the date cell of a pending row holds
  int64_t balance = 0;        // after the row
  bool hasSecondDate = true;
  // Days the second date lies after the row's date; drawn in DrawLayout with Below(3).
  int secondDateShift = 0;
  bool hasFee = false;
  int64_t fee = 0;
  // The amount in its original currency; it stays equal to cents unless DrawLayout sets it to nine
  // tenths.
  int64_t original = 0;
  // The sum of booked amounts so far, without the opening balance.
  int64_t runningTotal = 0;
};

// How the statement is drawn: every choice, made once, before any text.
class TZooBuilder {
 public:
  // The seed feeds r_, from which every choice is drawn, and is also kept on the statement.
  TZooBuilder(uint64_t seed, const TZooSwitches& switches) : r_(seed), switches_(switches) {
    statement_.seed = seed;
  }

  TZooStatement Build() {
    // Drawn first because DrawRows prefers typed date styles for workbooks, and DrawLayout allows
    // bare line breaks only in text files.
    workbook_ = switches_.workbooks && r_.Percent(15);
    // The steps run in the order their data needs. Money and language come before rows, since
    // DrawCents reads money_ and DrawMerchant lang_. Rows come before the layout, which fills
    // per-row extras and descriptions. Rows and the date style come before the date option,
    // columns before lines, and lines before either writer.
    DrawConvention();
    DrawRows();
    DrawLayout();
    DrawDateOption();
    WriteLines();
    if (workbook_)
      WriteWorkbook();
    else
      Encode();
    // Each exception in the table becomes at most one dimension, in the table's order, even though
    // applied_ may hold the same exception several times.
    for (const TZooExceptionRow& row : kZooExceptions)
      if (std::find(applied_.begin(), applied_.end(), row.which) != applied_.end()) Dim("exception", row.name);
    return std::move(statement_);
  }

 private:
  // Dimensions are name-value pairs describing what was drawn; one name may appear more than once,
  // as "extra column" or "summary lines" does.
  void Dim(const std::string& name, const std::string& value) { statement_.dimensions.emplace_back(name, value); }
  // Texts recorded here are ones the statement writes that must not be read as transactions.
  void NotTransaction(const char* kind, const std::string& text) { statement_.notTransactions.emplace_back(kind, text); }

  // ---------------------------------------------------------------- conventions

  void DrawConvention() {
    // The language comes with the convention, so header words, merchants and phrases match its
    // locales and marks.
    conv_ = &r_.Pick(ZooConventions());
    lang_ = conv_->language;
    Dim("convention", conv_->name);
    locale_ = r_.Pick(conv_->locales);
    statement_.options.locale = locale_;
    Dim("locale", locale_ == TZooLocale::Us ? "US" : "German");
    separator_ = r_.Pick(conv_->separators);
    // A tab separator is recorded as the word tab; any other separator as its own character.
    Dim("separator", separator_ == '\t' ? "tab" : std::string(1, separator_));

    money_.decimal = conv_->decimal;
    // Grouping appears in 60 percent of statements, drawn from the convention's marks; otherwise
    // the group mark is empty and Digits inserts nothing.
    money_.group = r_.Percent(60) ? r_.Pick(conv_->groups) : "";
    money_.whole = conv_->whole;
    money_.code = conv_->code;
    // A currency mark in a quarter of statements; a null pointer means none, which is how
    // FormatMoney reads it.
    money_.currency = r_.Percent(25) ? &r_.Pick(conv_->currencies) : nullptr;
    money_.sign = r_.Pick(conv_->signs);
    Dim("grouping", GroupLabel(money_.group));
    Dim("currency mark", money_.currency ? std::string(money_.currency->text) +
                                               (money_.currency->before ? " before" : " after")
                                         : "none");
    Dim("sign", SignLabel(money_.sign));
    if (money_.whole) Dim("whole-number currency", conv_->code);
    // Bare whole amounts are drawn only for currencies that write cents.
    money_.bareWholeAmounts = !money_.whole && r_.Percent(6);
    if (money_.bareWholeAmounts) Dim("whole amounts", "written without cents");
  }

  // ---------------------------------------------------------------- transactions

  int64_t DrawCents(bool credit) {
    // Returns signed cents: debits negative, credits positive.
    int64_t units;
    if (money_.whole) {
      // Whole currencies draw whole units scaled by 100 for HUF and by 10 otherwise. A debit draw
      // of 7 with scale 10 is 70 units, returned as -7000 cents.
      const int64_t scale = std::string(conv_->code) == "HUF" ? 100 : 10;
      units = (credit ? r_.Between(50, 30000) : r_.Between(3, 2500)) * scale;
      return (credit ? 1 : -1) * units * 100;
    }
    // Before scaling, credits range over 10.00 to 3500.00 and debits over 1.00 to 250.00, in
    // cents.
    int64_t cents = credit ? r_.Between(1000, 350000) : r_.Between(100, 25000);
    // A debit drawn as 25000 cents becomes 925000, written 9,250.00 with a comma group.
    if (r_.Percent(8)) cents *= 37;  // some reach thousands, where grouping shows
    // Rounds down to whole units and adds one, so the result is never zero: 1234 cents becomes
    // 1300.
    if (money_.bareWholeAmounts && r_.Percent(40)) cents = cents / 100 * 100 + 100;
    return credit ? cents : -cents;
  }

  std::string DrawMerchant() {
    // Language merchants are taken as drawn; only the shared list below is checked for summary
    // phrases.
    if (r_.Percent(40)) return r_.Pick(lang_->merchants);
    for (;;) {
      const std::string merchant = r_.Pick(ZooMerchants());
      // Redraws any shared merchant that begins with a summary phrase unless summaryMerchants_
      // allows it, so that flag must be set before the first call.
      if (summaryMerchants_ || !StartsWithSummaryPhrase(merchant)) return merchant;
    }
  }

  void DrawRows() {
    // About 2 percent of statements run beyond 1,000 rows.
    big_ = r_.Percent(2);
    int count;
    if (big_)
      count = static_cast<int>(r_.Between(1001, 1250));
    else if (r_.Percent(90))
      count = static_cast<int>(r_.Between(5, 40));
    else
      count = static_cast<int>(r_.Between(41, 150));
    Dim("size", big_ ? "beyond 1,000 rows" : count <= 40 ? "5-40 rows" : "41-150 rows");

    // The date style is fixed before any date is drawn, because a yearless style limits how far
    // the dates may run.
    dateStyle_ = &r_.Pick(conv_->dates);
    // A workbook shows most of its dates as typed date cells.
    if (workbook_ && dateStyle_->order != TZooOrder::YMD && r_.Percent(60))
      dateStyle_ = &ZooTypedDateStyle(dateStyle_->order);
    // A statement without years spans less than a year: its year is the
    // window's year box.
    while (dateStyle_->yearDigits == 0 && (big_ || count > 150)) dateStyle_ = &r_.Pick(conv_->dates);
    Dim("date style", dateStyle_->label);
    // Years 2023 to 2025 against today's 2025: inside the window.
    if (dateStyle_->yearDigits == 2) applied_.push_back(TZooException::TwoDigitYearsInsideWindow);

    // Two-digit years stay at or before today's: a year ahead of it confirms
    // no order, and the zoo's evidence of an order is meant to be decisive.
    const int lastStartYear = dateStyle_->yearDigits != 2 ? 2025 : big_ ? 2023 : 2024;
    // Yearless statements start in January to March, on a day from 1 to 28, a day every month has.
    TZooDate date{static_cast<int>(r_.Between(2023, lastStartYear)),
                  static_cast<int>(r_.Between(1, dateStyle_->yearDigits ? 12 : 3)), static_cast<int>(r_.Between(1, 28))};
    // Days between rows: a yearless statement stays inside its year.
    const int maxStep = count > 150 || (dateStyle_->yearDigits == 0 && count > 40) ? 1 : 3;
    // The opening balance in cents, 500.00 to 20,000.00; whole currencies drop its cents.
    int64_t balance = r_.Between(50000, 2000000);
    if (money_.whole) balance = balance / 100 * 100;
    opening_ = balance;
    int64_t total = 0;
    summaryMerchants_ = r_.Percent(30);
    const bool someEmptyDescriptions = r_.Percent(8);
    // Which rows may be credits: a quarter of them; none in a statement of
    // debits alone, whose credit column stays empty; in a long statement
    // some only after row 1,000, where a column's pattern changes late.
    const int credits = static_cast<int>(r_.Below(100));
    const bool debitsOnly = credits < 8;
    const bool creditsLate = big_ && credits >= 60;
    if (debitsOnly) Dim("credits", "none: debits only");
    if (creditsLate) Dim("credits", "only after row 1,000");
    if (someEmptyDescriptions) Dim("rows", "some descriptions empty");
    for (int i = 0; i < count; ++i) {
      TRow row;
      // The date advances before each row, so dates never go back, and the first row may already
      // lie past the drawn start.
      date = AddDays(date, static_cast<int>(r_.Below(static_cast<size_t>(maxStep + 1))));
      row.date = date;
      // A row is a credit at 25 percent, unless the statement is debits only or the row comes
      // before index 1000 in a late-credit statement.
      row.cents = DrawCents(!debitsOnly && (!creditsLate || i >= 1000) && r_.Percent(25));
      row.merchant = DrawMerchant();
      // An emptied merchant gives both an empty description and an empty name in the truth.
      if (someEmptyDescriptions && r_.Percent(12)) row.merchant.clear();
      balance += row.cents;
      total += row.cents;
      row.balance = balance;
      row.runningTotal = total;
      // original starts equal to the amount; DrawLayout may change it.
      row.original = row.cents;
      rows_.push_back(row);
    }
    // Pending rows come after the last booked one, with no balance yet.
    if (r_.Percent(10)) {
      const bool statusWord = r_.Percent(60);
      Dim("pending rows", statusWord ? "status word" : "empty date cell");
      const int pending = static_cast<int>(r_.Between(1, 3));
      for (int i = 0; i < pending; ++i) {
        TRow row;
        row.pending = true;
        row.pendingCell = statusWord ? r_.Pick(lang_->pending) : "";
        // Pending amounts are credits at 10 percent.
        row.cents = DrawCents(r_.Percent(10));
        row.merchant = DrawMerchant();
        // An empty date cell beside a summary phrase is a summary line by any
        // reading.
        while (!statusWord && StartsWithSummaryPhrase(row.merchant)) row.merchant = DrawMerchant();
        row.date = TZooDate{};  // see the exceptions table: dated 12/30/1899
        rows_.push_back(row);
      }
      // Recorded once, however many pending rows there are.
      applied_.push_back(TZooException::UndatedRowsDated18991230);
    }
    // Checks every row, booked or pending, after merchants were emptied, so the dimension matches
    // what is written.
    for (const TRow& row : rows_)
      if (StartsWithSummaryPhrase(row.merchant)) {
        Dim("merchant", "named with summary words");
        break;
      }
  }

  // ---------------------------------------------------------------- layout

  std::string Name(const TWords& words) {
    // Tries eight times for a name no column uses, also matching a listed word whose '!' mark Add
    // will strip. After that it numbers a random word by the column count: with three columns
    // present, the word gets " 4".
    for (int attempt = 0; attempt < 8; ++attempt) {
      const std::string name = r_.Pick(words);
      const auto same = [&](const TColumn& c) { return c.name == name || "!" + c.name == name; };
      if (std::none_of(columns_.begin(), columns_.end(), same)) return name;
    }
    return std::string(r_.Pick(words)) + " " + std::to_string(columns_.size() + 1);
  }

  // Adds a column named from words; true when its name is one no list
  // holds (marked "!" in the tables).
  bool Add(TRole role, const TWords& words) {
    std::string name = Name(words);
    // A leading '!' in a table word marks a word no list holds; the mark is stripped before the
    // column is stored.
    const bool unlisted = name[0] == '!';
    if (unlisted) name.erase(0, 1);
    columns_.push_back({role, name});
    return unlisted;
  }

  void DrawLayout() {
    // Draws 0 to 44 give the signed layout, 45 to 74 the pair, 75 to 91 the flag, and the rest a
    // lone debit column.
    const int pick = static_cast<int>(r_.Below(100));
    layout_ = pick < 45 ? TMoneyLayout::Signed : pick < 75 ? TMoneyLayout::Pair : pick < 92 ? TMoneyLayout::Flag
                                                                                    : TMoneyLayout::LoneDebit;
    // A lone debit column is a card's charges, written positive; its
    // truth follows the exceptions table.
    Dim("money", LayoutLabel(layout_));
    if (layout_ == TMoneyLayout::LoneDebit) applied_.push_back(TZooException::LoneDebitColumnKeepsSign);

    // Every feature is drawn before any column is added, so the sequence of draws stays the same
    // whatever gets added.
    bool repeatedDate = r_.Percent(8);
    const bool repeatedFirst = r_.Percent(50);
    bool secondDate = r_.Percent(25);
    payeeColumn_ = r_.Percent(25);
    const bool identifier = r_.Percent(10);
    const bool fee = r_.Percent(10);
    const bool original = r_.Percent(7);
    // A running balance would tell a lone debit column's charges from its
    // refunds against the sign the exceptions table gives them: the zoo
    // draws none beside one.
    const bool lone = layout_ == TMoneyLayout::LoneDebit;
    const bool runningTotal = !lone && r_.Percent(5);
    balanceColumn_ = !lone && r_.Percent(40);
    const bool info = r_.Percent(8);
    const bool expiry = !lang_->expiry.empty() && r_.Percent(5);
    const bool time = !lang_->time.empty() && r_.Percent(8);

    // Columns are added left to right in this order; a repeated date goes either leftmost or
    // rightmost.
    if (repeatedDate && repeatedFirst) Add(TRole::RepeatedDate, lang_->repeatedDate);
    if (time) Add(TRole::Time, lang_->time);
    // A date column whose name no list holds is found by what it holds; a
    // second or repeated date column named in the lists would take the role
    // first, so the zoo draws none beside it.
    if (Add(TRole::Date, lang_->date)) {
      secondDate = false;
      repeatedDate = false;
      // Removes a repeated date that was already added on the left, before the date column.
      std::erase_if(columns_, [](const TColumn& c) { return c.role == TRole::RepeatedDate; });
      Dim("date column", "named with a word no list holds");
      applied_.push_back(TZooException::UnlistedHeaderWordByContent);
    }
    if (secondDate) Add(TRole::SecondDate, lang_->secondDate);
    // A payee header no list holds sets payeeUnchecked and applies the same exception as an
    // unlisted date header.
    if (payeeColumn_ && Add(TRole::Payee, lang_->payee)) {
      statement_.payeeUnchecked = true;
      applied_.push_back(TZooException::UnlistedHeaderWordByContent);
    }
    Add(TRole::Description, lang_->description);
    if (identifier) Add(TRole::Identifier, lang_->identifier);
    switch (layout_) {
      case TMoneyLayout::Signed:
        Add(TRole::Amount, lang_->amount);
        break;
      case TMoneyLayout::Pair:
        // Debit stands before credit three times in four.
        if (r_.Percent(75)) {
          Add(TRole::Debit, lang_->debit);
          Add(TRole::Credit, lang_->credit);
        } else {
          Add(TRole::Credit, lang_->credit);
          Add(TRole::Debit, lang_->debit);
        }
        break;
      case TMoneyLayout::Flag:
        if (r_.Percent(70)) {
          Add(TRole::Amount, lang_->amount);
          Add(TRole::Flag, lang_->flag);
        } else {
          Add(TRole::Flag, lang_->flag);
          Add(TRole::Amount, lang_->amount);
        }
        // Flags are drawn only for this layout; flags_ stays null otherwise, and RowLine reads it
        // only for Flag columns.
        flags_ = &r_.Pick(conv_->flags);
        Dim("flag values", std::string(flags_->debit) + "/" + flags_->credit);
        break;
      case TMoneyLayout::LoneDebit:
        Add(TRole::LoneDebit, lang_->debit);
        break;
    }
    if (fee) Add(TRole::Fee, lang_->fee);
    if (original) Add(TRole::Original, lang_->original);
    if (runningTotal) Add(TRole::RunningTotal, lang_->runningTotal);
    if (balanceColumn_) Add(TRole::Balance, lang_->balance);
    if (info) Add(TRole::Info, lang_->info);
    if (expiry) Add(TRole::Expiry, lang_->expiry);
    if (repeatedDate && !repeatedFirst) Add(TRole::RepeatedDate, lang_->repeatedDate);

    if (repeatedDate) Dim("dates", repeatedFirst ? "one date on every row, left" : "one date on every row, right");
    if (secondDate) Dim("dates", "second date, empty on some rows");
    if (payeeColumn_) Dim("payee column", statement_.payeeUnchecked ? "named with a word no list holds" : "yes");
    if (identifier) Dim("extra column", "identifier named with money words");
    if (fee) Dim("extra column", big_ ? "fee column, filled after row 1,000" : "fee column, mostly empty");
    if (original) Dim("extra column", big_ ? "original amount, differs after row 1,000" : "original amount");
    if (runningTotal) Dim("extra column", "running total named with a currency code");
    if (info) Dim("extra column", "text named with a money word");
    if (expiry) Dim("extra column", "card expiry on every row");
    if (time) Dim("extra column", "times of day written 10.21, left of the date");
    Dim("balance column", balanceColumn_ ? "yes" : "no");

    newestFirst_ = r_.Percent(40);
    Dim("order", newestFirst_ ? "newest first" : "oldest first");

    if (layout_ == TMoneyLayout::Pair) {
      const int empty = static_cast<int>(r_.Below(100));
      // Half the time blank, a fifth of the time the style's zero written unsigned, otherwise a
      // placeholder.
      emptySide_ = empty < 50 ? "" : empty < 70 ? FormatMoney(0, money_, true) : r_.Pick(ZooPlaceholders());
      Dim("empty side", empty < 50 ? "blank" : empty < 70 ? "zero" : "placeholder " + emptySide_);
    }
    // One identifier form per statement, used on every row.
    identifierKind_ = static_cast<int>(r_.Below(4));
    // A fee cell with no fee holds either a dash or nothing, the same on every row.
    feeEmpty_ = r_.Percent(30) ? "-" : "";
    for (size_t i = 0; i < rows_.size(); ++i) {
      TRow& row = rows_[i];
      // Pending rows never get a second date; booked ones get one 70 percent of the time.
      row.hasSecondDate = !row.pending && !r_.Percent(30);
      row.secondDateShift = static_cast<int>(r_.Below(3));
      // A fee on a few rows; in a long statement only after row 1,000.
      row.hasFee = big_ ? i >= 1000 && r_.Percent(20) : r_.Percent(8);
      // Fees are 1 to 15 units in cents; whole currencies multiply by 100 more, which gives 100 to
      // 1500 units.
      row.fee = -r_.Between(1, 15) * (money_.whole ? 10000 : 100);
      // Purchases abroad differ from the amount charged; in a long statement
      // the first 1,000 rows are all at home.
      if ((big_ ? i >= 1000 : r_.Percent(30)) && !money_.whole) row.original = row.cents * 9 / 10;
    }
    memoExtras_ = r_.Percent(40);
    if (memoExtras_) Dim("memo", "dates, times and numbers after the merchant");
    // A line break inside a description: quoted, or as some banks write
    // it, bare, so that the record goes on in the next line.
    const int breaks = static_cast<int>(r_.Below(100));
    // Draws below 5 of 100 give a line break; below 2, the break is bare unless the statement is a
    // workbook.
    lineBreak_ = breaks < 5;
    bareBreak_ = breaks < 2 && !workbook_;
    if (lineBreak_) Dim("memo", bareBreak_ ? "unquoted line break" : "quoted line break");
    // Descriptions are made after memoExtras_ is drawn and before the break is appended, so the
    // break follows any memo extras.
    for (TRow& row : rows_) row.description = DescriptionOf(row);
    // The break goes into one random row, which may be a pending one.
    if (lineBreak_) rows_[r_.Below(rows_.size())].description += "\nRef 4471";
  }

  std::string DescriptionOf(const TRow& row) {
    // With a payee column, the description is a kind word chosen by the amount's sign, and the
    // merchant goes to the payee cell instead.
    std::string text =
        payeeColumn_ ? std::string(r_.Pick(row.cents < 0 ? lang_->debitKinds : lang_->creditKinds)) : row.merchant;
    // Without a payee column, an emptied merchant gives an empty description with no extras.
    if (!payeeColumn_ && row.merchant.empty()) return "";
    if (memoExtras_ && r_.Percent(70)) {
      switch (r_.Below(5)) {
        // Extras put date-like, time-like or numeric text after the name; form 0 writes 05.03
        // 10:21 for 5 March.
        case 0: text += " " + Number(row.date.day, true) + "." + Number(row.date.month, true) + " 10:21"; break;
        case 1: text += " #" + std::to_string(r_.Between(1000, 9999)); break;
        case 2: text += " CARD " + std::to_string(r_.Between(1000, 9999)); break;
        case 3: text += " REF " + std::to_string(r_.Between(100000, 999999)); break;
        default:
          text += " " + std::to_string(row.date.year) + "-" + Number(row.date.month, true) + "-" +
                  Number(row.date.day, true);
      }
    }
    return text;
  }

  // ---------------------------------------------------------------- the date option

  void DrawDateOption() {
    // Evidence is anything in the dates alone that fixes their order, checked in turn: a month
    // name, the year first, a dotted four-digit year, or any booked day above 12.
    const int written = OrderIndex(dateStyle_->order);
    std::string evidence;
    if (dateStyle_->monthName)
      evidence = "month name";
    else if (dateStyle_->order == TZooOrder::YMD)
      evidence = "year first";
    else if (std::string(dateStyle_->separator) == "." && dateStyle_->yearDigits == 4)
      evidence = "dotted four-digit year";
    else
      for (const TRow& row : rows_)
        if (!row.pending && row.date.day > 12) {
          evidence = "a day above 12";
          break;
        }
    int option = written;
    // Where the dates themselves say their order, a wrong option must not
    // matter; where they do not, the option is the only evidence there is.
    if (!evidence.empty() && r_.Percent(25)) {
      // The wrong option turns MDY into DMY, and DMY or YMD into MDY.
      option = written == 0 ? 1 : 0;
      Dim("date option", "wrong, evidence: " + evidence);
    } else {
      Dim("date option", evidence.empty() ? "as written, no evidence" : "as written");
    }
    statement_.options.dateOrderIndex = option;
    // A yearless statement takes its default year from the first row, which is a booked row
    // because pending rows come last.
    if (dateStyle_->yearDigits == 0) statement_.options.defaultYear = rows_.front().date.year;
  }

  // ---------------------------------------------------------------- cells

  TCell Text(std::string text, bool foreign = false) {
    // foreign marks a merchant or placeholder, the only text Encode lets be non-ASCII when it
    // picks UTF-8 read as Western.
    TCell c;
    c.text = std::move(text);
    c.foreign = foreign;
    return c;
  }
  TCell DateCell(const TZooDate& d) {
    TCell c;
    c.kind = TCell::Kind::Date;
    c.date = d;
    c.text = FormatDate(d, *dateStyle_);
    return c;
  }
  // An unsigned cell stores the size for the workbook and is written without a sign.
  TCell MoneyCell(int64_t cents, bool isUnsigned = false) {
    TCell c;
    c.kind = TCell::Kind::Money;
    c.cents = isUnsigned && cents < 0 ? -cents : cents;
    c.text = FormatMoney(cents, money_, isUnsigned);
    return c;
  }

  TCell IdentifierCell(size_t index) {
    switch (identifierKind_) {
      // Receipt numbers count by 7 from 40100, where index is the written position: index 3 gets
      // 40121.
      case 0: return Text(std::to_string(40100 + index * 7));  // counting receipt numbers
      case 1: return Text(std::to_string(r_.Between(1000000000, 9999999999)));
      // identifierKind_ is 2 here, so every row gets the same masked number.
      case 2: return Text("************" + std::to_string(4000 + identifierKind_));  // a masked card number
      default: return Text("1234");  // the same card on every row
    }
  }

  // Builds one cell per column in column order; each role picks its cell from the row and the
  // drawn styles.
  TLine RowLine(const TRow& row, size_t index) {
    TLine line;
    for (const TColumn& col : columns_) {
      switch (col.role) {
        case TRole::Date:
          // A pending row's date cell holds its status word or nothing, never a date.
          line.push_back(row.pending ? Text(row.pendingCell) : DateCell(row.date));
          break;
        case TRole::SecondDate:
          // A missing second date is an empty cell; a present one lies secondDateShift days after
          // the row's date.
          line.push_back(row.hasSecondDate ? DateCell(AddDays(row.date, row.secondDateShift)) : Text(""));
          break;
        case TRole::RepeatedDate:
          line.push_back(DateCell(statementDate_));
          break;
        case TRole::Description:
          line.push_back(Text(row.description, !payeeColumn_));
          break;
        case TRole::Payee:
          line.push_back(Text(row.merchant, true));
          break;
        case TRole::Amount:
          // In the flag layout the amount is written as its size, and the flag column carries the
          // direction.
          line.push_back(MoneyCell(row.cents, layout_ == TMoneyLayout::Flag));
          break;
        case TRole::LoneDebit:
          // A lone debit column writes charges positive and refunds negative: a row of -12.00
          // appears as 12.00.
          line.push_back(MoneyCell(-row.cents));
          break;
        case TRole::Debit:
          // A zero amount counts as a credit. The other side holds emptySide_, marked foreign
          // because it may be a placeholder.
          line.push_back(row.cents < 0 ? MoneyCell(row.cents, true) : Text(emptySide_, true));
          break;
        case TRole::Credit:
          line.push_back(row.cents >= 0 ? MoneyCell(row.cents, true) : Text(emptySide_, true));
          break;
        case TRole::Flag:
          line.push_back(Text(row.cents < 0 ? flags_->debit : flags_->credit));
          break;
        case TRole::Balance:
          line.push_back(row.pending ? Text("") : MoneyCell(row.balance));
          break;
        case TRole::Fee:
          // Fees and originals are written unsigned unless the layout is Signed.
          line.push_back(row.hasFee ? MoneyCell(row.fee, layout_ != TMoneyLayout::Signed) : Text(feeEmpty_));
          break;
        case TRole::Original:
          line.push_back(MoneyCell(row.original, layout_ != TMoneyLayout::Signed));
          break;
        case TRole::RunningTotal:
          line.push_back(row.pending ? Text("") : MoneyCell(row.runningTotal));
          break;
        case TRole::Identifier:
          line.push_back(IdentifierCell(index));
          break;
        case TRole::Time:
          // Times come from the index: hours 07 to 19 and minutes index * 7 mod 60, so index 5
          // writes 12.35.
          line.push_back(Text(Number(static_cast<int>(7 + index % 13), true) + "." +
                              Number(static_cast<int>(index * 7 % 60), true)));
          break;
        case TRole::Expiry:
          line.push_back(Text("03/27"));
          break;
        case TRole::Info:
          // Half the rows are empty, a quarter hold Card 1234, and a quarter hold 1234.
          line.push_back(Text(r_.Percent(50) ? "" : r_.Percent(50) ? "Card 1234" : "1234"));
          break;
      }
    }
    return line;
  }

  // A summary line: a phrase in the description (or in the first cell), the
  // money it sums in the money columns. Never a transaction.
  TLine SummaryLine(const std::string& phrase, const TZooDate* date, int64_t signedSum, int64_t debits,
                    int64_t credits, int64_t balance, bool phraseFirst) {
    // Roles not handled below, and Date when date is null, get an empty cell, so the line has as
    // many cells as the header.
    TLine line;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const TColumn& col = columns_[i];
      // phraseFirst puts the phrase in column 0 whatever that column's role, and the description
      // then stays empty.
      if (i == 0 && phraseFirst) {
        line.push_back(Text(phrase));
        continue;
      }
      switch (col.role) {
        case TRole::Date:
          line.push_back(date ? DateCell(*date) : Text(""));
          break;
        case TRole::Description:
          line.push_back(Text(phraseFirst ? "" : phrase));
          break;
        case TRole::Amount:
          // A zero sum leaves the amount empty only when a balance column exists to hold the
          // figure; without one, zero is written.
          line.push_back(signedSum || !balanceColumn_ ? MoneyCell(signedSum, layout_ == TMoneyLayout::Flag) : Text(""));
          break;
        case TRole::LoneDebit:
          // Negated like the rows, so a summed charge reads positive.
          line.push_back(signedSum ? MoneyCell(-signedSum) : Text(""));
          break;
        case TRole::Debit:
          line.push_back(debits ? MoneyCell(debits, true) : Text(""));
          break;
        case TRole::Credit:
          line.push_back(credits ? MoneyCell(credits, true) : Text(""));
          break;
        case TRole::Balance:
          line.push_back(balance ? MoneyCell(balance) : Text(""));
          break;
        default:
          line.push_back(Text(""));
      }
    }
    return line;
  }

  std::string PhraseForm(const std::string& phrase, const TZooDate& date) {
    // One of three forms: the bare phrase, the phrase with a colon, or the phrase followed by a
    // date.
    switch (r_.Below(3)) {
      case 0: return phrase;
      case 1: return phrase + ":";
      default: {
        // The date in the phrase drops the style's time of day but keeps its tail.
        TZooDateStyle plain = *dateStyle_;
        plain.time = "";
        const std::string asAt = lang_->asAt;
        return phrase + " " + (asAt.empty() ? "" : asAt + " ") + FormatDate(date, plain);
      }
    }
  }

  std::vector<TLine> PreambleLines() {
    std::vector<TLine> lines;
    // One to five label-value pairs before the header.
    const int count = static_cast<int>(r_.Between(1, 5));
    for (int i = 0; i < count; ++i) {
      const size_t which = r_.Below(lang_->preamble.size());
      std::string label = lang_->preamble[which];
      std::string value;
      // The label's position in the language's preamble list picks its value. Position 0 gives an
      // account, 1 and 2 fixed numbers, 3 the booked date range, and 4 or later the opening
      // balance.
      switch (which) {
        case 0: value = r_.Percent(50) ? "DE89 3704 0044 0532 0130 00" : "12345678"; break;
        case 1: value = "1231230"; break;
        case 2: value = "37040044"; break;
        // Needs lastDate_, which WriteLines sets before calling.
        case 3: value = FormatDate(rows_.front().date, *dateStyle_) + " - " + FormatDate(lastDate_, *dateStyle_); break;
        default: value = FormatMoney(opening_, money_); break;
      }
      if (r_.Percent(50)) label += ":";
      // Label and value are recorded separately, even when they are written in one cell.
      NotTransaction("preamble", label);
      NotTransaction("preamble", value);
      if (r_.Percent(20))
        lines.push_back({Text(label + " " + value)});
      else
        lines.push_back({Text(label), Text(value)});
    }
    // Half the time an empty line follows the preamble.
    if (r_.Percent(50)) lines.push_back({});
    return lines;
  }

  void WriteLines() {
    // rows_ is in date order with pending rows last, so the last booked row holds the last date.
    lastDate_ = rows_.front().date;
    for (const TRow& row : rows_)
      if (!row.pending) lastDate_ = row.date;
    // The repeated date column shows this statement date, 1 to 5 days after the last booking.
    statementDate_ = AddDays(lastDate_, static_cast<int>(r_.Between(1, 5)));

    std::vector<TLine> lines;
    if (r_.Percent(30)) {
      Dim("preamble", "lines before the header");
      for (TLine& l : PreambleLines()) lines.push_back(std::move(l));
    }
    const bool header = r_.Percent(88);
    Dim("header", header ? "yes" : "no");
    // Without a header no name says which text is the payee: the merchant
    // stands in a column nothing finds (see the exceptions table).
    if (!header && payeeColumn_ && !statement_.payeeUnchecked) {
      statement_.payeeUnchecked = true;
      applied_.push_back(TZooException::UnlistedHeaderWordByContent);
    }
    if (header) {
      TLine names;
      for (const TColumn& col : columns_) names.push_back(Text(col.name));
      lines.push_back(std::move(names));
    }

    // Summary lines: an opening balance before the first row (in time), a
    // closing one after the last, footers at the bottom.
    const bool opening = r_.Percent(15);
    const bool closing = r_.Percent(15);
    const bool footer = r_.Percent(20);
    const bool openingDated = r_.Percent(50);
    const bool closingDated = r_.Percent(50);
    // The totals include pending rows; debits and credits are sizes, and sum is signed.
    int64_t debits = 0, credits = 0, sum = 0;
    for (const TRow& row : rows_) {
      sum += row.cents;
      (row.cents < 0 ? debits : credits) += row.cents < 0 ? -row.cents : row.cents;
    }
    // When pending rows end rows_, the last balance is zero. The closing balance is then the
    // opening plus every amount, pending ones included; otherwise it is the last booked balance.
    const int64_t closingBalance = rows_.back().pending ? opening_ + sum : rows_.back().balance;
    std::vector<TLine> body;
    std::vector<size_t> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Pending rows stand on top of a newest-first statement, below an
    // oldest-first one.
    if (newestFirst_) std::reverse(order.begin(), order.end());

    // With a balance column the figure goes there alone; without one it fills the amount and
    // credit columns.
    auto balanceLine = [&](const TWords& phrases, int64_t amount, bool dated, const TZooDate& date) {
      const std::string phrase = PhraseForm(r_.Pick(phrases), date);
      NotTransaction("balance", phrase);
      const bool inBalance = balanceColumn_;
      return SummaryLine(phrase, dated ? &date : nullptr, inBalance ? 0 : amount, 0, inBalance ? 0 : amount,
                         inBalance ? amount : 0, false);
    };
    TLine openingLine, closingLine;
    if (opening) {
      Dim("summary lines", openingDated ? "dated opening balance" : "undated opening balance");
      openingLine = balanceLine(lang_->opening, opening_, openingDated, rows_.front().date);
    }
    if (closing) {
      Dim("summary lines", closingDated ? "dated closing balance" : "undated closing balance");
      closingLine = balanceLine(lang_->closing, closingBalance, closingDated, lastDate_);
    }
    // The opening line stands beside the oldest row and the closing line beside the newest, so
    // their places swap with the order.
    if (opening && !newestFirst_) body.push_back(openingLine);
    if (closing && newestFirst_) body.push_back(closingLine);
    const bool blankInside = r_.Percent(5);
    // blankAt 0 writes no blank, because k > 0 is required, so a blank never sits right before the
    // first row.
    const size_t blankAt = r_.Below(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
      if (blankInside && k == blankAt && k > 0) body.push_back({});
      body.push_back(RowLine(rows_[order[k]], k));
      // The truth follows written order, one entry per row, pending ones included. For a lone
      // debit column it carries the written sign rather than the row's.
      statement_.truth.push_back({rows_[order[k]].date,
                                  layout_ == TMoneyLayout::LoneDebit ? -rows_[order[k]].cents : rows_[order[k]].cents,
                                  rows_[order[k]].merchant});
    }
    if (blankInside) Dim("blank lines", "inside the body");
    if (opening && newestFirst_) body.push_back(openingLine);
    if (closing && !newestFirst_) body.push_back(closingLine);
    if (footer) {
      // Six footer forms; form 4 replaces the drawn phrase with TOTAL:.
      const size_t form = r_.Below(6);
      std::string phrase = r_.Pick(lang_->footers);
      static const char* const kForms[] = {"footer alone",          "footer with colon",  "footer followed by words",
                                           "footer in the first cell", "closing total line", "dated footer"};
      if (form == 1) phrase += ":";
      if (form == 2) phrase += " " + FormatDate(lastDate_, *dateStyle_);
      if (form == 4) phrase = "TOTAL:";
      Dim("summary lines", kForms[form]);
      NotTransaction("footer", phrase);
      // The footer sums every row. Forms 3 and 4 put the phrase in the first cell only when there
      // is more than one column.
      body.push_back(SummaryLine(phrase, form == 5 ? &lastDate_ : nullptr, sum, debits, credits, 0,
                                 (form == 3 || form == 4) && columns_.size() > 1));
    }
    // A card statement's figures below its rows: a minimum payment and the
    // month's interest, amounts that sum nothing.
    if (lang_->figures.size() > 0 && r_.Percent(8)) {
      Dim("summary lines", "statement figures");
      for (const char* figure : lang_->figures) {
        NotTransaction("figure", figure);
        // Figures are random negative amounts of 5.00 to 50.00 that match nothing in the rows.
        body.push_back(SummaryLine(figure, nullptr, -r_.Between(500, 5000), 0, 0, 0, false));
      }
    }
    for (TLine& l : body) lines.push_back(std::move(l));
    // The full file as cells: preamble, header, then the body with its summary lines.
    lines_ = std::move(lines);
  }

  // ---------------------------------------------------------------- bytes

  static bool Needs(const std::string& field, char sep) {
    // A field needs quotes when it holds the separator, a quote or a line break.
    return field.find(sep) != std::string::npos || field.find('"') != std::string::npos ||
           field.find('\n') != std::string::npos;
  }

  std::string Quote(const std::string& field, char sep, bool always) {
    // A bare break leaves its field unquoted, even when it also holds the separator or a quote.
    if (bareBreak_ && field.find('\n') != std::string::npos) return field;
    if (!always && !Needs(field, sep)) return field;
    std::string q = "\"";
    for (char c : field) {
      // Quotes inside a field are doubled, so a"b is written "a""b".
      if (c == '"') q += '"';
      q += c;
    }
    return q + "\"";
  }

  void Encode() {
    const bool quoteAll = r_.Percent(30);
    if (quoteAll) Dim("quoting", "every field");
    const std::string eol = r_.Percent(50) ? "\r\n" : "\n";
    std::string text;
    // Stays true only while every cell that is not foreign is ASCII.
    bool asciiApartFromForeign = true;
    for (const TLine& line : lines_) {
      for (size_t i = 0; i < line.size(); ++i) {
        if (i) text += separator_;
        text += Quote(line[i].text, separator_, quoteAll);
        if (!line[i].foreign && !IsAscii(line[i].text)) asciiApartFromForeign = false;
      }
      text += eol;
    }
    statement_.text = text;
    statement_.payeeColumn = payeeColumn_;

    // The encodings, drawn until one writes every character.
    struct TChoice {
      const char* label;
      const char* item;
      int kind;  // 0 UTF-8, 1 UTF-8 with mark, 2 UTF-16 with mark, 3 UTF-16, 4 Windows-1252, 5 Windows-1250
    };
    static const TChoice kChoices[] = {
        {"UTF-8", "UTF8", 0},
        {"UTF-8 with BOM", "UTF8", 1},
        {"UTF-8 with BOM, Western item", "Western (ANSI)", 1},
        {"UTF-16 with BOM", "Unicode", 2},
        {"UTF-16 without BOM", "Unicode", 3},
        {"Windows-1252", "Western (ANSI)", 4},
        {"UTF-8 read as Western", "Western (ANSI)", 0},
        {"Windows-1250", "Polish", 5},
    };
    // The first choice is drawn from all eight. On failure it falls back to UTF-8 with or without
    // a mark, which always succeeds, so at most two attempts run.
    const TChoice* choice = &r_.Pick(kChoices);
    std::vector<uint8_t> bytes;
    for (int attempt = 0;; ++attempt) {
      bool ok = true;
      if (choice->kind == 4) {
        ok = EncodeWindows1252(text, bytes);
      } else if (choice->kind == 5) {
        // Central European banks' page.
        const std::string code = conv_->code;
        // Windows-1250 is allowed only for PLN, CZK and HUF conventions, and only when every
        // character encodes.
        ok = (code == "PLN" || code == "CZK" || code == "HUF") && EncodeWindows1250(text, bytes);
      } else if (choice->kind == 2 || choice->kind == 3) {
        bytes = EncodeUtf16(text, choice->kind == 2);
      } else {
        bytes.clear();
        if (choice->kind == 1) bytes = {0xEF, 0xBB, 0xBF};
        bytes.insert(bytes.end(), text.begin(), text.end());
      }
      // A UTF-8 file read with the Western page: only where the statement is
      // ASCII apart from merchants and placeholders, whose letters may come
      // out wrong but never their money or dates.
      if (std::string(choice->label) == "UTF-8 read as Western" && !asciiApartFromForeign) ok = false;
      if (ok || attempt > 8) break;
      choice = &kChoices[r_.Below(2)];
    }
    Dim("encoding", choice->label);
    statement_.options.encodingItem = choice->item;
    statement_.bytes = std::move(bytes);
    // A .txt name only for tab-separated files, 30 percent of them.
    const bool textFile = separator_ == '\t' && r_.Percent(30);
    statement_.fileName = textFile ? "zoo.txt" : "zoo.csv";
    Dim("file", textFile ? ".txt" : ".csv");
  }

  // The lines as the cells of a sheet: dates and money as typed cells where
  // the drawing says so, everything else as text.
  void WriteWorkbook() {
    // Dates become typed cells only where the style has a cell format.
    const bool typedDates = dateStyle_->cellFormat != nullptr;
    const bool typedMoney = r_.Percent(70);
    const bool grouped = r_.Percent(50);
    const bool xls = r_.Percent(40);
    Dim("file", xls ? ".xls" : ".xlsx");
    Dim("workbook cells", std::string(typedDates ? "typed dates" : "text dates") +
                              (typedMoney ? ", typed money" : ", text money"));
    TZooGrid grid;
    std::string shown;
    for (const TLine& line : lines_) {
      std::vector<TZooCell> row;
      for (size_t i = 0; i < line.size(); ++i) {
        const TCell& c = line[i];
        TZooCell cell;
        if (c.kind == TCell::Kind::Date && typedDates) {
          cell.kind = TZooCell::Kind::Date;
          // Typed dates store the day serial and show through the style's format, not through the
          // text.
          cell.number = DateSerial(c.date);
          cell.format = dateStyle_->cellFormat;
          shown += "[date " + c.text + "]";
        } else if (c.kind == TCell::Kind::Money && typedMoney) {
          cell.kind = TZooCell::Kind::Number;
          // The number is cents over 100: -123450 gives -1234.5 under format 0.00.
          cell.number = static_cast<double>(c.cents) / 100;
          cell.format = money_.whole ? (grouped ? "#,##0" : "0") : (grouped ? "#,##0.00" : "0.00");
          shown += "[number " + PlainCents(c.cents) + " " + cell.format + "]";
        } else if (!c.text.empty()) {
          cell.kind = TZooCell::Kind::Text;
          cell.text = c.text;
          shown += c.text;
        }
        if (i + 1 < line.size()) shown += " | ";
        row.push_back(std::move(cell));
      }
      shown += "\n";
      grid.push_back(std::move(row));
    }
    TZooWorkbookOptions options;
    options.sharedStrings = r_.Percent(70);
    statement_.bytes = xls ? ZooXls(grid) : ZooXlsx(grid, options);
    statement_.fileName = xls ? "zoo.xls" : "zoo.xlsx";
    // text holds a rendering of the grid, one line per row with cells joined by " | ", not the
    // file's characters.
    statement_.text = shown;
    statement_.grid = std::move(grid);
    statement_.payeeColumn = payeeColumn_;
  }

  // Every draw comes from r_ in call order, so adding, removing or reordering a draw changes every
  // later choice for a given seed.
  TZooRandom r_;
  TZooSwitches switches_;
  TZooStatement statement_;
  const TZooConvention* conv_ = nullptr;
  const TZooLanguage* lang_ = nullptr;
  TZooLocale locale_ = TZooLocale::Us;
  char separator_ = ',';
  TMoneyStyle money_;
  const TZooDateStyle* dateStyle_ = nullptr;
  bool workbook_ = false;
  bool big_ = false;
  bool summaryMerchants_ = false;  // whether merchants named with summary words are drawn
  std::vector<TRow> rows_;
  int64_t opening_ = 0;
  TMoneyLayout layout_ = TMoneyLayout::Signed;
  std::vector<TColumn> columns_;
  const TZooFlagPair* flags_ = nullptr;
  // What the empty side of a debit/credit pair holds; set only in the Pair layout.
  std::string emptySide_;
  std::string feeEmpty_;  // what a fee cell without a fee holds
  int identifierKind_ = 0;
  bool payeeColumn_ = false;
  bool balanceColumn_ = false;
  bool newestFirst_ = false;
  bool memoExtras_ = false;
  bool lineBreak_ = false;
  bool bareBreak_ = false;  // the line break is written without quotes
  TZooDate lastDate_;
  TZooDate statementDate_;
  std::vector<TLine> lines_;
  // May hold one exception several times; Build reports each only once.
  std::vector<TZooException> applied_;
};

}  // namespace

// Each call uses a new builder, so nothing carries over from one statement to the next.
TZooStatement MakeZooStatement(uint64_t seed, const TZooSwitches& switches) {
  return TZooBuilder(seed, switches).Build();
}

}  // namespace kestrow::testing::zoo
