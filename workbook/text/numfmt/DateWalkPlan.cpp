#include "workbook/text/numfmt/DateWalkPlan.h"

#include <cmath>
#include <optional>
#include <utility>

namespace kestrow {

namespace {

using TKind = TDateWalkPlan::TStep::TKind;

// A slot the walk of a probe value met: a hook that took something, where
// it read the section and what it wrote into the walk's text.
struct TSlot {
  TKind Kind = TKind::DateRun;
  size_t Before = 0;  // the walk's text length before and after it
  size_t After = 0;
  int Position = 0;  // where the hook read the section from, and to
  int End = 0;
  bool AfterHour = false;
  const FormatSettings* Settings = nullptr;  // the record in force at a run
  bool Owned = false;                        // that record is the walk's own copy
  bool DateBefore = false;
  bool TimeBefore = false;
  bool DateAfter = false;
  bool TimeAfter = false;
  bool operator==(const TSlot& o) const {
    return Kind == o.Kind && Position == o.Position && End == o.End && AfterHour == o.AfterHour &&
           Settings == o.Settings && Owned == o.Owned && DateBefore == o.DateBefore && TimeBefore == o.TimeBefore &&
           DateAfter == o.DateAfter && TimeAfter == o.TimeAfter;
  }
};

// The walk of FormatNumber for one probe value, with its slots.
struct TProbe {
  double Value = 0;
  std::vector<TSlot> Slots;
  UString Text;
  TAdaptativeFormats Adaptive;
  TUIColor Colour;
  bool HasDate = false;
  bool HasTime = false;
  // The pieces of the text between the slots, as [from, to).
  std::vector<std::pair<size_t, size_t>> Pieces;
  std::vector<TAdaptativeFormats> Records;  // the padding record of each piece, from its start
};

// A hook of the walk and where its slots go, for the recording hook to
// hold by one pointer (which std::function keeps without allocating).
struct TRecorded {
  TKind Kind;
  const std::function<bool(TNumberRenderContext&, int&)>* Hook;
  std::vector<TSlot>* Slots;
};

void Walk(const TNumberFormatHooks& hooks, UStringView section, UStringView upper, TProbe& probe) {
  TNumberFormatHooks recording = hooks;
  probe.Slots.reserve(4);
  // Each hook's work is noted as a slot: where it began and ended in the
  // format and in the text, and what it did to the date and time flags.
  const TRecorded elapsed{TKind::Elapsed, &hooks.EllapsedTime, &probe.Slots};
  const TRecorded dateRun{TKind::DateRun, &hooks.DateRun, &probe.Slots};
  auto record = [](const TRecorded* recorded) {
    return [recorded](TNumberRenderContext& ctx, int& position) {
      const TKind kind = recorded->Kind;
      const auto& hook = *recorded->Hook;
      std::vector<TSlot>& slots = *recorded->Slots;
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
      slots.push_back(slot);
      return true;
    };
  };
  recording.EllapsedTime = record(&elapsed);
  recording.DateRun = record(&dateRun);
  probe.Text = TDzdNumberRenderer::FormatNumber(recording, false, section, upper, probe.Value, false, probe.Colour,
                                                probe.HasDate, probe.HasTime, probe.Adaptive);
}

// Cuts the probe's text into the pieces between its slots and hands each
// piece its part of the padding record; false when a padding position lies
// in no piece (or the slots overlap), which a walk never gives.
bool CutPieces(TProbe& probe) {
  size_t from = 0;
  probe.Pieces.reserve(probe.Slots.size() + 1);
  for (const TSlot& slot : probe.Slots) {
    if (slot.Before < from || slot.After < slot.Before || slot.After > probe.Text.size()) return false;
    probe.Pieces.emplace_back(from, slot.Before);
    from = slot.After;
  }
  probe.Pieces.emplace_back(from, probe.Text.size());
  probe.Records.assign(probe.Pieces.size(), TAdaptativeFormats::Create());
  auto pieceOf = [&](int position) -> int {
    if (position < 0) return -1;
    const auto p = static_cast<size_t>(position);
    // Few pieces hold padding; a binary search keeps a long record linear.
    size_t lo = 0, hi = probe.Pieces.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (probe.Pieces[mid].second <= p)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo >= probe.Pieces.size() || p < probe.Pieces[lo].first) return -1;
    return static_cast<int>(lo);
  };
  if (probe.Adaptive.FillPosition >= 0) {
    const int k = pieceOf(probe.Adaptive.FillPosition);
    if (k < 0) return false;
    probe.Records[static_cast<size_t>(k)].FillPosition =
        probe.Adaptive.FillPosition - static_cast<int>(probe.Pieces[static_cast<size_t>(k)].first);
  }
  for (const TCharAndPos& separator : probe.Adaptive.Separators) {
    const int k = pieceOf(separator.Position);
    if (k < 0) return false;
    probe.Records[static_cast<size_t>(k)].Separators.push_back(
        TCharAndPos{separator.Position - static_cast<int>(probe.Pieces[static_cast<size_t>(k)].first), separator.Chars});
  }
  return true;
}

bool SameRecord(const TAdaptativeFormats& a, const TAdaptativeFormats& b) {
  return a.FillPosition == b.FillPosition && a.Separators == b.Separators;
}

}  // namespace

