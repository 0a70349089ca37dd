#include "workbook/text/export/TextDelim.h"
#include "platform/DateTime.h"
#include "platform/KeyedHash.h"

#include "platform/OrderedWork.h"
#include "workbook/core/WorkbookLimits.h"
#include "workbook/text/numfmt/DzdNumberFormat.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <optional>
#include <vector>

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

// The prepared formats of one export, shared by the writers of its
// threads: the shelf, and the prepared format of each number format the
// cells have met, by the format's index, so that the cell formats of one
// number format share it and its text is read once per export, however
// many threads and cell formats there are.
class TExportFormats {
 public:
  TFormatShelf Shelf;

  // The prepared format of number format index: make() on first use, by
  // one thread, while the others that ask for that index wait for it. An
  // index costs one slot of a flat table, without a once flag of its own.
  template <typename Make>
  TPreparedFormat& ByIndex(int64_t index, Make make) {
    // The index is the file's: keyed, so that a file cannot heap its
    // formats into one shard.
    TShard& shard = FShards[TKeyedHash{}(index) % kShards];
    std::unique_lock<std::mutex> lock(shard.Lock);
    for (;;) {
      // Found again after each wait: the table may have grown meanwhile.
      TEntry& entry = shard.ByIndex[index];
      if (entry.State == TState::Ready) return *entry.Format;
      if (entry.State == TState::Open) {
        entry.State = TState::Making;
        break;
      }
      shard.Made.wait(lock);
    }
    lock.unlock();
    TPreparedFormat* made = nullptr;
    try {
      made = &make();
    } catch (...) {
      // Left to the next thread that asks.
      lock.lock();
      shard.ByIndex[index].State = TState::Open;
      shard.Made.notify_all();
      throw;
    }
    lock.lock();
    shard.ByIndex[index] = TEntry{made, TState::Ready};
    shard.Made.notify_all();
    return *made;
  }

 private:
  enum class TState : uint8_t { Open, Making, Ready };
  struct TEntry {
    TPreparedFormat* Format = nullptr;
    TState State = TState::Open;
  };
  struct TShard {
    std::mutex Lock;
    std::condition_variable Made;
    TNumberTable<TEntry> ByIndex;
  };
  static constexpr size_t kShards = 64;
  std::array<TShard, kShards> FShards;
};

class TFieldWriter {
 public:
  // formats: the export's prepared formats, shared by the writers of its
  // threads; they must outlive the writer.
  TFieldWriter(TTextWriter& writer, const TExcelFile& workbook, char16_t delimiter, TExportBudget& budget,
               TExportFormats& formats)
      : FWriter(writer),
        FWorkbook(workbook),
        FDelimiter(delimiter),
        FBudget(budget),
        FInfo(WorkbookInfo(workbook)),
        FFormatter(&FInfo, &formats.Shelf),
        FShared(formats) {}

  // Where the orders of the date cells are noted, by field; none: not noted.
  void NoteDateOrders(TColumnDateOrders* orders) { FDateOrders = orders; }

  // The cell at index of row, as field `field` of its line. Its length
  // counts against the budget before anything of it is made or written.
  void WriteCell(int32_t row, int32_t index, int32_t field) {
    int32_t xf = -1;
    // A text the workbook keeps is read where it lies: many cells may show
    // one long shared string (with thousands of runs) through a format that
    // writes little or none of it, and the value would copy it, runs and
    // all, for each of them. Its layout is the format's alone, the same for
    // every text. Any other cell gives its value from the same look-up.
    UStringView kept;
    TCellValue value;
    if (FWorkbook.GetCellTextOrValueIndexed(row, index, kept, value, xf)) {
      WriteLaidOut(kept, FFormatter.TextLayout(FormatOf(xf < 0 ? 0 : xf)), static_cast<int64_t>(kept.size()));
      return;
    }
    if (xf < 0) xf = 0;
    const int64_t textChars = TextLength(value);
    UStringView source;
    const TTextLayout* layout = nullptr;
    if (FFormatter.PlainText(value, FormatOf(xf), source, layout)) {
      WriteLaidOut(source, *layout, textChars);
      return;
    }
    if (FDateOrders && (value.IsNumber() || value.IsDateTime())) NoteDateOrder(xf, field);
    FFormatter.FormatPlain(value, FormatOf(xf), FText);
    const UStringView text(FText);
    const bool quoted = TextDelim::ContainsDelims(FDelimiter, text);
    FBudget.Cell(static_cast<int64_t>(text.size()) + (quoted ? 2 + std::count(text.begin(), text.end(), u'"') : 0),
                 textChars);
    if (quoted) FWriter.Write(u'"');
    WritePiece(text, quoted);
    if (quoted) FWriter.Write(u'"');
  }

