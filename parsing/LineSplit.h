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

// NoteDateSeparators for fields [from, to).
void NoteDateSeparatorsIn(TParseContext& ctx, const std::vector<UString>& fields, size_t from, size_t to);

// Whether a line holds "/" or "-": without either, none of its fields
// tells anything about dates, at any separator.
bool HoldsDateMarks(UStringView line);

[[noreturn]] void TooManyColumns();

}  // namespace kestrow