const FormatSettings& TPlanRecords::Designated(int32_t id, const FormatSettings& record) {
  std::lock_guard<std::mutex> lock(FLock);
  std::unique_ptr<const FormatSettings>& kept = FRecords[id];
  if (!kept) {
    std::optional<FormatSettings> scratch;
    kept = std::make_unique<const FormatSettings>(TDzdDateFormat::WithDesignators(record, scratch));
  }
  return *kept;
}

std::unique_ptr<TDateWalkPlan> TDateWalkPlan::Build(const TNumberFormatHooks& hooks, UStringView section,
                                                    UStringView upper, const FormatSettings& machine,
                                                    TTaggedLocaleCache& locales,
                                                    const FormatSettings* designatedMachine, TPlanRecords* records,
                                                    TDateRunMemo* runs) {
  if (!hooks.EllapsedTime || !hooks.DateRun || section.empty() || upper.size() != section.size()) return nullptr;
  if (hooks.SystemDateTime) {
    bool hasDate = false, hasTime = false;
    UString text;
    if (hooks.SystemDateTime(section, 1, false, hasDate, hasTime, text)) return nullptr;
  }
  // Two probes whose numbers, dates and times all read differently: a
  // piece of text that is the same for both is written by the section
  // alone ("@", "General" and a number part write the value's digits).
  TProbe probes[2];
  probes[0].Value = 1.25;
  probes[1].Value = 2.5;
  for (TProbe& probe : probes) {
    Walk(hooks, section, upper, probe);
    if (probe.Slots.empty() || probe.Text == TDzdNumberRenderer::OverflowText() || !CutPieces(probe)) return nullptr;
  }
  const TProbe& a = probes[0];
  const TProbe& b = probes[1];
  // After the first slot the walk has a date or time, so it looks for no
  // number part any more: its sign rule is the dates' one.
  const TSlot& first = a.Slots.front();
  if (!(first.DateAfter || first.TimeAfter)) return nullptr;
  if (a.Slots != b.Slots || a.HasDate != b.HasDate || a.HasTime != b.HasTime || !(a.Colour == b.Colour))
    return nullptr;
  if (a.HasDate != a.Slots.back().DateAfter || a.HasTime != a.Slots.back().TimeAfter) return nullptr;
  for (size_t k = 0; k < a.Pieces.size(); ++k) {
    const auto [fromA, toA] = a.Pieces[k];
    const auto [fromB, toB] = b.Pieces[k];
    if (UStringView(a.Text).substr(fromA, toA - fromA) != UStringView(b.Text).substr(fromB, toB - fromB)) return nullptr;
    if (!SameRecord(a.Records[k], b.Records[k])) return nullptr;
  }

  std::unique_ptr<TDateWalkPlan> plan(new TDateWalkPlan());
  plan->FColour = a.Colour;
  plan->FHasDate = a.HasDate;
  plan->FHasTime = a.HasTime;
  // The values the slots read, as the walk hands them on (an elapsed-time
  // bracket passes its rounded value to what follows).
  double values[2] = {a.Value, b.Value};
  // The plan's record for one the walk met (machine or one of locales),
  // one copy per record however many runs render with it: the cache's
  // records belong to the renderer that builds the plan, which others
  // must not read, and may be dropped when the cache fills.
  std::vector<std::pair<const FormatSettings*, const FormatSettings*>> kept;
  auto designated = [&](const FormatSettings& settings) -> const FormatSettings* {
    if (&settings == &machine) {
      if (!settings.TimeAMString.empty() && !settings.TimePMString.empty()) return &settings;
      if (designatedMachine) return designatedMachine;
    }
    for (const auto& [from, copy] : kept)
      if (from == &settings) return copy;
    if (records) {
      const int32_t id = &settings == &machine ? TPlanRecords::kMachine : locales.IdOf(&settings);
      if (id != TPlanRecords::kMachine || &settings == &machine) return &records->Designated(id, settings);
    }
    std::optional<FormatSettings> scratch;
    plan->FRecords.push_back(
        std::make_unique<const FormatSettings>(TDzdDateFormat::WithDesignators(settings, scratch)));
    kept.emplace_back(&settings, plan->FRecords.back().get());
    return plan->FRecords.back().get();
  };
  // A piece that writes nothing and records no padding is no step.
  auto pieceWrites = [&](size_t k) {
    const auto [from, to] = a.Pieces[k];
    const TAdaptativeFormats& record = a.Records[k];
    return from != to || record.FillPosition >= 0 || !record.Separators.empty();
  };
  auto addPiece = [&](size_t k) {
    if (!pieceWrites(k)) return;
    const auto [from, to] = a.Pieces[k];
    TStep& step = plan->FSteps.emplace_back();
    step.Kind = TKind::Literal;
    step.Text.assign(UStringView(a.Text).substr(from, to - from));
    const TAdaptativeFormats& record = a.Records[k];
    if (record.FillPosition >= 0 || !record.Separators.empty())
      step.Record = std::make_unique<const TAdaptativeFormats>(record);
  };
  size_t stepCount = a.Slots.size();
  for (size_t k = 0; k < a.Pieces.size(); ++k) stepCount += pieceWrites(k) ? 1 : 0;
  plan->FSteps.reserve(stepCount);
  TDateRunMemo::TSection* keptRuns = runs ? runs->Find(section) : nullptr;
  for (size_t k = 0; k < a.Slots.size(); ++k) {
    addPiece(k);
    const TSlot& slot = a.Slots[k];
    TStep step;
    step.Kind = slot.Kind;
    step.HasDate = slot.DateAfter;
    step.HasTime = slot.TimeAfter;
    // The run the slot read, when it is one, and whether it is compiled.
    TDateRunScan scanned;
    const TDateRunScan* run = nullptr;
    bool compiled = false;
    if (slot.Kind == TKind::Elapsed) {
      if (slot.End < slot.Position + 3) return nullptr;
      step.Letter = upper[static_cast<size_t>(slot.Position) + 1];
      step.Letters = slot.End - slot.Position - 2;
      step.FractionDigits = static_cast<int8_t>(runs ? runs->FractionDigits(section, upper, slot.End)
                                                     : TDzdDateFormat::ShownFractionDigits(section, upper, slot.End));
    } else {
      // The run as the hook read it, over a record that stays in place:
      // the one the walk's hook took from runs, or read again.
      if (slot.Owned || !(slot.Settings == &machine || locales.Holds(slot.Settings))) return nullptr;
      const FormatSettings* left = nullptr;
      if (keptRuns) {
        run = runs->Run(*keptRuns, section, upper, slot.Position, slot.DateBefore, slot.TimeBefore, slot.AfterHour,
                        *slot.Settings, &locales);
        left = run->Left;
      } else {
        TWorkingFormatSettings working(*slot.Settings);
        scanned = TDzdDateFormat::ScanDate(working, section, upper, slot.TimeBefore, slot.DateBefore,
                                           slot.AfterHour, slot.Position, &locales);
        run = &scanned;
        if (!working.Owns()) left = &working.Get();
      }
      if (!run->Token || run->End != slot.End || run->HasDate != slot.DateAfter || run->HasTime != slot.TimeAfter ||
          !left || !(left == &machine || left == slot.Settings || locales.Holds(left)))
        return nullptr;
      step.Settings = designated(*left);
      compiled = TCompiledDateRun::Compile(*run, step.Tokens, step.Settings);
    }
    // The slot must write what the walk's hook wrote, for both probes.
    auto expected = [&](int p) {
      const TSlot& written = probes[p].Slots[k];
      return UStringView(probes[p].Text).substr(written.Before, written.After - written.Before);
    };
    for (int p = 0; p < 2 && compiled; ++p) {
      UString tokens;
      compiled = step.Tokens.Render(*step.Settings, tokens, false, values[p]) == TDateRunOutcome::Written &&
                 UStringView(tokens) == expected(p);
    }
    // A run the hook took from runs was rendered there from the same scan,
    // with a record of the same contents: when its tokens write the same,
    // the scan need not be rendered again.
    for (int p = 0; p < 2 && !(compiled && keptRuns); ++p) {
      UString text;
      const TDateRunOutcome outcome =
          slot.Kind == TKind::Elapsed
              ? TDzdDateFormat::RenderEllapsed(step.Letter, step.Letters, step.FractionDigits, text, false, values[p],
                                               &values[p])
              : TDzdDateFormat::RenderDate(*run, *step.Settings, text, false, values[p]);
      if (outcome != TDateRunOutcome::Written || UStringView(text) != expected(p)) return nullptr;
    }
    // A compiled run renders from its tokens alone: its pattern, which may
    // hold all the section's literals, is not kept with the plan.
    if (slot.Kind == TKind::DateRun && !compiled) {
      step.Tokens = TCompiledDateRun{};
      auto own = std::make_unique<TDateRunScan>(run == &scanned ? std::move(scanned) : *run);
      own->Settings = step.Settings;
      own->Left = nullptr;
      step.Run = std::move(own);
    }
    plan->FSteps.push_back(std::move(step));
  }
  addPiece(a.Slots.size());
  return plan;
}

