// Any format text and any number: the sections parse, a section is chosen
// and the number and a text render without crash, hang or any failure but
// the library's errors, and a second rendering through the same parsed
// sections gives the same text.
#include "fuzz/common/Expected.h"
#include "workbook/text/numfmt/FormatSections.h"
#include "workbook/text/numfmt/NumberRender.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first eight bytes are the number's bits, the rest the format.
  if (size < 8 || size > 8 + 4096) return 0;
  double x = 0;
  std::memcpy(&x, data, sizeof x);
  UString format = FromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 8, size - 8));

  TNumberFormatHooks hooks;
  hooks.PaletteColor = [](int entry, uint32_t& argb) {
    argb = 0xFF000000u + static_cast<uint32_t>(entry);
    return true;
  };
  hooks.LocaleTag = [](UStringView id, TWorkingFormatSettings& settings) {
    if (!id.empty() && id.back() == u'7') settings.Change().TimeAMString = u"vorm.";
  };
  Completes([&] {
    TFormatSectionsCache cache;
    auto sections = cache.Get(format);
    sections->ConvertRichToString();
    UString texts[2];
    for (UString& text : texts) {
      TUIColor colour;
      TAdaptativeFormats adaptive;
      bool hasDate = false, hasTime = false;
      text = TDzdNumberRenderer::FormatNumberValue(*cache.Get(format), x, hooks, size % 2 == 0, colour, hasDate,
                                                   hasTime, adaptive);
      // Recorded positions lie inside the text.
      if (adaptive.FillPosition >= static_cast<int>(text.size())) __builtin_trap();
      for (const auto& s : adaptive.Separators)
        if (s.Position < 0 || s.Position > static_cast<int>(text.size())) __builtin_trap();
    }
    if (texts[0] != texts[1]) __builtin_trap();
    TUIColor colour;
    TAdaptativeFormats adaptive;
    TDzdNumberRenderer::FormatTextValue(*sections, u"text", hooks, colour, adaptive);
  });
  return 0;
}
