#include "workbook/text/numfmt/DzdNumberFormat.h"

#include "workbook/core/DzdDateTime.h"
#include "workbook/core/FormatSettings.h"
#include "workbook/core/FormulaMessages.h"
#include "workbook/text/numfmt/DateRendering.h"
#include "workbook/text/numfmt/FormatBlocks.h"
#include "workbook/text/numfmt/LocaleTags.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrow {

namespace {

const FormatSettings& MachineSettings() { return TDazaDudFormatSettings::Current().Format(); }

// The text of an error value; a code that is no number of the table (which
// no cell model value holds) reads "#N/A" rather than reaching an integer
// conversion out of range.
UString ErrorText(double code) {
  if (!(code >= 0 && code <= 255)) return TFormulaMessages::ErrString(-1);
  return TFormulaMessages::ErrString(static_cast<int>(std::nearbyint(code)));
}

UString BooleanText(double value) {
  return TFormulaMessages::TokenString(value != 0 ? TFormulaToken::fmTrue : TFormulaToken::fmFalse);
}

// Whether the upper-cased section holds, from position on, a character that
// can start a date or time token: the letters of the tokens, and the "." of
// second fractions once a date or time token has been met. The last such
// positions are read once per walk, so the question costs nothing for the
// many passes of a long section.
bool TokenLetterAhead(TNumberRenderContext& ctx, int position, bool dateOrTimeMet) {
  if (ctx.LastTokenLetter == -2) LastDateTokenPlaces(ctx.UpperSection, ctx.LastTokenLetter, ctx.LastTokenPoint);
  return position <= ctx.LastTokenLetter || (dateOrTimeMet && position <= ctx.LastTokenPoint);
}

// Whether a date run from position stops at once: a "[" that starts no
// locale tag ends a run before it takes anything, so the run holds no token.
bool StopsAtBracket(UStringView section, int position) {
  const size_t p = static_cast<size_t>(position);
  if (p >= section.size() || section[p] != u'[') return false;
  return ReadFormatBlock(section, p).Kind != TBlockKind::Tag;
}

bool ElapsedTimeHook(TNumberRenderContext& ctx, int& position, TDateRunMemo* runs) {
  int hoursEnd = ctx.HourBracketEnd;
  // The date runs after the bracket show the value as the count does:
  // rounded to the second fractions the section shows.
  const TDateRunOutcome outcome =
      TDzdDateFormat::CheckEllapsedTime(ctx.Section, ctx.UpperSection, position, ctx.Result, hoursEnd, ctx.HasTime,
                                        ctx.HasDate, ctx.Dates1904, ctx.Value, &ctx.Value, runs, &ctx.FractionsAfter);
  if (outcome == TDateRunOutcome::None) return false;
  ctx.HourBracketEnd = hoursEnd;
  if (outcome == TDateRunOutcome::Overflow) ctx.Overflow = true;
  return true;
}

// The section walk tries a date run at every pass. A run that finds no token
// is remembered with where its search stopped, so a long section of
// literals is searched once, not once per literal.
//
// A renderer that keeps its sections reads each run of them once (runs):
// the tokens, the locale tags and the literals of the run are then not
// read again for the next value, which costs what the run writes.
//
// With findOnly, a run of a kept section that holds a token is taken
// without being rendered: a walk that stops at its first date or time
// token (one that records a number plan) writes nothing more anyway.
bool DateRunHook(TNumberRenderContext& ctx, int& position, TTaggedLocaleCache* locales, TDateRunMemo* runs,
                 bool findOnly) {
  const int flags = (ctx.HasDate ? 1 : 0) | (ctx.HasTime ? 2 : 0);
  if (flags == ctx.NoDateRunFlags && position >= ctx.NoDateRunFrom && position < ctx.NoDateRunTo) return false;
  // A section of many brackets meets one at nearly every pass: nothing to
  // read there, and what is known of the runs ahead stays true.
  if (StopsAtBracket(ctx.Section, position)) return false;
  // The record in force must stay in place for the run to be kept: the
  // machine's or one of the locale cache's, not a copy of this walk.
  if (runs && locales && !ctx.Settings.Owns() && position >= 0 && position < static_cast<int>(ctx.Section.size())) {
    if (TDateRunMemo::TSection* kept = runs->Find(ctx.Section)) {
      locales->Bind(MachineSettings());
      runs->Follow(*locales);
      const TDateRunScan* run = runs->Run(*kept, ctx.Section, ctx.UpperSection, position, ctx.HasDate, ctx.HasTime,
                                          position == ctx.HourBracketEnd, ctx.Settings.Get(), locales);
      if (!run->Token) {
        ctx.NoDateRunFrom = position;
        ctx.NoDateRunTo = run->End;
        ctx.NoDateRunFlags = flags;
        return false;
      }
      ctx.HasDate = run->HasDate;
      ctx.HasTime = run->HasTime;
      position = run->End;
      if (!findOnly && TDzdDateFormat::RenderDate(*run, *run->Settings, ctx.Result, ctx.Dates1904, ctx.Value,
                                                  runs->Spare(run) ? nullptr : &ctx.LastDateRun) ==
                           TDateRunOutcome::Overflow)
        ctx.Overflow = true;
      return true;
    }
  }
  const int length = static_cast<int>(ctx.Section.size());
  if (!TokenLetterAhead(ctx, position, flags != 0)) {
    ctx.NoDateRunFrom = position;
    ctx.NoDateRunTo = length;
    ctx.NoDateRunFlags = flags;
    return false;
  }
  int scanEnd = position;
  const int start = position;
  // The tags of the run come from the cache when the record in force is
  // the machine's or one of the cache's, whose separators are the
  // machine's; a record of this walk's own may be any.
  if (runs) runs->CountRead();
  TTaggedLocaleCache* tagged = nullptr;
  if (locales && !ctx.Settings.Owns()) {
    locales->Bind(MachineSettings());
    tagged = locales;
  }
  // A record of the walk's own may change in place from one run to the
  // next: the runs over it are rendered each time.
  const TDateRunOutcome outcome =
      TDzdDateFormat::CheckDate(ctx.Settings.Get(), ctx.Section, ctx.UpperSection, ctx.HasTime, ctx.HasDate,
                                position == ctx.HourBracketEnd, ctx.Result, position, ctx.Dates1904, ctx.Value,
                                &scanEnd, tagged, ctx.Settings.Owns() ? nullptr : &ctx.LastDateRun);
  if (outcome == TDateRunOutcome::None) {
    ctx.NoDateRunFrom = start;
    ctx.NoDateRunTo = scanEnd;
    ctx.NoDateRunFlags = flags;
    return false;
  }
  if (outcome == TDateRunOutcome::Overflow) ctx.Overflow = true;
  return true;
}

bool SystemDateTimeHook(UStringView section, double x, bool dates1904, bool& hasDate, bool& hasTime, UString& text,
                        TDateRunMemo* runs) {
  // Asked for every value: most sections hold no tag at all, and a kept
  // section is searched once.
  int kind = 0;
  if (runs) {
    kind = runs->LocalDateTime(section, hasDate, hasTime);
  } else {
    if (section.find(u"[$-") == UStringView::npos) return false;
    kind = TDzdDateFormat::GetLocalDateTime(section, hasDate, hasTime);
  }
  if (kind == 0) return false;
  TDateTime date = 0;
  if (TDzdDateTime::TryFromOADate(dates1904, x, date))
    text = TDzdDateFormat::GetLocalDateTime(kind, date, MachineSettings());
  else
    text = TDzdNumberRenderer::OverflowText();
  return true;
}

// A date-time value: its serial number in the workbook's date system through
// the section for that number.
UString FormatDateTimeValue(const TCellValue& value, const TFormatSections& sections, const TNumberFormatHooks& hooks,
                            bool dates1904, TUIColor& colour, bool& hasDate, bool& hasTime,
                            TAdaptativeFormats& adaptive, TDateRunMemo* runs) {
  const TDateTime d = value.Number();
  if (!std::isfinite(d)) return TFormulaMessages::ErrString(static_cast<int>(TDzdFormulaErrorValue::ErrNum));
  double x = 0;
  if (!TDzdDateTime::TryToOADate(dates1904, d, x) || !std::isfinite(x)) return TDzdNumberRenderer::OverflowText();
  const TSectionChoice choice = sections.GetSection(x);
  if (!choice.Found) return TDzdNumberRenderer::OverflowText();
  if (choice.General) return TDzdNumberFormat::FormatEmptyFormat(value);
  if (const int kind = runs ? runs->LocalDateTime(choice.Text, hasDate, hasTime)
                            : TDzdDateFormat::GetLocalDateTime(choice.Text, hasDate, hasTime);
      kind != 0)
    return TDzdDateFormat::GetLocalDateTime(kind, d, MachineSettings());
  if (x < 0) {
    // The 1900 system has no dates before its start; the 1904 system shows
    // the date as far before its start as the value lies, with a minus.
    if (!dates1904) return TDzdNumberRenderer::OverflowText();
    UString text =
        TDzdNumberRenderer::FormatNumber(hooks, choice.ImpliedSign, choice.Text, sections.UpperText(choice.Slot), -x,
                                         dates1904, colour, hasDate, hasTime, adaptive,
                                         &sections.RendererNotes(choice.Slot));
    if (text == TDzdNumberRenderer::OverflowText()) return text;
    return TDzdNumberRenderer::FixNegSign(true, std::move(text), adaptive);
  }
  return TDzdNumberRenderer::FormatNumber(hooks, choice.ImpliedSign, choice.Text, sections.UpperText(choice.Slot), x,
                                          dates1904, colour, hasDate, hasTime, adaptive,
                                          &sections.RendererNotes(choice.Slot));
}

UString FormatWith(const TCellValue& value, const TFormatSections& sections, const TNumberFormatHooks& hooks,
                   bool dates1904, TUIColor& colour, bool& hasDate, bool& hasTime, TAdaptativeFormats& adaptive,
                   TDateRunMemo* runs = nullptr) {
  switch (value.ValueType()) {
    case TCellValueType::Empty:
      return {};
    case TCellValueType::Number:
      return TDzdNumberRenderer::FormatNumberValue(sections, value.Number(), hooks, dates1904, colour, hasDate,
                                                   hasTime, adaptive);
    case TCellValueType::DateTime:
      return FormatDateTimeValue(value, sections, hooks, dates1904, colour, hasDate, hasTime, adaptive, runs);
    case TCellValueType::StringValue:
      return TDzdNumberRenderer::FormatTextValue(sections, value.RichText().Value(), hooks, colour, adaptive);
    case TCellValueType::Boolean:
      return BooleanText(value.Number());
    case TCellValueType::Error:
      return ErrorText(value.Number());
    case TCellValueType::Formula:
      return FormatWith(TDzdNumberFormat::FormulaResultValue(value), sections, hooks, dates1904, colour, hasDate,
                        hasTime, adaptive, runs);
  }
  return value.ToSimpleString();
}

UString FormatSections(const TCellValue& value, const TFormatSections& sections, const TNumberFormatHooks& hooks,
                       bool dates1904, TUIColor& colour, bool& hasDate, bool& hasTime, TAdaptativeFormats& adaptive,
                       TDateRunMemo* runs = nullptr) {
  if (sections.Format().empty()) return TDzdNumberFormat::FormatEmptyFormat(value);
  return FormatWith(value, sections, hooks, dates1904, colour, hasDate, hasTime, adaptive, runs);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks

TNumberFormatHooks TDzdNumberFormat::WithRuns(TNumberFormatHooks hooks, TTaggedLocaleCache* locales,
                                              TDateRunMemo* runs, bool findOnly) {
  hooks.EllapsedTime = [runs](TNumberRenderContext& ctx, int& position) {
    return ElapsedTimeHook(ctx, position, runs);
  };
  if (findOnly)
    hooks.DateRun = [locales, runs](TNumberRenderContext& ctx, int& position) {
      return DateRunHook(ctx, position, locales, runs, true);
    };
  else
    hooks.DateRun = [locales, runs](TNumberRenderContext& ctx, int& position) {
      return DateRunHook(ctx, position, locales, runs, false);
    };
  // Neither hook takes a "[" without "$" or an elapsed-time letter after it.
  hooks.PlainBracketsInert = true;
  hooks.SystemDateTime = [runs](UStringView section, double x, bool dates1904, bool& hasDate, bool& hasTime,
                                UString& text) {
    return SystemDateTimeHook(section, x, dates1904, hasDate, hasTime, text, runs);
  };
  return hooks;
}

TNumberFormatHooks TDzdNumberFormat::Hooks(const INumberFormatWorkbook* workbook, TTaggedLocaleCache* locales,
                                           TDateRunMemo* runs) {
  TNumberFormatHooks hooks = WithRuns({}, locales, runs);
  // Separators and currency settings stay the machine's whatever tags came
  // before, so the merged record depends on the id alone.
  hooks.LocaleTag = [locales](UStringView idText, TWorkingFormatSettings& settings) {
    TDzdLocaleTags::TakeLocale(idText, settings, locales, locales ? &MachineSettings() : nullptr);
  };
  if (workbook) {
    hooks.PaletteColor = [workbook](int entry, uint32_t& argb) {
      if (entry < 1 || entry > 56) return false;
      argb = workbook->GetColorPalette(entry);
      return true;
    };
  }
  return hooks;
}

// ---------------------------------------------------------------------------
// Entry points

TCellValue TDzdNumberFormat::FormulaResultValue(const TCellValue& value) {
  if (!value.IsFormula()) return value;
  return TCellValue(value.FormulaResult());
}

namespace {

// Steps 3 to 5 of a rendering, once the sections are at hand.
TRichString FormatThrough(const TCellValue& v, const TFormatSections& sections, TUIColor& colour,
                          const INumberFormatWorkbook* workbook, bool& hasDate, bool& hasTime,
                          TAdaptativeFormats& adaptive, const TNumberFormatHooks& hooks,
                          TDateRunMemo* runs = nullptr) {
  // A string with formatting runs keeps them unless a text section asks for
  // the text to be reformatted.
  if (v.IsString() && v.RichText().RTFRunCount() > 0 && !sections.ConvertRichToString()) return v.RichText();
  const bool dates1904 = workbook && workbook->Get_OptionsDates1904();
  return TRichString(FormatSections(v, sections, hooks, dates1904, colour, hasDate, hasTime, adaptive, runs));
}

bool HiddenZero(const TCellValue& v, const INumberFormatWorkbook* workbook) {
  return v.IsNumber() && v.Number() == 0 && workbook && workbook->Get_HideZeroValues();
}

TRichString FormatResolved(const TCellValue& v, UStringView format, TUIColor& colour,
                           const INumberFormatWorkbook* workbook, bool& hasDate, bool& hasTime,
                           TAdaptativeFormats& adaptive, const TNumberFormatHooks& hooks,
                           TFormatSectionsCache* cache) {
  if (HiddenZero(v, workbook)) return {};
  if (cache) {
    const std::shared_ptr<const TFormatSections> sections = cache->Get(format);
    return FormatThrough(v, *sections, colour, workbook, hasDate, hasTime, adaptive, hooks);
  }
  const TFormatSections sections{UString(format)};
  return FormatThrough(v, sections, colour, workbook, hasDate, hasTime, adaptive, hooks);
}

}  // namespace

TRichString TDzdNumberFormat::FormatValue(const TCellValue& value, UStringView format, TUIColor& colour,
                                          const INumberFormatWorkbook* workbook, bool& hasDate, bool& hasTime,
                                          TAdaptativeFormats& adaptive, const TNumberFormatHooks& hooks,
                                          TFormatSectionsCache* cache) {
  hasDate = false;
  hasTime = false;
  adaptive = TAdaptativeFormats::Create();
  // A formula renders its cached result; hiding zeros looks at that result.
  if (value.IsFormula())
    return FormatResolved(FormulaResultValue(value), format, colour, workbook, hasDate, hasTime, adaptive, hooks,
                          cache);
  return FormatResolved(value, format, colour, workbook, hasDate, hasTime, adaptive, hooks, cache);
}

TRichString TDzdNumberFormat::FormatValue(const TCellValue& value, const TFormatSections& sections,
                                          TUIColor& colour, const INumberFormatWorkbook* workbook, bool& hasDate,
                                          bool& hasTime, TAdaptativeFormats& adaptive,
                                          const TNumberFormatHooks& hooks, TDateRunMemo* runs) {
  hasDate = false;
  hasTime = false;
  adaptive = TAdaptativeFormats::Create();
  const TCellValue* v = &value;
  TCellValue result;
  if (value.IsFormula()) {
    result = FormulaResultValue(value);
    v = &result;
  }
  if (HiddenZero(*v, workbook)) return {};
  return FormatThrough(*v, sections, colour, workbook, hasDate, hasTime, adaptive, hooks, runs);
}

TRichString TDzdNumberFormat::FormatValue(const TCellValue& value, UStringView format, TUIColor& colour,
                                          const INumberFormatWorkbook* workbook, bool& hasDate, bool& hasTime,
                                          TAdaptativeFormats& adaptive) {
  return FormatValue(value, format, colour, workbook, hasDate, hasTime, adaptive, Hooks(workbook), nullptr);
}

TRichString TDzdNumberFormat::FormatValue(const TCellValue& value, UStringView format, TUIColor& colour,
                                          const INumberFormatWorkbook* workbook, bool& hasDate, bool& hasTime) {
  TAdaptativeFormats adaptive;
  return FormatValue(value, format, colour, workbook, hasDate, hasTime, adaptive);
}

TRichString TDzdNumberFormat::FormatValue(const TCellValue& value, UStringView format, TUIColor& colour,
                                          const INumberFormatWorkbook* workbook) {
  bool hasDate = false, hasTime = false;
  return FormatValue(value, format, colour, workbook, hasDate, hasTime);
}

UString TDzdNumberFormat::FormatValue(const TCellValue& value, UStringView format,
                                      const INumberFormatWorkbook* workbook) {
  TUIColor colour;
  return FormatValue(value, format, colour, workbook).Value();
}

UString TDzdNumberFormat::XlsFormatValueEx2(const INumberFormatWorkbook* workbook, const TCellValue& value,
                                            const TFormatSections& sections, bool dates1904, TUIColor& colour,
                                            bool& hasDate, bool& hasTime, TAdaptativeFormats& adaptive) {
  return FormatSections(value, sections, Hooks(workbook), dates1904, colour, hasDate, hasTime, adaptive);
}

UString TDzdNumberFormat::FormatWithFormat(const INumberFormatWorkbook* workbook, const TCellValue& value,
                                           const TFormatSections& sections, bool dates1904, TUIColor& colour,
                                           bool& hasDate, bool& hasTime, TAdaptativeFormats& adaptive) {
  return FormatWith(value, sections, Hooks(workbook), dates1904, colour, hasDate, hasTime, adaptive);
}

UString TDzdNumberFormat::FormatEmptyFormat(const TCellValue& value) {
  switch (value.ValueType()) {
    case TCellValueType::Number:
      return TDzdNumberRenderer::FormatGeneral(value.Number());
    case TCellValueType::Boolean:
      return BooleanText(value.Number());
    case TCellValueType::Error:
      return ErrorText(value.Number());
    case TCellValueType::Formula:
      return FormatEmptyFormat(FormulaResultValue(value));
    default:
      return value.ToSimpleString();
  }
}

UString TDzdNumberFormat::FormatText(const INumberFormatWorkbook* workbook, const TCellValue& value,
                                     const TFormatSections& sections, TUIColor& colour, TAdaptativeFormats& adaptive) {
  return TDzdNumberRenderer::FormatTextValue(sections, value.ToSimpleString(), Hooks(workbook), colour, adaptive);
}

UString TDzdNumberFormat::FormatNumber(const INumberFormatWorkbook* workbook, bool impliedSign, UStringView section,
                                       double x, bool dates1904, TUIColor& colour, bool& hasDate, bool& hasTime,
                                       TAdaptativeFormats& adaptive) {
  return TDzdNumberRenderer::FormatNumber(Hooks(workbook), impliedSign, section, x, dates1904, colour, hasDate,
                                          hasTime, adaptive);
}

bool TDzdNumberFormat::HasDateOrTime(UStringView format) {
  TUIColor colour;
  bool hasDate = false, hasTime = false;
  FormatValue(TCellValue(0.0), format, colour, nullptr, hasDate, hasTime);
  return hasDate || hasTime;
}

// ---------------------------------------------------------------------------
// The renderer of one export

TFormatShelf::TFormatShelf(int walksBeforePlans)
    : FWalksBeforePlans(static_cast<uint8_t>(std::clamp(walksBeforePlans, 0, 255))) {}
TFormatShelf::~TFormatShelf() = default;

TPreparedFormat& TFormatShelf::Get(UStringView format, bool& parsed, bool keptInPlace) {
  // Hashed once, for the shard and for its table.
  const uint64_t hash = KeyedHash(format);
  TShard& shard = FShards[hash % kShards];
  std::lock_guard<std::mutex> lock(shard.Lock);
  parsed = false;
  if (TPreparedFormat* found = shard.Entries.Find(format, hash)) return *found;
  parsed = true;
  // Kept for the shelf's life, however many formats it meets: an export
  // meets the formats the workbook defines, which its own bytes bound, and
  // a cell's cost must not depend on how many others there are.
  auto prepared = keptInPlace ? std::make_unique<TPreparedFormat>(format, TFormatSections::TKeptInPlace{})
                              : std::make_unique<TPreparedFormat>(UString(format));
  prepared->FHash = hash;
  TPreparedFormat& made = *prepared;
  shard.Entries.Add(std::move(prepared));
  ++FCount;
  return made;
}

bool TFormatShelf::MakePlans(TPreparedFormat& prepared, int slot, const TNumberFormatHooks& hooks,
                             const FormatSettings& machine, TTaggedLocaleCache* locales) {
  // The first record any renderer asks with is the shelf's for good.
  const FormatSettings* bound = FMachine.load(std::memory_order_acquire);
  if (!bound && FMachine.compare_exchange_strong(bound, &machine)) bound = &machine;
  if (bound != &machine) return false;
  const auto k = static_cast<size_t>(slot);
  MakeOnce(prepared, static_cast<uint8_t>(1u << k), [&] {
    const TFormatSections& sections = prepared.Sections;
    if (slot >= sections.Count() || !sections.Flag(slot)) return;
    const THashedText text(sections.Section(slot).Text);
    TPlanShard& plans = FPlanShards[text.Hash % kShards];
    std::lock_guard<std::mutex> plansLock(plans.Lock);
    const TPlanEntry* entry = plans.Entries.Find(text.Text, text.Hash);
    if (!entry) {
      // The plans keep nothing of the upper case: one made here is dropped
      // afterwards rather than kept with every format of the workbook. A
      // section without a letter of a date or time token and without a
      // bracket needs none.
      UString own;
      const UString* upper = sections.UpperTextIfMade(slot);
      if (!upper && sections.MayHoldDates(slot)) {
        own = UpperCase(text.Text);
        upper = &own;
      }
      const UStringView upperText = upper ? UStringView(*upper) : UStringView();
      TSectionPlans made;
      // The walks that build the plans of a section that may hold dates
      // (the number plan's, then the date walk plan's probes) read each of
      // its date runs once, and the plan takes the runs they read.
      const bool dates = locales && sections.MayHoldDates(slot);
      std::optional<TDateRunMemo> runs;
      TNumberFormatHooks runHooks, findHooks;
      if (dates) {
        runs.emplace();
        runs->Keep(text.Text);
        runs->Share(&FRecords);
        runHooks = TDzdNumberFormat::WithRuns(hooks, locales, &*runs);
        // The number plan's walk stops at the first run with a token: it
        // finds it, and the date walk plan's walk renders it.
        findHooks = TDzdNumberFormat::WithRuns(hooks, locales, &*runs, true);
      }
      const TNumberFormatHooks& planHooks = dates ? runHooks : hooks;
      // The section's text stays in place while the shelf lives: a plan
      // reads its literals there.
      made.Number = TNumberSectionPlan::Build(dates ? findHooks : hooks, text.Text, upperText, machine, true);
      if (!made.Number && dates)
        made.DateWalk =
            TDateWalkPlan::Build(planHooks, text.Text, upperText, machine, *locales, FRecords, &*runs, true);
      if (made.Number || made.DateWalk) {
        ++FPlansBuilt;
        auto kept = std::make_unique<TPlanEntry>(text.Text, text.Hash, std::move(made));
        entry = kept.get();
        plans.Entries.Add(std::move(kept));
      }
    }
    if (entry) prepared.Plans[k] = &entry->Plans;
  });
  return true;
}

const TTextLayout& TFormatShelf::Layout(TPreparedFormat& prepared, const TNumberFormatHooks& hooks) {
  MakeOnce(prepared, TPreparedFormat::kLayoutMade, [&] {
    const TFormatSections& sections = prepared.Sections;
    TUIColor colour;
    TAdaptativeFormats adaptive;
    prepared.TextLayout = std::make_unique<const TTextLayout>(
        sections.Format().empty() ? TTextLayout::Whole()
                                  : TDzdNumberRenderer::LayOutText(sections, hooks, colour, adaptive, 0));
  });
  return *prepared.TextLayout;
}

TDzdNumberFormatter::TDzdNumberFormatter(const INumberFormatWorkbook* workbook, TFormatShelf* shelf,
                                         int walksBeforePlans)
    : FWorkbook(workbook),
      FHooks(TDzdNumberFormat::Hooks(workbook, &FLocales, &FRuns)),
      FOwnShelf(walksBeforePlans),
      FShelf(shelf ? shelf : &FOwnShelf) {}

TDzdNumberFormatter::TPreparedFormat& TDzdNumberFormatter::Prepared(UStringView format, bool keptInPlace) {
  // Fibonacci hashing of the address spreads neighbouring strings (the
  // literals of one table) over the slots.
  const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(format.data())) ^ format.size();
  const size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 58) % kRecentCount;
  TRecent& recent = FRecent[slot];
  if (recent.Format && recent.Data == format.data() && recent.Size == format.size() &&
      recent.Format->Sections.Format() == format)
    return *recent.Format;
  bool parsed = false;
  TPreparedFormat& prepared = FShelf->Get(format, parsed, keptInPlace);
  if (parsed) {
    ++FParsed;
    // A renderer of its own shelf walks the sections themselves.
    if (FShelf == &FOwnShelf) KeepRuns(prepared.Sections);
  }
  FRecent[slot] = TRecent{format.data(), format.size(), &prepared};
  return prepared;
}

