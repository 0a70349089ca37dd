#include "output/IIFParser.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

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

// The amount of a written "-?digits.dd" text in cents; none for any other
// text (NAN, INF, the general format of a huge value) or one past the range
// the sums below can carry.
std::optional<int64_t> WrittenCents(UStringView text, const FormatSettings& fs) {
  constexpr size_t kMaxDigits = 18;  // below 10^18 cents, so adding two never overflows
  const bool negative = !text.empty() && text[0] == u'-';
  size_t i = negative ? 1 : 0;
  if (text.size() < i + 4 || text[text.size() - 3] != fs.DecimalSeparator) return std::nullopt;
  const size_t point = text.size() - 3;
  int64_t cents = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i) {
    if (i == point) continue;
    if (!IsAsciiDigit(text[i]) || ++digits > kMaxDigits) return std::nullopt;
    cents = cents * 10 + (text[i] - u'0');
  }
  return negative ? -cents : cents;
}

// Cents as the amount format writes them ("-12.05"), digit for digit even
// where a double could no longer hold every cent.
UString CentsText(int64_t cents, const FormatSettings& fs) {
  const bool negative = cents < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  UString digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude > 0 || digits.size() < 3);
  digits.insert(digits.end() - 2, fs.DecimalSeparator);
  return negative ? u"-" + digits : digits;
}

// What the SPL lines of a split block still have to carry so that the block
// adds up to zero as written: the TRNS amount negated minus the parts, in
// whole cents. Unknown once any amount is not a plain cent amount.
class BlockRemainder {
 public:
  BlockRemainder(UStringView trnsAmount, const FormatSettings& fs) : fs_(fs) {
    const auto cents = WrittenCents(trnsAmount, fs);
    known_ = cents.has_value();
    if (known_) rest_ = -*cents;
  }
  void Take(UStringView splAmount) {
    const auto cents = WrittenCents(splAmount, fs_);
    // Give up rather than overflow on an absurd total.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 2;
    known_ = known_ && cents && rest_ - *cents > -kLimit && rest_ - *cents < kLimit;
    if (known_) rest_ -= *cents;
  }
  // Zero when the block already balances or when it cannot be told.
  int64_t Cents() const { return known_ ? rest_ : 0; }

 private:
  const FormatSettings& fs_;
  int64_t rest_ = 0;
  bool known_ = false;
};

// General-ledger and bill layouts.
void AddLedgerBlock(TStringList& lines, const TParsedTransaction& T, bool bill, const FormatSettings& fs) {
  const char16_t* defaultType = bill ? u"BILL" : u"GENERAL LEDGER";
  const UString date = FormatDateTime(IIFDateFormat, T.Date(), fs);
  const UString trnsAmount = Amount(bill ? -T.Amount() : T.Amount(), fs);
  LineBuilder trns;
  trns.Bare(u"TRNS")
      .Quoted(date)
      .Quoted(OrDefault(T.IIFType(), defaultType))
      .Quoted(AccountOf(T))
      .Quoted(T.CheckNum())
      .Quoted(T.MappedPayee(), true)
      .Bare(trnsAmount)
      .Quoted(T.Memo())
      .AddTo(lines);

  // The line that books base, the amount as seen from the bank account, on
  // the other side; its account is S's category or, without one, Income or
  // Expenses by base's sign.
  auto addSpl = [&](const TParsedTransaction& S, double base, UStringView amount) {
    LineBuilder spl;
    spl.Bare(u"SPL").Quoted(date).Quoted(S.IIFType().empty() ? UStringView(defaultType) : UStringView());
    SplitAccount(spl, S.MappedCategory(), base);
    spl.Quoted(T.CheckNum())
        .Quoted(S.ClassTag(), true)
        .Bare(amount)
        .Quoted(S.Memo())
        .AddTo(lines);
  };
  auto mirrored = [&](double base) { return Amount(bill ? base : -base, fs); };
  if (!T.SplitParent()) {
    addSpl(T, T.Amount(), mirrored(T.Amount()));
    return;
  }
  BlockRemainder remainder(trnsAmount, fs);
  for (const auto& S : T.Split()) {
    const UString amount = mirrored(S->SplitAmount());
    remainder.Take(amount);
    addSpl(*S, S->SplitAmount(), amount);
  }
  // Importers refuse a block whose lines don't add up to zero (a fee part
  // alone, a zero part, parts rounded one by one): what the parts leave over
  // is booked like the mirror line of an unsplit transaction of that amount.
  if (const int64_t rest = remainder.Cents(); rest != 0) {
    const double written = static_cast<double>(rest) / 100;
    addSpl(T, bill ? written : -written, CentsText(rest, fs));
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

IIFFileWriter::IIFFileWriter(ByteSink& sink, size_t chunk)
    : sink_(sink), chunk_(chunk), ansi_(Encoding::ANSI()) {
  // Lines hold TABs, line feeds and printable ASCII; when the code page
  // writes each of them as its own byte only the other characters need it.
  UString ascii = u"\t\n";
  for (char16_t c = 0x20; c < 0x80; ++c) ascii += c;
  const std::vector<uint8_t> bytes = ansi_.Encode(ascii);
  asciiAsIs_ = bytes.size() == ascii.size() && std::equal(bytes.begin(), bytes.end(), ascii.begin());
  buffer_.reserve(chunk_ + chunk_ / 4);
}

void IIFFileWriter::Encode(UStringView line) {
  if (!asciiAsIs_) {
    const std::vector<uint8_t> bytes = ansi_.Encode(line);
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return;
  }
  size_t i = 0;
  while (i < line.size()) {
    // A run of ASCII characters byte for byte, then the run of others
    // through the code page (a surrogate pair stays in one run).
    while (i < line.size() && line[i] < 0x80) buffer_.push_back(static_cast<uint8_t>(line[i++]));
    const size_t other = i;
    while (i < line.size() && line[i] >= 0x80) ++i;
    if (i > other) {
      const std::vector<uint8_t> bytes = ansi_.Encode(line.substr(other, i - other));
      buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }
  }
}

void IIFFileWriter::Take(TStringList& lines) {
  for (int i = 0; i < lines.Count(); ++i) {
    Encode(lines[i]);
    buffer_.push_back(static_cast<uint8_t>('\n'));
  }
  lines.Clear();
  if (buffer_.size() >= chunk_) Flush();
}

void IIFFileWriter::Header(uint8_t kind) {
  IIFTransactionsHeader(block_, kind);
  Take(block_);
}

void IIFFileWriter::Add(const TParsedTransaction& T, uint8_t kind, const FormatSettings& fs) {
  block_.Clear();
  IIFTransactionsAdd(block_, T, kind, fs);
  Take(block_);
}

void IIFFileWriter::Flush() {
  if (buffer_.empty()) return;
  sink_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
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
