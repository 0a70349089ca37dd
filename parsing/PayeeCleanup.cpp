#include "parsing/PayeeCleanup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/TextCleanup.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "parsing/NumberRuns.h"
#include "parsing/PhraseTrack.h"
#include "platform/CharScan.h"
#include "platform/Latin1.h"

namespace kestrow {

namespace {

using namespace payee;

// "PURCHASE" stays in a text that holds the word "PURCHASES".
const TWordMatcher& PurchasesWord() {
  static const TWordMatcher matcher(u"\"PURCHASES\"", false, false);
  return matcher;
}

// Pass A: a phrase of list A and the reference run after it become a blank.
// Gives the 0-based range [from, to) replaced, false when nothing changes.
template <class S>
bool PhraseWithReference(const S& r, UStringView phrase, size_t& from, size_t& to) {
  // The phrases are upper-case ASCII.
  const size_t found = FindAsciiPhrase(ViewOf(r), phrase);
  if (found == UStringView::npos) return false;
  const int p = static_cast<int>(found) + 1;
  const int n = static_cast<int>(r.size());
  const int start = p + Length(phrase);
  int i = start;
  for (; i <= n; ++i) {
    char16_t c = Wide(r[i - 1]);
    bool hasPrev = i > 1;
    bool hasNext = i < n;
    char16_t prev = hasPrev ? Wide(r[i - 2]) : 0;
    char16_t next = hasNext ? Wide(r[i]) : 0;
    bool inRun = c == u' ' || c == u'#' || c == u',' || c == u'-' || c == u'.' || c == u'/' ||
                 c == u':' || IsAsciiDigit(c);
    if (!inRun && (c == u'A' || c == u'P' || c == u'a' || c == u'p') && i != start && hasPrev &&
        prev != u' ' && hasNext && next == u' ')
      inRun = true;  // a time such as 10:30A
    if (!inRun && IsAsciiLetter(c) && i != start && hasPrev && prev == u' ' && hasNext &&
        IsAsciiDigit(next))
      inRun = true;
    if (!inRun) break;
  }
  if (i == start) return false;
  if (i + 2 <= n && Wide(r[i - 1]) == u'A' && Wide(r[i]) == u'T' && Wide(r[i + 1]) == u' ') i += 3;
  from = static_cast<size_t>(p - 1);
  to = static_cast<size_t>(std::min(i - 1, n));
  return true;
}

// Lead-in phrases, "^" and "#", and a date at either end; the text stays
// where it is.
template <class S>
void CleanupMemoInPlace(TDateHelper& dates, S& s) {
  using C = CharOf<S>;
  PhraseTrack track(LeadInIndex());
  PhraseIndex::Found found = track.Start(ViewOf(s));
  for (size_t k = 0; found.Any() && k < std::size(kMemoLeadIns); ++k) {
    if (!found.Has(k)) continue;
    found = track.RemoveAll(s, k, kMemoLeadIns[k]);
  }
  // Most texts hold neither mark, and are then not walked for them.
  static constexpr C kMarks[] = {C('^'), C('#')};
  const size_t mark = FindAnyOf(s.data(), s.size(), 0, kMarks);
  if (mark < s.size()) {
    // "#" becomes a blank and "^" goes: the text between two carets moves
    // as one piece.
    C* t = s.data();
    const size_t n = s.size();
    static constexpr C kCaret[] = {C('^')};
    ReplaceEvery(t + mark, n - mark, C('#'), C(' '));
    size_t kept = FindAnyOf(t, n, mark, kCaret);
    for (size_t i = kept; i < n;) {
      const size_t next = FindAnyOf(t, n, i + 1, kCaret);
      std::memmove(t + kept, t + i + 1, (next - i - 1) * sizeof(C));
      kept += next - i - 1;
      i = next;
    }
    s.resize(kept);
  }
  Trim(s);

  const size_t blank = s.find(C(' '));
  if (blank != S::npos && blank >= 8 && dates.LooksLikeDate(ViewOf(s).substr(0, blank))) s.erase(0, blank + 1);
  // The length tested is the one of the text as it now is, so the position
  // taken below always lies inside it.
  const size_t n = s.size();
  if (n > 11 && s[n - 11] == C(' ') && dates.LooksLikeDate(ViewOf(s).substr(n - 10))) s.resize(n - 11);
  Trim(s);
}

bool StartsWithLoanPaymentNo(UStringView s) {
  // Upper-casing maps one code point at a time, so the first characters
  // decide alone.
  return StartsStr(u"LOAN PAYMENT NO", UpperCase(s.substr(0, 15)));
}

}  // namespace

void PreparePayeeCleanup() {
  LeadInIndex();
  PhraseIndexA();
  PhraseIndexB();
  PurchasesWord();
  // The word lists behind the date reading are kept in one table for the
  // whole program, filled on first use.
  TDateHelper::IsMonthAbbreviation(u"JAN");
}

UString CleanupMemoForPayee(TDateHelper& dates, UStringView memo) {
  UString s(memo);
  CleanupMemoInPlace(dates, s);
  return s;
}

namespace {

// The text the clean-up starts from: UTF-16 characters, or bytes of 8-bit
// characters, which are widened only into the text a stage works on (or
// not at all, when the stages work on bytes too).
class PayeeInput {
 public:
  explicit PayeeInput(UStringView wide) : wide_(wide), isWide_(true) {}
  explicit PayeeInput(std::string_view latin1) : latin1_(latin1), isWide_(false) {}

