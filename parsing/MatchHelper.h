// Comparing a text with a vocabulary of the statement parser.
//
// Every vocabulary is a comma text of (mostly quoted) words. Both the value
// and the words are normalised the same way, so the lists may mix letter case
// and hold blanks and dots that play no part in the comparison.
#pragma once

#include <algorithm>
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
// The words of a list, as values and names are read through them.
class TNormalizedSearch;
// The words of several lists read at once in header names.
struct TListSearch;

// Every value and every header name is read once, where it lies, through a
// keyword automaton of the list's words (TNormalizedSearch), whatever its
// length: no normalised copy of it is made, and it costs its characters
// whatever words it holds.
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

  // A header name as MatchList tests it; a caller that runs many lists
  // over one header prepares its names once. A name is compared upper-cased
  // (its normalised form is that of its upper case), without its "#n"
  // suffix but for the negative lists.
  struct PreparedName {
    // The name: the prepared names read it where it lies, so they must not
    // outlive it.
    const UString* source = nullptr;
    // The first name equal to this one ignoring case (its own index when
    // none comes before it): names are excluded by it.
    size_t sameAs = 0;
    // A name prepared with the lists it is to be matched against was read
    // once through the words of all of them: bit k of these tells whether a
    // word of list k occurs in, starts or equals its tested form, or occurs
    // in or starts its whole form. Any other list reads the name anew.
    std::shared_ptr<const TListSearch> search;
    uint64_t testedHolds = 0, testedStarts = 0, testedEquals = 0, wholeHolds = 0, wholeStarts = 0;
    // Whether the name, read through the lists, normalised to more than
    // kLongestName units: it is matched by its first ones, and equals no
    // word.
    bool bounded = false;
    bool Empty() const { return source == nullptr || source->empty(); }
  };
  // The normalised units of a header name that matching reads: no word of a
  // vocabulary comes near this length, and a name beyond it is matched by
  // what it begins with, so that a long cell is not read whole for every
  // list.
  static constexpr size_t kLongestName = 4096;
  // lists, when given, are the word lists the names will be matched
  // against: each name is then read once for all of them.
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

  // The value as Match compares it: its characters as the search of the
  // words reads them, made into a text.
  static UString NormalizeValue(UStringView value);
  // Whether a character plays no part in the comparison.
  static bool IsIgnored(char16_t c);
  // The words of a list as Match compares them (without an extra word); the
  // reference stays valid until the next call.
  static const std::vector<UString>& NormalizedWords(UStringView words);
  // How many times the shared lock of the lists was taken for a lookup.
  static size_t SharedListLookups();
};

// A vocabulary for the recognisers that test every cell of a statement
// against the same list: Match(value) gives what
// TMatchHelper::Match(value, words, exact, startsWith) gives, through the
// list's one search.
class TWordMatcher {
 public:
  TWordMatcher(UStringView words, bool exact, bool startsWith);
  bool Match(UStringView value) const;
  // The same for a value of 8-bit characters (U+0000-U+00FF), one a byte,
  // read where it lies.
  bool Match(std::string_view latin1) const;

 private:
  bool exact_;
  bool startsWith_;
  // The list's search, which the shared lists keep for good.
  const TNormalizedSearch* search_;
};

// True when list holds text, ignoring letter case.
bool ContainsName(const std::vector<UString>& list, UStringView text);

}  // namespace kestrow
