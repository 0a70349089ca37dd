/*
 * Turns XF record bodies and format descriptions into cell and style formats, and keeps the lists
 * those formats point into. Reading goes FromBiff8/FromBiff5 → LoadCommon → borders and fill
 * registered in TSharedInstanceList lists, so equal content becomes one shared pointer that Equals
 * and GetHashCode compare by address. The TDzdFormat constructor needs the fonts, number formats,
 * named styles and style formats of TXFGlobals first, because it looks up the parent style by name
 * and compares against it. TXFRecordList pairs its owning vector with a TSortedXFCache keyed on
 * record content, so any change to a listed record must remove it from the cache, change it, then
 * re-add it (InvalidateCache does this).
 */
#include "workbook/model/CellFormats.h"

#include "platform/KeyedHash.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/model/ByteAccess.h"
#include "workbook/model/XFMap.h"

#include <algorithm>
#include <array>

namespace kestrow {

namespace {

// The fixed colours 0..7 and the standard palette 8..63 as 0xRRGGBB.
constexpr std::array<uint32_t, 64> kPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 0..7
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 8..15
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  // 16..23
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 24..31
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 32..39
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  // 40..47
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 48..55
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 56..63
};

// The colour index goes through FromBiff8ColorIndex, so 0..7 become RGB, 8..63 Indexed and
// anything else automatic.
TDzdOneBorder Border(int32_t style, int32_t colorIndex) {
  return TDzdOneBorder{style, TExcelColor::FromBiff8ColorIndex(colorIndex)};
}

// Adds a style format made from the default format of a built-in style and
// names it.
int32_t AddStyleFormat(TXFRecordList& styleXF, TStyleRecordList& styles, const UString& name, TXFGlobals& globals) {
  // The 2007 default sets AutomaticChoose; resetting LinkedStyle below leaves every link flag of
  // the style format false, as the constructor never works flags out for a style.
  TDzdFormat def = TDzdFormat::CreateStandard2007();
  def.IsStyle = true;
  def.LinkedStyle = TLinkedStyle();
  // IsStyle makes the constructor set kStyleParent without a named-style lookup, so adding a
  // built-in style cannot ask for another one; the font is found or appended through AddFont, not
  // put in slot 0.
  const int32_t index = styleXF.Add(TRecordPtr<TXFRecord>(new TXFRecord(def, globals, false, false)));
  // The name is set after Add so it points at the index just appended.
  styles.SetStyle(name, index);
  return index;
}

}  // namespace

// ---------------------------------------------------------------------------
// Colours, fills and borders

TExcelColor TExcelColor::Automatic(int32_t systemIndex) {
  // ColorType keeps its default, Automatic; only the system index is stored.
  TExcelColor c;
  c.Index = systemIndex;
  return c;
}

TExcelColor TExcelColor::FromRGB(uint32_t rgb) {
  TExcelColor c;
  c.ColorType = TColorType::RGB;
  // Only 24 bits are kept: 0x12345678 becomes 0x345678.
  c.RGB = rgb & 0xFFFFFF;
  return c;
}

TExcelColor TExcelColor::FromTheme(int32_t theme, double tint) {
  TExcelColor c;
  c.ColorType = TColorType::Theme;
  c.Theme = theme;
  c.Tint = tint;
  return c;
}

TExcelColor TExcelColor::FromBiff8ColorIndex(int32_t index) {
  // The fixed colours become RGB, not Indexed: index 2 gives RGB 0xFF0000 while index 10 stays
  // Indexed 10, and the two compare unequal.
  if (index >= 0 && index < 8) return FromRGB(kPalette[static_cast<size_t>(index)]);
  if (index >= 8 && index < 64) {
    TExcelColor c;
    c.ColorType = TColorType::Indexed;
    c.Index = index;
    return c;
  }
  // Negative indexes and 64 upwards keep the index as a system colour: 0x40 gives the same value
  // as the default automatic foreground.
  return Automatic(index);
}

uint32_t TExcelColor::StandardPaletteColor(int32_t index) {
  // Out-of-range indexes read as black (0).
  return index >= 0 && index < 64 ? kPalette[static_cast<size_t>(index)] : 0;
}

uint32_t TExcelColor::ToRGB(uint32_t automaticRgb) const {
  switch (ColorType) {
    case TColorType::RGB: return RGB;
    case TColorType::Indexed: return StandardPaletteColor(Index);
    // Automatic and Theme colours both fall here and answer the caller's automaticRgb.
    default: return automaticRgb;
  }
}

// The hashes of formats are keyed: the values come from files, and a file
// must not be able to fill a table with formats of one hash.
size_t TExcelColor::Hash() const {
  // Every field is hashed, matching the defaulted memberwise equality, so equal colours hash the
  // same.
  return TKeyedHasher().Add(static_cast<int32_t>(ColorType)).Add(RGB).Add(Index).Add(Theme).Add(Tint).Finish();
}

size_t TDzdFillPattern::Hash() const {
  return TKeyedHasher().Add(Pattern).Add(FgColor.Hash()).Add(BgColor.Hash()).Finish();
}

size_t TDzdBorders::Hash() const {
  TKeyedHasher h;
  h.Add(DiagonalStyle);
  // Sides are hashed in a fixed order, each as style then colour hash.
  for (const TDzdOneBorder* b : {&Left, &Right, &Top, &Bottom, &Diagonal}) h.Add(b->Style).Add(b->Color.Hash());
  return h.Finish();
}

