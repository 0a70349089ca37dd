#include "model/TextCleanup.h"

#include <cstring>

#include "model/CharScan.h"

namespace kestrow {

namespace {

// The place of the first typographic character, or the size: most texts
// hold none, and a long one is searched 16 bytes at a time.
size_t FirstTypographic(UStringView s) {
  static constexpr char16_t kTypographic[] = {u'\u00B7', u'\u2022', u'\u2018'};
  return FindAnyOf(s.data(), s.size(), 0, kTypographic);
}

char16_t CleanChar(char16_t c) {
  return c == u'\u00B7' || c == u'\u2022' ? u'-' : c == u'\u2018' ? u'\'' : c;
}

void CleanInPlace(UString& s, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i) s[i] = CleanChar(s[i]);
}

}  // namespace

void CleanTextInPlace(char16_t* chars, size_t size) {
  const size_t first = FirstTypographic(UStringView(chars, size));
  for (size_t i = first; i < size; ++i) chars[i] = CleanChar(chars[i]);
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
    // Made cleaned in one step: a long text is not copied first.
    text = TText::Mapped(s, CleanChar);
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
    text = arena.MakeMapped(s, CleanChar);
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
