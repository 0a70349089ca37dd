#include "app/applog.h"

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace kestrow {

namespace {

std::vector<UString>* attached = nullptr;

}  // namespace

void log(const UString& Msg) {
  if (!attached) return;
  attached->push_back(TimeToStr(Now(), FormatSettings::Invariant()) + u":" + Msg);
}

bool LogAttached() { return attached != nullptr; }

void AttachLogList(std::vector<UString>* List) { attached = List; }

}  // namespace kestrow
