// The FORMAT record (0x41E) of BIFF8: a number format of the workbook, id
// word then a BIFF8 string with a 2-byte count. The record is kept in the
// workbook's format table, not as raw bytes.
#pragma once

#include "workbook/model/NumberFormatList.h"
#include "workbook/model/Records.h"

namespace kestrow {

struct TFormatRecordReader {
  // The format of a BIFF8 FORMAT body. The id is an unsigned word, so never
  // negative, and the text is taken whatever its length. A body too short
  // for its id, its string header or its 16-bit characters raises XlsErr 0xE;
  // 8-bit characters cut by the end of the body are dropped.
  static TRecordPtr<TFormatRecord> FromBiff8(TByteView body);
};

}  // namespace kestrow
