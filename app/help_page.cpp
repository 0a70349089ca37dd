#include "app/help_page.h"

#include "app/desktop.h"

namespace kestrow {

void BrowseURL(const UString& URL) { CurrentDesktop().OpenURL(URL); }

}  // namespace kestrow
