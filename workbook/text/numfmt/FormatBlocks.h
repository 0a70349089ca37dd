// The bracketed blocks of a number-format section, read in one place. Every
// reader of a section (the section parser, the walk, the number template,
// the date and elapsed runs, the fraction and exponent readers and the plans
// made from them) asks here where a block ends, what kind it is and what it
// writes:
//  - a colour ("[Red]", "[Color12]"), a condition ("[>=100]") or any other
//    bracketed text writes nothing;
//  - a locale or currency tag ("[$-409]", "[$€-407]", "[$USD]") writes its
//    currency text where it stands, and its id switches the names of the
//    locale it names;
//  - an elapsed time ("[h]", "[mm]", "[ss]") is a token of its own.
// A block ends at the first "]" after its "["; a "[" without one takes the
// rest of the section. A block that writes nothing passes over wherever it
// stands: inside a run of date letters, of fraction digits, of "AM/PM" or
// of second fractions as at a section's start.
#pragma once

#include "platform/UString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrow {

enum class TBlockKind : uint8_t {
  Colour,     // a colour name or "COLOR" and digits (only one at the very start colours)
  Condition,  // "[" and an operator
  Tag,        // "[$" before the last three characters of the section
  Elapsed,    // one of "H", "M", "S" repeated
  Other,      // any other bracketed text, "[$]" at the section's end too
};

struct TFormatBlock {
  TBlockKind Kind = TBlockKind::Other;
  bool Closed = false;  // a "]" follows the "["
  // The position after the block: after its "]", or the section's end for
  // a block without one (which takes the rest).
  size_t End = 0;
  // A tag's currency text, a view of the section: up to its first "-" or
  // "]" (written even without a "]" after a "-"); empty for other blocks.
  UStringView Currency;
  bool HasId = false;   // a tag with a "-" and a "]" after it
  UStringView LocaleId;  // then the text between them
  char16_t Letter = 0;  // an elapsed time's letter, upper case
  int Letters = 0;      // and how many

  // A block with its "]" that writes no currency text (a tag's locale
  // still counts where a run reads names). A number part passes over every
  // such block, wherever it stands.
  bool WritesNothing() const { return Closed && Currency.empty(); }
  // What a date or time run passes over where it stands, as the walk
  // passes it at a section's start: such a block that is no elapsed time
  // (which is a token of its own, for the walk to read).
  bool PassedInRun() const { return WritesNothing() && Kind != TBlockKind::Elapsed; }
};

// Where the next "]", the next "-" or "]" and the next double quote lie
// from each position of a section, for a reader that asks for a block or
// a token at every position of a long section (each then reads in the time
// of its first characters, however many blocks share one "]" or however
// long a quoted text is).
class TTokenIndex {
 public:
  explicit TTokenIndex(UStringView section);
  size_t NextClose(size_t from) const { return At(FNextClose, from); }
  size_t NextDashOrClose(size_t from) const { return At(FNextDashOrClose, from); }
  size_t NextQuote(size_t from) const { return At(FNextQuote, from); }

 private:
  static size_t At(const std::vector<uint32_t>& next, size_t from) {
    if (from >= next.size()) return UStringView::npos;
    const uint32_t at = next[from];
    return at == UINT32_MAX ? UStringView::npos : at;
  }
  std::vector<uint32_t> FNextClose;
  std::vector<uint32_t> FNextDashOrClose;
  std::vector<uint32_t> FNextQuote;
};

// The block whose "[" stands at open in section. upper is the section
// upper-cased character for character (the same length), or anything else
// for an ASCII upper case; it decides an elapsed time's letters.
TFormatBlock ReadFormatBlock(UStringView section, size_t open, UStringView upper = {},
                             const TTokenIndex* index = nullptr);
// What a colour block names.
struct TColourName {
  uint32_t Argb = 0;       // a named colour's
  int PaletteEntry = -1;   // the number after "COLOR" (the palette has 1 to 56); -1 for a named colour
};
// Whether name (a block's text between its brackets) names a colour, and
// which: one of the eight colour names or "COLOR" and one to three digits,
// in any case.
bool ReadColourName(UStringView name, TColourName& colour);
// The position after the blocks that write nothing standing one after the
// other from from on; from itself when none starts there. With inRun, an
// elapsed time is no such block (PassedInRun).
size_t PassBlocksWritingNothing(UStringView section, size_t from, UStringView upper = {}, bool inRun = false);

}  // namespace kestrow
