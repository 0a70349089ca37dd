#include "output/OFXWriter.h"

#include <algorithm>

#include "model/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/NumberFormat.h"

namespace kestrow {

namespace {

// Year to second, then a literal ".000".
constexpr char16_t kDateTimePattern[] = u"yyyyMMDDHHNNSS\".000\"";
constexpr char16_t kAmountPattern[] = u"0.00;-0.00";

constexpr const char16_t* kOFXTargets[] = {
    u"Regular OFX", u"QB Online",          u"YNAB",     u"iBank", u"Ariett",           u"MS Money 99",
    u"GoDaddy Outright", u"PeachTree", u"Dom\u00EDnio Cont\u00E1bil", u"Xero", u"Simply Accounting"};
constexpr const char16_t* kQFXTargets[] = {u"Quicken 2018", u"Quicken 2017", u"Quicken 2016",
                                           u"Quicken 2015", u"YNAB",         u"As regular QFX"};
constexpr const char16_t* kEncodings[] = {u"Western", u"UTF8", u"Polish", u"Hebrew", u"Japanese"};
constexpr char16_t kCurrencies[] =
    u"USD,GBP,EUR,AUD,CAD,NZD,BRL,AED,AFN,ALL,AMD,ANG,AOA,ARS,AUD,AWG,AZN,BAM,BBD,BDT,BGN,BHD,BIF,BMD,BND,BOB,"
    u"BRL,BSD,BTN,BWP,BYR,BZD,CAD,CDF,CHF,CLP,CNY,COP,CRC,CUC,CUP,CVE,CZK,DJF,DKK,DOP,DZD,EGP,ERN,ETB,EUR,FJD,"
    u"FKP,GBP,GEL,GGP,GHS,GIP,GMD,GNF,GTQ,GYD,HKD,HNL,HRK,HTG,HUF,IDR,ILS,IMP,INR,IQD,IRR,ISK,JAD,JEP,JMD,JOD,"
    u"JPY,KES,KGS,KHR,KMF,KPW,KRW,KWD,KYD,KZT,LAK,LBP,LKR,LRD,LSL,LTL,LVL,LYD,MAD,MDL,MGA,MKD,MMK,MNT,MOP,MRO,"
    u"MUR,MVR,MWK,MXN,MXP,MYR,MZN,NAD,NGN,NIO,NOK,NPR,NZD,OMR,PAB,PEN,PGK,PHP,PKR,PLN,PLZ,PYG,QAR,RON,RSD,RUB,"
    u"RWF,SAR,SBD,SCR,SDG,SEK,SGD,SHP,SLL,SOS,SPL,SRD,STD,SVC,SYP,SZL,THB,TJS,TMT,TND,TOP,TRY,TTD,TVD,TWD,TZS,"
    u"UAH,UGX,USD,UYU,UZS,VEF,VND,VUV,WST,XAF,XCD,XDR,XOF,XPF,YER,ZAR,ZMK,ZWD,BTC,ETH";

// Account type numbers of TParsedAccount the writer tells apart.
constexpr uint8_t kCreditCard = 2;
constexpr uint8_t kInvestment = 4;
constexpr uint8_t kCreditLine = 7;
constexpr uint8_t kSavings = 8;

template <size_t N>
void Fill(TStringList& list, const char16_t* const (&items)[N]) {
  list.Clear();
  for (const char16_t* item : items) list.Add(item);
}

UString TrimmedOr(UStringView s, const char16_t* fallback) {
  UString t = Trim(s);
  return t.empty() ? UString(fallback) : t;
}

UString Without(UString s, char16_t c) {
  std::erase(s, c);
  return s;
}

// Markup that must not reach a value: "<br>" in any case, "<" and ">".
UString WithoutMarkup(UStringView s) { return Without(Without(ReplaceAllText(s, u"<br>", u""), u'<'), u'>'); }

// The local zone's whole hours east of UTC, at most 12; 0 when unknown.
int ZoneHours() {
  int minutes = 0;
  if (!GetUtcOffsetMinutes(minutes)) return 0;
  return std::min(minutes / 60, 12);
}

// The four element names of a statement block: transaction response,
// statement response, account and transaction list.
struct StatementNames {
  const char16_t* response;
  const char16_t* statement;
  const char16_t* account;
  const char16_t* list;
};

StatementNames NamesFor(uint8_t type) {
  if (type == kCreditCard) return {u"CCSTMTTRNRS", u"CCSTMTRS", u"CCACCTFROM", u"BANKTRANLIST"};
  if (type == kInvestment) return {u"INVSTMTTRNRS", u"INVSTMTRS", u"INVACCTFROM", u"INVTRANLIST"};
  return {u"STMTTRNRS", u"STMTRS", u"BANKACCTFROM", u"BANKTRANLIST"};
}

UString Open(UStringView name) { return u"<" + UString(name) + u">"; }
UString Close(UStringView name) { return u"</" + UString(name) + u">"; }

}  // namespace

TOFXWriter::TOFXWriter(TOFXSettings settings, const FormatSettings& fs)
    : settings_(std::move(settings)), fs_(fs), ascii_(Encoding::FromCodePage(20127)) {
  settings_.DefaultAccountID = TrimmedOr(settings_.DefaultAccountID, kOFXDefaultAccountID);
  settings_.DefaultBankID = TrimmedOr(settings_.DefaultBankID, kOFXDefaultBankID);
  settings_.BranchID = Trim(settings_.BranchID);
}

void TOFXWriter::FillOFXVersions(TStringList& list) {
  Fill(list, kOFXTargets);
  ofxListed_ = true;
}

void TOFXWriter::FillQFXVersions(TStringList& list) {
  Fill(list, kQFXTargets);
  qfxListed_ = true;
}

void TOFXWriter::FillOFXEncoding(TStringList& list) { Fill(list, kEncodings); }

void TOFXWriter::FillCurrencies(TStringList& list) {
  list.Clear();
  UStringView rest = kCurrencies;
  for (size_t comma; (comma = rest.find(u',')) != UStringView::npos; rest.remove_prefix(comma + 1))
    list.Add(UString(rest.substr(0, comma)));
  list.Add(UString(rest));
}

bool TOFXWriter::Selected(TOFXTarget target) const {
  return ofxListed_ && settings_.OFXTarget == static_cast<int>(target);
}

bool TOFXWriter::Selected(TQFXTarget target) const {
  return qfxListed_ && settings_.QFXTarget == static_cast<int>(target);
}

uint8_t TOFXWriter::TypeOf(uint8_t accountType) const {
  return accountType != 0 ? accountType : TParsedAccount::GetAccountType(settings_.DefaultAccountType);
}

UString TOFXWriter::AmountText(double v) const { return FormatFloat(kAmountPattern, v, fs_); }

void TOFXWriter::AddOFXTag(TStringList& lines, UStringView tag, UStringView value, bool closeThisTag) const {
  const UStringView v = TrimToView(value);
  if (v.empty()) return;
  UString line = Open(tag);
  line += v;
  if (closeThisTag || settings_.CloseAllTags) line += Close(tag);
  lines.Add(std::move(line));
}

void TOFXWriter::TransactionItemToOFX(TStringList& lines, UStringView tag, UStringView value) const {
  AddOFXTag(lines, tag, Without(Without(Trim(value), u'<'), u'>'));
}

UString TOFXWriter::OFXDateToStr(TDate d, UStringView pattern) const {
  UStringView used = pattern.empty() ? UStringView(kDateTimePattern) : pattern;
  const bool peachTree = Selected(TOFXTarget::PeachTree);
  const bool money99 = Selected(TOFXTarget::MSMoney99);
  if (peachTree)
    used = u"yyyyMMDD";
  else if (money99 || Selected(TOFXTarget::DominioContabil))
    used = u"YYYYMMDDHHNNSS";
  UString suffix;
  if (!peachTree && !money99) {
    if (d == 0) d = Now();
    suffix = u"[" + IntToStr(ZoneHours()) + u"]";
  }
  try {
    return FormatDateTime(used, d, fs_) + suffix;
  } catch (const Exception&) {
    return FormatDateTime(kDateTimePattern, Now(), fs_) + suffix;
  }
}

UString TOFXWriter::OFXDateToStrShort(TDate d) const { return OFXDateToStr(d, u"YYYYMMDD"); }

UString TOFXWriter::NormalizeASCII(UStringView s) const {
  if (settings_.Encoding != u"Western") return UString(s);
  const std::vector<uint8_t> bytes = ascii_.Encode(s);
  UString out(bytes.size(), u' ');
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] >= 0x20) out[i] = bytes[i];
  return out;
}

