#include "output/IIFWriter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "platform/DateTime.h"
#include "platform/NumberFormat.h"
#include "platform/Printable.h"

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

// The block writers below put their lines through one of two targets with
// the same calls: Bare and Quoted add a cell, End closes the line. TextLines
// makes texts for a list; IIFFileWriter::Lines makes the bytes of the file.

// One IIF line after another into a list of texts, built cell by cell
// straight into the line's text.
class TextLines {
 public:
  explicit TextLines(TStringList& lines) : lines_(lines) {}
  TextLines& Bare(UStringView text) {
    Separate();
    AppendCellText(line_, text, false);
    return *this;
  }
  TextLines& Quoted(UStringView text, bool clean = false) {
    Separate();
    line_ += u'"';
    AppendCellText(line_, text, clean);
    line_ += u'"';
    return *this;
  }
  TextLines& Quoted(const TText& text, bool clean = false) { return Quoted(text.View(scratch_), clean); }
  TextLines& QuotedLasting(UStringView text, bool clean = false) { return Quoted(text, clean); }
  void End() {
    lines_.Add(std::move(line_));
    line_.clear();
    first_ = true;
  }

 private:
  void Separate() {
    if (!first_) line_ += u'\t';
    first_ = false;
  }
  TStringList& lines_;
  UString line_;
  UString scratch_;  // a text's characters while its cell is made
  bool first_ = true;
};

// Whether the text holds nothing but blanks and control characters (all that
// Trim removes).
bool IsBlank(UStringView text) {
  for (char16_t c : text)
    if (c > u' ') return false;
  return true;
}

// The text of an amount cell: FormatFloat with IIFAmountFormat, made without
// it for every amount of ordinary size. The negation of a zero amount (the
// mirror of a 0.00 line) is written without a sign.
class AmountText {
 public:
  AmountText(double v, const FormatSettings& fs) {
    if (v == 0) v = 0;
    size_ = FormatTwoDecimals(v, fs.DecimalSeparator, text_);
    if (size_ == 0) general_ = FormatFloat(IIFAmountFormat, v, fs);
  }
  UStringView View() const { return size_ > 0 ? UStringView(text_, size_) : UStringView(general_); }

 private:
  char16_t text_[kTwoDecimalsRoom];
  size_t size_ = 0;
  UString general_;
};

// The text of a date cell: FormatDateTime with IIFDateFormat, made without it
// as MM/DD/YYYY for every day the calendar shows (the same decoding); for any
// other value FormatDateTime raises EConvertError.
class DateText {
 public:
  DateText(TDate date, const FormatSettings& fs) {
    int year = 0, month = 0, day = 0;
    if (!TryDecodeDate(date, year, month, day)) {
      general_ = FormatDateTime(IIFDateFormat, date, fs);
      return;
    }
    Two(0, month);
    text_[2] = u'/';
    Two(3, day);
    text_[5] = u'/';
    Two(6, year / 100);
    Two(8, year % 100);
    size_ = 10;
  }
  UStringView View() const { return size_ > 0 ? UStringView(text_, size_) : UStringView(general_); }

 private:
  void Two(size_t at, int v) {
    text_[at] = static_cast<char16_t>(u'0' + v / 10);
    text_[at + 1] = static_cast<char16_t>(u'0' + v % 10);
  }
  char16_t text_[10];
  size_t size_ = 0;
  UString general_;
};

UStringView AccountOf(const TParsedTransaction& T) {
  // A transaction outside any account is written to the default bank account
  // instead of failing the whole file.
  const TParsedAccount* account = T.Account();
  if (!account || account->FinalAccountName().empty()) return IIFBankAccount;
  return account->FinalAccountName();
}

