#include "workbook/core/WorkbookLimits.h"

#include "workbook/core/Messages.h"

#include <algorithm>

namespace kestrow {

void TWorkbookLimits::TooManyCells(int64_t count, int64_t limit) {
  XlsMessages::ThrowException(XlsErr::WorkbookTooLarge, {UString(u"cells"), count, limit});
}

void TWorkbookLimits::TooMuchText(int64_t count, int64_t allowed) {
  XlsMessages::ThrowException(XlsErr::WorkbookTooLarge, {UString(u"characters of exported text"), count, allowed});
}

int64_t TWorkbookLimits::UnpackedAllowance(int64_t packageSize) {
  return std::max(kUnpackedFloorBytes, kUnpackedPerPackageByte * std::max<int64_t>(packageSize, 0));
}

void TWorkbookLimits::TooMuchUnpacked(int64_t count, int64_t allowed) {
  XlsMessages::ThrowException(XlsErr::WorkbookTooLarge,
                              {UString(u"bytes unpacked from the package's parts"), count, allowed});
}

TExportBudget::TExportBudget(int64_t storedText)
    : FAllowed(TWorkbookLimits::kExportFloorChars + std::max<int64_t>(storedText, 0)) {}

void TExportBudget::Over() const { TWorkbookLimits::TooMuchText(FUsed, Allowed()); }

}  // namespace kestrow
