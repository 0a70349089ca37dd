#include "app/statement_road.h"

#include "app/parser_host.h"
#include "output/IIFParser.h"
#include "parsing/DateHelper.h"
#include "parsing/ParserCommons.h"
#include "parsing/ParserSettings.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace kestrow {

bool EncodingForItem(const UString& itemText, Encoding& encoding) {
  const UString up = UpperCase(itemText);
  if (Pos(u"UTF8", up) > 0)
    encoding = Encoding::UTF8();
  else if (Pos(u"WEST", up) > 0)
    encoding = Encoding::ANSI();
  else if (Pos(u"UNICODE", up) > 0)
    encoding = Encoding::Unicode();
  else if (Pos(u"HEBREW", up) > 0)
    encoding = Encoding::FromCodePage(1255);
  else if (Pos(u"JAPAN", up) > 0)
    encoding = Encoding::FromCodePage(932);
  else if (Pos(u"POL", up) > 0)
    encoding = Encoding::FromCodePage(1250);
  else
    return false;
  return true;
}

bool ReadStatementLines(const std::filesystem::path& file, const UString& encodingItem, TLines& lines) {
  Encoding encoding;
  if (!EncodingForItem(encodingItem, encoding)) return false;
  const std::vector<uint8_t> bytes = ReadFileBytes(file);
  // A byte-order mark says how the file is written, whatever the chosen item:
  // read as an 8-bit code page, a UTF-8 mark would stick to the first header
  // name and the column behind it would lose its role.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    encoding = Encoding::UTF8();
  else if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    encoding = Encoding::Unicode();
  else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
    encoding = Encoding::BigEndianUnicode();
  TStringList list;
  list.LoadFromBytes(bytes, encoding);
  TLines read;
  read.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) read.push_back(list[i]);
  lines = std::move(read);
  return true;
}

UString UpperFileExt(const UString& fileName) {
  const size_t slash = fileName.find_last_of(u'/');
  const size_t dot = fileName.find_last_of(u'.');
  if (dot == UString::npos || (slash != UString::npos && dot < slash)) return UString();
  return UpperCase(UStringView(fileName).substr(dot));
}

namespace {

// Turns the first blank of every occurrence of pair into a TAB where the
// character before it is neither a blank nor a TAB (1-based positions).
void SeparateAt(UString& s, UStringView pair) {
  int p = 1;
  for (;;) {
    p = Pos(pair, s, p);
    if (p == 0) break;
    const char16_t before = p > 1 ? s[static_cast<size_t>(p - 2)] : u' ';
    if (p > 1 && before != u' ' && before != u'\t') {
      s[static_cast<size_t>(p - 1)] = u'\t';
      p += 2;
    } else {
      p += 1;
    }
  }
}

}  // namespace

void SeparateAlignedColumns(TLines& lines) {
  for (UString& line : lines) {
    if (line.find(u'\t') != UString::npos) continue;
    SeparateAt(line, u"  ");
    SeparateAt(line, u" $");
  }
}

void RepairStatementLines(TLines& lines, const UString& fileName) {
  NormalizeLines(lines, GuessSeparator(lines, ParserFormatSettings().ListSeparator));
  TrimStrings(lines);
  if (UpperFileExt(fileName) == u".TXT") SeparateAlignedColumns(lines);
}

void RecognizeStatement(const TLines& lines, int dateOrderIndex, TCSVConfig& conf) {
  DetectCSVConfig(lines, TDateHelper::GetDateFormatByIndex(dateOrderIndex), conf);
}

int ScanStatement(TLines& lines, const TCSVConfig& conf, std::vector<UString>& header,
                  TParsedTransactionList& transactions, const TCSVRowCallback& onRow, const UString& fileName) {
  ConnectParserToApp();
  const UString source = std::filesystem::path(ToUtf8(fileName)).filename().u16string();
  return ScanCSV(lines, conf, &header, &transactions, TCSVHeaderCallback(), onRow, source);
}

void FillPayeesAndMemos(TParsedTransactionList& transactions, bool getMissingNameFromMemo) {
  for (const auto& T : transactions) {
    T->SetMemo(T->RawMemo());
    if (!T->RawName().empty())
      T->SetPayee(T->RawName());
    else if (getMissingNameFromMemo)
      T->SetPayee(CleanupPayee(T->Memo()));
  }
}

void BuildIIFLines(const TParsedTransactionList& transactions, const FormatSettings& fs, TStringList& lines) {
  const FormatSettings iif = IIFFormatSettings(fs);
  IIFTransactionsHeader(lines, IIFGeneralLedger);
  for (const auto& T : transactions) IIFTransactionsAdd(lines, *T, IIFGeneralLedger, iif);
}

std::vector<uint8_t> IIFFileBytes(const TParsedTransactionList& transactions, const FormatSettings& fs) {
  // Line by line into the bytes, so a long statement never holds all its IIF
  // lines as texts at once; the bytes are those of saving the whole list.
  const Encoding ansi = Encoding::ANSI();
  const FormatSettings iif = IIFFormatSettings(fs);
  std::vector<uint8_t> bytes;
  TStringList block;
  auto flush = [&] {
    for (int i = 0; i < block.Count(); ++i) {
      const std::vector<uint8_t> line = ansi.Encode(block[i]);
      bytes.insert(bytes.end(), line.begin(), line.end());
      bytes.push_back(static_cast<uint8_t>('\n'));
    }
    block.Clear();
  };
  IIFTransactionsHeader(block, IIFGeneralLedger);
  flush();
  for (const auto& T : transactions) {
    IIFTransactionsAdd(block, *T, IIFGeneralLedger, iif);
    flush();
  }
  return bytes;
}

void WriteIIFFile(const std::filesystem::path& file, const TParsedTransactionList& transactions,
                  const FormatSettings& fs) {
  WriteFileAtomic(file, IIFFileBytes(transactions, fs));
}

int LoadStatementFile(const std::filesystem::path& file, const TStatementOptions& options,
                      TParsedTransactionList& transactions, TCSVConfig& conf, std::vector<UString>& header,
                      const TBeforeScan& beforeScan) {
  TLines lines;
  if (!ReadStatementLines(file, options.EncodingItem, lines))
    throw Exception(u"No encoding is named \"" + options.EncodingItem + u"\".");
  const UString fileName = file.u16string();
  RepairStatementLines(lines, fileName);
  SetNoBodyDetection(options.ProcessAsIs);
  RecognizeStatement(lines, options.DateOrderIndex, conf);
  if (beforeScan) beforeScan(lines, conf);
  const int added = ScanStatement(lines, conf, header, transactions, TCSVRowCallback(), fileName);
  if (added > 0) FillPayeesAndMemos(transactions, options.GetMissingNameFromMemo);
  return added;
}

}  // namespace kestrow
