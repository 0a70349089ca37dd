// Everything one statement's parse reads and learns besides its lines: the
// locale settings, the date state with its cache, the order in which the
// separators are tried, the "Process as is" switch and where log lines go.
// The caller makes one per statement and passes it down, so two statements
// in one run, or two tests in one process, never see each other's state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "platform/FormatSettings.h"
#include "platform/UString.h"

namespace kestrow {

// Receives one log line; empty when no one listens, and then no line is
// even formatted.
using TParseLog = std::function<void(const UString&)>;

class TParseContext {
 public:
  // todayYear pins the year of "today" when positive (tests).
  explicit TParseContext(const FormatSettings& settings, int todayYear = 0)
      : Dates(settings, todayYear), Amounts(Dates.Settings()) {}
  TParseContext(const TParseContext&) = delete;
  TParseContext& operator=(const TParseContext&) = delete;

  const FormatSettings& Settings() const { return Dates.Settings(); }

  // A context of its own for another thread, reading dates and amounts as
  // this one reads them now; it logs nothing.
  std::unique_ptr<TParseContext> CopyForThread() const {
    auto copy = std::make_unique<TParseContext>(Settings());
    copy->Dates = Dates;
    copy->Amounts.SetDotsGroupThousands(Amounts.DotsGroupThousands());
    copy->Amounts.SetCommasGroupThousands(Amounts.CommasGroupThousands());
    copy->NoBodyDetection = NoBodyDetection;
    copy->Separators = Separators;
    copy->StatedDateOrders = StatedDateOrders;
    return copy;
  }

  TDateHelper Dates;
  TAmountHelper Amounts;
  // "Process as is": the body is not searched for.
  bool NoBodyDetection = false;
  // The candidate field separators, tried in this order.
  std::vector<char16_t> Separators{u',', u'\t', u';', u'|'};
  TParseLog Log;
  // By column: the field order the statement's source states for that
  // column's dates, as an index of TDateHelper::GetDateFormatByIndex (a
  // workbook's typed date cells, all shown in one order), or -1 for none.
  // The texts' own evidence does not overrule it.
  std::vector<int8_t> StatedDateOrders;
  // Whether the scan may give back the memory of the lines it has read: set
  // by a caller that reads the lines no more once they are scanned.
  bool ReleaseScannedLines = false;
};

}  // namespace kestrow
