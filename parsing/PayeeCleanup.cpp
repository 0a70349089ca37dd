#include "parsing/PayeeCleanup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/TextCleanup.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "platform/BlockMasks.h"
#include "platform/CharScan.h"
#include "platform/KeywordAutomaton.h"
#include "platform/Latin1.h"
#include "platform/OrderedWork.h"

namespace kestrow {

namespace {

// Bank phrases followed by reference numbers, dates and times.
const char16_t* const kPhrasesA[] = {
    u"REF NO", u"PURCHASE-VISA", u"VISA DDA PUR AUT", u"VISA DDA REF AUT", u"VISA DDA PUR",
    u"VISA DDA REF", u"ACH DEPOSIT", u"ACH DEBITT", u"TELLER DEPOSIT", u"MOBILE DEPOSIT",
    u"CASH WITHDRAWAL", u"DDA WITHDRAW AUT", u"DDA PURCHASE AUT",
    u"VISA DEBIT AUTHORIZATION EXPIRED", u"VISA DEBIT AUTHORIZATION", u"VISA DEBIT PURCHASE",
    u"VISA DEBIT AUTH REVERSAL EXPIRED", u"ONLINE BANKING PAYMENT",
    u"ONLINE BANKING INTERAC PURCHASE", u"ONLINE BANKING PURCHASE",
    u"ONLINE BANKING 3RD PARTY DEPOSIT", u"ONLINE BANKING THIRD PARTY DEPOSIT",
    u"CONTACTLESS INTERAC PURCHASE", u"INTERAC PURCHASE", u"DEBIT CARD PURCHASE, AUT",
    u"DEBIT CARD PAYMENT, AUT", u"DEBIT CARD PURCHASE", u"PENDING DEBIT PIN PURCHASE",
    u"PENDING MOBILE WALLET AUTHORIZATION", u"PENDING MOBILE WALLET PURCHASE",
    u"MOBILE PURCHASE SIGN BASED", u"MOBILE PURCHASE", u"DEBIT POS, AUT", u"DIRECT DEPOSIT",
    u"RETURNED MERCHANDISE", u"POS PURCHASE RECORD NO", u"POS PURCHASE W/PIN RECORD NO",
    u"POS PURCHASE", u"CHECK CRD PURCHASE", u"RECURRING CARD PURCHASE", u"CARD PURCHASE RETURN",
    u"CARD PURCHASE", u"PAYPAL TRANSFER", u"ONLINE TRANSFER FROM", u"ONLINE TRANSFER TO",
    u"ONLINE TRANSFER", u"ONLINE PURCHASE", u"RECURRING TRANSFER FROM", u"RECURRING TRANSFER TO",
    u"ONLINE WIRE TRANSFER VIA", u"KARTU DEBIT", u"TRSF E-BANKING DB", u"REF. NO.",
    u"ABM DEPOSIT", u"ABM WITHDRAWAL", u"XXXXXX", u"DBT CRD", u"CARD NO", u"DEPOSIT", u"MACH ID",
    u"CHECKCARD", u"NO.", u"AUT", u"AT ", u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN", u"JUL",
    u"AUG", u"SEP", u"OCT", u"NOV", u"DEC", u"EUR", u"MYR", u"GBP", u"KRW", u"USD", u"AUD",
    u"?MCC=", u"REF",
};
static_assert(sizeof(kPhrasesA) / sizeof(kPhrasesA[0]) == 84);

// Bank wording deleted wherever it stands.
const char16_t* const kPhrasesB[] = {
    u"*", u"VISA DDA REF AUT", u"VISA DDA PUR AUT", u"VISA DDA PUR", u"DDA PURCHASE AUT",
    u"DDA WITHDRAW AUT", u"DDA WITHDRAW", u"DDA PURCHASE", u"CCD DEBIT",
    u"WITHDRAWAL DEBIT CARD VISA CHECK", u"RECURRING WITHDRAWAL", u"CCD DEPOSIT", u"CCD DEBIT",
    u"ACH DEBIT", u"ACH CREDIT", u"POS DEBIT", u"ACH ELECTRONIC DEBIT", u"ACH ELECTRONIC CREDIT",
    u"Bill Payment", u"Incoming wire Transfer", u"Incoming Wire Transactions", u"Wire From",
    u"ELECTRONIC PMT-WEB", u"eTransfer Debit", u"Store Purchase", u"DEBIT CARD PURCHASE",
    u"CARD PURCHASE RETURN", u"CARD PURCHASE", u"DEBIT PIN PURCHASE", u"ACH PMT",
    u"Pending DEBIT PURCHASE", u"DIRECT DEBIT", u"PENDING AUTHORIZATION",
    u"PENDING DEBIT PIN PURCHASE", u"PENDING PIN PURCHASE", u"PENDING MOBILE WALLET AUTHORIZATION",
    u"ACB CREDIT", u"IBANK PAYMENT TO ABSA BANK", u"LOAN PAYMENT", u"CREDIT TRANSFER",
    u"PAYMENT RECEIVED", u"PAYMENT FROM", u"PAYMENT TO", u"CHECKCARD", u"CKCD", u"XXXX",
    u"DEBIT", u"CARD", u"PURCHASE", u"OUTWARD", u"INWARD", u"RECEIVED", u")))",
};
static_assert(sizeof(kPhrasesB) / sizeof(kPhrasesB[0]) == 53);

const char16_t* const kMemoLeadIns[] = {
    u"On-line Banking bill payment to", u"DIRECT DEBIT PAYMENT TO", u"BILL PAYMENT TO",
    u"TRANSFER REFERENCE", u"CARD PAYMENT TO", u"BILL PAYMENT VIA FASTER PAYMENT TO",
    u"Direct Debit to", u"Credit Payment to", u"Debit Card Purchase at", u"Debit Card Purchase,",
    u"Online Bill Payment,",
};

const char16_t* const kCheckKeywords[] = {u"CHECK", u"CHEQUE", u"CHQ", u"CHK"};


char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// The upper-case ASCII letter a character folds to (the long s and the
// Kelvin sign are the only others that fold into ASCII), or the character.
char16_t FoldedAscii(char16_t c) {
  if (c < 128) return AsciiUpper(c);
  if (c == u'\u017F') return u'S';
  if (c == u'\u212A') return u'K';
  return c;
}

// The clean-up works on UTF-16 characters or on 8-bit ones held a byte
// each (U+0000-U+00FF); a character of either is read as UTF-16.
char16_t Wide(char16_t c) { return c; }
char16_t Wide(char c) { return static_cast<unsigned char>(c); }

template <class C>
using TextView = std::basic_string_view<C>;

// Whether the ASCII phrase stands at text[at] ignoring case.
template <class C>
bool FoldedAsciiAt(TextView<C> text, size_t at, UStringView phrase) {
  for (size_t k = 0; k < phrase.size(); ++k)
    if (FoldedAscii(Wide(text[at + k])) != AsciiUpper(phrase[k])) return false;
  return true;
}

// A text in room that the caller gives, of at most its capacity: the
// clean-up of a long memo works in the block of the payee it makes, as
// every step after the first only shortens the text (a phrase and its
// reference become one blank, the others go) or starts it again from the
// memo. The operations the clean-up uses, as std::basic_string has them.
// A change that shortens the text moves whichever side of it is shorter:
// a phrase near the start of a long memo costs the characters before it,
// not the whole memo after it, so the text may start past the room's
// start until Settle moves it back.
template <class C>
class FixedText {
 public:
  using value_type = C;
  static constexpr size_t npos = static_cast<size_t>(-1);

