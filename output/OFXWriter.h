// The OFX writer: accounts, transactions and securities as an OFX 1.02
// statement file in SGML form, appended line by line to a list the caller
// owns. A converter composes the file from the block operations:
//
//   AddOFXHeader
//   for each account: AddAccountTypeHeader, AddAccountHeader,
//                     AddTransaction for each transaction,
//                     AddAccountFooter, AddAccountTypeFooter
//   OFXSecurities (investment files), AddOFXFooter
//
// and saves the list with SaveOFXFile. The same writer makes QFX files: a
// QFX target only changes the rules below.
//
// Everything a write depends on lives in the writer object (its settings,
// the targets its lists recorded, the counter of generated references), so
// two writers never see each other's choices. Dates that stand for "now"
// and the time-zone suffix come from the platform clock.
#pragma once

#include <cstdint>
#include <filesystem>

#include "model/StatementSet.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/UString.h"

namespace kestrow {

// The targets of the OFX and QFX drop-downs, numbered by their position in
// the lists that FillOFXVersions and FillQFXVersions fill.
enum class TOFXTarget {
  RegularOFX,
  QBOnline,
  YNAB,
  iBank,
  Ariett,
  MSMoney99,
  GoDaddyOutright,
  PeachTree,
  DominioContabil,
  Xero,
  SimplyAccounting,
};
enum class TQFXTarget { Quicken2018, Quicken2017, Quicken2016, Quicken2015, YNAB, AsRegularQFX };

inline constexpr char16_t kOFXDefaultAccountID[] = u"10000001";
inline constexpr char16_t kOFXDefaultBankID[] = u"122000661";

struct TOFXSettings {
  // "Western", "UTF8" (or "Unicode"), "Polish", "Hebrew", "Japanese": the
  // code page the file is written in (see OFXFileEncoding), which the
  // header's ENCODING and CHARSET lines name; with "Western" names and
  // memos are folded to ASCII.
  UString Encoding = u"Western";
  // Positions in the OFX and QFX target lists (see TOFXWriter::Selected).
  int OFXTarget = 0;
  int QFXTarget = -3;
  // NAME is the name, a blank and the memo.
  bool AddDescriptionToPayee = false;
  // Off: only a check number that reads as a non-zero integer makes a CHECK.
  bool NonNumericChecks = true;
  // Every value line gets its closing tag.
  bool CloseAllTags = false;
  // ACCTID and BANKID of accounts without their own; trimmed, and an empty
  // text stands for the initial value.
  UString DefaultAccountID = kOFXDefaultAccountID;
  UString DefaultBankID = kOFXDefaultBankID;
  // CURDEF of accounts without a currency, and of every account when
  // ForceCurrency is on.
  UString DefaultCurrency = u"USD";
  bool ForceCurrency = false;
  // A BRANCHID line when not empty (trimmed).
  UString BranchID;
  // The type of accounts whose type is 0.
  UString DefaultAccountType = u"CHECKING";
  // FITID is generated even for a transaction with a reference.
  bool GenerateUniqueReference = false;
  // BANKID is the account's own when it has one.
  bool KeepAsInSource = false;
  // Generated FITIDs are hashes of date, amount and name instead of time stamps.
  bool DeterministicReference = false;
  // A split parent is written as its parts.
  bool SplitTransactionsSeparate = true;
  // The longest MEMO.
  int MemoLimit = 255;
};

class TOFXWriter {
 public:
  // fs gives the decimal separator of amounts and the ANSI code page.
  explicit TOFXWriter(TOFXSettings settings = {}, const FormatSettings& fs = FormatSettings::Invariant());

  const TOFXSettings& Settings() const { return settings_; }
  // The code page the file is written in: OFXFileEncoding of the encoding
  // setting and the ANSI code page of fs.
  Encoding FileEncoding() const;

