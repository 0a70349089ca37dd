// A section with date or time tokens prepared once for the many values an
// export renders through it, whatever else it holds: literals, quotes,
// escapes, fills, padding, brackets, colours, locale tags before or inside
// its date runs, elapsed-time brackets and second fractions. The section
// walk writes the same text around its tokens for every value; only the
// date runs and the elapsed-time counts depend on the value. So one walk is
// recorded, for a probe value, and kept as value slots (each run's
// pattern, read once, with the settings its locale tags leave; each
// bracket's letters and fractions) and the pieces of literals between them,
// as ranges of the section (TLiteralText) the walk noted as it wrote them.
// A value then costs what its slots and pieces write, however long the
// section, and a plan costs about its walk, whatever the section holds.
//
// The plan is only read while rendering (the caller holds the per-value
// state) and shares the records its runs render with (TPlanRecords), so
// one plan serves every renderer of an export, on any thread, for as long
// as the machine record it was built from lives (see Build).
#pragma once

#include "platform/FormatSettings.h"
#include "platform/UString.h"
#include "workbook/text/numfmt/DateRendering.h"
#include "workbook/text/numfmt/FractionDigits.h"
#include "workbook/text/numfmt/LiteralText.h"
#include "workbook/text/numfmt/LocaleTags.h"
#include "workbook/text/numfmt/NumberRender.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrow {

class TDateWalkPlan {
 public:
  // section and its upper case as FormatNumber takes them, walked with
  // hooks (a renderer's hooks made over locales, as TDzdNumberFormat::Hooks
  // makes them) from machine, the record FormatNumber starts from. The
  // plan's runs render with machine or with records kept in records, which
  // it shares with every other plan over machine: machine and records must
  // outlive the plan, the cache and the renderer are used while building
  // only. Gives nothing for a section without a date or time token, for one
  // that also writes the value as a number or a text ("@", "General", a
  // number part), and for a system date or time tag: the walk renders
  // those.
  // With runs, the memo hooks read the section's runs through (it keeps
  // section, and its tagged records come from locales), the plan takes the
  // runs the walk read there instead of reading them again.
  // With sectionKept, the caller keeps section's text in place, unchanged,
  // for the plan's life, and the plan reads its literals there; else it
  // keeps a copy.
  static std::unique_ptr<TDateWalkPlan> Build(const TNumberFormatHooks& hooks, UStringView section, UStringView upper,
                                              const FormatSettings& machine, TTaggedLocaleCache& locales,
                                              TPlanRecords& records, TDateRunMemo* runs = nullptr,
                                              bool sectionKept = false);

  // What FormatNumber gives for a finite x through the section, with the
  // flags set as it sets them: text and adaptive are replaced. steps, when
  // given, gets the steps taken: pieces appended, slots rendered, the
  // tokens of the runs and the characters of the patterns read where a
  // run's pattern is read for each value (about what the value writes,
  // never the length of the section's literals).
  void Render(bool impliedSign, double x, bool dates1904, UString& text, TAdaptativeFormats& adaptive,
              bool& hasDate, bool& hasTime, int64_t* steps = nullptr) const {
    if (FFlat)
      RenderFlat(impliedSign, x, dates1904, text, adaptive, hasDate, hasTime, steps);
    else
      RenderSteps(impliedSign, x, dates1904, text, adaptive, hasDate, hasTime, steps);
  }
  // The colour the section names (empty when none).
  const TUIColor& Colour() const { return FColour; }

  // A plan is kept for every format of a workbook, which may hold tens of
  // thousands: a step holds what its kind renders with, a literal a piece
  // of the plan's literal text, a run the place of its record, its tokens
  // and its scan among the plan's runs, where each distinct run is kept
  // once however many steps render it (a section of thousands of elapsed
  // counts, each with its minutes, holds one run of minutes).
  struct TStep {
    enum class TKind : uint8_t { Literal, DateRun, Elapsed };
    TKind Kind = TKind::Literal;
    bool HasDate = false;  // DateRun, Elapsed: the walk's flags after it
    bool HasTime = false;
    int8_t FractionDigits = 0;  // Elapsed: second fractions shown after it (at most 3)
    char16_t Letter = 0;        // Elapsed: "H", "M" or "S"
    int Letters = 0;            // Elapsed: digits at least
    // Literal: the piece [From, To) of the plan's literal text, its fill at
    // Fill within it (-1 for none). DateRun: From is the place of its run.
    uint32_t From = 0;
    uint32_t To = 0;
    int Fill = -1;
  };
  // A run the steps render.
  struct TRun {
    const FormatSettings* Settings = nullptr;  // the record it renders with
    std::unique_ptr<const TCompiledDateRun> Tokens;  // its pattern read once, when Scan is null
    std::unique_ptr<const TDateRunScan> Scan;  // the run as scanned, read for each value
  };

 private:
  TDateWalkPlan() = default;

  TUIColor FColour;
  std::vector<TStep> FSteps;
  std::vector<TRun> FRuns;  // by the place a DateRun step gives
  // The literals between the slots, ranges of FSection: the caller's
  // section, kept in place, or FOwnSection.
  TLiteralText FLiterals;
  UStringView FSection;
  UString FOwnSection;
  // The steps as one compiled run, when they are compiled runs of one
  // record with short literals between them (most date sections, "m/d/yyyy",
  // "dd.mm.yyyy h:mm"): the value is read once for all of them. The flags
  // are those the walk leaves where it finds a value that is no date: at
  // its first run.
  struct TFlat {
    TCompiledDateRun Run;
    const FormatSettings* Settings = nullptr;
    bool HasDate = false;
    bool HasTime = false;
  };
  std::unique_ptr<const TFlat> FFlat;
  // Makes FFlat where the steps allow it.
  void Flatten();
  // Render through FFlat, and through the steps.
  void RenderFlat(bool impliedSign, double x, bool dates1904, UString& text, TAdaptativeFormats& adaptive,
                  bool& hasDate, bool& hasTime, int64_t* steps) const;
  void RenderSteps(bool impliedSign, double x, bool dates1904, UString& text, TAdaptativeFormats& adaptive,
                   bool& hasDate, bool& hasTime, int64_t* steps) const;
  bool FHasDate = false;  // the flags after the whole walk
  bool FHasTime = false;
};

}  // namespace kestrow