template <class Lines>
void SplitAccount(Lines& line, const UString& category, double baseAmount) {
  if (!IsBlank(category))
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

// General-ledger and bill layouts. The date comes first: a date no calendar
// shows raises before any line is written.
template <class Lines>
void AddLedgerBlock(Lines& out, const TParsedTransaction& T, bool bill, const FormatSettings& fs) {
  const char16_t* defaultType = bill ? u"BILL" : u"GENERAL LEDGER";
  const DateText date(T.Date(), fs);
  const AmountText trnsAmount(bill ? -T.Amount() : T.Amount(), fs);
  out.Bare(u"TRNS")
      .Quoted(date.View())
      .QuotedLasting(OrDefault(T.IIFType(), defaultType))
      .QuotedLasting(AccountOf(T))
      .Quoted(T.CheckNum())
      .Quoted(T.MappedPayee(), true)
      .Bare(trnsAmount.View())
      .Quoted(T.Memo())
      .End();

  // The line that books base, the amount as seen from the bank account, on
  // the other side; its account is S's category or, without one, Income or
  // Expenses by base's sign.
  auto addSpl = [&](const TParsedTransaction& S, double base, UStringView amount) {
    out.Bare(u"SPL").Quoted(date.View()).Quoted(S.IIFType().empty() ? UStringView(defaultType) : UStringView());
    SplitAccount(out, S.MappedCategory(), base);
    out.Quoted(T.CheckNum()).QuotedLasting(S.ClassTag(), true).Bare(amount).Quoted(S.Memo()).End();
  };
  auto mirrored = [&](double base) { return AmountText(bill ? base : -base, fs); };
  if (!T.SplitParent()) {
    addSpl(T, T.Amount(), mirrored(T.Amount()).View());
    return;
  }
  BlockRemainder remainder(trnsAmount.View(), fs);
  for (const auto& S : T.Split()) {
    const AmountText amount = mirrored(S->SplitAmount());
    remainder.Take(amount.View());
    addSpl(*S, S->SplitAmount(), amount.View());
  }
  // Importers refuse a block whose lines don't add up to zero (a fee part
  // alone, a zero part, parts rounded one by one): what the parts leave over
  // is booked like the mirror line of an unsplit transaction of that amount.
  if (const int64_t rest = remainder.Cents(); rest != 0) {
    const double written = static_cast<double>(rest) / 100;
    addSpl(T, bill ? written : -written, CentsText(rest, fs));
  }
}

template <class Lines>
void AddCashSaleBlock(Lines& out, const TParsedTransaction& T, const FormatSettings& fs) {
  const UStringView type = OrDefault(T.IIFType(), u"CASH SALE");
  const DateText dateText(T.Date(), fs);
  const UStringView date = dateText.View();
  out.Bare(u"TRNS")
      .QuotedLasting(type)
      .Quoted(date)
      .QuotedLasting(AccountOf(T))
      .Quoted(T.MappedPayee(), true)
      .QuotedLasting(T.RawClass())
      .Bare(AmountText(T.Amount(), fs).View())
      .Quoted(T.CheckNum())
      .Quoted(T.Memo())
      .Bare(u"N")
      .Bare(u"N");
  for (int i = 0; i < 4; ++i) out.Quoted(u"");  // ADDR1-ADDR4
  out.Quoted(date).Quoted(u"").Quoted(u"").Quoted(u"").Quoted(date).Quoted(u"").Bare(u"N").End();

  // The cash-sale SPL date is the one date cell written without quotes.
  out.Bare(u"SPL").QuotedLasting(type).Bare(date);
  SplitAccount(out, T.MappedCategory(), T.Amount());
  out.Quoted(T.MappedPayee(), true)
      .QuotedLasting(T.RawClass())
      .Bare(AmountText(-T.Amount(), fs).View())
      .Quoted(T.CheckNum())
      .Quoted(T.Memo())
      .Bare(u"N")
      .Bare(AmountText(T.Amount(), fs).View())
      .Quoted(T.InvItem())
      .Quoted(u"")
      .Quoted(u"N")
      .Quoted(u"")
      .End();
}

template <class Lines>
void AddCells(Lines& out, std::initializer_list<const char16_t*> cells) {
  for (const char16_t* c : cells) out.Bare(c);
  out.End();
}

template <class Lines>
void AddHeader(Lines& out, uint8_t kind) {
  switch (kind) {
    case IIFGeneralLedger:
    case IIFBill:
      AddCells(out, {u"!TRNS", u"DATE", u"TRNSTYPE", u"ACCNT", u"DOCNUM", u"NAME", u"AMOUNT", u"MEMO"});
      AddCells(out, {u"!SPL", u"DATE", u"TRNSTYPE", u"ACCNT", u"DOCNUM", u"CLASS", u"AMOUNT", u"MEMO"});
      AddCells(out, {u"!ENDTRNS"});
      break;
    case IIFCashSale:
      AddCells(out, {u"!TRNS", u"TRNSTYPE", u"DATE", u"ACCNT", u"NAME", u"CLASS", u"AMOUNT", u"DOCNUM",
                     u"MEMO", u"CLEAR", u"TOPRINT", u"ADDR1", u"ADDR2", u"ADDR3", u"ADDR4", u"DUEDATE",
                     u"TERMS", u"PAID", u"PAYMETH", u"SHIPDATE", u"PONUM", u"NAMEISTAXABLE"});
      AddCells(out, {u"!SPL", u"TRNSTYPE", u"DATE", u"ACCNT", u"NAME", u"CLASS", u"AMOUNT", u"DOCNUM",
                     u"MEMO", u"CLEAR", u"PRICE", u"INVITEM", u"PAYMETH", u"TAXABLE", u"EXTRA"});
      AddCells(out, {u"!ENDTRNS"});
      break;
    default:
      break;
  }
}

template <class Lines>
void AddBlock(Lines& out, const TParsedTransaction& T, uint8_t kind, const FormatSettings& fs) {
  if (T.SplitPart()) return;
  switch (kind) {
    case IIFGeneralLedger:
      AddLedgerBlock(out, T, false, fs);
      break;
    case IIFBill:
      AddLedgerBlock(out, T, true, fs);
      break;
    case IIFCashSale:
      AddCashSaleBlock(out, T, fs);
      break;
    default:
      break;
  }
  out.Bare(u"ENDTRNS").End();
}

}  // namespace

