// The OFX reader: an OFX or QFX statement file, in SGML form (values without
// closing tags) or XML form, turned into accounts and transactions of a
// statement set, with the securities it lists registered there.
//
// The file is read tag by tag: a token is a tag (upper-cased, "<TRNAMT>" or
// "</STMTTRN>") with the text up to the next tag as its value, so a closing
// tag is a token with an empty value and a value's own closing tag changes
// nothing. Each statement aggregate (STMTRS, CCSTMTRS, INVSTMTRS) becomes an
// account; each STMTTRN or investment transaction aggregate a transaction.
// A statement without transactions leaves no account behind.
//
// Hostile files are read in time and memory linear in their size: no
// recursion, no rescanning of text already searched, and files above
// kMaxOFXFileSize are refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "model/StatementSet.h"
#include "model/TextRecognition.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/UString.h"

namespace kestrow {

// Progress: called with (0, 0) before reading, with (1, transactions so far)
// while reading and (1, index in its account) after each delivered
// transaction, and with (2, 0) at the end. False during reading stops the
// reading (what was read is still delivered); false after a delivery skips
// the rest of that account.
using TLoadCallback = std::function<bool(int loadmode, int progress)>;
// Called once for every transaction delivered, account by account.
using TImportItemCallback = std::function<void(TParsedTransaction& T)>;

// The largest OFX file read: 256 MB.
inline constexpr uint64_t kMaxOFXFileSize = uint64_t{256} << 20;

class TOFXReader {
 public:
  // Accounts, transactions and securities go to set. text reads amounts and
  // matches the memo words; fs gives the decimal separator of balances and
  // of the fractions of date texts, and the machine's ANSI code page. All
  // must outlive the reader.
  TOFXReader(TStatementSet& set, const TTextRecognition& text, const FormatSettings& fs);

  // Reads the file in OFXBytesEncoding (with the ANSI code page of fs) and
  // parses its lines. Raises Exception when the file cannot be read,
  // exceeds kMaxOFXFileSize or a callback is missing.
  int ParseFile(const std::filesystem::path& fileName, const TLoadCallback& LoadCallback,
                const TImportItemCallback& ViewCallback);
  // Parses the lines; returns the number of transactions created. New
  // accounts carry fileName without its folder. Raises Exception when a
  // callback is missing.
  int ParseStrings(const std::vector<UString>& lines, const UString& fileName, const TLoadCallback& LoadCallback,
                   const TImportItemCallback& ViewCallback);
  int ParseStrings(const TStringList& lines, const UString& fileName, const TLoadCallback& LoadCallback,
                   const TImportItemCallback& ViewCallback) {
    return ParseStrings(lines.ToVector(), fileName, LoadCallback, ViewCallback);
  }

  // "YYYYMMDDHHMMSS.XXX[zone]" as a date: missing parts count as 0, the
  // zone is ignored, and a text that is no valid date and time gives 0.
  static TDate OFXStrToDate(UStringView s, const FormatSettings& fs);

 private:
  TStatementSet& set_;
  const TTextRecognition& text_;
  const FormatSettings& fs_;
};

// The encoding an OFX file's bytes are read in: UTF-8 when they are valid
// UTF-8 throughout; UTF-16 by a byte-order mark; else the ANSI code page
// that the header's CHARSET line names (one of those AnsiCodePageOfLocale
// gives), or failing that the machine's, ansiCodePage.
Encoding OFXBytesEncoding(const uint8_t* bytes, size_t count, int ansiCodePage);

// Every "&amp;", in any letter case, as "&".
UString ConvertSpecialCharacters(UStringView s);

}  // namespace kestrow
