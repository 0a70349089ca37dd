// The payee clean-up and the check-number extraction against a plain
// reference: the straightforward implementation they had before the phrase
// searches were indexed, kept here word for word. Both must agree on every
// cell of the golden statements, on a large set of generated texts built from
// the bank phrases, and on texts whose letters fold in unusual ways.
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <vector>

#include "TestSupport.h"
#include "model/TextCleanup.h"
#include "parsing/MatchHelper.h"
#include "parsing/PayeeCleanup.h"
#include "platform/Encoding.h"
#include "tests/support/TestFiles.h"

namespace kestrow {
namespace {

namespace ref {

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

const char16_t* const kMemoLeadIns[] = {
    u"On-line Banking bill payment to", u"DIRECT DEBIT PAYMENT TO", u"BILL PAYMENT TO",
    u"TRANSFER REFERENCE", u"CARD PAYMENT TO", u"BILL PAYMENT VIA FASTER PAYMENT TO",
    u"Direct Debit to", u"Credit Payment to", u"Debit Card Purchase at", u"Debit Card Purchase,",
    u"Online Bill Payment,",
};

const char16_t* const kCheckKeywords[] = {u"CHECK", u"CHEQUE", u"CHQ", u"CHK"};

bool IsRunDigit(char16_t c) { return c == u'-' || c == u'/' || IsAsciiDigit(c); }

void RemovePhraseWithReference(UString& r, UStringView phrase) {
  int p = PosAsciiText(phrase, r);
  if (p == 0) return;
  const int n = Length(r);
  const int start = p + Length(phrase);
  int i = start;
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
      inRun = true;
    if (!inRun && IsAsciiLetter(c) && i != start && hasPrev && prev == u' ' && hasNext &&
        IsAsciiDigit(next))
      inRun = true;
    if (!inRun) break;
  }
  if (i == start) return;
  if (Copy(r, i, 3) == u"AT ") i += 3;
  r = Copy(r, 1, p - 1) + u" " + CopyFrom(r, i);
}

void RemoveNumberRuns(UString& r) {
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

UString CleanupMemoForPayee(UStringView memo) {
  UString s(memo);
  for (const char16_t* phrase : kMemoLeadIns)
    if (PosText(phrase, s) > 0) s = ReplaceAllText(s, phrase, u"");
  std::erase(s, u'^');
  for (char16_t& c : s)
    if (c == u'#') c = u' ';
  s = Trim(s);

  int blank = Pos(u" ", s);
  if (blank > 8 && Dates().LooksLikeDate(Copy(s, 1, blank - 1))) s = CopyFrom(s, blank + 1);
  const int n = Length(s);
  if (n > 11 && s[n - 11] == u' ' && Dates().LooksLikeDate(CopyFrom(s, n - 9))) s = Copy(s, 1, n - 11);
  return Trim(s);
}

UString CleanupPayee(UStringView input) {
  const UString original(input);
  UString r = CleanupMemoForPayee(CleanupText(input));
  if (r.empty()) return original;
  UString f = r;
  if (StartsStr(u"LOAN PAYMENT NO", UpperCase(original))) f = original;

  for (const char16_t* phrase : kPhrasesA) RemovePhraseWithReference(r, phrase);
  r = Trim(r);
  if (r.empty()) r = f;
  f = r;

  for (const char16_t* phrase : kPhrasesB) {
    if (UStringView(phrase) == u"PURCHASE" && TMatchHelper::Match(r, u"\"PURCHASES\"", false, false))
      continue;
    if (PosText(phrase, r) > 0) r = ReplaceAllText(r, phrase, u"");
  }
  r = Trim(r);
  if (r.empty()) r = f;
  f = r;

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
  if (EndsStr(u"-", r)) r.pop_back();
  r = Trim(r);
  if (r.empty()) r = f;
  return r;
}

UString CleanUpCheck(UStringView s) {
  UString r = Trim(s);
  std::erase(r, u'*');
  r = ReplaceAllText(r, u" T", u"");
  for (char16_t c : {u'^', u'<', u'>', u'|', u'\u2022'}) std::erase(r, c);
  return Trim(r);
}

UString ExtractCheckFromMemo(UStringView memo) {
  UString m = UpperCaseAscii(memo);
  if (Pos(u" FOR CHE", m) > 0) return UString();
  for (const char16_t* w :
       {u"NUMBER", u"NBR", u"NUM", u"NO", u".", u",", u"#", u":", u"-", u"/"})
    m = ReplaceAll(m, w, u" ");
  UString result;
  for (const char16_t* keyword : kCheckKeywords) {
    int p = Pos(keyword, m);
    if (p == 0) continue;
    m = Trim(CopyFrom(m, p + Length(keyword)));
    int blank = Pos(u" ", m);
    UString candidate = blank > 0 ? Copy(m, 1, blank - 1) : m;
    int32_t number = 0;
    if (TryStrToInt(candidate, number) && number != 0) {
      result = candidate;
      break;
    }
  }
  return CleanUpCheck(result);
}

}  // namespace ref

class PayeeReferenceTest : public test::ParserTest {};

std::string Quoted(UStringView text) {
  std::string out = "\"" + ToUtf8(text) + "\" (";
  for (char16_t c : text) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(c));
    out += hex;
  }
  return out + ")";
}

