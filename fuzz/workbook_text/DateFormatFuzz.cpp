// Any format text of date and time tokens with any value, in either date
// system and with either pinned locale: the section walk over locale tags,
// elapsed brackets and date runs raises nothing but the library's errors,
// always moves on, and writes a bounded text.
#include "fuzz/common/Expected.h"
#include "platform/FormatSettings.h"
#include "platform/UString.h"
#include "workbook/text/numfmt/DateRendering.h"
#include "workbook/text/numfmt/DzdNumberFormat.h"
#include "workbook/text/numfmt/NumberRender.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace kestrow;

namespace {

const FormatSettings& Settings(bool german) {
  static const FormatSettings us = FormatSettings::FromLocale("en_US");
  static const FormatSettings de = FormatSettings::FromLocale("de_DE");
  return german ? de : us;
}

// Every character of a format can add at most a long name, a date pattern
// or a tag's currency text.
constexpr size_t kRoomPerCharacter = 200;

}  // namespace

// Input: 8 bytes of the value (little-endian double), a flags byte (bit 0:
// 1904 system, bit 1: German machine), then the format as UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  double x = 0;
  std::memcpy(&x, data, sizeof x);
  const bool dates1904 = (data[8] & 1) != 0;
  const FormatSettings& machine = Settings((data[8] & 2) != 0);
  const UString section = FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 9), size - 9));
  const UString upper = UpperCaseAscii(section);
  const int length = static_cast<int>(section.size());

  static const TNumberFormatHooks hooks = TDzdNumberFormat::Hooks(nullptr);
  Completes([&] {
    TWorkingFormatSettings working(machine);
    UString result;
    bool hasDate = false, hasTime = false;
    int position = 0;
    // As the section walk does, a date run that found no token is not tried
    // again inside the stretch its search covered (while the date and time
    // flags stay): tried at every position, a long run of tags without a
    // token would be searched once per character.
    int noRunFrom = 0, noRunTo = 0, noRunFlags = -1;
    while (position < length) {
      const int start = position;
      int hoursEnd = -1;
      TDzdNumberRenderer::CheckRegionalSettings(hooks, section, working, position, result);
      if (position < start || position > length) std::abort();
      TDateRunOutcome o = TDzdDateFormat::CheckEllapsedTime(section, upper, position, result, hoursEnd, hasTime,
                                                            hasDate, dates1904, x);
      if (o == TDateRunOutcome::Overflow && result != kDateOverflowText) std::abort();
      if (position < start || position > length) std::abort();
      const int flags = (hasDate ? 1 : 0) | (hasTime ? 2 : 0);
      if (flags != noRunFlags || position < noRunFrom || position >= noRunTo) {
        const int runStart = position;
        int scanEnd = position;
        o = TDzdDateFormat::CheckDate(working.Get(), section, upper, hasTime, hasDate, position == hoursEnd, result,
                                      position, dates1904, x, &scanEnd);
        if (o == TDateRunOutcome::Overflow && result != kDateOverflowText) std::abort();
        if (o == TDateRunOutcome::None) {
          if (position != runStart || scanEnd < runStart || scanEnd > length) std::abort();
          noRunFrom = runStart;
          noRunTo = scanEnd;
          noRunFlags = flags;
        }
      }
      if (position < start || position > length) std::abort();
      if (position == start) ++position;  // the walk's other steps take it
      if (result.size() > kRoomPerCharacter * static_cast<size_t>(length) + 64) std::abort();
    }

    // The regional patterns of the settings the tags left, and the system
    // date and time tags.
    UString date = TDzdDateFormat::RegionalDateTimeString(working.Get());
    if (date.empty()) std::abort();
    int kind = TDzdDateFormat::GetLocalDateTime(section, hasDate, hasTime);
    TDateTime value = 0;
    if (kind != 0 && TDzdDateFormat::GetDateValue(dates1904, result, value, x))
      (void)TDzdDateFormat::GetLocalDateTime(kind, value, working.Get());
  });
  return 0;
}
