/*
 * Builds cell value records and row records from record bodies, whose fields start at byte offset
 * 6, and reports each value as a numeric kind, an error code and a number. RK numbers are packed
 * into a 32-bit word: bit 1 selects a 30-bit integer over the upper half of a double, and bit 0
 * divides by 100. Row records keep an options byte with outline level in bits 0-2, collapsed 0x10,
 * hidden 0x20, custom height 0x40 and formatted 0x80. Thick top, thick bottom and phonetic are
 * kept as separate flags. LoadBody reads these flags from bits 12-14 of the xf word, and
 * XFPlusFlags writes them back at the same positions.
 */
#include "workbook/model/CellRecords.h"

#include "workbook/model/ByteAccess.h"
#include "workbook/model/XFMap.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kestrow {

// The sum is taken in 64 bits so it cannot overflow, and it must land in 0..max. The error reports
// one-based figures: value 5 with delta -7 gives -2, which throws with -1 and max+1.
void TBaseRowColRecord::IncRef(int32_t& value, int32_t delta, int32_t max, XlsErr errorId) {
  const int64_t v = static_cast<int64_t>(value) + delta;
  if (v < 0 || v > max) XlsMessages::ThrowException(errorId, {v + 1, static_cast<int64_t>(max) + 1});
  value = static_cast<int32_t>(v);
}

// Records that hold no formula ignore a cached value.
void TCellRecord::SetCachedValue(const TCellValue&) {}

TNumberRecord* TNumberRecord::Create(TByteView body) {
  return new TNumberRecord(BitOps::GetDouble(body.data(), body.size(), 6));
}

double TNumberRecord::GetNumericValue(int32_t& kind, int32_t& errorCode) const {
  kind = kNumericKindNumber;
  errorCode = kNoErrorCode;
  return FValue;
}

TRKRecord* TRKRecord::Create(TByteView body) { return new TRKRecord(BitOps::GetInt32(body.data(), body.size(), 6)); }

TRKRecord* TRKRecord::CreateFromValue(double value) {
  int32_t rk = 0;
  if (!EncodeRK(rk, value)) TDzdMessages::ThrowException(DzdErr::InvalidCellValue, {value});
  return new TRKRecord(rk);
}

double TRKRecord::GetNumericValue(int32_t& kind, int32_t& errorCode) const {
  kind = kNumericKindNumber;
  errorCode = kNoErrorCode;
  return GetValue(FRK);
}

// For example, rk 10 has bit 1 set and bit 0 clear, so 10>>2 gives 2.0. rk 15 has both bits set,
// so 3 / 100 gives 0.03.
double TRKRecord::GetValue(int32_t rk) {
  double d;
  if (rk & 2) {
    d = static_cast<double>(rk >> 2);  // arithmetic shift: the 30-bit integer keeps its sign
  } else {
    // The upper 30 bits become the high half of a double whose low half is zero: rk 0x3FF00000
    // gives the bits of 1.0.
    const uint64_t bits = static_cast<uint64_t>(static_cast<uint32_t>(rk) & 0xFFFFFFFCu) << 32;
    d = std::bit_cast<double>(bits);
  }
  return (rk & 1) ? d / 100 : d;
}

// The unscaled value is tried first, then the value times 100. Within each, the double form is
// tried before the integer form. For example, 0.01 fails unscaled, but scaled it becomes 1.0,
// whose low 34 bits are clear, giving 0x3FF00001.
bool TRKRecord::EncodeRK(int32_t& rk, double value) {
  if (value > 1E300 || value < -1E300) return false;
  if (value == 0) value = 0;  // negative zero has the form of zero
  for (int flag = 0; flag <= 1; ++flag) {
    const double scaled = flag ? value * 100 : value;
    if (!std::isfinite(scaled)) continue;
    const uint64_t bits = std::bit_cast<uint64_t>(scaled);
    if ((bits & 0x3FFFFFFFFULL) == 0) {  // low 32 bits and bits 0-1 of the high half are clear
      rk = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32) + static_cast<uint32_t>(flag));
      return true;
    }
    // The integer form holds a signed 30-bit number, from -2^29 to 2^29-1.
    if (scaled == std::floor(scaled) && scaled >= -536870912.0 && scaled <= 536870911.0) {
      const auto n = static_cast<int32_t>(scaled);
      // The integer is shifted past the two flag bits and the integer marker 2 is added, so 2
      // unscaled gives 8+0+2 = 10.
      rk = static_cast<int32_t>((static_cast<uint32_t>(n) << 2) + static_cast<uint32_t>(flag) + 2u);
      return true;
    }
  }
  return false;
}

