// Date and time tokens of number formats: serial numbers of the 1900 and
// 1904 date systems rendered through "dd/mm/yyyy", "h:mm AM/PM", "ss.00",
// elapsed-time brackets "[h]", "[mm]", "[ss]", the system date and time
// tags "[$-F800]" and "[$-F400]", and the regional date patterns that stand
// for the machine's short date (built-in format 14) and short date and time
// (built-in format 22).
//
// The section walk of the number renderer calls CheckEllapsedTime and
// CheckDate at its position; both move the position past what they took.
// Positions index the section from 0. The upper section is the section
// upper-cased character by character (same length); when it is not, the
// letters are compared through an ASCII upper case of the section instead.
//
// A "/" of a date run becomes the date separator and a ":" the time
// separator of the settings; names and designators come from the settings,
// which a locale tag inside the run changes for that run only.
//
// Nothing here raises for a value: a date outside the years 100 to 9999, a
// negative date of the 1900 system, NaN and infinities replace the result
// with kDateOverflowText.
#pragma once

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/UString.h"
#include "workbook/text/numfmt/LocaleTags.h"
#include "workbook/text/numfmt/WorkingSettings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace kestrow {

// The text of a value that a date format cannot show.
inline constexpr char16_t kDateOverflowText[] = u"###################";

// The last places of an upper-cased section that can start a date or time
// token: a token's letter, and a "." (which counts once a token has been
// met); -1 where there is none. Read once, they answer for every place of
// the section whether such a character lies ahead.
void LastDateTokenPlaces(UStringView upper, int& lastLetter, int& lastPoint);

enum class TDateRunOutcome {
  None,      // nothing taken: position and result unchanged
  Written,   // the tokens were rendered and appended, position moved past them
  Overflow,  // the value is no valid date: result replaced by kDateOverflowText
};

// What a date run reads of its section, whatever the value: the date
// formatter's pattern of its tokens (locale tags taken, their currency
// texts quoted in), where it ends and the flags it leaves. CheckDate is
// ScanDate then RenderDate; a renderer that meets the same run for many
// values scans it once (TDateRunMemo).
struct TDateRunScan {
  bool Token = false;  // the run holds a token; without one nothing is taken
  // The position after the run; without a token, where the search stopped.
  int End = 0;
  bool HasDate = false;  // the flags after the run
  bool HasTime = false;
  UString Pattern;
  std::vector<size_t> MonthLetters;  // pattern offsets of "mmmmm" letters
  int FractionDigits = 0;
  // Set by TDateRunMemo or TDateWalkPlan: the settings the run renders
  // with (the record the scan left, designators filled).
  const FormatSettings* Settings = nullptr;
  // Set by TDateRunMemo: the record the scan left, before its designators
  // were filled; null when that was a copy of the scan's own.
  const FormatSettings* Left = nullptr;
};

class TDateRunMemo;

// The records the runs of many plans render with, with their designators
// filled, made once for all of them (a record is some thousands of bytes,
// and a workbook may hold tens of thousands of plans): the machine record
// and one per tagged locale id. The records of every locale cache a plan is
// built with must be merged over the one machine record. Safe to use from
// any thread; the records stay in place while this lives.
class TPlanRecords {
 public:
  // record (the machine's for kMachine, else the record of a locale cache
  // for id) with its designators filled.
  static constexpr int32_t kMachine = -1;
  const FormatSettings& Designated(int32_t id, const FormatSettings& record);

 private:
  std::mutex FLock;
  std::map<int32_t, std::unique_ptr<const FormatSettings>> FRecords;
};

// What the questions of one section for the second fractions it shows
// keep (TDzdDateFormat::ShownFractionDigits): where its last "." stands, the
// searches made, and the answers of every position once the section has
// been read whole.
struct TShownFractions {
  int LastPoint = -2;  // -1 for none, -2 until read
  int Searches = 0;
  std::vector<int8_t> Table;
};

// The text the last date run of a walk wrote, and what it was rendered
// from: a walk of one run over and over (an elapsed count and its minutes,
// again and again) renders it once for its value. A walk keeps its own;
// the records it names stay in place, unchanged, while the walk lasts.
struct TLastDateRun {
  bool Kept = false;
  const FormatSettings* Settings = nullptr;
  uint64_t Value = 0;  // the bits of the value
  bool Dates1904 = false;
  int FractionDigits = 0;
  UString Pattern;
  std::vector<size_t> MonthLetters;
  UString Text;
};

