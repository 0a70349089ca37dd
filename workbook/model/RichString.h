// Strings with formatting runs: the plain text plus, for stretches of it,
// the font they are shown in. Shared strings and rich-string cells are read
// into these; the export only ever writes the plain text, so runs matter
// when strings are read, compared and combined.
#pragma once

#include "platform/UString.h"
#include "workbook/core/Strings.h"
#include "workbook/model/Fonts.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrow {

// From FirstChar (0-based) on, until the next run or the end of the text,
// the text uses Font.
struct TRTFRun {
  int32_t FirstChar = 0;
  TDzdFont Font;

  TRTFRun() = default;
  TRTFRun(int32_t firstChar, TDzdFont font) : FirstChar(firstChar), Font(std::move(font)) {}
  static TRTFRun Create() { return {}; }
  static TRTFRun Create(int32_t firstChar, TDzdFont font) { return {firstChar, std::move(font)}; }
  friend bool operator==(const TRTFRun&, const TRTFRun&) = default;

  // Runs from BIFF8 run bytes: 4 bytes a run (first character, then font
  // index, both unsigned 16-bit little-endian), a remainder ignored, fonts
  // answered by the source (no source: null fonts). File order is kept.
  static std::vector<TRTFRun> ToRTFRunArray(const uint8_t* data, size_t size, const IFontSource* fonts);
  static std::vector<TRTFRun> ToRTFRunArray(const TBytes& runBytes, const IFontSource* fonts) {
    return ToRTFRunArray(runBytes.data(), runBytes.size(), fonts);
  }

  // The reverse, for writing: runs sorted by FirstChar, of runs with the
  // same FirstChar only the last kept, each font turned into an index by
  // addFont. byteCount is the size of the result.
  using TAddFont = std::function<int32_t(const TDzdFont&)>;
  static TBytes ToRawByteArray(const TAddFont& addFont, const std::vector<TRTFRun>& runs, int32_t& byteCount);
};

// Orders runs by FirstChar. Holds no state.
struct RTFFirstCharComparer {
  static int Compare(const TRTFRun& a, const TRTFRun& b) {
    return a.FirstChar < b.FirstChar ? -1 : (a.FirstChar > b.FirstChar ? 1 : 0);
  }
  bool operator()(const TRTFRun& a, const TRTFRun& b) const { return a.FirstChar < b.FirstChar; }
};

using TRTFRunList = std::vector<TRTFRun>;
using TRTFRunArray = std::shared_ptr<const TRTFRunList>;

// Text plus runs in the order given (expected ascending by FirstChar).
//
// The run array is immutable and shared: copying a rich string copies the
// text and one pointer, so cell values that hold one stay cheap to copy.
// Nothing changes a run array in place.
class TRichString {
 public:
  TRichString() = default;
  TRichString(UString text) : FValue(std::move(text)) {}
  TRichString(const char16_t* text) : FValue(text) {}
  // A copy of the runs.
  TRichString(UString text, TRTFRunList runs);
  // A copy of the runs of a list; none without a list.
  TRichString(UString text, const TRTFRunList* runList);
  // Runs decoded from BIFF8 run bytes (see TRTFRun::ToRTFRunArray).
  TRichString(UString text, const TBytes& runBytes, const IFontSource* fonts);
  TRichString(UString text, const uint8_t* runBytes, size_t runByteCount, const IFontSource* fonts);
  // The part text of source that begins at the 0-based position start: the
  // run in force at start (moved to 0) and the runs inside the part (moved
  // down by start).
  TRichString(UString text, const TRichString& source, int32_t start);

  static TRichString Create() { return {}; }
  static TRichString Create(UString text) { return TRichString(std::move(text)); }
  static TRichString Create(UString text, TRTFRunList runs) { return TRichString(std::move(text), std::move(runs)); }
  static TRichString Create(UString text, const TRTFRunList* runList) { return TRichString(std::move(text), runList); }
  static TRichString Create(UString text, const TBytes& runBytes, const IFontSource* fonts) {
    return TRichString(std::move(text), runBytes, fonts);
  }
  static TRichString Create(UString text, const TRichString& source, int32_t start) {
    return TRichString(std::move(text), source, start);
  }
  // Shares the given run array instead of copying it.
  static TRichString CreateWithoutCopy(UString text, TRTFRunArray runs);

  const UString& Value() const { return FValue; }
  // The text taken out of a rich string that is not needed any more.
  UString TakeValue() && { return std::move(FValue); }
  const UString& ToString() const { return FValue; }
  int32_t Length() const { return static_cast<int32_t>(FValue.size()); }
  int32_t RTFRunCount() const { return FRuns ? static_cast<int32_t>(FRuns->size()) : 0; }
  // A copy of run index; EArgumentOutOfRangeException outside 0..count-1.
  TRTFRun RTFRun(int32_t index) const;
  // The runs themselves (shared, not copied).
  const TRTFRunList& GetRuns() const;
  const TRTFRunArray& SharedRuns() const { return FRuns; }

  bool IsEmpty() const { return FValue.empty() && RTFRunCount() == 0; }
  void Clear() {
    FValue.clear();
    FRuns.reset();
  }
  // Same text, runs in an array of its own.
  TRichString Clone() const;

  // Same text (exact) and the same runs in the same order.
  bool Equals(const TRichString& other) const;
  friend bool operator==(const TRichString& a, const TRichString& b) { return a.Equals(b); }

  // Concatenation; the second operand's runs move up by the first's length.
  // An empty first text gives the second operand, an empty second text the
  // first.
  friend TRichString operator+(const TRichString& a, const TRichString& b);

  // Every occurrence of oldText replaced, the runs kept on the characters
  // they were on. Without ignoreCase the search is case-sensitive.
  TRichString Replace(UStringView oldText, UStringView newText) const { return Replace(oldText, newText, false); }
  TRichString Replace(UStringView oldText, UStringView newText, bool ignoreCase) const;

 private:
  UString FValue;
  TRTFRunArray FRuns;  // null when there are none
};

}  // namespace kestrow
