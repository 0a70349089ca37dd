// The test driver of the workbook road: a workbook file in, the text the
// export for parsing makes of its active sheet out.
//
//   workbook_to_text FILE
//
// The text is what TXlsFile::Save writes as delimited text with "," between
// fields, in UTF-8 without a byte-order mark. Numbers and dates show as the
// machine's locale shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrow {

// Runs the driver with its arguments (without the program name). Returns
// the exit status: 0 done (the text in out), 2 the file could not be opened
// or no single file was named (the error text in err), 1 the open workbook
// could not be exported.
int RunWorkbookToText(const std::vector<std::string>& args, std::vector<uint8_t>& out, std::string& err);

}  // namespace kestrow