  FixedText(C* room, size_t capacity) : room_(room), roomCapacity_(capacity), at_(room), capacity_(capacity) {}
  FixedText(const FixedText&) = delete;
  FixedText& operator=(const FixedText&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  C* data() { return at_; }
  const C* data() const { return at_; }
  C* begin() { return at_; }
  C* end() { return at_ + size_; }
  const C* begin() const { return at_; }
  const C* end() const { return at_ + size_; }
  C& operator[](size_t i) { return at_[i]; }
  C operator[](size_t i) const { return at_[i]; }
  C& back() { return at_[size_ - 1]; }
  void pop_back() { --size_; }
  operator TextView<C>() const { return TextView<C>(at_, size_); }

  void resize(size_t size) {
    Fits(size);
    if (size > size_) std::fill(at_ + size_, at_ + size, C());
    size_ = size;
  }
  void assign(TextView<C> s) {
    at_ = room_;
    capacity_ = roomCapacity_;
    Fits(s.size());
    std::copy(s.begin(), s.end(), at_);
    size_ = s.size();
  }
  void erase(size_t pos, size_t count = npos) {
    if (pos > size_) throw std::out_of_range("FixedText::erase");
    count = std::min(count, size_ - pos);
    Close(pos, count);
  }
  void replace(size_t pos, size_t count, TextView<C> s) {
    if (pos > size_) throw std::out_of_range("FixedText::replace");
    count = std::min(count, size_ - pos);
    if (s.size() <= count) {
      Close(pos + s.size(), count - s.size());
      std::copy(s.begin(), s.end(), at_ + pos);
      return;
    }
    Fits(size_ - count + s.size());
    std::memmove(at_ + pos + s.size(), at_ + pos + count, (size_ - pos - count) * sizeof(C));
    std::copy(s.begin(), s.end(), at_ + pos);
    size_ = size_ - count + s.size();
  }
  size_t find(C c) const {
    const C* p = std::find(begin(), end(), c);
    return p == end() ? npos : static_cast<size_t>(p - at_);
  }
  // Moves the text to the start of the room.
  void Settle() {
    if (at_ != room_) std::memmove(room_, at_, size_ * sizeof(C));
    at_ = room_;
    capacity_ = roomCapacity_;
  }

 private:
  void Fits(size_t size) const {
    if (size > capacity_) throw std::logic_error("the payee clean-up outgrew its room");
  }
  // Removes [pos, pos + count), moving the shorter side.
  void Close(size_t pos, size_t count) {
    if (count == 0) return;
    const size_t after = size_ - pos - count;
    if (pos < after) {
      std::memmove(at_ + count, at_, pos * sizeof(C));
      at_ += count;
      capacity_ -= count;
    } else {
      std::memmove(at_ + pos, at_ + pos + count, after * sizeof(C));
    }
    size_ -= count;
  }
  C* room_;
  size_t roomCapacity_;
  C* at_;
  size_t capacity_;
  size_t size_ = 0;
};

template <class S>
using CharOf = typename S::value_type;

template <class S>
TextView<CharOf<S>> ViewOf(const S& s) {
  return TextView<CharOf<S>>(s.data(), s.size());
}

// TrimInPlace for any of the clean-up's texts.
template <class S>
void Trim(S& s) {
  size_t b = 0, e = s.size();
  while (b < e && Wide(s[b]) <= u' ') ++b;
  while (e > b && Wide(s[e - 1]) <= u' ') --e;
  if (e < s.size()) s.erase(e);
  if (b > 0) s.erase(0, b);
}

// PosAsciiText(phrase, s) - 1 (npos when absent): the ASCII letters of both
// compared ignoring case.
template <class C>
size_t FindAsciiPhrase(TextView<C> s, UStringView phrase) {
  if (phrase.empty() || phrase.size() > s.size()) return UStringView::npos;
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
  // Only the places of the first two characters, in either case, are
  // tried.
  const size_t last = s.size() - phrase.size();
  const C firsts[] = {C(lower(phrase[0])), C(AsciiUpper(phrase[0]))};
  auto next = [&](size_t from) {
    if (phrase.size() == 1) return FindAnyOf(s.data(), last + 1, from, firsts);
    const C seconds[] = {C(lower(phrase[1])), C(AsciiUpper(phrase[1]))};
    // The pair may end past last + 1, never past the text.
    const size_t at = FindPairOf(s.data(), last + 2, from, firsts, seconds);
    return at <= last ? at : last + 1;
  };
  for (size_t i = next(0); i <= last; i = next(i + 1)) {
    size_t k = 1;
    while (k < phrase.size() && lower(Wide(s[i + k])) == lower(phrase[k])) ++k;
    if (k == phrase.size()) return i;
  }
  return UStringView::npos;
}

bool LooksLikeDateText(TDateHelper& dates, UStringView s) { return dates.LooksLikeDate(s); }
bool LooksLikeDateText(TDateHelper& dates, std::string_view s) {
  UString wide;
  AssignWidened(wide, s);
  return dates.LooksLikeDate(wide);
}

// Which phrases of a fixed list occur in a text, found in one pass instead of
// one search per phrase, through the keyword automaton of the phrases (ASCII,
// compared ignoring the case of ASCII letters): phrase k is tag k. The phrase
// searches of the clean-up skip a phrase only when the text as it stands does
// not hold it, and look again after every change, so they act exactly as one
// search per phrase would.
class PhraseIndex {
 public:
  using Found = TKeywordSet;
  using Row = TKeywordAutomaton::Row;

