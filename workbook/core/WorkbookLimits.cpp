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

TExportBudget TExportBudget::Recording(int64_t most) {
  TExportBudget run(0);
  run.FAllowed = 0;
  run.FRecording = true;
  run.FCap = most;
  return run;
}

bool TExportBudget::Take(const TExportBudget& run) {
  // A field of the run was checked at its own point: this budget's
  // characters and allowance so far plus the run's up to that point.
  // A run that checked no field is ahead by the lowest number: never refused.
  if (run.FAhead > FAllowed - FUsed) return false;
  if (run.FMost > TWorkbookLimits::kMaxExportChars - FUsed) return false;
  FUsed += run.FUsed;
  FAllowed += run.FAllowed;
  return true;
}

}  // namespace kestrow
