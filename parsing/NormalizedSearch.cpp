#include "parsing/NormalizedSearch.h"

#include <array>

#include <unicode/uchar.h>

#include "parsing/MatchHelper.h"

namespace kestrow {

namespace {

// The upper case of a unit as UpperCase maps a text that is not all ASCII
// (a surrogate is its own).
char16_t UpperUnit(char16_t c) { return UpperCaseUnits()[c]; }

uint8_t KindOf(char16_t c) {
  static constexpr char16_t kPayment[] = u"PAYMENT";
  if (TMatchHelper::IsIgnored(c)) return normalized::kDropped;
  if (c == u' ') return normalized::kBlank;
  const char16_t upper = UpperUnit(c);
  if (upper == u'S') return normalized::kS;
  if (c < 128)
    for (uint8_t k = 0; k < 7; ++k)
      if (upper == kPayment[k]) return static_cast<uint8_t>(k + 1);
  return normalized::kOther;
}

}  // namespace

const uint8_t* normalized::Kinds(TNormalizing how) {
  static const std::vector<uint8_t> value = [] {
    std::vector<uint8_t> out(0x10000);
    for (uint32_t c = 0; c < 0x10000; ++c) out[c] = KindOf(static_cast<char16_t>(c));
    return out;
  }();
  static const std::vector<uint8_t> upperFirst = [] {
    std::vector<uint8_t> out(0x10000);
    for (uint32_t c = 0; c < 0x10000; ++c) out[c] = KindOf(UpperUnit(static_cast<char16_t>(c)));
    return out;
  }();
  return how == TNormalizing::Value ? value.data() : upperFirst.data();
}

char16_t TNormalizedSearch::UpperUnit(char16_t c) { return UpperCaseUnits()[c]; }
int32_t TNormalizedSearch::UpperCodePoint(int32_t c) { return u_toupper(c); }

TNormalizedSearch::TNormalizedSearch(const std::vector<UString>& words, const std::vector<uint8_t>& tags,
                                     TNormalizing how)
    : how_(how),
      automaton_(words, tags, [how](char16_t c) -> int32_t {
        // What the automaton reads of a kept unit: its upper case. The
        // left-out ones never reach it but for the search of words
        // anywhere, where they leave it as it is.
        const uint8_t kind = normalized::Kinds(how)[c];
        if (kind == normalized::kBlank || kind == normalized::kDropped) return TKeywordAutomaton::kStays;
        return UpperUnit(c);
      }) {
  for (size_t k = 0; k < words.size(); ++k)
    if (words[k].empty()) emptyWords_.Set(tags[k]);
}

}  // namespace kestrow
