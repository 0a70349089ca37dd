// What the files of the layout recognition share about splitting lines,
// beyond the public reading of CSVParser.h.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "parsing/CSVParser.h"

namespace kestrow {

// How many fields ParseCSVLine makes of a line, counted without making
// them; false for a line that holds a no-break space where the separator
// is a blank or a no-break space (one may then end a field). open, when
// given, tells in the same pass whether the line leaves a quote open at its
// end (told of any line).
bool CountFieldsWithoutMaking(std::string_view line, char16_t sep, size_t& count, bool* open = nullptr);
bool CountFieldsWithoutMaking(UStringView line, char16_t sep, size_t& count, bool* open = nullptr);

// The fields SplitStoredLine makes of an 8-bit line without quotes and
// no-break spaces, counted (separators: how many times it holds sep), with
// what they say about dates noted as the split notes it, without making
// them: the fields are read where they lie, and only up to the last that
// holds a date mark while the dot rule is open.
size_t CountPlainFieldsNotingDates(TParseContext& ctx, std::string_view line, char16_t sep, size_t separators);

// NoteDateSeparators for fields [from, to).
void NoteDateSeparatorsIn(TParseContext& ctx, const std::vector<UString>& fields, size_t from, size_t to);

// Whether a line holds "/" or "-": without either, none of its fields
// tells anything about dates, at any separator.
bool HoldsDateMarks(UStringView line);
// Whether the date a field reads as, a time of day after it cut off, holds
// "/" or "-": a dotted date with a time, then a memo's "Lohn/Gehalt" or a
// reference's dash, says the dates are dotted, not the reverse.
bool DateHoldsMarks(UStringView field);
bool DateHoldsMarks(std::string_view latin1);

[[noreturn]] void TooManyColumns();

}  // namespace kestrow