struct TDzdDateFormat {
  // Elapsed time at a "[" of the section: "[h]", "[mm]", "[sss]" and the
  // like (one letter, any count, any case). Appends the whole count of hours,
  // minutes or seconds, zero-padded to the letter count, "-" before a
  // negative count in the 1900 system (in the 1904 system the caller's sign
  // rule writes it). For an hours bracket, hoursEnd gets the position after
  // its "]": a date run starting there takes "mm" as minutes. Anything else
  // than such a bracket gives None. A count that no integer text can hold
  // (beyond 10^15, NaN) gives Overflow.
  // When a "." with "0" digits follows the bracket in the section, the
  // count is that of x rounded to those second fractions, as the date run
  // that shows them rounds; shown, if given, then gets the rounded value
  // (x itself without fractions) for the runs after the bracket, so that
  // count, minutes and seconds agree.
  // With memo, the second fractions after the bracket of a kept section
  // are read there once; else, with fractions, they are read into that
  // table of the section once (see ShownFractionDigits).
  static TDateRunOutcome CheckEllapsedTime(UStringView section, UStringView upper, int& position,
                                           UString& result, int& hoursEnd, bool& hasTime, bool& hasDate,
                                           bool dates1904, double x, double* shown = nullptr,
                                           TDateRunMemo* memo = nullptr, TShownFractions* fractions = nullptr);

  // What an elapsed-time bracket of letters letters ("H", "M" or "S", the
  // upper case) followed by fractionDigits second fractions writes for x:
  // CheckEllapsedTime once the bracket is read.
  static TDateRunOutcome RenderEllapsed(char16_t letter, int letters, int fractionDigits, UString& result,
                                        bool dates1904, double x, double* shown = nullptr);

  // A run of date and time tokens from position to the end of the section,
  // to a "[" the walk takes from there (the position stays at it: an
  // elapsed time, a "[" without "]", or any bracket but a locale tag where
  // the run would begin), or to the fraction digits after a ".". Any other
  // bracketed block inside the run is passed over, as the walk passes it,
  // and a locale tag is taken. afterHour is true when the run starts right
  // after an elapsed-hours bracket (position == hoursEnd). When the run
  // holds no token (None), scanEnd, if given, gets the position where the
  // search stopped: a run tried from any later position of the section walk
  // before it finds no token either, as long as HasDate and HasTime stay as
  // they are.
  static TDateRunOutcome CheckDate(const FormatSettings& settings, UStringView section, UStringView upper,
                                   bool& hasTime, bool& hasDate, bool afterHour, UString& result, int& position,
                                   bool dates1904, double x, int* scanEnd = nullptr,
                                   TTaggedLocaleCache* locales = nullptr, TLastDateRun* last = nullptr);
  // The reading of CheckDate's run from position, with working the
  // settings the run starts from; the tags of the run change working,
  // which then holds the settings the run renders with. With locales the
  // tagged records come from that cache (see TDzdLocaleTags::TakeTag).
  static TDateRunScan ScanDate(TWorkingFormatSettings& working, UStringView section, UStringView upper,
                               bool hasTime, bool hasDate, bool afterHour, int position,
                               TTaggedLocaleCache* locales = nullptr);
  // The text of a scanned run with a token for x, with fs the settings the
  // scan left (designators filled, see WithDesignators); appended to
  // result, or result replaced with kDateOverflowText.
  // With last (the walk's), a run of the same pattern, record and value
  // as the last one written writes its text again.
  static TDateRunOutcome RenderDate(const TDateRunScan& run, const FormatSettings& fs, UString& result,
                                    bool dates1904, double x, TLastDateRun* last = nullptr);
  // The settings the date formatter renders with: settings, or scratch
  // filled from them with "AM" and "PM" for an empty designator.
  static const FormatSettings& WithDesignators(const FormatSettings& settings,
                                               std::optional<FormatSettings>& scratch);
  // The second fraction digits the date runs of section show from position
  // on, as an elapsed-time bracket ending there counts them (at most 3).
  static int ShownFractionDigits(UStringView section, UStringView upper, int position);
  // The same through kept (empty at first), which keeps what the section's
  // questions need: a question after the last "." of the section has none
  // to find; of the others, the first two are answered by a search from
  // their place, a third reads the answers of every position of the
  // section at once (in time linear in the section), so a section of many
  // brackets is read about three times, not once a bracket.
  static int ShownFractionDigits(TShownFractions& kept, UStringView section, UStringView upper, int position);

