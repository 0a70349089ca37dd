#include "workbook/text/export/TextDelim.h"

#include "workbook/core/WorkbookLimits.h"
#include "workbook/text/numfmt/DzdNumberFormat.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace kestrow {

// ---- TTextWriter

void TTextWriter::Write(int64_t value) {
  if (value < 0) {
    Write(u'-');
    Write(static_cast<uint64_t>(0) - static_cast<uint64_t>(value));
  } else {
    Write(static_cast<uint64_t>(value));
  }
}

void TTextWriter::Write(uint64_t value) {
  char16_t digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::reverse(digits, digits + n);
  Write(UStringView(digits, static_cast<size_t>(n)));
}

// ---- TXmlStreamWriter

TXmlStreamWriter::TXmlStreamWriter(TStream& stream, const Encoding& encoding, int32_t bufferSize, bool preamble)
    : FStream(stream), FEncoding(encoding), FByteCapacity(static_cast<size_t>(std::max(bufferSize, 16))) {
  FBytes.reserve(FByteCapacity);
  if (preamble && stream.Position() == 0) FBytes = FEncoding.Preamble();
  FChars.reserve(FCharCapacity);
}

TXmlStreamWriter::~TXmlStreamWriter() {
  // The save flushes before it lets the writer go, so that a failure is
  // raised there; here a failure can only be dropped.
  try {
    Flush();
  } catch (...) {
  }
}

void TXmlStreamWriter::Write(char16_t c) { Write(UStringView(&c, 1)); }

void TXmlStreamWriter::Write(UStringView text) {
  if (text.empty()) return;
  if (FChars.size() + text.size() > FCharCapacity) FlushStrBuff();
  if (text.size() > FCharCapacity) {
    FCharCapacity = text.size() + 1024;
    FChars.reserve(FCharCapacity);
  }
  FChars.append(text);
}

void TXmlStreamWriter::FlushStrBuff() {
  if (FChars.empty()) return;
  // More than a quarter full: out with it before the next conversion.
  const size_t used = FBytes.size();
  if (used > FByteCapacity || FByteCapacity - used < 3 * used) FlushBuff();
  FEncoding.EncodeAppend(FChars, FBytes);
  FChars.clear();
}

void TXmlStreamWriter::FlushBuff() {
  if (FBytes.empty()) return;
  TStreamAux::WriteAll(FStream, FBytes, 0, static_cast<int>(FBytes.size()));
  FBytes.clear();
}

void TXmlStreamWriter::Flush() {
  FlushStrBuff();
  FlushBuff();
}

// ---- TextDelim

bool TextDelim::ContainsDelims(char16_t delimiter, UStringView text) {
  for (char16_t c : text)
    if (c == delimiter || c == u'"' || c == u'\r' || c == u'\n') return true;
  return false;
}

UString TextDelim::QuotedStr(UStringView text, char16_t quote) {
  UString result;
  result.reserve(text.size() + 2);
  result.push_back(quote);
  for (char16_t c : text) {
    result.push_back(c);
    if (c == quote) result.push_back(quote);
  }
  result.push_back(quote);
  return result;
}

namespace {

// The facts the renderer reads of the workbook, read once per export.
TNumberFormatWorkbookInfo WorkbookInfo(const TExcelFile& workbook) {
  TNumberFormatWorkbookInfo info;
  info.HideZeroValues = workbook.Get_HideZeroValues();
  info.Dates1904 = workbook.Get_OptionsDates1904();
  for (int entry = 1; entry <= 56; ++entry) info.Palette[static_cast<size_t>(entry - 1)] = workbook.GetColorPalette(entry);
  return info;
}

// The length of a value's text, for the export's allowance: -1 for a
// value that is no text.
int64_t TextLength(const TCellValue& value) {
  if (value.ValueType() == TCellValueType::StringValue) return value.RichText().Length();
  if (value.ValueType() == TCellValueType::Formula) {
    const TSingleFormulaValue& result = value.FormulaResult();
    if (result.ValueType == TFormulaValueType::StringValue) return static_cast<int64_t>(result.Text.size());
  }
  return -1;
}

class TFieldWriter {
 public:
  TFieldWriter(TTextWriter& writer, const TExcelFile& workbook, char16_t delimiter, TExportBudget& budget)
      : FWriter(writer),
        FWorkbook(workbook),
        FDelimiter(delimiter),
        FBudget(budget),
        FInfo(WorkbookInfo(workbook)),
        FFormatter(&FInfo) {}