  template <size_t N>
  PhraseIndex(const char16_t* const (&phrases)[N], bool foldToAscii)
      : automaton_(Words(phrases), Tags(N), [foldToAscii](char16_t c) -> int32_t {
          // The long s and the Kelvin sign count as "S" and "K", as they do
          // for the case folding of PosText; without folding only ASCII
          // letters match, as for PosAsciiText.
          if (foldToAscii && (c == u'\u017F' || c == u'\u212A')) return FoldedAscii(c);
          return AsciiUpper(c);
        }) {
    static_assert(N <= TKeywordAutomaton::kMaxTags);
    for (const char16_t* phrase : phrases) lengths_.push_back(std::char_traits<char16_t>::length(phrase));
  }

  // The row after c, from the row before it (0 at the start of a text).
  template <class C>
  Row Step(Row row, C c) const { return automaton_.Step(row, c); }
  bool Reports(Row row) const { return automaton_.Reports(row); }
  const Found& PhrasesAt(Row row) const { return automaton_.Holds(row); }
  // The rows that report phrases report one of these sets, by number
  // (1 to MaskCount() - 1).
  size_t MaskOf(Row row) const { return automaton_.MaskOf(row); }
  size_t MaskCount() const { return automaton_.MaskCount(); }
  const Found& Mask(size_t k) const { return automaton_.Mask(k); }
  // The characters of the longest phrase.
  size_t Longest() const { return automaton_.Longest(); }
  // The characters of phrase k.
  size_t LengthOf(size_t k) const { return lengths_[k]; }
  size_t Count() const { return lengths_.size(); }

 private:
  template <size_t N>
  static std::vector<UString> Words(const char16_t* const (&phrases)[N]) {
    std::vector<UString> words;
    for (const char16_t* phrase : phrases) {
      UString w;
      for (const char16_t* q = phrase; *q; ++q) {
        if (*q >= 128) throw std::logic_error("bank phrases are ASCII");
        w.push_back(AsciiUpper(*q));
      }
      if (w.empty()) throw std::logic_error("empty bank phrase");
      words.push_back(std::move(w));
    }
    return words;
  }
  static std::vector<uint8_t> Tags(size_t n) {
    std::vector<uint8_t> tags(n);
    for (size_t k = 0; k < n; ++k) tags[k] = static_cast<uint8_t>(k);
    return tags;
  }

  TKeywordAutomaton automaton_;
  std::vector<size_t> lengths_;
};

// The places of a text, left to right, where a phrase may start: whose
// character folds to the phrase's first (upper-case ASCII, see
// FoldedAscii) and, for a longer phrase, the one after it to its second,
// searched 16 bytes at a time. The text may change behind the place asked
// from, never at or after it.
template <class C>
class FoldedFinder {
 public:
  FoldedFinder(const C* t, size_t n, UStringView phrase) : t_(t), n_(n), pair_(phrase.size() > 1) {
    Folds(AsciiUpper(phrase[0]), first_);
    if (pair_) Folds(AsciiUpper(phrase[1]), second_);
  }
  // The first such place from i on, or the size.
  size_t From(size_t i) {
    if (i >= n_) return n_;
    return pair_ ? FindPairOf(t_, n_, i, first_, second_) : FindAnyOf(t_, n_, i, first_);
  }

 private:
  // Only UTF-16 text holds the long s and the Kelvin sign.
  static constexpr size_t kFolds = sizeof(C) > 1 ? 4 : 2;
  // The characters that fold to c.
  static void Folds(char16_t c, C (&set)[kFolds]) {
    const char16_t lower = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    const char16_t longS = c == u'S' && sizeof(C) > 1 ? u'\u017F' : c;
    const char16_t kelvin = c == u'K' && sizeof(C) > 1 ? u'\u212A' : c;
    const C all[] = {C(c), C(lower), C(longS), C(kelvin)};
    std::copy(all, all + kFolds, set);
  }
  const C* t_;
  size_t n_;
  bool pair_;
  C first_[kFolds];
  C second_[kFolds];
};

// The automaton's row after each character of a text that is changed bit by
// bit: after a change only the characters from it on are read again, and
// only until the automaton is back on the row it had there before, from
// where the old rows hold. Which phrases the text holds is then read off the
// rows, with no chain of table reads.
class PhraseTrack {
 public:
  explicit PhraseTrack(const PhraseIndex& index) : index_(index) {}
  PhraseTrack(const PhraseTrack&) = delete;
  PhraseTrack& operator=(const PhraseTrack&) = delete;