  // to = AssignCleanText of the input.
  void AssignClean(UString& to) const {
    if (isWide_) {
      AssignCleanText(to, wide_);
      return;
    }
    // U+00B7 is the one typographic mark among the 8-bit characters.
    AssignWidened(to, latin1_);
    if (latin1_.find('\xB7') != std::string_view::npos) std::replace(to.begin(), to.end(), u'\u00B7', u'-');
  }
  void AssignClean(FixedText<char16_t>& to) const {
    Assign(to);
    CleanTextInPlace(to.data(), to.size());
  }
  void AssignClean(FixedText<char>& to) const {
    Assign(to);
    if (latin1_.find('\xB7') != std::string_view::npos) std::replace(to.begin(), to.end(), '\xB7', '-');
  }
  void Assign(UString& to) const {
    if (isWide_)
      to.assign(wide_);
    else
      AssignWidened(to, latin1_);
  }
  void Assign(FixedText<char16_t>& to) const {
    if (!isWide_) throw std::logic_error("8-bit payee input in a UTF-16 room");
    to.assign(wide_);
  }
  void Assign(FixedText<char>& to) const {
    if (isWide_) throw std::logic_error("UTF-16 payee input in an 8-bit room");
    to.assign(latin1_);
  }
  bool StartsWithLoanPaymentNo() const {
    if (isWide_) return kestrow::StartsWithLoanPaymentNo(wide_);
    UString start;
    AssignWidened(start, latin1_.substr(0, 15));
    return kestrow::StartsWithLoanPaymentNo(start);
  }