// Runs the same test as EncodeRK and discards the encoded word.
bool TRKRecord::IsRK(double value) {
  int32_t scratch = 0;
  return EncodeRK(scratch, value);
}

TBoolErrRecord* TBoolErrRecord::Create(TByteView body) {
  // The value byte sits at offset 6 and the error flag at offset 7.
  const uint8_t value = BitOps::GetByte(body.data(), body.size(), 6);
  const uint8_t isError = BitOps::GetByte(body.data(), body.size(), 7);
  return new TBoolErrRecord(value, isError != 0);
}

double TBoolErrRecord::GetNumericValue(int32_t& kind, int32_t& errorCode) const {
  if (FIsError) {
    kind = kNumericKindError;
    errorCode = static_cast<int32_t>(ErrCodeToDzdFormulaErrorValue(FValue));
    // An error reports 0 as its number and the mapped code as errorCode.
    return 0;
  }
  kind = kNumericKindBoolean;
  errorCode = kNoErrorCode;
  return FValue != 0 ? 1 : 0;
}

TDzdFormulaErrorValue TBoolErrRecord::ErrCodeToDzdFormulaErrorValue(int32_t code) {
  switch (code) {
    // Listed codes pass through unchanged as enum values; any other code becomes ErrNA.
    case 0: case 7: case 15: case 23: case 29: case 36: case 42: case 43:
      return static_cast<TDzdFormulaErrorValue>(code);
    default:
      return TDzdFormulaErrorValue::ErrNA;
  }
}

TBlankRecord* TBlankRecord::Instance() {
  // One shared instance is created on the first call and returned each time after.
  static TBlankRecord instance;
  return &instance;
}

double TBlankRecord::GetNumericValue(int32_t& kind, int32_t& errorCode) const {
  kind = kNumericKindEmpty;
  errorCode = kNoErrorCode;
  return 0;
}

void TxLabelRecord::SaveToStream(TStream&) const { TDzdMessages::ThrowException(DzdErr::InternalError); }

double TxLabelRecord::GetNumericValue(int32_t& kind, int32_t& errorCode) const {
  kind = kNumericKindString;
  errorCode = kNoErrorCode;
  // Text counts as 1 when non-empty and 0 when empty.
  return FText.empty() ? 0 : 1;
}

TBaseRecord* TCellTextRecord::MemberwiseClone() const {
  auto* copy = new TCellTextRecord(UStringView());
  // The copy gets its own buffer so its view never points into the source's storage; empty text
  // leaves the copy with an empty view and no buffer.
  if (!FText.empty()) {
    copy->FOwned.reset(new char16_t[FText.size()]);
    std::copy(FText.begin(), FText.end(), copy->FOwned.get());
    copy->FText = UStringView(copy->FOwned.get(), FText.size());
  }
  return copy;
}

double TCellTextRecord::GetNumericValue(int32_t& kind, int32_t& errorCode) const {
  kind = kNumericKindString;
  errorCode = kNoErrorCode;
  return FText.empty() ? 0 : 1;
}

TRowRecord::TRowRecord(int32_t height) { Set_Height(height); }

TRowRecord* TRowRecord::Create(TByteView body, const TXFMap* xfMap) {
  BitOps::CheckRange(body.size(), 0, 16);
  auto* r = new TRowRecord();
  r->LoadBody(body, xfMap);
  return r;
}

void TRowRecord::LoadBody(TByteView body, const TXFMap* xfMap) {
  const size_t n = body.size();
  BitOps::CheckRange(n, 0, 16);
  TRowRecord* r = this;
  // Flags are cleared first so only the three bits read below can end up set.
  r->FFlags = 0;
  // Only the low 14 bits are height, capped at the maximum row height.
  r->FHeight = static_cast<uint16_t>(BitOps::GetWord(body.data(), n, 6) & 0x3FFF);
  if (r->FHeight > TDzdConsts::Get_MaxRowHeight()) r->FHeight = TDzdConsts::Get_MaxRowHeight();
  r->FRawWord = BitOps::GetWord(body.data(), n, 10);
  r->FOptions = BitOps::GetByte(body.data(), n, 12);
  const uint16_t xfWord = BitOps::GetWord(body.data(), n, 14);
  const int32_t fileXF = xfWord & 0x0FFF;
  r->SetBoolFlag(TRowFlag::ThickTop, (xfWord & 0x1000) != 0);
  r->SetBoolFlag(TRowFlag::ThickBottom, (xfWord & 0x2000) != 0);
  r->SetBoolFlag(TRowFlag::Phonetic, (xfWord & 0x4000) != 0);
  // With no map the file's xf is kept; with a map only formatted rows get a mapped xf, and all
  // others get 0.
  if (xfMap == nullptr) r->FXF = fileXF;
  else r->FXF = r->IsFormatted() ? xfMap->GetCellXF2007(fileXF) : 0;
}

