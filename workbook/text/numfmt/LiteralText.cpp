/*
 * Builds and reads a TLiteralText: ranges pointing into the format section (kSection runs, kMarks
 * rows of padding marks) or into the text's own characters (kOwn, kOwnMarks). Each Append method
 * extends the last range when FJoin allows and the new part follows on directly, and otherwise
 * opens a new range at the text's end. Before a new range opens, Settle turns a finished section
 * run shorter than kShortestRange into own characters; Break and Finish clear FJoin. TReader maps
 * text positions back to ranges, moving forward from the range it last read, and AppendRanges
 * writes characters out, recording each padding mark's character in a TAdaptativeFormats.
 */
#include "workbook/text/numfmt/LiteralText.h"

#include "workbook/text/numfmt/FormatTokens.h"

#include <algorithm>

namespace kestrow {

size_t TLiteralText::MarkWidth(UStringView section, size_t at) {
  return at < section.size() ? ReadFormatToken(section, at).Text.size() : 0;
}

// At is the text's current length, so ranges stay sorted by At, which Seek's search relies on. Cut
// marks a range that starts a piece, the first one included; FJoin is then set so the appends that
// follow may extend this range.
TLiteralText::TRange& TLiteralText::Open(TKind kind, uint32_t from) {
  // Most texts hold a few ranges.
  if (FRanges.capacity() == 0) FRanges.reserve(4);
  const auto at = static_cast<uint32_t>(Length());
  TRange& range = FRanges.emplace_back();
  range.At = at;
  range.From = from;
  range.Kind = kind;
  range.Cut = FJoin ? 0 : 1;
  FJoin = true;
  return range;
}

void TLiteralText::Settle(UStringView section) {
  if (FRanges.empty()) return;
  TRange& last = FRanges.back();
  // Only a section run below kShortestRange characters is settled; longer runs and other kinds
  // stay as they are.
  if (last.Kind != kSection || last.Count >= kShortestRange) return;
  const UStringView chars = section.substr(last.From, last.Count);
  const auto end = static_cast<uint32_t>(FOwn.size());
  // It joins the characters of its own before it, within a piece.
  if (FRanges.size() >= 2 && !last.Cut) {
    TRange& before = FRanges[FRanges.size() - 2];
    // The own range before must end where FOwn ends so the characters stay contiguous, and a Cut
    // range is never merged so a piece start survives: own "ab" followed by a three-character run
    // becomes one own range of 5.
    if (before.Kind == kOwn && before.From + before.Count == end && static_cast<uint32_t>(before.Count) + last.Count <= kMostInRange) {
      before.Count += last.Count;
      FOwn.append(chars);
      FRanges.pop_back();
      return;
    }
  }
  // The range keeps its At and Count and now points at the copied characters at the end of FOwn.
  last.Kind = kOwn;
  last.From = end;
  FOwn.append(chars);
}

// What AppendSection cannot join to the run before it.
void TLiteralText::AppendSectionApart(UStringView section, size_t from, size_t count) {
  const auto at = static_cast<uint32_t>(from);
  const auto n = static_cast<uint32_t>(count);
  // The run before can no longer grow, so it is settled first, possibly into own characters that a
  // short run below can join.
  Settle(section);
  // A short run joins characters of its own at once.
  TRange* last = FJoin && !FRanges.empty() ? &FRanges.back() : nullptr;
  if (n < kShortestRange && last && last->Kind == kOwn && last->From + last->Count == FOwn.size() &&
      last->Count + n <= kMostInRange) {
    last->Count += n;
    FOwn.append(section.substr(from, count));
  } else {
    // A short run opened here is settled later, when the next range opens or at Finish.
    Open(kSection, at).Count = n;
  }
}

void TLiteralText::AppendOwn(UStringView section, UStringView chars) {
  if (chars.empty()) return;
  Settle(section);
  const auto n = static_cast<uint32_t>(chars.size());
  const auto end = static_cast<uint32_t>(FOwn.size());
  TRange* last = FJoin && !FRanges.empty() ? &FRanges.back() : nullptr;
  if (last && last->Kind == kOwn && last->From + last->Count == end && last->Count + n <= kMostInRange)
    last->Count += n;
  else
    Open(kOwn, end).Count = n;
  FOwn.append(chars);
}

void TLiteralText::AppendMark(UStringView section, size_t at) {
  const size_t width = MarkWidth(section, at);
  // A "_" that ends the section writes its space and records nothing.
  if (width == 0) {
    AppendOwn(section, u' ');
    return;
  }
  const auto from = static_cast<uint32_t>(at);
  TRange* last = FJoin && !FRanges.empty() ? &FRanges.back() : nullptr;
  // A mark joins the row only when it starts where the last mark ended in the section: a mark at 4
  // of width 1 ends at 6, so a mark at 6 joins.
  if (last && last->Kind == kMarks && FMarksEnd == from && last->Count < kMostInRange) {
    ++last->Count;
  } else {
    Settle(section);
    Open(kMarks, from).Count = 1;
  }
  FMarksEnd = static_cast<uint32_t>(at + 1 + width);
}

void TLiteralText::AppendMarks(UStringView section, size_t at, size_t count) {
  while (count > 0) {
    const auto from = static_cast<uint32_t>(at);
    TRange* last = FJoin && !FRanges.empty() ? &FRanges.back() : nullptr;
    if (!(last && last->Kind == kMarks && FMarksEnd == from && last->Count < kMostInRange)) {
      Settle(section);
      last = &Open(kMarks, from);
    }
    // A row full at kMostInRange goes on in a new range on the next pass.
    const auto take = static_cast<uint32_t>(std::min<size_t>(count, kMostInRange - last->Count));
    last->Count += take;
    // Each mark here is two code units, "_" and its character, so at moves two per mark.
    at += 2 * static_cast<size_t>(take);
    count -= take;
    FMarksEnd = static_cast<uint32_t>(at);
  }
}

void TLiteralText::AppendOwnMark(UStringView section, char16_t c) {
  const auto end = static_cast<uint32_t>(FOwn.size());
  TRange* last = FJoin && !FRanges.empty() ? &FRanges.back() : nullptr;
  if (last && last->Kind == kOwnMarks && last->From + last->Count == end && last->Count < kMostInRange) {
    ++last->Count;
  } else {
    Settle(section);
    Open(kOwnMarks, static_cast<uint32_t>(FOwn.size()));
    FRanges.back().Count = 1;
  }
  // The mark's character is kept in FOwn to be recorded on reading; the text shows a space for it.
  FOwn.push_back(c);
}

void TLiteralText::Finish(UStringView section) {
  Settle(section);
  // With FJoin cleared, anything appended later opens a range of its own.
  FJoin = false;
}

void TLiteralText::Fit() {
  FRanges.shrink_to_fit();
  FOwn.shrink_to_fit();
}

bool TLiteralText::operator==(const TLiteralText& other) const {
  // Cut is not compared, so texts that differ only in where pieces start are equal.
  if (FRanges.size() != other.FRanges.size() || FOwn != other.FOwn) return false;
  for (size_t k = 0; k < FRanges.size(); ++k) {
    const TRange& a = FRanges[k];
    const TRange& b = other.FRanges[k];
    if (a.At != b.At || a.From != b.From || a.Count != b.Count || a.Kind != b.Kind) return false;
  }
  return true;
}

void TLiteralText::TReader::Seek(size_t position) {
  if (Holds(position)) return;
  const TRange* ranges = FText.Ranges;
  const size_t count = FText.Count;
  // Reading goes forward; a jump back, or an index past the end, restarts from the first range.
  if (FIndex >= count || ranges[FIndex].At > position) FIndex = 0;
  // A few steps forward, else a search.
  for (int step = 0; step < 4; ++step) {
    if (FIndex + 1 >= count || ranges[FIndex + 1].At > position) return;
    ++FIndex;
  }
  // Ranges are sorted by At: upper_bound finds the first range starting past position, and the one
  // before it holds it.
  const TRange* it = std::upper_bound(ranges + FIndex, ranges + count, position,
                                      [](size_t p, const TRange& r) { return p < r.At; });
  FIndex = static_cast<size_t>(it - ranges) - 1;
}

int64_t TLiteralText::TReader::AppendRanges(size_t from, size_t to, UString& out, TAdaptativeFormats* record,
                                            size_t recordBase) {
  int64_t read = 0;
  // With no record, or a dropped one, marks are written as plain spaces.
  const bool recording = record && !record->Dropped;
  while (from < to) {
    Seek(from);
    const TRange& range = FText.Ranges[FIndex];
    const size_t k = from - range.At;
    const size_t take = std::min<size_t>(range.Count - k, to - from);
    // Counts each range visited; a recorded row of marks also adds its marks.
    ++read;
    switch (range.Kind) {
      case kSection:
        out.append(FSection.substr(range.From + k, take));
        break;
      case kOwn:
        out.append(UStringView(FText.Own + range.From + k, take));
        break;
      case kMarks: {
        if (!recording) {
          out.append(take, u' ');
          break;
        }
        size_t at = range.From;
        // Marks differ in width, a surrogate pair taking two code units, so the k marks before
        // from are stepped over one by one.
        for (size_t skip = 0; skip < k; ++skip) at += 1 + MarkWidth(FSection, at);
        for (size_t m = 0; m < take; ++m) {
          const size_t width = MarkWidth(FSection, at);
          // The position is taken before the space is appended, so it is the space's index in out,
          // less recordBase.
          record->AddSeparator(FSection.substr(at + 1, width), static_cast<int>(out.size() - recordBase));
          out += u' ';
          at += 1 + width;
        }
        read += static_cast<int64_t>(take);
        break;
      }
      case kOwnMarks:
        for (size_t m = 0; m < take; ++m) {
          if (recording)
            record->AddSeparator(UStringView(FText.Own + range.From + k + m, 1),
                                 static_cast<int>(out.size() - recordBase));
          out += u' ';
        }
        break;
    }
    from += take;
  }
  return read;
}

}  // namespace kestrow