UString TOFXWriter::OFXAccountType(UStringView rawAccountType) {
  switch (TParsedAccount::GetAccountType(rawAccountType)) {
    case kCreditCard: return u"CREDITCARD";
    case kInvestment: return u"INVESTMENT";
    case kCreditLine: return u"CREDITLINE";
    case kSavings: return u"SAVINGS";
    default: return u"CHECKING";
  }
}

UString TOFXWriter::GetInvestmentAction(UStringView rawAction) {
  UString action = UpperCase(Trim(rawAction));
  if (StartsStr(u"BUY", action)) return u"BUY";
  if (StartsStr(u"SELL", action)) return u"SELL";
  return action;
}

void TOFXWriter::AddOFXHeader(TStringList& lines) const {
  for (const char16_t* line : {u"OFXHEADER:100", u"DATA:OFXSGML", u"VERSION:102", u"SECURITY:NONE"}) lines.Add(line);
  // A reader takes the header's word for the bytes that follow, so it names
  // the code page they are in.
  const int codePage = FileEncoding().CodePage();
  if (codePage == 65001) {
    lines.Add(u"ENCODING:UTF-8");
    lines.Add(u"CHARSET:CSUNICODE");
  } else {
    lines.Add(u"ENCODING:USASCII");
    lines.Add(u"CHARSET:" + IntToStr(codePage));
  }
  for (const char16_t* line : {u"COMPRESSION:NONE", u"OLDFILEUID:NONE", u"NEWFILEUID:NONE", u"", u"<OFX>",
                               u"<SIGNONMSGSRSV1>", u"<SONRS>", u"<STATUS>"})
    lines.Add(line);
  const bool dominio = Selected(TOFXTarget::DominioContabil);
  AddOFXTag(lines, u"CODE", u"0");
  AddOFXTag(lines, u"SEVERITY", u"INFO");
  if (!dominio) AddOFXTag(lines, u"MESSAGE", u"OK");
  lines.Add(u"</STATUS>");
  AddOFXTag(lines, u"DTSERVER", OFXDateToStr(Now(), u""));
  AddOFXTag(lines, u"LANGUAGE", dominio ? u"POR" : u"ENG");
  lines.Add(u"</SONRS>");
  lines.Add(u"</SIGNONMSGSRSV1>");
}