// Every function against its reference.
::testing::AssertionResult Same(UStringView text) {
  struct Pair {
    const char* name;
    UString (*now)(UStringView);
    UString (*reference)(UStringView);
  };
  const Pair pairs[] = {
      {"CleanupPayee", [](UStringView t) { return CleanupPayee(Dates(), t); }, ref::CleanupPayee},
      {"CleanupMemoForPayee", [](UStringView t) { return CleanupMemoForPayee(Dates(), t); },
       ref::CleanupMemoForPayee},
      {"ExtractCheckFromMemo", ExtractCheckFromMemo, ref::ExtractCheckFromMemo},
      {"CleanUpCheck", CleanUpCheck, ref::CleanUpCheck},
  };
  for (const Pair& p : pairs) {
    const UString now = p.now(text);
    const UString reference = p.reference(text);
    if (now != reference)
      return ::testing::AssertionFailure() << p.name << " of " << Quoted(text) << " gives "
                                           << Quoted(now) << ", the reference " << Quoted(reference);
  }
  return ::testing::AssertionSuccess();
}

// The cells of the golden statements, read as UTF-8 and as Windows-1252 and
// split at every separator a statement may use, with the whole lines too.
TEST_F(PayeeReferenceTest, StatementCells) {
  namespace fs = std::filesystem;
  size_t texts = 0;
  for (const auto& entry : fs::directory_iterator(kestrow::testing::StatementsFolder())) {
    const fs::path& path = entry.path();
    if (path.extension() != ".csv" && path.extension() != ".txt") continue;
    const std::string bytes = kestrow::testing::ReadBytes(path);
    const std::vector<uint8_t> raw(bytes.begin(), bytes.end());
    for (const Encoding& encoding : {Encoding::UTF8(), Encoding::ANSI(1252)}) {
      const UString text = encoding.Decode(raw);
      size_t begin = 0;
      while (begin <= text.size()) {
        size_t end = text.find(u'\n', begin);
        if (end == UString::npos) end = text.size();
        UString line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        ASSERT_TRUE(Same(line));
        ++texts;
        std::vector<UString> fields;
        for (char16_t sep : {u',', u';', u'\t', u'|'}) {
          ParseCSVLine(line, fields, sep);
          for (const UString& field : fields) {
            ASSERT_TRUE(Same(field));
            ++texts;
          }
        }
        begin = end + 1;
      }
    }
  }
  EXPECT_GT(texts, 1000u);
}

