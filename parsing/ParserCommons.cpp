/*
 * Turns a bank memo into a payee name and picks a check number out of a memo. CleanupPayee runs
 * CleanupMemoForPayee, then deletes list A phrases with the reference runs after them, then list B
 * wording, then number runs, commas and repeated blanks. After each stage, an empty result falls
 * back to the last non-empty one. ExtractCheckFromMemo finds the number after a check keyword and
 * passes it through CleanUpCheck. Positions are 1-based, as Pos, Copy and Delete take them, with 0
 * for not found.
 */
#include "parsing/ParserCommons.h"

#include <vector>

#include "model/TextCleanup.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"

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
// The count is pinned so that a phrase added or dropped is noticed. A longer phrase comes before a
// shorter one it begins with, as "REF NO" before "REF"; since only a phrase's first occurrence is
// removed, the shorter one would otherwise leave the longer one's tail behind.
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
// Here every occurrence goes, and the order matters: "CARD PURCHASE RETURN", then "CARD PURCHASE",
// then "CARD" each go whole because the longer wording is gone before the shorter is looked for.
static_assert(sizeof(kPhrasesB) / sizeof(kPhrasesB[0]) == 53);

const char16_t* const kMemoLeadIns[] = {
    u"On-line Banking bill payment to", u"DIRECT DEBIT PAYMENT TO", u"BILL PAYMENT TO",
    u"TRANSFER REFERENCE", u"CARD PAYMENT TO", u"BILL PAYMENT VIA FASTER PAYMENT TO",
    u"Direct Debit to", u"Credit Payment to", u"Debit Card Purchase at", u"Debit Card Purchase,",
    u"Online Bill Payment,",
};

const char16_t* const kCheckKeywords[] = {u"CHECK", u"CHEQUE", u"CHQ", u"CHK"};

// The characters of a number run, the same set TailKinds marks for NumberRunTidier.
bool IsRunDigit(char16_t c) { return c == u'-' || c == u'/' || IsAsciiDigit(c); }

// Pass A: a phrase of list A and the reference run after it become a blank.
void RemovePhraseWithReference(UString& r, UStringView phrase) {
  int p = PosAsciiText(phrase, r);  // the phrases are upper-case ASCII
  // Only the first occurrence of the phrase is handled.
  if (p == 0) return;
  const int n = Length(r);
  const int start = p + Length(phrase);
  int i = start;
  // i walks 1-based from the character right after the phrase; the run takes blanks, digits and
  // the punctuation of dates, times and references, and stops at the first other character.
  for (; i <= n; ++i) {
    char16_t c = r[i - 1];
    bool hasPrev = i > 1;
    bool hasNext = i < n;
    char16_t prev = hasPrev ? r[i - 2] : 0;
    char16_t next = hasNext ? r[i] : 0;
    bool inRun = c == u' ' || c == u'#' || c == u',' || c == u'-' || c == u'.' || c == u'/' ||
                 c == u':' || IsAsciiDigit(c);
    if (!inRun && (c == u'A' || c == u'P' || c == u'a' || c == u'p') && i != start && hasPrev &&
        prev != u' ' && hasNext && next == u' ')
      inRun = true;  // a time such as 10:30A
    // A letter that starts a word of digits, as "T4521" after a blank, stays in the run.
    if (!inRun && IsAsciiLetter(c) && i != start && hasPrev && prev == u' ' && hasNext &&
        IsAsciiDigit(next))
      inRun = true;
    if (!inRun) break;
  }
  // Nothing was read after the phrase, or the phrase ends the text: the phrase itself stays.
  if (i == start) return;
  if (Copy(r, i, 3) == u"AT ") i += 3;
  // Example: "POS PURCHASE 0312 10:30A SHOP" gives p 1 and start 13; the run " 0312 10:30A " stops
  // at "S", and r becomes " SHOP", whose blank is trimmed later.
  r = Copy(r, 1, p - 1) + u" " + CopyFrom(r, i);
}

// Number runs after the first word: reference numbers and dates go, short
// numbers inside the name stay.
void RemoveNumberRuns(UString& r) {
  // The rule NumberRunTidier applies in one pass, done here by deleting in place. runStart and
  // runEnd are 1-based places of a run's first and last digit, 0 for none; letters between them
  // belong to the run.
  bool afterFirstWord = false;
  int runStart = 0;
  int runEnd = 0;
  int i = 1;
  while (i <= Length(r)) {
    char16_t c = r[i - 1];
    if (!afterFirstWord) {
      if (c == u' ' || c == u',') afterFirstWord = true;
      ++i;
      continue;
    }
    if (IsRunDigit(c)) {
      if (runStart == 0) runStart = i;
      runEnd = i;
      // A run whose last digit ends the text goes, whatever its span.
      if (i == Length(r)) {
        Delete(r, runStart, runEnd - runStart + 1);
        i = runStart;
        runStart = 0;
        continue;
      }
    } else if (c == u' ' || c == u',') {
      if (runStart > 0) {
        int from = runStart;
        int span = runEnd - runStart + 1;
        runStart = 0;
        // Runs of one or two characters stay: in "SHOP 12 AB 4567 X", "12" stays and "4567" goes.
        // After a deletion, i returns to the run's start, where any letters after its last digit
        // now stand.
        if (span >= 3) {
          Delete(r, from, span);
          i = from;
          continue;
        }
      }
    }
    ++i;
  }
}

}  // namespace