  // Replaced and RemoveAll follow a Start that found a phrase.
  // With counting (for Replace), a long text's occurrences are counted in
  // the pass that finds which phrases it holds.
  template <class C>
  PhraseIndex::Found Start(TextView<C> text, bool counting = false) {
    const size_t n = text.size();
    // A long text is first only searched: most hold no phrase, and then no
    // row is read again, so none is kept (they would take two bytes a
    // character).
    rowless_ = false;
    if (n > kSearchFirst) {
      PhraseIndex::Found found;
      if (counting) {
        CountAll(text);
        found = Held();
      } else {
        found = Search(text);
      }
      if (!found.Any()) {
        Resize(0);
        return found;
      }
      // A long text keeps no rows at all: after a removal of every
      // occurrence of a phrase it is searched again, and a replacement
      // counts the occurrences it ends and makes in the few characters
      // around it.
      rowless_ = true;
      held_ = found;
      Resize(0);
      return found;
    }
    Resize(n);
    // Each table read waits for the one before it, so the text is read as
    // four quarters side by side, each from the start row; a quarter then
    // takes the right rows from where the reading of the text before it
    // comes back in step, most often within a few characters.
    constexpr size_t kLanes = 4;
    const size_t quarter = n >= 16 ? n / kLanes : 0;
    const C* t = text.data();
    auto step = [&](PhraseIndex::Row& row, size_t i) { rows_[i] = row = index_.Step(row, t[i]); };
    PhraseIndex::Row r0 = 0, r1 = 0, r2 = 0, r3 = 0;
    for (size_t i = 0; i < quarter; ++i) {
      step(r0, i);
      step(r1, quarter + i);
      step(r2, 2 * quarter + i);
      step(r3, 3 * quarter + i);
    }
    for (size_t i = kLanes * quarter; i < n; ++i) step(r3, i);
    size_t done = 0;
    for (size_t lane = 1; quarter > 0 && lane < kLanes; ++lane)
      if (lane * quarter >= done) done = Rescan(text, lane * quarter, lane * quarter, false);
    // The phrases a long text's rows report, counted by set: a change then
    // only counts the rows it changes, instead of reading every row again.
    counts_.clear();
    if (n > kCountFrom) {
      counts_.assign(index_.MaskCount(), 0);
      for (size_t i = 0; i < n; ++i)
        if (index_.Reports(rows_[i])) ++counts_[index_.MaskOf(rows_[i])];
    }
    return Collect();
  }

  // Replaces the characters [from, from + removed) of the tracked text by
  // the insertion.
  template <class S>
  PhraseIndex::Found Replace(S& text, size_t from, size_t removed, TextView<CharOf<S>> insertion) {
    if (!rowless_) {
      text.replace(from, removed, insertion);
      return Replaced(ViewOf(text), from, removed, insertion.size());
    }
    if (!counted_) CountAll(ViewOf(text));
    CountAround(ViewOf(text), from, from + removed, -1);
    text.replace(from, removed, insertion);
    CountAround(ViewOf(text), from, from + insertion.size(), 1);
    held_ = Held();
    return held_;
  }

  // text is the tracked text with the characters [from, from + removed)
  // replaced by inserted new ones.
  template <class C>
  PhraseIndex::Found Replaced(TextView<C> text, size_t from, size_t removed, size_t inserted) {
    const size_t oldSize = size_;
    for (size_t i = from; i < from + removed; ++i) Uncount(rows_[i]);
    if (inserted != removed) {
      if (inserted > removed) Resize(oldSize + inserted - removed);
      std::memmove(rows_ + from + inserted, rows_ + from + removed, (oldSize - from - removed) * sizeof(PhraseIndex::Row));
      if (inserted < removed) Resize(oldSize + inserted - removed);
    }
    Rescan(text, from, from + inserted, true);
    return Collect();
  }

  // Removes every occurrence of phrase from text, left to right and never
  // looking into what a removal joins (as ReplaceAllText does with an empty
  // replacement), and keeps the rows in step in the same pass: after a
  // removal the rows are read again until they meet the old ones. Between
  // removals, where the rows are in step, the text moves a run at a time up
  // to the next character that may start the phrase.
  // phrase is phrase k of the list.
  template <class S>
  PhraseIndex::Found RemoveAll(S& text, size_t k, UStringView phrase) {
    using C = CharOf<S>;
    if (rowless_) {
      counted_ = false;
      // Only the phrases the text held before, but for this one, may stand
      // in the text away from the places where a removal joined it; the
      // others stand there or nowhere. The search for them stops once it
      // has met them all.
      PhraseIndex::Found joined;
      PhraseIndex::Found others = held_;
      others.bits[k / 64] &= ~(uint64_t{1} << (k % 64));
      if (RemoveAllOf(text, phrase, &joined)) {
        joined.Add(Search(ViewOf(text), &others));
        held_ = joined;
      } else {
        held_ = Search(ViewOf(text));
      }
      return held_;
    }
    const size_t n = text.size();
    const size_t m = phrase.size();
    const char16_t first = AsciiUpper(phrase[0]);
    C* t = text.data();
    const TextView<C> view(t, n);
    FoldedFinder<C> next(t, n, phrase);
    size_t w = 0;
    bool inStep = true;
    for (size_t i = 0; i < n;) {
      if (inStep) {
        const size_t j = next.From(i);
        if (w != i) {
          std::memmove(t + w, t + i, (j - i) * sizeof(C));
          std::memmove(rows_ + w, rows_ + i, (j - i) * sizeof(PhraseIndex::Row));
        }
        w += j - i;
        i = j;
        if (i == n) break;
      }
      if (FoldedAscii(Wide(t[i])) == first && i + m <= n && FoldedAsciiAt(view, i, phrase)) {
        for (size_t k = i; k < i + m; ++k) Uncount(rows_[k]);
        i += m;
        inStep = false;
        continue;
      }
      const C c = t[i];
      PhraseIndex::Row row = rows_[i];
      if (!inStep) {
        const PhraseIndex::Row now = index_.Step(w == 0 ? 0 : rows_[w - 1], c);
        inStep = now == row;
        if (!inStep) {
          Uncount(row);
          Count(now);
        }
        row = now;
      }
      t[w] = c;
      rows_[w] = row;
      ++w;
      ++i;
    }
    text.resize(w);
    Resize(w);
    return Collect();
  }

