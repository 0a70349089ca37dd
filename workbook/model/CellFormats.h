// Cell formats (XF records): how a cell is shown. Every cell holds the index
// of a cell format; cell formats and named styles point to style formats.
// The text export reads one field, the number-format id; the rest is held so
// that formats can be compared, described and made unique.
#pragma once

#include "platform/KeyedHash.h"
#include "workbook/core/Strings.h"
#include "workbook/model/Fonts.h"
#include "workbook/model/NumberFormatList.h"
#include "workbook/model/Records.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrow {

class TXFMap;
class TXFRecord;
class TXFRecordList;

// ---------------------------------------------------------------------------
// Colours, fills and borders

enum class TColorType : uint8_t { Automatic, RGB, Indexed, Theme };

struct TExcelColor {
  // The system colour indexes of record-stream files.
  static constexpr int32_t kSystemForeground = 0x40;  // window text: automatic pattern and border colour
  static constexpr int32_t kSystemBackground = 0x41;  // window background: automatic fill background
  static constexpr int32_t kSystemFontAutomatic = 0x7FFF;

  TColorType ColorType = TColorType::Automatic;
  uint32_t RGB = 0;    // 0xRRGGBB of an RGB colour
  int32_t Index = 0;   // palette index 8..63 of an indexed colour; the system index of an automatic one
  int32_t Theme = 0;
  double Tint = 0;

  static TExcelColor Automatic(int32_t systemIndex = kSystemForeground);
  static TExcelColor FromRGB(uint32_t rgb);
  static TExcelColor FromTheme(int32_t theme, double tint);
  // A colour index of a BIFF5/BIFF8 record: 0..7 are the fixed colours,
  // 8..63 the standard palette, anything else a system colour (automatic).
  static TExcelColor FromBiff8ColorIndex(int32_t index);
  // 0xRRGGBB of a palette index 0..63 in the standard palette; 0 for others.
  static uint32_t StandardPaletteColor(int32_t index);

  bool IsAutomatic() const { return ColorType == TColorType::Automatic; }
  // The colour as 0xRRGGBB: automatic and theme colours answer automaticRgb.
  uint32_t ToRGB(uint32_t automaticRgb) const;
  size_t Hash() const;
  friend bool operator==(const TExcelColor&, const TExcelColor&) = default;
};

struct TDzdFillPattern {
  static constexpr int32_t kNone = 1;   // record value 0
  static constexpr int32_t kSolid = 2;  // record value 1
  static constexpr int32_t kGray125 = 18;

  int32_t Pattern = kNone;  // the record's 6-bit pattern + 1
  TExcelColor FgColor = TExcelColor::Automatic(TExcelColor::kSystemForeground);
  TExcelColor BgColor = TExcelColor::Automatic(TExcelColor::kSystemBackground);

  size_t Hash() const;
  friend bool operator==(const TDzdFillPattern&, const TDzdFillPattern&) = default;
};

struct TDzdOneBorder {
  int32_t Style = 0;  // line style as the records number it: 0 none, 1 thin, ... 13 slanted dash-dot
  TExcelColor Color = TExcelColor::Automatic(TExcelColor::kSystemForeground);
  friend bool operator==(const TDzdOneBorder&, const TDzdOneBorder&) = default;
};

struct TDzdBorders {
  enum : int32_t { kDiagonalNone = 0, kDiagonalDown = 1, kDiagonalUp = 2, kDiagonalBoth = 3 };
  TDzdOneBorder Left, Right, Top, Bottom, Diagonal;
  int32_t DiagonalStyle = kDiagonalNone;

  size_t Hash() const;
  friend bool operator==(const TDzdBorders&, const TDzdBorders&) = default;
};

// Content-equal values share one instance, so that formats can compare their
// borders and fills by instance. Instances live as long as the list.
template <class T>
class TSharedInstanceList {
 public:
  TSharedInstanceList() = default;
  TSharedInstanceList(const TSharedInstanceList&) = delete;
  TSharedInstanceList& operator=(const TSharedInstanceList&) = delete;

