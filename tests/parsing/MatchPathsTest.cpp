// What the word lists make of values and header names, pinned over a table:
// short and long values, ASCII and beyond (surrogates too), "#n" suffixes,
// characters left out of comparisons, "payment s" marks, words at the start,
// in the middle and at the end, names past the length matched by their
// start. Every road a value may take (the general match, a word matcher on
// UTF-16 and on bytes, header names prepared with and without the lists)
// must give the answers the table holds.
#include "parsing/MatchHelper.h"

#include "TestSupport.h"
#include "parsing/Vocabulary.h"
#include "platform/Latin1.h"

#include <span>

namespace kestrow {
namespace {

using namespace vocabulary;

// A value: head, then fill repeated until the value has length units, then
// tail.
struct ValueShape {
  const char16_t* head;
  const char16_t* fill;
  size_t length;
  const char16_t* tail;
};

// Builds the value by appending whole copies of fill while the size is below length, so a fill of
// several units can overshoot: head "", fill "abc ", length 255 grows 0, 4, …, 252, then 256, and
// tail "#1" makes 258 units. With an empty fill, length is ignored and the value is just head plus
// tail.
UString Make(const ValueShape& shape) {
  UString v = shape.head;
  // The empty check in the loop below matters: an empty fill never grows v, so without it a
  // nonzero length would loop forever.
  const UStringView fill = shape.fill;
  while (!fill.empty() && v.size() < shape.length) v += fill;
  return v + shape.tail;
}

// Wraps one word list so lists given as arrays (through .data()) and as literals sit in the same
// table.
struct ListOfWords {
  const char16_t* words;
};

// Fifteen lists, each answered in three modes, give the 45 characters before the space in every
// expected string; answer index is list * 3 + mode, so reordering or adding lists shifts every
// column of kValues.
const ListOfWords kLists[] = {
    {kDateWords1},     {kAmountWords.data()},   {kPayeeWords},   {kMemoWords},     {kCheckWords},
    {kCategoryWords},  {kExcludedWords}, {kHeaderWords},  {kCreditWords},   {kBalanceWords},
    {u"\"PAYMENTS\",\"PAYMENT_S\""},     {u",\"X\""},     {u"\"CAF\u00C9\",\"\U00010400X\",\"S\u00C9\u00DF\""},
    {u"AMOUNT,DATE"},  {u"\"D\u00C2TE\",\"TOTAL\""},
};

// The steps of a header's role guess that have a negative list, and some
// that have none.
struct HeaderStep {
  // The words a name must match for this step.
  const char16_t* words;
  // Words that veto a match; an empty literal means the step has none, which StepLists detects by
  // its first unit being zero.
  const char16_t* negative;
  // Passed through as the negative list's starts-with flag for MatchPreparedExcluding.
  bool negativeStartsWith;
};

// Nine steps, each tried in three passes, give the 27 characters after the space in every expected
// string; the order here fixes their positions.
const HeaderStep kSteps[] = {
    {kDateWords1, kMoneyWords.data(), false}, {kCheckWords, kAccountNumberWords, false},
    {kCategoryWords, kInvItemWords, true}, {kAmountWords.data(), u"", false}, {kPayeeWords, u"", false},
    {u"\"PAYMENTS\",\"PAYMENT_S\"", u"\"AMOUNT\"", true}, {u"\"CAF\u00C9\",\"\U00010400X\",\"S\u00C9\u00DF\"", u"", false},
    {u"\"D\u00C2TE\",\"TOTAL\"", u"", false}, {u",\"X\"", u"", false},
};

// The lists the steps are prepared with, as the role guess gives them.
std::vector<UStringView> StepLists() {
  // Collected in step order: each step's words, then its negative list when it has one.
  std::vector<UStringView> lists;
  for (const HeaderStep& step : kSteps) {
    lists.emplace_back(step.words);
    // Steps whose negative is the empty literal add nothing, so the count is nine plus the number
    // of steps with a negative list.
    if (*step.negative) lists.emplace_back(step.negative);
  }
  return lists;
}

// The answers for one value: '1' or '0' for each list in each mode (exact,
// starts with, anywhere), then a space, then for each step in each pass
// whether the value as a header's only name is taken.
UString MatchAnswers(const UString& value) {
  // Only the 45 list answers are built here; the test appends the header answers after a space.
  UString out;
  for (const ListOfWords& list : kLists)
    for (int mode = 0; mode < 3; ++mode) out += TMatchHelper::Match(value, list.words, mode == 0, mode == 1) ? u'1' : u'0';
  return out;
}

// Gives one character per step and pass, 27 in all; a result of 0 from MatchPreparedExcluding
// counts as '1', and any other result counts as '0'.
UString HeaderAnswers(const std::vector<TMatchHelper::PreparedName>& names) {
  UString out;
  for (const HeaderStep& step : kSteps)
    for (int pass = 0; pass < 3; ++pass) {
      // A fresh empty vector for every call, so nothing one step or pass leaves in it can reach
      // the next.
      std::vector<bool> excluded;
      out += TMatchHelper::MatchPreparedExcluding(names, step.words, pass == 0, pass == 1, excluded, step.negative,
                                                  step.negativeStartsWith) == 0
                 ? u'1'
                 : u'0';
    }
  return out;
}

// One row of the table: how to build the value and the answers it must give.
struct ValueCase {
  ValueShape shape;
  // UTF-8 text of 45 list answers, a space, then 27 step answers, for example "Date" starts 111
  // for the date list, while "Date#2" starts 011 because the exact mode fails with the suffix.
  const char* expected;
};

// The long rows use Make's fill so values reach thousands of units; rows such as the q-filled
// "Amount" at 4090, 4100 and 4110 differ only where a word ends near the length that long names
// are matched by.
const ValueCase kValues[] = {
    {{u"Date", u"", 0, u""}, "111000000000000000000111000000000000000111000 111000000000000000000000000"},
    {{u"date", u"", 0, u""}, "111000000000000000000111000000000000000111000 111000000000000000000000000"},
    {{u" Posting Date ", u"", 0, u""}, "111000000000000000000111000000000000000001000 111000000000000000000000000"},
    {{u"Trans. Date", u"", 0, u""}, "111000000000000000000111000000000000000001000 111000000000000000000000000"},
    {{u"Date#2", u"", 0, u""}, "011000000000000000000011000000000000000011000 111000000000000000000000000"},
    {{u"Date #3", u"", 0, u""}, "011000000000000000000011000000000000000011000 111000000000000000000000000"},
    {{u"Date#x", u"", 0, u""}, "011000000000000000000011000000000001000011000 011000000000000000000000001"},
    {{u"Date#0x1", u"", 0, u""}, "011000000000000000000011000000000001000011000 011000000000000000000000001"},
    {{u"Date# 12", u"", 0, u""}, "011000000000000000000011000000000000000011000 111000000000000000000000000"},
    {{u"Date#-4", u"", 0, u""}, "011000000000000000000011000000000000000011000 111000000000000000000000000"},
    {{u"#5", u"", 0, u""}, "000000000000000000000000000000000000000000000 000000000000000000000000100"},
    {{u"Amount (USD)", u"", 0, u""}, "000011000000000000000011000000000000000011000 000000000011000000000000000"},
    {{u"$Amount$", u"", 0, u""}, "000111000000000000000111000000000000000111000 000000000111000000000000000"},
    {{u"Debit Amount", u"", 0, u""}, "000001000000000000000111000000000000000001000 000000000001000000000000000"},
    {{u"Credit", u"", 0, u""}, "000000000000000000000111111000000000000000000 000000000000000000000000000"},
    {{u"Acct Number", u"", 0, u""}, "000000000000001000000001000000000000000000000 000000000000000000000000000"},
    {{u"Account Number", u"", 0, u""}, "000000000000001011000011000000000000000000000 000000011000000000000000000"},
    {{u"Check Number", u"", 0, u""}, "000000000000111000000111000000000000000000000 000111000000000000000000000"},
    {{u"Check #", u"", 0, u""}, "000000000000111000000111000000000000000000000 000111000000000000000000000"},
    {{u"Item Category", u"", 0, u""}, "000000000000000001000001000000000000000000000 000000000000000000000000000"},
    {{u"Category", u"", 0, u""}, "000000000000000111000111000000000000000000000 000000111000000000000000000"},
    {{u"Payee", u"", 0, u""}, "000000111000000000000111000000000000000000000 000000000000111000000000000"},
    {{u"Description", u"", 0, u""}, "000000000111000000000111000000000000000000000 000000000000000000000000000"},
    {{u"Memo", u"", 0, u""}, "000000000111000000000111000000000000000000000 000000000000000000000000000"},
    {{u"Balance", u"", 0, u""}, "000000000000000000000111000111000000000000000 000000000000000000000000000"},
    {{u"Payment s", u"", 0, u""}, "000000000000000000000011000000111000000000000 000000000000000111000000000"},
    {{u"Payments", u"", 0, u""}, "000000000000000000000111111000111000000000000 000000000000000111000000000"},
    {{u"payment sent", u"", 0, u""}, "000000000000000000000011000000011000000000000 000000000000000011000000000"},
    {{u"PAYMENT  S", u"", 0, u""}, "000000000000000000000111111000111000000000000 000000000000000111000000000"},
    {{u"Pay.ment s", u"", 0, u""}, "000000000000000000000011000000111000000000000 000000000000000111000000000"},
    {{u"PAYMENT \u017F", u"", 0, u""}, "000000000000000000000011000000111000000000000 000000000000000111000000000"},
    {{u"payment-s", u"", 0, u""}, "000000000000000000000111111000111000000000000 000000000000000111000000000"},
    {{u"caf\u00E9", u"", 0, u""}, "000000000000000000000000000000000000111000000 000000000000000000111000000"},
    {{u"CAF\u00C9 cr\u00E8me", u"", 0, u""}, "000000000000000000000000000000000000011000000 000000000000000000011000000"},
    {{u"s\u00E9\u00DF", u"", 0, u""}, "000000000000000000000000000000000000111000000 000000000000000000111000000"},
    {{u"\U00010428x", u"", 0, u""}, "000000000000000000000000000000000001111000000 000000000000000000111000001"},
    {{u"\U00010400X", u"", 0, u""}, "000000000000000000000000000000000001111000000 000000000000000000111000001"},
    {{u"\xD801x", u"", 0, u""}, "000000000000000000000000000000000001000000000 000000000000000000000000001"},
    {{u"\u212Aey", u"", 0, u""}, "000000000000000000000000000000000000000000000 000000000000000000000000000"},
    {{u"\u0414\u0430\u0442\u0430", u"", 0, u""}, "111000000000000000000111000000000000000000000 111000000000000000000000000"},
    {{u"\u65E5\u4ED8", u"", 0, u""}, "111000000000000000000111000000000000000000000 111000000000000000000000000"},
    {{u"Buchungsdatum", u"", 0, u""}, "111000000000000000000111000000000000000000000 111000000000000000000000000"},
    {{u"Debit Card No.", u"", 0, u""}, "000000000000000000111011000000000000000000000 000000000000000000000000000"},
    {{u"vreemde valuta", u"", 0, u""}, "000000000000000000111000000000000000000000000 000000000000000000000000000"},
    {{u"Payment Due Date", u"", 0, u""}, "001000000000000000111011000000000000000001000 000000000000000000000000000"},
    {{u"Dt. Cont\u00E1bil", u"", 0, u""}, "111000000000000000000111000000000000000000000 111000000000000000000000000"},
    {{u"DATE DE L'OP\u00C9RATION", u"", 0, u""}, "011000000001000000000011000000000000000011000 011000000000000000000000000"},
    {{u"D\u00E2te", u"", 0, u""}, "000000000000000000000000000000000000000000111 000000000000000000000000000"},
    {{u"D\u00C2TE", u"", 0, u""}, "000000000000000000000000000000000000000000000 000000000000000000000000000"},
    {{u"total", u"", 0, u""}, "000000000000000000000000000000000000000000111 000000000000000000000111000"},
    {{u"DATE\u00A0POSTED", u"", 0, u""}, "011000000000000000000011000000000000000011000 011000000000000000000000000"},
    {{u"\u0131tem", u"", 0, u""}, "000000000000000000000000000000000000000000000 000000000000000000000000000"},
    {{u"", u"", 0, u""}, "000000000000000000000000000000000100000000000 000000000000000000000000100"},
    {{u" ", u"", 0, u""}, "000000000000000000000000000000000100000000000 000000000000000000000000100"},
    {{u"x", u"", 0, u""}, "000000000000000000000000000000000111000000000 000000000000000000000000111"},
    {{u"X", u"", 0, u""}, "000000000000000000000000000000000111000000000 000000000000000000000000111"},
    {{u"-", u"", 0, u""}, "000000000000000000000000000000000100000000000 000000000000000000000000100"},
    {{u"...", u"", 0, u""}, "000000000000000000000000000000000100000000000 000000000000000000000000100"},
    // Past the few hundred units a value once took a road of its own.
    {{u"", u"x", 300, u" Amount"}, "000001000000000000000001000000000011000001000 000000000001000000000000011"},
    {{u"Date ", u"x", 300, u""}, "011000000000000000000011000000000001000011000 011000000000000000000000001"},
    {{u"Date", u".", 300, u""}, "111000000000000000000111000000000000000111000 111000000000000000000000000"},
    {{u"Amount", u" -", 5000, u""}, "000111000000000000000111000000000000000111000 000000000111000000000000000"},
    {{u"Memo", u"-", 9000, u"#4"}, "000000000011000000000011000000000000000000000 000000000000000000000000000"},
    {{u"", u"abc ", 255, u"#1"}, "000000000000000000000000000000000000000000000 000000000000000000000000000"},
    {{u"", u"abc ", 257, u"#1"}, "000000000000000000000000000000000000000000000 000000000000000000000000000"},
    {{u"", u"abc ", 5000, u"#12"}, "000000000000000000000000000000000000000000000 000000000000000000000000000"},
    {{u"", u"payment s ", 300, u"Payee"}, "000000001000000000000011000000011000000000000 000000000000001011000000000"},
    {{u"caf\u00E9 ", u"cr\u00E8me ", 400, u"total"}, "000000000000000000000000000000000000011000001 000000000000000000011001000"},
    {{u"", u"\u00E9", 300, u"DATE"}, "001000000000000000000001000000000000000001000 001000000000000000000000000"},
    {{u"", u"\U00010428", 300, u"\U00010400x"}, "000000000000000000000000000000000001001000000 000000000000000000001000001"},
    {{u"Check ", u"y", 1000, u" Account Number"}, "000000000000011001000011000000000000000000000 000000001000000000000000000"},
    {{u"Category ", u"z", 700, u" item"}, "000000000000000011000011000000000000000000000 000000011000000000000000000"},
    // Around the length a long name is matched by: a word that ends just
    // within its start, one just past it, a "payment s" across the cut.
    {{u"", u"q", 4090, u"Amount"}, "000001000000000000000001000000000000000001000 000000000001000000000000000"},
    {{u"", u"q", 4100, u"Amount"}, "000001000000000000000001000000000000000001000 000000000001000000000000000"},
    {{u"", u"q", 4110, u"Amount"}, "000001000000000000000001000000000000000001000 000000000000000000000000000"},
    {{u"", u"q", 4087, u"payment s and more"}, "000000000000000000000001000000001000000000000 000000000000000001000000000"},
    {{u"Amount", u"q", 4200, u""}, "000011000000000000000011000000000000000011000 000000000011000000000000000"},
    {{u"Amount", u"q", 4200, u"#7"}, "000011000000000000000011000000000000000011000 000000000011000000000000000"},
    {{u"", u"qq ..", 9000, u"Amount"}, "000001000000000000000001000000000000000001000 000000000001000000000000000"},
    {{u"Date", u"w", 20000, u""}, "011000000000000000000011000000000000000011000 011000000000000000000000000"},
    {{u"", u"\u00E2", 5000, u"Date"}, "001000000000000000000001000000000000000001000 111000000000000000000000000"},
    {{u"", u"D\u00E2te ", 5000, u""}, "000000000000000000000000000000000000000000011 000000000000000000000000000"},
};

// Checks each value four ways: the general match against the table, header preparation with and
// without the step lists against each other, and word matchers on UTF-16 and, where possible, on
// Latin-1 bytes.
TEST(MatchPaths, ValuesGetTheAnswersTheTableHolds) {
  // Built once, because the step lists are the same for every value.
  const std::vector<UStringView> lists = StepLists();
  // Forty-five matchers in list-then-mode order, matching the index layout of MatchAnswers.
  std::vector<TWordMatcher> matchers;
  for (const ListOfWords& list : kLists)
    for (int mode = 0; mode < 3; ++mode) matchers.emplace_back(list.words, mode == 0, mode == 1);
  for (const ValueCase& c : kValues) {
    const UString value = Make(c.shape);
    // Only the first 40 units go into the trace, since values run to 20000 units; the length is
    // printed so long rows can still be told apart.
    SCOPED_TRACE(::testing::Message() << ToUtf8(UStringView(value).substr(0, 40)) << " (" << value.size() << ")");
    const UString answers = MatchAnswers(value);
    // The value as the only name of a header, so a step that takes it must report index 0.
    const std::vector<UString> header = {value};
    const UString alone = HeaderAnswers(TMatchHelper::PrepareNames(header));
    const UString withLists = HeaderAnswers(TMatchHelper::PrepareNames(header, lists));
    // The list answers and the header answers are compared as one string so a failure shows both
    // halves together.
    EXPECT_EQ(ToUtf8(answers + u" " + alone), c.expected);
    EXPECT_EQ(withLists, alone);
    // A word matcher answers as the general match, on UTF-16 and on bytes.
    std::string bytes;
    // Values with a unit outside Latin-1 (Cyrillic, CJK, surrogates, the long s) are never
    // narrowed; bytes stays empty and the byte check below is skipped for them.
    if (FitsLatin1(value)) {
      // One byte per UTF-16 unit, so the byte string has exactly the value's length before
      // NarrowLatin1 writes into it.
      bytes.resize(value.size());
      NarrowLatin1(value, reinterpret_cast<uint8_t*>(bytes.data()));
    }
    for (size_t at = 0; at < matchers.size(); ++at) {
      // On failure the streamed index tells which list (at / 3) and which mode (at % 3) disagreed.
      EXPECT_EQ(matchers[at].Match(UStringView(value)) ? u'1' : u'0', answers[at]) << at;
      if (FitsLatin1(value)) {
        EXPECT_EQ(matchers[at].Match(std::string_view(bytes)) ? u'1' : u'0', answers[at]) << at;
      }
    }
  }
}

// An extra word is tried after the list, as it is (upper-cased, not
// normalised), unless the list holds it.
TEST(MatchPaths, AnExtraWordIsTriedAfterTheList) {
  // Each row gives a value, a list, an extra word and six expected answers: three from Match and
  // three from MatchList, each in exact, starts-with and anywhere order.
  const struct {
    ValueShape shape;
    const char16_t* words;
    const char16_t* extra;
    const char* expected;  // exact, starts with, anywhere
  } cases[] = {
      {{u"Foo bar", u"", 0, u""}, u"\"X\"", u"foobar", "111111"},
      {{u"Foo bar", u"", 0, u""}, u"\"X\"", u"foo bar", "000000"},
      {{u"Foo bar", u"", 0, u""}, u"\"X\"", u"bar", "001001"},
      {{u"Foo bar", u"", 0, u""}, u"\"BAR\"", u"bar", "001001"},
      {{u"caf\u00E9", u"", 0, u""}, u"\"X\"", u"CAF\u00C9", "111111"},
      {{u"", u"y", 600, u"end"}, u"\"X\"", u"yend", "001001"},
      {{u"start", u"y", 600, u""}, u"\"X\"", u"start", "011011"},
      {{u"", u"y", 5000, u"end"}, u"\"X\"", u"END", "001000"},
  };
  // The rows pin that "Foo bar" matches the extra "foobar" but not "foo bar": the value's space is
  // left out of the comparison while the extra word is used as it stands.
  for (const auto& c : cases) {
    const UString value = Make(c.shape);
    SCOPED_TRACE(::testing::Message() << ToUtf8(UStringView(value).substr(0, 40)) << " / " << ToUtf8(c.extra));
    // The last row expects "001000": Match finds "END" at the end of a value over 5000 units,
    // while MatchList on the same one-name header does not.
    std::string answers;
    for (int mode = 0; mode < 3; ++mode)
      answers += TMatchHelper::Match(value, c.words, mode == 0, mode == 1, c.extra) ? '1' : '0';
    // The same through a header of the one name.
    for (int mode = 0; mode < 3; ++mode)
      answers += TMatchHelper::MatchList({value}, c.words, mode == 0, mode == 1, c.extra, nullptr, u"", false,
                                         true) == 0
                     ? '1'
                     : '0';
    // A single comparison of all six characters, so the two roads are judged together.
    EXPECT_EQ(answers, c.expected);
  }
}

// The roles whole headers give their columns: names repeated, alike but
// for their case, numbered, long, left out of comparisons, beyond ASCII.
TEST(MatchPaths, HeadersGiveTheirColumnsTheRolesTheTableHolds) {
  // Each row is a header as a list of name shapes and the roles it must give, written as
  // Name=value; pairs.
  const struct {
    std::vector<ValueShape> names;
    const char* expected;
  } cases[] = {
      {{{u"Date", u"", 0, u""}, {u"Description", u"", 0, u""}, {u"Debit", u"", 0, u""}, {u"Credit", u"", 0, u""},
        {u"Balance", u"", 0, u""}},
       "DateField=Date;MemoField=Description;AmountInField=Credit;AmountOutField=Debit;BalanceField=Balance;"},
      {{{u"Amount", u"", 0, u""}, {u"AMOUNT", u"", 0, u""}, {u"amount#2", u"", 0, u""}, {u"Date", u"", 0, u""}},
       "DateField=Date;AmountField=Amount;"},
      {{{u"\u212Aey", u"", 0, u""}, {u"key", u"", 0, u""}, {u"Payee", u"", 0, u""}, {u"Memo", u"", 0, u""}},
       "MemoField=Memo;NameField=Payee;"},
      {{{u"", u"x", 300, u" Amount"}, {u"Date ", u"x", 300, u""}, {u"Memo", u"-", 9000, u"#4"},
        {u"Payee", u"", 0, u""}},
       "DateField=Date xxx~300;MemoField=Memo----~4098;AmountField=xxxxxxxx~307;NameField=Payee;"},
      {{{u"", u"q", 4100, u"Amount"}, {u"", u"q", 4090, u"Amount"}, {u"Date", u"w", 20000, u""},
        {u"Date", u"", 0, u""}},
       "DateField=Date;AmountField=qqqqqqqq~4098;"},
      {{{u"Check Number", u"", 0, u""}, {u"Account Number", u"", 0, u""}, {u"Item Category", u"", 0, u""},
        {u"Category", u"", 0, u""}, {u"Payment Due Date", u"", 0, u""}, {u"Posting Date", u"", 0, u""}},
       "DateField=Posting Date;CheckField=Check Number;AccountField=Account Number;CategoryField=Category;"
       "InvItemFIeld=Item Category;"},
      {{{u"Buchungsdatum", u"", 0, u""}, {u"Betrag", u"", 0, u""}, {u"Empfaenger", u"", 0, u""},
        {u"Verwendungszweck", u"", 0, u""}, {u"\u0414\u0430\u0442\u0430", u"", 0, u""}},
       "DateField=Buchungsdatum;AmountField=Betrag;NameField=Empfaenger;"},
      {{{u"", u"N", 16500, u"000001"}, {u"", u"N", 16500, u"000002"}, {u"", u"n", 16500, u"000001"},
        {u"Amount", u"", 0, u""}},
       "AmountField=Amount;"},
      {{{u"Payments", u"", 0, u""}, {u"Payment s", u"", 0, u""}, {u"Transaction Type", u"", 0, u""},
        {u"Type", u"", 0, u""}, {u"Currency", u"", 0, u""}, {u"Cleared", u"", 0, u""}, {u"Reference", u"", 0, u""}},
       "AmountInField=Payments;AmountOutField=Payment s;ReferenceField=Reference;ClearedField=Cleared;"
       "CurrencyField=Currency;ColumnTypeField=Transaction Type;"},
  };
  // Rows cover a Kelvin-sign "Key" next to "key", names alike but for case, "#n" copies, and
  // 16500-unit names that differ only near their end, where only Amount is expected to get a role.
  for (const auto& c : cases) {
    UString line;
    // Names are joined with bare commas and no quoting, so no name in the table may hold a comma.
    for (size_t i = 0; i < c.names.size(); ++i) line += (i ? u"," : u"") + Make(c.names[i]);
    // A fresh config per row, so no role guessed for one header carries into the next.
    TCSVConfig config;
    GetNewCSVConfig(Ctx(), config);
    // Marks the first line as the header and the comma as the separator, so GuessColumnsByNames
    // reads the joined names as columns.
    config.StartLine = 1;
    config.CHasHeader = true;
    config.CFieldSeparator = u',';
    // The header is followed by a one-field data line "x".
    GuessColumnsByNames(Ctx(), {line, u"x"}, config);
    std::string roles;
    // Roles are listed in kColumnRoles order, not header order, which is why "Credit" appears
    // before "Debit" in the first row's expectation.
    for (const TColumnRoleInfo& role : kColumnRoles) {
      // Reads the config member the role points to through its pointer-to-member.
      const UString& field = config.*(role.Field);
      // Unassigned roles are left out, so the expected string names only the roles the guess
      // filled.
      if (field.empty()) continue;
      // Names over 24 units are shown as their first 8 units, "~", then their length;
      // "Memo----~4098" shows the stored name of a 9002-unit header is 4098 units long.
      roles += std::string(role.Name) + "=" +
               (field.size() <= 24 ? ToUtf8(field)
                                   : ToUtf8(UStringView(field).substr(0, 8)) + "~" + std::to_string(field.size())) +
               ";";
    }
    // On failure the first 60 units of the header line are printed, since some lines run to tens
    // of thousands of units.
    EXPECT_EQ(roles, c.expected) << ToUtf8(UStringView(line).substr(0, 60));
  }
}

}  // namespace
}  // namespace kestrow