 private:
  // A text through its format, as the pieces of its layout: a format that
  // shows the text many times ("@@@") costs the text's length once until
  // the budget has taken the whole field.
  void WriteLaidOut(UStringView text, const TTextLayout& layout, int64_t textChars) {
    const auto copies = static_cast<int64_t>(layout.At.size());
    const UStringView literals(layout.Literals);
    const bool quoted = TextDelim::ContainsDelims(FDelimiter, literals) ||
                        (copies > 0 && TextDelim::ContainsDelims(FDelimiter, text));
    int64_t chars = layout.Length(static_cast<int64_t>(text.size()));
    if (quoted)
      chars += 2 + std::count(literals.begin(), literals.end(), u'"') +
               (copies > 0 ? copies * std::count(text.begin(), text.end(), u'"') : 0);
    FBudget.Cell(chars, textChars);
    if (quoted) FWriter.Write(u'"');
    size_t from = 0;
    for (const size_t at : layout.At) {
      WritePiece(literals.substr(from, at - from), quoted);
      WritePiece(text, quoted);
      from = at;
    }
    WritePiece(literals.substr(from), quoted);
    if (quoted) FWriter.Write(u'"');
  }

  // Notes the order cell format xf shows dates in for field, learnt once
  // per cell format from the probe date as the format shows it.
  void NoteDateOrder(int32_t xf, int32_t field) {
    const size_t slot = static_cast<size_t>(xf);
    if (slot >= FOrderOf.size()) FOrderOf.resize(std::max(slot + 1, FOrderOf.size() * 2), kOrderUnknown);
    if (FOrderOf[slot] == kOrderUnknown) {
      double probe = 0;
      TryEncodeDate(kDateOrderProbeYear, kDateOrderProbeMonth, kDateOrderProbeDay, probe);
      // A workbook counting from 1904 shows the serial four years later.
      if (FInfo.Get_OptionsDates1904()) probe -= 1462;
      UString shown;
      FFormatter.FormatPlain(TCellValue(probe), FormatOf(xf), shown);
      FOrderOf[slot] = DateCellOrderOf(shown);
    }
    if (FOrderOf[slot] == 0 || field < 0) return;
    const size_t at = static_cast<size_t>(field);
    if (at >= FDateOrders->size()) FDateOrders->resize(at + 1, 0);
    (*FDateOrders)[at] |= FOrderOf[slot];
  }

  // Part of a field; in a quoted one each quote doubled.
  void WritePiece(UStringView piece, bool quoted) {
    if (!quoted) {
      FWriter.Write(piece);
      return;
    }
    size_t from = 0;
    for (size_t quote = piece.find(u'"'); quote != UStringView::npos; quote = piece.find(u'"', quote + 1)) {
      FWriter.Write(piece.substr(from, quote + 1 - from));
      from = quote;
    }
    FWriter.Write(piece.substr(from));
  }

  // The prepared format of a cell format, looked up once per thread: a
  // cell then costs no look-up by the format's text, however many formats
  // the workbook defines. Cell formats of one number format share it, found
  // by the format's index without reading its text again: tens of thousands
  // of them may show values through one format of thousands of characters.
  TPreparedFormat& FormatOf(int32_t xf) {
    const size_t slot = static_cast<size_t>(xf);
    if (slot >= FFormats.size()) FFormats.resize(std::max(slot + 1, FFormats.size() * 2), nullptr);
    if (!FFormats[slot]) {
      const int64_t index = FWorkbook.GetFormatIndex(xf);
      if (index < 0) {
        FFormats[slot] = &FFormatter.Prepare(FWorkbook.GetFormatString(xf));
      } else {
        FFormats[slot] = &FShared.ByIndex(index, [&]() -> TPreparedFormat& {
          // A stored format's text stays in place while the workbook is
          // written: the shelf reads it there instead of keeping a copy.
          UStringView stored;
          if (FWorkbook.GetStoredFormatText(index, stored)) return FFormatter.PrepareKept(stored);
          return FFormatter.Prepare(FWorkbook.GetFormatString(xf));
        });
      }
    }
    return *FFormats[slot];
  }

  TTextWriter& FWriter;
  const TExcelFile& FWorkbook;
  char16_t FDelimiter;
  TExportBudget& FBudget;
  TNumberFormatWorkbookInfo FInfo;
  TDzdNumberFormatter FFormatter;
  TExportFormats& FShared;
  std::vector<TPreparedFormat*> FFormats;  // by cell format, null until met
  UString FText;  // the field being written
  TColumnDateOrders* FDateOrders = nullptr;
  // The order each cell format shows dates in (a TDateCellOrder bit, 0 for
  // none), by cell format, kOrderUnknown until learnt.
  static constexpr uint8_t kOrderUnknown = 0xFF;
  std::vector<uint8_t> FOrderOf;
};

}  // namespace

