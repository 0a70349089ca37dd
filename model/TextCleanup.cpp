#include "model/TextCleanup.h"

namespace kestrow {

namespace {

bool IsTypographic(char16_t c) { return c >= u'\u00B7' && (c == u'\u00B7' || c == u'\u2022' || c == u'\u2018'); }

void CleanInPlace(UString& s, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i) {
    char16_t& c = s[i];
    if (c == u'\u00B7' || c == u'\u2022')
      c = u'-';
    else if (c == u'\u2018')
      c = u'\'';
  }
}

}  // namespace

UString CleanupText(UStringView s) {
  UString out(s);
  CleanInPlace(out);
  return out;
}

void AssignCleanText(UString& to, UStringView s) {
  // The text is searched before it is copied: most have nothing to clean.
  size_t first = 0;
  while (first < s.size() && !IsTypographic(s[first])) ++first;
  const bool clean = first == s.size();
  to.assign(s);
  if (!clean) CleanInPlace(to, first);
}

namespace {

size_t FirstTypographic(UStringView s) {
  size_t first = 0;
  while (first < s.size() && !IsTypographic(s[first])) ++first;
  return first;
}

}  // namespace

TText CleanText(UStringView s) {
  const size_t first = FirstTypographic(s);
  TText text;
  if (first == s.size()) {
    text = TText(s);
  } else {
    UString cleaned(s);
    CleanInPlace(cleaned, first);
    text = TText(cleaned);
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
    UString cleaned(s);
    CleanInPlace(cleaned, first);
    text = arena.Make(cleaned);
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