namespace {
const char16_t* MessageSetName(uint8_t type) {
  if (type == kCreditCard) return u"CREDITCARDMSGSRSV1";
  if (type == kInvestment) return u"INVSTMTMSGSRSV1";
  return u"BANKMSGSRSV1";
}
}  // namespace

void TOFXWriter::AddAccountTypeHeader(TStringList& lines, const TParsedAccount& A) const {
  lines.Add(Open(MessageSetName(TypeOf(A.FinalAccountType()))));
}

void TOFXWriter::AddAccountTypeFooter(TStringList& lines, const TParsedAccount& A) const {
  lines.Add(Close(MessageSetName(TypeOf(A.FinalAccountType()))));
}

void TOFXWriter::AddAccountHeader(TStringList& lines, const TParsedAccount& A) const {
  const uint8_t type = TypeOf(A.AccountType);
  const StatementNames names = NamesFor(type);
  const bool bank = type != kCreditCard && type != kInvestment;
  lines.Add(Open(names.response));
  AddOFXTag(lines, u"TRNUID", u"0");
  lines.Add(u"<STATUS>");
  AddOFXTag(lines, u"CODE", u"0");
  AddOFXTag(lines, u"SEVERITY", u"INFO");
  if (!Selected(TOFXTarget::DominioContabil)) AddOFXTag(lines, u"MESSAGE", u"OK");
  lines.Add(u"</STATUS>");

  lines.Add(Open(names.statement));
  if (type == kInvestment) AddOFXTag(lines, u"DTASOF", OFXDateToStr(A.MaxDate(), u""));
  const bool ownCurrency = !A.Currency.empty() && !settings_.ForceCurrency;
  AddOFXTag(lines, u"CURDEF", UpperCase(ownCurrency ? A.Currency : settings_.DefaultCurrency));

  lines.Add(Open(names.account));
  if (bank) {
    const bool ownBank = !A.BankID.empty() && settings_.KeepAsInSource;
    AddOFXTag(lines, u"BANKID", ownBank ? A.BankID : settings_.DefaultBankID);
    if (!settings_.BranchID.empty()) AddOFXTag(lines, u"BRANCHID", settings_.BranchID);
  } else if (type == kInvestment) {
    AddOFXTag(lines, u"BROKERID", u"1");
  }
  UString id = Trim(A.TargetAccountID);
  if (id.empty()) id = Trim(A.AccountID.empty() ? settings_.DefaultAccountID : A.AccountID);
  AddOFXTag(lines, u"ACCTID", Without(std::move(id), u'-'));
  if (bank) {
    if (type == 0)
      AddOFXTag(lines, u"ACCTTYPE", settings_.DefaultAccountType);
    else
      AddOFXTag(lines, u"ACCTTYPE", type == kCreditLine ? u"CREDITLINE" : type == kSavings ? u"SAVINGS" : u"CHECKING");
  }
  lines.Add(Close(names.account));

  lines.Add(Open(names.list));
  AddOFXTag(lines, u"DTSTART", OFXDateToStr(A.MinDate(), u""));
  AddOFXTag(lines, u"DTEND", OFXDateToStr(A.MaxDate(), u""));
}

