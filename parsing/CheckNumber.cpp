// Check numbers picked out of memos, and check-number texts tidied.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "parsing/PayeeCleanup.h"
#include "parsing/PayeeText.h"
#include "platform/BlockMasks.h"
#include "platform/CharScan.h"

namespace kestrow {

namespace {

const char16_t* const kCheckKeywords[] = {u"CHECK", u"CHEQUE", u"CHQ", u"CHK"};

// True when s starts with the upper-case word in any case of ASCII letters.
bool StartsWithAsciiWord(UStringView s, UStringView word) {
  if (s.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (AsciiUpper(s[i]) != word[i]) return false;
  return true;
}

// Bit k (of eight) set where the memo holds "ch" in any case of ASCII
// letters at i + k, and with third, also one of "e", "q", "k" after it;
// with blankF, also " f". The memo holds eight characters from i on, and
// one more (two with third).
unsigned FoldedPairs(UStringView memo, size_t i, bool third, bool blankF) {
  return CheckPairs(memo.data() + i, third, blankF);
}

// True when the memo holds the start of a check keyword ("CHE", "CHQ" or
// "CHK" in any case of ASCII letters) and a digit 1-9.
bool HasKeywordAndDigit(UStringView memo) {
  const size_t n = memo.size();
  if (FindInRange(memo.data(), n, 0, u'1', u'9') == n) return false;
  size_t i = 0;
  for (; i + 10 <= n; i += 8)
    if (FoldedPairs(memo, i, true, false) != 0) return true;
  for (; i + 2 < n; ++i) {
    if (AsciiUpper(memo[i]) != u'C' || AsciiUpper(memo[i + 1]) != u'H') continue;
    const char16_t third = AsciiUpper(memo[i + 2]);
    if (third == u'E' || third == u'Q' || third == u'K') return true;
  }
  return false;
}

}  // namespace

namespace {

// The memo as the check search reads it: upper case, with the words
// "NUMBER", "NBR", "NUM" and "NO" (tried in that order) and the marks
// . , # : - / each read as one blank. Each word starts with its only "N",
// so two of them overlap only where they start. Positions are the memo's:
// a reading starts where an earlier one stopped.
class CheckReading {
 public:
  explicit CheckReading(UStringView memo) : memo_(memo) {}
  size_t size() const { return memo_.size(); }
  // The character read at i, and in next where the one after it starts.
  char16_t At(size_t i, size_t& next) const {
    const char16_t c = memo_[i];
    if (AsciiUpper(c) == u'N') {
      const UStringView tail = memo_.substr(i);
      for (UStringView w : {u"NUMBER", u"NBR", u"NUM", u"NO"})
        if (StartsWithAsciiWord(tail, w)) {
          next = i + w.size();
          return u' ';
        }
    }
    next = i + 1;
    const bool mark = c == u'.' || c == u',' || c == u'#' || c == u':' || c == u'-' || c == u'/';
    return mark ? u' ' : AsciiUpper(c);
  }
  // Where keyword (upper-case ASCII letters, none an "N") first stands from
  // `from` on, or npos. Its letters are read as themselves, and none of them
  // can lie inside one of the words read as a blank, so it stands in the
  // reading where it stands in the memo in any case of ASCII letters.
  size_t Find(UStringView keyword, size_t from) const {
    for (size_t i = from; i + keyword.size() <= memo_.size(); ++i)
      if (StartsWithAsciiWord(memo_.substr(i, keyword.size()), keyword)) return i;
    return UStringView::npos;
  }
  // Whether nothing but blanks and control characters is read from i on.
  bool BlankFrom(size_t i) const {
    for (size_t next = i; i < memo_.size(); i = next)
      if (At(i, next) > u' ') return false;
    return true;
  }

