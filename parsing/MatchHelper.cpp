#include "parsing/MatchHelper.h"

#include <memory>
#include <unordered_map>

#include "parsing/TextLists.h"

namespace kestrow {

namespace {

// Characters that never take part in a comparison of values.
constexpr char16_t kIgnored[] = u"():/$\u20AC\u00A3\u00A5\u00C2\u2122\u00AE*&\\|.=-#'`";

bool IsIgnored(char16_t c) {
  for (const char16_t* p = kIgnored; *p; ++p)
    if (*p == c) return true;
  return false;
}

std::vector<UString> BuildWords(UStringView words) {
  UString text = UpperCase(words);
  UString packed;
  packed.reserve(text.size());
  for (char16_t c : text)
    if (c != u' ' && c != u'.') packed.push_back(c);
  return SplitCommaText(packed);
}

// Vocabularies are fixed texts of the program, so their parsed form is kept.
// The cache is bounded in case a caller builds lists on the fly.
using WordCache = std::unordered_map<UString, std::unique_ptr<std::vector<UString>>>;

WordCache& Cache() {
  static WordCache cache;
  return cache;
}

bool MatchWord(const UString& word, const UString& value, bool exact, bool startsWith) {
  if (exact) return word == value;
  if (word.empty()) return false;
  size_t p = value.find(word);
  if (p == UString::npos) return false;
  return !startsWith || p == 0;
}

}  // namespace

bool ContainsName(const std::vector<UString>& list, UStringView text) {
  for (const UString& s : list)
    if (SameText(s, text)) return true;
  return false;
}

UString TMatchHelper::NormalizeValue(UStringView value) {
  UString v;
  v.reserve(value.size());
  for (char16_t c : value)
    if (!IsIgnored(c)) v.push_back(c);
  if (v.size() > 5) v = ReplaceAllText(v, u"payment s", u"payment_s");
  UString packed;
  packed.reserve(v.size());
  for (char16_t c : v)
    if (c != u' ') packed.push_back(c);
  return UpperCase(packed);
}

const std::vector<UString>& TMatchHelper::NormalizedWords(UStringView words) {
  WordCache& cache = Cache();
  UString key(words);
  auto it = cache.find(key);
  if (it != cache.end()) return *it->second;
  if (cache.size() >= 4096) cache.clear();
  auto list = std::make_unique<std::vector<UString>>(BuildWords(words));
  return *cache.emplace(std::move(key), std::move(list)).first->second;
}

bool TMatchHelper::Match(UStringView value, UStringView words, bool exact, bool startsWith,
                         UStringView extra) {
  const UString v = NormalizeValue(value);
  const std::vector<UString>& list = NormalizedWords(words);
  for (const UString& w : list)
    if (MatchWord(w, v, exact, startsWith)) return true;
  if (!extra.empty()) {
    UString e = UpperCase(extra);
    if (!ContainsName(list, e) && MatchWord(e, v, exact, startsWith)) return true;
  }
  return false;
}

int TMatchHelper::MatchList(const std::vector<UString>& names, UStringView words, bool exact,
                            bool startsWith, UStringView extra, std::vector<UString>* exclude,
                            UStringView negativeWords, bool negativeStartsWith, bool dryRun) {
  int result = -1;
  UString matched;
  for (size_t i = 0; i < names.size(); ++i) {
    UString name = UpperCaseAscii(UpperCase(names[i]));
    if (exclude && ContainsName(*exclude, name)) continue;
    if (!negativeWords.empty() && Match(name, negativeWords, false, negativeStartsWith)) continue;
    UString tested = name;
    int hash = Pos(u"#", name);
    int32_t number = 0;
    if (hash > 0 && TryStrToInt(CopyFrom(name, hash + 1), number))
      tested = Trim(Copy(name, 1, hash - 1));
    if (result < 0 && Match(tested, words, exact, startsWith, extra)) {
      result = static_cast<int>(i);
      matched = name;
    }
  }
  if (result >= 0 && exclude && !matched.empty() && !dryRun) exclude->push_back(matched);
  return result;
}

}  // namespace kestrow