  // The cell at index of row, as its field. Its length counts against the
  // budget before anything of it is written.
  void WriteCell(int32_t row, int32_t index) {
    int32_t xf = -1;
    const TCellValue value = FWorkbook.GetCellValueIndexed(row, index, xf);
    if (xf < 0) xf = 0;
    FFormatter.FormatPlain(value, FormatOf(xf), FText);
    const int64_t textChars = TextLength(value);
    if (!TextDelim::ContainsDelims(FDelimiter, FText)) {
      FBudget.Cell(static_cast<int64_t>(FText.size()), textChars);
      FWriter.Write(UStringView(FText));
      return;
    }
    // Quoted, each quote doubled, written piece by piece.
    const UStringView text(FText);
    FBudget.Cell(static_cast<int64_t>(text.size()) + 2 + std::count(text.begin(), text.end(), u'"'), textChars);
    FWriter.Write(u'"');
    size_t from = 0;
    for (size_t quote = text.find(u'"'); quote != UStringView::npos; quote = text.find(u'"', quote + 1)) {
      FWriter.Write(text.substr(from, quote + 1 - from));
      from = quote;
    }
    FWriter.Write(text.substr(from));
    FWriter.Write(u'"');
  }

 private:
  // The format text of a cell format, looked up once per export.
  const UString& FormatOf(int32_t xf) {
    const size_t slot = static_cast<size_t>(xf);
    if (slot >= FFormats.size()) FFormats.resize(std::max(slot + 1, FFormats.size() * 2));
    if (!FFormats[slot]) FFormats[slot] = FWorkbook.GetFormatString(xf);
    return *FFormats[slot];
  }

  TTextWriter& FWriter;
  const TExcelFile& FWorkbook;
  char16_t FDelimiter;
  TExportBudget& FBudget;
  TNumberFormatWorkbookInfo FInfo;
  TDzdNumberFormatter FFormatter;
  std::vector<std::optional<UString>> FFormats;
  UString FText;  // the field being written
};

}  // namespace

void TextDelim::Write(TTextWriter& writer, const TExcelFile& workbook, char16_t delimiter, TXlsCellRange range,
                      bool exportHidden) {
  if (range.IsNull()) range = TXlsCellRange::Create(1, 1, workbook.Get_RowCount(), workbook.GetColCount(workbook.Get_ActiveSheet(), false));
  if (range.Right < range.Left) return;

  // Every character counts against one budget, before it is written: a
  // file whose text would outgrow what its cells justify fails early,
  // without the text being made first.
  TExportBudget budget(workbook.StoredTextChars());
  TFieldWriter fields(writer, workbook, delimiter, budget);
  // Columns from..to (to at most the range's right one) as empty fields,
  // each with its delimiter.
  auto emptyFields = [&](int32_t from, int32_t to) {
    for (int32_t c = from; c <= to; ++c) {
      if (!exportHidden && workbook.GetColHidden(c)) continue;
      if (c < range.Right) {
        budget.Plain(1);
        writer.Write(delimiter);
      }
    }
  };

  const TRowProgress& progress = workbook.RowProgress();
  for (int32_t row = range.Top; row <= range.Bottom; ++row) {
    if (progress) progress(row);
    if (!exportHidden && workbook.GetRowHidden(row)) continue;
    int32_t next = range.Left;  // the first column not written yet
    const int32_t end = workbook.ColCountInRow(row) + 1;
    for (int32_t index = std::max(workbook.ColToIndex(row, range.Left), 1); index <= end; ++index) {
      int32_t col = index == end ? range.Right + 1 : workbook.ColFromIndex(row, index);
      if (col < range.Left) continue;
      if (col > range.Right) col = range.Right + 1;
      emptyFields(next, col - 1);
      if (col > range.Right) break;
      if (exportHidden || !workbook.GetColHidden(col)) {
        fields.WriteCell(row, index);
        if (col < range.Right) {
          budget.Plain(1);
          writer.Write(delimiter);
        }
      }
      next = col + 1;
    }
    budget.Plain(1);
    writer.Write(u'\n');
  }
}

}  // namespace kestrow
