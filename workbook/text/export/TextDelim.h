// The active sheet of a workbook as delimited text: one line per row, one
// field per column, each field the text the cell shows through its number
// format, and the buffered writer that encodes the text into a stream.
//
// Layout: rows 1 to the row count, columns 1 to the column count; every
// line ends with a line feed (no carriage return), the last one too; a line
// of n columns holds n - 1 delimiters; a column without a cell is an empty
// field. A text holding the delimiter, a double quote, a carriage return or
// a line feed is written between double quotes with its double quotes
// doubled. A sheet without cells writes no line at all.
#pragma once

#include "platform/Encoding.h"
#include "platform/UString.h"
#include "workbook/core/Streams.h"
#include "workbook/io/book/ExcelFile.h"

#include <cstdint>
#include <vector>

namespace kestrow {

// What the delimited writer writes through.
class TTextWriter {
 public:
  virtual ~TTextWriter() = default;
  virtual void Write(char16_t c) = 0;
  virtual void Write(UStringView text) = 0;
  virtual void Flush() = 0;
  void Close() { Flush(); }

  // "-1" for true, "0" for false.
  void Write(bool value) { Write(value ? UStringView(u"-1") : UStringView(u"0")); }
  void Write(int32_t value) { Write(static_cast<int64_t>(value)); }
  void Write(int64_t value);
  void Write(uint32_t value) { Write(static_cast<uint64_t>(value)); }
  void Write(uint64_t value);
  void WriteLine() { Write(u'\n'); }
  template <class T>
  void WriteLine(const T& value) {
    Write(value);
    WriteLine();
  }
};

// Collects the text in a string, as it is written.
class TStringTextWriter final : public TTextWriter {
 public:
  using TTextWriter::Write;
  void Write(char16_t c) override { Text.push_back(c); }
  void Write(UStringView text) override { Text.append(text); }
  void Flush() override {}
  UString Text;
};

// Collects UTF-16 text and writes it to a stream encoded, in large pieces.
// A string is never split between two conversions, so a surrogate pair or
// a character of several bytes is always encoded whole. The stream is not
// owned; the destructor flushes.
class TXmlStreamWriter final : public TTextWriter {
 public:
  static constexpr int32_t kCharCapacity = 4096;

  // The encoding's byte-order mark goes first when preamble is asked for
  // and the stream is at position 0.
  TXmlStreamWriter(TStream& stream, const Encoding& encoding, int32_t bufferSize, bool preamble);
  ~TXmlStreamWriter() override;
  TXmlStreamWriter(const TXmlStreamWriter&) = delete;
  TXmlStreamWriter& operator=(const TXmlStreamWriter&) = delete;

  using TTextWriter::Write;
  void Write(char16_t c) override;
  void Write(UStringView text) override;
  // Encodes every pending character and writes every pending byte.
  void Flush() override;

 private:
  void FlushStrBuff();
  void FlushBuff();

  TStream& FStream;
  Encoding FEncoding;
  std::vector<uint8_t> FBytes;  // pending bytes
  size_t FByteCapacity;
  UString FChars;  // pending characters
  size_t FCharCapacity = kCharCapacity;
};

// The field order of the date cells an export wrote, by column: a bit for
// each order their number formats show a date in. A number cell whose
// format shows no date sets none; a date shown with its month as a word,
// or in another order, sets kDateCellOther.
enum TDateCellOrder : uint8_t {
  kDateCellMonthFirst = 1,  // m/d/y
  kDateCellDayFirst = 2,    // d/m/y
  kDateCellYearFirst = 4,   // y/m/d
  kDateCellOther = 8,
};
// By column, from the range's left one (the first field of a line is 0).
using TColumnDateOrders = std::vector<uint8_t>;

// The date a format is asked to show to learn its order: 23 November 2044,
// a day, month and year that no other field of a date or time reads as.
inline constexpr int kDateOrderProbeYear = 2044, kDateOrderProbeMonth = 11, kDateOrderProbeDay = 23;
// The order (a TDateCellOrder bit) of shown, the probe date as a format
// shows it; 0 when it shows no date (General, a number, a time alone).
// Fields of a time of day beside the date are zeros.
uint8_t DateCellOrderOf(UStringView shown);

struct TextDelim {
  // Writes the range of the workbook's active sheet (the null range: the
  // whole used range); with exportHidden false hidden rows and columns are
  // left out. Writes only through writer's Write; never flushes it. The
  // workbook's row progress is told every row of the range. Text past the
  // export's budget (WorkbookLimits.h) raises XlsErr 0x64 before it is
  // written; what was written before stays in the writer. A long range is
  // made by threads rows (0: one for every 8,192 rows, up to the machine's
  // cores and at most 8), with the same text and the same failures.
  static void Write(TTextWriter& writer, const TExcelFile& workbook, char16_t delimiter, TXlsCellRange range,
                    bool exportHidden, unsigned threads = 0);
  // The same, noting in dateOrders (when given) the orders the date cells
  // of each column are shown in; the text written is the same.
  static void Write(TTextWriter& writer, const TExcelFile& workbook, char16_t delimiter, TXlsCellRange range,
                    bool exportHidden, unsigned threads, TColumnDateOrders* dateOrders);
  static void Write(TTextWriter& writer, const TExcelFile& workbook, char16_t delimiter, bool exportHidden) {
    Write(writer, workbook, delimiter, TXlsCellRange::Null(), exportHidden);
  }
  static bool ContainsDelims(char16_t delimiter, UStringView text);
  static UString QuotedStr(UStringView text, char16_t quote);
};

}  // namespace kestrow