UString CleanupMemoForPayee(TDateHelper& dates, UStringView memo) {
  UString s(memo);
  // Every occurrence of each lead-in is removed.
  for (const char16_t* phrase : kMemoLeadIns)
    if (PosText(phrase, s) > 0) s = ReplaceAllText(s, phrase, u"");
  std::erase(s, u'^');
  for (char16_t& c : s)
    if (c == u'#') c = u' ';
  s = Trim(s);

  // A first word of at least eight characters that looks like a date goes with its blank.
  int blank = Pos(u" ", s);
  if (blank > 8 && dates.LooksLikeDate(Copy(s, 1, blank - 1))) s = CopyFrom(s, blank + 1);
  // The length tested is the one of the text as it now is, so the position
  // taken below always lies inside it.
  const int n = Length(s);
  // A blank eleventh from the end followed by ten characters that look like a date: both go,
  // keeping the first n-11 characters.
  if (n > 11 && s[n - 11] == u' ' && dates.LooksLikeDate(CopyFrom(s, n - 9))) s = Copy(s, 1, n - 11);
  return Trim(s);
}

UString CleanupPayee(TDateHelper& dates, UStringView input) {
  const UString original(input);
  UString r = CleanupMemoForPayee(dates, CleanupText(input));
  if (r.empty()) return original;
  // f holds the last stage's non-empty result, so a stage that empties r gives f back instead of
  // an empty payee.
  UString f = r;
  // For a loan payment, the whole original is the fallback if list A empties the text.
  if (StartsStr(u"LOAN PAYMENT NO", UpperCase(original))) f = original;

  for (const char16_t* phrase : kPhrasesA) RemovePhraseWithReference(r, phrase);
  r = Trim(r);
  if (r.empty()) r = f;
  f = r;

  for (const char16_t* phrase : kPhrasesB) {
    // Removing "PURCHASE" from "PURCHASES" would leave a stray "S", so the word is kept when
    // TMatchHelper::Match finds "PURCHASES".
    if (UStringView(phrase) == u"PURCHASE" && TMatchHelper::Match(r, u"\"PURCHASES\"", false, false))
      continue;
    if (PosText(phrase, r) > 0) r = ReplaceAllText(r, phrase, u"");
  }
  r = Trim(r);
  if (r.empty()) r = f;
  f = r;

  // Dropped before the number runs, so the word after them counts as the first word, which
  // RemoveNumberRuns skips.
  if (StartsStr(u"AT ", r)) {
    r.erase(0, 3);
    if (StartsStr(u",", r)) r.erase(0, 1);
  }
  RemoveNumberRuns(r);

  for (char16_t& c : r)
    if (c == u',') c = u' ';
  r = Trim(r);
  size_t dashes = 0;
  while (dashes < r.size() && r[dashes] == u'-') ++dashes;
  r.erase(0, dashes);
  while (r.find(u"  ") != UString::npos) r = ReplaceAll(r, u"  ", u" ");
  r = Trim(r);
  // One trailing dash goes, and the Trim after it removes the blank it leaves exposed.
  if (EndsStr(u"-", r)) r.pop_back();
  r = Trim(r);
  if (r.empty()) r = f;
  return r;
}

UString ExtractCheckFromMemo(UStringView memo) {
  UString m = UpperCaseAscii(memo);
  if (Pos(u" FOR CHE", m) > 0) return UString();
  // These are replaced anywhere, even inside words; "NUMBER" comes before "NUM", which it begins
  // with, so "CHQ NO. 55" reads "CHQ" then "55".
  for (const char16_t* w :
       {u"NUMBER", u"NBR", u"NUM", u"NO", u".", u",", u"#", u":", u"-", u"/"})
    m = ReplaceAll(m, w, u" ");
  UString result;
  for (const char16_t* keyword : kCheckKeywords) {
    int p = Pos(keyword, m);
    if (p == 0) continue;
    // m is cut to what follows a found keyword even when no number follows, so later keywords are
    // searched only in that tail.
    m = Trim(CopyFrom(m, p + Length(keyword)));
    int blank = Pos(u" ", m);
    UString candidate = blank > 0 ? Copy(m, 1, blank - 1) : m;
    int32_t number = 0;
    // The first word must read as a nonzero integer: "CHECK # 1234" becomes "CHECK   1234" and
    // gives "1234".
    if (TryStrToInt(candidate, number) && number != 0) {
      result = candidate;
      break;
    }
  }
  return CleanUpCheck(result);
}

UString CleanUpCheck(UStringView s) {
  UString r = Trim(s);
  std::erase(r, u'*');
  // Every " T" goes, so "1234 T" becomes "1234".
  r = ReplaceAllText(r, u" T", u"");
  for (char16_t c : {u'^', u'<', u'>', u'|', u'\u2022'}) std::erase(r, c);
  return Trim(r);
}

}  // namespace kestrow
