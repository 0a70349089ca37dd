// A list of texts with attached objects, comma/delimited text, name=value
// lines and line-based text, as the parser, the writers and the settings use
// it. Attached objects are never owned: whoever puts an object in the list
// frees it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/Errors.h"
#include "platform/UString.h"

namespace kestrow {

class Encoding;

// An index outside the list.
struct EStringListError : Exception {
  using Exception::Exception;
};

class TStringList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }

  const UString& operator[](int index) const { return Strings(index); }
  const UString& Strings(int index) const;
  void SetString(int index, UString text);
  void* Objects(int index) const;
  void SetObject(int index, void* object);

  int Add(UString text);
  int AddObject(UString text, void* object);
  void AddStrings(const TStringList& other);
  void Insert(int index, UString text);  // index 0..Count
  void InsertObject(int index, UString text, void* object);
  void Delete(int index);
  void Clear() { items_.clear(); }
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);

  // First index of the text, -1 when absent; letter case is ignored unless
  // CaseSensitive is set.
  int IndexOf(UStringView text) const;

  bool CaseSensitive = false;
  char16_t Delimiter = u',';
  char16_t QuoteChar = u'"';  // 0: no quoting
  // Off: characters up to U+0020 also separate items and are skipped around
  // them on reading, and items containing them are quoted on writing.
  bool StrictDelimiter = false;
  char16_t NameValueSeparator = u'=';
  UString LineBreak = u"\n";

  // Delimited text with Delimiter and QuoteChar. Reading: items are split at
  // the delimiter; an item that starts with the quote character runs to the
  // closing quote, a doubled quote inside standing for one; a delimiter at
  // the very end adds an empty item. Writing: items that hold the quote
  // character, the delimiter (or, not strict, a character up to U+0020) are
  // quoted with inner quotes doubled; a list of one empty item is written as
  // two quote characters.
  UString DelimitedText() const;
  void SetDelimitedText(UStringView text);
  // The same with "," and '"' whatever Delimiter and QuoteChar are
  // (StrictDelimiter still applies).
  UString CommaText() const;
  void SetCommaText(UStringView text);

  // Lines of the form name=value. Names(i) is the text before the first
  // separator (empty when there is none), ValueFromIndex(i) the text after it.
  UString Names(int index) const;
  UString ValueFromIndex(int index) const;
  int IndexOfName(UStringView name) const;
  UString Values(UStringView name) const;
  // An empty value deletes the name's line; a new name is appended.
  void SetValue(UStringView name, UStringView value);

  // Every item followed by LineBreak.
  UString Text() const;
  // Replaces the items by the lines of text, split at CR, LF or CR LF; a
  // line break at the end adds no empty line.
  void SetText(UStringView text);

  // Decoding with the encoding (its own byte-order mark is skipped), then
  // SetText. Saving writes the encoding's preamble and Text() through
  // WriteFileAtomic.
  void LoadFromBytes(const uint8_t* bytes, size_t count, const Encoding& encoding);
  void LoadFromBytes(const std::vector<uint8_t>& bytes, const Encoding& encoding);
  void LoadFromFile(const std::filesystem::path& path, const Encoding& encoding);
  std::vector<uint8_t> SaveToBytes(const Encoding& encoding) const;
  void SaveToFile(const std::filesystem::path& path, const Encoding& encoding) const;

  std::vector<UString> ToVector() const;

 private:
  struct Item {
    UString text;
    void* object = nullptr;
  };
  void Check(int index) const;
  bool Same(UStringView a, UStringView b) const;
  UString Delimited(char16_t delimiter, char16_t quote) const;
  void SetDelimited(UStringView text, char16_t delimiter, char16_t quote);

  std::vector<Item> items_;
};

}  // namespace kestrow
