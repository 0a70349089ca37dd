#include "output/OFXReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/AnsiCodePage.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/KeyedHash.h"
#include "platform/NumberFormat.h"

namespace kestrow {

namespace {

// The lines from the start marker on, handed out as one text: each line
// trimmed and appended without separator whenever a tag or value needs more.
// Searches start where the previous search of the same token stopped, and
// consumed text is dropped once it is half the buffer, so that reading stays
// linear however the tags are spread over the lines.
class TokenScanner {
 public:
  explicit TokenScanner(const std::vector<UString>& lines) : lines_(lines) {}

  bool AtEnd() const { return next_ >= lines_.size() && pos_ >= buf_.size(); }

  // The next tag, from a "<" to the next ">" (or the end of the data),
  // upper-cased; text before the "<" is dropped. False when no "<" is left.
  bool NextTag(UString& tag) {
    Compact();
    size_t lt;
    while ((lt = buf_.find(u'<', pos_)) == UString::npos) {
      buf_.clear();
      pos_ = 0;
      if (!TakeLine()) return false;
    }
    pos_ = lt;
    size_t scanned = lt + 1;
    size_t gt;
    while ((gt = buf_.find(u'>', scanned)) == UString::npos) {
      scanned = buf_.size();
      if (!TakeLine()) break;
    }
    const size_t end = gt == UString::npos ? buf_.size() : gt + 1;
    tag = UpperCase(UStringView(buf_).substr(lt, end - lt));
    pos_ = end;
    return true;
  }

  // The text up to the next "<" (or the end of the data), trimmed.
  UString NextValue() {
    Compact();
    size_t scanned = pos_;
    size_t lt;
    while ((lt = buf_.find(u'<', scanned)) == UString::npos) {
      scanned = buf_.size();
      if (!TakeLine()) break;
    }
    const size_t end = lt == UString::npos ? buf_.size() : lt;
    UString value = Trim(UStringView(buf_).substr(pos_, end - pos_));
    pos_ = end;
    return value;
  }

 private:
  // Appends the next line; the lines before "<OFX>" (or "<OFC>") and the
  // marker itself are skipped. False when no line is left.
  bool TakeLine() {
    while (next_ < lines_.size()) {
      UStringView line = lines_[next_++];
      if (!started_) {
        size_t marker = line.find(u"<OFX>");
        if (marker == UStringView::npos) marker = line.find(u"<OFC>");
        if (marker == UStringView::npos) continue;
        started_ = true;
        line.remove_prefix(marker + 5);
      }
      buf_.append(TrimToView(line));
      return true;
    }
    return false;
  }

  void Compact() {
    if (pos_ > 4096 && pos_ * 2 > buf_.size()) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
  }

  const std::vector<UString>& lines_;
  size_t next_ = 0;
  bool started_ = false;
  UString buf_;
  size_t pos_ = 0;
};

// Aggregates of investment transactions; a tag whose name occurs anywhere in
// this text opens (or, as a closing tag, ends) a transaction.
constexpr char16_t kInvestmentActions[] =
    u"BUYDEBT,BUYMF,BUYOPT,BUYOTHER,BUYSTOCK,CLOSUREOPT,INCOME,INVEXPENSE,JRNLFUND,JRNLSEC,MARGININTEREST,"
    u"REINVEST,RETOFCAP,SELLDEBT,SELLMF,SELLOPT,SELLOTHER,SELLSTOCK,SPLIT,TRANSFER";

bool IsInvestmentAction(UStringView name) {
  return !name.empty() && UStringView(kInvestmentActions).find(name) != UStringView::npos;
}

// The values a transaction aggregate carries.
enum Field {
  kTrnType, kPosted, kUser, kSettle, kTrade, kAmount, kFitId, kName, kMemo, kCheckNum, kRefNum, kCurRate,
  kCurSym, kUniqueId, kUniqueIdType, kUnits, kUnitPrice, kMarkup, kCommission, kFees, kOptSellType,
  kOptBuyType, kFieldCount
};

const TTextMap<Field>& ValueTags() {
  static const TTextMap<Field> tags = {
      {u"<TRNTYPE>", kTrnType},       {u"<DTPOSTED>", kPosted},     {u"<DTSETTLE>", kSettle},
      {u"<DTUSER>", kUser},           {u"<DTTRADE>", kTrade},       {u"<TRNAMT>", kAmount},
      {u"<TOTAL>", kAmount},          {u"<FITID>", kFitId},         {u"<NAME>", kName},
      {u"<MEMO>", kMemo},             {u"<CHECKNUM>", kCheckNum},   {u"<REFNUM>", kRefNum},
      {u"<CURRATE>", kCurRate},       {u"<CURSYM>", kCurSym},       {u"<UNIQUEID>", kUniqueId},
      {u"<UNIQUEIDTYPE>", kUniqueIdType}, {u"<UNITS>", kUnits},     {u"<UNITPRICE>", kUnitPrice},
      {u"<MARKUP>", kMarkup},         {u"<COMMISSION>", kCommission}, {u"<OPTSELLTYPE>", kOptSellType},
      {u"<OPTBUYTYPE>", kOptBuyType}, {u"<FEES>", kFees},
  };
  return tags;
}

UString WithoutFolder(const UString& fileName) {
  const size_t slash = fileName.find_last_of(u"/\\");
  return slash == UString::npos ? fileName : fileName.substr(slash + 1);
}

// One reading: the state of the tags seen so far and the accounts created.
class OFXParse {
 public:
  OFXParse(TStatementSet& set, const TTextRecognition& text, const FormatSettings& fs, UString fileName)
      : set_(set), text_(text), fs_(fs), fileName_(std::move(fileName)) {}