// Add returns the existing instance when the content is there, so a second call adds nothing; on
// an empty list none and gray 12.5% become the first two fills.
void TPatternList::EnsureRequiredFills() {
  Add(TDzdFillPattern());
  TDzdFillPattern gray;
  gray.Pattern = TDzdFillPattern::kGray125;
  Add(gray);
}

// ---------------------------------------------------------------------------
// Format descriptions

int32_t TLinkedStyle::GetHashCode() const {
  // Packs the seven flags into bits 6..0, AutomaticChoose highest: only LinkedProtection gives 1,
  // only AutomaticChoose gives 64.
  int32_t h = 0;
  for (bool b : {AutomaticChoose, LinkedNumericFormat, LinkedFont, LinkedAlignment, LinkedBorder, LinkedPattern,
                 LinkedProtection})
    h = (h << 1) | (b ? 1 : 0);
  return h;
}

TDzdFormat TDzdFormat::CreateStandard2007() {
  TDzdFormat f;
  f.Font = TDzdFont::Create();
  // AutomaticChoose lets the XF constructor work out each link flag by comparing with the parent
  // style.
  f.LinkedStyle.AutomaticChoose = true;
  return f;
}

UString TDzdFormat::Get_NotNullParentStyle() const {
  // An empty ParentStyle reads as built-in style 0, "Normal".
  return ParentStyle.empty() ? TStyleRecordList::BuiltInStyleName(0) : ParentStyle;
}

const TDzdFont& TFontList::Get(int32_t position) const {
  if (position < 0 || position >= Count()) throw EArgumentOutOfRangeException();
  return FFonts[static_cast<size_t>(position)];
}

void TFontList::Add(const TDzdFont& font) {
  FFonts.push_back(font);
  // emplace does not overwrite an existing key, so FFirst keeps the lowest position of each
  // content; later duplicates live only in FFonts.
  FFirst.emplace(font, Count() - 1);
}

void TFontList::MergeFromPxlFont(const TFontList& source) {
  // Merging a list into itself or merging an empty list changes nothing.
  if (&source == this || source.Count() == 0) return;
  SetFont0(source.FFonts[0]);
  // Plain Add, not AddFont: duplicates are appended too, so positions follow the source's order,
  // which the merged cell formats rely on.
  for (size_t i = 1; i < source.FFonts.size(); ++i) Add(source.FFonts[i]);
}

void TFontList::SetFont0(const TDzdFont& font) {
  if (FFonts.empty()) {
    Add(font);
    return;
  }
  // When position 0 was the first holder of its content, that entry moves to the next position
  // with the same content, if any. Example: fonts A,B,A with A→0; SetFont0(C) makes A→2 and C→0.
  auto old = FFirst.find(FFonts[0]);
  if (old != FFirst.end() && old->second == 0) {
    FFirst.erase(old);
    for (int32_t i = 1; i < Count(); ++i)
      if (FFonts[static_cast<size_t>(i)] == FFonts[0]) {
        FFirst.emplace(FFonts[0], i);
        break;
      }
  }
  FFonts[0] = font;
  // Assignment rather than emplace: position 0 is always the lowest, so it wins over any later
  // copy of font.
  FFirst[font] = 0;
}

int32_t TFontList::AddFont(const TDzdFont& font) {
  auto it = FFirst.find(font);
  // Answers the record-stream index, so a match at position 4 gives 5.
  if (it != FFirst.end()) return PositionToIndex(it->second);
  Add(font);
  // A font appended at position 4 answers index 5, skipping 4.
  return PositionToIndex(Count() - 1);
}

size_t TFontList::Hasher::operator()(const TDzdFont& f) const {
  TKeyedHasher h;
  // The name is hashed as text, then each numeric field widened to 64 bits in a fixed order.
  h.Add(UStringView(f.Name));
  for (int64_t v : {int64_t{f.Size20}, int64_t{f.Color}, int64_t{f.ColorIndex}, int64_t{f.Style}, int64_t{f.Weight},
                    int64_t{f.Underline}, int64_t{f.Script}, int64_t{f.Family}, int64_t{f.CharSet}, int64_t{f.Scheme},
                    int64_t{f.FNotNull}})
    h.Add(v);
  return h.Finish();
}

UString TStyleRecordList::BuiltInStyleName(int32_t id) {
  static const char16_t* const kNames[] = {u"Normal",   u"RowLevel_",    u"ColLevel_",     u"Comma",
                                           u"Currency", u"Percent",      u"Comma [0]",     u"Currency [0]",
                                           u"Hyperlink", u"Followed Hyperlink"};
  // Ids outside 0..9 give an empty name.
  if (id < 0 || id >= static_cast<int32_t>(std::size(kNames))) return UString();
  return kNames[id];
}

int32_t TStyleRecordList::GetStyle(const UString& name) const {
  // The lookup ignores ASCII letter case: "normal" finds a style set as "Normal".
  auto it = FByName.find(TMappedText{name, TCaseMap::UpperAscii});
  return it == FByName.end() ? -1 : it->second.StyleXF;
}

void TStyleRecordList::SetStyle(const UString& name, int32_t styleXF) {
  // The key is kept, so it is made once; the name the style format had is
  // set against it as it is.
  const UString key = String_ToUpperInvariant(name);
  // A new name gets an entry with StyleXF -1, so the branch below only runs for a name already
  // set.
  Entry& e = FByName[key];
  if (e.StyleXF >= 0) {
    // The name moves: its old style format no longer answers it.
    auto named = FNameOfXF.find(e.StyleXF);
    // The old style format loses its name only if that name is this one, ignoring case. Example:
    // "Normal"→3, then SetStyle("NORMAL", 5): 3 answers empty, 5 answers "NORMAL".
    if (named != FNameOfXF.end() && MapsTo(named->second, key, TCaseMap::UpperAscii)) FNameOfXF.erase(named);
  }
  e.Name = name;
  e.StyleXF = styleXF;
  // emplace keeps an existing name of styleXF, so a style format answers the first name it was
  // given.
  FNameOfXF.emplace(styleXF, name);
}

