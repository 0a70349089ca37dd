// Comparing a text with a vocabulary of the statement parser.
//
// Every vocabulary is a comma text of (mostly quoted) words. Both the value
// and the words are normalised the same way, so the lists may mix letter case
// and hold blanks and dots that play no part in the comparison.
#pragma once

#include <bitset>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UString.h"

namespace kestrow {

// The words of a word matcher as one automaton, for long values.
struct TWordSearch;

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
    UString upper;             // upper-cased name, with its "#n" suffix
    UString normalizedUpper;   // for the negative list
    UString normalizedTested;  // without a "#n" suffix; empty when it is normalizedUpper
    bool testedIsUpper = false;
    // The ASCII characters of the two normalised forms, which rule words
    // out of a long name without a pass over it for every list.
    std::bitset<128> upperChars, testedChars;
    // The name as tested, and its ASCII characters.
    const UString& Tested() const { return testedIsUpper ? normalizedUpper : normalizedTested; }
    const std::bitset<128>& TestedChars() const { return testedIsUpper ? upperChars : testedChars; }
  };
  static std::vector<PreparedName> PrepareNames(const std::vector<UString>& names);
  static int MatchPrepared(const std::vector<PreparedName>& names, UStringView words, bool exact,
                       bool startsWith, UStringView extra, std::vector<UString>* exclude,
                       UStringView negativeWords, bool negativeStartsWith, bool dryRun);
  // Match of a value that went through NormalizeValue already.
  static bool MatchNormalized(const UString& normalizedValue, UStringView words, bool exact,
                              bool startsWith, UStringView extra = {});

  // The value as Match compares it.
  static UString NormalizeValue(UStringView value);
  // The words of a list as Match compares them (without an extra word); the
  // reference stays valid until the next call.
  static const std::vector<UString>& NormalizedWords(UStringView words);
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
  // For a long value (wide or narrow given) and a matcher that looks only at
  // the value's start (or for the whole value): the answer from the
  // normalised form of a short prefix, 1 or 0; -1 when the prefix cannot
  // tell.
  int MatchLongStart(const char16_t* wide, const char* narrow, size_t n) const;
  size_t maxWordLength_ = 0;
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
  // The ASCII words as bytes, whatever the others: an ASCII value
  // normalises to ASCII, so no other word occurs in it or equals it.
  std::vector<std::string> asciiSubset_;
  // The words searched for all at once, in one pass over a long ASCII or
  // 8-bit value, when they may occur anywhere in it.
  std::shared_ptr<const TWordSearch> wordSearch_;
};

// True when list holds text, ignoring letter case.
bool ContainsName(const std::vector<UString>& list, UStringView text);

}  // namespace kestrow
