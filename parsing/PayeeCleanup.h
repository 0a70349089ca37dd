// Reducing a bank's wording around the other party's name to the payee, and
// picking a check number out of a memo.
#pragma once

#include <string_view>

#include "model/Text.h"
#include "parsing/DateHelper.h"
#include "platform/UString.h"

namespace kestrow {

// Strips lead-in phrases ("BILL PAYMENT TO" ...) and dates at either end
// (read with dates, confirming no order).
UString CleanupMemoForPayee(TDateHelper& dates, UStringView memo);
// The payee name from a payee or memo text; the input itself when nothing
// is left of it.
UString CleanupPayee(TDateHelper& dates, UStringView s);
// The same for a text held a byte a character (U+0000-U+00FF), read where it
// lies: no wide copy of it is made beside the one the clean-up works on.
UString CleanupPayeeLatin1(TDateHelper& dates, std::string_view s);
// CleanText(CleanupPayee(memo)) as a text, or memo itself when that is
// memo's characters. The clean-up works in the block of the text it gives,
// so a long memo costs one block of its size beside it, whatever its
// characters.
TText CleanPayeeText(TDateHelper& dates, const TText& memo);
// A check number found in a memo ("CHK#1234" gives "1234"), or empty.
UString ExtractCheckFromMemo(UStringView memo);
// Tidies a check-number text ("12 T" gives "12").
UString CleanUpCheck(UStringView s);
// Makes the fixed tables the clean-up reads (and the shared ones it reaches
// through), so that threads cleaning up payees side by side only read them.
void PreparePayeeCleanup();

}  // namespace kestrow