  // The letter case of an "AM/PM" or "A/P" token, fitted to the designators.
  static UString GetAmPmCase(UStringView token, UStringView am, UStringView pm);
  // digits fraction digits of the second of value's time of day, rounded
  // half to even, zero-padded; empty for digits <= 0. A fraction that rounds
  // to a whole second gives digits + 1 characters ("10" for one digit).
  static UString GetMillisecs(int digits, TDateTime value);
  // The runtime date-time of serial x: the date of -x for a negative x in
  // the 1904 system. False, with result replaced by kDateOverflowText, for
  // a negative x of the 1900 system and any value that is no valid date.
  static bool GetDateValue(bool dates1904, UString& result, TDateTime& value, double x);

  static bool IsDateChar(char16_t upper) { return upper == u'D' || upper == u'Y'; }
  static bool IsTimeChar(char16_t upper) { return upper == u'H' || upper == u'S'; }

  // 1 when the section holds "[$-F800]" (system long date, sets hasDate), 2
  // when it holds "[$-F400]" (system long time, sets hasTime), else 0; any
  // letter case.
  static int GetLocalDateTime(UStringView section, bool& hasDate, bool& hasTime);
  // The machine's long date (kind 1) or long time (kind 2) of value;
  // kDateOverflowText when value is no date the formatter can show.
  static UString GetLocalDateTime(int kind, TDateTime value);
  static UString GetLocalDateTime(int kind, TDateTime value, const FormatSettings& settings);

  // The format texts of built-in formats 14 and 22 for the machine's short
  // date and long time patterns ("m/d/yyyy", "dd\.mm\.yyyy hh:mm").
  static UString Get_RegionalDateString();
  static UString Get_RegionalDateTimeString();
  static UString RegionalDateString(const FormatSettings& settings);
  static UString RegionalDateTimeString(const FormatSettings& settings);

  // Pieces of the regional patterns, on date and time patterns of the
  // settings' notation.
  static UString GetDateSeparator(UStringView datePattern);
  static UString GetTimeSeparator(UStringView timePattern);
  static bool DoubleDigitHour(UStringView timePattern);
  static bool IsWindowsDateChar(char16_t lower) { return lower == u'd' || lower == u'm' || lower == u'y'; }
  static bool IsWindowsTimeChar(char16_t lower) {
    return lower == u'h' || lower == u'm' || lower == u's' || lower == u't';
  }
};

// The tokens of a date run's pattern as the date formatter reads them
// (TCompiledDateRun), with their texts held together: a plan is kept for
// every format of a workbook, which may hold tens of thousands.
struct TDateTokens {
  struct TToken {
    // Repeat: a literal of one character written TextLength times (a row
    // of padding marks' spaces costs the character and its count).
    enum TKind : uint8_t { Literal, Year2, Year4, Month, MonthShort, MonthLong, Day, DayShort, DayLong, Hour,
                           Hour12, Minute, Second, AmPm, Repeat };
    TKind Kind = Literal;
    uint8_t Width = 1;     // digits of a number field
    // A literal, or the AM text of AmPm followed by its PM text, as a
    // piece of the tokens' Texts (Repeat: its character).
    uint32_t TextFrom = 0;
    uint32_t TextLength = 0;
    uint32_t PmLength = 0;
  };
  std::vector<TToken> Items;
  UString Texts;
  UStringView Text(const TToken& token) const { return UStringView(Texts).substr(token.TextFrom, token.TextLength); }
  UStringView PmText(const TToken& token) const {
    return UStringView(Texts).substr(token.TextFrom + token.TextLength, token.PmLength);
  }
};

// A date run's pattern read once, as the date formatter reads it: the run
// then costs the fields and the literal pieces it writes, not the length of
// its pattern. Compile gives false for a run whose pattern holds what the
// date formatter alone reads (month letters, second fractions, letters of
// other tokens, text in single quotes), which RenderDate renders.
struct TCompiledDateRun {
  TDateTokens Tokens;
  bool ReadsDate = false;  // a token shows a calendar field
  bool ReadsTime = false;  // a token shows a field of the time of day

