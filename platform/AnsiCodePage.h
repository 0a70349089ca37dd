// The machine's "ANSI" code page: the 8-bit Windows code page of the
// language of the machine's locale, which text files meant for the
// desktop's older programs (IIF files, statements saved as "ANSI") are
// written in.
#pragma once

#include <string>
#include <string_view>

#include "platform/Environment.h"

namespace kestrow {

// The code page of a locale name, by the Windows table of languages to
// ANSI code pages: Central European 1250, Cyrillic 1251, Greek 1253,
// Turkish 1254, Hebrew 1255, Arabic 1256, Baltic 1257, Vietnamese 1258,
// Thai 874, Japanese 932, Simplified Chinese 936, Korean 949, Traditional
// Chinese 950, and 1252 for every other language, "C", "POSIX" and "".
// Names are POSIX ("pl_PL.UTF-8", "sr_RS@latin", "C.UTF-8"), ICU
// ("sr_Latn_RS") or BCP 47 ("zh-Hant-TW"); the codeset a name carries does
// not matter, only its language and, where the language is written in two
// scripts, its script or region.
int AnsiCodePageOfLocale(std::string_view localeName);

// The pages AnsiCodePageOfLocale gives.
inline constexpr int kAnsiCodePages[] = {874,  932,  936,  949,  950,  1250, 1251,
                                         1252, 1253, 1254, 1255, 1256, 1257, 1258};

// Whether codePage is one of kAnsiCodePages.
bool IsAnsiCodePage(int codePage);

// The locale that says how the machine's text is written: LC_ALL, then
// LC_CTYPE, then LANG, the first that is set and not empty; "" when none is.
// The name is taken as it stands, whether or not the locale is installed.
std::string TextLocaleName(const TEnvironment& env);

// AnsiCodePageOfLocale of TextLocaleName.
int AnsiCodePageOfEnvironment(const TEnvironment& env);

}  // namespace kestrow