 private:
  // The phrases text holds, without rows: read as four quarters side by
  // side, each from the start row, and each read on past its end by the
  // longest phrase but one, so that a phrase across the end of a quarter is
  // found by the quarter it starts in. Every row reports only phrases that
  // stand in the text (its characters are a piece of the text). With
  // wanted, the phrases it holds of those, and perhaps others: a text longer
  // than a few phrases is read only until every wanted one is met.
  template <class C>
  PhraseIndex::Found Search(TextView<C> text, const PhraseIndex::Found* wanted = nullptr) const {
    if (text.size() >= kPiecesFrom) {
      // A long text is read in pieces side by side, a stretch at a time. A
      // piece that has met every wanted phrase stops: the others then read
      // on only until they have too, or to their ends.
      std::vector<PhraseIndex::Found> found(kPieces);
      InPieces(text.size(), [&](size_t piece, size_t begin, size_t end) {
        PhraseIndex::Found& mine = found[piece];
        for (size_t at = begin; at < end; at += kPieceStretch) {
          if (wanted && (wanted->bits[0] & ~mine.bits[0]) == 0 && (wanted->bits[1] & ~mine.bits[1]) == 0) return;
          ReadLanes(text, at, std::min(end, at + kPieceStretch),
                    [&](PhraseIndex::Row& row, size_t p, size_t) __attribute__((always_inline)) {
                      row = index_.Step(row, text[p]);
                      if (index_.Reports(row)) [[unlikely]]
                        mine.Add(index_.PhrasesAt(row));
                    });
        }
      });
      for (size_t piece = 1; piece < kPieces; ++piece) found[0].Add(found[piece]);
      return found[0];
    }
    constexpr size_t kLanes = 4;
    constexpr size_t kStretch = 4096;
    const size_t n = text.size();
    const size_t quarter = n / kLanes;
    const size_t overlap = index_.Longest() > 0 ? index_.Longest() - 1 : 0;
    if (quarter <= overlap) wanted = nullptr;
    const C* t = text.data();
    PhraseIndex::Found found;
    auto step = [&](PhraseIndex::Row& row, size_t i) {
      row = index_.Step(row, t[i]);
      if (index_.Reports(row)) [[unlikely]]
        found.Add(index_.PhrasesAt(row));
    };
    auto all = [&] {
      return wanted && (wanted->bits[0] & ~found.bits[0]) == 0 && (wanted->bits[1] & ~found.bits[1]) == 0;
    };
    PhraseIndex::Row r[kLanes] = {0, 0, 0, 0};
    for (size_t at = 0; at < quarter; at += kStretch) {
      if (all()) return found;
      const size_t end = std::min(quarter, at + kStretch);
      for (size_t i = at; i < end; ++i) {
        step(r[0], i);
        step(r[1], quarter + i);
        step(r[2], 2 * quarter + i);
        step(r[3], 3 * quarter + i);
      }
    }
    for (size_t i = kLanes * quarter; i < n; ++i) step(r[3], i);
    for (size_t lane = 0; lane + 1 < kLanes; ++lane) {
      const size_t end = std::min(n, (lane + 1) * quarter + overlap);
      for (size_t i = (lane + 1) * quarter; i < end; ++i) step(r[lane], i);
    }
    return found;
  }

  // Removes every occurrence of phrase, left to right, never looking into
  // what a removal joins: the text moves a run at a time. With joined, also
  // gives there the phrases that stand across a place where a removal
  // joined the text (every phrase that stands in the text but in none of
  // the pieces it was cut into), and answers whether it could: the places
  // are read on the way while they cost less than a search of the text.
  template <class S>
  bool RemoveAllOf(S& text, UStringView phrase, PhraseIndex::Found* joined) const {
    using C = CharOf<S>;
    const size_t n = text.size();
    const size_t m = phrase.size();
    C* t = text.data();
    const TextView<C> view(t, n);
    FoldedFinder<C> next(t, n, phrase);
    // A phrase across a join lies within its longest phrase but one on
    // either side; the places within reach of each other are read as one
    // stretch [from, to) once the text there is written.
    const size_t reach = index_.Longest() > 0 ? index_.Longest() - 1 : 0;
    size_t budget = joined ? n / 8 : 0;
    bool pending = false;
    size_t from = 0;
    size_t to = 0;
    auto read = [&](size_t end) {
      if (end - from > budget) {
        budget = 0;
        joined = nullptr;
        return;
      }
      budget -= end - from;
      PhraseIndex::Row row = 0;
      for (size_t p = from; p < end; ++p) {
        row = index_.Step(row, t[p]);
        if (index_.Reports(row)) joined->Add(index_.PhrasesAt(row));
      }
    };
    size_t w = 0;
    for (size_t i = 0; i < n;) {
      const size_t j = next.From(i);
      if (w != i) std::memmove(t + w, t + i, (j - i) * sizeof(C));
      w += j - i;
      i = j;
      if (i == n) break;
      if (i + m <= n && FoldedAsciiAt(view, i, phrase)) {
        i += m;
        if (joined) {
          const size_t low = w > reach ? w - reach : 0;
          if (pending && low <= to) {
            to = w + reach;
          } else {
            if (pending) read(to);
            pending = true;
            from = low;
            to = w + reach;
          }
        }
        continue;
      }
      t[w++] = t[i++];
    }
    if (joined && pending) read(std::min(to, w));
    text.resize(w);
    return joined != nullptr;
  }