  // run must have its Settings, which the separators are taken from, or
  // settings must be given (a record of the same separators) instead.
  static bool Compile(const TDateRunScan& run, TCompiledDateRun& compiled, const FormatSettings* settings = nullptr);
  // What RenderDate gives for the run with fs (its Settings) and x.
  TDateRunOutcome Render(const FormatSettings& fs, UString& result, bool dates1904, double x) const;
  // The same for a value whose date is read already (GetDateValue).
  TDateRunOutcome RenderValue(const FormatSettings& fs, UString& result, TDateTime value) const;
  // Literal text after the tokens, and then the tokens of next (which must
  // render with the same settings): runs of one value side by side and the
  // literals between them rendered as one, the value read once.
  void Append(UStringView literal);
  void Append(const TCompiledDateRun& next);
  // The room left over given back, for a run kept long.
  void Fit();
};

// The date runs of the sections a renderer keeps for its whole life, each
// read once: a value through such a section then costs what its runs
// write, however long the run's text (locale tags, literals) is. A section
// is known by where its characters lie, so only sections registered with
// Keep, whose text stays in place and unchanged while the memo lives, are
// remembered; the runs of any other section are not. What a section holds
// is bounded by about sixteen bytes per character of its text.
class TDateRunMemo {
 public:
  // The memo of one kept section.
  struct TSection;

  TDateRunMemo();
  ~TDateRunMemo();
  TDateRunMemo(const TDateRunMemo&) = delete;
  TDateRunMemo& operator=(const TDateRunMemo&) = delete;

  void Keep(UStringView section);
  // The kept section whose text is section (the same characters in the
  // same place), null for any other.
  TSection* Find(UStringView section);
  // The run of the section from position, starting with the flags and
  // settings given (which must stay in place while the memo lives), scanned
  // on first use. A run beyond the section's room is scanned for this call
  // alone and stays valid until the next one.
  const TDateRunScan* Run(TSection& kept, UStringView section, UStringView upper, int position, bool hasDate,
                          bool hasTime, bool afterHour, const FormatSettings& settings, TTaggedLocaleCache* locales);
  // Whether run is one Run scanned for its call alone: its record may be
  // gone after the next call.
  bool Spare(const TDateRunScan* run) const { return run == FSpare.get(); }
  // ShownFractionDigits of the section from position, read once for a
  // kept section.
  int FractionDigits(UStringView section, UStringView upper, int position);
  // TDzdDateFormat::GetLocalDateTime of the section (the flags set as it
  // sets them), read once for a kept section.
  int LocalDateTime(UStringView section, bool& hasDate, bool& hasTime);
  // Forgets the runs scanned over records of the cache when it has been
  // emptied since (or over another machine record): the records are gone.
  void Follow(const TTaggedLocaleCache& locales);
  // The runs of records without designators render with the records kept
  // in records (for runs over the machine record of the locale caches the
  // memo is asked with) instead of copies of the memo's own.
  void Share(TPlanRecords* records) { FShared = records; }

  // Runs read so far, here or (CountRead) by a caller that read one
  // itself, for tests that bound the work.
  int64_t Scans() const { return FScans; }
  void CountRead() { ++FScans; }

 private:
  // A record the runs render with, from one that stays in place: itself
  // when it has both designators, else one kept in the shared records or a
  // copy kept here.
  const FormatSettings* Keeping(const FormatSettings& settings, const TTaggedLocaleCache* locales);
  TPlanRecords* FShared = nullptr;

  std::unordered_map<const char16_t*, std::unique_ptr<TSection>> FSections;
  // Copies of records by the record they were made from.
  std::unordered_map<const FormatSettings*, std::unique_ptr<const FormatSettings>> FRecords;
  // A run the memo does not keep (the section's room is spent, or its
  // record does not stay in place) and the record it renders with.
  std::unique_ptr<TDateRunScan> FSpare;
  std::unique_ptr<FormatSettings> FSpareRecord;
  int64_t FScans = 0;
  int64_t FGeneration = -1;  // the locale cache's generation the runs were scanned in
};

}  // namespace kestrow