void TOFXWriter::AddAccountFooter(TStringList& lines, const TParsedAccount& A) const {
  const uint8_t type = TypeOf(A.AccountType);
  const StatementNames names = NamesFor(type);
  lines.Add(Close(names.list));
  if (type != kInvestment) {
    lines.Add(u"<LEDGERBAL>");
    AddOFXTag(lines, u"BALAMT", AmountText(A.Balance));
    AddOFXTag(lines, u"DTASOF", OFXDateToStr(A.MaxDate(), u""));
    lines.Add(u"</LEDGERBAL>");
  }
  lines.Add(Close(names.statement));
  lines.Add(Close(names.response));
}

void TOFXWriter::AddTransaction(TStringList& lines, TParsedTransaction& T) {
  if (T.SplitParent() && settings_.SplitTransactionsSeparate) {
    for (const auto& part : T.Split()) {
      TParsedTransaction& S = *part;
      S.SetDate(T.Date());
      S.SetMappedPayee(S.RawCategory() + u"- " + T.MappedPayee());
      if (S.RawMemo().empty())
        S.SetRawMemo(S.RawCategory().empty() ? T.RawMemo() : S.RawCategory() + u" - " + T.RawMemo());
      S.SetMemo(S.RawMemo());
      if (S.SplitAmount() != 0) AddTransaction(lines, S);
    }
    return;
  }

  const double amount = T.OutputAmount();
  lines.Add(u"<STMTTRN>");
  bool check = !T.CheckNum().empty() && T.AccountType() != kCreditCard;
  if (check && !settings_.NonNumericChecks) {
    int32_t number = 0;
    check = TryStrToInt(T.CheckNum().Str(), number) && number != 0;
  }
  const UStringView type = amount > 0                                  ? u"CREDIT"
                           : check && !Selected(TOFXTarget::Xero) ? u"CHECK"
                                                                        : u"DEBIT";
  TransactionItemToOFX(lines, u"TRNTYPE", type);
  const UString dateText = OFXDateToStr(T.Date(), u"");
  const UString amountText = AmountText(amount);
  TransactionItemToOFX(lines, u"DTPOSTED", dateText);
  TransactionItemToOFX(lines, u"TRNAMT", amountText);

  UString name = WithoutMarkup(T.MappedPayee().Str());
  UString memo = WithoutMarkup(T.Memo().Str());
  T.SetCheckNum(WithoutMarkup(T.CheckNum().Str()));
  if (settings_.Encoding == u"Western") {
    name = NormalizeASCII(Copy(Trim(name), 1, 255));
    memo = NormalizeASCII(Copy(Trim(memo), 1, 255));
  }
  if (settings_.AddDescriptionToPayee) name += u" " + memo;
  const bool ynab = Selected(TOFXTarget::YNAB) || Selected(TQFXTarget::YNAB);
  name = NormalizeASCII(Copy(Trim(name), 1, ynab ? 255 : 32));
  memo = NormalizeASCII(Copy(Trim(memo), 1, settings_.MemoLimit));
  std::replace(name.begin(), name.end(), u'&', u' ');
  std::replace(memo.begin(), memo.end(), u'&', u' ');

  TransactionItemToOFX(lines, u"REFNUM", T.Reference2());
  UString fitid;
  if (!T.Reference().empty() && !settings_.GenerateUniqueReference)
    fitid = T.Reference();
  else if (settings_.DeterministicReference)
    fitid = u"R" + FNV1aHash(dateText + amountText + Copy(UpperCase(name), 1, 30));
  else
    fitid = u"R" + FormatDateTime(u"YYYYMMDDHHNNSSZZZ", Now(), fs_) + IntToStr(RowCounter());
  TransactionItemToOFX(lines, u"FITID", fitid);

  const bool dominio = Selected(TOFXTarget::DominioContabil);
  if (dominio)
    TransactionItemToOFX(lines, u"CHECKNUM", FormatDateTime(u"yyyyMMDD", T.Date(), fs_) + IntToStr(T.Row()));
  else if (check)
    TransactionItemToOFX(lines, u"CHECKNUM", Copy(T.CheckNum().Str(), 1, 12));
  if (!dominio || !StartsStr(name, memo)) TransactionItemToOFX(lines, u"NAME", name);
  TransactionItemToOFX(lines, u"MEMO", memo);
  lines.Add(u"</STMTTRN>");
}

