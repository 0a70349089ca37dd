#include "workbook/model/RichString.h"

#include "workbook/core/RuntimeErrors.h"

#include <algorithm>

namespace kestrow {

namespace {

TRTFRunArray Share(TRTFRunList runs) {
  if (runs.empty()) return nullptr;
  return std::make_shared<const TRTFRunList>(std::move(runs));
}

const TRTFRunList& NoRuns() {
  static const TRTFRunList none;
  return none;
}

// Adds a run to runs built in ascending order: a run at the same position
// as the last one replaces it, one behind it is dropped.
void AddRun(TRTFRunList& runs, TRTFRun run) {
  if (!runs.empty() && runs.back().FirstChar == run.FirstChar) {
    runs.back() = std::move(run);
  } else if (runs.empty() || runs.back().FirstChar < run.FirstChar) {
    runs.push_back(std::move(run));
  }
}

}  // namespace

// ---- TRTFRun ----

std::vector<TRTFRun> TRTFRun::ToRTFRunArray(const uint8_t* data, size_t size, const IFontSource* fonts) {
  std::vector<TRTFRun> runs;
  if (data == nullptr) return runs;
  size_t count = size / 4;
  runs.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = data + 4 * i;
    int32_t firstChar = p[0] | (p[1] << 8);
    int32_t fontIndex = p[2] | (p[3] << 8);
    runs.emplace_back(firstChar, fonts ? fonts->GetFont(fontIndex) : TDzdFont::Null());
  }
  return runs;
}

TBytes TRTFRun::ToRawByteArray(const TAddFont& addFont, const std::vector<TRTFRun>& runs, int32_t& byteCount) {
  std::vector<TRTFRun> sorted = runs;
  std::stable_sort(sorted.begin(), sorted.end(), RTFFirstCharComparer());
  std::vector<TRTFRun> kept;
  for (TRTFRun& r : sorted) {
    if (!kept.empty() && kept.back().FirstChar == r.FirstChar) kept.back() = std::move(r);
    else kept.push_back(std::move(r));
  }
  TBytes bytes;
  bytes.reserve(kept.size() * 4);
  for (const TRTFRun& r : kept) {
    int32_t font = addFont ? addFont(r.Font) : 0;
    bytes.push_back(static_cast<uint8_t>(r.FirstChar));
    bytes.push_back(static_cast<uint8_t>(r.FirstChar >> 8));
    bytes.push_back(static_cast<uint8_t>(font));
    bytes.push_back(static_cast<uint8_t>(font >> 8));
  }
  byteCount = static_cast<int32_t>(bytes.size());
  return bytes;
}

// ---- TRichString ----

TRichString::TRichString(UString text, TRTFRunList runs) : FValue(std::move(text)), FRuns(Share(std::move(runs))) {}

TRichString::TRichString(UString text, const TRTFRunList* runList)
    : FValue(std::move(text)), FRuns(runList ? Share(*runList) : nullptr) {}

TRichString::TRichString(UString text, const TBytes& runBytes, const IFontSource* fonts)
    : TRichString(std::move(text), runBytes.data(), runBytes.size(), fonts) {}

TRichString::TRichString(UString text, const uint8_t* runBytes, size_t runByteCount, const IFontSource* fonts)
    : FValue(std::move(text)), FRuns(Share(TRTFRun::ToRTFRunArray(runBytes, runByteCount, fonts))) {}

TRichString::TRichString(UString text, const TRichString& source, int32_t start) : FValue(std::move(text)) {
  const TRTFRunList& runs = source.GetRuns();
  if (runs.empty()) return;
  const int64_t end = static_cast<int64_t>(start) + static_cast<int64_t>(FValue.size());
  const TRTFRun* inForce = nullptr;
  for (const TRTFRun& r : runs) {
    if (r.FirstChar <= start && (inForce == nullptr || r.FirstChar > inForce->FirstChar)) inForce = &r;
  }
  TRTFRunList part;
  if (inForce != nullptr && inForce->FirstChar < start) part.emplace_back(0, inForce->Font);
  for (const TRTFRun& r : runs) {
    if (r.FirstChar >= start && r.FirstChar < end) part.emplace_back(r.FirstChar - start, r.Font);
  }
  FRuns = Share(std::move(part));
}

TRichString TRichString::CreateWithoutCopy(UString text, TRTFRunArray runs) {
  TRichString s(std::move(text));
  if (runs && !runs->empty()) s.FRuns = std::move(runs);
  return s;
}

TRTFRun TRichString::RTFRun(int32_t index) const {
  if (index < 0 || index >= RTFRunCount()) throw EArgumentOutOfRangeException();
  return (*FRuns)[static_cast<size_t>(index)];
}

const TRTFRunList& TRichString::GetRuns() const { return FRuns ? *FRuns : NoRuns(); }

TRichString TRichString::Clone() const { return TRichString(FValue, GetRuns()); }

bool TRichString::Equals(const TRichString& other) const {
  return FValue == other.FValue && (FRuns == other.FRuns || GetRuns() == other.GetRuns());
}

TRichString operator+(const TRichString& a, const TRichString& b) {
  if (a.FValue.empty()) return b;
  if (b.FValue.empty()) return a;
  TRichString sum(a.FValue + b.FValue);
  if (b.RTFRunCount() == 0) {
    sum.FRuns = a.FRuns;
    return sum;
  }
  TRTFRunList runs = a.GetRuns();
  runs.reserve(runs.size() + b.GetRuns().size());
  for (const TRTFRun& r : b.GetRuns()) runs.emplace_back(r.FirstChar + a.Length(), r.Font);
  sum.FRuns = Share(std::move(runs));
  return sum;
}

TRichString TRichString::Replace(UStringView oldText, UStringView newText, bool ignoreCase) const {
  if (FValue.empty()) return {};
  if (oldText.empty()) return *this;
  // The search looks at upper-cased copies of the same length; what is
  // copied always comes from the text itself.
  UString foldedText, foldedOld;
  UStringView searched = FValue;
  UStringView sought = oldText;
  if (ignoreCase) {
    foldedText = ToUpper(FValue, 1);
    foldedOld = ToUpper(oldText, 1);
    searched = foldedText;
    sought = foldedOld;
  }
  const TRTFRunList& runs = GetRuns();
  const int64_t growthPerHit = static_cast<int64_t>(newText.size()) - static_cast<int64_t>(oldText.size());
  UString text;
  TRTFRunList result;
  size_t runIndex = 0;
  int64_t growth = 0;
  size_t p = 0;
  // Copies the runs up to position limit that start at or after p.
  auto copyRuns = [&](int64_t limit) {
    while (runIndex < runs.size() && runs[runIndex].FirstChar <= limit) {
      const TRTFRun& r = runs[runIndex++];
      if (r.FirstChar >= static_cast<int64_t>(p))
        AddRun(result, TRTFRun(static_cast<int32_t>(r.FirstChar + growth), r.Font));
    }
  };
  for (size_t q = searched.find(sought, p); q != UStringView::npos; q = searched.find(sought, p)) {
    text.append(FValue, p, q - p);
    text.append(newText);
    copyRuns(static_cast<int64_t>(q));
    growth += growthPerHit;
    p = q + sought.size();
  }
  text.append(FValue, p);
  copyRuns(INT64_MAX);
  return TRichString(std::move(text), std::move(result));
}

}  // namespace kestrow
