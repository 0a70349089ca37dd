#include "app/u_browse_url.h"

#include "app/desktop.h"

namespace kestrow {

void BrowseURL(const UString& URL) { CurrentDesktop().OpenURL(URL); }

}  // namespace kestrow