void TDzdNumberFormatter::KeepRuns(const TFormatSections& sections) {
  for (int slot = 0; slot < 4; ++slot)
    if (sections.MayHoldDates(slot)) FRuns.Keep(sections.Section(slot).Text);
}

const TFormatSections& TDzdNumberFormatter::Walked(TPreparedFormat& prepared) {
  if (FShelf == &FOwnShelf) return prepared.Sections;
  std::unique_ptr<TFormatSections>& own = FWalked[&prepared];
  if (!own) {
    // Every renderer that walks the format reads the one upper case of
    // the shelf's sections (made once, safely from any thread), not a copy
    // of its own: a workbook of thousands of long formats that take no plan
    // holds each once.
    own = std::make_unique<TFormatSections>(prepared.Sections, TFormatSections::TSharingUppers{});
    KeepRuns(*own);
  }
  return *own;
}

bool TDzdNumberFormatter::RenderPrepared(const TCellValue& value, TPreparedFormat& prepared, bool& hasDate,
                                         bool& hasTime, TAdaptativeFormats& adaptive, UString& text,
                                         TUIColor* colour) {
  const bool dates1904 = FWorkbook && FWorkbook->Get_OptionsDates1904();
  FLastDateSteps = -1;
  double x = 0;
  if (value.ValueType() == TCellValueType::Number) {
    x = value.Number();
  } else if (value.ValueType() == TCellValueType::DateTime) {
    // Its serial number; negative ones have their own sign rules.
    if (!std::isfinite(value.Number()) || !TDzdDateTime::TryToOADate(dates1904, value.Number(), x) || x < 0)
      return false;
  } else {
    return false;
  }
  if (!std::isfinite(x) || (x == 0 && FWorkbook && FWorkbook->Get_HideZeroValues())) return false;
  const TFormatSections& sections = prepared.Sections;
  if (sections.Format().empty()) return false;
  const TSectionChoice choice = sections.GetSection(x);
  if (!choice.Found || choice.General) return false;
  if (value.ValueType() == TCellValueType::Number && FShelf->WalkBeforePlans(prepared, choice.Slot)) {
    // The walk the sections would take, keeping nothing of it: a format
    // that a cell or two show costs those walks, and no plans.
    TUIColor own;
    // A section without a letter of a date or time token and without a
    // bracket has no tag and reads no upper case.
    const bool dates = sections.MayHoldDates(choice.Slot);
    if (dates && FHooks.SystemDateTime && FHooks.SystemDateTime(choice.Text, x, dates1904, hasDate, hasTime, text))
      return true;
    const UString* made = dates ? sections.UpperTextIfMade(choice.Slot) : nullptr;
    const UString upper = dates && !made ? UpperCase(choice.Text) : UString();
    text = TDzdNumberRenderer::FormatNumber(FHooks, choice.ImpliedSign, choice.Text,
                                            made ? UStringView(*made) : UStringView(upper), x, dates1904,
                                            colour ? *colour : own, hasDate, hasTime, adaptive);
    return true;
  }
  if (!FShelf->MakePlans(prepared, choice.Slot, FHooks, MachineSettings(), &FLocales)) return false;
  const TSectionPlans* plans = prepared.Plans[static_cast<size_t>(choice.Slot)];
  if (!plans) return false;
  if (const TNumberSectionPlan* plan = plans->Number.get()) {
    if (!plan->Render(choice.ImpliedSign, x, text, adaptive)) return false;
    if (colour && !plan->Colour().IsEmpty()) *colour = plan->Colour();
    return true;
  }
  if (const TDateWalkPlan* plan = plans->DateWalk.get()) {
    plan->Render(choice.ImpliedSign, x, dates1904, text, adaptive, hasDate, hasTime, &FLastDateSteps);
    if (colour && !plan->Colour().IsEmpty()) *colour = plan->Colour();
    return true;
  }
  return false;
}

