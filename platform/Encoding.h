// Text encodings for reading statements and writing IIF and text exports.
//
// UTF-8 and UTF-16 are our own code; every other code page goes through the
// C library's iconv. Single-byte code pages are turned into 256-entry tables
// once per process, multi-byte ones keep one cached iconv handle each.
// Decoding never fails: bytes that are invalid or undefined in the code page
// become U+FFFD. Encoding writes "?" for a character the code page lacks,
// or, in a page that holds combining marks (Hebrew 1255, Vietnamese 1258,
// ...), a letter it has followed by the marks that the character
// decomposes into, where the page has all of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Errors.h"
#include "platform/LineStore.h"
#include "platform/UString.h"

namespace kestrow {

class Encoding {
 public:
  // UTF-8 with byte-order mark, the encoding used where none is chosen.
  Encoding() : Encoding(Kind::Utf8, 65001, true) {}

  static Encoding UTF8();       // writes the byte-order mark EF BB BF, skips it on reading
  static Encoding UTF8NoBOM();  // writes none, skips none
  static Encoding Unicode();    // UTF-16 little-endian with FF FE
  static Encoding BigEndianUnicode();  // UTF-16 big-endian with FE FF
  // The machine's ANSI code page, by its number (see AnsiCodePageOfLocale):
  // Windows-1252 for a number that names no page writing ASCII as it is.
  static Encoding ANSI(int codePage);
  // Windows code page numbers: 1250-1258, 874, 932, 936, 949, 950, 437,
  // 850..., 10000 (Mac Roman), 20127 (ASCII), 28591-28605 (ISO 8859), 65001
  // (UTF-8 without mark), 1200/1201 (UTF-16), 12000/12001 (UTF-32) and the
  // others iconv knows. Raises Exception for a code page without converter.
  static Encoding FromCodePage(int codePage);
  static bool TryFromCodePage(int codePage, Encoding& encoding);

  int CodePage() const { return codePage_; }
  // Whether TAB, CR, LF and printable ASCII are each written as their own
  // byte and read back from it: true for UTF-8 and the Windows and ISO
  // code pages, false for UTF-16 or EBCDIC.
  bool WritesAsciiAsIs() const;
  // Whether each character is written by itself, whatever stands around it
  // (UTF-8, UTF-16, the single-byte code pages, and the double-byte ANSI
  // pages 932, 936, 949 and 950, which keep no shift state): a text is then
  // written as its characters' bytes one after another.
  bool EncodesCharactersAlone() const {
    return kind_ != Kind::CodePage || SingleByte() || codePage_ == 932 || codePage_ == 936 || codePage_ == 949 ||
           codePage_ == 950;
  }
  // Whether it is a code page of one byte a character (which may still
  // write a character it lacks as a letter and combining marks).
  bool SingleByteCodePage() const { return kind_ == Kind::CodePage && SingleByte(); }
  // The byte-order mark written before text; empty for code pages.
  std::vector<uint8_t> Preamble() const;

  // Skips this encoding's own preamble when the bytes start with it.
  UString Decode(const uint8_t* bytes, size_t count) const;
  // Decodes bytes into the lines of the text, split at CR, LF or CR LF as a
  // string list splits its text (no empty line after a final break),
  // appended to lines. The text is decoded a slice at a time, each ending
  // at a line feed, so it is never held whole besides its lines.
  void DecodeLines(const uint8_t* bytes, size_t count, std::vector<UString>& lines) const;
  // The same into a line store.
  void DecodeLines(const uint8_t* bytes, size_t count, TLineStore& lines) const;

  // DecodeLines into a store for a text handed in pieces (see below).
  class LineDecoder;
  UString Decode(const std::vector<uint8_t>& bytes) const { return Decode(bytes.data(), bytes.size()); }
  // The bytes of the text, without preamble.
  std::vector<uint8_t> Encode(UStringView text) const;
  // The same, appended to out (which keeps its room from one call to the next).
  void EncodeAppend(UStringView text, std::vector<uint8_t>& out) const;

  bool operator==(const Encoding& other) const {
    return codePage_ == other.codePage_ && bom_ == other.bom_;
  }

  struct CodePageData;  // converter state shared by all copies

 private:
  enum class Kind { Utf8, Utf16LE, Utf16BE, CodePage };
  // Hands the decoded text to take a slice at a time, each slice ending
  // after a line feed (or at the end).
  template <class Take>
  void DecodeSlices(const uint8_t* bytes, size_t count, Take&& take) const;

  // DecodeLines into a store, without making room first.
  void DecodeLinesInto(const uint8_t* bytes, size_t count, TLineStore& lines) const;
  // Writes decoded text straight into the lines of a store (see Encoding.cpp).
  class LineWriter;
  // Whether a LineWriter reads this encoding: UTF-8, UTF-16, and the
  // single-byte pages that read ASCII as it is and no other byte as a
  // line break. Their table, or null for UTF-8 and UTF-16.
  bool WritesLines(const std::array<char16_t, 256>*& table) const;
  bool SingleByte() const;
  size_t UnitSize() const { return kind_ == Kind::Utf16LE || kind_ == Kind::Utf16BE ? 2 : 1; }
  bool IsLineFeed(const uint8_t* unit) const {
    if (kind_ == Kind::Utf16LE) return unit[0] == 0x0A && unit[1] == 0;
    if (kind_ == Kind::Utf16BE) return unit[0] == 0 && unit[1] == 0x0A;
    return unit[0] == 0x0A;
  }

  Encoding(Kind kind, int codePage, bool bom, std::shared_ptr<CodePageData> data = nullptr)
      : kind_(kind), codePage_(codePage), bom_(bom), data_(std::move(data)) {}

  Kind kind_;
  int codePage_;
  bool bom_;
  std::shared_ptr<CodePageData> data_;
};

// DecodeLines into a store for a text handed in pieces (as a file is
// read): the lines are those of the whole text, while only the piece and
// the end of a line not yet complete are held. In UTF-8, UTF-16 and the
// single-byte pages, even that end is decoded into the store as it comes:
// only a sequence a piece cut short is held.
class Encoding::LineDecoder {
 public:
  // sizeHint: the bytes expected, to make room for the lines once.
  LineDecoder(const Encoding& encoding, TLineStore& lines, uint64_t sizeHint);
  ~LineDecoder();
  LineDecoder(const LineDecoder&) = delete;
  LineDecoder& operator=(const LineDecoder&) = delete;
  void Feed(const uint8_t* bytes, size_t count);
  // The rest, after the last piece.
  void Finish();

 private:
  // Decodes bytes (the next of the text) into the lines.
  void DecodeFrom(const uint8_t* bytes, size_t count);
  // Decodes the first count bytes held, and drops them.
  void Decode(size_t count);
  // Keeps bytes after those held.
  void Hold(const uint8_t* bytes, size_t count);
  // With a writer: the text's start, once its mark can be told.
  void Begin();
  // With a writer: decodes the next bytes of the text (after the mark).
  void Write(const uint8_t* bytes, size_t count);
  Encoding encoding_;
  TLineStore& lines_;
  bool started_ = false;
  uint64_t sizeHint_;
  std::vector<uint8_t> pending_;  // bytes not decoded yet: no line feed among the first `scanned_`
  size_t scanned_ = 0;
  // For an encoding a LineWriter reads: a line not yet ended is written
  // into the store as it comes, so that only a sequence not yet complete is
  // held; the text's first bytes wait in pending_ until they show whether
  // the text starts with the encoding's mark.
  std::unique_ptr<LineWriter> writer_;
  uint64_t fed_ = 0;  // bytes handed to the writer
};

}  // namespace kestrow
