#include "workbook/text/numfmt/FormatBlocks.h"

#include "platform/AsciiCase.h"
#include "platform/CharScan.h"

#include <algorithm>

namespace kestrow {

TTokenIndex::TTokenIndex(UStringView section)
    : FNextClose(section.size() + 1, UINT32_MAX),
      FNextDashOrClose(section.size() + 1, UINT32_MAX),
      FNextQuote(section.size() + 1, UINT32_MAX) {
  for (size_t i = section.size(); i-- > 0;) {
    const char16_t c = section[i];
    const auto at = static_cast<uint32_t>(i);
    FNextClose[i] = c == u']' ? at : FNextClose[i + 1];
    FNextDashOrClose[i] = c == u']' || c == u'-' ? at : FNextDashOrClose[i + 1];
    FNextQuote[i] = c == u'"' ? at : FNextQuote[i + 1];
  }
}

namespace {

// Where the first of set stands from from on in section; npos for none.
// Read many characters at a time: a reader without the token index reads
// a block that takes the rest of a long section, or that one "]" far
// ahead closes, at each of its passes.
template <size_t Count>
size_t FindFirstOf(UStringView section, size_t from, const char16_t (&set)[Count]) {
  // Most blocks are short ("[h]", "[Red]"): their end is looked for a
  // character at a time first.
  const size_t n = section.size();
  const size_t near = FindAnyOfScalar(section.data(), std::min(n, from + 8), from, set);
  if (near < std::min(n, from + 8)) return near;
  if (from + 8 >= n) return UStringView::npos;
  const size_t at = FindAnyOf(section.data(), n, from + 8, set);
  return at < section.size() ? at : UStringView::npos;
}

}  // namespace

bool ReadColourName(UStringView name, TColourName& colour) {
  struct TNamed {
    const char16_t* Name;
    uint32_t Argb;
  };
  static constexpr TNamed kNames[] = {
      {u"BLACK", 0xFF000000}, {u"CYAN", 0xFF00FFFF},  {u"BLUE", 0xFF0000FF},  {u"GREEN", 0xFF008000},
      {u"MAGENTA", 0xFFFF00FF}, {u"RED", 0xFFFF0000}, {u"WHITE", 0xFFFFFFFF}, {u"YELLOW", 0xFFFFFF00},
  };
  if (name.size() < 3 || name.size() > 8) return false;
  for (const TNamed& named : kNames)
    if (MapsTo(name, named.Name, TCaseMap::Upper)) {
      colour = {named.Argb, -1};
      return true;
    }
  if (name.size() < 6) return false;
  static constexpr char16_t kColor[] = u"COLOR";
  int entry = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = MappedUnitAt(name, i, TCaseMap::Upper);
    if (i < 5 ? c != kColor[i] : !(c >= u'0' && c <= u'9')) return false;
    if (i >= 5) entry = entry * 10 + (c - u'0');
  }
  colour = {0, entry};
  return true;
}

namespace {

// The "[$" at open read as a tag (ReadFormatBlock knows where one may
// stand).
TFormatBlock ReadTag(UStringView section, size_t open, const TTokenIndex* index) {
  TFormatBlock block;
  block.Kind = TBlockKind::Tag;
  block.End = section.size();
  const size_t from = open + 2;
  const size_t stop = index ? index->NextDashOrClose(from) : FindFirstOf(section, from, {u'-', u']'});
  if (stop == UStringView::npos) return block;  // the rest, writing nothing
  block.Currency = section.substr(from, stop - from);
  if (section[stop] == u']') {
    block.Closed = true;
    block.End = stop + 1;
    return block;
  }
  const size_t close = index ? index->NextClose(stop + 1) : FindFirstOf(section, stop + 1, {u']'});
  if (close == UStringView::npos) return block;  // the rest, its currency text written
  block.Closed = true;
  block.End = close + 1;
  block.HasId = true;
  block.LocaleId = section.substr(stop + 1, close - stop - 1);
  return block;
}

}  // namespace

TFormatBlock ReadFormatBlock(UStringView section, size_t open, UStringView upper, const TTokenIndex* index) {
  const size_t n = section.size();
  // A "[$" in the last three characters has no room for a tag.
  if (open + 3 < n && section[open + 1] == u'$') return ReadTag(section, open, index);
  TFormatBlock block;
  const size_t close = index ? index->NextClose(open + 1) : FindFirstOf(section, open + 1, {u']'});
  if (close == UStringView::npos) {
    block.End = n;
    return block;
  }
  block.Closed = true;
  block.End = close + 1;
  if (close == open + 1) return block;
  const char16_t first = section[open + 1];
  if (first == u'<' || first == u'>' || first == u'=') {
    block.Kind = TBlockKind::Condition;
    return block;
  }
  const bool sameUpper = upper.size() == n;
  auto upperAt = [&](size_t k) { return sameUpper ? upper[k] : AsciiUpper(section[k]); };
  const char16_t letter = upperAt(open + 1);
  if (letter == u'H' || letter == u'M' || letter == u'S') {
    size_t k = open + 2;
    while (k < close && upperAt(k) == letter) ++k;
    if (k == close) {
      block.Kind = TBlockKind::Elapsed;
      block.Letter = letter;
      block.Letters = static_cast<int>(close - open - 1);
      return block;
    }
  }
  TColourName colour;
  if (ReadColourName(section.substr(open + 1, close - open - 1), colour)) block.Kind = TBlockKind::Colour;
  return block;
}

size_t PassBlocksWritingNothing(UStringView section, size_t from, UStringView upper, bool inRun) {
  while (from < section.size() && section[from] == u'[') {
    const TFormatBlock block = ReadFormatBlock(section, from, upper);
    if (inRun ? !block.PassedInRun() : !block.WritesNothing()) break;
    from = block.End;
  }
  return from;
}

}  // namespace kestrow
