#include "model/TextCleanup.h"

namespace kestrow {

UString CleanupText(UStringView s) {
  UString out(s);
  for (char16_t& c : out) {
    if (c == u'\u00B7' || c == u'\u2022')
      c = u'-';
    else if (c == u'\u2018')
      c = u'\'';
  }
  return out;
}

}  // namespace kestrow
