#include "output/IIFParser.h"

#include "platform/DateTime.h"
#include "platform/NumberFormat.h"

namespace kestrow {

namespace {

struct Formatter {
  const FormatSettings& fs;
  UString Date(TDate d) const { return IIFQuote(FormatDateTime(IIFDateFormat, d, fs)); }
  UString Amount(double v) const {
    // The negation of a zero amount (the mirror of a 0.00 line) is written
    // without a sign.
    if (v == 0) v = 0;
    return FormatFloat(IIFAmountFormat, v, fs);
  }
};

UString AccountOf(const TParsedTransaction& T) {
  // A transaction outside any account is written to the default bank account
  // instead of failing the whole file.
  const TParsedAccount* account = T.Account();
  const UString name = account ? account->FinalAccountName() : UString();
  return name.empty() ? UString(IIFBankAccount) : name;
}

UString SplitAccount(const UString& category, double baseAmount) {
  if (!Trim(category).empty()) return IIFQuote(IIFClean(category));
  return IIFQuote(baseAmount > 0 ? IIFIncomeAccount : IIFExpenseAccount);
}

UString OrDefault(const UString& s, const char16_t* fallback) { return s.empty() ? UString(fallback) : s; }

// General-ledger and bill layouts.
void AddLedgerBlock(TStringList& lines, const TParsedTransaction& T, bool bill, const Formatter& f,
                    std::vector<UString>& cells) {
  const char16_t* defaultType = bill ? u"BILL" : u"GENERAL LEDGER";
  const UString date = f.Date(T.Date());
  const UString docnum = IIFQuote(T.CheckNum());
  cells = {u"TRNS",
           date,
           IIFQuote(OrDefault(T.IIFType(), defaultType)),
           IIFQuote(AccountOf(T)),
           docnum,
           IIFQuote(IIFClean(T.MappedPayee())),
           f.Amount(bill ? -T.Amount() : T.Amount()),
           IIFQuote(T.Memo())};
  AddRowtoIIFLine(cells, lines);

  auto addSpl = [&](const TParsedTransaction& S, double base) {
    cells = {u"SPL",
             date,
             IIFQuote(S.IIFType().empty() ? UString(defaultType) : UString()),
             SplitAccount(S.MappedCategory(), base),
             docnum,
             IIFQuote(IIFClean(S.ClassTag())),
             f.Amount(bill ? base : -base),
             IIFQuote(S.Memo())};
    AddRowtoIIFLine(cells, lines);
  };
  if (T.SplitParent()) {
    for (const auto& S : T.Split()) addSpl(*S, S->SplitAmount());
  } else {
    addSpl(T, T.Amount());
  }
}

void AddCashSaleBlock(TStringList& lines, const TParsedTransaction& T, const Formatter& f,
                      std::vector<UString>& cells) {
  const UString type = IIFQuote(OrDefault(T.IIFType(), u"CASH SALE"));
  const UString date = f.Date(T.Date());
  const UString payee = IIFQuote(IIFClean(T.MappedPayee()));
  const UString rawClass = IIFQuote(T.RawClass());
  const UString docnum = IIFQuote(T.CheckNum());
  const UString memo = IIFQuote(T.Memo());
  const UString empty = IIFQuote(u"");
  cells = {u"TRNS", type,  date,  IIFQuote(AccountOf(T)), payee, rawClass, f.Amount(T.Amount()), docnum,
           memo,    u"N",  u"N",  empty, empty, empty, empty, date, empty, empty, empty, date, empty, u"N"};
  AddRowtoIIFLine(cells, lines);
  // The cash-sale SPL date is the one cell of a date written without quotes.
  cells = {u"SPL",  type,  FormatDateTime(IIFDateFormat, T.Date(), f.fs), SplitAccount(T.MappedCategory(), T.Amount()),
           payee,   rawClass, f.Amount(-T.Amount()), docnum, memo, u"N", f.Amount(T.Amount()),
           IIFQuote(T.InvItem()), empty, IIFQuote(u"N"), empty};
  AddRowtoIIFLine(cells, lines);
}

void AddCells(TStringList& lines, std::initializer_list<const char16_t*> cells) {
  std::vector<UString> row;
  row.reserve(cells.size());
  for (const char16_t* c : cells) row.emplace_back(c);
  AddRowtoIIFLine(row, lines);
}

}  // namespace

void IIFTransactionsHeader(TStringList& lines, uint8_t kind) {
  switch (kind) {
    case IIFGeneralLedger:
    case IIFBill:
      AddCells(lines, {u"!TRNS", u"DATE", u"TRNSTYPE", u"ACCNT", u"DOCNUM", u"NAME", u"AMOUNT", u"MEMO"});
      AddCells(lines, {u"!SPL", u"DATE", u"TRNSTYPE", u"ACCNT", u"DOCNUM", u"CLASS", u"AMOUNT", u"MEMO"});
      AddCells(lines, {u"!ENDTRNS"});
      break;
    case IIFCashSale:
      AddCells(lines, {u"!TRNS", u"TRNSTYPE", u"DATE", u"ACCNT", u"NAME", u"CLASS", u"AMOUNT", u"DOCNUM",
                       u"MEMO", u"CLEAR", u"TOPRINT", u"ADDR1", u"ADDR2", u"ADDR3", u"ADDR4", u"DUEDATE",
                       u"TERMS", u"PAID", u"PAYMETH", u"SHIPDATE", u"PONUM", u"NAMEISTAXABLE"});
      AddCells(lines, {u"!SPL", u"TRNSTYPE", u"DATE", u"ACCNT", u"NAME", u"CLASS", u"AMOUNT", u"DOCNUM",
                       u"MEMO", u"CLEAR", u"PRICE", u"INVITEM", u"PAYMETH", u"TAXABLE", u"EXTRA"});
      AddCells(lines, {u"!ENDTRNS"});
      break;
    default:
      break;
  }
}

void IIFTransactionsAdd(TStringList& lines, const TParsedTransaction& T, uint8_t kind, const FormatSettings& fs) {
  if (T.SplitPart()) return;
  const Formatter f{fs};
  std::vector<UString> cells;
  switch (kind) {
    case IIFGeneralLedger:
      AddLedgerBlock(lines, T, false, f, cells);
      break;
    case IIFBill:
      AddLedgerBlock(lines, T, true, f, cells);
      break;
    case IIFCashSale:
      AddCashSaleBlock(lines, T, f, cells);
      break;
    default:
      break;
  }
  lines.Add(u"ENDTRNS");
}

FormatSettings IIFFormatSettings(FormatSettings fs) {
  fs.DecimalSeparator = u'.';
  fs.DateSeparator = u'/';
  return fs;
}

UString IIFQuote(UStringView text) {
  UString r;
  r.reserve(text.size() + 2);
  r += u'"';
  r += text;
  r += u'"';
  return r;
}

UString IIFClean(UStringView text) {
  UString r(text);
  for (char16_t& c : r)
    if (c == u'[' || c == u']') c = u'-';
  return r;
}

UString IIFWrap(UStringView text) {
  UString r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\t') continue;
    if (c == u'\r' || c == u'\n') {
      // A value read from a multi-line field must not end the IIF line.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      r += u' ';
      continue;
    }
    r += c;
  }
  return r;
}

void AddRowtoIIFLine(const std::vector<UString>& cells, TStringList& lines) {
  UString line;
  UStringView separator;
  for (const UString& cell : cells) {
    line += separator;
    line += IIFWrap(cell);
    separator = u"\t";
  }
  lines.Add(std::move(line));
}

}  // namespace kestrow