UString TStyleRecordList::GetStyleNameFromXF(int32_t styleXF) const {
  auto it = FNameOfXF.find(styleXF);
  // An unnamed style format answers an empty string.
  return it == FNameOfXF.end() ? UString() : it->second;
}

// ---------------------------------------------------------------------------
// XF bodies

uint16_t TXFDat::Get_Font() const { return BitOps::GetWord(FData, 0); }
// Words at bytes 0, 2, 4, 6 and 8, then 32-bit fields at 10 and 14 and a word at 18: the 20-byte
// BIFF8 body.
uint16_t TXFDat::Get_Format() const { return BitOps::GetWord(FData, 2); }
uint16_t TXFDat::Get_Options4() const { return BitOps::GetWord(FData, 4); }
uint16_t TXFDat::Get_Options6() const { return BitOps::GetWord(FData, 6); }
uint16_t TXFDat::Get_Options8() const { return BitOps::GetWord(FData, 8); }
uint32_t TXFDat::Get_Options10() const { return static_cast<uint32_t>(BitOps::GetCardinal(FData, 10)); }
uint32_t TXFDat::Get_Options14() const { return static_cast<uint32_t>(BitOps::GetCardinal(FData, 14)); }
uint16_t TXFDat::Get_Options18() const { return BitOps::GetWord(FData, 18); }
void TXFDat::Set_Font(uint16_t v) { BitOps::SetWord(FData, 0, v); }
void TXFDat::Set_Format(uint16_t v) { BitOps::SetWord(FData, 2, v); }
void TXFDat::Set_Options4(uint16_t v) { BitOps::SetWord(FData, 4, v); }
void TXFDat::Set_Options6(uint16_t v) { BitOps::SetWord(FData, 6, v); }
void TXFDat::Set_Options8(uint16_t v) { BitOps::SetWord(FData, 8, v); }
void TXFDat::Set_Options10(uint32_t v) { BitOps::SetCardinal(FData, 10, v); }
void TXFDat::Set_Options14(uint32_t v) { BitOps::SetCardinal(FData, 14, v); }
void TXFDat::Set_Options18(uint16_t v) { BitOps::SetWord(FData, 18, v); }
// The BIFF5 view reads bytes 8..15 as two 32-bit fields over the bytes BIFF8 splits at 8, 10 and
// 14, giving a 16-byte body.
uint32_t TXFDat::Get_Options8_95() const { return static_cast<uint32_t>(BitOps::GetCardinal(FData, 8)); }
uint32_t TXFDat::Get_Options12_95() const { return static_cast<uint32_t>(BitOps::GetCardinal(FData, 12)); }
void TXFDat::Set_Options8_95(uint32_t v) { BitOps::SetCardinal(FData, 8, v); }
void TXFDat::Set_Options12_95(uint32_t v) { BitOps::SetCardinal(FData, 12, v); }

// ---------------------------------------------------------------------------
// TXFRecord

TXFRecord::TXFRecord(const TXFRecord& other)
    : TBaseRecord(),
      FId(other.FId),
      FFontIndex(other.FFontIndex),
      FBorders(other.FBorders),
      FFill(other.FFill),
      FFormatIndex(other.FFormatIndex),
      FLotusPrefix(other.FLotusPrefix),
      FExtraFlag(other.FExtraFlag),
      FPivotButton(other.FPivotButton),
      FLinkedStyle(other.FLinkedStyle),
      FIsStyle(other.FIsStyle),
      FParent(other.FParent),
      FCachedHash(other.FCachedHash),
      FExtensions(other.FExtensions),
      FHAlignment(other.FHAlignment),
      FVAlignment(other.FVAlignment),
      FRotation(other.FRotation),
      FWrapText(other.FWrapText),
      FIndent(other.FIndent),
      FJustLast(other.FJustLast),
      FShrinkToFit(other.FShrinkToFit),
      FReadingOrder(other.FReadingOrder),
      FLocked(other.FLocked),
      FHidden(other.FHidden) {}

TXFRecord::~TXFRecord() = default;

// The record is held by r while loading, so a body that fails to load does not leak it.
TRecordPtr<TXFRecord> TXFRecord::FromBiff8(TBytes data, TBorderList& borders, TPatternList& fills, const TXFMap* xfMap) {
  TRecordPtr<TXFRecord> r(new TXFRecord());
  r->LoadFromBiff8(data, borders, fills, xfMap);
  return r;
}

TRecordPtr<TXFRecord> TXFRecord::FromBiff5(TBytes data, TBorderList& borders, TPatternList& fills, const TXFMap* xfMap) {
  TRecordPtr<TXFRecord> r(new TXFRecord());
  r->LoadFromBiff5(data, borders, fills, xfMap);
  return r;
}

// Example: used 0x3F links no group; used 0x02 links every group but the font. AutomaticChoose is
// cleared because the flags come from the file.
void TXFRecord::SetLinkedFromUsed(int32_t used) {
  // A clear bit: the group comes from the parent style.
  FLinkedStyle.AutomaticChoose = false;
  FLinkedStyle.LinkedNumericFormat = (used & 0x01) == 0;
  FLinkedStyle.LinkedFont = (used & 0x02) == 0;
  FLinkedStyle.LinkedAlignment = (used & 0x04) == 0;
  FLinkedStyle.LinkedBorder = (used & 0x08) == 0;
  FLinkedStyle.LinkedPattern = (used & 0x10) == 0;
  FLinkedStyle.LinkedProtection = (used & 0x20) == 0;
}