 private:
  UStringView wide_;
  std::string_view latin1_;
  bool isWide_;
};

bool MatchesPurchases(UStringView r) { return PurchasesWord().Match(r); }
bool MatchesPurchases(std::string_view r) { return PurchasesWord().Match(r); }

// The stages of the payee clean-up, each on the text the one before left in
// r. A stage that leaves nothing falls back to the text before it, which is
// made again then instead of being kept aside every time: every stage reads
// only its text and the date reading, which answers a text the same way
// every time.

// Lead-ins and dates at the ends; false when nothing is left.
template <class S>
bool MemoStage(TDateHelper& dates, const PayeeInput& input, S& r) {
  input.AssignClean(r);
  CleanupMemoInPlace(dates, r);
  return !r.empty();
}

// Bank phrases with the reference numbers after them, each a blank.
template <class S>
void ReferenceStage(TDateHelper& dates, const PayeeInput& input, S& r) {
  using C = CharOf<S>;
  PhraseTrack track(PhraseIndexA());
  PhraseIndex::Found found = track.Start(ViewOf(r), true);
  for (size_t k = 0; found.Any() && k < std::size(kPhrasesA); ++k) {
    size_t from = 0;
    size_t to = 0;
    if (!found.Has(k) || !PhraseWithReference(r, kPhrasesA[k], from, to)) continue;
    static constexpr C kBlank[] = {C(' ')};
    found = track.Replace(r, from, to - from, TextView<C>(kBlank, 1));
  }
  Trim(r);
  if (!r.empty()) return;
  if (input.StartsWithLoanPaymentNo())
    input.Assign(r);
  else
    MemoStage(dates, input, r);
}

// Bank wording wherever it stands.
template <class S>
void WordingStage(TDateHelper& dates, const PayeeInput& input, S& r) {
  PhraseTrack track(PhraseIndexB());
  PhraseIndex::Found found = track.Start(ViewOf(r));
  for (size_t k = 0; found.Any() && k < std::size(kPhrasesB); ++k) {
    if (!found.Has(k)) continue;
    const UStringView phrase = kPhrasesB[k];
    if (phrase == u"PURCHASE" && MatchesPurchases(ViewOf(r))) continue;
    found = track.RemoveAll(r, k, phrase);
  }
  Trim(r);
  if (!r.empty()) return;
  MemoStage(dates, input, r);
  ReferenceStage(dates, input, r);
}

// The payee clean-up of input, left in r.
template <class S>
void CleanupPayeeOf(TDateHelper& dates, const PayeeInput& input, S& r) {
  using C = CharOf<S>;
  if (!MemoStage(dates, input, r)) {
    input.Assign(r);
    return;
  }
  ReferenceStage(dates, input, r);
  WordingStage(dates, input, r);

  size_t from = 0;
  if (r.size() >= 3 && r[0] == C('A') && r[1] == C('T') && r[2] == C(' ')) {
    from = 3;
    if (r.size() > 3 && r[3] == C(',')) from = 4;
  }
  // The dashes that then start the trimmed text go: a run of blanks never
  // touches them there, so it makes no difference that it is made one
  // blank before they go.
  TidyNumberRuns(r, from);
  Trim(r);
  size_t dashes = 0;
  while (dashes < r.size() && r[dashes] == C('-')) ++dashes;
  r.erase(0, dashes);
  Trim(r);
  if (!r.empty() && r.back() == C('-')) r.pop_back();
  Trim(r);
  if (r.empty()) {
    // Nothing but numbers and marks: the text the wording left.
    MemoStage(dates, input, r);
    ReferenceStage(dates, input, r);
    WordingStage(dates, input, r);
  }
}

}  // namespace

UString CleanupPayee(TDateHelper& dates, UStringView input) {
  UString r;
  CleanupPayeeOf(dates, PayeeInput(input), r);
  return r;
}

UString CleanupPayeeLatin1(TDateHelper& dates, std::string_view input) {
  std::string room(input.size(), '\0');
  FixedText<char> r(room.data(), room.size());
  CleanupPayeeOf(dates, PayeeInput(input), r);
  UString payee;
  AssignWidened(payee, ViewOf(r));
  return payee;
}

TText CleanPayeeText(TDateHelper& dates, const TText& memo) {
  const std::string_view narrow = memo.Latin1();
  if (!narrow.empty()) {
    TText room = TText::WithRoom(narrow.size(), true);
    FixedText<char> r(reinterpret_cast<char*>(room.NarrowRoom()), narrow.size());
    CleanupPayeeOf(dates, PayeeInput(narrow), r);
    if (ViewOf(r) == narrow) return memo;
    r.Settle();
    // CleanText of 8-bit characters: U+00B7 is the one it changes.
    if (r.find('\xB7') != FixedText<char>::npos) std::replace(r.begin(), r.end(), '\xB7', '-');
    room.Shorten(r.size());
    room.MarkClean();
    return room;
  }
  UString scratch;
  const UStringView wide = memo.View(scratch);
  TText room = TText::WithRoom(wide.size(), false);
  FixedText<char16_t> r(room.WideRoom(), wide.size());
  CleanupPayeeOf(dates, PayeeInput(wide), r);
  if (memo.Equals(ViewOf(r))) return memo;
  r.Settle();
  // Every text that fits in 8 bits is held so (a payee whose characters
  // beyond them all went), each of the same characters as CleanText makes.
  if (FitsLatin1(ViewOf(r))) return CleanText(ViewOf(r));
  CleanTextInPlace(r.data(), r.size());
  room.Shorten(r.size());
  room.MarkClean();
  return room;
}

}  // namespace kestrow