// Texts assembled from the bank phrases (whole, cut, in any letter case),
// check words, numbers, dates, times, month names, punctuation and random
// letters, with and without blanks between the parts.
class TextMaker {
 public:
  explicit TextMaker(uint32_t seed, bool foreign) : rng_(seed), foreign_(foreign) {
    for (const char16_t* p : ref::kPhrasesA) phrases_.emplace_back(p);
    for (const char16_t* p : ref::kPhrasesB) phrases_.emplace_back(p);
    for (const char16_t* p : ref::kMemoLeadIns) phrases_.emplace_back(p);
    for (const char16_t* p :
         {u"CHECK", u"CHEQUE", u"CHQ", u"CHK", u"NUMBER", u"NBR", u"NUM", u"NO", u" FOR CHE",
          u"FOR CHECK", u"LOAN PAYMENT NO", u"PURCHASES", u"payment s", u"AT ", u"AT, ", u"T",
          u" T", u"January", u"March", u"Sept", u"PAYPAL", u"AMAZON MKTP US", u"WALMART",
          u"ATM WITHDRAWAL", u"PAYROLL", u"10:30A", u"9:15P", u"12A", u"1P ", u"A1 "})
      phrases_.emplace_back(p);
  }

  UString Next() {
    UString s;
    const int parts = 1 + Below(9);
    for (int k = 0; k < parts; ++k) {
      switch (Below(foreign_ ? 13 : 11)) {
        case 0: case 1: case 2: s += Cased(phrases_[Below(phrases_.size())]); break;
        case 3: s += Cut(phrases_[Below(phrases_.size())]); break;
        case 4: s += Digits(); break;
        case 5: s += Date(); break;
        case 6: s += Punctuation(); break;
        case 7: s += Letters(); break;
        case 8: s += Blanks(); break;
        case 9: s += Signed(); break;
        case 10: s += CheckWord(); break;
        default: s += Foreign(); break;
      }
      if (Below(3) != 0) s += Blanks();
    }
    if (Below(4) == 0) s = Blanks() + s;
    return s;
  }

 private:
  uint32_t Below(size_t n) { return static_cast<uint32_t>(rng_() % n); }

  UString Cased(const UString& p) {
    UString s = p;
    switch (Below(4)) {
      case 0: return UpperCaseAscii(s);
      case 1: return LowerCaseAscii(s);
      case 2: break;
      default:
        for (char16_t& c : s)
          if (Below(2) == 0) c = Below(2) == 0 ? UpCase(c) : LowCase(c);
    }
    if (foreign_ && Below(3) == 0) {
      // Letters that fold onto ASCII ones, or look like them and do not.
      for (char16_t& c : s) {
        if ((c == u'S' || c == u's') && Below(2) == 0) c = u'\u017F';
        else if ((c == u'K' || c == u'k') && Below(2) == 0) c = u'\u212A';
        else if (c == u'I' && Below(4) == 0) c = u'\u0130';
        else if (c == u'i' && Below(4) == 0) c = u'\u0131';
      }
    }
    return s;
  }

  UString Cut(const UString& p) {
    const size_t at = Below(p.size() + 1);
    return Below(2) == 0 ? Cased(p.substr(0, at)) : Cased(p.substr(at));
  }

  UString CheckWord() {
    const char16_t* words[] = {u"CHECK", u"Check", u"CHEQUE", u"cheque", u"CHQ", u"Chq", u"CHK",
                               u"chk", u"NUMBER", u"number", u"NUM", u"NBR", u"NO", u"No.",
                               u"#", u"FOR", u"for che", u"NUMNUMBER", u"NONUMBER", u"NNO"};
    return words[Below(std::size(words))];
  }

  UString Digits() {
    UString s;
    const int n = 1 + Below(8);
    for (int k = 0; k < n; ++k) s += static_cast<char16_t>(u'0' + Below(Below(4) == 0 ? 1 : 10));
    return s;
  }

  UString Signed() {
    const char16_t* signs[] = {u"+", u"-", u"+0", u"00", u"0x1F", u"2147483648", u"-2147483648",
                               u"99999999999", u"1,234.56", u"12T", u"12 T", u"*12*"};
    return signs[Below(std::size(signs))];
  }

