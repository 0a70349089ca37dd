// Recognising the layout of a delimited statement that no one configured:
// the field separator, broken lines, the header line and the first body row,
// the role of every column by header words and by content, the date order.
//
// Statements travel as lists of lines, one line of the file per item.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "parsing/ParseContext.h"
#include "platform/LineStore.h"
#include "platform/UString.h"

namespace kestrow {

// A statement's lines, compactly (see TLineStore).
using TLines = TLineStore;

// The detected layout of one delimited statement. Every "Field" member holds
// the header name of the role's source column as GetHeader made it, a name
// over kHeldNameLength characters as HoldColumnName holds it (the whole name,
// as a choice of the window's mapping gives it, names the same column);
// empty means the role has no column. FindColumnName finds the column.
struct TCSVConfig {
  UString CDateFormat;
  UString DateField;
  UString MemoField;
  UString CheckField;
  UString AmountField;
  UString AmountInField;
  UString AmountOutField;
  UString ReferenceField;
  UString Reference2Field;
  UString AccountField;
  UString AccountIDField;
  UString AccountTypeField;
  UString AddressField;
  UString CategoryField;
  UString TagField;
  UString ClassField;
  UString IIFTypeField;
  UString Memo2Field;
  UString ClearedField;
  UString ReimbursedField;
  UString InvestmentActionField;
  UString SecurityNameField;
  UString PriceField;
  UString QuantityField;
  UString CommissionField;
  UString AmountTransferredField;
  UString CurrencyField;
  UString BankIDField;
  UString ColumnTypeField;
  bool CHasHeader = true;
  char16_t CFieldSeparator = u',';
  int32_t StartLine = 1;
  bool ReadyWithoutReview = false;
  UString Split1Field;
  UString Split2Field;
  UString Split3Field;
  UString Split4Field;
  UString Split5Field;
  UString Split6Field;
  UString Split7Field;
  UString Split8Field;
  UString BalanceField;
  UString NameField;
  UString NameTypeField;
  UString EntryField;
  UString AdjustmentField;
  UString BillableField;
  UString DescriptionField;
  UString NotesField;
  UString OutputAccountQIFType;
  UString OutputAccountOFXType;
  UString OutputAccountName;
  UString OutputAccountID;
  UString OutputCurrency;
  UString ParentAccountNameField;
  UString ParentAccountIDField;
  UString ParentAccountTypeField;
  UString ParentClassField;
  UString InvItemFIeld;
  UString TickerField;
  // The amount column marks both sides ("12.00 DR", "12.00 CR"): its credit
  // mark is money in, not the clean-up's money out.
  bool CreditMarkIsMoneyIn = false;
  // Two money columns that only their content found, and nothing (a name,
  // a running balance) tells which of them is money out: either reading is
  // as likely, and the sides are the user's to set.
  bool SidesUndecided = false;

