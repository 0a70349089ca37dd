// The pieces of the pull reader's fast lane: markup of the plainest shape
// scanned in place in the reader's buffer (TXmlReader::FlatWindow), for
// long runs of small elements such as the rows and cells of a sheet.
//
// A caller composes its elements from these steps and, once all of them
// scanned, moves the reader past them (TXmlReader::TakeFlat). The steps
// take only what Read would read the same way and what leaves the reader
// as Read would leave it: element names without prefixes, no namespace
// declarations, no references or escapes in values and kept text, no
// carriage returns in kept text, no comments, CDATA sections or processing
// instructions. Whatever a caller takes must close every element it opens.
// Every step answers false for anything else, and for markup the window
// cuts; the caller then leaves it all to Read. The steps that look right
// here (StartTag, BareStartTag, EndTag) take nothing when they answer
// false, so a caller may try one shape after another; after the others
// the scanner then stands anywhere. The window's last character is followed by a NUL, which no name,
// value or kept text of the lane holds, so the scans need no bounds test
// per character.
#pragma once

#include "platform/UString.h"
#include "workbook/io/xml/XmlReader.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrow {

namespace xmlflat {
using TStops = std::array<bool, 128>;
// Each table also stops at NUL, the character past the window's last one.
constexpr TStops StopTable(std::u16string_view stops) {
  TStops table{};
  table[0] = true;
  for (char16_t c : stops) table[c] = true;
  return table;
}
// What ends an attribute name (a prefix's colon does not), a value taken
// as it is, and kept text.
inline constexpr TStops kNameStops = StopTable(u" \t\n\r/=><\"'");
inline constexpr TStops kValueStops = StopTable(u"&_\"'");
inline constexpr TStops kTextStops = StopTable(u"<&_\r");
}  // namespace xmlflat

class TXmlFlatScanner {
 public:
  // More attributes than the reader keeps in place are left to it.
  static constexpr int kMaxAttributes = 11;
  static constexpr ptrdiff_t kMaxName = 64;
  // A view made here, not of a literal at each use: the length of a
  // char16_t literal is otherwise counted at run time, a loop per attribute.
  static constexpr std::u16string_view kXmlns = u"xmlns";

  TXmlFlatScanner(const char16_t* start, const char16_t* limit) : p(start), FLimit(limit) {}

  const char16_t* Position() const { return p; }

  // Passes text (which Read passes over too) up to the next "<".
  bool ToTag() {
    while (*p != u'<') {
      if (p >= FLimit) return false;
      ++p;
    }
    return true;
  }

  // Right here: "<" name, and a blank, ">" or "/" after it.
  bool StartTag(std::u16string_view name) {
    if (*p != u'<' || !Same(p + 1, name)) return false;
    const char16_t c = p[1 + name.size()];
    if (!IsXmlSpace(c) && c != u'>' && c != u'/') return false;
    p += 1 + name.size();
    return true;
  }

  // After a start tag's name: its attributes up to ">" or "/>" (empty
  // tells which). sink(name, value) gets each unprefixed attribute in
  // order: those a lookup without a namespace finds (TXmlReader::
  // FindAttribute). A prefixed one is in a namespace of its own and is
  // passed over, though its name still counts for repeats.
  template <class Sink>
  bool Attributes(bool& empty, Sink&& sink) {
    int count = 0;
    // The local names so far: a tag that repeats one (under one prefix or
    // two that may name one namespace) is Read's to judge.
    std::array<std::u16string_view, kMaxAttributes> names;
    for (;;) {
      const char16_t* const before = p;
      while (IsXmlSpace(*p)) ++p;
      if (*p == u'>') {
        ++p;
        empty = false;
        return true;
      }
      if (*p == u'/') {
        if (p[1] != u'>') return false;
        p += 2;
        empty = true;
        return true;
      }
      if (p == before || ++count > kMaxAttributes) return false;
      const char16_t* const nameStart = p;
      const char16_t* local = p;
      while (!Stops(xmlflat::kNameStops, *p)) {
        if (*p == u':') local = p + 1;
        ++p;
      }
      if (local == p || p - nameStart > kMaxName) return false;
      const std::u16string_view localName(local, static_cast<size_t>(p - local));
      // Namespace declarations change what Read answers after them.
      if (localName == kXmlns || (local - nameStart == 6 && Same(nameStart, kXmlns))) return false;
      for (int i = 0; i < count - 1; ++i)
        if (names[static_cast<size_t>(i)] == localName) return false;
      names[static_cast<size_t>(count - 1)] = localName;
      while (IsXmlSpace(*p)) ++p;
      if (*p++ != u'=') return false;
      while (IsXmlSpace(*p)) ++p;
      const char16_t quote = *p;
      if (quote != u'"' && quote != u'\'') return false;
      const char16_t* const valueStart = ++p;
      for (;;) {
        while (!Stops(xmlflat::kValueStops, *p)) ++p;
        if (*p == quote) break;
        if (*p != u'"' && *p != u'\'') return false;  // a reference, an escape or the window's end
        ++p;  // the other quote belongs to the value
      }
      // A prefix is what stands before the last colon; an empty one is none.
      if (local - nameStart <= 1) sink(localName, UStringView(valueStart, static_cast<size_t>(p - valueStart)));
      ++p;
    }
  }

  // Text kept as it is, up to the "<" after it.
  bool Text(UStringView& text) {
    const char16_t* const start = p;
    while (!Stops(xmlflat::kTextStops, *p)) ++p;
    if (*p != u'<') return false;
    text = UStringView(start, static_cast<size_t>(p - start));
    return true;
  }

  // Text that is not kept, up to the "<" after it: only the end of the
  // window stops it.
  bool PassText() {
    while (*p != u'<' && *p != u'\0') ++p;
    return *p == u'<';
  }

  // Right here: "</" name ">".
  bool EndTag(std::u16string_view name) {
    if (p[0] != u'<' || p[1] != u'/' || !Same(p + 2, name) || p[2 + name.size()] != u'>') return false;
    p += name.size() + 3;
    return true;
  }

  // Right here: "<" name ">", a start tag without attributes.
  bool BareStartTag(std::u16string_view name) {
    if (p[0] != u'<' || !Same(p + 1, name) || p[1 + name.size()] != u'>') return false;
    p += name.size() + 2;
    return true;
  }

 private:
  static bool Stops(const xmlflat::TStops& table, char16_t c) { return c < 128 && table[c]; }
  // Compared in order, so a mismatch (the NUL at the latest) stops the
  // comparison before it reads past the window.
  static bool Same(const char16_t* at, std::u16string_view name) {
    for (size_t i = 0; i < name.size(); ++i)
      if (at[i] != name[i]) return false;
    return true;
  }

  const char16_t* p;
  const char16_t* const FLimit;
};

}  // namespace kestrow
