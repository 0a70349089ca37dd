#include "workbook/io/biff/FontRecord.h"

#include "workbook/io/biff/BiffStrings.h"
#include "workbook/model/ByteAccess.h"

namespace kestrow {

namespace {
constexpr int64_t kNameOffset = 14;
}  // namespace

namespace {
// The fixed fields, which both layouts share.
TDzdFont FixedFields(TByteView body) {
  const uint8_t* d = body.data();
  const size_t n = body.size();
  TDzdFont font;
  font.Size20 = BitOps::GetWord(d, n, 0);
  const uint16_t options = BitOps::GetWord(d, n, 2);
  font.ColorIndex = BitOps::GetWord(d, n, 4);
  font.Weight = BitOps::GetWord(d, n, 6);
  font.Script = static_cast<uint8_t>(BitOps::GetWord(d, n, 8));
  font.Underline = BitOps::GetByte(d, n, 10);
  font.Family = BitOps::GetByte(d, n, 11);
  font.CharSet = BitOps::GetByte(d, n, 12);

  uint16_t style = font.Weight >= TFontRecord::kBoldWeight ? 1 : 0;
  if (options & 0x02) style |= 0x02;  // italic
  if (options & 0x08) style |= 0x04;  // strike-out
  if (options & 0x10) style |= 0x08;  // outline
  if (options & 0x20) style |= 0x10;  // shadow
  if (options & 0x40) style |= 0x20;  // condense
  if (options & 0x80) style |= 0x40;  // extend
  font.Style = style;
  font.FNotNull = true;
  return font;
}
}  // namespace

TDzdFont TFontRecord::FromBiff8(TByteView body) {
  TDzdFont font = FixedFields(body);
  int64_t size = 0;
  StrOps::GetSimpleString(false, body, kNameOffset, false, 0, font.Name, size);
  return font;
}

TDzdFont TFontRecord::FromBiff5(TByteView body, const Encoding* encoding) {
  TDzdFont font = FixedFields(body);
  StrOps::GetBiff5String(false, body, kNameOffset, encoding, font.Name);
  return font;
}

}  // namespace kestrow