void TDateWalkPlan::Render(bool impliedSign, double x, bool dates1904, UString& text, TAdaptativeFormats& adaptive,
                           bool& hasDate, bool& hasTime, int64_t* steps) const {
  text.clear();
  adaptive.FillPosition = -1;
  adaptive.Separators.clear();
  double value = x;
  int64_t taken = 0;
  for (const TStep& step : FSteps) {
    ++taken;
    TDateRunOutcome outcome = TDateRunOutcome::Written;
    switch (step.Kind) {
      case TKind::Literal:
        if (step.Record) {
          adaptive.Mix(*step.Record, static_cast<int>(text.size()));
          if (!adaptive.Dropped) taken += static_cast<int64_t>(step.Record->Separators.size());
        }
        text += step.Text;
        break;
      case TKind::DateRun:
        if (!step.Run) {
          outcome = step.Tokens.Render(*step.Settings, text, dates1904, value);
          taken += static_cast<int64_t>(step.Tokens.Tokens.Items.size());
          break;
        }
        // A value that is no date is refused before the pattern is read.
        outcome = TDzdDateFormat::RenderDate(*step.Run, *step.Settings, text, dates1904, value);
        if (outcome == TDateRunOutcome::Written) taken += static_cast<int64_t>(step.Run->Pattern.size());
        break;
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
