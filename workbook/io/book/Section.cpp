#include "workbook/io/book/Section.h"

#include "workbook/core/Messages.h"

namespace kestrow {

TBaseSection::TSectionReader::TSectionReader(TBinRecordLoader& loader)
    : FLoader(loader), FEnd(dynamic_cast<const IRecordStreamEnd*>(&loader)) {}

bool TBaseSection::TSectionReader::BeforeRecord() const {
  if (FEnd != nullptr && FEnd->Get_HeaderPastEnd()) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  // Fewer than 4 bytes after this header: nothing can follow it.
  const bool last = FLoader.Get_Eof();
  if (last && FLoader.Get_RecordHeader().Get_Id() != BiffId::Eof) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  return last;
}

void TBaseSection::TSectionReader::AfterLastRecord(bool ended) {
  if (!ended) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
}

}  // namespace kestrow
