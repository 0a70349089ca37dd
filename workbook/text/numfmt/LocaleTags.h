// Locale tags of number formats: "[$-409]" (a Windows locale id in
// hexadecimal), "[$€-407]" (a currency text and a locale id) and "[$USD]"
// (a currency text alone).
//
// A tag writes its currency text and switches the month and day names, the
// designators and the date and time patterns of the settings in force to the
// tagged locale, for the one value being rendered. It never changes how
// amounts look: the decimal, thousands, date and time separators and the
// currency settings stay the machine's.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/UString.h"
#include "workbook/text/numfmt/FormatBlocks.h"
#include "workbook/text/numfmt/WorkingSettings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

namespace kestrow {

// Built per renderer and reused for every value it renders: the settings of
// the locales that tags name, merged with the machine's separators and
// currency settings. Holds at most one entry per four-digit id, of which
// only the ids of the locale table carry settings.
class TTaggedLocaleCache {
 public:
  // The settings for lcid over machine, null for an id the locale table or
  // the locale data does not know. Stays valid as long as this cache does
  // and the machine record stays the same (a new one empties the cache).
  const FormatSettings* Get(int32_t lcid, const FormatSettings& machine);
  // Makes machine the record the entries are merged over, emptying the
  // cache when it is a new one; true when it was.
  bool Bind(const FormatSettings& machine);
  // The machine record the entries were merged over; null before the
  // first Get.
  const FormatSettings* Machine() const { return FMachine; }
  // Counts the times the cache was emptied: records of an earlier
  // generation are gone.
  int64_t Generation() const { return FGeneration; }
  // Whether settings is one of the records this cache holds.
  bool Holds(const FormatSettings* settings) const;
  // The id of a record this cache holds, -1 for any other: caches merged
  // over one machine record hold the same record for an id.
  int32_t IdOf(const FormatSettings* settings) const;
  // Locale records built so far, for tests that bound the work.
  int64_t Built() const { return FBuilt; }

 private:
  const FormatSettings* FMachine = nullptr;
  std::map<int32_t, std::unique_ptr<const FormatSettings>> FEntries;  // null: unknown id
  std::unordered_map<const FormatSettings*, int32_t> FRecords;  // the entries that are records, with their ids
  // The id last asked for: a section of many tags mostly repeats one.
  int32_t FLastId = -1;
  const FormatSettings* FLast = nullptr;
  int64_t FBuilt = 0;
  int64_t FGeneration = 0;
};

struct TDzdLocaleTags {
  // The culture name of a Windows locale id ("en-US" for 0x0409), empty for
  // an id the table does not hold.
  static UStringView GetLocaleNameFromLCID(int32_t lcid);

  // Switches settings to the locale of id, keeping the separators and the
  // currency settings they have. False, with settings unchanged, for an id
  // outside the table or a locale without data.
  static bool ApplyLocaleId(TWorkingFormatSettings& settings, int32_t lcid);
  // The id of a tag's id text ("409", "1010409"): its last four characters
  // at most, as hexadecimal digits (the calendar and number-system bytes
  // above them are not honoured). False for any other character.
  static bool ParseLocaleId(UStringView idText, int32_t& lcid);
  // A tag of a date run read by ReadFormatBlock taken: its currency text
  // written to pattern, quoted so that the date formatter takes it
  // literally, its locale taken. The position after it is tag.End. With
  // locales, a tagged locale comes from that cache (over its machine
  // record, whose separators and currency settings settings must carry)
  // instead of being built for this one tag. (The section walk writes a
  // tag's currency text as it stands and hands its locale to its hook:
  // TDzdNumberRenderer::CheckRegionalSettings.)
  static void TakeTag(const TFormatBlock& tag, TWorkingFormatSettings& settings, UString& pattern,
                      TTaggedLocaleCache* locales = nullptr);
  // The locale of a tag's id text taken into settings, which carry the
  // machine's separators and currency settings: from locales, merged over
  // machine, when both are given, else built for this one tag
  // (ApplyLocaleTag). Every reader of a tag takes its locale here.
  static void TakeLocale(UStringView idText, TWorkingFormatSettings& settings, TTaggedLocaleCache* locales = nullptr,
                         const FormatSettings* machine = nullptr);
  // ParseLocaleId, then ApplyLocaleId.
  static bool ApplyLocaleTag(TWorkingFormatSettings& settings, UStringView idText);
  // The merge itself: locale's names, patterns and designators with the
  // separators and currency settings of machine.
  static FormatSettings MergeLocale(const FormatSettings& machine, const FormatSettings& locale);
};

}  // namespace kestrow