  // The list's instance with value's content, added when there is none.
  const T* Add(const T& value) {
    auto it = FIndex.find(&value);
    if (it != FIndex.end()) return *it;
    FItems.push_back(value);
    const T* added = &FItems.back();
    FIndex.insert(added);
    return added;
  }
  // The list's instance equal to instance (which may belong to another list).
  const T* MakeUnique(const T* instance) { return instance == nullptr ? nullptr : Add(*instance); }
  bool Owns(const T* instance) const {
    auto it = FIndex.find(instance);
    return it != FIndex.end() && *it == instance;
  }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

 private:
  struct Hasher {
    size_t operator()(const T* p) const { return p->Hash(); }
  };
  struct Equal {
    bool operator()(const T* a, const T* b) const { return *a == *b; }
  };
  std::deque<T> FItems;  // stable addresses
  std::unordered_set<const T*, Hasher, Equal> FIndex;
};

class TBorderList : public TSharedInstanceList<TDzdBorders> {};

class TPatternList : public TSharedInstanceList<TDzdFillPattern> {
 public:
  // The two fills a package's styles must start with: none and gray 12.5%.
  void EnsureRequiredFills();
};

// ---------------------------------------------------------------------------
// Format descriptions

enum class THFlxAlignment : int32_t {
  general = 0, left = 1, center = 2, right = 3, fill = 4, justify = 5, center_across_selection = 6, distributed = 7
};
enum class TVFlxAlignment : int32_t { top = 0, center = 1, bottom = 2, justify = 3, distributed = 4 };

// Which attribute groups of a format follow its parent style (true) rather
// than the format's own values.
struct TLinkedStyle {
  bool AutomaticChoose = false;
  bool LinkedNumericFormat = false;
  bool LinkedFont = false;
  bool LinkedAlignment = false;
  bool LinkedBorder = false;
  bool LinkedPattern = false;
  bool LinkedProtection = false;

  int32_t GetHashCode() const;
  friend bool operator==(const TLinkedStyle&, const TLinkedStyle&) = default;
};

// The complete description of a cell or style format, by value.
struct TDzdFormat {
  TDzdFont Font;
  TDzdBorders Borders;
  TDzdFillPattern FillPattern;
  UString Format;  // number-format text; empty is General
  THFlxAlignment HAlignment = THFlxAlignment::general;
  TVFlxAlignment VAlignment = TVFlxAlignment::bottom;
  bool Locked = true;
  bool Hidden = false;
  UString ParentStyle;  // the name of a cell format's style; empty for Normal
  bool WrapText = false;
  bool ShrinkToFit = false;
  uint8_t Rotation = 0;
  uint8_t Indent = 0;
  bool Lotus123Prefix = false;
  bool IsStyle = false;
  TLinkedStyle LinkedStyle;
  uint8_t ReadingOrder = 0;
  bool JustLast = false;

  // The default cell format of a new 2007 workbook: the default font,
  // General, bottom-aligned, locked, no fill or border, all from its style.
  static TDzdFormat CreateStandard2007();
  UString Get_NotNullParentStyle() const;
  friend bool operator==(const TDzdFormat&, const TDzdFormat&) = default;
};

// The fonts cell formats point into. Font indexes in record-stream
// numbering skip 4: index 5 is position 4.
class TFontList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FFonts.size()); }
  // An index outside the list raises EArgumentOutOfRangeException.
  const TDzdFont& Get(int32_t position) const;
  void Add(const TDzdFont& font);
  // Font 0 becomes font; the list gets it as its first font when empty.
  void SetFont0(const TDzdFont& font);
  // The font index (record-stream numbering) of a font equal to font; font
  // is added when there is none.
  int32_t AddFont(const TDzdFont& font);
  static int32_t PositionToIndex(int32_t position) { return position < 4 ? position : position + 1; }
  // Takes the fonts of a Pocket Excel workbook, whose cell formats number
  // fonts by position: its font 0 becomes this list's font 0 (the default
  // font), its other fonts are appended in order. Cell formats merged with
  // a font offset of Count() - 1, taken before, then point at them.
  void MergeFromPxlFont(const TFontList& source);

 private:
  struct Hasher {
    size_t operator()(const TDzdFont& f) const;
  };
  std::vector<TDzdFont> FFonts;
  std::unordered_map<TDzdFont, int32_t, Hasher> FFirst;  // content -> lowest position
};

