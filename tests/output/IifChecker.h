// An independent reader of IIF files for the tests: it knows the file's rules,
// not how the writer builds it, so it can vouch for any expected file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/UString.h"

namespace kestrow {

// Splits the bytes of an IIF file into lines. LF or CR LF ends a line; any
// other CR stays inside its line, where CheckIif reports it. Every byte
// becomes one code unit (only the ASCII structure matters to the checker).
std::vector<UString> SplitIifLines(std::string_view bytes);

// The problems of an IIF file, each "line N: what", in file order; empty
// when the file is sound. It checks that:
// - the header lines (starting with "!") come first and include !TRNS, !SPL
//   and !ENDTRNS;
// - every other line starts with a kind that has a header, and has as many
//   fields as that header;
// - transactions are blocks of one TRNS line, SPL lines and one ENDTRNS line;
// - AMOUNT fields are unquoted numbers with two decimals, and the SPL amounts
//   of a block add up to minus its TRNS amount to the cent;
// - DATE, DUEDATE and SHIPDATE fields are real dates written MM/DD/YYYY;
// - no field holds a CR or LF, and no quoted field was cut by a TAB.
std::vector<std::string> CheckIif(const std::vector<UString>& lines);

}  // namespace kestrow