// One IIF line after another as bytes into the writer's buffer: printable
// ASCII byte for byte, other characters collected and given to the code page
// together when the next ASCII byte is due, so that they come out as encoding
// the whole line gives them (a surrogate pair whose halves a dropped TAB
// brings together is one character).
class IIFFileWriter::Lines {
 public:
  explicit Lines(IIFFileWriter& w) : w_(w) {}
  Lines& Bare(UStringView text) {
    Cell(text, false, false);
    return *this;
  }
  Lines& Quoted(UStringView text, bool clean = false) {
    Cell(text, true, clean);
    return *this;
  }
  // A cell of text that outlasts the block (the block's writing ends with
  // sending its long cells): a long one is sent from where it is, not
  // first copied whole into the buffer.
  Lines& QuotedLasting(UStringView text, bool clean = false) {
    if (text.size() < w_.chunk_) return Quoted(text, clean);
    Close(Open(0, true));
    w_.longCells_.push_back({w_.used_, TText(), false, clean, text});
    Byte('"');
    return *this;
  }
  Lines& Quoted(const TText& text, bool clean = false) {
    // A text held a byte a character is most often printable ASCII, whose
    // bytes are the cell's; any other is written as its characters.
    const std::string_view bytes = text.Latin1();
    if (!bytes.empty() && AllPrintable(bytes.data(), bytes.size(), clean)) {
      if (bytes.size() >= w_.chunk_) {
        Close(Open(0, true));
        w_.longCells_.push_back({w_.used_, text});
        Byte('"');
        return *this;
      }
      uint8_t* out = Open(bytes.size(), true);
      std::memcpy(out, bytes.data(), bytes.size());
      out += bytes.size();
      *out++ = '"';
      Close(out);
      return *this;
    }
    if (text.size() >= w_.chunk_) {
      // Neither copied whole nor widened: made into bytes as it is sent.
      Close(Open(0, true));
      w_.longCells_.push_back({w_.used_, text, false, clean});
      Byte('"');
      return *this;
    }
    return Quoted(text.View(w_.textScratch_), clean);
  }
  void End() {
    Byte('\n');
    first_ = true;
  }

 private:
  void Byte(uint8_t b) {
    if (!w_.pending_.empty()) w_.EncodePending();
    *w_.Room(1) = b;
    ++w_.used_;
  }
  // Where a cell of up to n bytes goes, in room for them and its closing
  // quote: after the TAB before it and, when quoted, its opening quote.
  uint8_t* Open(size_t n, bool quoted) {
    if (!w_.pending_.empty()) w_.EncodePending();  // left by a bare cell before
    uint8_t* out = w_.Room(n + 3);
    if (!first_) *out++ = '\t';
    first_ = false;
    if (quoted) *out++ = '"';
    return out;
  }
  // The bytes written from Open's room up to out are the buffer's.
  void Close(const uint8_t* out) { w_.used_ = static_cast<size_t>(out - w_.buffer_.data()); }
  // The TAB before the cell, the cell's text as AppendCellText makes it (TABs
  // dropped, other control characters, CR LF together, as one blank, with
  // clean "[" and "]" as "-"), in double quotes when quoted.
  void Cell(UStringView text, bool quoted, bool clean) {
    // The usual cell, printable ASCII only, in one pass.
    uint8_t* out = Open(text.size(), quoted);
    size_t i = CopyPrintablePrefix(text.data(), text.size(), out, clean);
    out += i;
    for (; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c < 0x20 || c >= 0x7F) break;
      *out++ = static_cast<uint8_t>(clean && (c == u'[' || c == u']') ? u'-' : c);
    }
    if (i == text.size()) {
      if (quoted) *out++ = '"';
      Close(out);
      return;
    }
    Close(out);
    for (; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c >= 0x80) {
        w_.pending_ += c;
      } else if (c == u'\t') {
        // dropped
      } else if (IsControl(c)) {
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        Byte(' ');
      } else {
        Byte(static_cast<uint8_t>(clean && (c == u'[' || c == u']') ? u'-' : c));
      }
    }
    if (quoted) Byte('"');
  }
  IIFFileWriter& w_;
  bool first_ = true;
};

