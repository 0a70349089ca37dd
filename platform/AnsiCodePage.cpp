/*
 * Maps a locale name to the Windows ANSI code page of its language. The name is reduced to a
 * language, a script and a region, and its codeset is ignored. Chinese is decided by script, then
 * by region. Every other language is looked up in kLanguages, where a Latin or Cyrillic script can
 * pick a different page. Anything unknown or unparseable gets 1252. The environment functions
 * choose the name from LC_ALL, LC_CTYPE or LANG and pass it through the same path.
 */
#include "platform/AnsiCodePage.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace kestrow {

namespace {

// The page for any language not in kLanguages, and for names whose language part is not all
// letters.
constexpr int kWestern = 1252;

enum class Script { Unknown, Latin, Cyrillic, Simplified, Traditional };

struct Language {
  std::string_view code;  // lower-case ISO 639 code (old codes too: iw, ji, sh, mo)
  int codePage;
  int latin;     // the page when written in Latin letters; 0: codePage
  int cyrillic;  // the page when written in Cyrillic letters; 0: codePage
};

// Languages of the Windows table whose page is not 1252. Languages that
// Windows writes in Unicode only (Hindi, Georgian, Armenian, ...) have no
// ANSI page of their own and, like every language missing here, get 1252.
constexpr Language kLanguages[] = {
    {"ar", 1256, 0, 0}, {"az", 1254, 0, 1251}, {"ba", 1251, 0, 0}, {"be", 1251, 0, 0},
    {"bg", 1251, 0, 0}, {"bs", 1250, 0, 1251}, {"ckb", 1256, 0, 0}, {"cs", 1250, 0, 0},
    {"el", 1253, 0, 0}, {"et", 1257, 0, 0}, {"fa", 1256, 0, 0}, {"he", 1255, 0, 0},
    {"hr", 1250, 0, 0}, {"hu", 1250, 0, 0}, {"iw", 1255, 0, 0}, {"ja", 932, 0, 0},
    {"ji", 1255, 0, 0}, {"kk", 1251, 0, 0}, {"ko", 949, 0, 0}, {"ky", 1251, 0, 0},
    {"lt", 1257, 0, 0}, {"lv", 1257, 0, 0}, {"mk", 1251, 0, 0}, {"mn", 1251, 0, 0},
    {"mo", 1250, 0, 0}, {"pl", 1250, 0, 0}, {"prs", 1256, 0, 0}, {"ro", 1250, 0, 0},
    {"ru", 1251, 0, 0}, {"sah", 1251, 0, 0}, {"sh", 1250, 0, 0}, {"sk", 1250, 0, 0},
    {"sl", 1250, 0, 0}, {"sq", 1250, 0, 0}, {"sr", 1251, 1250, 0}, {"tg", 1251, 0, 0},
    {"th", 874, 0, 0}, {"tk", 1250, 0, 0}, {"tr", 1254, 0, 0}, {"tt", 1251, 0, 0},
    {"ug", 1256, 0, 0}, {"uk", 1251, 0, 0}, {"ur", 1256, 0, 0}, {"uz", 1254, 0, 1251},
    {"vi", 1258, 0, 0}, {"yi", 1255, 0, 0},
};

// Only ASCII letters change, so bytes of UTF-8 names pass through untouched.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// False on empty, so an empty name or language falls back to 1252.
bool AllLetters(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Takes both the ISO 15924 subtags of ICU and BCP 47 names and the POSIX modifier words, in any
// case.
Script ScriptOf(std::string_view subtag) {
  const std::string s = Lower(subtag);
  if (s == "latn" || s == "latin") return Script::Latin;
  if (s == "cyrl" || s == "cyrillic") return Script::Cyrillic;
  if (s == "hans") return Script::Simplified;
  if (s == "hant") return Script::Traditional;
  return Script::Unknown;
}

}  // namespace

int AnsiCodePageOfLocale(std::string_view name) {
  // language[_territory][.codeset][@modifier]; ICU and BCP 47 names put a
  // script between language and region and may use "-".
  std::string_view modifier;
  if (const size_t at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  // Anything after ".", ";" or "=" in the modifier is dropped, so "cyrillic;x" still reads as
  // Cyrillic.
  if (const size_t dot = modifier.find_first_of(".;="); dot != std::string_view::npos)
    modifier = modifier.substr(0, dot);
  // "pl_PL.UTF-8" becomes "pl_PL", and "C.UTF-8" becomes "C".
  if (const size_t dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);

  std::vector<std::string_view> subtags;
  size_t start = 0;
  // The "<=" test always pushes at least one subtag, so front() is defined even for "" (subtags
  // {""}). A trailing "_" adds one empty subtag.
  while (start <= name.size()) {
    const size_t end = std::min(name.find_first_of("_-", start), name.size());
    subtags.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  const std::string language = Lower(subtags.front());
  // "c" and "posix" pass this test but are not in the table, so they also get 1252.
  if (!AllLetters(language)) return kWestern;

  // A four-letter script subtag below overrides the modifier; an unknown one leaves it as it is.
  Script script = ScriptOf(modifier);
  std::string region;
  for (size_t i = 1; i < subtags.size(); ++i) {
    const std::string_view tag = subtags[i];
    if (tag.size() == 4 && AllLetters(tag)) {
      if (const Script s = ScriptOf(tag); s != Script::Unknown) script = s;
    } else if (tag.size() == 2 && AllLetters(tag)) {
      region = Lower(tag);
    }
  }

  if (language == "zh") {
    if (script == Script::Traditional) return 950;
    if (script == Script::Simplified) return 936;
    // "zh_HK" gives 950 and "zh_SG" gives 936, but "zh-Hans-HK" gives 936 because the script is
    // checked first.
    return region == "tw" || region == "hk" || region == "mo" ? 950 : 936;
  }
  for (const Language& l : kLanguages) {
    if (l.code != language) continue;
    // "sr_RS@latin" gives 1250 and "uz-Cyrl-UZ" gives 1251. "ru-Latn" stays 1251 because its latin
    // entry is 0.
    if (script == Script::Latin && l.latin != 0) return l.latin;
    if (script == Script::Cyrillic && l.cyrillic != 0) return l.cyrillic;
    return l.codePage;
  }
  return kWestern;
}

bool IsAnsiCodePage(int codePage) {
  return std::find(std::begin(kAnsiCodePages), std::end(kAnsiCodePages), codePage) != std::end(kAnsiCodePages);
}

std::string TextLocaleName(const TEnvironment& env) {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const std::optional<std::string> value = env(variable); value && !value->empty()) return *value;
  return {};
}

int AnsiCodePageOfEnvironment(const TEnvironment& env) { return AnsiCodePageOfLocale(TextLocaleName(env)); }

}  // namespace kestrow
