// The conversion of a workbook whose active sheet already holds IIF rows
// into an ".IIF" text file: the sheet is written as it shows, one line per
// row, cells separated by TABs, in the machine's ANSI code page. Whether the sheet
// holds IIF rows is not checked.
#pragma once

#include <functional>

#include "platform/UString.h"

namespace kestrow {

// How a conversion ended: the target written, or an existing target kept
// because replacing it was refused.
enum class TWorkbookIIFResult { Written, Kept };

// Asked, with the target's name, whether an existing target is replaced.
using TConfirmReplace = std::function<bool(const UString& target)>;

// Opens the workbook (its format from its bytes, never from its name), then
// writes its active sheet into target. An existing target (a link counts as
// one) is replaced only when confirmReplace says so, and stays whole until the
// new file is complete. Raises Exception when the workbook cannot be opened
// or exported, or the target cannot be written; nothing is asked when the
// workbook cannot be opened.
// ansiCodePage is the machine's ANSI code page.
TWorkbookIIFResult ConvertWorkbookToIIF(const UString& workbook, const UString& target, int ansiCodePage,
                                        const TConfirmReplace& confirmReplace);

}  // namespace kestrow