void TXFRecord::LoadCommon(TXFDat& dat, const TXFMap* xfMap) {
  // Reads the fields both layouts keep at the same offsets, bytes 0..7.
  FId = kId;
  FFontIndex = dat.Get_Font();
  FFormatIndex = dat.Get_Format();
  FLocked = dat.Get_Locked();
  FHidden = dat.Get_Hidden();
  FIsStyle = dat.Get_IsStyle();
  FLotusPrefix = dat.Get_LotusPrefix();
  const int32_t parent = dat.Get_Parent();
  // A cell format's parent is turned into a style-format index through xfMap; a style format's
  // parent is kept as read, normally 0xFFF with all twelve bits set.
  FParent = FIsStyle || xfMap == nullptr ? parent : xfMap->GetStyleXF2007(parent);
  FHAlignment = static_cast<THFlxAlignment>(dat.Get_HAlign());
  FWrapText = dat.Get_WrapText();
  FVAlignment = static_cast<TVFlxAlignment>(dat.Get_VAlign());
}

void TXFRecord::LoadFromBiff8(TBytes& data, TBorderList& borders, TPatternList& fills, const TXFMap* xfMap) {
  TXFDat dat(data);
  // The last field first: a short body fails before anything is registered.
  const uint16_t options18 = dat.Get_Options18();
  LoadCommon(dat, xfMap);
  FJustLast = dat.Get_JustLast();
  FRotation = dat.Get_Rotation();
  FIndent = dat.Get_Indent();
  FShrinkToFit = dat.Get_ShrinkToFit();
  FReadingOrder = dat.Get_ReadingOrder();
  // Bit 14 of the word at byte 18.
  FPivotButton = (options18 & 0x4000) != 0;
  SetLinkedFromUsed(dat.Get_UsedAttributes());

  TDzdBorders b;
  b.Left = Border(dat.Get_LeftStyle(), dat.Get_LeftColorIndex());
  b.Right = Border(dat.Get_RightStyle(), dat.Get_RightColorIndex());
  b.Top = Border(dat.Get_TopStyle(), dat.Get_TopColorIndex());
  b.Bottom = Border(dat.Get_BottomStyle(), dat.Get_BottomColorIndex());
  b.Diagonal = Border(dat.Get_DiagonalStyle(), dat.Get_DiagonalColorIndex());
  // Bits 30 and 31 combine: both set give kDiagonalBoth, 3.
  b.DiagonalStyle = (dat.Get_DiagonalDown() ? TDzdBorders::kDiagonalDown : 0) | (dat.Get_DiagonalUp() ? TDzdBorders::kDiagonalUp : 0);

  TDzdFillPattern fill;
  // Stored one higher: record value 0 (none) becomes kNone 1, value 1 becomes kSolid 2.
  fill.Pattern = dat.Get_CellPattern() + 1;
  fill.FgColor = TExcelColor::FromBiff8ColorIndex(dat.Get_CellFgColorIndex());
  fill.BgColor = TExcelColor::FromBiff8ColorIndex(dat.Get_CellBgColorIndex());

  // Registration comes after every read, so a short body throws before either list grows; equal
  // borders from other formats come back as the same pointer.
  FBorders = borders.Add(b);
  FFill = fills.Add(fill);
  // Fields changed after any hash was cached, so it is reset.
  InvalidateCachedHashCode();
}

void TXFRecord::LoadFromBiff5(TBytes& data, TBorderList& borders, TPatternList& fills, const TXFMap* xfMap) {
  TXFDat dat(data);
  // Bytes 12..15 end the 16-byte body: reading them first makes a short body fail before any field
  // or list changes.
  const uint32_t options12 = dat.Get_Options12_95();
  LoadCommon(dat, xfMap);
  static constexpr uint8_t kRotationOfOrientation[4] = {0, 255, 90, 180};
  // The 2-bit orientation maps 0 to 0, 1 to 255 (stacked), 2 to 90 and 3 to 180, which falls in
  // the clockwise range.
  FRotation = kRotationOfOrientation[dat.Get_Orientation95()];
  // Fields BIFF5 lacks get defaults, so reloading a record that held BIFF8 values clears them.
  FJustLast = false;
  FIndent = 0;
  FShrinkToFit = false;
  FReadingOrder = 0;
  FPivotButton = false;
  SetLinkedFromUsed(dat.Get_UsedAttributes95());

  TDzdBorders b;
  // The same bits Get_TopStyle95, Get_TopColorIndex95 and their left and right neighbours read;
  // BIFF5 has no diagonal, so Diagonal and DiagonalStyle stay at their defaults.
  b.Top = Border(options12 & 0x7, (options12 >> 9) & 0x7F);
  b.Left = Border((options12 >> 3) & 0x7, (options12 >> 16) & 0x7F);
  b.Right = Border((options12 >> 6) & 0x7, (options12 >> 23) & 0x7F);
  b.Bottom = Border(dat.Get_BottomStyle95(), dat.Get_BottomColorIndex95());

  TDzdFillPattern fill;
  fill.Pattern = dat.Get_CellPattern95() + 1;
  fill.FgColor = TExcelColor::FromBiff8ColorIndex(dat.Get_CellFgColorIndex95());
  fill.BgColor = TExcelColor::FromBiff8ColorIndex(dat.Get_CellBgColorIndex95());

  FBorders = borders.Add(b);
  FFill = fills.Add(fill);
  InvalidateCachedHashCode();
}

