#include "output/IIFParser.h"

#include "platform/DateTime.h"
#include "platform/NumberFormat.h"

namespace kestrow {

namespace {

// A character that must not reach a cell as it is: the C0 controls and DEL.
bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }

// Appends text as cell content: TABs dropped, each line break (CR, LF or
// CR LF) and every other control character as one blank, and with clean "["
// and "]" as "-". A value read from a multi-line field or a binary file must
// not end the IIF line, split a cell or carry bytes importers choke on.
void AppendCellText(UString& out, UStringView text, bool clean) {
  size_t i = 0;
  while (i < text.size()) {
    // Copy the run of ordinary characters in one go.
    size_t run = i;
    while (run < text.size()) {
      const char16_t c = text[run];
      if (IsControl(c) || (clean && (c == u'[' || c == u']'))) break;
      ++run;
    }
    out.append(text.data() + i, run - i);
    if (run == text.size()) return;
    const char16_t c = text[run];
    if (c == u'\r' && run + 1 < text.size() && text[run + 1] == u'\n') ++run;  // CR LF is one break
    if (c != u'\t') out += IsControl(c) ? u' ' : u'-';                         // a TAB is dropped
    i = run + 1;
  }
}

// One IIF line, built cell by cell straight into its text.
class LineBuilder {
 public:
  LineBuilder& Bare(UStringView text) {
    Separate();
    AppendCellText(line_, text, false);
    return *this;
  }
  LineBuilder& Quoted(UStringView text, bool clean = false) {
    Separate();
    line_ += u'"';
    AppendCellText(line_, text, clean);
    line_ += u'"';
    return *this;
  }
  void AddTo(TStringList& lines) { lines.Add(std::move(line_)); }

 private:
  void Separate() {
    if (!first_) line_ += u'\t';
    first_ = false;
  }
  UString line_;
  bool first_ = true;
};

UString Amount(double v, const FormatSettings& fs) {
  // The negation of a zero amount (the mirror of a 0.00 line) is written
  // without a sign.
  if (v == 0) v = 0;
  return FormatFloat(IIFAmountFormat, v, fs);
}

UString AccountOf(const TParsedTransaction& T) {
  // A transaction outside any account is written to the default bank account
  // instead of failing the whole file.
  const TParsedAccount* account = T.Account();
  const UString name = account ? account->FinalAccountName() : UString();
  return name.empty() ? UString(IIFBankAccount) : name;
}

void SplitAccount(LineBuilder& line, const UString& category, double baseAmount) {
  if (!Trim(category).empty())
    line.Quoted(category, true);
  else
    line.Quoted(baseAmount > 0 ? IIFIncomeAccount : IIFExpenseAccount);
}

UStringView OrDefault(const UString& s, const char16_t* fallback) {
  return s.empty() ? UStringView(fallback) : UStringView(s);
}

// General-ledger and bill layouts.
void AddLedgerBlock(TStringList& lines, const TParsedTransaction& T, bool bill, const FormatSettings& fs) {
  const char16_t* defaultType = bill ? u"BILL" : u"GENERAL LEDGER";
  const UString date = FormatDateTime(IIFDateFormat, T.Date(), fs);
  LineBuilder trns;
  trns.Bare(u"TRNS")
      .Quoted(date)
      .Quoted(OrDefault(T.IIFType(), defaultType))
      .Quoted(AccountOf(T))
      .Quoted(T.CheckNum())
      .Quoted(T.MappedPayee(), true)
      .Bare(Amount(bill ? -T.Amount() : T.Amount(), fs))
      .Quoted(T.Memo())
      .AddTo(lines);

  auto addSpl = [&](const TParsedTransaction& S, double base) {
    LineBuilder spl;
    spl.Bare(u"SPL").Quoted(date).Quoted(S.IIFType().empty() ? UStringView(defaultType) : UStringView());
    SplitAccount(spl, S.MappedCategory(), base);
    spl.Quoted(T.CheckNum())
        .Quoted(S.ClassTag(), true)
        .Bare(Amount(bill ? base : -base, fs))
        .Quoted(S.Memo())
        .AddTo(lines);
  };
  if (T.SplitParent()) {
    for (const auto& S : T.Split()) addSpl(*S, S->SplitAmount());
  } else {
    addSpl(T, T.Amount());
  }
}

void AddCashSaleBlock(TStringList& lines, const TParsedTransaction& T, const FormatSettings& fs) {
  const UStringView type = OrDefault(T.IIFType(), u"CASH SALE");
  const UString date = FormatDateTime(IIFDateFormat, T.Date(), fs);
  LineBuilder trns;
  trns.Bare(u"TRNS")
      .Quoted(type)
      .Quoted(date)
      .Quoted(AccountOf(T))
      .Quoted(T.MappedPayee(), true)
      .Quoted(T.RawClass())
      .Bare(Amount(T.Amount(), fs))
      .Quoted(T.CheckNum())
      .Quoted(T.Memo())
      .Bare(u"N")
      .Bare(u"N");
  for (int i = 0; i < 4; ++i) trns.Quoted(u"");  // ADDR1-ADDR4
  trns.Quoted(date).Quoted(u"").Quoted(u"").Quoted(u"").Quoted(date).Quoted(u"").Bare(u"N").AddTo(lines);

  // The cash-sale SPL date is the one date cell written without quotes.
  LineBuilder spl;
  spl.Bare(u"SPL").Quoted(type).Bare(date);
  SplitAccount(spl, T.MappedCategory(), T.Amount());
  spl.Quoted(T.MappedPayee(), true)
      .Quoted(T.RawClass())
      .Bare(Amount(-T.Amount(), fs))
      .Quoted(T.CheckNum())
      .Quoted(T.Memo())
      .Bare(u"N")
      .Bare(Amount(T.Amount(), fs))
      .Quoted(T.InvItem())
      .Quoted(u"")
      .Quoted(u"N")
      .Quoted(u"")
      .AddTo(lines);
}

void AddCells(TStringList& lines, std::initializer_list<const char16_t*> cells) {
  LineBuilder line;
  for (const char16_t* c : cells) line.Bare(c);
  line.AddTo(lines);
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
  switch (kind) {
    case IIFGeneralLedger:
      AddLedgerBlock(lines, T, false, fs);
      break;
    case IIFBill:
      AddLedgerBlock(lines, T, true, fs);
      break;
    case IIFCashSale:
      AddCashSaleBlock(lines, T, fs);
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
  AppendCellText(r, text, false);
  return r;
}

void AddRowtoIIFLine(const std::vector<UString>& cells, TStringList& lines) {
  LineBuilder line;
  for (const UString& cell : cells) line.Bare(cell);
  line.AddTo(lines);
}

}  // namespace kestrow
