// Renders a number through one section of a number format, as the
// spreadsheet shows it: literals, brackets, colours, digit placeholders,
// decimal point, grouping and scaling commas, percent, exponents and
// fractions. Dates, times, elapsed times and the locale names of locale tags
// are rendered elsewhere and reached through TNumberFormatHooks, so this file
// needs nothing of them; without hooks a section simply has no date tokens.
//
// The decimal and thousands separators are always the machine's (the
// settings in force, TDazaDudFormatSettings::Current), whatever locale tag a
// format carries: they shape every amount of an exported statement.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/UString.h"
#include "workbook/text/numfmt/DateRendering.h"
#include "workbook/text/numfmt/FormatSections.h"
#include "workbook/text/numfmt/FractionDigits.h"
#include "workbook/text/numfmt/LiteralText.h"
#include "workbook/text/numfmt/WorkingSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrow {

// An ARGB colour that a format asks for; Empty when it names none.
struct TUIColor {
  uint32_t Argb = 0;
  bool HasValue = false;
  static TUIColor Empty() { return {}; }
  static TUIColor FromArgb(uint32_t argb) { return {argb, true}; }
  bool IsEmpty() const { return !HasValue; }
  friend bool operator==(const TUIColor&, const TUIColor&) = default;
};

// What the section walk shares with the date and time renderer while one
// number is rendered through one section.
struct TNumberRenderContext {
  UStringView Section;
  UStringView UpperSection;  // the section upper-cased, for recognising letters
  double Value = 0;
  bool Dates1904 = false;
  TWorkingFormatSettings Settings;
  UString Result;            // the text built so far
  bool HasDate = false;      // set by date tokens
  bool HasTime = false;      // set by time tokens and elapsed-time brackets
  // The position right after the "]" of an elapsed-hours bracket ("[h]")
  // read in the current pass, -1 otherwise: a date run starting there takes
  // "mm" as minutes.
  int HourBracketEnd = -1;
  bool NumError = false;     // a number that cannot be written; the section gives "#NUM!"
  // A date or elapsed time the value cannot show: the whole text is
  // "###################" and the walk ends.
  bool Overflow = false;
  // Left to the date-run hook: a run tried earlier in this walk found no
  // token from NoDateRunFrom up to NoDateRunTo, with HasDate and HasTime as
  // NoDateRunFlags says, so the walk does not ask it there again.
  int NoDateRunFrom = -1;
  int NoDateRunTo = -1;
  int NoDateRunFlags = 0;
  // Left to the date-run hook too: the last positions of the section that
  // can start a date or time token (a token letter, and a "." once a token
  // has been met), read once per walk; -2 until read.
  int LastTokenLetter = -2;
  int LastTokenPoint = -1;
  // Left to the elapsed-time hook: the second fractions the section shows
  // after each place, read once per walk when a bracket first asks.
  TShownFractions FractionsAfter{};
  // Left to the date-run hook: the text of the walk's last date run.
  TLastDateRun LastDateRun{};
};

// The parts of rendering that live outside the number renderer. Every member
// may be left empty: the renderer then goes on as if the section had no such
// token (and a numbered colour is not recognised).
struct TNumberFormatHooks {
  // At a "[" of the section: an elapsed-time bracket ("[h]", "[mm]", "[ss]").
  // When it is one: appends its text to ctx.Result, sets ctx.HasTime, moves
  // position past the "]", sets ctx.HourBracketEnd for hours, and returns
  // true. Otherwise returns false and changes nothing.
  std::function<bool(TNumberRenderContext& ctx, int& position)> EllapsedTime;
  // A run of date and time tokens from position ("dd/mm/yyyy", "h:mm AM/PM",
  // "ss.00"), starting after an hour when position == ctx.HourBracketEnd.
  // When the run holds a token: appends its text to ctx.Result (or replaces
  // the whole result with "###################" and sets ctx.Overflow for a
  // value that is no date), sets HasDate / HasTime, moves position past the run and returns
  // true. A run without a token returns false and leaves everything alone.
  // Locale tags inside the run are its own business.
  std::function<bool(TNumberRenderContext& ctx, int& position)> DateRun;
  // The locale id text of a tag "[$cur-ID]" ("409", "1010409", "xyz"): when
  // it names a locale, changes the names and patterns of settings (through
  // settings.Change()), never the separators or currency settings.
  std::function<void(UStringView localeId, TWorkingFormatSettings& settings)> LocaleTag;
  // Palette entry 1 .. 56 of the workbook as ARGB; false without a workbook.
  std::function<bool(int entry, uint32_t& argb)> PaletteColor;
  // A section holding a system date or time tag ("[$-F800]", "[$-F400]"):
  // sets the flags and the text (the machine's long date or long time, or
  // the overflow text) and returns true; false for any other section.
  std::function<bool(UStringView section, double x, bool dates1904, bool& hasDate, bool& hasTime, UString& text)>
      SystemDateTime;
  // Set when EllapsedTime and DateRun take nothing at a "[" followed by
  // neither "$" nor an "H", "M" or "S" (in the upper case): the walk then
  // passes a row of such brackets without asking them at each one.
  bool PlainBracketsInert = false;
};