TXFRecord::TXFRecord(const TDzdFormat& format, TXFGlobals& globals, bool addBuiltInStyle, bool firstFont) {
  FId = kId;
  if (firstFont) {
    // The font overwrites font 0, so the index is 0 whatever the list held.
    globals.Fonts.SetFont0(format.Font);
    FFontIndex = 0;
  } else {
    // AddFont answers record-stream numbering, so this can be 5 or more but never 4 once the list
    // has five fonts.
    FFontIndex = globals.Fonts.AddFont(format.Font);
  }
  FFormatIndex = globals.Formats.AddFormat(format.Format);

  if (format.IsStyle) {
    FParent = kStyleParent;
  } else {
    const UString name = format.Get_NotNullParentStyle();
    // A name unknown, or naming an index past the style formats, either adds that name as a new
    // style format or falls back to style format 0.
    int32_t parent = globals.Styles.GetStyle(name);
    if (parent < 0 || parent >= globals.StyleXF.Count())
      parent = addBuiltInStyle ? AddBuiltIntStyle(name, globals) : 0;
    FParent = parent;
  }

  FBorders = globals.Borders.Add(format.Borders);
  FFill = globals.Fills.Add(format.FillPattern);
  FIsStyle = format.IsStyle;
  FHAlignment = format.HAlignment;
  FVAlignment = format.VAlignment;
  FWrapText = format.WrapText;
  FJustLast = format.JustLast;
  FShrinkToFit = format.ShrinkToFit;
  FLocked = format.Locked;
  FHidden = format.Hidden;
  FRotation = format.Rotation;
  FReadingOrder = format.ReadingOrder;
  FIndent = format.Indent;
  FLotusPrefix = format.Lotus123Prefix;

  FLinkedStyle = format.LinkedStyle;
  // Only cell formats that ask for it get their flags worked out; style formats and explicit flags
  // are kept as given.
  if (!FIsStyle && FLinkedStyle.AutomaticChoose) {
    // Groups equal to the parent style's follow it. Without the parent
    // style (a list not completed yet) the flags stay as described.
    if (FParent >= 0 && FParent < globals.StyleXF.Count()) {
      const TXFRecord& p = globals.StyleXF.Get_Item(FParent);
      // Each group is linked only when every one of its fields equals the parent's; borders and
      // fills compare by pointer, which holds because both were registered in globals' shared
      // lists.
      FLinkedStyle.LinkedAlignment = FHAlignment == p.FHAlignment && FVAlignment == p.FVAlignment &&
                                     FWrapText == p.FWrapText && FJustLast == p.FJustLast &&
                                     FRotation == p.FRotation && FIndent == p.FIndent &&
                                     FShrinkToFit == p.FShrinkToFit && FReadingOrder == p.FReadingOrder;
      FLinkedStyle.LinkedBorder = FBorders == p.FBorders;
      FLinkedStyle.LinkedPattern = FFill == p.FFill;
      FLinkedStyle.LinkedFont = FFontIndex == p.FFontIndex;
      FLinkedStyle.LinkedNumericFormat = FFormatIndex == p.FFormatIndex;
      FLinkedStyle.LinkedProtection = FLocked == p.FLocked && FHidden == p.FHidden;
    }
    // Cleared even when the parent was out of range, so the flags from the description stand.
    FLinkedStyle.AutomaticChoose = false;
  }
}

// The copy constructor leaves the future-storage records out.
TBaseRecord* TXFRecord::MemberwiseClone() const { return new TXFRecord(*this); }

TBaseRecord* TXFRecord::DoCopyTo(TSheetInfo* info) const {
  auto* copy = new TXFRecord(*this);
  TRecordPtr<TXFRecord> guard(copy);
  // Each future-storage record is cloned for info; guard frees the copy if a clone throws, and
  // release hands it to the caller.
  for (const auto& rec : FFutureStorage) {
    TRecordPtr<TxBaseRecord> c(static_cast<TxBaseRecord*>(TBaseRecord::Clone(rec.get(), info)));
    copy->FFutureStorage.push_back(std::move(c));
  }
  return guard.release();
}

TDzdFormat TXFRecord::DzdFormat(const TStyleRecordList& styles, const TFontList& fonts,
                                const TFormatRecordList& formats) const {
  TDzdFormat f;
  // A null border or fill leaves the description's defaults.
  if (FBorders != nullptr) f.Borders = *FBorders;
  if (FFill != nullptr) f.FillPattern = *FFill;
  // Without fonts the description keeps its default font; otherwise the record-stream index is
  // mapped to a position first.
  if (fonts.Count() > 0) f.Font = fonts.Get(GetActualFontIndex(fonts));
  f.Format = formats.Format(FFormatIndex);
  f.HAlignment = FHAlignment;
  f.VAlignment = FVAlignment;
  f.WrapText = FWrapText;
  f.JustLast = FJustLast;
  f.ShrinkToFit = FShrinkToFit;
  f.Locked = FLocked;
  f.Hidden = FHidden;
  f.Rotation = FRotation;
  f.Indent = FIndent;
  f.ReadingOrder = FReadingOrder;
  f.Lotus123Prefix = FLotusPrefix;
  f.IsStyle = FIsStyle;
  f.LinkedStyle = FLinkedStyle;
  // An unnamed parent gives an empty name, which Get_NotNullParentStyle then reads as "Normal".
  if (!FIsStyle) f.ParentStyle = styles.GetStyleNameFromXF(FParent);
  return f;
}