TRichString TDzdNumberFormatter::FormatValue(const TCellValue& value, UStringView format, TUIColor& colour,
                                             bool& hasDate, bool& hasTime, TAdaptativeFormats& adaptive) {
  TPreparedFormat& prepared = Prepared(format);
  hasDate = false;
  hasTime = false;
  adaptive = TAdaptativeFormats::Create();
  UString text;
  if (RenderPrepared(value, prepared, hasDate, hasTime, adaptive, text, &colour)) return TRichString(std::move(text));
  return TDzdNumberFormat::FormatValue(value, Walked(prepared), colour, FWorkbook, hasDate, hasTime, adaptive,
                                       FHooks, &FRuns);
}

TRichString TDzdNumberFormatter::FormatValue(const TCellValue& value, UStringView format, TUIColor& colour) {
  bool hasDate = false, hasTime = false;
  TAdaptativeFormats adaptive;
  return FormatValue(value, format, colour, hasDate, hasTime, adaptive);
}

UString TDzdNumberFormatter::FormatPlain(const TCellValue& value, UStringView format) {
  UString text;
  FormatPlain(value, format, text);
  return text;
}

void TDzdNumberFormatter::FormatPlain(const TCellValue& value, UStringView format, UString& text) {
  FormatPlain(value, Prepared(format), text);
}

