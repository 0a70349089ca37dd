// Text a format section writes whatever the value (the literals of a walk
// between its value slots, the template of a number part), held as ranges
// of the section's own characters: runs of them as they stand, and rows of
// padding marks ("_x", a space each, whose padding record the marks give).
// What the section does not hold as it stands (a decimal separator, the
// "#" a fraction puts before its trailing literals, a run too short to be
// worth a range) is kept as characters of its own. So a text costs a few
// bytes per range, however many characters or marks a range holds, and a
// prepared section keeps no copy of what its section already says.
//
// A text is read with the section it was made from (the same characters,
// which its holder keeps in place), and only read once made: one text
// serves any number of threads at once.
#pragma once

#include "platform/UString.h"
#include "workbook/text/numfmt/FractionDigits.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrow {

class TLiteralText {
 public:
  enum TKind : uint32_t { kSection = 0, kOwn = 1, kMarks = 2, kOwnMarks = 3 };
  // At: where the range starts in the text. From: where its characters or
  // marks start in the section (kSection, kMarks) or in the characters of
  // its own (kOwn, kOwnMarks). Count: characters, or marks. Cut: the range
  // starts a piece (Break).
  struct TRange {
    uint32_t At = 0;
    uint32_t From = 0;
    uint32_t Count : 29;
    uint32_t Kind : 2;
    uint32_t Cut : 1;
    TRange() : Count(0), Kind(kSection), Cut(0) {}
  };
  // A finished text as its holder keeps it: its ranges and its own
  // characters, wherever they are held.
  struct TView {
    const TRange* Ranges = nullptr;
    uint32_t Count = 0;
    const char16_t* Own = nullptr;
    size_t Length() const { return Count == 0 ? 0 : Ranges[Count - 1].At + Ranges[Count - 1].Count; }
  };
  TView View() const { return {FRanges.data(), static_cast<uint32_t>(FRanges.size()), FOwn.data()}; }
  // Its own characters, for a holder that keeps the text its own way.
  UStringView Own() const { return FOwn; }

  // Building, in order of the text; section is the text the ranges refer
  // to, the same for every call.
  // The characters [from, from + count) of section.
  void AppendSection(UStringView section, size_t from, size_t count) {
    if (count == 0) return;
    // Mostly the next characters of the run before.
    if (FJoin && !FRanges.empty()) {
      TRange& last = FRanges.back();
      if (last.Kind == kSection && last.From + last.Count == from && last.Count + count <= kMostInRange) {
        last.Count += static_cast<uint32_t>(count);
        return;
      }
    }
    AppendSectionApart(section, from, count);
  }
  // Characters the section does not hold where they are written.
  void AppendOwn(UStringView section, UStringView chars);
  void AppendOwn(UStringView section, char16_t c) { AppendOwn(section, UStringView(&c, 1)); }
  // The padding mark whose "_" stands at at in section, followed by its
  // character (both halves of a surrogate pair): a space, with that
  // character in the padding record.
  void AppendMark(UStringView section, size_t at);
  // count padding marks side by side from at, each "_" and one code unit
  // that is no half of a surrogate pair: a row of them at once.
  void AppendMarks(UStringView section, size_t at, size_t count);
  // A padding mark whose character is given instead (one code unit).
  void AppendOwnMark(UStringView section, char16_t c);
  // What comes next starts a range of its own, so that a holder can read
  // the text in pieces cut there without cutting a range.
  void Break() { FJoin = false; }
  // The last run of the section, when shorter than a range is worth,
  // becomes characters of its own. Nothing is appended afterwards.
  void Finish(UStringView section);
  // The room left over, given back: for a text kept long.
  void Fit();

  // The text the literals were written into was given up for another (a
  // walk that ends with the plain number text): the ranges no longer say
  // what was written.
  void Discard() { FDiscarded = true; }
  bool Discarded() const { return FDiscarded; }

  size_t Length() const { return View().Length(); }
  bool Empty() const { return FRanges.empty(); }
  // Whether two texts are the same ranges of one section.
  bool operator==(const TLiteralText& other) const;

  // Reads a text forward: positions asked for never go back, so a value's
  // rendering reads each range once.
  class TReader {
   public:
    TReader(TView text, UStringView section) : FText(text), FSection(section) {}
    TReader(const TLiteralText& text, UStringView section) : TReader(text.View(), section) {}
    // The character at position (below Length()).
    char16_t At(size_t position) {
      if (!Holds(position) && !Next(position)) Seek(position);
      const TRange& range = FText.Ranges[FIndex];
      const size_t k = position - range.At;
      if (range.Kind == kSection) return FSection[range.From + k];
      if (range.Kind == kOwn) return FText.Own[range.From + k];
      return u' ';
    }
    // Characters [from, to) appended to out, each padding mark among them
    // recorded in record (when given and not dropped) at its place in out,
    // less recordBase. Answers the ranges read.
    int64_t Append(size_t from, size_t to, UString& out, TAdaptativeFormats* record = nullptr,
                   size_t recordBase = 0) {
      // Mostly a part of one range, of characters or of marks whose record
      // is not kept: this one or the next.
      if (from < to && (Holds(from) || Next(from))) {
        const TRange& range = FText.Ranges[FIndex];
        const size_t k = from - range.At;
        if (to - range.At <= range.Count) {
          if (range.Kind == kSection || range.Kind == kOwn) {
            const char16_t* chars = (range.Kind == kSection ? FSection.data() : FText.Own) + range.From + k;
            // Most literals of a number part are one character.
            if (to - from == 1)
              out.push_back(*chars);
            else
              out.append(chars, to - from);
            return 1;
          }
          if (!record || record->Dropped) {
            out.append(to - from, u' ');
            return 1;
          }
        }
      }
      return AppendRanges(from, to, out, record, recordBase);
    }

   private:
    bool Holds(size_t position) const {
      if (FIndex >= FText.Count) return false;
      const TRange& range = FText.Ranges[FIndex];
      return position >= range.At && position - range.At < range.Count;
    }
    // Moves to the next range when it holds position.
    bool Next(size_t position) {
      if (FIndex + 1 >= FText.Count) return false;
      const TRange& range = FText.Ranges[FIndex + 1];
      if (position < range.At || position - range.At >= range.Count) return false;
      ++FIndex;
      return true;
    }
    // Moves to the range that holds position.
    void Seek(size_t position);
    int64_t AppendRanges(size_t from, size_t to, UString& out, TAdaptativeFormats* record, size_t recordBase);
    TView FText;
    UStringView FSection;
    size_t FIndex = 0;
  };

  // The ranges held, for tests that bound the memory.
  size_t RangeCount() const { return FRanges.size(); }

 private:
  // Sections that stand for less than this many characters are kept as
  // characters of their own.
  static constexpr uint32_t kShortestRange = 6;
  // The most a range counts: a longer run takes a range more.
  static constexpr uint32_t kMostInRange = (uint32_t{1} << 29) - 1;

  void AppendSectionApart(UStringView section, size_t from, size_t count);

  TRange& Open(TKind kind, uint32_t from);
  // The last range, when it is a run of the section too short to be worth
  // a range and can grow no more, becomes characters of its own.
  void Settle(UStringView section);
  // How many code units the character of the padding mark at at takes: 0
  // for a mark standing last.
  static size_t MarkWidth(UStringView section, size_t at);

  std::vector<TRange> FRanges;
  UString FOwn;
  // Building: whether the next range may continue the last one, and where
  // the last row of marks ends in the section.
  bool FJoin = false;
  uint32_t FMarksEnd = 0;
  bool FDiscarded = false;
};

}  // namespace kestrow