int32_t TXFRecord::GetActualFontIndex(int32_t fontCount) const {
  int32_t i = FFontIndex;
  // Example: index 5 gives position 4; index 9 with 6 fonts gives 8, past the list, so 0; a
  // negative index gives 0.
  if (i >= 4) --i;
  if (i < 0 || i >= fontCount) i = 0;
  return i;
}

void TXFRecord::MergeWithParentStyle(const TXFRecord& parent) {
  // Borders and fill copy the parent's pointer, so a merged format shares the parent's instances.
  if (FLinkedStyle.LinkedNumericFormat) FFormatIndex = parent.FFormatIndex;
  if (FLinkedStyle.LinkedFont) FFontIndex = parent.FFontIndex;
  if (FLinkedStyle.LinkedAlignment) {
    FHAlignment = parent.FHAlignment;
    FVAlignment = parent.FVAlignment;
    FWrapText = parent.FWrapText;
    FJustLast = parent.FJustLast;
    FRotation = parent.FRotation;
    FIndent = parent.FIndent;
    FShrinkToFit = parent.FShrinkToFit;
    FReadingOrder = parent.FReadingOrder;
  }
  if (FLinkedStyle.LinkedBorder) FBorders = parent.FBorders;
  if (FLinkedStyle.LinkedPattern) FFill = parent.FFill;
  if (FLinkedStyle.LinkedProtection) {
    FLocked = parent.FLocked;
    FHidden = parent.FHidden;
  }
  InvalidateCachedHashCode();
}

bool TXFRecord::Equals(const TXFRecord& o) const {
  if (this == &o) return true;
  // Every field but FId and FCachedHash is compared; borders and fills by address, so two formats
  // match only when their instances came from the same shared list.
  if (FFontIndex != o.FFontIndex || FFormatIndex != o.FFormatIndex || FHAlignment != o.FHAlignment ||
      FVAlignment != o.FVAlignment || FWrapText != o.FWrapText || FShrinkToFit != o.FShrinkToFit ||
      FLocked != o.FLocked || FHidden != o.FHidden || FLotusPrefix != o.FLotusPrefix || FRotation != o.FRotation ||
      FJustLast != o.FJustLast || FReadingOrder != o.FReadingOrder || FExtraFlag != o.FExtraFlag ||
      FIndent != o.FIndent || FPivotButton != o.FPivotButton || FIsStyle != o.FIsStyle || FParent != o.FParent ||
      FFill != o.FFill || FBorders != o.FBorders || !(FLinkedStyle == o.FLinkedStyle) ||
      FExtensions != o.FExtensions || FFutureStorage.size() != o.FFutureStorage.size())
    return false;
  for (size_t i = 0; i < FFutureStorage.size(); ++i) {
    const TxBaseRecord& a = *FFutureStorage[i];
    const TxBaseRecord& b = *o.FFutureStorage[i];
    // Future-storage records must match one by one in order, by id and bytes.
    if (a.Get_GetId() != b.Get_GetId() || a.Data() != b.Data()) return false;
  }
  return true;
}

int32_t TXFRecord::GetHashCode() const {
  // 0 marks no cached hash, so a hash that comes out as 0 is worked out again on every call.
  if (FCachedHash != 0) return FCachedHash;
  TKeyedHasher hasher;
  // Borders and fill are hashed by address, as Equals compares them; extensions and future storage
  // are left out, so formats differing only there share a hash and Equals separates them.
  for (uint64_t v : {static_cast<uint64_t>(FFontIndex), static_cast<uint64_t>(reinterpret_cast<uintptr_t>(FBorders)),
                     static_cast<uint64_t>(FFormatIndex), static_cast<uint64_t>(FHAlignment),
                     static_cast<uint64_t>(FVAlignment), uint64_t{FLocked}, uint64_t{FHidden}, uint64_t{FWrapText},
                     uint64_t{FShrinkToFit}, uint64_t{FLotusPrefix}, uint64_t{FRotation}, uint64_t{FJustLast},
                     uint64_t{FReadingOrder}, uint64_t{FExtraFlag}, uint64_t{FIndent}, uint64_t{FPivotButton},
                     static_cast<uint64_t>(reinterpret_cast<uintptr_t>(FFill)),
                     static_cast<uint64_t>(FLinkedStyle.GetHashCode()), uint64_t{FIsStyle},
                     static_cast<uint64_t>(FParent)})
    hasher.Add(v);
  const uint64_t h = hasher.Finish();
  // The 64-bit hash is folded to 32 bits by XOR of its halves.
  FCachedHash = static_cast<int32_t>(static_cast<uint32_t>(h ^ (h >> 32)));
  return FCachedHash;
}

bool TXFRecord::Wraps(bool wrapText, THFlxAlignment h, TVFlxAlignment v, uint8_t rotation) {
  // Unlike Get_WillWrap, stacked text (rotation 255) counts as wrapping.
  return wrapText || h == THFlxAlignment::justify || h == THFlxAlignment::distributed ||
         v == TVFlxAlignment::justify || v == TVFlxAlignment::distributed || rotation == 255;
}

bool TXFRecord::Get_WillWrap() const {
  return FWrapText || FHAlignment == THFlxAlignment::justify || FHAlignment == THFlxAlignment::distributed ||
         FVAlignment == TVFlxAlignment::justify || FVAlignment == TVFlxAlignment::distributed;
}

