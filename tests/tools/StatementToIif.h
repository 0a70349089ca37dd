// The test driver of the whole delimited road: a statement file in, the bytes
// Convert would save out, through the same steps the window takes.
//
//   statement_to_iif [--encoding NAME] [--date-order m/d/y|d/m/y|y/m/d]
//                    [--process-as-is] [--year YYYY] FILE...
//
// Several files load in turn into one list, as a multiple selection in the
// open dialog does. --year is the window's "Year is:" box: the year of dates
// written without one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/FormatSettings.h"

namespace kestrow {

// Runs the driver with its arguments (without the program name). The IIF
// bytes go to out as they are made, once every file has loaded; a one-line
// message goes to err on failure. Returns the exit status: 0 done, 1 a file
// could not be read or recognised or the bytes could not be written, 2 bad
// arguments. fs are the machine's settings: the statements are read and the
// IIF lines written with them. currentYear pins today's year (0 takes it
// from the clock).
int RunStatementToIif(const std::vector<std::string>& args, ByteSink& out, std::string& err,
                      const FormatSettings& fs, int currentYear = 0);
// The same with all the bytes in out.
int RunStatementToIif(const std::vector<std::string>& args, std::vector<uint8_t>& out, std::string& err,
                      const FormatSettings& fs, int currentYear = 0);

}  // namespace kestrow