namespace {

// The rows of the range, each written as a line of fields.
class TRowWriter {
 public:
  TRowWriter(const TExcelFile& workbook, char16_t delimiter, TXlsCellRange range, bool exportHidden)
      : FWorkbook(workbook), FDelimiter(delimiter), FRange(range), FExportHidden(exportHidden) {}

  void Row(int32_t row, TTextWriter& writer, TFieldWriter& fields, TExportBudget& budget) const {
    if (!FExportHidden && FWorkbook.GetRowHidden(row)) return;
    // Columns from..to (to at most the range's right one) as empty fields,
    // each with its delimiter.
    auto emptyFields = [&](int32_t from, int32_t to) {
      for (int32_t c = from; c <= to; ++c) {
        if (!FExportHidden && FWorkbook.GetColHidden(c)) continue;
        if (c < FRange.Right) {
          budget.Plain(1);
          writer.Write(FDelimiter);
        }
      }
    };
    int32_t next = FRange.Left;  // the first column not written yet
    const int32_t end = FWorkbook.ColCountInRow(row) + 1;
    for (int32_t index = std::max(FWorkbook.ColToIndex(row, FRange.Left), 1); index <= end; ++index) {
      int32_t col = index == end ? FRange.Right + 1 : FWorkbook.ColFromIndex(row, index);
      if (col < FRange.Left) continue;
      if (col > FRange.Right) col = FRange.Right + 1;
      emptyFields(next, col - 1);
      if (col > FRange.Right) break;
      if (FExportHidden || !FWorkbook.GetColHidden(col)) {
        fields.WriteCell(row, index, col - FRange.Left);
        if (col < FRange.Right) {
          budget.Plain(1);
          writer.Write(FDelimiter);
        }
      }
      next = col + 1;
    }
    budget.Plain(1);
    writer.Write(u'\n');
  }

 private:
  const TExcelFile& FWorkbook;
  char16_t FDelimiter;
  TXlsCellRange FRange;
  bool FExportHidden;
};

// Rows a thread writes at a time, and rows each further thread must have.
constexpr int32_t kRowsPerRun = 1024;
constexpr size_t kRowsPerThread = 8192;
// Preparing a format costs about what a row of ordinary cells costs for
// every so many characters of its text. A workbook that stores thousands of
// long formats is worth more threads than its rows alone say: each thread
// prepares the formats its rows meet first.
constexpr int64_t kFormatCharsPerRow = 256;
// The most characters a run makes apart: a run of wider rows (or of a
// grid that multiplies its cells into text) is written here instead, where
// the budget stops it as early as one pass would. A run whose text reaches
// half of them stops at the end of that row, and its other rows are
// written here: wide rows are made once.
constexpr int64_t kRunChars = int64_t{1} << 20;

}  // namespace

uint8_t DateCellOrderOf(UStringView shown) {
  // The fields are told by their digits; a word (a month's or a day's
  // name, in any language, or AM) is passed over.
  int day = -1, month = -1, year = -1, place = 0;
  bool words = false;
  for (size_t i = 0; i < shown.size();) {
    size_t j = i;
    if (shown[i] >= u'0' && shown[i] <= u'9') {
      while (j < shown.size() && shown[j] >= u'0' && shown[j] <= u'9') ++j;
      const UStringView run = shown.substr(i, j - i);
      if (run == u"23" && day < 0)
        day = place++;
      else if (run == u"11" && month < 0)
        month = place++;
      else if ((run == u"2044" || run == u"44") && year < 0)
        year = place++;
      else if (run.find_first_not_of(u'0') != UStringView::npos)
        return 0;  // a number that is no field of the date
    } else {
      while (j < shown.size() && (IsAsciiLetter(shown[j]) || shown[j] > 0x7F)) ++j;
      if (j == i)
        ++j;
      else
        words = true;
    }
    i = j;
  }
  if (day < 0 || year < 0) return 0;
  // The month written as a word: the texts say it whatever the order.
  if (month < 0) return words ? kDateCellOther : 0;
  if (month < day && day < year) return kDateCellMonthFirst;
  if (day < month && month < year) return kDateCellDayFirst;
  if (year < month && month < day) return kDateCellYearFirst;
  return kDateCellOther;
}

void TextDelim::Write(TTextWriter& writer, const TExcelFile& workbook, char16_t delimiter, TXlsCellRange range,
                      bool exportHidden, unsigned threads) {
  Write(writer, workbook, delimiter, range, exportHidden, threads, nullptr);
}

