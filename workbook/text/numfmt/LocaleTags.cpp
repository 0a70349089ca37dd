/*
 * Maps Windows locale ids, written in hexadecimal in number-format tags, to culture names, and
 * switches working format settings to the named locale while keeping the machine's separators and
 * currency settings. A constant table sorted by id serves a binary search. ParseLocaleId turns tag
 * text into an id, GetLocaleNameFromLCID finds its name, FormatSettings::TryFromLocale builds the
 * locale's record, and MergeLocale lays the machine's fields over it. TakeLocale either builds
 * that record for one tag or asks a TTaggedLocaleCache. The cache keeps one merged record per id,
 * or null for an id without one, until it is bound to a different machine record.
 */
#include "workbook/text/numfmt/LocaleTags.h"

#include <algorithm>
#include <array>
#include <string>

namespace kestrow {

namespace {

// One row of the table. The id is 16 bits wide, so no id above 0xFFFF can match a row; the name is
// a static UTF-16 literal.
struct LocaleEntry {
  uint16_t id;
  const char16_t* name;
};

// Windows locale ids and the culture names they stand for, in id order.
// 0x040A (traditional sort) and 0x0C0A (modern sort) are both Spanish of
// Spain; the sort order does not matter to a rendered value.
constexpr LocaleEntry kLocales[] = {
    {0x0401, u"ar-SA"},
    {0x0402, u"bg-BG"},
    {0x0403, u"ca-ES"},
    {0x0404, u"zh-TW"},
    {0x0405, u"cs-CZ"},
    {0x0406, u"da-DK"},
    {0x0407, u"de-DE"},
    {0x0408, u"el-GR"},
    {0x0409, u"en-US"},
    {0x040A, u"es-ES"},
    {0x040B, u"fi-FI"},
    {0x040C, u"fr-FR"},
    {0x040D, u"he-IL"},
    {0x040E, u"hu-HU"},
    {0x040F, u"is-IS"},
    {0x0410, u"it-IT"},
    {0x0411, u"ja-JP"},
    {0x0412, u"ko-KR"},
    {0x0413, u"nl-NL"},
    {0x0414, u"nb-NO"},
    {0x0415, u"pl-PL"},
    {0x0416, u"pt-BR"},
    {0x0417, u"rm-CH"},
    {0x0418, u"ro-RO"},
    {0x0419, u"ru-RU"},
    {0x041A, u"hr-HR"},
    {0x041B, u"sk-SK"},
    {0x041C, u"sq-AL"},
    {0x041D, u"sv-SE"},
    {0x041E, u"th-TH"},
    {0x041F, u"tr-TR"},
    {0x0420, u"ur-PK"},
    {0x0421, u"id-ID"},
    {0x0422, u"uk-UA"},
    {0x0423, u"be-BY"},
    {0x0424, u"sl-SI"},
    {0x0425, u"et-EE"},
    {0x0426, u"lv-LV"},
    {0x0427, u"lt-LT"},
    {0x0428, u"tg-Cyrl-TJ"},
    {0x0429, u"fa-IR"},
    {0x042A, u"vi-VN"},
    {0x042B, u"hy-AM"},
    {0x042C, u"az-Latn-AZ"},
    {0x042D, u"eu-ES"},
    {0x042E, u"hsb-DE"},
    {0x042F, u"mk-MK"},
    {0x0432, u"tn-ZA"},
    {0x0434, u"xh-ZA"},
    {0x0435, u"zu-ZA"},
    {0x0436, u"af-ZA"},
    {0x0437, u"ka-GE"},
    {0x0438, u"fo-FO"},
    {0x0439, u"hi-IN"},
    {0x043A, u"mt-MT"},
    {0x043B, u"se-NO"},
    {0x043E, u"ms-MY"},
    {0x043F, u"kk-KZ"},
    {0x0440, u"ky-KG"},
    {0x0441, u"sw-KE"},
    {0x0442, u"tk-TM"},
    {0x0443, u"uz-Latn-UZ"},
    {0x0444, u"tt-RU"},
    {0x0445, u"bn-IN"},
    {0x0446, u"pa-IN"},
    {0x0447, u"gu-IN"},
    {0x0448, u"or-IN"},
    {0x0449, u"ta-IN"},
    {0x044A, u"te-IN"},
    {0x044B, u"kn-IN"},
    {0x044C, u"ml-IN"},
    {0x044D, u"as-IN"},
    {0x044E, u"mr-IN"},
    {0x044F, u"sa-IN"},
    {0x0450, u"mn-MN"},
    {0x0451, u"bo-CN"},
    {0x0452, u"cy-GB"},
    {0x0453, u"km-KH"},
    {0x0454, u"lo-LA"},
    {0x0456, u"gl-ES"},
    {0x0457, u"kok-IN"},
    {0x045A, u"syr-SY"},
    {0x045B, u"si-LK"},
    {0x045D, u"iu-Cans-CA"},
    {0x045E, u"am-ET"},
    {0x0461, u"ne-NP"},
    {0x0462, u"fy-NL"},
    {0x0463, u"ps-AF"},
    {0x0464, u"fil-PH"},
    {0x0465, u"dv-MV"},
    {0x0468, u"ha-Latn-NG"},
    {0x046A, u"yo-NG"},
    {0x046B, u"quz-BO"},
    {0x046C, u"nso-ZA"},
    {0x046D, u"ba-RU"},
    {0x046E, u"lb-LU"},
    {0x046F, u"kl-GL"},
    {0x0470, u"ig-NG"},
    {0x0478, u"ii-CN"},
    {0x047A, u"arn-CL"},
    {0x047C, u"moh-CA"},
    {0x047E, u"br-FR"},
    {0x0480, u"ug-CN"},
    {0x0481, u"mi-NZ"},
    {0x0482, u"oc-FR"},
    {0x0483, u"co-FR"},
    {0x0484, u"gsw-FR"},
    {0x0485, u"sah-RU"},
    {0x0486, u"quc-Latn-GT"},
    {0x0487, u"rw-RW"},
    {0x0488, u"wo-SN"},
    {0x048C, u"prs-AF"},
    {0x0801, u"ar-IQ"},
    {0x0804, u"zh-CN"},
    {0x0807, u"de-CH"},
    {0x0809, u"en-GB"},
    {0x080A, u"es-MX"},
    {0x080C, u"fr-BE"},
    {0x0810, u"it-CH"},
    {0x0813, u"nl-BE"},
    {0x0814, u"nn-NO"},
    {0x0816, u"pt-PT"},
    {0x081A, u"sr-Latn-CS"},
    {0x081D, u"sv-FI"},
    {0x082C, u"az-Cyrl-AZ"},
    {0x083C, u"ga-IE"},
    {0x083E, u"ms-BN"},
    {0x0843, u"uz-Cyrl-UZ"},
    {0x0845, u"bn-BD"},
    {0x0850, u"mn-Mong-CN"},
    {0x085F, u"tzm-Latn-DZ"},
    {0x086B, u"quz-EC"},
    {0x0C01, u"ar-EG"},
    {0x0C04, u"zh-HK"},
    {0x0C07, u"de-AT"},
    {0x0C09, u"en-AU"},
    {0x0C0A, u"es-ES"},
    {0x0C0C, u"fr-CA"},
    {0x0C1A, u"sr-Cyrl-CS"},
    {0x0C6B, u"quz-PE"},
    {0x1001, u"ar-LY"},
    {0x1004, u"zh-SG"},
    {0x1007, u"de-LU"},
    {0x1009, u"en-CA"},
    {0x100A, u"es-GT"},
    {0x100C, u"fr-CH"},
    {0x101A, u"hr-BA"},
    {0x1401, u"ar-DZ"},
    {0x1404, u"zh-MO"},
    {0x1407, u"de-LI"},
    {0x1409, u"en-NZ"},
    {0x140A, u"es-CR"},
    {0x140C, u"fr-LU"},
    {0x141A, u"bs-Latn-BA"},
    {0x1801, u"ar-MA"},
    {0x1809, u"en-IE"},
    {0x180A, u"es-PA"},
    {0x180C, u"fr-MC"},
    {0x1C01, u"ar-TN"},
    {0x1C09, u"en-ZA"},
    {0x1C0A, u"es-DO"},
    {0x2001, u"ar-OM"},
    {0x2009, u"en-JM"},
    {0x200A, u"es-VE"},
    {0x2401, u"ar-YE"},
    {0x2409, u"en-029"},
    {0x240A, u"es-CO"},
    {0x2801, u"ar-SY"},
    {0x2809, u"en-BZ"},
    {0x280A, u"es-PE"},
    {0x2C01, u"ar-JO"},
    {0x2C09, u"en-TT"},
    {0x2C0A, u"es-AR"},
    {0x3001, u"ar-LB"},
    {0x3009, u"en-ZW"},
    {0x300A, u"es-EC"},
    {0x3401, u"ar-KW"},
    {0x3409, u"en-PH"},
    {0x340A, u"es-CL"},
    {0x3801, u"ar-AE"},
    {0x380A, u"es-UY"},
    {0x3C01, u"ar-BH"},
    {0x3C0A, u"es-PY"},
    {0x4001, u"ar-QA"},
    {0x4009, u"en-IN"},
    {0x400A, u"es-BO"},
    {0x4409, u"en-MY"},
    {0x440A, u"es-SV"},
    {0x4809, u"en-SG"},
    {0x480A, u"es-HN"},
    {0x4C0A, u"es-NI"},
    {0x500A, u"es-PR"},
    {0x540A, u"es-US"},
};

constexpr size_t kLocaleCount = sizeof(kLocales) / sizeof(kLocales[0]);
// The count is pinned, so adding or dropping a row without updating it fails at compile time.
static_assert(kLocaleCount == 193);

// Checked at compile time: strictly ascending ids mean each id appears once and std::lower_bound
// sees a sorted range.
constexpr bool SortedById() {
  for (size_t i = 1; i < kLocaleCount; ++i)
    if (kLocales[i - 1].id >= kLocales[i].id) return false;
  return true;
}
static_assert(SortedById(), "the binary search needs the ids in order");

// The value of one hexadecimal digit of either case, or -1 for any other character, which lets
// ParseLocaleId reject the whole text.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// currency as a quoted text of a date pattern.
void QuoteCurrency(UStringView currency, UString& out) {
  // Example: the currency a"b becomes "a"\""b", two quoted pieces joined by an escaped quote,
  // which reads as the literal a"b.
  out.push_back(u'"');
  for (char16_t c : currency) {
    if (c == u'"')
      out.append(u"\"\\\"\"");  // close the quote, an escaped quote, open again
    else
      out.push_back(c);
  }
  out.push_back(u'"');
}

}  // namespace

UStringView TDzdLocaleTags::GetLocaleNameFromLCID(int32_t lcid) {
  // Rejects negative ids and ids wider than the table's 16-bit field before the search compares
  // them.
  if (lcid < 0 || lcid > 0xFFFF) return {};
  const LocaleEntry* end = kLocales + kLocaleCount;
  // Binary search for the first entry whose id is not below lcid.
  const LocaleEntry* it = std::lower_bound(kLocales, end, lcid,
                                           [](const LocaleEntry& e, int32_t id) { return e.id < id; });
  // The entry names lcid only on an exact match. A missing id lands on a larger id or on the end,
  // and both give the empty view.
  if (it == end || it->id != lcid) return {};
  return it->name;
}

FormatSettings TDzdLocaleTags::MergeLocale(const FormatSettings& machine, const FormatSettings& locale) {
  // Starts from the locale's record for its names, patterns and designators, then copies the eight
  // separator and currency fields of machine over it.
  FormatSettings merged = locale;
  merged.CurrencyString = machine.CurrencyString;
  merged.CurrencyFormat = machine.CurrencyFormat;
  merged.CurrencyDecimals = machine.CurrencyDecimals;
  merged.NegCurrFormat = machine.NegCurrFormat;
  merged.DateSeparator = machine.DateSeparator;
  merged.TimeSeparator = machine.TimeSeparator;
  merged.ThousandSeparator = machine.ThousandSeparator;
  merged.DecimalSeparator = machine.DecimalSeparator;
  return merged;
}

bool TDzdLocaleTags::ApplyLocaleId(TWorkingFormatSettings& settings, int32_t lcid) {
  UStringView name = GetLocaleNameFromLCID(lcid);
  if (name.empty()) return false;
  FormatSettings locale;
  if (!FormatSettings::TryFromLocale(ToUtf8(name), locale)) return false;
  // Reached only when both the name and the locale data exist, so a false return leaves settings
  // as they were. The merge keeps the separators that settings already carries.
  settings.Replace(MergeLocale(settings.Get(), locale));
  return true;
}

void TDzdLocaleTags::TakeTag(const TFormatBlock& tag, TWorkingFormatSettings& settings, UString& pattern,
                             TTaggedLocaleCache* locales) {
  // A tag without "]" takes the rest of the section, its currency text
  // written when a "-" ended it.
  if (!tag.Currency.empty()) QuoteCurrency(tag.Currency, pattern);
  // Without a cache the machine pointer is null as well, so TakeLocale builds the locale for this
  // tag alone.
  if (tag.HasId) TakeLocale(tag.LocaleId, settings, locales, locales ? locales->Machine() : nullptr);
}

void TDzdLocaleTags::TakeLocale(UStringView idText, TWorkingFormatSettings& settings, TTaggedLocaleCache* locales,
                                const FormatSettings* machine) {
  if (locales && machine) {
    // The merge keeps the separators and currency settings of the record it
    // starts from, which are the machine's: the cached record is the same.
    int32_t lcid = 0;
    // A malformed id text leaves settings untouched.
    if (!ParseLocaleId(idText, lcid)) return;
    // A null record, for an id outside the table or without locale data, also leaves settings as
    // they are.
    if (const FormatSettings* tagged = locales->Get(lcid, *machine)) settings.Use(*tagged);
    return;
  }
  ApplyLocaleTag(settings, idText);
}

bool TDzdLocaleTags::ParseLocaleId(UStringView idText, int32_t& lcid) {
  // Only the last four digits name the language; the bytes above them
  // (calendar, number system) are not ours to honour.
  if (idText.size() > 4) idText = idText.substr(idText.size() - 4);
  // Empty text passes with id 0. The table holds no such id, so the later lookup fails rather than
  // this parse.
  int32_t id = 0;
  for (char16_t c : idText) {
    int digit = HexDigit(c);
    if (digit < 0) return false;
    // Example: "1010409" is cut to "0409", and the digits give 0, 4, 64, then 64*16+9 = 1033. At
    // most four digits keep the id within 0xFFFF.
    id = id * 16 + digit;
  }
  lcid = id;
  return true;
}

bool TTaggedLocaleCache::Bind(const FormatSettings& machine) {
  // Compares addresses only: the same record object leaves the cache as it is.
  if (FMachine == &machine) return false;
  // Clearing the entries destroys every record handed out so far. FRecords, FLastId and FLast are
  // therefore reset with them, and Generation moves on so holders can tell.
  FEntries.clear();
  FRecords.clear();
  ++FGeneration;
  FMachine = &machine;
  FLastId = -1;
  FLast = nullptr;
  return true;
}

// Binds first, so a new machine record empties the cache before the lookup, and every record
// returned was merged over machine.
const FormatSettings* TTaggedLocaleCache::Get(int32_t lcid, const FormatSettings& machine) {
  Bind(machine);
  // A repeat of the previous id answers from FLast. The starting pair, -1 and null, answers -1
  // with null, as a lookup would.
  if (lcid == FLastId) return FLast;
  auto it = FEntries.find(lcid);
  // A miss is looked up once and then stored, null entries included, so an unknown id is not tried
  // again.
  if (it == FEntries.end()) {
    std::unique_ptr<const FormatSettings> entry;
    const UStringView name = TDzdLocaleTags::GetLocaleNameFromLCID(lcid);
    FormatSettings locale;
    if (!name.empty()) {
      // FBuilt counts each attempt for an id with a name, including attempts whose locale data
      // turns out to be missing.
      ++FBuilt;
      if (FormatSettings::TryFromLocale(ToUtf8(name), locale))
        entry = std::make_unique<const FormatSettings>(TDzdLocaleTags::MergeLocale(machine, locale));
      // Only real records enter FRecords. The unique_ptr keeps the record's address fixed when it
      // moves into FEntries, so the key stays valid.
      if (entry) FRecords.emplace(entry.get(), lcid);
    }
    it = FEntries.emplace(lcid, std::move(entry)).first;
  }
  FLastId = lcid;
  FLast = it->second.get();
  return FLast;
}

// Identity lookup by address, so an equal record held elsewhere does not count.
bool TTaggedLocaleCache::Holds(const FormatSettings* settings) const { return FRecords.count(settings) > 0; }

int32_t TTaggedLocaleCache::IdOf(const FormatSettings* settings) const {
  const auto it = FRecords.find(settings);
  return it == FRecords.end() ? -1 : it->second;
}

bool TDzdLocaleTags::ApplyLocaleTag(TWorkingFormatSettings& settings, UStringView idText) {
  int32_t id = 0;
  // Short-circuits, so ApplyLocaleId runs only for a parsed id.
  return ParseLocaleId(idText, id) && ApplyLocaleId(settings, id);
}

}  // namespace kestrow