// What a text section makes of any text: the literal characters it writes
// and, in At, the places among them where a copy of the text goes ("@"
// writes the text where it stands; "@@" twice). The same for every text, so
// the length of a text's rendering is known before it is made, and a
// writer can put the pieces out without making the whole.
struct TTextLayout {
  UString Literals;
  std::vector<size_t> At;  // offsets into Literals, ascending; one per copy

  // The layout of a section that shows the text as it is.
  static TTextLayout Whole() { return {{}, {0}}; }
  // The characters the layout makes of a text of textChars characters.
  int64_t Length(int64_t textChars) const {
    return static_cast<int64_t>(Literals.size()) + static_cast<int64_t>(At.size()) * textChars;
  }
  // The rendering of text appended to out.
  void AppendTo(UStringView text, UString& out) const;
};

// What a walk of FormatNumber tells a section plan being made from it: the
// value slots it met (the number part, "@", "General", the plain-text
// ending) and where each wrote into the text. Defined with the plan.
class TNumberWalkRecorder;

// The number side of the number-format engine (class functions, no state).
class TDzdNumberRenderer {
 public:
  // The text of a value its format cannot show.
  static const UString& OverflowText();

  // x through section. impliedSign: the section stands for the sign (no minus
  // is written). colour is set when the section starts with a colour and left
  // alone otherwise; hasDate / hasTime report date or time tokens (they are
  // only ever set, never cleared). adaptive receives the width-dependent
  // characters of the result. NaN and infinities give "#NUM!".
  static UString FormatNumber(const TNumberFormatHooks& hooks, bool impliedSign, UStringView section, double x,
                              bool dates1904, TUIColor& colour, bool& hasDate, bool& hasTime,
                              TAdaptativeFormats& adaptive);
  // The same with the upper case of the section made beforehand (the
  // sections object keeps one per slot); upper is UpperCase(section). notes,
  // when given, keeps what the walk learns of the section for the next
  // value through it (TFormatSections::RendererNotes of its slot).
  // recorder, when given, is told of every value slot of the walk.
  // literals, when given, gets where in the section each literal the walk
  // writes lies (a recorder keeps its own).
  static UString FormatNumber(const TNumberFormatHooks& hooks, bool impliedSign, UStringView section,
                              UStringView upper, double x, bool dates1904, TUIColor& colour, bool& hasDate,
                              bool& hasTime, TAdaptativeFormats& adaptive,
                              TFormatSections::TRendererNotes* notes = nullptr,
                              TNumberWalkRecorder* recorder = nullptr, TLiteralText* literals = nullptr);

  // A number through a whole format: the empty format is General; else the
  // section that applies, "###################" when none does, General for
  // the emptied slot of a moved text section, a system date or time tag
  // through the hook, else FormatNumber.
  static UString FormatNumberValue(const TFormatSections& sections, double x, const TNumberFormatHooks& hooks,
                                   bool dates1904, TUIColor& colour, bool& hasDate, bool& hasTime,
                                   TAdaptativeFormats& adaptive);
  // A text through a whole format: the text section when there is one, else
  // the text itself (taking the first section's colour when that section is
  // only a colour, or a colour and "General").
  static UString FormatTextValue(const TFormatSections& sections, UStringView text, const TNumberFormatHooks& hooks,
                                 TUIColor& colour, TAdaptativeFormats& adaptive);
  // The layout FormatTextValue renders a text through; adaptive receives
  // the positions a text of textChars characters gives.
  static TTextLayout LayOutText(const TFormatSections& sections, const TNumberFormatHooks& hooks, TUIColor& colour,
                                TAdaptativeFormats& adaptive, size_t textChars);
  // The General format of a number: 10 significant digits below 1E10, 11
  // below 1E11, else 6; machine settings.
  static UString FormatGeneral(double x);