// Named styles: a name (compared ignoring letter case) to a style-format
// index. Built-in style 0 is "Normal".
class TStyleRecordList {
 public:
  static UString BuiltInStyleName(int32_t id);
  // The style-format index of the named style; -1 when there is none.
  int32_t GetStyle(const UString& name) const;
  void SetStyle(const UString& name, int32_t styleXF);
  // The first name given to style format styleXF; empty when none.
  UString GetStyleNameFromXF(int32_t styleXF) const;
  int32_t Count() const { return static_cast<int32_t>(FByName.size()); }

 private:
  struct Entry {
    UString Name;
    int32_t StyleXF = -1;
  };
  TTextMap<Entry> FByName;  // key: the name with its ASCII letters upper-cased
  TNumberMap<int32_t, UString> FNameOfXF;
};

// The lists of the workbook globals that creating and describing formats use.
struct TXFGlobals {
  TFontList& Fonts;
  TFormatRecordList& Formats;
  TStyleRecordList& Styles;
  TXFRecordList& StyleXF;
  TBorderList& Borders;
  TPatternList& Fills;
};

// ---------------------------------------------------------------------------
// The body of one XF record

// Fields of a BIFF8 XF body (20 bytes) and, with the suffix 95, of a BIFF5
// one (16 bytes). Every read and write is bounds checked: a field past the
// body raises XlsErr 0xE.
class TXFDat {
 public:
  explicit TXFDat(TBytes& data) : FData(data) {}

  uint16_t Get_Font() const;
  uint16_t Get_Format() const;
  uint16_t Get_Options4() const;
  uint16_t Get_Options6() const;
  uint16_t Get_Options8() const;
  uint32_t Get_Options10() const;
  uint32_t Get_Options14() const;
  uint16_t Get_Options18() const;
  void Set_Font(uint16_t v);
  void Set_Format(uint16_t v);
  void Set_Options4(uint16_t v);
  void Set_Options6(uint16_t v);
  void Set_Options8(uint16_t v);
  void Set_Options10(uint32_t v);
  void Set_Options14(uint32_t v);
  void Set_Options18(uint16_t v);

  bool Get_Locked() const { return (Get_Options4() & 0x1) != 0; }
  bool Get_Hidden() const { return (Get_Options4() & 0x2) != 0; }
  bool Get_IsStyle() const { return (Get_Options4() & 0x4) != 0; }
  bool Get_LotusPrefix() const { return (Get_Options4() & 0x8) != 0; }
  int32_t Get_Parent() const { return Get_Options4() >> 4; }
  int32_t Get_HAlign() const { return Get_Options6() & 0x7; }
  bool Get_WrapText() const { return (Get_Options6() & 0x8) != 0; }
  int32_t Get_VAlign() const { return (Get_Options6() >> 4) & 0x7; }