 private:
  UStringView memo_;
};

constexpr size_t kKeywords = std::size(kCheckKeywords);

// Where each keyword first stands in memo (npos where it does not), found
// in one pass; false when the memo holds " FOR CHE" (in any case of ASCII
// letters), which rules its check number out.
bool FindKeywords(UStringView memo, size_t (&first)[kKeywords]) {
  std::fill(std::begin(first), std::end(first), UStringView::npos);
  size_t unseen = kKeywords;
  constexpr UStringView kForCheque = u" for che";
  // Both start with a pair, " f" or "ch" in any case, that most places of
  // a long memo do not hold: only the places of one are looked at, found
  // eight at a time.
  const size_t n = memo.size();
  auto at = [&](size_t i) {
    const char16_t c = memo[i];
    if (c == u' ' && i + kForCheque.size() <= n) {
      size_t k = 1;
      while (k < kForCheque.size() && AsciiUpper(memo[i + k]) == AsciiUpper(kForCheque[k])) ++k;
      return k == kForCheque.size();
    }
    if (unseen > 0 && AsciiUpper(c) == u'C') {
      const UStringView tail = memo.substr(i);
      for (size_t w = 0; w < kKeywords; ++w)
        if (first[w] == UStringView::npos && StartsWithAsciiWord(tail, kCheckKeywords[w])) {
          first[w] = i;
          --unseen;
        }
    }
    return false;
  };
  size_t i = 0;
  for (; i + 9 <= n; i += 8)
    for (unsigned bits = FoldedPairs(memo, i, false, true); bits != 0; bits &= bits - 1)
      if (at(i + static_cast<size_t>(__builtin_ctz(bits)))) return false;
  // The last characters one at a time: a place holds a pair or does
  // nothing.
  for (; i < n; ++i)
    if (at(i)) return false;
  return true;
}

// The candidate number of the reading from at, as an integer text (a sign
// and digits): a blank ends it, as does a control character after which
// only blanks are read (the trimmed end); any other character rules it
// out. True, with its end, for a non-zero integer that fits 32 bits.
bool CheckNumberAt(const CheckReading& reading, size_t at, size_t& end) {
  bool digits = false;
  int64_t number = 0;
  end = at;
  size_t next = at;
  for (size_t i = at; i < reading.size(); i = next) {
    const char16_t c = reading.At(i, next);
    if (c == u' ' || (c < u' ' && reading.BlankFrom(i))) break;
    if (IsAsciiDigit(c)) {
      digits = true;
      number = number * 10 + (c - u'0');
      if (number > std::numeric_limits<int32_t>::max()) return false;
    } else if (c != u'+' || i != at) {
      return false;
    }
    end = next;
  }
  return digits && number != 0;
}

}  // namespace

UString ExtractCheckFromMemo(UStringView memo) {
  // Words become blanks, which never join letters, so a keyword found lies in the memo and its non-zero number needs a digit 1-9.
  if (!HasKeywordAndDigit(memo)) return UString();
  // A keyword is looked for again only from a place past its first.
  size_t first[kKeywords];
  if (!FindKeywords(memo, first)) return UString();
  // The reading of the memo is walked where it lies, never copied: after
  // each keyword, in turn, the number that follows it (up to a blank, the
  // reading trimmed at both ends) is taken when it is a non-zero integer;
  // the next keyword is then looked for from that number's start.
  const CheckReading reading(memo);
  size_t rest = 0;
  for (size_t w = 0; w < kKeywords; ++w) {
    const UStringView k = kCheckKeywords[w];
    const size_t p = first[w] == UStringView::npos || first[w] >= rest ? first[w] : reading.Find(k, rest);
    if (p == UStringView::npos) continue;
    size_t at = p + k.size();
    size_t next = at;
    while (at < reading.size() && reading.At(at, next) <= u' ') at = next;
    rest = at;
    size_t end = at;
    if (CheckNumberAt(reading, at, end)) return UString(memo.substr(at, end - at));
  }
  return UString();
}

UString CleanUpCheck(UStringView s) {
  s = TrimToView(s);
  UString r;
  r.reserve(s.size());
  for (char16_t c : s)
    if (c != u'*') r.push_back(c);
  // " T" goes in any letter case (only "T" and "t" fold to "t"), looked for
  // in the text without "*" as it was before the marks below go.
  size_t kept = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const char16_t c = r[i];
    if (c == u' ' && i + 1 < r.size() && (r[i + 1] == u'T' || r[i + 1] == u't')) {
      ++i;
      continue;
    }
    if (c == u'^' || c == u'<' || c == u'>' || c == u'|' || c == u'\u2022') continue;
    r[kept++] = c;
  }
  r.resize(kept);
  TrimInPlace(r);
  return r;
}

}  // namespace kestrow