  // The phrases the counts hold.
  PhraseIndex::Found Held() const {
    PhraseIndex::Found found;
    for (size_t k = 0; k < phraseCounts_.size(); ++k)
      if (phraseCounts_[k] > 0) found.bits[k / 64] |= uint64_t{1} << (k % 64);
    return found;
  }

  // Reads the characters [begin, end) of text as four quarters side by
  // side, each from the start row (each table read waits for the one
  // before it), and each on past its end by the longest phrase but one
  // (within the text), so that a phrase that starts in a quarter is found
  // by it. step(row, p, end) reads character p into row, for a quarter
  // that ends at end.
  template <class C, class Step>
  void ReadLanes(TextView<C> text, size_t begin, size_t end, Step&& step) const {
    constexpr size_t kLanes = 4;
    const size_t n = text.size();
    const size_t reach = index_.Longest() > 0 ? index_.Longest() - 1 : 0;
    const size_t quarter = (end - begin) / kLanes;
    if (quarter <= reach) {
      PhraseIndex::Row row = 0;
      for (size_t p = begin; p < std::min(n, end + reach); ++p) step(row, p, end);
      return;
    }
    size_t ends[kLanes];
    for (size_t lane = 0; lane + 1 < kLanes; ++lane) ends[lane] = begin + (lane + 1) * quarter;
    ends[kLanes - 1] = end;
    PhraseIndex::Row r[kLanes] = {0, 0, 0, 0};
    for (size_t i = begin; i < begin + quarter; ++i) {
      step(r[0], i, ends[0]);
      step(r[1], quarter + i, ends[1]);
      step(r[2], 2 * quarter + i, ends[2]);
      step(r[3], 3 * quarter + i, ends[3]);
    }
    for (size_t i = begin + kLanes * quarter; i < end; ++i) step(r[3], i, end);
    for (size_t lane = 0; lane < kLanes; ++lane)
      for (size_t i = ends[lane]; i < std::min(n, ends[lane] + reach); ++i) step(r[lane], i, ends[lane]);
  }

  // Runs read(piece, begin, end) for kPieces pieces of [0, n) side by side,
  // the calling thread among those reading: the pieces read nothing but the
  // text and the index, and each writes only what is its own.
  template <class Read>
  static void InPieces(size_t n, Read&& read) {
    auto bounds = [&](size_t piece) { return piece * (n / kPieces); };
    RunOrdered(
        kPieces, kPieces, kPieces,
        [&](unsigned, size_t piece) { read(piece, bounds(piece), piece + 1 == kPieces ? n : bounds(piece + 1)); },
        [](size_t) {});
  }

  // The occurrences of each phrase in text, counted in one pass: each
  // quarter counts the occurrences that start in it. A long text is read
  // in pieces side by side, each counting on its own.
  template <class C>
  void CountAll(TextView<C> text) {
    counted_ = true;
    const size_t n = text.size();
    const size_t pieces = n >= kPiecesFrom ? kPieces : 1;
    // A row's phrases that end before its lane's end start in the lane: the
    // row's set is counted as one, and turned into counts of the phrases
    // at the end. Past the lane's end only those that start in it count.
    std::vector<std::vector<int64_t>> sets(pieces, std::vector<int64_t>(index_.MaskCount(), 0));
    std::vector<std::vector<int64_t>> counts(pieces, std::vector<int64_t>(index_.Count(), 0));
    auto read = [&](size_t piece, size_t begin, size_t end) {
      std::vector<int64_t>& mine = counts[piece];
      int64_t* mySets = sets[piece].data();
      auto countPast = [&](PhraseIndex::Row row, size_t p, size_t laneEnd) {
        const PhraseIndex::Found& mask = index_.PhrasesAt(row);
        for (size_t w = 0; w < 2; ++w)
          for (uint64_t bits = mask.bits[w]; bits != 0; bits &= bits - 1) {
            const size_t k = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
            if (p + 1 - index_.LengthOf(k) < laneEnd) ++mine[k];
          }
      };
      ReadLanes(text, begin, end, [&](PhraseIndex::Row& row, size_t p, size_t laneEnd) __attribute__((always_inline)) {
        row = index_.Step(row, text[p]);
        if (index_.Reports(row)) [[unlikely]] {
          if (p < laneEnd)
            ++mySets[index_.MaskOf(row)];
          else
            countPast(row, p, laneEnd);
        }
      });
      for (size_t m = 1; m < sets[piece].size(); ++m) {
        if (sets[piece][m] == 0) continue;
        const PhraseIndex::Found& mask = index_.Mask(m);
        for (size_t k = 0; k < mine.size(); ++k)
          if (mask.Has(k)) mine[k] += sets[piece][m];
      }
    };
    if (pieces == 1)
      read(0, 0, n);
    else
      InPieces(n, read);
    phraseCounts_ = std::move(counts[0]);
    for (size_t piece = 1; piece < pieces; ++piece)
      for (size_t k = 0; k < phraseCounts_.size(); ++k) phraseCounts_[k] += counts[piece][k];
  }

