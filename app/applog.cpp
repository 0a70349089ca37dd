#include "app/applog.h"

#include <cmath>

#include "platform/Clock.h"

namespace kestrow {

namespace {

std::vector<UString>* attached = nullptr;

UString Two(int v) {
  UString s = IntToStr(v);
  return s.size() < 2 ? u"0" + s : s;
}

// The time of day as h:mm:ss.
UString TimeText(TDateTime now) {
  double fraction = now - std::floor(now);
  if (!(fraction >= 0 && fraction < 1)) fraction = 0;
  const int seconds = static_cast<int>(fraction * 86400.0 + 0.5) % 86400;
  return IntToStr(seconds / 3600) + u":" + Two(seconds / 60 % 60) + u":" + Two(seconds % 60);
}

}  // namespace

void log(const UString& Msg) {
  if (!attached) return;
  attached->push_back(TimeText(Now()) + u":" + Msg);
}

void AttachLogList(std::vector<UString>* List) { attached = List; }

}  // namespace kestrow
