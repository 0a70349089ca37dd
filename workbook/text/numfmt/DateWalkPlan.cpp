#include "workbook/text/numfmt/DateWalkPlan.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

namespace kestrow {

namespace {

using TKind = TDateWalkPlan::TStep::TKind;

// What a run of a plan renders with: its record, its pattern, where its
// month letters go and its second fractions.
using TRunKey = std::tuple<const FormatSettings*, UString, std::vector<size_t>, int>;

// The value a plan's walk is recorded for: 31 January 2024, about 18:22:10,
// whose month, day, hours, minutes and seconds all read differently, in
// the afternoon, where a 12-hour clock reads apart from a 24-hour one.
constexpr double kProbe = 45322.7654;

// A slot the walk of the probe value met: a hook that took something,
// where it read the section, what it wrote into the walk's text and how
// much of the walk's literals came before it.
struct TSlot {
  TKind Kind = TKind::DateRun;
  size_t Before = 0;  // the walk's text length before and after it
  size_t After = 0;
  size_t Literals = 0;
  int Position = 0;  // where the hook read the section from, and to
  int End = 0;
  bool AfterHour = false;
  const FormatSettings* Settings = nullptr;  // the record in force at a run
  bool Owned = false;                        // that record is the walk's own copy
  bool DateBefore = false;
  bool TimeBefore = false;
  bool DateAfter = false;
  bool TimeAfter = false;
};

// The walk of FormatNumber for the probe value, with its slots and the
// ranges of the section its literals came from.
struct TProbe {
  double Value = 0;
  std::vector<TSlot> Slots;
  TLiteralText Literals;
  UString Text;
  TAdaptativeFormats Adaptive;
  TUIColor Colour;
  bool HasDate = false;
  bool HasTime = false;
};

// A hook of the walk and where its slots go, for the recording hook to
// hold by one pointer (which std::function keeps without allocating).
struct TRecorded {
  TKind Kind;
  const std::function<bool(TNumberRenderContext&, int&)>* Hook;
  TProbe* Probe;
};

void Walk(const TNumberFormatHooks& hooks, UStringView section, UStringView upper, TProbe& probe) {
  TNumberFormatHooks recording = hooks;
  probe.Slots.reserve(4);
  // Each hook's work is noted as a slot: where it began and ended in the
  // format and in the text, and what it did to the date and time flags.
  const TRecorded elapsed{TKind::Elapsed, &hooks.EllapsedTime, &probe};
  const TRecorded dateRun{TKind::DateRun, &hooks.DateRun, &probe};
  auto record = [](const TRecorded* recorded) {
    return [recorded](TNumberRenderContext& ctx, int& position) {
      const TKind kind = recorded->Kind;
      const auto& hook = *recorded->Hook;
      TProbe& probe = *recorded->Probe;
      TSlot slot;
      slot.Kind = kind;
      slot.Before = ctx.Result.size();
      slot.Position = position;
      if (kind == TKind::DateRun) {
        slot.AfterHour = position == ctx.HourBracketEnd;
        slot.Settings = &ctx.Settings.Get();
        slot.Owned = ctx.Settings.Owns();
      }
      slot.DateBefore = ctx.HasDate;
      slot.TimeBefore = ctx.HasTime;
      if (!hook(ctx, position)) return false;
      slot.After = ctx.Result.size();
      slot.End = position;
      slot.DateAfter = ctx.HasDate;
      slot.TimeAfter = ctx.HasTime;
      // The literals after the slot are a piece of their own.
      probe.Literals.Break();
      slot.Literals = probe.Literals.Length();
      probe.Slots.push_back(slot);
      return true;
    };
  };
  recording.EllapsedTime = record(&elapsed);
  recording.DateRun = record(&dateRun);
  // The padding its literals record lies in their ranges: the walk records
  // only its fill.
  probe.Adaptive.Dropped = true;
  probe.Text = TDzdNumberRenderer::FormatNumber(recording, false, section, upper, probe.Value, false, probe.Colour,
                                                probe.HasDate, probe.HasTime, probe.Adaptive, nullptr, nullptr,
                                                &probe.Literals);
}

}  // namespace

std::unique_ptr<TDateWalkPlan> TDateWalkPlan::Build(const TNumberFormatHooks& hooks, UStringView section,
                                                    UStringView upper, const FormatSettings& machine,
                                                    TTaggedLocaleCache& locales, TPlanRecords& records,
                                                    TDateRunMemo* runs, bool sectionKept) {
  if (!hooks.EllapsedTime || !hooks.DateRun || section.empty() || upper.size() != section.size()) return nullptr;
  if (hooks.SystemDateTime) {
    bool hasDate = false, hasTime = false;
    UString text;
    if (hooks.SystemDateTime(section, 1, false, hasDate, hasTime, text)) return nullptr;
  }
  // One walk of a probe value whose calendar and clock fields all read
  // differently (kProbe): whether a hook finds a token,
  // and where, depends on the section alone, and the literals between the
  // slots are the section's, whatever the value.
  TProbe probe;
  probe.Value = kProbe;
  Walk(hooks, section, upper, probe);
  if (probe.Slots.empty() || probe.Literals.Discarded() || probe.Text == TDzdNumberRenderer::OverflowText())
    return nullptr;
  // After the first slot the walk has a date or time, so it looks for no
  // number part any more: its sign rule is the dates' one.
  const TSlot& first = probe.Slots.front();
  if (!(first.DateAfter || first.TimeAfter)) return nullptr;
  if (probe.HasDate != probe.Slots.back().DateAfter || probe.HasTime != probe.Slots.back().TimeAfter) return nullptr;

  std::unique_ptr<TDateWalkPlan> plan(new TDateWalkPlan());
  plan->FColour = probe.Colour;
  plan->FHasDate = probe.HasDate;
  plan->FHasTime = probe.HasTime;
  probe.Literals.Finish(section);
  TLiteralText::TReader literals(probe.Literals, section);
  // The pieces between the slots: the walk wrote its literals as it noted
  // them, and nothing else there (a number part, "@" or "General" write
  // the value), so each piece is its literals, letter for letter; the fill
  // is placed in its piece.
  const UStringView text(probe.Text);
  size_t from = 0;
  size_t literalsFrom = 0;
  UString written;
  bool fillPlaced = probe.Adaptive.FillPosition < 0;
  auto addPiece = [&](size_t to, size_t literalsTo) {
    if (to < from || to > text.size() || literalsTo < literalsFrom || to - from != literalsTo - literalsFrom)
      return false;
    written.clear();
    literals.Append(literalsFrom, literalsTo, written);
    if (text.substr(from, to - from) != UStringView(written)) return false;
    TStep step;
    step.Kind = TKind::Literal;
    step.From = static_cast<uint32_t>(literalsFrom);
    step.To = static_cast<uint32_t>(literalsTo);
    const auto fill = static_cast<size_t>(probe.Adaptive.FillPosition);
    if (!fillPlaced && fill < to) {
      if (fill >= from) step.Fill = static_cast<int>(fill - from);
      fillPlaced = true;
    }
    // A piece that writes nothing is no step.
    if (step.To > step.From || step.Fill >= 0) plan->FSteps.push_back(std::move(step));
    return true;
  };
  plan->FSteps.reserve(2 * probe.Slots.size() + 1);
  // The plan's record for one the walk met (machine or one of locales),
  // with its designators filled: machine itself when it has them, else
  // the one records keeps for every plan (the cache's records belong to
  // the renderer that builds the plan, which others must not read, and may
  // be dropped when the cache fills).
  auto designated = [&](const FormatSettings& settings) -> const FormatSettings* {
    const bool isMachine = &settings == &machine;
    if (isMachine && !settings.TimeAMString.empty() && !settings.TimePMString.empty()) return &settings;
    const int32_t id = isMachine ? TPlanRecords::kMachine : locales.IdOf(&settings);
    if (id == TPlanRecords::kMachine && !isMachine) return nullptr;
    return &records.Designated(id, settings);
  };
  TDateRunMemo::TSection* keptRuns = runs ? runs->Find(section) : nullptr;
  // The second fractions after each bracket, read once for the section.
  TShownFractions fractions;
  // The runs kept so far, compiled or as scanned, by what they render; and
  // the text of the last one checked against the walk, for its value.
  std::map<TRunKey, uint32_t> compiledAt, scannedAt;
  uint32_t checkedRun = UINT32_MAX;
  double checkedValue = 0;
  bool checkedWritten = false;
  UString checked;
  // The values the slots read, as the walk hands them on (an elapsed-time
  // bracket passes its rounded value to what follows).
  double value = probe.Value;
  for (const TSlot& slot : probe.Slots) {
    if (!addPiece(slot.Before, slot.Literals) || slot.After < slot.Before || slot.After > text.size())
      return nullptr;
    from = slot.After;
    literalsFrom = slot.Literals;
    TStep step;
    step.Kind = slot.Kind;
    step.HasDate = slot.DateAfter;
    step.HasTime = slot.TimeAfter;
    const UStringView expected = text.substr(slot.Before, slot.After - slot.Before);
    if (slot.Kind == TKind::Elapsed) {
      if (slot.End < slot.Position + 3) return nullptr;
      step.Letter = upper[static_cast<size_t>(slot.Position) + 1];
      step.Letters = slot.End - slot.Position - 2;
      step.FractionDigits =
          static_cast<int8_t>(keptRuns ? runs->FractionDigits(section, upper, slot.End)
                                   : TDzdDateFormat::ShownFractionDigits(fractions, section, upper, slot.End));
      // The count the bracket writes, and the value it hands on.
      UString count;
      if (TDzdDateFormat::RenderEllapsed(step.Letter, step.Letters, step.FractionDigits, count, false, value,
                                         &value) != TDateRunOutcome::Written ||
          UStringView(count) != expected)
        return nullptr;
      plan->FSteps.push_back(std::move(step));
      continue;
    }
    // The run as the hook read it, over a record that stays in place: the
    // one the walk's hook took from runs, or read again.
    if (slot.Owned || !(slot.Settings == &machine || locales.Holds(slot.Settings))) return nullptr;
    TDateRunScan scanned;
    const TDateRunScan* run = nullptr;
    const FormatSettings* left = nullptr;
    if (keptRuns) {
      run = runs->Run(*keptRuns, section, upper, slot.Position, slot.DateBefore, slot.TimeBefore, slot.AfterHour,
                      *slot.Settings, &locales);
      left = run->Left;
    } else {
      TWorkingFormatSettings working(*slot.Settings);
      scanned = TDzdDateFormat::ScanDate(working, section, upper, slot.TimeBefore, slot.DateBefore, slot.AfterHour,
                                         slot.Position, &locales);
      run = &scanned;
      if (!working.Owns()) left = &working.Get();
    }
    if (!run->Token || run->End != slot.End || run->HasDate != slot.DateAfter || run->HasTime != slot.TimeAfter ||
        !left || !(left == &machine || left == slot.Settings || locales.Holds(left)))
      return nullptr;
    const FormatSettings* settings = designated(*left);
    if (!settings) return nullptr;
    // A run whose pattern compiles renders from its tokens alone (its
    // pattern, which may hold all the section's literals, is not kept) when
    // they write what the walk wrote; any other keeps its scan and renders
    // as the walk does. A run met before, of the same record, pattern,
    // month letters and second fractions, is the same run.
    TRunKey key{settings, run->Pattern, run->MonthLetters, run->FractionDigits};
    bool compiled = false;
    if (const auto at = compiledAt.find(key); at != compiledAt.end()) {
      step.From = at->second;
      compiled = true;
    } else if (auto tokens = std::make_unique<TCompiledDateRun>();
               TCompiledDateRun::Compile(*run, *tokens, settings)) {
      step.From = static_cast<uint32_t>(plan->FRuns.size());
      plan->FRuns.push_back(TRun{settings, std::move(tokens), nullptr});
      compiledAt.emplace(key, step.From);
      compiled = true;
    }
    if (compiled) {
      // What the run writes for the value here (the last one rendered
      // when it is the same run and value), against what the walk wrote.
      if (step.From != checkedRun || !(value == checkedValue)) {
        checkedRun = step.From;
        checkedValue = value;
        checked.clear();
        checkedWritten =
            plan->FRuns[step.From].Tokens->Render(*settings, checked, false, value) == TDateRunOutcome::Written;
      }
      compiled = checkedWritten && UStringView(checked) == expected;
    }
    if (!compiled) {
      if (const auto at = scannedAt.find(key); at != scannedAt.end()) {
        step.From = at->second;
      } else {
        auto own = std::make_unique<TDateRunScan>(run == &scanned ? std::move(scanned) : *run);
        own->Settings = settings;
        own->Left = nullptr;
        step.From = static_cast<uint32_t>(plan->FRuns.size());
        plan->FRuns.push_back(TRun{settings, nullptr, std::move(own)});
        scannedAt.emplace(std::move(key), step.From);
      }
    }
    plan->FSteps.push_back(step);
  }
  if (!addPiece(text.size(), probe.Literals.Length())) return nullptr;
  plan->FLiterals = std::move(probe.Literals);
  plan->FSection = section;
  plan->Flatten();
  // A flattened plan reads neither its steps nor its section again.
  if (plan->FFlat) {
    plan->FSection = {};
  } else {
    plan->FSteps.shrink_to_fit();
    plan->FRuns.shrink_to_fit();
    plan->FLiterals.Fit();
    if (!sectionKept) {
      plan->FOwnSection = UString(section);
      plan->FSection = plan->FOwnSection;
    }
  }
  return plan;
}

void TDateWalkPlan::Flatten() {
  // Literals this long are kept as ranges of the section, not copied into
  // the run.
  constexpr uint32_t kLongestLiteral = 16;
  auto flat = std::make_unique<TFlat>();
  TLiteralText::TReader literals(FLiterals, FSection);
  bool run = false;
  UString text;
  TAdaptativeFormats marks;
  for (const TStep& step : FSteps) {
    switch (step.Kind) {
      case TKind::Elapsed:
        return;  // it hands its rounded value on
      case TKind::Literal:
        if (step.Fill >= 0 || step.To - step.From > kLongestLiteral) return;
        text.clear();
        literals.Append(step.From, step.To, text, &marks);
        if (!marks.Separators.empty()) return;
        flat->Run.Append(text);
        break;
      case TKind::DateRun:
        // A compiled run holds a token, so its value is read where it
        // stands: the first run is where the walk finds a value that is no
        // date or whose fields cannot be read.
        const TRun& kept = FRuns[step.From];
        if (!kept.Tokens || kept.Tokens->Tokens.Items.empty() || (run && kept.Settings != flat->Settings)) return;
        if (!run) {
          flat->Settings = kept.Settings;
          flat->HasDate = step.HasDate;
          flat->HasTime = step.HasTime;
        }
        run = true;
        flat->Run.Append(*kept.Tokens);
        break;
    }
  }
  if (!run) return;
  flat->Run.Fit();
  FFlat = std::move(flat);
  // The steps are not read any more.
  std::vector<TStep>().swap(FSteps);
  std::vector<TRun>().swap(FRuns);
  FLiterals = TLiteralText();
}

void TDateWalkPlan::RenderFlat(bool impliedSign, double x, bool dates1904, UString& text,
                               TAdaptativeFormats& adaptive, bool& hasDate, bool& hasTime, int64_t* steps) const {
  // The walk of the steps it stands for, the value read once.
  text.clear();
  adaptive.FillPosition = -1;
  adaptive.Separators.clear();
  TDateTime value = 0;
  if (!TDzdDateFormat::GetDateValue(dates1904, text, value, x) ||
      FFlat->Run.RenderValue(*FFlat->Settings, text, value) == TDateRunOutcome::Overflow) {
    text = TDzdNumberRenderer::OverflowText();
    adaptive = TAdaptativeFormats::Create();
    hasDate = FFlat->HasDate;
    hasTime = FFlat->HasTime;
  } else {
    hasDate = FHasDate;
    hasTime = FHasTime;
    if (x < 0 && dates1904 && !impliedSign) {
      adaptive.InsertedPosition(0);
      text.insert(text.begin(), u'-');
    }
  }
  if (steps) *steps = 1 + static_cast<int64_t>(FFlat->Run.Tokens.Items.size());
}

void TDateWalkPlan::RenderSteps(bool impliedSign, double x, bool dates1904, UString& text,
                                TAdaptativeFormats& adaptive, bool& hasDate, bool& hasTime, int64_t* steps) const {
  text.clear();
  adaptive.FillPosition = -1;
  adaptive.Separators.clear();
  double value = x;
  int64_t taken = 0;
  TLiteralText::TReader literals(FLiterals, FSection);
  for (const TStep& step : FSteps) {
    ++taken;
    TDateRunOutcome outcome = TDateRunOutcome::Written;
    switch (step.Kind) {
      case TKind::Literal:
        if (step.Fill >= 0 && adaptive.FillPosition < 0)
          adaptive.FillPosition = static_cast<int>(text.size()) + step.Fill;
        taken += literals.Append(step.From, step.To, text, &adaptive);
        break;
      case TKind::DateRun: {
        const TRun& run = FRuns[step.From];
        if (run.Tokens) {
          outcome = run.Tokens->Render(*run.Settings, text, dates1904, value);
          taken += static_cast<int64_t>(run.Tokens->Tokens.Items.size());
          break;
        }
        // A value that is no date is refused before the pattern is read.
        outcome = TDzdDateFormat::RenderDate(*run.Scan, *run.Settings, text, dates1904, value);
        if (outcome == TDateRunOutcome::Written) taken += static_cast<int64_t>(run.Scan->Pattern.size());
        break;
      }
      case TKind::Elapsed:
        taken += step.Letters;
        outcome = TDzdDateFormat::RenderEllapsed(step.Letter, step.Letters, step.FractionDigits, text, dates1904,
                                                 value, &value);
        break;
    }
    if (outcome == TDateRunOutcome::Overflow) {
      // The walk ends there, showing the overflow text alone.
      text = TDzdNumberRenderer::OverflowText();
      adaptive = TAdaptativeFormats::Create();
      hasDate = step.HasDate;
      hasTime = step.HasTime;
      if (steps) *steps = taken;
      return;
    }
  }
  hasDate = FHasDate;
  hasTime = FHasTime;
  if (steps) *steps = taken;
  // The sign rule of a walk that met a date or time: a minus only in the
  // 1904 system, where the dates run backwards from its start.
  if (x < 0 && dates1904 && !impliedSign) {
    adaptive.InsertedPosition(0);
    text.insert(text.begin(), u'-');
  }
}

}  // namespace kestrow
