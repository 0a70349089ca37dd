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
#include <memory>
#include <string>
#include <vector>

namespace kestrow {

class ByteSink;

// Runs the driver with its arguments (without the program name). Returns
// the exit status: 0 done (the text in out), 2 no single file was named or
// the library refused the file, at the open or in the export (the error
// text in err). The program exits with 1 when it cannot write the text.
int RunWorkbookToText(const std::vector<std::string>& args, std::vector<uint8_t>& out, std::string& err);
// The same, handing the loaded workbook over to keep instead of freeing it:
// a process that ends right after need not take its cells apart one by one.
int RunWorkbookToText(const std::vector<std::string>& args, std::vector<uint8_t>& out, std::string& err,
                      std::shared_ptr<void>& keep);
// The same, the text handed to out in pieces as the export makes it: after
// an error out may have received the text's start. An error of out itself
// goes up to the caller.
int RunWorkbookToText(const std::vector<std::string>& args, ByteSink& out, std::string& err,
                      std::shared_ptr<void>& keep);

}  // namespace kestrow