TRowRecord* TRowRecord::Create(int32_t xf, bool formatted, int32_t height, bool customHeight, bool collapsed,
                               bool hidden, int32_t outlineLevel, bool phonetic, bool thickTop, bool thickBottom) {
  auto* r = new TRowRecord();
  r->SetAttributes(xf, formatted, height, customHeight, collapsed, hidden, outlineLevel, phonetic, thickTop,
                   thickBottom);
  return r;
}

void TRowRecord::SetAttributes(int32_t xf, bool formatted, int32_t height, bool customHeight, bool collapsed,
                               bool hidden, int32_t outlineLevel, bool phonetic, bool thickTop, bool thickBottom) {
  // The xf is kept only when the row is formatted and xf lies in 0..MaxXFDefs; otherwise it is 0.
  FXF = (xf >= 0 && xf <= XlsConsts::Get_MaxXFDefs() && formatted) ? xf : 0;
  Set_Height(height < 0 ? 0 : height);
  // Outline level keeps 3 bits, so 9 becomes 1.
  uint8_t options = static_cast<uint8_t>(outlineLevel & 7);
  if (collapsed) options |= 0x10;
  if (hidden) options |= 0x20;
  if (customHeight) options |= 0x40;
  if (formatted) options |= 0x80;
  FOptions = options;
  FFlags = 0;
  FRawWord = 0;
  Set_Phonetic(phonetic);
  Set_ThickTop(thickTop);
  Set_ThickBottom(thickBottom);
}

TBaseRecord* TRowRecord::MemberwiseClone() const {
  auto* r = new TRowRecord();
  r->FOptions = FOptions;
  r->FXF = FXF;
  r->FFlags = FFlags;
  r->FHeight = FHeight;
  r->FRawWord = FRawWord;
  r->FFutureStorage = FFutureStorage;
  return r;
}

void TRowRecord::Set_Height(int32_t height) {
  if (height > TDzdConsts::Get_MaxRowHeight()) height = TDzdConsts::Get_MaxRowHeight();
  if (height < 0) height = 0;
  FHeight = static_cast<uint16_t>(height);
}

void TRowRecord::Hide(bool value) {
  if (value) FOptions |= 0x20;
  else FOptions &= static_cast<uint8_t>(~0x20);
}

int32_t TRowRecord::XFPlusFlags(int32_t xf) const {
  // For example, xf 15 with thick top and phonetic gives 15+0x1000+0x4000 = 0x500F. An xf of
  // 0x1000 or more would overlap the flag bits.
  return xf + (Get_ThickTop() ? 0x1000 : 0) + (Get_ThickBottom() ? 0x2000 : 0) + (Get_Phonetic() ? 0x4000 : 0);
}

void TRowRecord::SetBoolFlag(TRowFlag flag, bool value) {
  if (value) FFlags |= static_cast<uint8_t>(flag);
  else FFlags &= static_cast<uint8_t>(~static_cast<uint8_t>(flag));
}

bool TRowRecord::IsModified(int32_t defaultHeight, bool rowsHiddenByDefault) const {
  // Height counts as modified only when it differs from the default. Any option bit other than
  // hidden also counts, and hidden counts only when it differs from the sheet default.
  return IsHidden() != rowsHiddenByDefault || (FOptions & ~0x20) != 0 || FHeight != defaultHeight;
}

void TRowRecord::Collapse(int32_t level, int32_t mode, bool expanding) {
  const int32_t own = GetRowOutlineLevel();
  if (own == 0) return;
  auto setCollapsed = [this](bool v) {
    if (v) FOptions |= 0x10;
    else FOptions &= static_cast<uint8_t>(~0x10);
  };
  // With level 2, a row at level 3 is hidden, and when expanding, mode 1 sets its collapsed bit
  // while mode 2 clears it. A row at level 1 is shown and marked collapsed only when expanding.
  // Rows with no outline level returned early above.
  if (own >= level) {
    Hide(true);
    if (expanding) {
      if (mode == 1) setCollapsed(true);
      else if (mode == 2) setCollapsed(false);
    }
  } else {
    Hide(false);
    setCollapsed(expanding && own == level - 1);
  }
}

}  // namespace kestrow
