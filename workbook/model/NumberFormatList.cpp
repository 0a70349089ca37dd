#include "workbook/model/NumberFormatList.h"

#include <array>
#include <limits>

namespace kestrow {

namespace {

// Built-in formats 0..49 as the published file-format tables list them for
// every language. Ids they leave to the file (currency and accounting
// formats, the locale-dependent 23..36) have no text here. Where the two
// tables differ, the record-stream one is used: id 14 as "m/d/yy" like its
// neighbour 22, and id 47 with its colon.
constexpr std::array<const char16_t*, 50> kBuiltIn = {
    u"General",                   // 0
    u"0",                         // 1
    u"0.00",                      // 2
    u"#,##0",                     // 3
    u"#,##0.00",                  // 4
    u"", u"", u"", u"",           // 5..8
    u"0%",                        // 9
    u"0.00%",                     // 10
    u"0.00E+00",                  // 11
    u"# ?/?",                     // 12
    u"# ?\?/?\?",                 // 13
    u"m/d/yy",                    // 14
    u"d-mmm-yy",                  // 15
    u"d-mmm",                     // 16
    u"mmm-yy",                    // 17
    u"h:mm AM/PM",                // 18
    u"h:mm:ss AM/PM",             // 19
    u"h:mm",                      // 20
    u"h:mm:ss",                   // 21
    u"m/d/yy h:mm",               // 22
    u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",  // 23..36
    u"#,##0 ;(#,##0)",            // 37
    u"#,##0 ;[Red](#,##0)",       // 38
    u"#,##0.00;(#,##0.00)",       // 39
    u"#,##0.00;[Red](#,##0.00)",  // 40
    u"", u"", u"", u"",           // 41..44
    u"mm:ss",                     // 45
    u"[h]:mm:ss",                 // 46
    u"mm:ss.0",                   // 47
    u"##0.0E+0",                  // 48
    u"@",                         // 49
};

}  // namespace

UString TFormatRecordList::BuiltInFormat(int32_t id) {
  if (id < 0 || id >= static_cast<int32_t>(kBuiltIn.size())) return UString();
  return UString(kBuiltIn[static_cast<size_t>(id)]);
}

// Pocket Excel numbers its formats like the built-in ones; an id without a
// built-in text shows as General.
UString TFormatRecordList::FormatFromPxl(int32_t pxlId) { return BuiltInFormat(pxlId); }

UString TFormatRecordList::Format(int32_t id) const {
  auto it = FById.find(id);
  return it != FById.end() ? it->second : BuiltInFormat(id);
}

void TFormatRecordList::SetFormat(int32_t id, const UString& text) {
  auto it = FById.find(id);
  if (it != FById.end()) {
    auto old = FByText.find(it->second);
    old->second.erase(id);
    if (old->second.empty()) FByText.erase(old);
    it->second = text;
  } else {
    FById.emplace(id, text);
  }
  FByText[text].insert(id);
  if (id >= FNextId && id < std::numeric_limits<int32_t>::max()) FNextId = id + 1;
}

int32_t TFormatRecordList::AddFormat(const UString& text) {
  auto held = FByText.find(text);
  if (held != FByText.end()) return *held->second.begin();
  if (text.empty()) return 0;
  for (int32_t id = 0; id < static_cast<int32_t>(kBuiltIn.size()); ++id)
    if (text == kBuiltIn[static_cast<size_t>(id)] && !Contains(id)) return id;
  const int32_t id = NewId();
  SetFormat(id, text);
  return id;
}

int32_t TFormatRecordList::NewId() {
  if (!Contains(FNextId)) return FNextId;
  // Only a file that used the highest id gets here: take the first free one.
  int32_t id = kFirstCustomId;
  for (const auto& entry : FById) {
    if (entry.first < id) continue;
    if (entry.first != id) break;
    ++id;
  }
  return id;
}

void TFormatRecordList::Clear() {
  FById.clear();
  FByText.clear();
  FNextId = kFirstCustomId;
}

}  // namespace kestrow