IIFFileWriter::IIFFileWriter(ByteSink& sink, const Encoding& ansi, size_t chunk)
    : sink_(sink), chunk_(std::max<size_t>(chunk, 1)), ansi_(ansi) {
  // Lines hold TABs, line feeds and printable ASCII, written byte for byte:
  // right only while the code page writes each of them as its own byte.
  if (!ansi_.WritesAsciiAsIs()) throw Exception(u"The ANSI code page does not write ASCII as it is");
  buffer_.resize(chunk_ + chunk_ / 4 + 256);
}

IIFFileWriter::~IIFFileWriter() = default;

void IIFFileWriter::Grow(size_t n) { buffer_.resize(std::max(buffer_.size() * 2, used_ + n)); }

void IIFFileWriter::EncodePending() {
  // A text of characters beyond ASCII between ASCII ones comes here once a
  // run: the run's bytes go through one vector kept from run to run.
  encoded_.clear();
  ansi_.EncodeAppend(pending_, encoded_);
  pending_.clear();
  std::copy(encoded_.begin(), encoded_.end(), Room(encoded_.size()));
  used_ += encoded_.size();
}

void IIFFileWriter::Header(uint8_t kind) {
  Lines lines(*this);
  AddHeader(lines, kind);
  if (used_ >= chunk_) Flush();
}

void IIFFileWriter::Add(const TParsedTransaction& T, uint8_t kind, const FormatSettings& fs) {
  const size_t mark = used_;
  try {
    Lines lines(*this);
    AddBlock(lines, T, kind, fs);
  } catch (...) {
    used_ = mark;
    pending_.clear();
    // Every block with long cells is written as it ends.
    longCells_.clear();
    throw;
  }
  if (used_ >= chunk_ || !longCells_.empty()) Flush();
}

void IIFFileWriter::Flush() {
  if (used_ == 0) return;
  const size_t n = used_;
  used_ = 0;
  std::vector<LongCell> cells;
  cells.swap(longCells_);
  size_t from = 0;
  for (const LongCell& cell : cells) {
    sink_.Write(buffer_.data() + from, cell.at - from);
    if (cell.chars.data() != nullptr) {
      SendCellChars(nullptr, 0, cell.chars, cell.clean);
    } else if (cell.plain) {
      const std::string_view bytes = cell.text.Latin1();
      sink_.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } else {
      SendCellText(cell.text, cell.clean);
    }
    from = cell.at;
  }
  sink_.Write(buffer_.data() + from, n - from);
}

void IIFFileWriter::SendCellText(const TText& text, bool clean) {
  // The bytes Lines::Cell writes for the text: TABs dropped, other control
  // characters (CR LF together) as one blank, clean "[" and "]" as "-", and
  // each run of characters beyond ASCII through the code page whole, as the
  // cell encodes them. They go to the sink a chunk at a time.
  const std::string_view bytes = text.Latin1();
  UString unused;
  const UStringView chars = bytes.empty() ? text.View(unused) : UStringView();  // in place: never narrow here
  SendCellChars(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), chars, clean);
}

void IIFFileWriter::SendCellChars(const uint8_t* narrow, size_t narrowSize, UStringView chars, bool clean) {
  if (ansi_.EncodesCharactersAlone()) {
    if (narrowSize != 0)
      SendChars(narrow, narrowSize, clean);
    else
      SendChars(chars.data(), chars.size(), clean);
  } else {
    if (narrowSize != 0)
      SendRuns(narrow, narrowSize, clean);
    else
      SendRuns(chars.data(), chars.size(), clean);
  }
}

