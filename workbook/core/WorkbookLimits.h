// How much one workbook may make this program do: the cells an open loads
// (over all its sheets) and the characters one export of a sheet writes.
// Both are far above what a real statement needs and far below what a
// small hostile file could otherwise ask for: a few kilobytes of packed
// cells, a 255-character number format on every cell, two cells at
// opposite corners of the grid, or one sheet part named by thousands of
// sheet entries. Past either limit the open or the export ends with
// XlsErr 0x64, which names the limit; so does an open whose package parts
// unpack to far more than the package's size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kestrow {

struct TWorkbookLimits {
  // Cells loaded per workbook. A statement of 1,000,000 rows by 20 columns
  // holds 20,000,000 cells; 2^25 leaves two thirds more for a header, a
  // second sheet and blank cells that carry only a format. A cell costs 16
  // bytes in the store, so the limit also bounds the store near 512 MB.
  static constexpr int64_t kMaxCells = int64_t{1} << 25;

  // Characters of one export. The count covers what is written: every
  // field as rendered through its number format (with its quotes), every
  // delimiter and every line end. What may be written grows with what was
  // exported so far, so that a file gets no more text than its cells and
  // strings justify, and an over-budget file fails after little work:
  //
  // - a floor for text no cell pays for: leading rows and columns without
  //   cells, the delimiters of gaps in rows;
  // - per cell written, kCharsPerCell: a number or date through a real
  //   format shows in at most about 20 characters ("-1,234,567.89",
  //   "12/31/2024 23:59:59") plus its delimiter. Generated realistic
  //   statements (dates, amounts, a balance, mostly distinct memos,
  //   categories, references) write 12.8 characters per cell on average,
  //   delimiters, memos and line ends included: half of this;
  // - per string cell also its length up to kCharsPerRepeatedText: memos,
  //   payees and categories repeated down a column are shown whole;
  // - every distinct shared string the file stores, once, whole: long
  //   distinct memos are covered by the file's own text.
  //
  // A format of 255 "0" on millions of numbers writes 255 characters for an
  // allowance of 24 and fails within the first 73,000 cells; a 32,767-
  // character string repeated by many cells, or shown 255 times by a "@"
  // format, fails within a few cells; two corner cells fail once the
  // delimiters between them pass the floor.
  static constexpr int64_t kExportFloorChars = int64_t{1} << 24;
  static constexpr int64_t kCharsPerCell = 24;
  static constexpr int64_t kCharsPerRepeatedText = 256;
  // And never more than this in one export, whatever the allowances say:
  // the generated statements of 1,000,000 rows write 128 million characters
  // with 10 columns and 256 million with 20, so this is twice the larger.
  static constexpr int64_t kMaxExportChars = int64_t{1} << 29;

  // Bytes unpacked from the parts of one package (".xlsx"). DEFLATE lets a
  // part stand for up to a thousand times its size, so a megabyte of blanks,
  // comments or empty elements would be a gigabyte of XML to walk, seconds
  // of work for a file that holds next to nothing. Real packages unpack to
  // a few times their size (generated statements of 100,000 rows: 5 to 7
  // times; sheets of styled empty cells some tens of times): a package may
  // unpack to kUnpackedPerPackageByte times its size, and any package to
  // kUnpackedFloorBytes (a 100,000-row statement's sheet is about 30 MB of
  // XML; a 1,000,000-row one, about 330 MB, comes in a package of 50 MB).
  // The XML that costs most per byte, empty elements the loader passes
  // over, takes about a second for the floor.
  static constexpr int64_t kUnpackedFloorBytes = int64_t{1} << 27;
  static constexpr int64_t kUnpackedPerPackageByte = 128;
  static int64_t UnpackedAllowance(int64_t packageSize);

  // Raise XlsErr 0x64: count cells past a limit, count characters past an
  // export's allowance, count bytes unpacked past a package's allowance.
  [[noreturn]] static void TooManyCells(int64_t count, int64_t limit);
  [[noreturn]] static void TooMuchText(int64_t count, int64_t allowed);
  [[noreturn]] static void TooMuchUnpacked(int64_t count, int64_t allowed);
};

// The cells one workbook has loaded, counted as they are stored.
class TCellCount {
 public:
  // A limit below kMaxCells serves tests.
  explicit TCellCount(int64_t limit = TWorkbookLimits::kMaxCells) : FLimit(limit) {}
  void Add() {
    if (++FCount > FLimit) TWorkbookLimits::TooManyCells(FCount, FLimit);
  }
  int64_t Count() const { return FCount; }

 private:
  int64_t FCount = 0;
  int64_t FLimit;
};

// The characters of one export, counted before they are written.
class TExportBudget {
 public:
  // storedText: the characters of the distinct strings the workbook stores.
  explicit TExportBudget(int64_t storedText);

  // A budget that only notes what a run of fields asks, for a run made
  // apart from the others; Take then adds the run to a budget. Past most
  // characters it raises as a budget would, so that a run that may well be
  // refused stops before its text grows large.
  static TExportBudget Recording(int64_t most);

  // Delimiters and line ends about to be written.
  void Plain(int64_t chars) {
    FUsed += chars;
    if (FRecording) {
      FAhead = std::max(FAhead, FUsed - FAllowed);
      FMost = std::max(FMost, FUsed);
      if (FUsed > FCap) Over();
      return;
    }
    if (FUsed > FAllowed || FUsed > TWorkbookLimits::kMaxExportChars) Over();
  }
  // A cell's field of fieldChars characters about to be written; textChars
  // is the length of its string value, -1 for a value of another kind.
  void Cell(int64_t fieldChars, int64_t textChars) {
    FAllowed += TWorkbookLimits::kCharsPerCell;
    if (textChars > 0) FAllowed += textChars < TWorkbookLimits::kCharsPerRepeatedText ? textChars : TWorkbookLimits::kCharsPerRepeatedText;
    Plain(fieldChars);
  }
  // Adds what a recorded run asked, as if its fields had been counted here
  // one by one; false, with nothing added, when one of them would have gone
  // past this budget.
  bool Take(const TExportBudget& run);
  int64_t Used() const { return FUsed; }
  int64_t Allowed() const { return FAllowed < TWorkbookLimits::kMaxExportChars ? FAllowed : TWorkbookLimits::kMaxExportChars; }

 private:
  [[noreturn]] void Over() const;
  int64_t FAllowed;
  int64_t FUsed = 0;
  // A recording's worst point: how far its characters ran ahead of its
  // allowance, and its most characters.
  bool FRecording = false;
  int64_t FAhead = std::numeric_limits<int64_t>::min();
  int64_t FMost = 0;
  int64_t FCap = 0;
};

}  // namespace kestrow