void TXFRecord::AddExt(const TBytes& extBody) {
  // For a listed format, use TXFRecordList::AddExt so the lookup follows the new content.
  FExtensions.push_back(extBody);
  InvalidateCachedHashCode();
}

void TXFRecord::AddFutureStorage(TRecordPtr<TxBaseRecord> record) {
  // A null record is ignored.
  if (record) FFutureStorage.push_back(std::move(record));
}

int32_t TXFRecord::AddBuiltIntStyle(const UString& name, TXFGlobals& globals) {
  return AddStyleFormat(globals.StyleXF, globals.Styles, name, globals);
}

void TXFRecord::MoveBordersAndPatternsToOtherFile(const TBorderList&, TBorderList& toBorders, const TPatternList&,
                                                  TPatternList& toFills) {
  // The source lists are not read: MakeUnique gives the target's instance with equal content, and
  // null stays null.
  FBorders = toBorders.MakeUnique(FBorders);
  FFill = toFills.MakeUnique(FFill);
  InvalidateCachedHashCode();
}

// ---------------------------------------------------------------------------
// The lookup cache

bool TSortedXFCache::Find(const TXFRecord& format, int32_t& index) const {
  // The key is a record pointer, hashed and compared by content, so any format with equal content
  // finds the entry.
  auto it = FEntries.find(&format);
  if (it == FEntries.end()) return false;
  index = it->second.Index;
  return true;
}

void TSortedXFCache::Add(const TXFRecord& format, int32_t index) {
  auto it = FEntries.find(&format);
  if (it == FEntries.end()) {
    FEntries.emplace(&format, Entry{index, 1});
    return;
  }
  // The entry is taken out and its key repointed at this record before reinsertion; content is
  // equal, so it lands in the same bucket. Example: equal formats added at 2 then 7 give {2,1}
  // then {7,2}.
  const int32_t members = it->second.Members + 1;
  auto node = FEntries.extract(it);
  node.key() = &format;
  node.mapped() = Entry{index, members};
  FEntries.insert(std::move(node));
}

int32_t TSortedXFCache::Remove(const TXFRecord& format) {
  auto it = FEntries.find(&format);
  if (it == FEntries.end()) return 0;
  // Only the record the key points at ends the entry. Example: {7,2} keyed on record 7: removing
  // record 2 gives {7,1} and 0; removing record 7 erases it and answers 1.
  if (it->first == &format) {
    const int32_t others = it->second.Members - 1;
    FEntries.erase(it);
    return others;
  }
  if (it->second.Members > 1) --it->second.Members;
  return 0;
}

void TSortedXFCache::Put(const TXFRecord& format, int32_t index, int32_t count) {
  // Drops whatever entry held equal content, whichever record its key pointed at.
  FEntries.erase(&format);
  FEntries.emplace(&format, Entry{index, count});
}

void TSortedXFCache::Shift(int32_t from, int32_t delta) {
  // Walks every entry, so a shift costs the number of distinct contents.
  for (auto& entry : FEntries)
    if (entry.second.Index >= from) entry.second.Index += delta;
}

// ---------------------------------------------------------------------------
// TXFRecordList

TXFRecordList::~TXFRecordList() {
  // The cache goes first: its keys point into the listed records and hash through them.
  FCache.Clear();
  FList.clear();
}

void TXFRecordList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Get_Count()) throw EArgumentOutOfRangeException();
}

TXFRecord& TXFRecordList::Get_Item(int32_t index) const {
  CheckIndex(index);
  return *FList[static_cast<size_t>(index)];
}

void TXFRecordList::Set_Item(int32_t index, TRecordPtr<TXFRecord> record) {
  CheckIndex(index);
  // old stays alive until the cache has hashed it; excluding index keeps the new record from being
  // counted by Retarget and then again by Add.
  TRecordPtr<TXFRecord> old = std::move(FList[static_cast<size_t>(index)]);
  FList[static_cast<size_t>(index)] = std::move(record);
  const int32_t others = FCache.Remove(*old);
  if (others > 0) Retarget(*old, others, index);
  FCache.Add(*FList[static_cast<size_t>(index)], index);
}

int32_t TXFRecordList::Add(TRecordPtr<TXFRecord> record) {
  FList.push_back(std::move(record));
  // An appended record is the last one, so OnAdd shifts nothing.
  const int32_t index = Get_Count() - 1;
  OnAdd(*FList.back(), index);
  return index;
}

void TXFRecordList::Insert(int32_t index, TRecordPtr<TXFRecord> record) {
  // index may equal the count, which appends.
  if (index < 0 || index > Get_Count()) throw EArgumentOutOfRangeException();
  FList.insert(FList.begin() + index, std::move(record));
  OnAdd(*FList[static_cast<size_t>(index)], index);
}

void TXFRecordList::Delete(int32_t index) {
  CheckIndex(index);
  // old is held until OnDelete has hashed and compared it.
  TRecordPtr<TXFRecord> old = std::move(FList[static_cast<size_t>(index)]);
  FList.erase(FList.begin() + index);
  OnDelete(*old, index);
}

void TXFRecordList::Clear() {
  FCache.Clear();
  FList.clear();
}

void TXFRecordList::CopyFrom(const TXFRecordList& source) {
  // Copying into itself would clear the source first, so it is skipped.
  if (&source == this) return;
  Clear();
  FList.reserve(source.FList.size());
  // Each record is deep-copied with DoCopyTo, future storage included, and Add rebuilds the lookup
  // as it goes.
  for (const auto& r : source.FList) Add(TRecordPtr<TXFRecord>(static_cast<TXFRecord*>(r->DoCopyTo(nullptr))));
}