namespace {

// The characters PackPrintable takes at once.
constexpr size_t kBlock = 16;
// The tables' entries are stored whole, their first byte first.
static_assert(std::endian::native == std::endian::little);

bool IsLeadSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrailSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes the block of kBlock characters at p through the table of their
// bytes (see IIFFileWriter::charBytes_), four bytes an entry of which the
// next entry overwrites those past its count; the count written. all: the
// entries' bits all share.
template <class Char>
inline size_t TableBlock(const Char* __restrict p, const uint32_t* __restrict table, uint8_t* __restrict out,
                         uint32_t& all) {
  uint32_t shared = ~uint32_t{0};
  size_t written = 0;
#pragma GCC unroll 16
  for (size_t k = 0; k < kBlock; ++k) {
    const uint32_t entry = table[p[k]];
    shared &= entry;
    std::memcpy(out + written, &entry, 4);
    written += entry >> 24 & 3;
  }
  all = shared;
  return written;
}

// The same through a table of one byte a character (0: none), for a code
// page of one byte a character; false, with out written in part, when a
// character has none.
template <class Char>
inline bool ByteBlock(const Char* __restrict p, const uint8_t* __restrict table, uint8_t* __restrict out) {
  // Eight bytes made in a register and stored at once (stored one by one,
  // they invite the compiler to gather them through memory).
  constexpr uint64_t kOnes = 0x0101010101010101u;
  uint64_t zero = 0;
  for (size_t half = 0; half < kBlock; half += 8) {
    uint64_t word = 0;
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) word |= uint64_t{table[p[half + k]]} << (8 * k);
    std::memcpy(out + half, &word, 8);
    zero |= (word - kOnes) & ~word & (kOnes << 7);  // nonzero when a byte is 0
  }
  return zero == 0;
}

}  // namespace

void IIFFileWriter::PrepareCharBytes(size_t size, bool clean) {
  if (charBytes_.size() < size) charBytes_.resize(size, 0);
  if (ansi_.SingleByteCodePage() && charByte_.size() < size) {
    if (charByte_.empty()) {
      // Whether the page writes U+00A0-U+00FF as their own bytes, as
      // Windows-1252 and ISO 8859-1 do: their blocks are then copied.
      std::vector<uint8_t> bytes;
      highAsIs_ = true;
      for (char16_t c = 0xA0; c <= 0xFF && highAsIs_; ++c) {
        bytes.clear();
        ansi_.EncodeAppend(UStringView(&c, 1), bytes);
        highAsIs_ = bytes.size() == 1 && bytes[0] == c;
      }
    }
    charByte_.resize(size, 0);
  }
  // ASCII as a cell writes it; CR alone is left to the character by
  // character path, which looks at what follows it, and so, in charByte_,
  // is TAB, which writes no byte.
  for (char16_t c = 0; c < 0x80; ++c) {
    const uint8_t b = IsControl(c) ? ' ' : clean && (c == u'[' || c == u']') ? '-' : static_cast<uint8_t>(c);
    charBytes_[c] = c == u'\r' ? 0 : c == u'\t' ? kCharReady : kCharReady | uint32_t{1} << kCharCountShift | b;
    if (!charByte_.empty()) charByte_[c] = c == u'\r' || c == u'\t' ? 0 : b;
  }
}

