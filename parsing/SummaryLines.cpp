#include "parsing/SummaryLines.h"

#include "parsing/LayoutSteps.h"
#include "parsing/MatchHelper.h"
#include "platform/AsciiCase.h"

namespace kestrow {

namespace {

// Lines that carry a balance or a total, not a transaction: a date cell
// holding one of these anywhere is no date of a transaction.
constexpr UStringView kBalanceLineWords =
    u"\"START BALANCE\",\"CLOSING TOTAL\",\"TOTAL OF\",\"SUBTOTAL\",\"SALDO AWAL\",\"SALDO AKHIR\","
    u"\"CLOSING BALANCE\",\"NEW BALANCE\",\"OPENING BALANCE\",\"TOTALS YEAR\",\"BALANCE BROUGHT FORWARD\","
    u"\"Saldo oorgebring\",\"Average credit balance\",\"SALDO ANTERIOR\",\"SALDO INICIAL\",\"Openingsaldo\","
    u"\"Afsluitingsaldo\",\"BALANCE FORWARD\",\"TOTALS\",\"TOTAL WITHDRAWALS\",\"TOTAL DEPOSITS\","
    u"\"NET AMOUNT ACTIVITY\",\"CLOSING TOTALS\",\"TOTAL CHECKS\",\"TOTAL CHECKS PAID\",\"Votre ancien solde\","
    u"\"Votre nouveau solde\",\"TOTAL PAYMENT ACTIVITY\",\"TOTAL PURCHASE ACTIVITY\",\"TOTAL CHECKS PAID\","
    u"\"Total des op\u00E9rations\",\"Nouveau solde\",\"TOTAL TRANSACTIONS THIS\",\"TOTAL OTHER\","
    u"\"SALDO INIZIALE\",\"SALDO FINALE\",\"TOTAL ATM\",\"Z\u016Fstatek\",\"ALANCE\",\"MINIMUM DUE\","
    u"\"PLEASE PAY AT LEAST\",\"OPEN BALANCE\",\"CLOSE BALANCE\",\"RESULTS TOTAL\",\"TOTAL TRANSACTIONS FOR\","
    u"\"TOTAL PURCHASES\",\"NET AMOUNT OF MONTHLY\",\"CLOSING BALANCE\",\"LESSTHAN\",\"TOTAL DEBITS\","
    u"\"TOTAL CREDITS\",\"TOTAL INTEREST\",\"TOTAL DEPOSIT\",\"TOTAL WITH\",\"TOTAL CHAR\",\"TOTAL PAY\","
    u"\"TOTAL EL\",\"TOTAL ADD\",\"TOTAL SUB\",\"TOTAL NEW\",\"TOTAL CHE\",\"TOTAL ATM\",\"TOTAL FEE\","
    u"\"TOTAL DES\"";

// What a summary line says in place of a description or a date, compared
// whole: totals, balances, the month's money in and out, and a card's
// limits.
constexpr UStringView kSummaryPhrases =
    u"\"TOTAL\",\"TOTALS\",\"TOTAAL\",\"TOTALE\",\"SUMME\",\"SUMME SOLL\",\"SUMME HABEN\",\"SUM\","
    u"\"BALANCE\",\"SALDO\",\"SOLDE\",\"SALDO FINAL\",\"SALDO FINALE\",\"SALDO INICIAL\",\"ENDSALDO\","
    u"\"ANFANGSSALDO\",\"EINDSALDO\",\"BEGINSALDO\",\"MONEY IN\",\"MONEY OUT\",\"PAID IN\",\"PAID OUT\","
    u"\"BROUGHT FORWARD\",\"CARRIED FORWARD\",\"BALANCE CARRIED FORWARD\",\"CREDIT LIMIT\","
    u"\"AVAILABLE CREDIT\",\"AVAILABLE BALANCE\",\"CASH LIMIT\",\"AVAILABLE CASH\",\"STATEMENT BALANCE\","
    u"\"CURRENT BALANCE\",\"PREVIOUS BALANCE\",\"MINIMUM PAYMENT\",\"TOTAL DUE\"";

// The phrases and the balance words in one list, each compared whole.
const TWordMatcher& WholePhrases() {
  static const UString words = UString(kSummaryPhrases) + u"," + UString(kBalanceLineWords);
  static const TWordMatcher matcher(words, true, false);
  return matcher;
}

// Whether text, trimmed and without a closing colon, is a summary phrase
// or one of the balance words, whole.
bool IsSummaryPhrase(UStringView text) {
  UStringView t = TrimToView(text);
  if (!t.empty() && t.back() == u':') t = TrimToView(t.substr(0, t.size() - 1));
  return !t.empty() && WholePhrases().Match(t);
}

}  // namespace

bool SummaryWords(UStringView dateCell, UStringView description) {
  // Built once: every undated row of a statement asks, and a lookup of the
  // list by its text would cost a comparison of that text a row.
  static const UString insideWords = UString(u"\"TOTAL\",") + UString(kBalanceLineWords);
  static const TWordMatcher inside(insideWords, false, false);
  if (IsBlankText(description) || IsSummaryPhrase(description)) return true;
  const UStringView date = TrimToView(dateCell);
  return !date.empty() && (inside.Match(date) || IsSummaryPhrase(date));
}

bool IsSummaryRow(UStringView dateCell, UStringView description, bool holdsAmount) {
  return !holdsAmount || SummaryWords(dateCell, description);
}

bool EndsBody(const std::vector<UString>& fields) {
  for (const UString& f : fields)
    if (UpperCase(f).find(u"TOTAL:") != UString::npos) return true;
  return false;
}

namespace {

template <class Text>
bool StartsAsSummary(Text line) {
  static const TWordMatcher openingBalance(u"\"OPENING BALANCE\"", false, true);
  static const TWordMatcher total(u"\"TOTAL\"", false, true);
  if (openingBalance.Match(line)) return true;
  return total.Match(line) && line.size() > 5 && (line[5] == ' ' || line[5] == ':');
}

template <class Text>
bool OpeningBalanceIn(Text line) {
  static const TWordMatcher openingBalance(u"\"OPENING BALANCE\"", false, false);
  return openingBalance.Match(line);
}

}  // namespace

bool StartsAsSummaryLine(UStringView line) { return StartsAsSummary(line); }
bool StartsAsSummaryLine(std::string_view latin1) { return StartsAsSummary(latin1); }

bool IsOpeningBalanceLine(UStringView line) { return OpeningBalanceIn(line); }
bool IsOpeningBalanceLine(std::string_view latin1) { return OpeningBalanceIn(latin1); }

}  // namespace kestrow