int64_t TXFRecordList::Get_TotalSize() const {
  int64_t n = 0;
  // Each record counts 24 bytes, a 4-byte header and a 20-byte body, whatever layout it came from.
  for (const auto& r : FList) n += r->TotalSize();
  return n;
}

int64_t TXFRecordList::Get_TotalSizeNoHeaders() const {
  int64_t n = 0;
  for (const auto& r : FList) n += r->TotalSizeNoHeaders();
  return n;
}

void TXFRecordList::OnAdd(TXFRecord& record, int32_t index) {
  // Cached indexes shift before the new record is added, so only older entries move. Example:
  // inserting at 2 in a list of 5 moves 2..4 to 3..5.
  if (index < Get_Count() - 1) FCache.Shift(index, 1);
  FCache.Add(record, index);
}

void TXFRecordList::OnDelete(TXFRecord& record, int32_t index) {
  // The record has left the list already; cached indexes still count it.
  const int32_t others = FCache.Remove(record);
  // Indexes above the removed one move down by one; nothing moves when the last record went.
  if (index < Get_Count()) FCache.Shift(index + 1, -1);
  if (others > 0) Retarget(record, others, -1);
}

void TXFRecordList::Retarget(const TXFRecord& content, int32_t members, int32_t exclude) {
  // Scanning from the end picks the highest index, the one Add or RebuildCache would have made the
  // answer.
  for (int32_t i = Get_Count() - 1; i >= 0; --i) {
    const TXFRecord& r = *FList[static_cast<size_t>(i)];
    if (i != exclude && &r != &content && r.Equals(content)) {
      FCache.Put(r, i, members);
      return;
    }
  }
}

// Adding in index order leaves each content answered by its last format, with the full member
// count.
void TXFRecordList::RebuildCache() {
  FCache.Clear();
  for (int32_t i = 0; i < Get_Count(); ++i) FCache.Add(*FList[static_cast<size_t>(i)], i);
}

bool TXFRecordList::FindFormat(const TXFRecord& format, int32_t& index) const { return FCache.Find(format, index); }

void TXFRecordList::InvalidateCache(int32_t index, const std::function<void(TXFRecord&)>& change) {
  CheckIndex(index);
  TXFRecord& r = *FList[static_cast<size_t>(index)];
  // The record leaves the cache while its hash and content still match its entry.
  const int32_t others = FCache.Remove(r);
  if (others > 0) Retarget(r, others, index);
  // Reset before change so nothing the change computes sees the old hash.
  r.InvalidateCachedHashCode();
  try {
    // If change throws, the record is added back under whatever content it now has and the error
    // goes on.
    change(r);
  } catch (...) {
    r.InvalidateCachedHashCode();
    FCache.Add(r, index);
    throw;
  }
  r.InvalidateCachedHashCode();
  // Re-added under the new content, as one more member if others already share it.
  FCache.Add(r, index);
}

void TXFRecordList::AddExt(int32_t index, const TBytes& extBody) {
  InvalidateCache(index, [&](TXFRecord& r) { r.AddExt(extBody); });
}

void TXFRecordList::EnsureMinimumCellXFs(TXFGlobals& globals) {
  // A list that has any format is left as it is.
  if (Get_Count() > 0) return;
  // With no "Normal" named yet the parent falls back to 0; with no style formats at all no link
  // flag is set.
  Add(TRecordPtr<TXFRecord>(new TXFRecord(TDzdFormat::CreateStandard2007(), globals, false, false)));
}

void TXFRecordList::EnsureMinimumStyles(TStyleRecordList& styles, TXFGlobals& globals) {
  const UString normal = TStyleRecordList::BuiltInStyleName(0);
  // Nothing is added when "Normal" exists in any letter case.
  if (styles.GetStyle(normal) >= 0) return;
  AddStyleFormat(*this, styles, normal, globals);
}

void TXFRecordList::MergeFromPxlXF(TXFRecordList& source, int32_t fontOffset, TXFGlobals& target,
                                   TXFGlobals& sourceGlobals) {
  if (&source == this) return;
  size_t taken = 0;
  try {
    for (; taken < source.FList.size(); ++taken) {
      TRecordPtr<TXFRecord> r = std::move(source.FList[taken]);
      int32_t font = r->Get_FontIndex();
      // Font 0 stays 0, the default font MergeFromPxlFont put in place. Example with offset 5: Pxl
      // font 1 becomes 6, then 7 to skip 4, which is position 6.
      if (font > 0) {
        font += fontOffset;
        if (font >= 4) ++font;
      }
      r->Set_FontIndex(font);
      // The number format is turned from Pocket Excel numbering into text and registered in the
      // target's list.
      r->Set_FormatIndex(target.Formats.AddFormat(sourceGlobals.Formats.FormatFromPxl(r->Get_FormatIndex())));
      r->MoveBordersAndPatternsToOtherFile(sourceGlobals.Borders, target.Borders, sourceGlobals.Fills, target.Fills);
      Add(std::move(r));
    }
  } catch (...) {
    // Slots 0..taken were moved out; the one that failed was freed with r.
    const size_t gone = std::min(taken + 1, source.FList.size());
    // The unmoved formats move to the front of source, and its cache is rebuilt for their new
    // indexes.
    source.FList.erase(source.FList.begin(), source.FList.begin() + static_cast<std::ptrdiff_t>(gone));
    source.RebuildCache();
    throw;
  }
  // On success source ends empty, its cache included.
  source.Clear();
}

}  // namespace kestrow
