#include "workbook/io/biff/FormatRecords.h"

#include "workbook/io/biff/BiffStrings.h"
#include "workbook/model/ByteAccess.h"

namespace kestrow {

TRecordPtr<TFormatRecord> TFormatRecordReader::FromBiff8(TByteView body) {
  const uint16_t id = BitOps::GetWord(body.data(), body.size(), 0);
  UString text;
  int64_t size = 0;
  StrOps::GetSimpleString(true, body, 2, false, 0, text, size);
  return TFormatRecord::CreateUnchecked(id, std::move(text));
}

}  // namespace kestrow
