// A small INI file held in memory and written back as a whole.
//
// Sections and keys are found ignoring letter case and keep the spelling they
// were first written with. Values are kept exactly as written (no trimming),
// booleans are stored as "1" and "0". UpdateFile replaces the file on disk
// atomically: the new text goes to a temporary file beside it, which is then
// renamed over the old one, so a failed write never leaves a half-written or
// empty settings file behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/KeyedHash.h"
#include "platform/UString.h"

namespace kestrow {

// A file could not be read; the text names the file and the reason.
struct EFileReadError : Exception {
  using Exception::Exception;
};

// A file could not be written; the file on disk is unchanged.
struct EFileWriteError : Exception {
  using Exception::Exception;
};

class TIniFile {
 public:
  // Settings files are small; anything larger is not one of ours and is
  // refused rather than read into memory.
  static constexpr uint64_t kMaxFileSize = 1024 * 1024;

  // Loads FileName; a missing file gives an empty object. Throws
  // EFileReadError when the file exists but cannot be read or is too large.
  explicit TIniFile(UString FileName);

  const UString& FileName() const { return FFileName; }

  // Replaces the contents with those of an INI text (UTF-8, BOM allowed).
  void SetText(std::string_view bytes);

  UString ReadString(UStringView Section, UStringView Ident, UStringView Default) const;
  // Decimal integers; anything else (or a value out of range) gives Default.
  int32_t ReadInteger(UStringView Section, UStringView Ident, int32_t Default) const;
  // An integer value other than 0 is true; a value that is no integer gives Default.
  bool ReadBool(UStringView Section, UStringView Ident, bool Default) const;
  // A decimal number with "." (an exponent allowed); anything else gives Default.
  double ReadFloat(UStringView Section, UStringView Ident, double Default) const;

  void WriteString(UStringView Section, UStringView Ident, UStringView Value);
  void WriteInteger(UStringView Section, UStringView Ident, int32_t Value);
  void WriteBool(UStringView Section, UStringView Ident, bool Value);
  // Shortest text that reads back as the same double; non-finite values are
  // not numbers a setting can hold and are written as "0".
  void WriteFloat(UStringView Section, UStringView Ident, double Value);

  bool SectionExists(UStringView Section) const;
  bool ValueExists(UStringView Section, UStringView Ident) const;
  void DeleteKey(UStringView Section, UStringView Ident);
  void EraseSection(UStringView Section);
  std::vector<UString> ReadSection(UStringView Section) const;  // key names, in file order

  // The file's text as UpdateFile writes it (UTF-8, LF line ends).
  std::string Text() const;
  // Replaces the file on disk with the contents in memory; throws
  // EFileWriteError and keeps the old file when that fails.
  void UpdateFile() const;

 private:
  struct Entry {
    UString Key;
    UString Value;
  };
  struct Section {
    UString Name;
    std::vector<Entry> Entries;
    TTextMap<size_t> Index;  // folded key -> entry
  };

  const Section* FindSection(UStringView Name) const;
  Section* FindSection(UStringView Name);
  Section& AddSection(UStringView Name);
  const Entry* FindEntry(UStringView SectionName, UStringView Ident) const;

  UString FFileName;
  std::vector<Section> FSections;
  TTextMap<size_t> FSectionIndex;  // folded name -> section
};

}  // namespace kestrow
