/*
 * TStringList keeps items_ in a vector, each a text with an opaque object pointer that the list
 * only stores and returns. Every accessor taking one existing index passes it through Check, which
 * throws EStringListError for one outside [0, Count()). Delimited and SetDelimited turn the list
 * into one quoted, delimited line and back. Names, Values and SetValue read each item as name,
 * NameValueSeparator, value. Text and SetText join and split lines with LineBreak, and the load
 * and save methods pass that text through an Encoding. Text comparisons follow CaseSensitive
 * through Same.
 */
#include "platform/StringList.h"

#include "platform/Encoding.h"
#include "platform/Files.h"

namespace kestrow {

namespace {

// Every code unit up to and including the space counts as blank, control characters too: such
// characters force quoting in Delimited and, without StrictDelimiter, end unquoted items and are
// skipped around them.
bool IsBlank(char16_t c) { return c <= u' '; }

}  // namespace

void TStringList::Check(int index) const {
  if (index < 0 || index >= Count())
    throw EStringListError(u"List index out of bounds (" + IntToStr(index) + u")");
}

bool TStringList::Same(UStringView a, UStringView b) const { return CaseSensitive ? a == b : SameText(a, b); }

const UString& TStringList::Strings(int index) const {
  Check(index);
  return items_[static_cast<size_t>(index)].text;
}

void TStringList::SetString(int index, UString text) {
  Check(index);
  items_[static_cast<size_t>(index)].text = std::move(text);
}

void* TStringList::Objects(int index) const {
  Check(index);
  return items_[static_cast<size_t>(index)].object;
}

void TStringList::SetObject(int index, void* object) {
  Check(index);
  items_[static_cast<size_t>(index)].object = object;
}

int TStringList::Add(UString text) { return AddObject(std::move(text), nullptr); }

int TStringList::AddObject(UString text, void* object) {
  items_.push_back(Item{std::move(text), object});
  return Count() - 1;
}

void TStringList::AddStrings(const TStringList& other) {
  // The items are copied before the list is appended to itself, because inserting a vector's own
  // range into it is undefined once it may reallocate.
  if (&other == this) {
    std::vector<Item> copy = items_;
    items_.insert(items_.end(), copy.begin(), copy.end());
    return;
  }
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

void TStringList::Insert(int index, UString text) { InsertObject(index, std::move(text), nullptr); }

void TStringList::InsertObject(int index, UString text, void* object) {
  // Unlike Check, an index equal to Count() is allowed and appends at the end.
  if (index < 0 || index > Count())
    throw EStringListError(u"List index out of bounds (" + IntToStr(index) + u")");
  items_.insert(items_.begin() + index, Item{std::move(text), object});
}

void TStringList::Delete(int index) {
  Check(index);
  items_.erase(items_.begin() + index);
}

void TStringList::Exchange(int index1, int index2) {
  Check(index1);
  Check(index2);
  std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
}

void TStringList::Move(int curIndex, int newIndex) {
  // Equal indexes return before any check, so they never throw, even when out of range.
  if (curIndex == newIndex) return;
  Check(curIndex);
  // Both indexes are checked against the count before the removal. After it, newIndex is at most
  // the new size, so 3 items with Move(0, 2) put the first item last.
  Check(newIndex);
  Item item = std::move(items_[static_cast<size_t>(curIndex)]);
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, std::move(item));
}

int TStringList::IndexOf(UStringView text) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (Same(items_[i].text, text)) return static_cast<int>(i);
  return -1;
}

UString TStringList::Delimited(char16_t delimiter, char16_t quote) const {
  // A single empty item gives two quotes, so it reads back as one item rather than as an empty
  // list. Without a quote character it gives the same empty text as an empty list.
  if (items_.size() == 1 && items_[0].text.empty() && quote != 0) return UString(2, quote);
  UString out;
  for (size_t i = 0; i < items_.size(); ++i) {
    const UString& s = items_[i].text;
    bool needsQuotes = false;
    if (quote != 0) {
      for (char16_t c : s) {
        if (c == quote || c == delimiter || (!StrictDelimiter && IsBlank(c))) {
          needsQuotes = true;
          break;
        }
      }
    }
    if (i > 0) out.push_back(delimiter);
    if (!needsQuotes) {
      out += s;
      continue;
    }
    out.push_back(quote);
    for (char16_t c : s) {
      out.push_back(c);
      // A quote inside an item is doubled, so a"b is written as "a""b".
      if (c == quote) out.push_back(quote);
    }
    out.push_back(quote);
  }
  return out;
}