template <class Char>
void IIFFileWriter::SendChars(const Char* chars, size_t n, bool clean) {
  constexpr bool wide = sizeof(Char) == 2;
  static_assert(kCharCountShift == 24, "TableBlock reads the count there");
  PrepareCharBytes(wide ? 0x10000 : 0x100, clean);
  uint32_t* const table = charBytes_.data();
  uint8_t* const byteTable = charByte_.empty() ? nullptr : charByte_.data();
  // A chunk and what one more block adds: a block writes at most three
  // bytes a character (and one past them, overwritten later), the
  // character by character path a few a character.
  constexpr size_t kSlack = 4 * kBlock + 64;
  std::vector<uint8_t> out(chunk_ + kSlack);
  size_t used = 0;
  std::vector<uint8_t> apart;  // the bytes of a character the code page writes
  // One character (or a surrogate pair a dropped TAB may split) at i, the
  // way Lines::Cell writes it; the index after it.
  auto one = [&](size_t i) {
    const Char c = chars[i];
    const uint32_t entry = table[c];
    if (entry & kCharReady) {
      std::memcpy(out.data() + used, &entry, 4);
      used += entry >> kCharCountShift & 3;
      return i + 1;
    }
    if (c == u'\r') {
      out[used++] = ' ';
      return i + (i + 1 < n && chars[i + 1] == u'\n' ? 2 : 1);
    }
    char16_t unit[2] = {static_cast<char16_t>(c), 0};
    size_t units = 1, next = i + 1;
    if constexpr (wide) {
      if (IsLeadSurrogate(c)) {
        size_t j = next;
        while (j < n && chars[j] == u'\t') ++j;
        if (j < n && IsTrailSurrogate(chars[j])) {
          unit[1] = chars[j];
          units = 2;
          next = j + 1;
        }
      }
    }
    apart.clear();
    ansi_.EncodeAppend(UStringView(unit, units), apart);
    // A character of up to three bytes is kept for the next time; a
    // surrogate half depends on its neighbour.
    if (units == 1 && !IsLeadSurrogate(unit[0]) && !IsTrailSurrogate(unit[0]) && !apart.empty() && apart.size() <= 3) {
      uint32_t made = kCharReady | static_cast<uint32_t>(apart.size()) << kCharCountShift;
      for (size_t k = 0; k < apart.size(); ++k) made |= uint32_t{apart[k]} << (8 * k);
      table[c] = made;
      if (byteTable && apart.size() == 1) byteTable[c] = apart[0];
    }
    if (out.size() - used < apart.size() + kSlack) out.resize(used + apart.size() + kSlack);
    std::memcpy(out.data() + used, apart.data(), apart.size());
    used += apart.size();
    return next;
  };
  size_t i = 0;
  // With a byte a character, the blocks after one that is not all its own
  // bytes go straight to the table, but for one in eight: in a text that
  // mixes other characters in, the test would fail again.
  uint32_t skipPack = 0;
  while (i < n) {
    bool done = false;
    if (n - i >= kBlock) {
      // The block as bytes where its characters are their own bytes, the
      // others from a table; written again one by one below when any of
      // them is not in it.
      uint8_t* const to = out.data() + used;
      uint32_t rest = 1;
      if (skipPack == 0) {
        rest = PackPrintable(chars + i, to, TPrintable{clean, highAsIs_});
        if (rest != 0 && byteTable) skipPack = 7;
      } else {
        --skipPack;
      }
      size_t written = kBlock;
      if (rest == 0) {
        done = true;
      } else if (byteTable) {
        // A byte a character, all from the table (a loop over the few
        // characters not written as they are branches at random).
        done = ByteBlock(chars + i, byteTable, to);
      } else {
        uint32_t all = 0;
        written = TableBlock(chars + i, table, to, all);
        done = (all & kCharReady) != 0;
      }
      if (done) used += written;
    }
    if (done) {
      i += kBlock;
    } else {
      for (const size_t end = std::min(n, i + kBlock); i < end;) i = one(i);
    }
    if (used >= chunk_) {
      sink_.Write(out.data(), used);
      used = 0;
    }
  }
  if (used > 0) sink_.Write(out.data(), used);
}

template <class Char>
void IIFFileWriter::SendRuns(const Char* chars, size_t n, bool clean) {
  // A code page that may write a character by what stands around it gets
  // each run of characters beyond ASCII whole, as Lines::Cell gives it.
  std::vector<uint8_t> out;
  out.reserve(chunk_ + 8);
  UString run;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = chars[i];
    if (c >= 0x80) {
      run += c;
      continue;
    }
    if (c == u'\t') continue;
    if (!run.empty()) {
      ansi_.EncodeAppend(run, out);
      run.clear();
    }
    if (IsControl(c)) {
      if (c == u'\r' && i + 1 < n && chars[i + 1] == u'\n') ++i;
      out.push_back(' ');
    } else {
      out.push_back(static_cast<uint8_t>(clean && (c == u'[' || c == u']') ? u'-' : c));
    }
    if (out.size() >= chunk_) {
      sink_.Write(out.data(), out.size());
      out.clear();
    }
  }
  if (!run.empty()) ansi_.EncodeAppend(run, out);
  if (!out.empty()) sink_.Write(out.data(), out.size());
}

void IIFTransactionsHeader(TStringList& lines, uint8_t kind) {
  TextLines out(lines);
  AddHeader(out, kind);
}

void IIFTransactionsAdd(TStringList& lines, const TParsedTransaction& T, uint8_t kind, const FormatSettings& fs) {
  TextLines out(lines);
  AddBlock(out, T, kind, fs);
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
  TextLines line(lines);
  for (const UString& cell : cells) line.Bare(cell);
  line.End();
}

}  // namespace kestrow
