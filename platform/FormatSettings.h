// Locale settings for turning numbers and dates into text and back. They are
// a value handed to every conversion, never a global that code changes: the
// IIF writer, for example, passes a copy with "." and "/". They also carry
// the locale's ANSI code page, the one "ANSI" text is read and written in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/UString.h"

namespace kestrow {

struct FormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  char16_t ListSeparator = u',';
  // Date and time patterns in FormatDateTime's notation ("dd.MM.yyyy").
  UString ShortDateFormat;
  UString LongDateFormat;
  UString ShortTimeFormat;
  UString LongTimeFormat;
  UString TimeAMString;
  UString TimePMString;
  UString CurrencyString;
  // CurrencyFormat: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $". NegCurrFormat: the
  // sixteen classic negative layouts, 0 "($1)" to 15 "(1 $)".
  uint8_t CurrencyFormat = 0;
  uint8_t NegCurrFormat = 0;
  uint8_t CurrencyDecimals = 2;
  int TwoDigitYearCenturyWindow = 50;
  std::array<UString, 12> ShortMonthNames;  // January first
  std::array<UString, 12> LongMonthNames;
  std::array<UString, 7> ShortDayNames;  // Sunday first
  std::array<UString, 7> LongDayNames;
  // The Windows code page of the locale's language (see
  // AnsiCodePageOfLocale): IIF files, the "Western (ANSI)" input and
  // workbook text saved as ANSI use it.
  int AnsiCodePage = 1252;

  // The fixed locale-independent settings: "." and ",", "/" and ":",
  // "MM/dd/yyyy", English names, Windows-1252.
  static FormatSettings Invariant();
  // The settings of an ICU locale ("de_DE", "de-DE", "en_US"). A name for
  // which ICU has no data gives ICU's root-locale values; TryFromLocale
  // reports that case as false instead and leaves settings unchanged.
  static FormatSettings FromLocale(std::string_view icuLocaleName);
  static bool TryFromLocale(std::string_view icuLocaleName, FormatSettings& settings);
  // The machine's settings: ICU's default locale (from LC_ALL / LANG), and
  // the ANSI code page of the process's environment (see
  // AnsiCodePageOfEnvironment), read once at first use and then kept for
  // the life of the process.
  static FormatSettings Machine();
  static std::string MachineLocaleName();
};

// Whether c is a blank a locale writes between groups of digits: the space,
// the no-break space, the narrow no-break space, the thin space or the figure space.
bool IsBlankLike(char16_t c);

}  // namespace kestrow