  UString Date() {
    const char16_t* dates[] = {u"03/14/2024", u"14.03.2024", u"2024-03-14", u"3/14/24", u"03/14",
                               u"12/31/2025", u"31/12/2025", u"13/45/2024", u"14-Mar-2024",
                               u"Mar 14", u"03/14/2024 10:30A", u"2024/03/14", u"20240314"};
    return dates[Below(std::size(dates))];
  }

  UString Punctuation() {
    const char16_t* marks[] = {u"#", u",", u".", u"-", u"/", u":", u"*", u"^", u"?", u"=",
                               u")", u"(", u"<", u">", u"|", u"'", u"\"", u"\t", u"\u2022",
                               u"\u00B7", u"\u2018", u"---", u")))", u"##", u"\r", u"\x01"};
    return marks[Below(std::size(marks))];
  }

  UString Letters() {
    UString s;
    const int n = 1 + Below(8);
    for (int k = 0; k < n; ++k) {
      const char16_t base = Below(3) == 0 ? u'a' : u'A';
      s += static_cast<char16_t>(base + Below(26));
    }
    return s;
  }

  UString Blanks() {
    const char16_t* blanks[] = {u" ", u" ", u" ", u"  ", u"   ", u", ", u" , ", u"\t", u""};
    return blanks[Below(std::size(blanks))];
  }

  UString Foreign() {
    static constexpr UStringView texts[] = {
        u"Caf\u00E9", u"M\u00DCLLER", u"Stra\u00DFe", u"STRA\u1E9EE", u"\u0130STANBUL",
        u"\u0131stanbul", u"Ki\u017Fte", u"\u212Aelvin", u"\u212A", u"\u017F", u"\u017FS",
        u"\u0130", u"\u0131", u"\u00DF", u"\u03A3\u03C3\u03C2", u"\u1E9E", u"\uFB00",
        u"\uFF24\uFF25\uFF22\uFF29\uFF34", u"\U00010400\U00010428", u"\U0001F600", u"\xD800",
        u"\xDC00X", u"\uFFFD", UStringView(u"\0", 1), u"\u00A0", u"\u2007", u"\u3000",
        u"CAF\u00C9 ", u"PURCHA\u017FE", u"CHE\u212A", u"CARD PURCHA\u017FE", u"CHEC\u212A 123",
        u"De\u0130T", u"\u212AARTU DEBIT 12", u"payment\u017F", u"\u00C7HECK 12",
        u"\uFF11\uFF12\uFF13", u"\u0661\u0662\u0663", u"\u017Fhop 1234", u"\u212A\u212A\u212A",
    };
    return UString(texts[Below(std::size(texts))]);
  }

  std::mt19937 rng_;
  bool foreign_;
  std::vector<UString> phrases_;
};


TEST_F(PayeeReferenceTest, GeneratedTexts) {
  TextMaker maker(20240314, false);
  for (int k = 0; k < 300000; ++k) ASSERT_TRUE(Same(maker.Next()));
}

// Accented letters, "ß" and its capital, the Turkish dotted and dotless I,
// the long s and the Kelvin sign (the two that fold onto ASCII letters),
// fullwidth and other digits, surrogate pairs, lone surrogates and NUL.
TEST_F(PayeeReferenceTest, GeneratedForeignTexts) {
  TextMaker maker(7, true);
  for (int k = 0; k < 100000; ++k) ASSERT_TRUE(Same(maker.Next()));
}

// Texts of a few thousand characters: many phrases, runs and changes in one
// text.
TEST_F(PayeeReferenceTest, LongTexts) {
  TextMaker maker(99, true);
  for (int k = 0; k < 300; ++k) {
    UString s;
    while (s.size() < 2000) s += maker.Next() + u' ';
    ASSERT_TRUE(Same(s));
  }
}

