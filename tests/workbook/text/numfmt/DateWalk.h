// A stand-in for the section walk of the number renderer, enough to drive
// date sections in tests: locale tag, elapsed time, bracketed block, the
// plain literals, date run; any other character is copied. A minus goes
// before a negative value of the 1904 system, as the sign rule has it for
// date and time sections.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/UString.h"
#include "workbook/text/numfmt/DateRendering.h"
#include "workbook/text/numfmt/DzdNumberFormat.h"
#include "workbook/text/numfmt/NumberRender.h"

namespace kestrow::testing {

struct DateWalkResult {
  UString text;
  bool hasDate = false;
  bool hasTime = false;
};

inline bool IsPlainLiteral(char16_t c) {
  return UStringView(u" $()!^&'-~{}=<>/").find(c) != UStringView::npos || (c >= u'1' && c <= u'9');
}

inline DateWalkResult WalkDateSection(UStringView section, double x, bool dates1904, const FormatSettings& fs) {
  DateWalkResult r;
  const UString upper = UpperCaseAscii(section);
  TWorkingFormatSettings working(fs);
  const TNumberFormatHooks hooks = TDzdNumberFormat::Hooks(nullptr);
  const int length = static_cast<int>(section.size());
  int position = 0;
  double shown = x;  // the value rounded as an elapsed bracket shows it
  while (position < length) {
    const int start = position;
    int hoursEnd = -1;
    TDzdNumberRenderer::CheckRegionalSettings(hooks, section, working, position, r.text);
    if (TDzdDateFormat::CheckEllapsedTime(section, upper, position, r.text, hoursEnd, r.hasTime, r.hasDate,
                                          dates1904, shown, &shown) == TDateRunOutcome::Overflow)
      return r;
    if (position < length && section[static_cast<size_t>(position)] == u'[') {
      size_t close = section.find(u']', static_cast<size_t>(position));
      position = close == UStringView::npos ? length : static_cast<int>(close) + 1;
    } else if (position < length && IsPlainLiteral(section[static_cast<size_t>(position)])) {
      r.text.push_back(section[static_cast<size_t>(position)]);
      ++position;
    }
    if (TDzdDateFormat::CheckDate(working.Get(), section, upper, r.hasTime, r.hasDate, position == hoursEnd, r.text,
                                  position, dates1904, shown) == TDateRunOutcome::Overflow)
      return r;
    if (position == start) {
      r.text.push_back(section[static_cast<size_t>(position)]);
      ++position;
    }
  }
  if (x < 0 && dates1904 && (r.hasDate || r.hasTime)) r.text = u"-" + r.text;
  return r;
}

}  // namespace kestrow::testing
