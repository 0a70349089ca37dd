// Any bytes as a settings file: no crash, and what we write reads back the
// same; the only failures are the library's own errors.
#include <cstdlib>

#include "fuzz/common/Expected.h"
#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrow;
  Completes([&] {
    TIniFile first(u"/nonexistent-kestrow-fuzz/Kestrow.ini");
    first.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)first.ReadString(u"main", u"loadpath", u"");
    (void)first.ReadInteger(u"main", u"formwidth", 0);
    (void)first.ReadFloat(u"main", u"x", 0);
    const std::string text = first.Text();
    TIniFile second(u"/nonexistent-kestrow-fuzz/Kestrow.ini");
    second.SetText(text);
    if (second.Text() != text) std::abort();
  });
  return 0;
}
