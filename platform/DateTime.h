// Dates as day counts since 30 December 1899 in a double; the fraction is
// the time of day. For negative values the integer part is the day and the
// absolute value of the fraction the time (-1.25 is 29 December 1899, 6:00).
// Years run from 1 to 9999; a value outside that range, NaN or an infinity
// is not a date: the Try operations give false, the others raise
// EConvertError.
#pragma once

#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/UString.h"

namespace kestrow {

using TDateTime = double;

bool IsLeapYear(int year);
// 0 for a month outside 1..12.
int DaysInAMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
TDateTime EncodeTime(int hour, int min, int sec, int msec);

// Decoding reads the value rounded to the nearest millisecond, so
// 23:59:59.9996 is midnight of the next day.
bool TryDecodeDate(TDateTime value, int& year, int& month, int& day);
bool TryDecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

// Pattern letters, any case: y/yy two-digit year, yyy+ four-digit year;
// m/mm month, mmm short and mmmm long month name (any m run right after an h
// token, no other letter between, is the minute); d/dd day, ddd/dddd short/long day name, ddddd short and dddddd long
// date pattern; h/hh hour (12-hour when the first "a" after it starts am/pm,
// a/p or ampm), n/nn minute, s/ss second, z/zzz milliseconds; t/tt short/long
// time pattern; c short date and, unless midnight, long time; am/pm, a/p as
// written, ampm the designators; aaa/aaaa short/long day name; e the year;
// "/" and ":" the separators; quoted text literal; anything else as it is.
// An empty pattern is "c".
UString FormatDateTime(UStringView pattern, TDateTime value, const FormatSettings& settings);
UString DateToStr(TDateTime value, const FormatSettings& settings);
UString TimeToStr(TDateTime value, const FormatSettings& settings);
UString DateTimeToStr(TDateTime value, const FormatSettings& settings);

}  // namespace kestrow
