// Comparing a text with a vocabulary of the statement parser.
//
// Every vocabulary is a comma text of (mostly quoted) words. Both the value
// and the words are normalised the same way, so the lists may mix letter case
// and hold blanks and dots that play no part in the comparison.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UString.h"

namespace kestrow {

// Of every UTF-16 unit, its upper case as UpperCase maps it in a text that
// is not all ASCII (a surrogate is its own): 65,536 units.
const char16_t* UpperCaseUnits();

// Calls f with the upper-cased text (UpperCase) a piece at a time, a
// surrogate pair never cut in two, so that a long text is walked upper-cased
// without a copy of its own.
template <class F>
void ForEachUpperPiece(UStringView s, F&& f) {
  constexpr size_t kPiece = 4096;
  for (size_t i = 0; i < s.size();) {
    size_t end = std::min(s.size(), i + kPiece);
    while (end < s.size() && s[end - 1] >= 0xD800 && s[end - 1] <= 0xDBFF) ++end;
    const UStringView piece = s.substr(i, end - i);
    // An ASCII piece, the usual one, is upper-cased on the stack.
    char16_t ascii[kPiece];
    size_t n = 0;
    while (n < piece.size() && piece[n] < 128 && n < kPiece) {
      const char16_t c = piece[n];
      ascii[n++] = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    }
    if (n == piece.size()) {
      f(UStringView(ascii, n));
    } else {
      // Beyond ASCII each unit maps by itself through the table, on the
      // stack too; a piece with a surrogate maps its pairs as UpperCase does.
      const char16_t* upper = UpperCaseUnits();
      while (n < piece.size() && (piece[n] < 0xD800 || piece[n] > 0xDFFF)) {
        ascii[n] = upper[piece[n]];
        ++n;
      }
      if (n == piece.size())
        f(UStringView(ascii, n));
      else
        f(UStringView(UpperCase(piece)));
    }
    i = end;
  }
}

// Whether UpperCase(a) == UpperCase(b), and a hash of every unit that texts
// of one upper-cased form share; neither copies a long text.
bool SameUpperCase(UStringView a, UStringView b);
uint64_t UpperCaseHash(UStringView s);
// The words of a list read at once in a long value.
class TNormalizedSearch;
// The words of several lists read at once in long header names.
struct TListSearch;

class TMatchHelper {
 public:
  // True when a word of the list matches the value: with exact set the word
  // equals the normalised value, otherwise it occurs in it (at its start when
  // startsWith is set). extra is one further word tried after the list.
  static bool Match(UStringView value, UStringView words, bool exact, bool startsWith,
                    UStringView extra = {});

  // Index of the first name that matches the list and is not taken yet, or
  // -1. Names in exclude (ignoring case) and names that match the negative
  // list are skipped; a suffix "#<integer>" is ignored when testing. Unless
  // dryRun is set, the matched name (upper case) joins exclude.
  static int MatchList(const std::vector<UString>& names, UStringView words, bool exact,
                       bool startsWith, UStringView extra, std::vector<UString>* exclude,
                       UStringView negativeWords, bool negativeStartsWith, bool dryRun);

