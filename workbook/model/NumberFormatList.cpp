#include "workbook/model/NumberFormatList.h"

#include "workbook/core/FormatSettings.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kestrow {

namespace {

constexpr int32_t kRegionalDateId = 14;
constexpr int32_t kRegionalDateTimeId = 22;

// Built-in formats 0..49; ids 14 and 22 come from the locale. The empty text
// is General.
constexpr std::array<const char16_t*, 50> kBuiltIn = {
    u"",                               // 0 General
    u"0",                              // 1
    u"0.00",                           // 2
    u"#,##0",                          // 3
    u"#,##0.00",                       // 4
    u"", u"", u"", u"",                // 5..8
    u"0%",                             // 9
    u"0.00%",                          // 10
    u"0.00E+00",                       // 11
    uR"(# ?/?)",                       // 12
    uR"(# ??/??)",                     // 13
    u"",                               // 14 regional date
    u"d-mmm-yy",                       // 15
    u"d-mmm",                          // 16
    u"mmm-yy",                         // 17
    u"h:mm AM/PM",                     // 18
    u"h:mm:ss AM/PM",                  // 19
    u"h:mm",                           // 20
    u"h:mm:ss",                        // 21
    u"",                               // 22 regional date and time
    u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",  // 23..36
    u"#,##0 _$;-#,##0 _$",             // 37
    u"#,##0 _$;[Red]-#,##0 _$",        // 38
    u"#,##0.00 _$;-#,##0.00 _$",       // 39
    u"#,##0.00 _$;[Red]-#,##0.00 _$",  // 40
    u"", u"", u"", u"",                // 41..44
    u"mm:ss",                          // 45
    u"[h]:mm:ss",                      // 46
    u"mm:ss.0",                        // 47
    u"##0.0E+0",                       // 48
    u"@",                              // 49
};

// Pocket Excel's own numbering; ids not listed are General.
struct PxlFormat {
  int32_t Id;
  const char16_t* Text;
};
constexpr PxlFormat kPxl[] = {
    {1, uR"(0.00)"},
    {2, uR"(0.00_);(0.00))"},
    {3, uR"(#,##0.00)"},
    {4, uR"(#,##0.00_);(#,##0.00))"},
    {5, uR"(#,##0)"},
    {6, uR"(#,##0_);(#,##0))"},
    {7, uR"(0)"},
    {8, uR"(0);(0))"},
    {9, uR"($#,##0.00)"},
    {10, uR"($#,##0.00_);($#,##0.00))"},
    {11, uR"($#,##0)"},
    {12, uR"($#,##0_);($#,##0))"},
    {13, uR"(_($* #,##0.00_);_($* (#,##0.00);_($* "-"??_);_(@_))"},
    {14, uR"(_(* #,##0.00_);_(* (#,##0.00);_(* "-"??_);_(@_))"},
    {15, uR"(_($* #,##0_);_($* (#,##0);_($* "-"_);_(@_))"},
    {16, uR"(_(* #,##0_);_(* (#,##0);_(* "-"_);_(@_))"},
    {17, uR"(m/d)"},
    {18, uR"(m/d/yy)"},
    {19, uR"(mm/dd/yy)"},
    {20, uR"(d-mmm)"},
    {21, uR"(d-mmm-yy)"},
    {22, uR"(dd-mmm-yy)"},
    {23, uR"(mmm-yy)"},
    {24, uR"(mmmm-yy)"},
    {25, uR"(mmmm d\, yyyy)"},
    {26, uR"(m/d/yy h:mm AM/PM)"},
    {27, uR"(m/d/yy h:mm)"},
    {28, uR"(h:mm AM/PM)"},
    {29, uR"(h:mm)"},
    {30, uR"(h:mm:ss AM/PM)"},
    {31, uR"(h:mm:ss)"},
    {32, uR"(0.00%)"},
    {33, uR"(0%)"},
    {34, uR"(?/?)"},
    {35, uR"(# ??/??)"},
    {36, uR"(# ???/???)"},
    {37, uR"(0.00E+00)"},
    {38, uR"(0.E+00)"},
    {39, uR"(@)"},
    {40, uR"(mm:ss.0)"},
    {41, uR"([hh]:mm:ss)"},
    {50, uR"(yyyy/m/d)"},
    {51, uR"(yyyy/m/d h:mm AM/PM)"},
    {52, uR"(yy-mm-dd)"},
    {53, uR"(d\.m)"},
    {54, uR"(d\.m\.yy)"},
    {58, uR"(d\. mmm)"},
    {59, uR"(d\. mmm yy)"},
    {60, uR"(mmmm yy)"},
    {61, uR"(d\. mmmm yyyy)"},
    {62, uR"(d\.m\.yy h:mm AM/PM)"},
    {63, uR"(d\.m\.yy h:mm)"},
    {64, uR"(dd mm yy)"},
    {65, uR"(d/m)"},
    {66, uR"(d/m/yy)"},
    {67, uR"(dd/mm/yy)"},
    {68, uR"(d mmmm yyyy)"},
    {69, uR"(d/m/yy h:mm AM/PM)"},
    {70, uR"(d/m/yy h:mm)"},
    {71, uR"(d \d\e mmmm \d\e yyyy)"},
    {155, uR"(mmmm)"},
    {156, uR"(m/d/yyyy)"},
    {157, uR"(m/d/yyyy h:mm AM/PM)"},
};

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
bool IsDateLetter(char16_t c) {
  c = LowerAscii(c);
  return c == u'd' || c == u'm' || c == u'y';
}

// The character after the first run of date letters, written so that a
// number format takes it literally.
UString DateSeparatorOf(UStringView pattern) {
  size_t i = 0;
  while (i < pattern.size() && !IsDateLetter(pattern[i])) ++i;
  while (i < pattern.size() && IsDateLetter(pattern[i])) ++i;
  if (i >= pattern.size() || pattern[i] == u'/') return u"/";
  return UString{u'\\', pattern[i]};
}

size_t FirstHour(UStringView pattern) {
  for (size_t i = 0; i < pattern.size(); ++i)
    if (LowerAscii(pattern[i]) == u'h') return i;
  return UStringView::npos;
}

bool DoubleDigitHour(UStringView pattern) {
  const size_t h = FirstHour(pattern);
  if (h == UStringView::npos) return true;
  if (h + 1 == pattern.size()) return false;
  return LowerAscii(pattern[h + 1]) == u'h';
}

UString TimeSeparatorOf(UStringView pattern) {
  size_t i = FirstHour(pattern);
  if (i == UStringView::npos) return UString();
  while (i < pattern.size() && LowerAscii(pattern[i]) == u'h') ++i;
  if (i >= pattern.size()) return UString();
  const char16_t c = pattern[i];
  switch (LowerAscii(c)) {
    case u'h':
    case u'm':
    case u's':
    case u't':
      return UString();
    case u':':
      return u":";
    default:
      return UString{u'\\', c};
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TFormatRecord

TRecordPtr<TFormatRecord> TFormatRecord::Create(UStringView formatString, int64_t id, bool recover,
                                                const UString& fileName) {
  if (formatString.size() > kMaxFormatLength) {
    if (!recover) XlsMessages::ThrowException(XlsErr::FormatStringTooLong, {UString(formatString)});
    if (TDazaDudTrace::Get_HasListeners())
      TDazaDudTrace::Write(std::make_unique<TRecoveryInvalidFormat>(UString(formatString), fileName));
  }
  if (id < 0 || id > kMaxFormatId) XlsMessages::ThrowException(XlsErr::TooManyNumberFormats);
  return TRecordPtr<TFormatRecord>(new TFormatRecord(id, UString(formatString)));
}

TRecordPtr<TFormatRecord> TFormatRecord::CreateUnchecked(int64_t id, UString formatString) {
  return TRecordPtr<TFormatRecord>(new TFormatRecord(id, std::move(formatString)));
}

uint32_t TFormatRecord::GetHashCode() const {
  return DazaDudHash(FFormatString) * 31u + static_cast<uint32_t>(FFormatId ^ (FFormatId >> 32));
}

TBaseRecord* TFormatRecord::DoCopyTo(TSheetInfo*) const { return new TFormatRecord(FFormatId, FFormatString); }
TBaseRecord* TFormatRecord::MemberwiseClone() const { return new TFormatRecord(FFormatId, FFormatString); }

int64_t TFormatRecord::TotalSizeNoHeaders() const {
  bool wide = false;
  for (char16_t c : FFormatString) wide = wide || c > 0xFF;
  return 2 + 2 + 1 + static_cast<int64_t>(FFormatString.size()) * (wide ? 2 : 1);
}

TRecoveryInvalidFormat::TRecoveryInvalidFormat(UString formatString, UString fileName)
    : TDazaDudErrorInfo(DazaDudError::NumberFormatTooLong, XlsMessages::GetString(XlsErr::InvalidFileFormat)),
      FormatString(std::move(formatString)),
      FileName(std::move(fileName)) {}

// ---------------------------------------------------------------------------
// Built-in texts

UString TFormatRecordList::RegionalDateString(const FormatSettings& settings) {
  const UStringView pattern = settings.ShortDateFormat;
  const UString sep = DateSeparatorOf(pattern);
  int years = 0, months = 0, days = 0;
  char16_t first = 0;
  for (char16_t c : pattern) {
    const char16_t l = LowerAscii(c);
    if (l == u'y') ++years;
    else if (l == u'm') ++months;
    else if (l == u'd') ++days;
    else continue;
    if (first == 0) first = l;
  }
  const UString y = years >= 4 ? u"yyyy" : u"yy";
  const UString m = months >= 2 ? u"mm" : u"m";
  const UString d = days >= 2 ? u"dd" : u"d";
  switch (first) {
    case u'd':
      return d + sep + m + sep + y;
    case u'm':
      return m + sep + d + sep + y;
    case u'y':
      return y + sep + m + sep + d;
    default:
      return u"mm/dd/yyyy";
  }
}

UString TFormatRecordList::RegionalDateTimeString(const FormatSettings& settings) {
  const UStringView time = settings.LongTimeFormat;
  return RegionalDateString(settings) + u" " + (DoubleDigitHour(time) ? u"hh" : u"h") + TimeSeparatorOf(time) +
         u"mm";
}

UString TFormatRecordList::XlsBuiltInFormats(int32_t id, const FormatSettings& settings) {
  if (id < 0 || id > kLastBuiltInId) return UString();
  if (id == kRegionalDateId) return RegionalDateString(settings);
  if (id == kRegionalDateTimeId) return RegionalDateTimeString(settings);
  return UString(kBuiltIn[static_cast<size_t>(id)]);
}

UString TFormatRecordList::XlsBuiltInFormats(int32_t id) {
  return XlsBuiltInFormats(id, TDazaDudFormatSettings::Current().Format());
}

UString TFormatRecordList::PxlBuiltInFormat(int32_t pxlId) {
  for (const PxlFormat& f : kPxl)
    if (f.Id == pxlId) return UString(f.Text);
  return UString();
}

// ---------------------------------------------------------------------------
// The list

const TFormatRecord* TFormatRecordList::Get(int64_t id) const {
  const TFormatRecord* const* found = FById.Find(id);
  return found ? *found : nullptr;
}

UString TFormatRecordList::Format(int64_t id, const FormatSettings& settings) const {
  // A workbook's own format wins over the built-in one of the same id.
  if (const TFormatRecord* r = Get(id)) return r->FormatString();
  if (id < 0 || id > kLastBuiltInId) return UString();
  return XlsBuiltInFormats(static_cast<int32_t>(id), settings);
}

UString TFormatRecordList::Format(int64_t id) const {
  if (const TFormatRecord* r = Get(id)) return r->FormatString();
  if (id < 0 || id > kLastBuiltInId) return UString();
  return XlsBuiltInFormats(static_cast<int32_t>(id));
}

UString TFormatRecordList::FormatFromPxl(int32_t pxlId) const {
  if (const TFormatRecord* r = Get(pxlId)) return r->FormatString();
  return PxlBuiltInFormat(pxlId);
}

void TFormatRecordList::SetBucket(TRecordPtr<TFormatRecord> record) {
  if (!record) return;
  const int64_t id = record->Id();
  if (FRecords.empty() || id < FLowestId) FLowestId = id;
  auto& slot = FRecords[id];
  // A key is a view of the text of the record its id names, so a text is
  // held once however long it is; a record's text never changes.
  if (slot) {
    FTextChars -= static_cast<int64_t>(slot->FormatString().size());
    auto old = FStringMap.find(UStringView(slot->FormatString()));
    if (old != FStringMap.end() && old->second == id) FStringMap.erase(old);
  }
  const UStringView text(record->FormatString());
  if (auto held = FStringMap.find(text); held != FStringMap.end()) FStringMap.erase(held);
  FStringMap.emplace(text, id);
  FById[id] = record.get();
  FTextChars += static_cast<int64_t>(text.size());
  slot = std::move(record);  // releases the record that was there
}

void TFormatRecordList::SetFormat(int64_t id, UStringView text) {
  SetBucket(TFormatRecord::Create(text, id, false, UString()));
}

int32_t TFormatRecordList::AddFormat(const UString& text) {
  auto held = FStringMap.find(UStringView(text));
  if (held != FStringMap.end() && held->second <= std::numeric_limits<int32_t>::max())
    return static_cast<int32_t>(held->second);
  const auto& builtIn = Get_BuiltInDictionary();
  auto b = builtIn.find(UStringView(text));
  if (b != builtIn.end()) return b->second;
  const int64_t next = std::max<int64_t>(kFirstCustomId, Length());
  // Past the 32-bit range the numbering has run out: Create refuses id -1.
  const int32_t id = next > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(next);
  SetBucket(TFormatRecord::Create(text, id, false, UString()));
  return id;
}

const TTextMap<int32_t>& TFormatRecordList::Get_BuiltInDictionary() {
  if (!FBuiltInMap) {
    auto map = std::make_unique<TTextMap<int32_t>>();
    const FormatSettings& settings = TDazaDudFormatSettings::Current().Format();
    // From the top down, so a text that several ids share keeps the lowest.
    for (int32_t id = kLastBuiltInId; id >= 0; --id) (*map)[XlsBuiltInFormats(id, settings)] = id;
    FBuiltInMap = std::move(map);
  }
  return *FBuiltInMap;
}

void TFormatRecordList::Clear() {
  FRecords.clear();
  FById.clear();
  FStringMap.clear();
  FLowestId = 0;
  FTextChars = 0;
}

}  // namespace kestrow