void TextDelim::Write(TTextWriter& writer, const TExcelFile& workbook, char16_t delimiter, TXlsCellRange range,
                      bool exportHidden, unsigned threads, TColumnDateOrders* dateOrders) {
  if (range.IsNull()) range = TXlsCellRange::Create(1, 1, workbook.Get_RowCount(), workbook.GetColCount(workbook.Get_ActiveSheet(), false));
  if (range.Right < range.Left) return;

  // Every character counts against one budget, before it is written: a
  // file whose text would outgrow what its cells justify fails early,
  // without the text being made first.
  TExportBudget budget(workbook.StoredTextChars());
  // Each format is parsed and prepared once for all threads.
  TExportFormats shelf;
  const TRowWriter rows(workbook, delimiter, range, exportHidden);
  const TRowProgress& progress = workbook.RowProgress();
  std::optional<TFieldWriter> own;
  // Rows from..to on this thread, straight into writer.
  auto writeHere = [&](int32_t from, int32_t to) {
    if (!own) {
      own.emplace(writer, workbook, delimiter, budget, shelf);
      own->NoteDateOrders(dateOrders);
    }
    for (int32_t row = from; row <= to; ++row) {
      if (progress) progress(row);
      rows.Row(row, writer, *own, budget);
    }
  };
  const int64_t count = static_cast<int64_t>(range.Bottom) - range.Top + 1;
  if (threads == 0 && count > 0) {
    const int64_t work = count + workbook.StoredFormatChars() / kFormatCharsPerRow;
    threads = ThreadsFor(static_cast<size_t>(work), kRowsPerThread);
  }
  if (threads == 0) threads = 1;
  if (threads <= 1 || count <= kRowsPerRun) {
    writeHere(range.Top, range.Bottom);
    return;
  }

  // A long range: threads write runs of rows apart, each with a budget that
  // notes what its fields ask, and the runs join writer in order once the
  // budget takes them. A run that would pass the budget, or failed, is
  // written again here, where it fails as one pass would; the rows a run
  // left (its text grew long) are written here after it.
  struct Maker {
    Maker(const TExcelFile& workbook, char16_t delimiter, TExportFormats& shelf, bool noteDateOrders)
        : budget(TExportBudget::Recording(kRunChars)), fields(text, workbook, delimiter, budget, shelf) {
      if (noteDateOrders) fields.NoteDateOrders(&dateOrders);
    }
    TStringTextWriter text;
    TExportBudget budget;
    TFieldWriter fields;
    // The orders its cells showed, joined with the others' at the end: a
    // run written again here notes them again, which changes nothing.
    TColumnDateOrders dateOrders;
  };
  struct Run {
    UString text;
    TExportBudget needs = TExportBudget::Recording(kRunChars);
    int32_t end = 0;  // the first row the run did not make
    bool failed = false;
  };
  const size_t runs = static_cast<size_t>((count + kRowsPerRun - 1) / kRowsPerRun);
  // No more threads than runs to write, however much the formats weigh.
  threads = static_cast<unsigned>(std::min<size_t>(threads, runs));
  std::vector<std::unique_ptr<Maker>> makers;
  for (unsigned w = 0; w < threads; ++w) makers.push_back(std::make_unique<Maker>(workbook, delimiter, shelf, dateOrders != nullptr));
  std::vector<Run> made(runs);
  auto first = [&](size_t r) { return range.Top + static_cast<int32_t>(r) * kRowsPerRun; };
  auto last = [&](size_t r) { return static_cast<int32_t>(std::min<int64_t>(range.Bottom, first(r) + kRowsPerRun - 1)); };
  RunOrdered(
      runs, threads, threads,
      [&](unsigned w, size_t r) {
        Maker& m = *makers[w];
        m.text.Text.clear();
        m.budget = TExportBudget::Recording(kRunChars);
        int32_t row = first(r);
        try {
          for (; row <= last(r) && m.budget.Used() < kRunChars / 2; ++row) rows.Row(row, m.text, m.fields, m.budget);
        } catch (...) {
          made[r].failed = true;
        }
        made[r].end = row;
        made[r].text = std::move(m.text.Text);
        made[r].needs = m.budget;
      },
      [&](size_t r) {
        Run& run = made[r];
        if (run.failed || !budget.Take(run.needs)) {
          writeHere(first(r), last(r));
        } else {
          if (progress)
            for (int32_t row = first(r); row < run.end; ++row) progress(row);
          writer.Write(UStringView(run.text));
          if (run.end <= last(r)) writeHere(run.end, last(r));
        }
        UString().swap(run.text);
      });
  if (dateOrders)
    for (const auto& m : makers)
      for (size_t c = 0; c < m->dateOrders.size(); ++c) {
        if (c >= dateOrders->size()) dateOrders->resize(c + 1, 0);
        (*dateOrders)[c] |= m->dateOrders[c];
      }
}

}  // namespace kestrow