  bool operator==(const TCSVConfig&) const = default;
};

// The column roles of a layout, in the order GetConfigStrings lists them.
enum class TColumnRole : uint8_t {
  Date, Memo, Check, Amount, AmountIn, AmountOut, Reference, Reference2, Account, AccountID,
  AccountType, Address, Category, Tag, Class, IIFType, Memo2, Cleared, Reimbursed,
  InvestmentAction, SecurityName, Price, Quantity, Commission, AmountTransferred, Currency, BankID,
  ColumnType, Split1, Split2, Split3, Split4, Split5, Split6, Split7, Split8, Balance, Name,
  NameType, Entry, Adjustment, Notes, Description, Billable, ParentAccountName, ParentAccountType,
  ParentAccountID, ParentClass, InvItem, Ticker,
};
inline constexpr size_t kColumnRoleCount = 50;

// One role: its name (the name of its field) and its field of the layout.
struct TColumnRoleInfo {
  TColumnRole Role;
  const char* Name;
  UString TCSVConfig::*Field;
};
// Every role, indexed by TColumnRole.
extern const TColumnRoleInfo kColumnRoles[kColumnRoleCount];
inline UString& RoleField(TCSVConfig& c, TColumnRole r) { return c.*(kColumnRoles[static_cast<size_t>(r)].Field); }
inline const UString& RoleField(const TCSVConfig& c, TColumnRole r) {
  return c.*(kColumnRoles[static_cast<size_t>(r)].Field);
}
// The eight split roles in order.
inline TColumnRole SplitRole(int k) { return static_cast<TColumnRole>(static_cast<int>(TColumnRole::Split1) + k); }

// --- column names a layout holds

// A layout that recognition makes holds a column name of more than this
// many characters as its first kHeldNameLength characters, kHeldNameMark and
// the column's 0-based index (HoldColumnName): a long name is then held once,
// by the header, and not again by the layout and by every guess made from
// it. A shorter name is held as it is. FindColumnName finds the column of
// either form.
constexpr size_t kHeldNameLength = 4096;
inline constexpr char16_t kHeldNameMark = u'\uFFFF';
// What a layout holds for name, the name of column `column`.
UString HoldColumnName(UStringView name, size_t column);
// Whether text has the form HoldColumnName gives a long name; column then
// receives the index it carries.
bool IsHeldColumnName(UStringView text, size_t& column);

// The column that name (a layout's name: as HoldColumnName made it, or a
// name as it is) names among count names, nameAt(i) giving name i and the
// names from `first` on being the columns from 0 on. A held name names its
// own column while that column's name is still one it may have been cut
// from (longer than kHeldNameLength, beginning alike ignoring case); any
// other name, the first name equal to it ignoring case; failing both, a held
// name names the first name it may have been cut from. -1 for an empty name
// and for none.
template <class NameAt>
int FindColumnName(size_t count, NameAt&& nameAt, UStringView name, size_t first = 0) {
  if (name.empty()) return -1;
  size_t held = 0;
  const bool isHeld = IsHeldColumnName(name, held);
  const UStringView prefix = name.substr(0, kHeldNameLength);
  auto cutFrom = [&](size_t i) {
    const UStringView n = nameAt(i);
    return n.size() > kHeldNameLength && SameText(n.substr(0, kHeldNameLength), prefix);
  };
  if (isHeld && held < count - std::min(count, first) && cutFrom(first + held)) return static_cast<int>(first + held);
  for (size_t i = 0; i < count; ++i)
    if (SameText(nameAt(i), name)) return static_cast<int>(i);
  if (isHeld)
    for (size_t i = first; i < count; ++i)
      if (cutFrom(i)) return static_cast<int>(i);
  return -1;
}
inline int FindColumnName(const std::vector<UString>& names, UStringView name) {
  return FindColumnName(names.size(), [&](size_t i) -> UStringView { return names[i]; }, name);
}
// The whole name that a layout's name stands for among names: the name of
// its column when it is held (HoldColumnName), else the name itself.
UStringView FullColumnName(const std::vector<UString>& names, const UString& name);

// Most columns a statement may have; a wider header or row is an error.
constexpr int kMaxColumns = 16384;
// Most fields a split makes: one more than a statement may have, so that a
// line over the limit shows as one without its every field being made.
constexpr size_t kMaxSplitFields = kMaxColumns + 1;

// --- lines and fields

// The candidates of list with c moved to the front.
std::vector<char16_t> SeparatorsWithCurrent(const std::vector<char16_t>& list, char16_t c);
// The separator giving the most fields over the first 20 lines among the
// context's candidates; ties keep the earlier candidate, so the default wins
// every tie it is part of.
char16_t GuessSeparator(TParseContext& ctx, const TLines& lines, char16_t defaultSeparator);
// Splits one line at sep; double quotes enclose fields holding separators.
// A quote opens quoting at the start of a field (after blanks) or in a field
// that began with one; anywhere else it is part of the field's text. It only
// splits: nothing is learnt from the fields. Makes at most kMaxSplitFields
// fields and answers how many the line holds.
size_t ParseCSVLine(UStringView line, std::vector<UString>& fields, char16_t sep);
// ParseCSVLine, but every field of more than kLongText characters is left
// empty and its index listed in unmade, ascending (a field listed may be
// shorter): for a reader that mostly needs the short fields of a long line.
// The other fields are those ParseCSVLine makes.
size_t SplitLeavingLongFields(UStringView line, std::vector<UString>& fields, char16_t sep,
                              std::vector<size_t>& unmade);
// A field that reads as a date written with "/" or "-" shows the statement
// does not separate date fields with ".": from then on a dotted number is no
// date. Only such fields are tested, and the test confirms no date order.
void NoteDateSeparators(TParseContext& ctx, const std::vector<UString>& fields);
// Which fields of a split line tell about date separators: every one while
// no column is known to hold the dates (kEveryColumn: the separator guess
// and the body and header detection), else only the date column's: a
// timestamp in a memo or reference says nothing about how the dates are
// written. kNoColumn notes none. Every split of a stored line says which.
constexpr int kEveryColumn = -2;
constexpr int kNoColumn = -1;
// NoteDateSeparators for the fields dateColumn names.
void NoteDateSeparatorsOf(TParseContext& ctx, const std::vector<UString>& fields, int dateColumn);
// ParseCSVLine followed by NoteDateSeparators: how recognition and the row
// scan read a line. Answers how many fields the line holds.
size_t SplitLine(TParseContext& ctx, UStringView line, std::vector<UString>& fields, char16_t sep);
// SplitLine for line i of lines, noting the fields dateColumn names. A line
// held a byte a character is read where it lies, whatever its quoting; a
// wide line is viewed through scratch.
size_t SplitStoredLine(TParseContext& ctx, const TLines& lines, size_t i, std::vector<UString>& fields, char16_t sep,
                       UString& scratch, int dateColumn);
// SplitStoredLine for a line that must fit (see SplitLineWithinLimit).
void SplitStoredLineWithinLimit(TParseContext& ctx, const TLines& lines, size_t i, std::vector<UString>& fields,
                                char16_t sep, UString& scratch, int dateColumn);
// SplitStoredLineWithinLimit for the last reading of line i: the whole
// pages of a wide line go back to the system as its fields are made (see
// TLineStore::ReleaseLineFront), so that a long field and its line never
// stand whole together. Line i must not be read again.
void SplitLastReadingWithinLimit(TParseContext& ctx, TLines& lines, size_t i, std::vector<UString>& fields,
                                 char16_t sep, UString& scratch, int dateColumn);
// A text longer than this many characters is a long one: the memory of a
// scratch copy of it is given back once it is read, rather than held for
// the next line.
constexpr size_t kLongText = size_t{1} << 20;
// Gives back the memory of a scratch text that holds a long one.
void ReleaseIfLong(UString& text);
// SplitLine for a line that must fit: one of more than kMaxColumns fields
// raises "The statement has more than 16384 columns in a line.".
void SplitLineWithinLimit(TParseContext& ctx, UStringView line, std::vector<UString>& fields, char16_t sep);
// A line that is one quoted cell (it opens with a quote, ends with three and
// its first field does not close earlier) without its outer quotes and with
// its doubled quotes single; any other line as it is.
UString DeQuote(UStringView s);
// Whether s, read with ParseCSVLine's field rules, leaves a quoted field open.
bool TakeAnotherLine(UStringView s, char16_t sep);
// Undoes whole-line quoting and re-joins records that a quoted field with
// line breaks split over several lines, reading the fields at sep. A record
// is joined whole at any length a line may hold; one whose quote does not
// close within 50 lines stays split as it was (the quote opened no field).
// Each line is read a bounded number of times, however long: charsRead,
// when given, receives the characters the rewriting of records read and
// wrote (none when no line changes).
// Then joins records that an unquoted line break split (RejoinUnquotedBreaks).
void NormalizeLines(TLines& lines, char16_t sep, size_t* charsRead = nullptr);
// The quoted part of NormalizeLines alone.
void NormalizeQuotedLines(TLines& lines, char16_t sep, size_t* charsRead = nullptr);
// Joins the lines of a record that a line break in an unquoted field split:
// a line of fewer fields than the records' count (the most common count of
// the lines of several fields, three or more, held by at least half of
// them) and the lines after it, each of fewer, that together hold that
// many fields with a break inside a field between each two
// ("1999-03-17;SHOP first" and "break;1999-03-18;-12,50"), where each line
// after the first does not start as the first does (a digit or not) and
// none holds a quote (quoted fields are NormalizeQuotedLines'). The break
// becomes a blank.
void RejoinUnquotedBreaks(TLines& lines, char16_t sep);
// Deletes leading blank lines.
void TrimStrings(TLines& lines);

// --- layout record, body and header

void GetNewCSVConfig(const TParseContext& ctx, TCSVConfig& config);
void GetNewCSVConfig(const TParseContext& ctx, const TCSVConfig& old, TCSVConfig& config);
UString CSVFieldByName(UStringView name, const std::vector<UString>& header,
                       const std::vector<UString>& fields);
bool CSVFieldByNameExists(UStringView name, const std::vector<UString>& header,
                          const std::vector<UString>& fields, UString& value);
void GetConfigStrings(const TCSVConfig& config, std::vector<UString>& list);
// The body's first line; 0 with "Process as is".
int DetectBody(TParseContext& ctx, const TLines& lines, char16_t sep);
void ParseTypes(TParseContext& ctx, const std::vector<UString>& fields, UStringView emptyMark,
                UString& signature);
bool isWithHeader(TParseContext& ctx, const TLines& lines, char16_t sep, int startLine);
// One name per column. Throws Exception when a line has more than
// kMaxColumns fields.
void GetHeader(TParseContext& ctx, const TLines& lines, std::vector<UString>& header,
               const TCSVConfig& config);
// What NumberRepeatedNames did: the names it looked up (each form a name
// takes, once), the earlier names it set them against, and the characters
// it read for that (hashed, or compared whole).
struct THeaderNameWork {
  size_t lookups = 0;
  size_t setAgainst = 0;
  size_t charactersRead = 0;
};
// What GetHeader does to repeated names: a later name equal to an earlier
// one (trimmed, ignoring case) gets its 0-based index appended, and is
// compared in that form with the names that follow. work, when given,
// receives what that took.
void NumberRepeatedNames(std::vector<UString>& names, THeaderNameWork* work = nullptr);
// Index of the first body row.
int FirstBodyRow(const TCSVConfig& config);

// --- column roles and recognition

void GuessColumnsByNames(TParseContext& ctx, const TLines& lines, TCSVConfig& config);
// threads reads a long statement's rows on several threads, with the same
// result (0: one for every 16,384 lines, up to the machine's cores and at
// most 8; 1 reads them all on the calling thread).
bool GuessColumnsByContent(TParseContext& ctx, const TLines& lines, TCSVConfig& config, unsigned threads = 0);
void DetectCSVConfig(TParseContext& ctx, const TLines& lines, UStringView dateFormat, TCSVConfig& config);

}  // namespace kestrow