  // BIFF8 only.
  bool Get_JustLast() const { return (Get_Options6() & 0x80) != 0; }
  uint8_t Get_Rotation() const { return static_cast<uint8_t>(Get_Options6() >> 8); }
  uint8_t Get_Indent() const { return Get_Options8() & 0xF; }
  bool Get_ShrinkToFit() const { return (Get_Options8() & 0x10) != 0; }
  uint8_t Get_ReadingOrder() const { return (Get_Options8() >> 6) & 0x3; }
  // Bits 0..5: number format, font, alignment, border, fill, protection are the format's own.
  int32_t Get_UsedAttributes() const { return (Get_Options8() >> 10) & 0x3F; }
  int32_t Get_LeftStyle() const { return Get_Options10() & 0xF; }
  int32_t Get_RightStyle() const { return (Get_Options10() >> 4) & 0xF; }
  int32_t Get_TopStyle() const { return (Get_Options10() >> 8) & 0xF; }
  int32_t Get_BottomStyle() const { return (Get_Options10() >> 12) & 0xF; }
  int32_t Get_LeftColorIndex() const { return (Get_Options10() >> 16) & 0x7F; }
  int32_t Get_RightColorIndex() const { return (Get_Options10() >> 23) & 0x7F; }
  bool Get_DiagonalDown() const { return (Get_Options10() >> 30) & 1; }
  bool Get_DiagonalUp() const { return (Get_Options10() >> 31) & 1; }
  int32_t Get_TopColorIndex() const { return Get_Options14() & 0x7F; }
  int32_t Get_BottomColorIndex() const { return (Get_Options14() >> 7) & 0x7F; }
  int32_t Get_DiagonalColorIndex() const { return (Get_Options14() >> 14) & 0x7F; }
  int32_t Get_DiagonalStyle() const { return (Get_Options14() >> 21) & 0xF; }
  int32_t Get_CellPattern() const { return (Get_Options14() >> 26) & 0x3F; }
  int32_t Get_CellFgColorIndex() const { return Get_Options18() & 0x7F; }
  int32_t Get_CellBgColorIndex() const { return (Get_Options18() >> 7) & 0x7F; }
  bool Get_PivotButton() const { return (Get_Options18() & 0x4000) != 0; }

  // BIFF5 only.
  uint32_t Get_Options8_95() const;
  uint32_t Get_Options12_95() const;
  void Set_Options8_95(uint32_t v);
  void Set_Options12_95(uint32_t v);
  int32_t Get_Orientation95() const { return (Get_Options6() >> 8) & 0x3; }
  int32_t Get_UsedAttributes95() const { return (Get_Options6() >> 10) & 0x3F; }
  int32_t Get_CellFgColorIndex95() const { return Get_Options8_95() & 0x7F; }
  int32_t Get_CellBgColorIndex95() const { return (Get_Options8_95() >> 7) & 0x7F; }
  int32_t Get_CellPattern95() const { return (Get_Options8_95() >> 16) & 0x3F; }
  int32_t Get_BottomStyle95() const { return (Get_Options8_95() >> 22) & 0x7; }
  int32_t Get_BottomColorIndex95() const { return (Get_Options8_95() >> 25) & 0x7F; }
  int32_t Get_TopStyle95() const { return Get_Options12_95() & 0x7; }
  int32_t Get_LeftStyle95() const { return (Get_Options12_95() >> 3) & 0x7; }
  int32_t Get_RightStyle95() const { return (Get_Options12_95() >> 6) & 0x7; }
  int32_t Get_TopColorIndex95() const { return (Get_Options12_95() >> 9) & 0x7F; }
  int32_t Get_LeftColorIndex95() const { return (Get_Options12_95() >> 16) & 0x7F; }
  int32_t Get_RightColorIndex95() const { return (Get_Options12_95() >> 23) & 0x7F; }

 private:
  TBytes& FData;
};

// ---------------------------------------------------------------------------
// Cell formats

class TXFRecord : public TBaseRecord {
 public:
  static constexpr int32_t kId = 0x00E0;
  static constexpr int32_t kStyleParent = 0xFFF;  // the parent of a style format
  static constexpr int32_t kBiff8BodySize = 20;
  static constexpr int32_t kBiff5BodySize = 16;

  // From the body of a BIFF8 / BIFF5 XF record; borders and fill are
  // registered in the given lists. xfMap turns a cell format's parent into a
  // style-format index; without one the parent is kept as read. A body
  // shorter than its fields raises XlsErr 0xE.
  static TRecordPtr<TXFRecord> FromBiff8(TBytes data, TBorderList& borders, TPatternList& fills, const TXFMap* xfMap);
  static TRecordPtr<TXFRecord> FromBiff5(TBytes data, TBorderList& borders, TPatternList& fills, const TXFMap* xfMap);
  // From a complete description. With firstFont the font becomes font 0 of
  // the font list; with addBuiltInStyle a parent style that is not there
  // yet is added as a built-in style.
  TXFRecord(const TDzdFormat& format, TXFGlobals& globals, bool addBuiltInStyle, bool firstFont);
  ~TXFRecord() override;

