// Opening a web page in the user's browser.
#pragma once

#include "platform/UString.h"

namespace kestrow {

// The product's support page, opened by "Online Help".
inline constexpr char16_t kSupportPageURL[] = u"https://www.tevarrin.com/kestrow/help/";

// Hands URL to the desktop, which opens it in the default browser. The
// address is passed as one argument, never pasted into a command line, so no
// character in it can run anything. A failure leaves no trace, as before.
void BrowseURL(const UString& URL);

}  // namespace kestrow
