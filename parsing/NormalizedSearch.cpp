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

namespace {

normalized::TKinds MakeKinds(bool upperFirst) {
  normalized::TKinds out;
  out.pages.assign(256, 0);  // page 0: U+0000-U+00FF
  std::vector<uint8_t> page(256);
  for (uint32_t high = 0; high < 256; ++high) {
    bool any = false;
    for (uint32_t low = 0; low < 256; ++low) {
      const auto c = static_cast<char16_t>(high << 8 | low);
      page[low] = KindOf(upperFirst ? UpperUnit(c) : c);
      any = any || page[low] != normalized::kOther;
    }
    if (high == 0) {
      std::copy(page.begin(), page.end(), out.pages.begin());
    } else if (!any) {
      // The shared page of kOther units, placed last.
      out.pageOf[high] = 0xFFFF;
    } else {
      out.pageOf[high] = static_cast<uint16_t>(out.pages.size() / 256);
      out.pages.insert(out.pages.end(), page.begin(), page.end());
    }
  }
  const auto other = static_cast<uint16_t>(out.pages.size() / 256);
  out.pages.insert(out.pages.end(), 256, normalized::kOther);
  for (uint16_t& at : out.pageOf)
    if (at == 0xFFFF) at = other;
  return out;
}

}  // namespace

const normalized::TKinds& normalized::Kinds(TNormalizing how) {
  static const TKinds value = MakeKinds(false);
  static const TKinds upperFirst = MakeKinds(true);
  return how == TNormalizing::Value ? value : upperFirst;
}

int32_t TNormalizedSearch::UpperCodePoint(int32_t c) { return u_toupper(c); }

TNormalizedSearch::TNormalizedSearch(const std::vector<UString>& words, const std::vector<uint8_t>& tags,
                                     TNormalizing how)
    : how_(how),
      automaton_(words, tags,
                 [&kinds = normalized::Kinds(how), upper = UpperCaseUnits()](char16_t c) -> int32_t {
                   // What the automaton reads of a kept unit: its upper case.
                   // The left-out ones never reach it but for the search of
                   // words anywhere, where they leave it as it is.
                   const uint8_t kind = kinds.Of(c);
                   if (kind == normalized::kBlank || kind == normalized::kDropped) return TKeywordAutomaton::kStays;
                   return upper[c];
                 }) {
  for (size_t k = 0; k < words.size(); ++k)
    if (words[k].empty()) emptyWords_.Set(tags[k]);
}

}  // namespace kestrow
