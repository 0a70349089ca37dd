// The zoo's tables: the words statements in each language name their
// columns and summary lines with, and the conventions countries write dates
// and money in. Each convention is one row; the generator draws from them
// and never decides a shape by a branch of its own.
#pragma once

#include <string>
#include <vector>

#include "tests/support/zoo/StatementZoo.h"

namespace kestrow::testing::zoo {

using TWords = std::vector<const char*>;

// What a language calls things. Column names come from the exports of that
// language's banks, card issuers and payment apps: some in the recogniser's
// lists, some in none.
struct TZooLanguage {
  const char* name;
  // A name marked "!" is one no word of the role's lists matches (see the
  // payee column below).
  TWords date;          // the transaction date
  TWords secondDate;    // a posting or value date, empty on some rows
  TWords repeatedDate;  // one date on every row: statement, cycle, export, due date
  TWords description;
  // A payee name marked "!" is one no payee word of the recogniser's lists
  // matches: the column is found by content or not at all (see the
  // exceptions table), and the payee is then not checked.
  TWords payee;
  TWords amount;
  TWords debit;
  TWords credit;
  TWords balance;
  TWords flag;          // the column of a debit/credit flag beside an unsigned amount
  TWords fee;           // a fee or charges column, mostly empty
  TWords original;      // the amount in the original currency
  TWords runningTotal;  // a running total named with a currency code
  TWords identifier;    // numbers named with money words: receipt, payment ID, card number
  TWords info;          // text whose name holds a money word ("Additional Info")
  TWords pending;       // the status word a pending row holds in its date cell
  TWords debitKinds;    // what a description says beside a payee column
  TWords creditKinds;
  // Lines above the header: labels of account, customer number, bank code,
  // period, balance and available amount, in that order.
  TWords preamble;
  TWords opening;  // opening and brought-forward balance phrases
  TWords closing;  // closing balance phrases
  TWords footers;  // total phrases
  const char* asAt;  // "as at" before a date after a balance phrase
  TWords figures;    // a card statement's figures below its rows (minimum due, interest)
  TWords expiry;     // names of a card's expiry column
  TWords time;       // names of a column of times of day, written 10.21
  TWords merchants;  // shops of the country
};

enum class TZooOrder { MDY, DMY, YMD };

// How a convention writes a date.
struct TZooDateStyle {
  const char* label;
  TZooOrder order;
  const char* separator;  // between the parts; "" writes them together (20240314)
  int yearDigits;         // 4, 2, or 0 for no year (the statement gives it)
  bool pad;               // 03 rather than 3
  int monthName;          // 0 numbers, 1 "14 Mar 2024", 2 "Mar 14, 2024"
  const char* time;       // what follows the date: "", " 10:21", "T10:21:05", " 10:21:05"
  const char* tail;       // what ends it: "" or "."
  const char* cellFormat; // a workbook date cell's format; nullptr: written as text
};

struct TZooCurrency {
  const char* text;
  bool before;
};

enum class TZooSign {
  Leading,        // -12.34
  LeadingBlank,   // - 12.34
  Trailing,       // 12.34-
  Parentheses,    // (12.34)
  DrMark,         // 12.34 DR, credits bare
  DrCrMarks,      // 12.34 DR, 12.34 CR
  CodeInside,     // (12.34 PLN), 12.42 PLN-
};

struct TZooFlagPair {
  const char* debit;
  const char* credit;
};

struct TZooConvention {
  const char* name;
  const TZooLanguage* language;
  std::vector<TZooDateStyle> dates;
  const char* decimal;             // "." or ","
  std::vector<const char*> groups; // "" for none
  std::vector<TZooCurrency> currencies;
  const char* code;                // the currency code
  std::vector<TZooSign> signs;
  bool whole;                      // the currency has no cents (HUF, JPY)
  std::vector<char> separators;
  std::vector<TZooLocale> locales;
  std::vector<TZooFlagPair> flags;
};

const std::vector<TZooConvention>& ZooConventions();

// The date styles a workbook shows typed date cells in, by the order of the
// convention's dates: dd.mm.yyyy for day first, m/d/yyyy for month first.
const TZooDateStyle& ZooTypedDateStyle(TZooOrder order);

// Merchants every country meets, among them names made of the words of
// summary lines (NEW BALANCE ATHLETICS, TOTAL the fuel brand).
const TWords& ZooMerchants();
// Those of them whose name begins with a total or balance phrase: an empty
// date cell beside them would make a summary line of them by any reading, so
// they stand only in dated rows or beside a status word.
bool StartsWithSummaryPhrase(const std::string& merchant);

// What the empty side of a debit/credit pair holds besides nothing.
const TWords& ZooPlaceholders();

}  // namespace kestrow::testing::zoo
