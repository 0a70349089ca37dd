#include "model/TextCleanup.h"

#include <cstring>

#include "platform/CharScan.h"
#include "platform/Latin1.h"

namespace kestrow {

namespace {

// The typographic characters that cleaning replaces, and what each becomes.
constexpr char16_t kTypographic[] = {u'\u00B7', u'\u2022', u'\u2018'};
constexpr char16_t kTypographicPlain[] = {u'-', u'-', u'\''};

// The place of the first typographic character, or the size: most texts
// hold none, and a long one is searched 16 bytes at a time.
size_t FirstTypographic(UStringView s) {
  return FindAnyOf(s.data(), s.size(), 0, kTypographic);
}

char16_t CleanChar(char16_t c) {
  return c == u'\u00B7' || c == u'\u2022' ? u'-' : c == u'\u2018' ? u'\'' : c;
}

// CleanChar of chars[from, size), eight at a time where the machine can.
void CleanCharsInPlace(char16_t* chars, size_t size, size_t from) {
  ReplaceEachOf(chars + from, size - from, kTypographic, kTypographicPlain);
}

void CleanInPlace(UString& s, size_t from = 0) { CleanCharsInPlace(s.data(), s.size(), from); }

// CleanChar as a type of its own, so that a text mapped with it makes no
// call per character.
struct CleanCharMap {
  char16_t operator()(char16_t c) const { return CleanChar(c); }
};

// Whether the clean text of s takes a byte a character: its characters
// beyond 8 bits, if any, are all marks that become ASCII.
bool CleanFitsLatin1(UStringView s) {
  const size_t n = s.size();
  for (size_t i = FindInRange(s.data(), n, 0, u'\u0100', u'\uFFFF'); i < n;
       i = FindInRange(s.data(), n, i + 1, u'\u0100', u'\uFFFF'))
    if (s[i] != u'\u2022' && s[i] != u'\u2018') return false;
  return true;
}

// CleanText of s, whose first typographic character stands at first, made
// by make (a text of s's characters): a text that keeps its width is made
// as a copy and cleaned where it lies, sixteen bytes at a time; one that
// narrows is mapped a character at a time.
template <class Make, class MakeMapped>
TText MadeClean(UStringView s, size_t first, Make make, MakeMapped makeMapped) {
  if (!CleanFitsLatin1(s)) {
    TText text = make(s);
    CleanCharsInPlace(text.WideRoom(), s.size(), first);
    return text;
  }
  if (FitsLatin1(s)) {
    // U+00B7 is the one typographic character of 8 bits.
    TText text = make(s);
    ReplaceEvery(reinterpret_cast<char*>(text.NarrowRoom()), s.size(), '\xB7', '-');
    return text;
  }
  return makeMapped(s);
}

}  // namespace

void CleanTextInPlace(char16_t* chars, size_t size) {
  CleanCharsInPlace(chars, size, FirstTypographic(UStringView(chars, size)));
}

UString CleanupText(UStringView s) {
  UString out(s);
  CleanInPlace(out);
  return out;
}

void AssignCleanText(UString& to, UStringView s) {
  // The text is searched before it is copied: most have nothing to clean.
  const size_t first = FirstTypographic(s);
  const bool clean = first == s.size();
  to.assign(s);
  if (!clean) CleanInPlace(to, first);
}


TText CleanText(UStringView s) {
  const size_t first = FirstTypographic(s);
  TText text;
  if (first == s.size()) {
    text = TText(s);
  } else {
    text = MadeClean(
        s, first, [](UStringView chars) { return TText(chars); },
        [](UStringView chars) { return TText::Mapped(chars, CleanCharMap()); });
  }
  text.MarkClean();
  return text;
}

TText CleanText(TTextArena& arena, UStringView s) {
  const size_t first = FirstTypographic(s);
  TText text;
  if (first == s.size()) {
    text = arena.Make(s);
  } else {
    text = MadeClean(
        s, first, [&](UStringView chars) { return arena.Make(chars); },
        [&](UStringView chars) { return arena.MakeMapped(chars, CleanCharMap()); });
  }
  text.MarkClean();
  return text;
}

TText CleanText(const TText& s) {
  if (s.KnownClean()) return s;
  // Of the 8-bit characters only U+00B7 changes: such a text is searched
  // where it lies, not widened first.
  const std::string_view narrow = s.Latin1();
  if (!narrow.empty() && std::memchr(narrow.data(), 0xB7, narrow.size()) == nullptr) {
    s.MarkClean();
    return s;
  }
  UString scratch;
  const UStringView chars = s.View(scratch);
  if (FirstTypographic(chars) == s.size()) {
    s.MarkClean();
    return s;
  }
  return CleanText(chars);
}

}  // namespace kestrow
