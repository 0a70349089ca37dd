// Serial dates of workbooks in the 1900 and 1904 date systems, and their
// ISO 8601 texts.
//
// Serial 60 of the 1900 system is 29 February 1900, a day that never existed
// (kept for compatibility with old spreadsheets); from serial 61 on the
// serial equals the date-time. In the 1904 system serial 0 is 1 January 1904.
// The flag of every operation is true for the 1904 system.
#pragma once

#include "platform/DateTime.h"
#include "platform/UString.h"

#include <cstdint>

namespace kestrow {

struct TDzdDateTime {
  // Valid values lie strictly between these two after the date-system shift.
  static constexpr double MinDate = -657435.0;  // 31 December 99
  static constexpr double MaxDate = 2958466.0;  // 1 January 10000

  // Raise DzdErr 5 for a value out of range; a NaN is out of range.
  static TDateTime FromOADate(bool dates1904, double serial);
  static double ToOADate(bool dates1904, TDateTime value);
  static bool TryFromOADate(bool dates1904, double serial, TDateTime& value);
  static bool TryToOADate(bool dates1904, TDateTime value, double& serial);
  static bool IsValidDate(bool dates1904, double serial);
  // direction +1: a serial about to become a date-time; -1: the reverse.
  static bool IsDateInvalid(bool dates1904, int direction, double value);

  // The serial of an ISO 8601 text; a time alone gives the time's fraction,
  // an empty text 0. A zone suffix is accepted and ignored.
  static double FromISO8601Local(UStringView text, bool dates1904);
  static UString ToISO8601Local(bool dates1904, double serial);
  static UString ToISO8601(TDateTime value);

  // 100-nanosecond intervals since 1 January 1601, at millisecond resolution.
  static TDateTime FromFileTimeUtc(int64_t fileTime);
  static int64_t ToFileTimeUtc(TDateTime value);
};

}  // namespace kestrow
