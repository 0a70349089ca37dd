// Where the zoo's truth follows the converter's documented rules rather than
// what the bank meant. Each row says why; the generator applies only these,
// and a shape the converter gets wrong for any other reason is a failure.
#pragma once

namespace kestrow::testing::zoo {

enum class TZooException {
  // A pending row whose date cell holds a status word or nothing has no date
  // to read: the converter keeps it, dated 12/30/1899 (a date of 0), and the
  // truth dates it so.
  UndatedRowsDated18991230,
  // A statement whose only money column is named with a debit word: that
  // column is the signed amount, so a charge written positive stays positive.
  LoneDebitColumnKeepsSign,
  // A column whose name no list holds gets its role from what it holds, or
  // the statement is refused: the truth is unchanged, and a refusal counts as
  // one, not as a failure. No content names a payee, so a payee column so
  // named is no payee column, and its merchant is not checked.
  UnlistedHeaderWordByContent,
  // Two-digit years read against today's year: one more than 29 years ahead
  // is no date. The zoo writes two-digit years inside that window only.
  TwoDigitYearsInsideWindow,
};

struct TZooExceptionRow {
  TZooException which;
  const char* name;
  const char* reason;
};

inline constexpr TZooExceptionRow kZooExceptions[] = {
    {TZooException::UndatedRowsDated18991230, "undated rows dated 12/30/1899",
     "a row kept without a readable date has the date 0"},
    {TZooException::LoneDebitColumnKeepsSign, "a lone debit column keeps its sign",
     "one money column is a signed amount, whatever its name says"},
    {TZooException::UnlistedHeaderWordByContent, "a header word no list holds",
     "its column is found by content, or the statement is refused"},
    {TZooException::TwoDigitYearsInsideWindow, "two-digit years inside the window",
     "a two-digit year more than 29 years ahead of today is no year"},
};

}  // namespace kestrow::testing::zoo
