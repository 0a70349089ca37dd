// Renders values through whole number formats the way the export does, with
// the settings of one pinned locale and no date or locale hooks.
#pragma once

#include "workbook/text/numfmt/FormatSections.h"
#include "workbook/text/numfmt/NumberRender.h"

namespace kestrow::test {

struct Rendered {
  UString text;
  TUIColor colour;
  TAdaptativeFormats adaptive;
};

inline Rendered RenderWith(const TNumberFormatHooks& hooks, UStringView format, double x) {
  Rendered r;
  TFormatSections sections{UString(format)};
  bool hasDate = false, hasTime = false;
  r.text = TDzdNumberRenderer::FormatNumberValue(sections, x, hooks, false, r.colour, hasDate, hasTime, r.adaptive);
  return r;
}

inline UString Render(UStringView format, double x) { return RenderWith(TNumberFormatHooks{}, format, x).text; }

inline UString RenderText(UStringView format, UStringView text, TUIColor* colour = nullptr) {
  TFormatSections sections{UString(format)};
  TUIColor c;
  TAdaptativeFormats adaptive;
  UString result = TDzdNumberRenderer::FormatTextValue(sections, text, TNumberFormatHooks{}, c, adaptive);
  if (colour) *colour = c;
  return result;
}

}  // namespace kestrow::test
