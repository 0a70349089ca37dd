#include "model/TextCleanup.h"

namespace kestrow {

namespace {

void CleanInPlace(UString& s) {
  for (char16_t& c : s) {
    if (c == u'\u00B7' || c == u'\u2022')
      c = u'-';
    else if (c == u'\u2018')
      c = u'\'';
  }
}

}  // namespace

UString CleanupText(UStringView s) {
  UString out(s);
  CleanInPlace(out);
  return out;
}

void AssignCleanText(UString& to, UStringView s) {
  to.assign(s);
  CleanInPlace(to);
}

}  // namespace kestrow