  void LoadFromBiff8(TBytes& data, TBorderList& borders, TPatternList& fills, const TXFMap* xfMap);
  void LoadFromBiff5(TBytes& data, TBorderList& borders, TPatternList& fills, const TXFMap* xfMap);

  TBaseRecord* DoCopyTo(TSheetInfo* info) const override;
  TBaseRecord* MemberwiseClone() const override;
  int32_t Get_GetId() const override { return FId; }
  int64_t TotalSize() const override { return 4 + kBiff8BodySize; }
  int64_t TotalSizeNoHeaders() const override { return kBiff8BodySize; }

  TDzdFormat DzdFormat(const TStyleRecordList& styles, const TFontList& fonts, const TFormatRecordList& formats) const;
  // The position in the font list: record-stream font index 4 does not
  // exist, indexes past the list are font 0.
  int32_t GetActualFontIndex(int32_t fontCount) const;
  int32_t GetActualFontIndex(const TFontList& fonts) const { return GetActualFontIndex(fonts.Count()); }
  // Copies from parent every attribute group that follows the parent style.
  void MergeWithParentStyle(const TXFRecord& parent);

  bool Equals(const TXFRecord& other) const;
  int32_t GetHashCode() const;
  void InvalidateCachedHashCode() { FCachedHash = 0; }

  bool Get_WillWrap() const;
  // Whether text with this alignment wraps (stacked text counts).
  static bool Wraps(bool wrapText, THFlxAlignment h, TVFlxAlignment v, uint8_t rotation);

  // XFEXT colour extensions of a BIFF8 file are kept as read.
  void AddExt(const TBytes& extBody);
  const std::vector<TBytes>& Extensions() const { return FExtensions; }
  static TExcelColor GetDefaultFgAutoColor() { return TExcelColor::Automatic(TExcelColor::kSystemForeground); }
  static TExcelColor GetDefaultBgAutoColor() { return TExcelColor::Automatic(TExcelColor::kSystemBackground); }
  void AddFutureStorage(TRecordPtr<TxBaseRecord> record);
  int32_t FutureStorageCount() const { return static_cast<int32_t>(FFutureStorage.size()); }

  // Adds the built-in style name with its default format to the style
  // formats and the named styles; answers its style-format index.
  static int32_t AddBuiltIntStyle(const UString& name, TXFGlobals& globals);
  // Re-registers the borders and the fill in another workbook's lists.
  void MoveBordersAndPatternsToOtherFile(const TBorderList& fromBorders, TBorderList& toBorders,
                                         const TPatternList& fromFills, TPatternList& toFills);