void TOFXWriter::OFXSecurities(TStringList& lines, const TSecurityRegistry& securities) const {
  lines.Add(u"<SECLISTMSGSRSV1>");
  lines.Add(u"<SECLIST>");
  for (int i = 0; i < securities.Count(); ++i) {
    const TSecurity& s = *securities[i];
    lines.Add(u"<MFINFO>");
    lines.Add(u"<SECINFO>");
    lines.Add(u"<SECID>");
    lines.Add(u"<UNIQUEID>" + s.ID);
    lines.Add(u"<UNIQUEIDTYPE>" + s.TypeID);
    lines.Add(u"</SECID>");
    // The first 255 characters, read without the rest of a long name.
    UString name;
    for (size_t k = 0; k < std::min<size_t>(s.Name.size(), 255); ++k) name += s.Name[k];
    lines.Add(u"<SECNAME>" + EscapeOFXString(name));
    if (!s.Ticker.empty()) lines.Add(u"<TICKER>" + s.Ticker);
    lines.Add(u"</SECINFO>");
    lines.Add(u"<MFTYPE>OTHER");
    lines.Add(u"</MFINFO>");
  }
  lines.Add(u"</SECLIST>");
  lines.Add(u"</SECLISTMSGSRSV1>");
}

void TOFXWriter::AddOFXFooter(TStringList& lines) const { lines.Add(u"</OFX>"); }

UString EscapeOFXString(UStringView s) {
  UString out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (c == u'&')
      out += u"&amp;";
    else if (c == u'<')
      out += u"&lt;";
    else if (c == u'>')
      out += u"&gt;";
    else
      out += c;
  }
  return out;
}

Encoding OFXFileEncoding(UStringView encodingName, int ansiCodePage) {
  if (encodingName == u"Japanese") return Encoding::FromCodePage(932);
  if (encodingName == u"Hebrew") return Encoding::FromCodePage(1255);
  if (encodingName == u"Polish") return Encoding::FromCodePage(1250);
  if (encodingName == u"UTF8" || encodingName == u"Unicode") return Encoding::UTF8NoBOM();
  return Encoding::ANSI(ansiCodePage);
}

Encoding TOFXWriter::FileEncoding() const { return OFXFileEncoding(settings_.Encoding, fs_.AnsiCodePage); }

void SaveOFXFile(const TStringList& lines, const std::filesystem::path& path, const Encoding& encoding) {
  UString text;
  for (int i = 0; i < lines.Count(); ++i) {
    text += lines[i];
    text += u"\r\n";
  }
  WriteFileAtomic(path, encoding.Encode(text));
}

}  // namespace kestrow