  // The drop-down lists; each replaces the contents of list. Filling a target
  // list also records the targets' positions: a target counts as selected
  // only once its list has been filled and the setting holds its position.
  void FillOFXVersions(TStringList& list);
  void FillQFXVersions(TStringList& list);
  static void FillOFXEncoding(TStringList& list);
  static void FillCurrencies(TStringList& list);
  bool Selected(TOFXTarget target) const;
  bool Selected(TQFXTarget target) const;

  // The file header block, from "OFXHEADER:100" to the sign-on response.
  // ENCODING and CHARSET name the file's code page: "UTF-8" and
  // "CSUNICODE" for UTF-8, else "USASCII" and the code page's number.
  void AddOFXHeader(TStringList& lines) const;
  // The message-set line of A's (final) type: credit card, investment or bank.
  void AddAccountTypeHeader(TStringList& lines, const TParsedAccount& A) const;
  void AddAccountTypeFooter(TStringList& lines, const TParsedAccount& A) const;
  // The statement's opening block (status, currency, account, date range)
  // and closing block (balance).
  void AddAccountHeader(TStringList& lines, const TParsedAccount& A) const;
  void AddAccountFooter(TStringList& lines, const TParsedAccount& A) const;
  // One STMTTRN block, or one for every split part with an amount. Rewrites
  // the check number of T (markup removed) and, for a split parent, the
  // date, payee and memo of its parts.
  void AddTransaction(TStringList& lines, TParsedTransaction& T);
  // The security list block.
  void OFXSecurities(TStringList& lines, const TSecurityRegistry& securities) const;
  void AddOFXFooter(TStringList& lines) const;

  // "<TAG>value" (tag is the name without brackets), value trimmed, with the
  // closing tag when asked or when CloseAllTags is on; nothing for a blank value.
  void AddOFXTag(TStringList& lines, UStringView tag, UStringView value, bool closeThisTag = false) const;
  // The same for a transaction value, with every "<" and ">" removed.
  void TransactionItemToOFX(TStringList& lines, UStringView tag, UStringView value) const;

  // d with the pattern (or "yyyyMMDDHHNNSS.000" when empty) and "[hours]" of
  // the local zone's offset from UTC; a d of 0 is now. PeachTree writes only
  // the date, MS Money 99 and Domínio Contábil no milliseconds, and neither
  // PeachTree nor MS Money 99 a zone or now for 0.
  UString OFXDateToStr(TDate d, UStringView pattern) const;
  UString OFXDateToStrShort(TDate d) const;
  // Names and memos folded to 7-bit ASCII (control characters as blanks)
  // when the encoding is "Western"; otherwise the text as it is.
  UString NormalizeASCII(UStringView s) const;
  // The next serial of time-stamp references: 1 on the first call.
  int RowCounter() { return ++rowCounter_; }

  // "CREDITCARD", "INVESTMENT", "CREDITLINE", "SAVINGS" or "CHECKING" for an
  // account type text.
  static UString OFXAccountType(UStringView rawAccountType);
  // The action upper-cased and trimmed; "BUY..." is "BUY", "SELL..." "SELL".
  static UString GetInvestmentAction(UStringView rawAction);

 private:
  uint8_t TypeOf(uint8_t accountType) const;
  UString AmountText(double v) const;

  TOFXSettings settings_;
  FormatSettings fs_;
  Encoding ascii_;
  bool ofxListed_ = false;
  bool qfxListed_ = false;
  int rowCounter_ = 0;
};

// "&", "<" and ">" as "&amp;", "&lt;" and "&gt;".
UString EscapeOFXString(UStringView s);

// The code page a file with this encoding name is written in: 932 for
// "Japanese", 1255 "Hebrew", 1250 "Polish", UTF-8 without mark for "UTF8"
// and "Unicode", the machine's ANSI code page (ansiCodePage) otherwise.
Encoding OFXFileEncoding(UStringView encodingName, int ansiCodePage);
// Writes the lines (each ended by CR LF) in encoding (the writer's
// FileEncoding) through a temporary file beside path that replaces it once
// complete.
void SaveOFXFile(const TStringList& lines, const std::filesystem::path& path, const Encoding& encoding);

}  // namespace kestrow
