// What the files of the layout recognition share about splitting lines,
// beyond the public reading of CSVParser.h.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "parsing/CSVParser.h"

namespace kestrow {

// How many fields ParseCSVLine makes of a line that holds no no-break
// space, counted without making them; false for a line that holds one.
bool CountFieldsWithoutMaking(std::string_view line, char16_t sep, size_t& count);
bool CountFieldsWithoutMaking(UStringView line, char16_t sep, size_t& count);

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