// Texts past the length from which the clean-up keeps no rows: each
// removal is followed by a search of the whole text, and each replacement
// counts the occurrences it ends and makes around it; runs of bank phrases
// and references at both ends and in the middle.
TEST_F(PayeeReferenceTest, TextsLongerThanTheRowsKept) {
  TextMaker maker(123, true);
  for (int k = 0; k < 4; ++k) {
    UString s;
    while (s.size() < 70000) s += maker.Next() + u' ';
    ASSERT_TRUE(Same(s));
  }
  TextMaker plain(321, false);
  for (int k = 0; k < 4; ++k) {
    UString s = k % 2 ? u"REF NO 12 AT DEPOSIT 5 " : u"";
    while (s.size() < 70000) s += plain.Next() + (k % 2 ? u" " : u" CARD 12 ");
    s += u" VISA DDA PUR 3 ACH DEBIT";
    ASSERT_TRUE(Same(s));
  }
  // A phrase that only a replacement makes: "CARD NO" joined across the
  // blank that takes the place of "PURCHASE-VISA 12", at the start, the
  // middle and the end of a text that holds no other phrase.
  UString filler;
  while (filler.size() < 35000) filler += u"XYZ ";
  const UString joined = u"WCARDPURCHASE-VISA 12 NO 5 QQ";
  for (const UString& s : {joined + u" " + filler + filler, filler + joined + u" " + filler, filler + filler + joined})
    ASSERT_TRUE(Same(s));
}

// Phrases become whole only once other wording between their parts is gone,
// and a removal may bring a phrase earlier in the list together again.
TEST_F(PayeeReferenceTest, PhrasesJoinedByRemovals) {
  const char16_t* texts[] = {
      u"DEB*IT SHOP",           u"CA*RD*PURCHASE SHOP",   u"PUR*CHASE",
      u"CCD DEBCCD DEBITIT X",  u"DEBIDEBITT X",          u"XXXXXXXXXX 1",
      u"ACH DEBITT 12 POS",     u"NO.NO. 12 SHOP",        u"AT AT 1 AT X",
      u"CHECKCARD 1234 CHECKCARD", u"REF NO 1 REF 2 REF. NO. 3", u"PAYMENT TO BILL PAYMENT TO X",
      u"BILL PAYMENT BILL PAYMENT TO TO X", u"Debit Card Purchase, AUT 12 Debit Card Purchase at X",
      u"))))))", u"**********", u"LOAN PAYMENT NO 12", u"loan payment no 12 AUT 3",
      u"WALMART PURCHASES", u"WALMART PURCHASE* S", u"JANFEBMAR 12", u"JAN 12 FEB 13 MAR",
      // "AT " brought to the very end by an earlier phrase, then taken with
      // the reference run of a later one
      u"SHOP USD 12 ATDEPOSIT 5",
      // check words: the longer word goes before the shorter one it starts with
      u"CHECK NUMBER 12", u"CHECK NUM 12", u"CHK NNUMBER 7", u"CHECK NO.12", u"CHEQUE NBR 0012",
  };
  for (const char16_t* t : texts) ASSERT_TRUE(Same(t));
}

// A check number is read where the memo lies: after control characters
// that only blanks follow (the trimmed end) or that other text follows, a
// sign, leading zeros, a number past the integers, a keyword that the
// words read as blanks join or split, a later keyword looked for from the
// number before it, and long runs of marks and words between them.
TEST_F(PayeeReferenceTest, CheckNumbersAreReadWhereTheMemoLies) {
  const UString marks(3000, u'.');
  const UString texts[] = {
      u"CHECK 123\t",        u"CHECK 123\t \x01 ,",  u"CHECK 123\tX",     u"CHECK \t123",
      u"CHECK +12",          u"CHECK +",              u"CHECK 0012",       u"CHECK 0000",
      u"CHECK 2147483647",   u"CHECK 2147483648",     u"CHECK 99999999999999999999 CHQ 5",
      u"CHECK X CHEQUE 7",   u"CHECK CHK 8",          u"CHKNO12",          u"CHK NUMBER12",
      u"CHK NUMBER 12NO",    u"CH-K 12",              u"chk#12 chq 9",     u"CHECKNUMBER00120",
      u"CHK 12-3",           u"CHK 12/3 CHQ 4",       u"CHQ 1\r\n",       u"CHQ 1 \u00A0",
      u"CHECK " + marks + u"42",  u"CHQ" + marks + u"NO" + marks + u"77 " + marks,
      u"CHK 5" + marks + u"\x02",  UString(5000, u'C') + u"HK 3",
      u"FOR CHECK 12",       u"CHECK NUMBERS 12",    u"CHECK  +0",
  };
  for (const UString& t : texts) ASSERT_TRUE(Same(t));
}