  // Adds sign to the count of every occurrence in text that overlaps the
  // characters [from, to) (any occurrence, when the range is empty, that
  // spans its place): the automaton reads from a phrase's length before
  // the range, so it finds exactly the occurrences that start there or
  // later, and on to a phrase's length after it.
  template <class C>
  void CountAround(TextView<C> text, size_t from, size_t to, int sign) {
    const size_t reach = index_.Longest() > 0 ? index_.Longest() - 1 : 0;
    const size_t lo = from > reach ? from - reach : 0;
    const size_t hi = std::min(text.size(), to + reach);
    PhraseIndex::Row row = 0;
    for (size_t p = lo; p < hi; ++p) {
      row = index_.Step(row, text[p]);
      if (!index_.Reports(row)) continue;
      const PhraseIndex::Found& mask = index_.PhrasesAt(row);
      for (size_t w = 0; w < 2; ++w)
        for (uint64_t bits = mask.bits[w]; bits != 0; bits &= bits - 1) {
          const size_t k = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
          const size_t start = p + 1 - index_.LengthOf(k);
          // Overlapping the range, or, for an empty range, spanning it.
          const bool overlaps = from < to ? start < to && p >= from : start < from && p >= from;
          if (overlaps || (from == 0 && to == text.size())) phraseCounts_[k] += sign;
        }
    }
  }

  // Rows from `from` on are read again: those before `fresh` are new
  // characters, whose old row means nothing and is not counted. Answers
  // the first position whose row was already right; counted: whether the
  // counts follow the rows written.
  template <class C>
  size_t Rescan(TextView<C> text, size_t from, size_t fresh, bool counted) {
    PhraseIndex::Row row = from == 0 ? 0 : rows_[from - 1];
    size_t i = from;
    for (; i < text.size(); ++i) {
      row = index_.Step(row, text[i]);
      if (i >= fresh && rows_[i] == row) break;
      if (counted) {
        if (i >= fresh) Uncount(rows_[i]);
        Count(row);
      }
      rows_[i] = row;
    }
    return i;
  }

  void Count(PhraseIndex::Row row) {
    if (!counts_.empty() && index_.Reports(row)) ++counts_[index_.MaskOf(row)];
  }
  void Uncount(PhraseIndex::Row row) {
    if (!counts_.empty() && index_.Reports(row)) --counts_[index_.MaskOf(row)];
  }

  // The phrases the rows report.
  PhraseIndex::Found Collect() const {
    PhraseIndex::Found found;
    if (counts_.empty()) {
      for (size_t i = 0; i < size_; ++i)
        if (index_.Reports(rows_[i])) found.Add(index_.PhrasesAt(rows_[i]));
      return found;
    }
    for (size_t k = 1; k < counts_.size(); ++k)
      if (counts_[k] > 0) found.Add(index_.Mask(k));
    return found;
  }

  void Resize(size_t size) {
    if (size > kInline && size > heap_.size()) {
      heap_.resize(size);
      if (rows_ == inline_) std::memcpy(heap_.data(), inline_, size_ * sizeof(PhraseIndex::Row));
      rows_ = heap_.data();
    }
    size_ = size;
  }

