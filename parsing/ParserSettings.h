// The locale values the statement recognisers read: the decimal separator of
// amounts, the list separator that is the default field separator, and the
// date separator, short date format and month names of the date recogniser.
//
// They form one value for the whole parser, set once when the program starts
// (tests pin it); nothing in the parser changes it.
#pragma once

#include <cstdint>

#include "platform/FormatSettings.h"

namespace kestrow {

// The settings in use; the machine's own until SetParserFormatSettings runs.
const FormatSettings& ParserFormatSettings();
void SetParserFormatSettings(const FormatSettings& settings);
// Counts the calls of SetParserFormatSettings, for answers kept by value.
uint64_t ParserSettingsGeneration();

}  // namespace kestrow