  // A header name in the forms MatchList compares; a caller that runs many
  // lists over one header prepares its names once.
  struct PreparedName {
    // upper-cased name, with its "#n" suffix; empty for a long name, which
    // source gives (the names prepared outlive their preparation)
    UString upper;
    const UString* source = nullptr;
    UString normalizedUpper;   // for the negative list
    UString normalizedTested;  // without a "#n" suffix; empty when it is normalizedUpper
    bool testedIsUpper = false;
    // The ASCII characters of the two normalised forms, which rule words
    // out of a long name without a pass over it for every list.
    std::bitset<128> upperChars, testedChars;
    // The first name equal to this one ignoring case (its own index when
    // none comes before it): names are excluded by it.
    size_t sameAs = 0;
    // A name longer than kLongestName is matched by its first characters:
    // its normalised forms hold only those, and it equals no word.
    bool bounded = false;
    // A long name prepared with the lists it is to be matched against keeps
    // no normalised form: it was read once, through the words of all the
    // lists, and bit k of these tells whether a word of list k occurs in
    // (or starts) its tested form or its whole normalised form. Such a
    // name equals no word. Any other list is tested on forms made anew.
    std::shared_ptr<const TListSearch> search;
    uint64_t testedHolds = 0, testedStarts = 0, upperHolds = 0, upperStarts = 0;
    // Whether the name is read from source, its upper-cased form not kept.
    bool FromSource() const { return bounded || search != nullptr; }
    bool Empty() const { return upper.empty() && !FromSource(); }
    // The name as tested, and its ASCII characters.
    const UString& Tested() const { return testedIsUpper ? normalizedUpper : normalizedTested; }
    const std::bitset<128>& TestedChars() const { return testedIsUpper ? upperChars : testedChars; }
  };
  // The normalised characters of a header name that matching reads: no
  // word of a vocabulary comes near this length, and a name beyond it is
  // matched by what it begins with, so that a long cell is not normalised
  // and searched whole for every list.
  static constexpr size_t kLongestName = 4096;
  // lists, when given, are the word lists the names will be matched
  // against: a long name is then read once for all of them.
  static std::vector<PreparedName> PrepareNames(const std::vector<UString>& names,
                                                const std::vector<UStringView>& lists = {});
  // MatchPrepared for a caller that excludes names by their index:
  // excluded[names[i].sameAs] tells whether name i is taken, and a match
  // marks its own. Gives what MatchPrepared gives with the upper-cased
  // excluded names in exclude, an empty extra word and no dry run.
  static int MatchPreparedExcluding(const std::vector<PreparedName>& names, UStringView words, bool exact,
                                    bool startsWith, std::vector<bool>& excluded, UStringView negativeWords,
                                    bool negativeStartsWith);
  static int MatchPrepared(const std::vector<PreparedName>& names, UStringView words, bool exact,
                       bool startsWith, UStringView extra, std::vector<UString>* exclude,
                       UStringView negativeWords, bool negativeStartsWith, bool dryRun);
  // Match of a value that went through NormalizeValue already.
  static bool MatchNormalized(const UString& normalizedValue, UStringView words, bool exact,
                              bool startsWith, UStringView extra = {});

  // The value as Match compares it.
  static UString NormalizeValue(UStringView value);
  // Whether a character plays no part in the comparison.
  static bool IsIgnored(char16_t c);
  // The words of a list as Match compares them (without an extra word); the
  // reference stays valid until the next call.
  static const std::vector<UString>& NormalizedWords(UStringView words);
  // How many times the shared lock of the lists was taken for a lookup.
  static size_t SharedListLookups();
};

// A vocabulary parsed once, for the recognisers that test every cell of a
// statement against the same list: Match(value) gives what
// TMatchHelper::Match(value, words, exact, startsWith) gives.
class TWordMatcher {
 public:
  TWordMatcher(UStringView words, bool exact, bool startsWith);
  bool Match(UStringView value) const;
  // The same for a value of 8-bit characters (U+0000-U+00FF), one a byte:
  // a long ASCII one is read where it lies.
  bool Match(std::string_view latin1) const;
  bool MatchNormalized(const UString& normalizedValue) const;

 private:
  std::vector<UString> words_;
  bool exact_;
  bool startsWith_;
  // The ASCII characters of each word; a word with other characters has
  // none listed and is never ruled out by them.
  std::vector<std::bitset<128>> wordChars_;
  // Whether an ASCII value (UTF-16 or bytes) holds every character of some
  // word, with ASCII letters upper-cased and the "payment s" mark counted:
  // a value that fails it neither holds nor equals any word.
  template <class Text>
  bool MayHoldAWord(const Text& ascii) const {
    std::bitset<128> present;
    for (const auto c : ascii) present.set(c >= 'a' && c <= 'z' ? c - 32 : c);
    present.set('_');
    for (const std::bitset<128>& w : wordChars_)
      if ((w & ~present).none()) return true;
    return false;
  }
  // The words as bytes, when every word is ASCII (empty otherwise).
  std::vector<std::string> asciiWords_;
  // The words searched for all at once, in one pass over a long value.
  std::shared_ptr<const TNormalizedSearch> search_;
};

// True when list holds text, ignoring letter case.
bool ContainsName(const std::vector<UString>& list, UStringView text);

}  // namespace kestrow