  static constexpr size_t kInline = 256;
  // A text of this many characters is read in kPieces pieces side by side:
  // a thread costs less than a tenth of its piece's reading.
  static constexpr size_t kPiecesFrom = size_t{4} << 20;
  static constexpr size_t kPieces = 4;
  // The characters a piece reads between looks at what it has met.
  static constexpr size_t kPieceStretch = 64 * 1024;
  // Texts longer than this are searched before their rows are made.
  static constexpr size_t kSearchFirst = 64 * 1024;
  const PhraseIndex& index_;
  // Texts longer than this count the rows that report each set of phrases
  // (counts_); a shorter one's rows are read again after each change.
  static constexpr size_t kCountFrom = 1024;
  std::vector<uint32_t> counts_;
  // A long text's: no rows, and the occurrences of each phrase, once they
  // are counted.
  bool rowless_ = false;
  // A long text's: the phrases it holds.
  PhraseIndex::Found held_;
  bool counted_ = false;
  std::vector<int64_t> phraseCounts_;
  PhraseIndex::Row inline_[kInline];
  std::vector<PhraseIndex::Row> heap_;
  PhraseIndex::Row* rows_ = inline_;
  size_t size_ = 0;
};

const PhraseIndex& LeadInIndex() {
  static const PhraseIndex index(kMemoLeadIns, true);
  return index;
}
const PhraseIndex& PhraseIndexA() {
  static const PhraseIndex index(kPhrasesA, false);
  return index;
}
const PhraseIndex& PhraseIndexB() {
  static const PhraseIndex index(kPhrasesB, true);
  return index;
}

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
  if (blank != S::npos && blank >= 8 && LooksLikeDateText(dates, ViewOf(s).substr(0, blank))) s.erase(0, blank + 1);
  // The length tested is the one of the text as it now is, so the position
  // taken below always lies inside it.
  const size_t n = s.size();
  if (n > 11 && s[n - 11] == C(' ') && LooksLikeDateText(dates, ViewOf(s).substr(n - 10))) s.resize(n - 11);
  Trim(s);
}

// What the number runs and blanks of the payee's tail make of a character.
enum class TailKind : uint8_t { Other, RunDigit, Break };

struct TailKinds {
  TailKind kind[128] = {};
  constexpr TailKinds() {
    for (char c = '0'; c <= '9'; ++c) kind[static_cast<unsigned char>(c)] = TailKind::RunDigit;
    kind[static_cast<unsigned char>('-')] = TailKind::RunDigit;
    kind[static_cast<unsigned char>('/')] = TailKind::RunDigit;
    kind[static_cast<unsigned char>(' ')] = TailKind::Break;
    kind[static_cast<unsigned char>(',')] = TailKind::Break;
  }
};
constexpr TailKinds kTailKinds;

template <class C>
TailKind TailKindOf(C c) {
  const char16_t w = Wide(c);
  return w < 128 ? kTailKinds.kind[w] : TailKind::Other;
}

// Number runs after the first word: reference numbers and dates go, short
// numbers inside the name stay. A run spans from its first to its last digit
// (letters between them included) and ends at a blank or comma; one that
// reaches the end of the text always goes. Then commas become blanks, and
// runs of blanks one blank. Made in one pass over s from `from` on, written
// from its start: a run removed only moves the few letters after its last
// digit, and a blank or comma is written (as a blank, or not at all after
// one) once the word before it is final, so the blanks a removal brings
// together are made one as a pass after it would make them.
template <class S>
void TidyNumberRuns(S& s, size_t from) {
  using C = CharOf<S>;
  const size_t n = s.size();
  C* t = s.data();
  size_t w = 0;
  auto blank = [&] {
    if (w == 0 || t[w - 1] != C(' ')) t[w++] = C(' ');
  };
  static constexpr C kBreaks[] = {C(' '), C(',')};
  size_t i = FindAnyOf(t, n, from, kBreaks);
  if (from > 0) std::memmove(t, t + from, (i - from) * sizeof(C));
  w = i - from;
  if (i < n) {
    blank();
    ++i;
  }
  constexpr size_t kNone = UString::npos;
  size_t runStart = kNone;
  size_t runEnd = 0;
  bool lastRun = false;
  // A word ends at a break: its run goes then, and the break is written.
  auto endWord = [&] {
    if (runStart != kNone) {
      const size_t span = runEnd - runStart + 1;
      if (span >= 3) {
        std::copy(t + runEnd + 1, t + w, t + runStart);
        w -= span;
      }
      runStart = kNone;
    }
    blank();
  };
  // Sixteen characters at a time while 32 are left: each block is read, and
  // the one after it, before any of it is written, and a piece of a block
  // is written as sixteen characters from the copy, so that a write, which
  // never starts ahead of the character read, only reaches characters
  // already copied.
  constexpr size_t kBlock = 16;
  if (n - i >= 2 * kBlock) {
    C copy[2 * kBlock];
    std::memcpy(copy + kBlock, t + i, kBlock * sizeof(C));
    for (; i + 2 * kBlock <= n; i += kBlock) {
      std::memcpy(copy, copy + kBlock, kBlock * sizeof(C));
      std::memcpy(copy + kBlock, t + i + kBlock, kBlock * sizeof(C));
      const TRunMasks m = RunMasks(copy);
      lastRun = (m.digits >> (kBlock - 1)) & 1;
      // No run, comma or second blank: the block stays as it is.
      if (runStart == kNone && (m.digits | m.commas) == 0 && (m.breaks & (m.breaks << 1)) == 0 &&
          !((m.breaks & 1) && w > 0 && t[w - 1] == C(' '))) {
        if (w != i) std::memcpy(t + w, copy, kBlock * sizeof(C));
        w += kBlock;
        continue;
      }
      size_t start = 0;
      for (unsigned rest = m.breaks;; rest &= rest - 1) {
        const size_t end = rest ? static_cast<size_t>(__builtin_ctz(rest)) : kBlock;
        if (end > start) {
          std::memcpy(t + w, copy + start, kBlock * sizeof(C));
          const unsigned piece = m.digits & ((1u << end) - 1) & ~((1u << start) - 1);
          if (piece) {
            if (runStart == kNone) runStart = w + static_cast<size_t>(__builtin_ctz(piece)) - start;
            runEnd = w + static_cast<size_t>(31 - __builtin_clz(piece)) - start;
          }
          w += end - start;
        }
        if (end == kBlock) break;
        endWord();
        start = end + 1;
      }
    }
    // The writes may have reached the block the characters below start
    // with: it is put back from its copy, past every character written.
    std::memcpy(t + i, copy + kBlock, kBlock * sizeof(C));
  }
  // Never ahead of i, so every character is read before its place is
  // written.
  for (; i < n; ++i) {
    const C c = t[i];
    const TailKind kind = TailKindOf(c);
    if (kind == TailKind::Break) {
      endWord();
      lastRun = false;
      continue;
    }
    lastRun = kind == TailKind::RunDigit;
    runStart = lastRun && runStart == kNone ? w : runStart;
    runEnd = lastRun ? w : runEnd;
    t[w++] = c;
  }
  if (lastRun) w = runStart;
  s.resize(w);
}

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

}  // namespace

UString ExtractCheckFromMemo(UStringView memo) {
  // Words become blanks, which never join letters, so a keyword found lies in the memo and its non-zero number needs a digit 1-9.
  if (!HasKeywordAndDigit(memo)) return UString();

  // One pass finds " FOR CHE" (in any case of ASCII letters) and where each
  // keyword first stands; a keyword is looked for again only from a place
  // past its first.
  constexpr size_t kKeywords = std::size(kCheckKeywords);
  size_t first[kKeywords];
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
      if (at(i + static_cast<size_t>(__builtin_ctz(bits)))) return UString();
  // The last characters one at a time: a place holds a pair or does
  // nothing.
  for (; i < n; ++i)
    if (at(i)) return UString();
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
    // The candidate as an integer text (a sign and digits): a blank ends
    // it, as does a control character after which only blanks are read
    // (the trimmed end); any other character rules it out.
    bool digits = false;
    int64_t number = 0;
    bool fits = true;
    size_t end = at;
    for (size_t i = at; i < reading.size(); i = next) {
      const char16_t c = reading.At(i, next);
      if (c == u' ' || (c < u' ' && reading.BlankFrom(i))) break;
      if (IsAsciiDigit(c)) {
        digits = true;
        number = number * 10 + (c - u'0');
        if (number > std::numeric_limits<int32_t>::max()) fits = false;
        if (!fits) break;
      } else if (c != u'+' || i != at) {
        fits = false;
        break;
      }
      end = next;
    }
    if (fits && digits && number != 0) return UString(memo.substr(at, end - at));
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
