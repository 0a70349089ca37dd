#include "conversion/statement_road.h"

#include "model/TextCleanup.h"
#include "output/IIFWriter.h"
#include "parsing/DateHelper.h"
#include "parsing/PayeeCleanup.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/OrderedWork.h"
#include "workbook/core/Streams.h"
#include "workbook/text/XlsFile.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kestrow {

bool EncodingForItem(const UString& itemText, int ansiCodePage, Encoding& encoding) {
  const UString up = UpperCase(itemText);
  if (Pos(u"UTF8", up) > 0)
    encoding = Encoding::UTF8();
  else if (Pos(u"WEST", up) > 0)
    encoding = Encoding::ANSI(ansiCodePage);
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

namespace {

// A byte-order mark says how the file is written, whatever the chosen item:
// read as an 8-bit code page, a UTF-8 mark would stick to the first header
// name and the column behind it would lose its role.
Encoding MarkedEncoding(const uint8_t* bytes, size_t count, const Encoding& chosen) {
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return Encoding::UTF8();
  if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return Encoding::Unicode();
  if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return Encoding::BigEndianUnicode();
  return chosen;
}

// The file's lines decoded as they are read, so that its bytes are never
// held whole besides its lines.
void ReadLines(const std::filesystem::path& file, const Encoding& chosen, TLines& lines) {
  TLines read;
  uint64_t size = 0;
  std::optional<Encoding::LineDecoder> decoder;
  std::vector<uint8_t> head;  // the first bytes, until they show a mark or not
  auto start = [&] {
    decoder.emplace(MarkedEncoding(head.data(), head.size(), chosen), read, size);
    decoder->Feed(head.data(), head.size());
    head.clear();
  };
  ReadFilePieces(
      file, kMaxReadFileSize, [&](uint64_t fileSize) { size = fileSize; },
      [&](const uint8_t* piece, size_t count) {
        if (decoder) {
          decoder->Feed(piece, count);
          return;
        }
        head.insert(head.end(), piece, piece + count);
        if (head.size() >= 3) start();
      });
  if (!decoder) start();
  decoder->Finish();
  lines = std::move(read);
}

}  // namespace

bool ReadStatementLines(const std::filesystem::path& file, const UString& encodingItem, int ansiCodePage,
                        TLines& lines) {
  Encoding encoding;
  if (!EncodingForItem(encodingItem, ansiCodePage, encoding)) return false;
  ReadLines(file, encoding, lines);
  return true;
}

bool DecodeStatementLines(const std::vector<uint8_t>& bytes, const UString& encodingItem, int ansiCodePage,
                          TLines& lines) {
  Encoding encoding;
  if (!EncodingForItem(encodingItem, ansiCodePage, encoding)) return false;
  TLines read;
  MarkedEncoding(bytes.data(), bytes.size(), encoding).DecodeLines(bytes.data(), bytes.size(), read);
  lines = std::move(read);
  return true;
}

TStatementKind StatementKind(const UString& fileName) {
  const UString ext = UpperFileExt(fileName);
  if (Pos(u".XLS", ext) > 0) return TStatementKind::Workbook;
  if (ext == u".CSV") return TStatementKind::Delimited;
  if (ext == u".TXT") return TStatementKind::Text;
  return TStatementKind::Other;
}

bool IsWorkbookFileName(const UString& fileName) { return StatementKind(fileName) == TStatementKind::Workbook; }

namespace {

// Turns the blank of every blank followed by second in the n characters
// at s into a TAB where the character before it is neither a blank nor a
// TAB, from the front: a blank turned into a TAB starts no later pair.
template <typename Char>
void SeparateAt(Char* s, size_t n, char second) {
  for (size_t i = 0; i + 1 < n;) {
    if (s[i] != Char(' ') || s[i + 1] != Char(second)) {
      ++i;
      continue;
    }
    if (i > 0 && s[i - 1] != Char(' ') && s[i - 1] != Char('\t')) {
      s[i] = Char('\t');
      i += 2;
    } else {
      ++i;
    }
  }
}

template <typename Char>
void SeparateColumnsIn(std::span<Char> s) {
  if (std::find(s.begin(), s.end(), Char('\t')) != s.end()) return;
  SeparateAt(s.data(), s.size(), ' ');
  SeparateAt(s.data(), s.size(), '$');
}

}  // namespace

void SeparateAlignedColumns(TLines& lines) {
  // The lines change where they lie: a blank becomes a TAB, so each keeps
  // its length and the width of its characters. A line that holds a TAB
  // stays as it is.
  for (size_t i = lines.NextHolding(0); i < lines.size(); i = lines.NextHolding(i + 1)) {
    if (lines.IsNarrow(i))
      SeparateColumnsIn(lines.Latin1Chars(i));
    else
      SeparateColumnsIn(lines.WideChars(i));
  }
}

void RepairStatementLines(TLines& lines, TStatementKind kind, const FormatSettings& settings) {
  // Re-joining needs the separator; the guess's own context is thrown away,
  // so recognition later starts from nothing the guess learnt.
  TParseContext guess(settings);
  NormalizeLines(lines, GuessSeparator(guess, lines, settings.ListSeparator));
  TrimStrings(lines);
  if (kind == TStatementKind::Text) SeparateAlignedColumns(lines);
}

void InitParseContext(const TStatementOptions& options, TParseContext& ctx) {
  ctx.NoBodyDetection = options.ProcessAsIs;
  ctx.Log = options.Log;
  if (options.DefaultYear > 0) ctx.Dates.SetDefaultYearToUse(options.DefaultYear);
}

namespace {

// Opens the workbook through open, then exports its active sheet into memory
// and splits that into lines. The reader's own failures (and running out of
// memory) all come out as Exception, so every caller has one kind to catch.
template <typename OpenFn>
void ExportWorkbookLines(OpenFn open, char16_t separator, TLines& lines, const TRowProgress& progress,
                         TColumnDateOrders* dateOrders) {
  try {
    TXlsFile xls;
    xls.SetRowProgress(progress);
    xls.NoteDateOrdersIn(dateOrders);
    open(xls);
    TMemoryStream text;
    const Encoding utf8 = Encoding::UTF8NoBOM();
    xls.Save(text, TFileFormats::Text, separator, &utf8);
    TLines read;
    utf8.DecodeLines(text.Memory().data(), text.Memory().size(), read);
    lines = std::move(read);
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(u"The workbook cannot be read: " + FromUtf8(e.what()));
  }
}

}  // namespace

void ReadWorkbookLines(const std::filesystem::path& file, char16_t separator, TLines& lines,
                       const TRowProgress& progress) {
  ExportWorkbookLines([&](TXlsFile& xls) { xls.Open(file.u16string()); }, separator, lines, progress, nullptr);
}

void ReadWorkbookLines(const std::filesystem::path& file, char16_t separator, TLines& lines,
                       const TRowProgress& progress, TColumnDateOrders& dateOrders) {
  ExportWorkbookLines([&](TXlsFile& xls) { xls.Open(file.u16string()); }, separator, lines, progress, &dateOrders);
}

namespace {

void DecodeWorkbook(const std::vector<uint8_t>& bytes, char16_t separator, TLines& lines,
                    const TRowProgress& progress, TColumnDateOrders* dateOrders) {
  ExportWorkbookLines(
      [&](TXlsFile& xls) {
        auto stream = TMemoryStream_Create(bytes);
        xls.Open(*stream);
      },
      separator, lines, progress, dateOrders);
}

}  // namespace

void DecodeWorkbookLines(const std::vector<uint8_t>& bytes, char16_t separator, TLines& lines,
                         const TRowProgress& progress) {
  DecodeWorkbook(bytes, separator, lines, progress, nullptr);
}

void DecodeWorkbookLines(const std::vector<uint8_t>& bytes, char16_t separator, TLines& lines,
                         const TRowProgress& progress, TColumnDateOrders& dateOrders) {
  DecodeWorkbook(bytes, separator, lines, progress, &dateOrders);
}

std::vector<int8_t> DateOrdersOfColumns(const TColumnDateOrders& noted) {
  std::vector<int8_t> orders(noted.size(), -1);
  for (size_t c = 0; c < noted.size(); ++c) {
    switch (noted[c]) {
      case kDateCellMonthFirst: orders[c] = 0; break;
      case kDateCellDayFirst: orders[c] = 1; break;
      case kDateCellYearFirst: orders[c] = 2; break;
      default: break;  // none, several, or a month written as a word
    }
  }
  return orders;
}

namespace {

[[noreturn]] void RefuseEncodingItem(const UString& item) {
  throw EUnknownEncoding(u"No encoding is named \"" + QuotedStart(item) + u"\".");
}

}  // namespace

void ReadStatement(const std::filesystem::path& file, const TStatementOptions& options, TStatement& statement,
                   const TRowProgress& progress) {
  ReadStatement(file, StatementKind(file.u16string()), options, statement, progress);
}

void ReadStatement(const std::filesystem::path& file, TStatementKind kind, const TStatementOptions& options,
                   TStatement& statement, const TRowProgress& progress) {
  TLines lines;
  TColumnDateOrders dateOrders;
  if (kind == TStatementKind::Workbook)
    ReadWorkbookLines(file, options.Settings.ListSeparator, lines, progress, dateOrders);
  else if (!ReadStatementLines(file, options.EncodingItem, options.Settings.AnsiCodePage, lines))
    RefuseEncodingItem(options.EncodingItem);
  FinishStatement(std::move(lines), file.u16string(), kind, options, statement);
  statement.DateOrders = DateOrdersOfColumns(dateOrders);
}

void DecodeStatement(const std::vector<uint8_t>& bytes, const UString& fileName, const TStatementOptions& options,
                     TStatement& statement) {
  const TStatementKind kind = StatementKind(fileName);
  TLines lines;
  TColumnDateOrders dateOrders;
  if (kind == TStatementKind::Workbook)
    DecodeWorkbookLines(bytes, options.Settings.ListSeparator, lines, {}, dateOrders);
  else if (!DecodeStatementLines(bytes, options.EncodingItem, options.Settings.AnsiCodePage, lines))
    RefuseEncodingItem(options.EncodingItem);
  FinishStatement(std::move(lines), fileName, kind, options, statement);
  statement.DateOrders = DateOrdersOfColumns(dateOrders);
}

void FinishStatement(TLines&& lines, const UString& fileName, TStatementKind kind, const TStatementOptions& options,
                     TStatement& statement) {
  statement.FileName = fileName;
  RepairStatementLines(lines, kind, options.Settings);
  statement.Lines = std::move(lines);
}

namespace {

bool Recognised(const TCSVConfig& c) {
  return !c.DateField.empty() && !(c.AmountField.empty() && c.AmountInField.empty() && c.AmountOutField.empty());
}

}  // namespace

namespace {

// Payees and memos of new transactions: the memo is the raw memo, the payee
// the raw name, or without one (when asked) the clean-up of the memo. The
// clean-up reads only the memo and this context, which nothing changes, so
// a memo met before gives the payee it gave then; statements repeat their
// memos, and recent ones are kept in a bounded table.
class PayeeFiller {
 public:
  // The payees made from memos live in arena, when there is one.
  PayeeFiller(const TStatementOptions& options, bool getMissingNameFromMemo, TTextArena* arena = nullptr)
      : ctx_(options.Settings, options.TodayYear), fromMemo_(getMissingNameFromMemo), arena_(arena) {
    InitParseContext(options, ctx_);
    // The clean-up logs nothing, and a filler may run beside others.
    ctx_.Log = nullptr;
  }

  void Fill(TParsedTransaction& T) {
    T.SetMemo(T.RawMemo());
    if (!T.RawName().empty()) {
      T.SetPayee(T.RawName());
    } else if (fromMemo_) {
      auto make = [&](UStringView memo) {
        const UString payee = CleanupPayee(ctx_.Dates, memo);
        // A payee that is the whole memo is the memo's text.
        if (payee == memo) return T.Memo();
        // Memos that differ by their references and dates mostly give a
        // payee met before: it is kept once.
        return TText(byText_.Get(0, payee, [&](UStringView text) {
          return arena_ ? CleanText(*arena_, text) : CleanText(text);
        }));
      };
      if (T.Memo().size() > kLongText) {
        // A long memo is met once: it is cleaned up where it lies, not
        // widened into the recent texts' key, which would hold it.
        T.SetPayee(LongMemoPayee(T));
      } else {
        T.SetPayee(byMemo_.Get(0, T.Memo(), make));
      }
    }
  }

 private:
  // The payee made from a long memo, as the recent texts would make it,
  // in a block of its own: the clean-up works in it, so the memo is not
  // copied again for it.
  TText LongMemoPayee(const TParsedTransaction& T) { return CleanPayeeText(ctx_.Dates, T.Memo()); }

  // The payee clean-up only asks whether words look like dates: a context of
  // its own, so the answer never depends on what a scan learnt.
  TParseContext ctx_;
  bool fromMemo_;
  TTextArena* arena_;
  // Payees by memo, and payees by their own text (a table of its own, as
  // it is asked while the first is making a payee).
  TRecentTexts byMemo_;
  TRecentTexts byText_;
};

// Below this many lines a statement is read on the calling thread:
// starting threads would cost more than it saves.
constexpr size_t kInlinePayeeLines = 20000;
// Rows a filler takes at a time, in order; fillers that run faster take more.
constexpr int kPayeeChunk = 4096;
// Lines each further thread must have to be worth starting: a thread costs
// little on an idle machine, but on a busy one it may wait for a core while
// the others are done.
constexpr size_t kLinesPerWorker = 8192;

unsigned Workers(const TStatementOptions& options, size_t lines) {
  return options.Workers > 0 ? options.Workers : ThreadsFor(lines, kLinesPerWorker);
}

// Fills the payees and memos of transactions [from, to) on up to `workers`
// threads, the calling one among them. The payee of a row depends only on
// its own texts and on options, so each thread has a filler of its own
// (context, recent texts, arena) and the rows come out as one filler would
// make them; the threads' arenas then join arena. The first failure, in row
// order, is raised once every thread is done. The caller prepares the
// payee clean-up (PreparePayeeCleanup).
void FillPayeesInParallel(const TStatementOptions& options, TParsedTransactionList& transactions, int from, int to,
                          TTextArena& arena, unsigned workers) {
  const size_t chunks = static_cast<size_t>((to - from + kPayeeChunk - 1) / kPayeeChunk);
  workers = static_cast<unsigned>(std::clamp<size_t>(workers, 1, std::max<size_t>(chunks, 1)));
  std::vector<std::unique_ptr<TTextArena>> arenas;
  std::vector<std::unique_ptr<PayeeFiller>> fillers;
  for (unsigned w = 0; w < workers; ++w) {
    arenas.push_back(std::make_unique<TTextArena>());
    fillers.push_back(std::make_unique<PayeeFiller>(options, options.GetMissingNameFromMemo, arenas.back().get()));
  }
  auto fill = [&](unsigned worker, size_t chunk) {
    const int begin = from + static_cast<int>(chunk) * kPayeeChunk;
    const int end = std::min(to, begin + kPayeeChunk);
    for (int i = begin; i < end; ++i) fillers[worker]->Fill(*transactions[i]);
  };
  // Nothing waits to be used, so every chunk may be filled ahead.
  try {
    RunOrdered(chunks, workers, chunks, fill, [](size_t) {});
  } catch (...) {
    for (auto& own : arenas) arena.Absorb(*own);
    throw;
  }
  for (auto& own : arenas) arena.Absorb(*own);
}

}  // namespace

int ParseStatement(TStatement& statement, const TStatementOptions& options, bool recognise, TStatementSet& set,
                   const TCSVRowCallback& onRow) {
  TParsedTransactionList& transactions = set.Transactions;
  const int before = transactions.Count();
  try {
    TParseContext ctx(options.Settings, options.TodayYear);
    InitParseContext(options, ctx);
    ctx.StatedDateOrders = statement.DateOrders;
    const UString dateFormat = TDateHelper::GetDateFormatByIndex(options.DateOrderIndex);
    if (recognise) {
      if (statement.Lines.empty()) throw Exception(u"The file holds no lines.");
      DetectCSVConfig(ctx, statement.Lines, dateFormat, statement.Conf);
      if (!Recognised(statement.Conf)) throw Exception(u"This file does not look like a statement: no date or amount column recognised.");
      if (statement.Conf.SidesUndecided)
        throw Exception(u"Nothing in this file tells which of the columns \"" + statement.Conf.AmountOutField +
                        u"\" and \"" + statement.Conf.AmountInField +
                        u"\" is money out: set the withdrawal (money out) and deposit (money in) columns.");
    } else {
      statement.Conf.CDateFormat = dateFormat;
    }
    const UString source = std::filesystem::path(ToUtf8(statement.FileName)).filename().u16string();
    statement.Header.clear();
    // The scan changes no text of a transaction after adding it. A small
    // statement's payees and memos are filled as each row is added, while it
    // is fresh in memory. A large one's rows are made by several threads,
    // each filling the payees of its own rows; when the scan has to run on
    // one thread, the payees are filled after it by several.
    const unsigned workers = Workers(options, statement.Lines.size());
    const bool inlinePayees = workers <= 1 || statement.Lines.size() < kInlinePayeeLines;
    std::optional<PayeeFiller> payees;
    if (inlinePayees) payees.emplace(options, options.GetMissingNameFromMemo, &set.Texts);
    TScanThreads threads;
    threads.Count = workers;
    threads.MakeFinisher = [&options](TTextArena& arena) -> TCSVAddedCallback {
      auto filler = std::make_shared<PayeeFiller>(options, options.GetMissingNameFromMemo, &arena);
      return [filler](TParsedTransaction& T) { filler->Fill(T); };
    };
    if (!inlinePayees) PreparePayeeCleanup();
    ctx.ReleaseScannedLines = !options.KeepLines;
    const int added = ScanCSV(ctx, statement.Lines, statement.Conf, &statement.Header, &set, TCSVHeaderCallback(),
                              onRow, source,
                              inlinePayees ? [&](TParsedTransaction& T) { payees->Fill(T); } : TCSVAddedCallback(),
                              inlinePayees ? nullptr : &threads);
    if (!options.KeepLines) statement.Lines.clear();
    if (!inlinePayees && !threads.RowsFinished)
      FillPayeesInParallel(options, transactions, before, transactions.Count(), set.Texts, workers);
    return added;
  } catch (...) {
    while (transactions.Count() > before) transactions.Delete(transactions.Count() - 1);
    if (!options.KeepLines) statement.Lines.clear();
    throw;
  }
}

int LoadStatementFile(const std::filesystem::path& file, const TStatementOptions& options, TStatementSet& set,
                      TStatement& statement, const TCSVRowCallback& onRow) {
  ReadStatement(file, options, statement);
  return ParseStatement(statement, options, true, set, onRow);
}

void FillPayeesAndMemos(const TStatementOptions& options, TParsedTransactionList& transactions, int from,
                        bool getMissingNameFromMemo) {
  PayeeFiller payees(options, getMissingNameFromMemo);
  for (int i = std::max(0, from); i < transactions.Count(); ++i) payees.Fill(*transactions[i]);
}

void BuildIIFLines(const TParsedTransactionList& transactions, const FormatSettings& fs, TStringList& lines) {
  const FormatSettings iif = IIFFormatSettings(fs);
  IIFTransactionsHeader(lines, IIFGeneralLedger);
  for (const auto& T : transactions) IIFTransactionsAdd(lines, *T, IIFGeneralLedger, iif);
}

// Transactions a thread formats at a time: a few hundred kilobytes.
constexpr int kWriteChunk = 1024;
// Chunks formatted ahead of the one written, per thread: the bytes waiting
// stay at a few megabytes.
constexpr size_t kWriteChunksAhead = 2;

void WriteIIF(ByteSink& sink, const TParsedTransactionList& transactions, const FormatSettings& fs,
              unsigned threads) {
  const FormatSettings iif = IIFFormatSettings(fs);
  const Encoding ansi = Encoding::ANSI(fs.AnsiCodePage);
  const int count = transactions.Count();
  const size_t chunks = static_cast<size_t>((count + kWriteChunk - 1) / kWriteChunk);
  if (threads == 0) threads = ThreadsFor(static_cast<size_t>(count), kLinesPerWorker);
  IIFFileWriter writer(sink, ansi);
  writer.Header(IIFGeneralLedger);
  if (threads <= 1 || chunks <= 1) {
    for (const auto& T : transactions) writer.Add(*T, IIFGeneralLedger, iif);
    writer.Flush();
    return;
  }
  writer.Flush();
  // A block's bytes depend only on its transaction and the code page, so
  // chunks formatted apart and written in order give the bytes of one pass.
  std::vector<std::vector<uint8_t>> bytes(chunks);
  auto format = [&](unsigned, size_t c) {
    VectorSink out(bytes[c]);
    IIFFileWriter w(out, ansi);
    const int end = std::min(count, static_cast<int>(c + 1) * kWriteChunk);
    for (int i = static_cast<int>(c) * kWriteChunk; i < end; ++i) w.Add(*transactions[i], IIFGeneralLedger, iif);
    w.Flush();
  };
  auto write = [&](size_t c) {
    sink.Write(bytes[c].data(), bytes[c].size());
    std::vector<uint8_t>().swap(bytes[c]);
  };
  RunOrdered(chunks, threads, kWriteChunksAhead * threads, format, write);
}

std::vector<uint8_t> IIFFileBytes(const TParsedTransactionList& transactions, const FormatSettings& fs) {
  std::vector<uint8_t> bytes;
  VectorSink sink(bytes);
  WriteIIF(sink, transactions, fs);
  return bytes;
}

void WriteIIFFile(const std::filesystem::path& file, const TParsedTransactionList& transactions,
                  const FormatSettings& fs) {
  AtomicFileWriter out(file);
  WriteIIF(out, transactions, fs);
  out.Commit();
}

}  // namespace kestrow