void TStringList::SetDelimited(UStringView text, char16_t delimiter, char16_t quote) {
  items_.clear();
  const size_t n = text.size();
  size_t p = 0;
  auto skipBlanks = [&] {
    if (!StrictDelimiter)
      while (p < n && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    UString item;
    if (quote != 0 && text[p] == quote) {
      // Quoted: to the closing quote, a doubled quote standing for one. An
      // unterminated item runs to the end of the text.
      ++p;
      while (p < n) {
        if (text[p] == quote) {
          if (p + 1 < n && text[p + 1] == quote) {
            item.push_back(quote);
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item.push_back(text[p++]);
      }
    } else {
      size_t start = p;
      while (p < n && text[p] != delimiter && (StrictDelimiter || !IsBlank(text[p]))) ++p;
      item.assign(text.substr(start, p - start));
    }
    items_.push_back(Item{std::move(item), nullptr});
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      // A delimiter as the very last character adds an empty item, so "a," gives a and an empty
      // item. Two delimiters in a row give an empty item through the unquoted branch.
      if (p + 1 == n) items_.push_back(Item{});
      ++p;
      skipBlanks();
    }
  }
}

UString TStringList::DelimitedText() const { return Delimited(Delimiter, QuoteChar); }
void TStringList::SetDelimitedText(UStringView text) { SetDelimited(text, Delimiter, QuoteChar); }
UString TStringList::CommaText() const { return Delimited(u',', u'"'); }
void TStringList::SetCommaText(UStringView text) { SetDelimited(text, u',', u'"'); }

UString TStringList::Names(int index) const {
  const UString& s = Strings(index);
  // The name ends at the first separator, so for "a=b=c" the name is a and the value is b=c. A
  // text without a separator has an empty name and an empty value.
  size_t p = s.find(NameValueSeparator);
  return p == UString::npos ? UString() : s.substr(0, p);
}

UString TStringList::ValueFromIndex(int index) const {
  const UString& s = Strings(index);
  size_t p = s.find(NameValueSeparator);
  return p == UString::npos ? UString() : s.substr(p + 1);
}

int TStringList::IndexOfName(UStringView name) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    const UString& s = items_[i].text;
    size_t p = s.find(NameValueSeparator);
    if (p != UString::npos && Same(UStringView(s).substr(0, p), name)) return static_cast<int>(i);
  }
  return -1;
}

UString TStringList::Values(UStringView name) const {
  int i = IndexOfName(name);
  return i < 0 ? UString() : ValueFromIndex(i);
}

void TStringList::SetValue(UStringView name, UStringView value) {
  int i = IndexOfName(name);
  // An empty value removes the entry instead of storing "name=".
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  UString line(name);
  line.push_back(NameValueSeparator);
  line += value;
  if (i < 0)
    Add(std::move(line));
  else
    SetString(i, std::move(line));
}

UString TStringList::Text() const {
  size_t total = 0;
  // The total is counted first so the result is allocated once. Every item, the last one too, is
  // followed by LineBreak.
  for (const Item& item : items_) total += item.text.size() + LineBreak.size();
  UString out;
  out.reserve(total);
  for (const Item& item : items_) {
    out += item.text;
    out += LineBreak;
  }
  return out;
}

void TStringList::SetText(UStringView text) {
  std::vector<UString> lines;
  // The lines are split before items_ is cleared, so text may view one of this list's own strings.
  SplitLinesInto(text, lines);
  items_.clear();
  items_.reserve(lines.size());
  for (UString& line : lines) items_.push_back(Item{std::move(line), nullptr});
}

std::vector<UString> TStringList::ToVector() const {
  std::vector<UString> out;
  out.reserve(items_.size());
  for (const Item& item : items_) out.push_back(item.text);
  return out;
}

void TStringList::LoadFromBytes(const uint8_t* bytes, size_t count, const Encoding& encoding) {
  SetText(encoding.Decode(bytes, count));
}

void TStringList::LoadFromBytes(const std::vector<uint8_t>& bytes, const Encoding& encoding) {
  LoadFromBytes(bytes.data(), bytes.size(), encoding);
}

void TStringList::LoadFromFile(const std::filesystem::path& path, const Encoding& encoding) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  LoadFromBytes(bytes, encoding);
}

std::vector<uint8_t> TStringList::SaveToBytes(const Encoding& encoding) const {
  // The encoding's preamble comes before the encoded text.
  std::vector<uint8_t> out = encoding.Preamble();
  std::vector<uint8_t> body = encoding.Encode(Text());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void TStringList::SaveToFile(const std::filesystem::path& path, const Encoding& encoding) const {
  WriteFileAtomic(path, SaveToBytes(encoding));
}

}  // namespace kestrow