  // The pieces of the walk, for the rendering frame and the tests. Those
  // that write what the section says as it stands note, when given
  // ranges, where in the section it lies.
  // A colour at the very start of section (ReadColourName): sets colour and
  // returns the position after its "]", else returns 0. A palette entry
  // ("COLOR" and digits) colours only as entry 1 .. 56 through the palette
  // hook.
  static int CheckColor(const TNumberFormatHooks& hooks, UStringView section, TUIColor& colour);
  // A bracketed block at position: moves past its "]", writing the currency
  // text of a "[$" block. False when the "[" has no "]" after it.
  static bool CheckOptional(UStringView section, int& position, UString& result, TLiteralText* ranges = nullptr);
  // The same, giving the currency text (a view of section) instead of
  // writing it.
  static bool ReadOptional(UStringView section, int& position, UStringView& currency);
  // One literal at position; false when the character is none.
  static bool CheckLiteral(UStringView section, int& position, UString& result, TAdaptativeFormats& adaptive,
                           TLiteralText* ranges = nullptr);
  // A locale tag "[$" at position (below length - 3): writes its currency
  // text, hands its id to the hook, moves past it.
  static bool CheckRegionalSettings(const TNumberFormatHooks& hooks, UStringView section, TWorkingFormatSettings& settings,
                                    int& position, UString& output, TLiteralText* ranges = nullptr);
  // The same, giving the currency text (a view of section) instead of
  // writing it.
  static bool ReadRegionalSettings(const TNumberFormatHooks& hooks, UStringView section,
                                   TWorkingFormatSettings& settings, int& position, UStringView& currency);
  // "@": the plain text of x; sets textFlag.
  static bool CheckText(double x, UStringView section, int& position, UString& result, bool& textFlag);
  // Scaling and grouping from the comma positions of a number template:
  // commas after the last mantissa placeholder divide magnitude by 1000;
  // the first one before it turns grouping on.
  static bool GetThousands(const std::vector<int>& separators, int lastPlaceholder, double& magnitude);
  static bool NeedsToAvoidNegSign(bool impliedSign, bool dates1904, bool hasDate, bool zeroFlag, bool textFlag,
                                  bool hasTime);
  static UString FixNegSign(bool addMinus, UString text, TAdaptativeFormats& adaptive);
};

// A section whose walk is the same for every value, prepared once for the
// many values an export renders through it. A section without date and
// time tokens is value-independent text plus a few value slots (the number
// part, "@", "General"): its colour, literals, brackets, locale tags, the
// template of its number part (digit placeholders, grouping and scaling
// commas, percent, exponent) and the pieces of a fraction are all worked
// out when the plan is built, so a value costs what it writes, however long
// the section. The plan is recorded from one walk of FormatNumber, which
// tells it of its value slots; the text between them is its literals. The
// commonest shapes ("#,##0.00", "0", "General") take a shorter road still. Build gives nothing for a section where the date
// hooks find a date or time token or an elapsed-time bracket, or that holds
// a system date or time tag, which the walk of FormatNumber renders.
class TNumberSectionPlan {
 public:
  virtual ~TNumberSectionPlan();
  // section and its upper case as FormatNumber takes them (upper may be
  // empty for a section holding no character that upper-cases into a
  // letter of a date or time token or a bracket, which reads none, see
  // TFormatSections::MayHoldDates); machine is the
  // settings record FormatNumber starts from, which the plan's separators
  // come from (through hooks.LocaleTag for a tag). With sectionKept, the
  // caller keeps section's text in place, unchanged, for the plan's life:
  // the plan reads its literals there instead of keeping a copy.
  static std::unique_ptr<TNumberSectionPlan> Build(const TNumberFormatHooks& hooks, UStringView section,
                                                   UStringView upper, const FormatSettings& machine,
                                                   bool sectionKept = false);
  // What FormatNumber gives for x through the section: text and adaptive
  // are replaced. False for a value the plan leaves to the walk (NaN,
  // infinities), with text and adaptive left to be replaced by the walk.
  // steps, when given, receives the steps the value took: characters of
  // the prepared section visited and pieces written. A value costs about
  // what it writes, never the length of the section. Rendering changes
  // nothing of the plan, so one plan serves any number of threads at once.
  bool Render(bool impliedSign, double x, UString& text, TAdaptativeFormats& adaptive,
              int64_t* steps = nullptr) const;
  // The colour FormatNumber sets for the section (empty when it names none).
  const TUIColor& Colour() const { return FColour; }

 protected:
  // The roads a plan takes, each a kind of plan of its own (defined with
  // the plans), holding only what it reads: the word "General", a plain
  // number part written digit by digit, a number part alone, and the walk
  // worked out once.
  enum class TRoad : uint8_t { General, Plain, Number, Walk };
  TNumberSectionPlan(TRoad road, const FormatSettings& machine) : FRoad(road), FSettings(&machine) {}

  TRoad FRoad;
  TUIColor FColour;
  const FormatSettings* FSettings;  // the machine's, for General and "@"
};

// FloatToStr of a finite a >= 0 (15 significant digits, fixed notation
// from 1E-4 up to 1E15), written straight from the shortest digits when
// they are at most 15 and the notation is fixed; false otherwise, with out
// unchanged. Appends to out.
bool AppendGeneral15(double a, char16_t decimalSeparator, UString& out);

}  // namespace kestrow