void TDzdNumberFormatter::FormatPlain(const TCellValue& value, TPreparedFormat& prepared, UString& text) {
  bool hasDate = false, hasTime = false;
  FAdaptive.FillPosition = -1;
  FAdaptive.Separators.clear();
  FAdaptive.Dropped = true;
  text.clear();
  UStringView source;
  const TTextLayout* layout = nullptr;
  if (PlainText(value, prepared, source, layout)) {
    layout->AppendTo(source, text);
    return;
  }
  if (RenderPrepared(value, prepared, hasDate, hasTime, FAdaptive, text)) return;
  TUIColor colour;
  text = TDzdNumberFormat::FormatValue(value, Walked(prepared), colour, FWorkbook, hasDate, hasTime, FAdaptive,
                                       FHooks, &FRuns)
             .TakeValue();
}

namespace {

// The text of a text value (a string, or the text result of a formula);
// null for any other value.
const UString* TextOf(const TCellValue& value) {
  if (value.ValueType() == TCellValueType::StringValue) return &value.RichText().Value();
  if (value.ValueType() == TCellValueType::Formula && value.FormulaResult().ValueType == TFormulaValueType::StringValue)
    return &value.FormulaResult().Text;
  return nullptr;
}

}  // namespace

bool TDzdNumberFormatter::PlainText(const TCellValue& value, UStringView format, UStringView& text,
                                    const TTextLayout*& layout) {
  // Any other value is no business of the layout: not even its format is
  // looked up.
  if (!TextOf(value)) return false;
  return PlainText(value, Prepared(format), text, layout);
}

bool TDzdNumberFormatter::PlainText(const TCellValue& value, TPreparedFormat& prepared, UStringView& text,
                                    const TTextLayout*& layout) {
  // Formatting runs, a colour and the padding record are all a plain text
  // drops; a text through the empty format (General) or a format without a
  // text section is the text itself.
  const UString* source = TextOf(value);
  if (!source) return false;
  text = *source;
  layout = &TextLayout(prepared);
  return true;
}

const TTextLayout& TDzdNumberFormatter::TextLayout(TPreparedFormat& prepared) {
  return FShelf->Layout(prepared, FHooks);
}

}  // namespace kestrow
