// The IIF writer: transactions as the tab-separated lines that desktop
// accounting software imports, appended as texts to a list the caller owns,
// or as the bytes of the file through IIFFileWriter. Both run the same block
// code and keep no state between transactions.
#pragma once

#include <cstdint>
#include <vector>

#include "model/StatementSet.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/UString.h"

namespace kestrow {

// Layout kinds. The converter always writes the general-ledger layout.
inline constexpr uint8_t IIFGeneralLedger = 0;
inline constexpr uint8_t IIFBill = 1;
inline constexpr uint8_t IIFCashSale = 2;

// Month, day and year with literal slashes, whatever the date separator.
inline constexpr char16_t IIFDateFormat[] = u"MM\"/\"DD\"/\"YYYY";
inline constexpr char16_t IIFAmountFormat[] = u"0.00;-0.00";
inline constexpr char16_t IIFBankAccount[] = u"Bank";
inline constexpr char16_t IIFIncomeAccount[] = u"Income";
inline constexpr char16_t IIFExpenseAccount[] = u"Expenses";

// Appends the three header lines of the layout; nothing for an unknown kind.
void IIFTransactionsHeader(TStringList& lines, uint8_t kind);

// Appends the block of one transaction: a TRNS line, its SPL lines and
// "ENDTRNS". A split part alone appends nothing; it is written inside its
// parent's block, one SPL line per part, and when the parts as written don't
// add up to the parent's amount one more SPL line carries the cents left
// over, so that every block sums to zero. Amounts and dates are formatted
// with fs (see IIFFormatSettings).
void IIFTransactionsAdd(TStringList& lines, const TParsedTransaction& T, uint8_t kind, const FormatSettings& fs);

// The same lines as bytes of an IIF file: the machine's ANSI code page ("?"
// for a character it lacks, as Encoding::Encode writes it), each line
// ended by a line feed. The bytes collect in one buffer that goes to the sink
// whenever it holds a chunk, so a file of any length needs no more memory
// than a chunk and one block.
class IIFFileWriter {
 public:
  static constexpr size_t kChunk = 64 * 1024;
  // ansi: the code page the file is written in; raises Exception for one
  // that does not write ASCII as it is.
  IIFFileWriter(ByteSink& sink, const Encoding& ansi, size_t chunk = kChunk);
  ~IIFFileWriter();
  IIFFileWriter(const IIFFileWriter&) = delete;
  IIFFileWriter& operator=(const IIFFileWriter&) = delete;

  // As IIFTransactionsHeader and IIFTransactionsAdd. When Add raises,
  // nothing of the block has been written.
  void Header(uint8_t kind);
  void Add(const TParsedTransaction& T, uint8_t kind, const FormatSettings& fs);
  // Hands what is left to the sink; the end of every file.
  void Flush();

 private:
  class Lines;
  // Where the next n bytes go.
  uint8_t* Room(size_t n) {
    if (buffer_.size() - used_ < n) Grow(n);
    return buffer_.data() + used_;
  }
  void Grow(size_t n);
  void EncodePending();
  ByteSink& sink_;
  size_t chunk_;
  Encoding ansi_;
  std::vector<uint8_t> buffer_;  // bytes [0, used_) wait for the sink
  size_t used_ = 0;
  UString pending_;      // characters beyond ASCII waiting for the code page
  std::vector<uint8_t> encoded_;  // their bytes, on their way to the buffer
  UString textScratch_;  // a text's characters while its cell is made
  // The texts of cells of a chunk or more of printable ASCII, held a byte a
  // character: their bytes go to the sink straight from the text, in their
  // place before buffer_[at], once their block is complete, instead of
  // being copied into the buffer (a long memo would grow it to the whole
  // block).
  // A long text of other characters goes the same way, made into the
  // cell's bytes a chunk at a time as it is sent (clean as for the cell).
  struct LongCell {
    size_t at;
    TText text;
    bool plain = true;
    bool clean = false;
    // Instead of text, characters that outlast the block (an account's
    // name): sent from where they are, never copied into the buffer.
    UStringView chars = {};
  };
  // Sends a long cell's text as a cell of it is written (see LongCell).
  void SendCellText(const TText& text, bool clean);
  // The same for narrowSize bytes at narrow (a character each) or, with none, chars.
  void SendCellChars(const uint8_t* narrow, size_t narrowSize, UStringView chars, bool clean);
  // The same for a code page that writes each character by itself, through
  // charBytes_, and for any other, run by run. Char: uint8_t for a text held a byte a character, else char16_t.
  template <class Char>
  void SendChars(const Char* chars, size_t n, bool clean);
  template <class Char>
  void SendRuns(const Char* chars, size_t n, bool clean);
  // Makes room in charBytes_ for characters below size, and writes its
  // ASCII entries for a cell cleaned or not.
  void PrepareCharBytes(size_t size, bool clean);
  std::vector<LongCell> longCells_;
  // The bytes each character of a long text writes in the cell, by the
  // character: an entry with kCharReady holds their count (up to three) at
  // kCharCountShift and the bytes themselves from its lowest byte on.
  // Without it (0), the character is written by itself: CR, which takes
  // an LF after it, a surrogate half, a character written in more bytes,
  // or one not met yet (whose entry is made when it is). Entries beyond
  // ASCII are made when a long text first meets their character.
  static constexpr uint32_t kCharReady = uint32_t{1} << 31;
  static constexpr int kCharCountShift = 24;
  std::vector<uint32_t> charBytes_;
  // For a code page of one byte a character: that byte, for the
  // characters that write one byte in a cell (0 for any other, as yet).
  std::vector<uint8_t> charByte_;
  bool highAsIs_ = false;  // the page writes U+00A0-U+00FF as their own bytes
};

// A copy of fs with "." as decimal and "/" as date separator, the settings an
// IIF file is written with whatever the machine's locale.
FormatSettings IIFFormatSettings(FormatSettings fs);

// The text in double quotes (inner quotes are kept as they are).
UString IIFQuote(UStringView text);
// "[" and "]" become "-".
UString IIFClean(UStringView text);
// The text made safe as one cell: TABs removed, every line break (CR, LF or
// CR LF) turned into one blank and so is every other control character
// (U+0000-U+001F, U+007F), so that no value can split a line or a cell.
UString IIFWrap(UStringView text);
// Joins the cells with single TABs (each cell through IIFWrap) and appends the line.
void AddRowtoIIFLine(const std::vector<UString>& cells, TStringList& lines);

}  // namespace kestrow
