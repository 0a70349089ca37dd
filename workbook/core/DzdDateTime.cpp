#include "workbook/core/DzdDateTime.h"

#include "workbook/core/Convert.h"
#include "workbook/core/FormatSettings.h"
#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <cmath>

namespace kestrow {

namespace {

constexpr double k1904Offset = 1462.0;

double SerialToDateTime(bool dates1904, double serial) {
  if (dates1904) return serial + k1904Offset;
  return serial < 60 ? serial + 1 : serial;
}

double DateTimeToSerial(bool dates1904, double value) {
  if (dates1904) return value - k1904Offset;
  return (value > 1 && value < 60) ? value - 1 : value;
}

[[noreturn]] void OutOfRange(double value) {
  TDzdMessages::ThrowException(DzdErr::InvalidParameterRange,
                               {UString(u"Date"), value, TDzdDateTime::MinDate, TDzdDateTime::MaxDate});
}

// Days between 1 January 1601 and 30 December 1899.
constexpr double kFileTimeEpochDays = 109205.0;

}  // namespace

bool TDzdDateTime::IsDateInvalid(bool dates1904, int direction, double value) {
  if (std::isnan(value)) return true;
  if (dates1904) value += direction * k1904Offset;
  else if (value < 60) value += direction;
  // Written so that a NaN is invalid even if the check above went away.
  return !(value < MaxDate && value > MinDate);
}

TDateTime TDzdDateTime::FromOADate(bool dates1904, double serial) {
  if (IsDateInvalid(dates1904, 1, serial)) OutOfRange(serial);
  return SerialToDateTime(dates1904, serial);
}

double TDzdDateTime::ToOADate(bool dates1904, TDateTime value) {
  if (IsDateInvalid(dates1904, -1, value)) OutOfRange(value);
  return DateTimeToSerial(dates1904, value);
}

bool TDzdDateTime::TryFromOADate(bool dates1904, double serial, TDateTime& value) {
  value = 0;
  if (IsDateInvalid(dates1904, 1, serial)) return false;
  value = SerialToDateTime(dates1904, serial);
  return true;
}

bool TDzdDateTime::TryToOADate(bool dates1904, TDateTime value, double& serial) {
  serial = value;
  if (IsDateInvalid(dates1904, -1, value)) return false;
  serial = DateTimeToSerial(dates1904, value);
  return true;
}

bool TDzdDateTime::IsValidDate(bool dates1904, double serial) { return !IsDateInvalid(dates1904, 1, serial); }

double TDzdDateTime::FromISO8601Local(UStringView text, bool dates1904) {
  if (text.empty()) return 0;
  TDateTime value = Convert::ToDateTime(text, 0);
  double serial = ToOADate(dates1904, value);
  if (text.find(u'-') != UStringView::npos) return serial;
  return serial - DzdMath::Truncate(serial);
}

UString TDzdDateTime::ToISO8601Local(bool dates1904, double serial) {
  TDateTime value = FromOADate(dates1904, serial);
  const FormatSettings& fs = TDazaDudFormatSettings::Invariant().Format();
  if (serial >= 0 && serial < 1) return FormatDateTime(u"HH':'mm':'ss.zzz", value, fs);
  if (serial == std::floor(serial)) return FormatDateTime(u"yyyy'-'MM'-'dd", value, fs);
  return FormatDateTime(u"yyyy'-'MM'-'dd'T'HH':'mm':'ss.zzz", value, fs);
}

UString TDzdDateTime::ToISO8601(TDateTime value) {
  return FormatDateTime(u"yyyy\"-\"mm\"-\"dd\"T\"hh\":\"mm\":\"ss\"Z\"", value,
                        TDazaDudFormatSettings::Invariant().Format());
}

// Date-times before 30 December 1899 keep their time of day as a positive
// fraction away from zero (-1.25 is 29 December 1899 06:00); these two turn
// such values into a straight count of days and back.
static double ToTimeline(TDateTime value) {
  double day = std::trunc(value);
  return day + std::fabs(value - day);
}

static TDateTime FromTimeline(double days) {
  double day = std::floor(days);
  double time = days - day;
  return day < 0 ? day - time : day + time;
}

TDateTime TDzdDateTime::FromFileTimeUtc(int64_t fileTime) {
  double millis = static_cast<double>(fileTime / 10000);
  return FromTimeline(millis / 86400000.0 - kFileTimeEpochDays);
}

int64_t TDzdDateTime::ToFileTimeUtc(TDateTime value) {
  // Whole milliseconds since 1 January 1601; dates before it count their
  // distance from it, as the difference is taken without sign.
  double millis = std::floor(std::fabs((ToTimeline(value) + kFileTimeEpochDays) * 86400000.0) + 0.5);
  if (!(millis < 922337203685477.0)) throw EIntOverflow(u"Integer overflow");
  return static_cast<int64_t>(millis) * 10000;
}

}  // namespace kestrow
