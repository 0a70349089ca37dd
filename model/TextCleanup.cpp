#include "model/TextCleanup.h"

namespace kestrow {

namespace {

bool IsTypographic(char16_t c) { return c >= u'\u00B7' && (c == u'\u00B7' || c == u'\u2022' || c == u'\u2018'); }

// The place of the first typographic character, or the size: a long text
// is read a block at a time without a branch per character (most texts
// hold none, and one beyond ASCII would make a branch per character guess
// wrong often).
size_t FirstTypographic(UStringView s) {
  constexpr size_t kBlock = 32;
  const size_t n = s.size();
  size_t first = 0;
  for (; first + kBlock <= n; first += kBlock) {
    bool any = false;
    for (size_t k = 0; k < kBlock; ++k) {
      const char16_t c = s[first + k];
      any |= (c == u'\u00B7') | (c == u'\u2022') | (c == u'\u2018');
    }
    if (any) break;
  }
  while (first < n && !IsTypographic(s[first])) ++first;
  return first;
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
  UString scratch;
  const UStringView chars = s.View(scratch);
  if (FirstTypographic(chars) == s.size()) {
    s.MarkClean();
    return s;
  }
  return CleanText(chars);
}

}  // namespace kestrow