  // Processes one token; true when the same token is to be processed again.
  bool Process(const UString& tag, const UString& value);

  std::vector<TParsedAccount*> accounts;
  TParsedAccount* current = nullptr;
  int count = 0;

  // Takes the current account out of the list and frees it.
  void DropCurrent() {
    if (!current) return;
    const auto it = std::find(accounts.rbegin(), accounts.rend(), current);
    if (it != accounts.rend()) accounts.erase(std::next(it).base());
    set_.Accounts.Free(current);
    current = nullptr;
  }

 private:
  TParsedAccount* NewAccount() {
    current = set_.Accounts.Create(fileName_);
    accounts.push_back(current);
    return current;
  }
  void OpenTransaction(UString action) {
    values_.fill(UString());
    action_ = std::move(action);
    inTransaction_ = true;
  }
  // Builds the open transaction from the values collected for it.
  void Complete();
  void EndStatement() {
    Complete();
    inStatement_ = false;
    inCCTo_ = false;
  }
  bool AccountTag(const UString& tag, const UString& value);
  void SecurityTag(const UString& tag, const UString& value);

  TStatementSet& set_;
  const TTextRecognition& text_;
  const FormatSettings& fs_;
  const UString fileName_;
  bool inStatement_ = false, inCCTo_ = false, inLedger_ = false, inTransaction_ = false, inSecList_ = false;
  std::array<UString, kFieldCount> values_;
  UString action_;
  UString secId_, secIdType_, secName_, ticker_;
};

void OFXParse::SecurityTag(const UString& tag, const UString& value) {
  if (tag == u"<SECLIST>") {
    inSecList_ = true;
    secId_.clear(), secIdType_.clear(), secName_.clear(), ticker_.clear();
  } else if (tag == u"</SECLIST>") {
    inSecList_ = false;
  } else if (inSecList_) {
    if (tag == u"<UNIQUEID>") secId_ = value;
    else if (tag == u"<UNIQUEIDTYPE>") secIdType_ = value;
    else if (tag == u"<SECNAME>") secName_ = value;
    else if (tag == u"<TICKER>") ticker_ = value;
  }
  if ((tag == u"</SECINFO>" || tag == u"</SECLIST>") && !secId_.empty()) {
    RegisterSecurityLookup(set_.Securities, secId_, secIdType_, secName_, ticker_);
    secId_.clear(), secIdType_.clear(), secName_.clear(), ticker_.clear();
  }
}

// Tags of the account inside a statement; true when the tag was one.
bool OFXParse::AccountTag(const UString& tag, const UString& value) {
  if (tag == u"<CCACCTTO>") return inCCTo_ = true, true;
  if (tag == u"</CCACCTTO>") return inCCTo_ = false, true;
  if (tag == u"<LEDGERBAL>") return inLedger_ = true, true;
  if (tag == u"<AVAILBAL>" || tag == u"</LEDGERBAL>") return inLedger_ = false, true;
  if (tag == u"<BALAMT>") {
    if (!inLedger_) return true;
    TParsedAccount* a = current ? current : NewAccount();
    a->RawBalance = value;
    if (fs_.DecimalSeparator != u'.') {
      const size_t dot = a->RawBalance.find(u'.');
      if (dot != UString::npos) a->RawBalance[dot] = fs_.DecimalSeparator;
    }
    return true;
  }
  static const TTextMap<TSparseText TParsedAccount::*> kFields = {
      {u"<BANKID>", &TParsedAccount::BankID},
      {u"<BRANCHID>", &TParsedAccount::BranchID},
      {u"<INTU.BID>", &TParsedAccount::IntuBID},
      {u"<ORG>", &TParsedAccount::FinancialOrganization},
      {u"<FID>", &TParsedAccount::FinancialOrganizationID},
      {u"<CURDEF>", &TParsedAccount::Currency},
  };
  const bool acctId = tag == u"<ACCTID>", acctType = tag == u"<ACCTTYPE>";
  const auto field = kFields.find(tag);
  if (!acctId && !acctType && field == kFields.end()) return false;
  // A statement entered by its closing tag has no account; its account tags
  // have nothing to describe.
  if (!current) return true;
  if (field != kFields.end()) {
    current->*(field->second) = value;
  } else if (acctType) {
    current->AccountRawType = value;
    current->AccountType = TParsedAccount::GetAccountType(value);
  } else if (!inCCTo_) {
    current->AccountID = value;
  } else if (current->SubAccountID.empty()) {
    current->SubAccountID = value;
  } else if (current->SubAccountID != value) {
    // A second card of the statement: an account of its own with the same
    // identification.
    const TParsedAccount& from = *current;
    TParsedAccount& to = *set_.Accounts.Create(fileName_);
    to.AccountID = from.AccountID;
    to.AccountName = from.AccountName;
    to.AccountRawType = from.AccountRawType;
    to.AccountType = from.AccountType;
    to.Currency = from.Currency;
    to.BankID = from.BankID;
    to.BranchID = from.BranchID;
    to.IntuBID = from.IntuBID;
    to.SubAccountID = value;
    accounts.push_back(&to);
    current = &to;
  }
  return true;
}

void OFXParse::Complete() {
  if (!inTransaction_) return;
  inTransaction_ = false;
  TParsedAccount* account = current ? current : NewAccount();
  TParsedTransaction& T = *set_.Transactions.Add(std::make_unique<TParsedTransaction>(account));
  const auto& v = values_;
  auto date = [&](Field f) { return TOFXReader::OFXStrToDate(v[f], fs_); };
  auto amount = [&](Field f) { return text_.ConvertAmount(v[f]); };

  TDate d = 0;
  for (Field f : {kPosted, kUser, kSettle, kTrade})
    if (!v[f].empty()) {
      d = date(f);
      break;
    }
  T.SetDate(d);
  T.SetInitiatedDate(v[kUser].empty() ? d : date(kUser));
  T.SetSettleDate(v[kSettle].empty() ? d : date(kSettle));
  T.SetTradeDate(v[kTrade].empty() ? d : date(kTrade));
  if (!v[kOptSellType].empty()) T.SetOptionSellType(v[kOptSellType]);
  if (!v[kOptBuyType].empty()) T.SetOptionBuyType(v[kOptBuyType]);
  if (!v[kAmount].empty()) T.SetAmount(amount(kAmount));
  if (!v[kCurSym].empty()) T.SetCurrency(v[kCurSym]);
  if (!v[kCurRate].empty())
    if (const double rate = amount(kCurRate); rate > 0) T.SetRate(rate);
  if (!v[kMemo].empty()) {
    T.SetRawMemo(v[kMemo]);
    T.SetMemo(v[kMemo]);
  }
  if (!v[kName].empty()) {
    T.SetRawName(v[kName]);
    T.SetPayee(v[kName]);
  }
  if (!v[kCheckNum].empty()) T.SetCheckNum(v[kCheckNum]);
  if (!v[kRefNum].empty()) T.SetReference2(v[kRefNum]);
  if (!v[kFitId].empty()) T.SetReference(v[kFitId]);
  if (!action_.empty()) T.SetInvestmentAction(action_);
  if (!v[kTrnType].empty()) T.SetTransType(v[kTrnType]);
  if (!v[kUniqueId].empty()) T.SetSecurityID(v[kUniqueId]);
  if (!v[kUniqueIdType].empty()) T.SetSecurityType(v[kUniqueIdType]);
  if (!v[kUnitPrice].empty()) T.SetPrice(amount(kUnitPrice));
  if (!v[kCommission].empty()) T.SetCommission(amount(kCommission));
  if (!v[kUnits].empty()) T.SetQuantity(amount(kUnits));
  if (!v[kFees].empty()) T.SetFees(amount(kFees));
  if (!v[kMarkup].empty()) T.SetMarkup(amount(kMarkup));
  T.SetRow(++count);
  values_.fill(UString());
}

bool OFXParse::Process(const UString& tag, const UString& value) {
  SecurityTag(tag, value);

  const bool ccStatement = tag == u"<CCSTMTRS>", invStatement = tag == u"<INVSTMTRS>";
  if (ccStatement || invStatement || tag == u"<STMTRS>" || (tag == u"<BANKTRANLIST>" && !inStatement_)) {
    inLedger_ = false;
    if (inStatement_) {
      // A statement that was not closed ends where the next one starts.
      EndStatement();
      return true;
    }
    TParsedAccount& a = *NewAccount();
    a.AccountType = ccStatement ? 2 : invStatement ? 4 : 1;
    a.AccountRawType = ccStatement ? u"CREDITCARD" : invStatement ? u"INVESTMENT" : u"CHECKING";
    inStatement_ = true;
    return false;
  }
  if (tag == u"</CCSTMTRS>" || tag == u"</STMTRS>" || tag == u"</INVSTMTRS>") {
    // The transaction left open is built here, for the statement it was read in.
    if (inStatement_)
      EndStatement();
    else
      inStatement_ = true;
    inCCTo_ = false;
    inLedger_ = false;
  }
  if (!inStatement_) {
    if (current && !current->HasTransactions()) DropCurrent();
    return false;
  }
  if (AccountTag(tag, value)) return false;

  const UStringView name = UStringView(tag).substr(1, tag.size() - (tag.back() == u'>' ? 2 : 1));
  if (tag == u"<STMTTRN>" || IsInvestmentAction(name)) {
    if (inTransaction_) {
      Complete();
      return true;
    }
    OpenTransaction(tag == u"<STMTTRN>" ? UString() : UString(name));
    return false;
  }
  if (tag == u"</STMTTRN>" || (StartsStr(u"</", tag) && tag.back() == u'>' && IsInvestmentAction(name.substr(1)))) {
    Complete();
    return false;
  }
  if (inTransaction_) {
    const auto& tags = ValueTags();
    if (const auto it = tags.find(tag); it != tags.end())
      values_[it->second] = it->second == kName || it->second == kMemo ? ConvertSpecialCharacters(value) : value;
  }
  return false;
}

// Whether the bytes are UTF-8 throughout: no stray continuation byte, no
// overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8(const uint8_t* bytes, size_t n) {
  size_t i = 0;
  while (i < n) {
    const uint8_t b = bytes[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) len = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) len = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) len = 4, cp = b & 0x07;
    else return false;
    if (n - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

// The code page the CHARSET line of an OFX 1.x header names ("CHARSET:1250";
// "ISO-8859-1", which files mean as Windows-1252), when it is an ANSI code
// page; 0 otherwise ("NONE", "CSUNICODE", no such line). The header is the
// few short lines before the first tag, looked for in the first kilobytes.
int HeaderCodePage(const uint8_t* bytes, size_t count) {
  const size_t size = std::min<size_t>(count, 4096);
  const void* tag = std::memchr(bytes, '<', size);
  const size_t end = tag ? static_cast<size_t>(static_cast<const uint8_t*>(tag) - bytes) : size;
  std::vector<UString> lines;
  SplitLinesInto(UString(bytes, bytes + end), lines);
  for (const UString& text : lines) {
    const UStringView line = TrimToView(text);
    if (!StartsText(u"CHARSET:", line)) continue;
    const UStringView value = TrimToView(line.substr(8));
    if (SameText(value, u"ISO-8859-1") || SameText(value, u"8859-1")) return 1252;
    int32_t codePage = 0;
    return TryStrToInt(value, codePage) && IsAnsiCodePage(codePage) ? codePage : 0;
  }
  return 0;
}

}  // namespace

Encoding OFXBytesEncoding(const uint8_t* bytes, size_t count, int ansiCodePage) {
  if (IsUtf8(bytes, count)) return Encoding::UTF8();
  if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return Encoding::Unicode();
  if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return Encoding::BigEndianUnicode();
  if (const int named = HeaderCodePage(bytes, count); named != 0) return Encoding::ANSI(named);
  return Encoding::ANSI(ansiCodePage);
}

TOFXReader::TOFXReader(TStatementSet& set, const TTextRecognition& text, const FormatSettings& fs)
    : set_(set), text_(text), fs_(fs) {}

int TOFXReader::ParseFile(const std::filesystem::path& fileName, const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback) {
  std::vector<UString> lines;
  {
    const std::vector<uint8_t> bytes = ReadFileBytes(fileName, kMaxOFXFileSize);
    OFXBytesEncoding(bytes.data(), bytes.size(), fs_.AnsiCodePage).DecodeLines(bytes.data(), bytes.size(), lines);
  }
  return ParseStrings(lines, FromUtf8(fileName.string()), LoadCallback, ViewCallback);
}

int TOFXReader::ParseStrings(const std::vector<UString>& lines, const UString& fileName,
                             const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback) {
  if (!LoadCallback || !ViewCallback) throw Exception("The OFX reader needs a progress and an item callback.");
  OFXParse parse(set_, text_, fs_, WithoutFolder(fileName));
  auto balance = [&](TParsedAccount& a) {
    const std::vector<TParsedTransaction*> list = a.Transactions();
    const bool newestFirst = list.size() > 1 && list.front()->Date() > list.back()->Date();
    a.ApplyBalance(newestFirst, newestFirst, fs_);
    a.PopulateSecurities(set_.Securities);
  };
  // The last account gets its balance again, or goes when it stayed empty,
  // also when reading or a callback failed.
  auto finish = [&] {
    if (parse.current && parse.current->HasTransactions())
      balance(*parse.current);
    else
      parse.DropCurrent();
    LoadCallback(2, 0);
  };

  LoadCallback(0, 0);
  try {
    TokenScanner scanner(lines);
    UString tag, value;
    bool again = false;
    while (again || !scanner.AtEnd()) {
      if (!LoadCallback(1, parse.count)) break;
      if (!again) {
        if (!scanner.NextTag(tag)) break;
        value = scanner.NextValue();
      }
      again = parse.Process(tag, value);
    }

    for (TParsedAccount* account : parse.accounts) {
      balance(*account);
      const std::vector<TParsedTransaction*> list = account->Transactions();
      for (size_t i = 0; i < list.size(); ++i) {
        list[i]->EnhanceMemo(text_);
        ViewCallback(*list[i]);
        if (!LoadCallback(1, static_cast<int>(i))) break;
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return parse.count;
}

TDate TOFXReader::OFXStrToDate(UStringView s, const FormatSettings& fs) {
  UStringView text = s.substr(0, s.find(u'['));
  int msec = 0;
  if (const size_t dot = text.find(u'.'); dot != UStringView::npos) {
    double fraction = 0;
    if (TryStrToFloat(text.substr(dot), fraction, fs)) {
      const double ms = std::trunc(fraction * 1000);
      // Beyond a second the time is not valid; keep it out of int range.
      msec = ms >= 0 && ms < 1000 ? static_cast<int>(ms) : 1000;
    }
    text = text.substr(0, dot);
  }
  auto part = [&](int from, int count) { return StrToIntDef(Copy(text, from, count), 0); };
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(part(1, 4), part(5, 2), part(7, 2), date) ||
      !TryEncodeTime(part(9, 2), part(11, 2), part(13, 2), msec, time))
    return 0;
  return date + time;
}

UString ConvertSpecialCharacters(UStringView s) { return ReplaceAllText(s, u"&amp;", u"&"); }

}  // namespace kestrow
