/*
 * Small text helpers: replacing no-break spaces with blanks, a 32-bit FNV-1a hash of a text's
 * UTF-8 bytes given as decimal text, an integer maximum, and joining a vector or a string list
 * with a separator through one shared template.
 */
#include "model/TextHelpers.h"

namespace kestrow {

UString FixSpace(UStringView s) {
  UString out(s);
  // The copy keeps its length, since each match becomes exactly one blank.
  for (char16_t& c : out)
    if (c == u'\uC2A0' || c == u'\u00A0') c = u' ';
  return out;
}

UString FNV1aHash(UStringView s) {
  uint32_t hash = 2166136261u;
  // The hash runs over the UTF-8 encoding, not the UTF-16 units.
  for (unsigned char byte : ToUtf8(s)) {
    hash ^= byte;
    hash *= 16777619u;
  }
  return IntToStr(hash);
}

int32_t mymaxint(int32_t a, int32_t b) { return b > a ? b : a; }

namespace {

template <typename List>
UString JoinItems(UStringView separator, const List& list, size_t count,
                  const std::function<UString(const UString&)>& transform) {
  UString out;
  // The separator goes only between items, so zero or one item gives no separator.
  for (size_t i = 0; i < count; ++i) {
    const UString& item = list[static_cast<int>(i)];
    if (i > 0) out.append(separator);
    // An empty transform appends each item unchanged.
    out.append(transform ? transform(item) : item);
  }
  return out;
}

}  // namespace

UString join(UStringView separator, const std::vector<UString>& list,
             const std::function<UString(const UString&)>& transform) {
  return JoinItems(separator, list, list.size(), transform);
}

UString join(UStringView separator, const TStringList& list,
             const std::function<UString(const UString&)>& transform) {
  return JoinItems(separator, list, static_cast<size_t>(list.Count()), transform);
}

}  // namespace kestrow