  int32_t Get_FontIndex() const { return FFontIndex; }
  void Set_FontIndex(int32_t v) { FFontIndex = v; InvalidateCachedHashCode(); }
  int32_t Get_FormatIndex() const { return FFormatIndex; }
  void Set_FormatIndex(int32_t v) { FFormatIndex = v; InvalidateCachedHashCode(); }
  const TDzdBorders* Get_Borders() const { return FBorders; }
  void Set_Borders(const TDzdBorders* v) { FBorders = v; InvalidateCachedHashCode(); }
  const TDzdFillPattern* Get_Fill() const { return FFill; }
  void Set_Fill(const TDzdFillPattern* v) { FFill = v; InvalidateCachedHashCode(); }
  bool Get_LotusPrefix() const { return FLotusPrefix; }
  void Set_LotusPrefix(bool v) { FLotusPrefix = v; InvalidateCachedHashCode(); }
  bool Get_ExtraFlag() const { return FExtraFlag; }
  void Set_ExtraFlag(bool v) { FExtraFlag = v; InvalidateCachedHashCode(); }
  bool Get_PivotButton() const { return FPivotButton; }
  void Set_PivotButton(bool v) { FPivotButton = v; InvalidateCachedHashCode(); }
  const TLinkedStyle& Get_LinkedStyle() const { return FLinkedStyle; }
  void Set_LinkedStyle(const TLinkedStyle& v) { FLinkedStyle = v; InvalidateCachedHashCode(); }
  bool Get_IsStyle() const { return FIsStyle; }
  void Set_IsStyle(bool v) { FIsStyle = v; InvalidateCachedHashCode(); }
  int32_t Get_Parent() const { return FParent; }
  void Set_Parent(int32_t v) { FParent = v; InvalidateCachedHashCode(); }
  int32_t Get_CachedHash() const { return FCachedHash; }
  THFlxAlignment Get_HAlignment() const { return FHAlignment; }
  void Set_HAlignment(THFlxAlignment v) { FHAlignment = v; InvalidateCachedHashCode(); }
  TVFlxAlignment Get_VAlignment() const { return FVAlignment; }
  void Set_VAlignment(TVFlxAlignment v) { FVAlignment = v; InvalidateCachedHashCode(); }
  uint8_t Get_Rotation() const { return FRotation; }
  void Set_Rotation(uint8_t v) { FRotation = v; InvalidateCachedHashCode(); }
  bool Get_WrapText() const { return FWrapText; }
  void Set_WrapText(bool v) { FWrapText = v; InvalidateCachedHashCode(); }
  uint8_t Get_Indent() const { return FIndent; }
  void Set_Indent(uint8_t v) { FIndent = v; InvalidateCachedHashCode(); }
  bool Get_JustLast() const { return FJustLast; }
  void Set_JustLast(bool v) { FJustLast = v; InvalidateCachedHashCode(); }
  bool Get_ShrinkToFit() const { return FShrinkToFit; }
  void Set_ShrinkToFit(bool v) { FShrinkToFit = v; InvalidateCachedHashCode(); }
  uint8_t Get_IReadOrder() const { return FReadingOrder; }
  void Set_IReadOrder(uint8_t v) { FReadingOrder = v; InvalidateCachedHashCode(); }
  bool Get_Locked() const { return FLocked; }
  void Set_Locked(bool v) { FLocked = v; InvalidateCachedHashCode(); }
  bool Get_Hidden() const { return FHidden; }
  void Set_Hidden(bool v) { FHidden = v; InvalidateCachedHashCode(); }

 protected:
  TXFRecord() = default;
  // Every field but the extension records held for saving.
  TXFRecord(const TXFRecord& other);

 private:
  void LoadCommon(TXFDat& dat, const TXFMap* xfMap);
  void SetLinkedFromUsed(int32_t usedAttributes);

  int32_t FId = kId;
  int32_t FFontIndex = 0;
  const TDzdBorders* FBorders = nullptr;    // shared through a border list
  const TDzdFillPattern* FFill = nullptr;   // shared through a fill list
  int32_t FFormatIndex = 0;
  bool FLotusPrefix = false;
  bool FExtraFlag = false;  // no reader sets it; kept, compared and hashed
  bool FPivotButton = false;
  TLinkedStyle FLinkedStyle;
  bool FIsStyle = false;
  int32_t FParent = 0;
  mutable int32_t FCachedHash = 0;
  std::vector<TBytes> FExtensions;  // XFEXT bodies
  THFlxAlignment FHAlignment = THFlxAlignment::general;
  TVFlxAlignment FVAlignment = TVFlxAlignment::bottom;
  uint8_t FRotation = 0;  // 0-90 counter-clockwise, 91-180 clockwise, 255 stacked
  bool FWrapText = false;
  uint8_t FIndent = 0;
  bool FJustLast = false;
  bool FShrinkToFit = false;
  uint8_t FReadingOrder = 0;
  bool FLocked = false;
  bool FHidden = false;
  std::vector<TRecordPtr<TxBaseRecord>> FFutureStorage;
};

// Content of a listed format -> the index of a listed format with that
// content. Keys point at the listed record they stand for; each entry also
// counts how many listed formats share the content, so a removal only
// searches the list for a replacement when one exists.
class TSortedXFCache {
 public:
  bool Find(const TXFRecord& format, int32_t& index) const;
  // One more listed format with this content, at index: it becomes the one
  // the cache answers.
  void Add(const TXFRecord& format, int32_t index);
  // One listed format with this content less. When the cache answered this
  // very format, its entry is gone and the result is how many others share
  // the content (the caller then finds one of them); 0 otherwise.
  int32_t Remove(const TXFRecord& format);
  // Points the content at format (listed at index), shared by count formats.
  void Put(const TXFRecord& format, int32_t index, int32_t count);
  // Every cached index >= from moves by delta.
  void Shift(int32_t from, int32_t delta);
  void Clear() { FEntries.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }

 private:
  struct Entry {
    int32_t Index;
    int32_t Members;
  };
  struct Hasher {
    size_t operator()(const TXFRecord* r) const { return static_cast<uint32_t>(r->GetHashCode()); }
  };
  struct Equal {
    bool operator()(const TXFRecord* a, const TXFRecord* b) const { return a->Equals(*b); }
  };
  std::unordered_map<const TXFRecord*, Entry, Hasher, Equal> FEntries;
};

// An owning list of formats indexed from 0 with a lookup of equal formats.
// Every change of a listed format must go through InvalidateCache.
class TXFRecordList {
 public:
  TXFRecordList() = default;
  TXFRecordList(const TXFRecordList&) = delete;
  TXFRecordList& operator=(const TXFRecordList&) = delete;
  virtual ~TXFRecordList();

  int32_t Get_Count() const { return static_cast<int32_t>(FList.size()); }
  int32_t Count() const { return Get_Count(); }
  // Index outside 0..count-1 raises EArgumentOutOfRangeException.
  TXFRecord& Get_Item(int32_t index) const;
  TXFRecord& operator[](int32_t index) const { return Get_Item(index); }
  void Set_Item(int32_t index, TRecordPtr<TXFRecord> record);
  int32_t Add(TRecordPtr<TXFRecord> record);
  void Insert(int32_t index, TRecordPtr<TXFRecord> record);
  virtual void Delete(int32_t index);
  virtual void Clear();
  virtual void CopyFrom(const TXFRecordList& source);
  virtual int64_t Get_TotalSize() const;
  virtual int64_t Get_TotalSizeNoHeaders() const;

  // The index of a listed format with format's content.
  bool FindFormat(const TXFRecord& format, int32_t& index) const;
  // An empty list gets the standard format of a new workbook.
  void EnsureMinimumCellXFs(TXFGlobals& globals);
  // Named styles without "Normal" get it, made from its default format and
  // added to this list (the style formats).
  void EnsureMinimumStyles(TStyleRecordList& styles, TXFGlobals& globals);
  // Applies change to format index and keeps the lookup right.
  void InvalidateCache(int32_t index, const std::function<void(TXFRecord&)>& change);
  void UpgradeCache(int32_t from, int32_t delta) { FCache.Shift(from, delta); }
  void AddExt(int32_t index, const TBytes& extBody);
  // Takes over every format of source (a Pocket Excel workbook's): font
  // indexes move past this workbook's fonts, number formats, borders and
  // fills are registered in target's lists. On a failure the format being
  // moved is freed, the rest stays in source, and the error goes on.
  void MergeFromPxlXF(TXFRecordList& source, int32_t fontOffset, TXFGlobals& target, TXFGlobals& sourceGlobals);

 protected:
  virtual void OnAdd(TXFRecord& record, int32_t index);
  virtual void OnDelete(TXFRecord& record, int32_t index);

 private:
  void CheckIndex(int32_t index) const;
  // After the cached format of content's group left (at exclude, or gone):
  // points the cache at the last other listed format with that content.
  void Retarget(const TXFRecord& content, int32_t members, int32_t exclude);
  void RebuildCache();

  std::vector<TRecordPtr<TXFRecord>> FList;
  TSortedXFCache FCache;
};

// Where one XF record of a record-stream file went in the workbook.
struct TBiff8XFPos {
  int32_t CellXF;
  int32_t StyleXF;
  bool IsStyle;
  TBiff8XFPos(int32_t cellXF, int32_t styleXF, bool isStyle) : CellXF(cellXF), StyleXF(styleXF), IsStyle(isStyle) {}
};

}  // namespace kestrow