// The indexed searches rely on case folding taking only two characters
// outside ASCII onto ASCII ones: the long s onto "s" and the Kelvin sign
// onto "k".
TEST_F(PayeeReferenceTest, OnlyTwoCharactersFoldOntoAscii) {
  std::vector<char16_t> folding;
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    const UString one(1, static_cast<char16_t>(c));
    for (char16_t a = 0; a < 0x80; ++a)
      if (SameText(one, UString(1, a))) folding.push_back(static_cast<char16_t>(c));
  }
  EXPECT_EQ(folding, (std::vector<char16_t>{u'\u017F', u'\u017F', u'\u212A', u'\u212A'}));
}
// A long text's phrases are counted in four quarters side by side before
// its first replacement: a phrase across the end of a quarter is counted
// once, and replaced later as anywhere else. A check keyword met again
// after an earlier one's number is looked for from there.
TEST_F(PayeeReferenceTest, PhrasesAcrossQuartersAndKeywordsMetAgain) {
  const size_t n = 80000;
  UString filler;
  while (filler.size() < n) filler += u"XYZ ";
  filler.resize(n);
  filler.back() = u'Q';
  filler.replace(0, 10, u"REF NO 12 ");
  for (size_t quarter = 1; quarter < 4; ++quarter)
    for (size_t before = 1; before < 15; ++before) {
      UString s = filler;
      s.replace(quarter * n / 4 - before, 14, u"ACH DEPOSIT 5 ");
      ASSERT_TRUE(Same(s)) << quarter << " " << before;
    }
  for (const UString& t : {UString(u"CHK X CHECK Y CHK 7"), UString(u"CHQ CHK CHECK Z CHQ 4 CHK 5"),
                           UString(u"CHECK CHEQUE CHQ CHK for cheque 5"), UString(u"chk 0 CHEQUE 12")})
    ASSERT_TRUE(Same(t));
}
// The same joins in texts past the length from which the clean-up keeps no
// rows, at their start, middle or end: after a removal only the places it
// joined are read for new phrases, and the phrases held before are looked
// for until all are met (a removal may take the last of another phrase:
// "CARDEBIT" loses its "CARD" with its "DEBIT"). Removals too many to read
// their places fall back to a search of the whole text.
TEST_F(PayeeReferenceTest, PhrasesJoinedByRemovalsInLongTexts) {
  UString filler;
  while (filler.size() < 70000) filler += u"XYZ ";
  filler += u"Q";
  const char16_t* texts[] = {
      u"DEB*IT SHOP",           u"CA*RD*PURCHASE SHOP",   u"PUR*CHASE",
      u"CCD DEBCCD DEBITIT X",  u"DEBIDEBITT X",          u"XXXXXXXXXX 1",
      u"CARDEBIT SHOP",         u"CARDEBIT CARD SHOP",    u"))))))",
      u"**********",            u"WALMART PURCHASE* S",   u"BILL PAYMENT BILL PAYMENT TO TO X",
      u"Debit Card Purchase, AUT 12 Debit Card Purchase at X",  u"CHECKCARD 1234 CHECKCARD",
      u"PAYMENT TO BILL PAYMENT TO X", u"DDA WITHDRAW AUTDDA WITHDRAW X", u"ACH PM*T X",
  };
  for (size_t k = 0; k < std::size(texts); ++k) {
    const UString text = texts[k];
    const UString s = k % 3 == 0 ? text + u" " + filler
                      : k % 3 == 1 ? filler + u" " + text + u" " + filler
                                   : filler + u" " + text;
    ASSERT_TRUE(Same(s)) << ToUtf8(text);
  }
  UString dense;
  while (dense.size() < 70000) dense += u"A*CA*RD ";
  ASSERT_TRUE(Same(dense + u"SHOP"));
}
}  // namespace
}  // namespace kestrow
