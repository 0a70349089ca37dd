// Guessing a statement's field separator: the candidate whose split gives
// the most fields over the first lines, each line read once for what every
// candidate asks of it.
#include <algorithm>

#include "parsing/CSVParser.h"
#include "parsing/DateHelper.h"
#include "parsing/FieldScan.h"
#include "parsing/LineSplit.h"
#include "platform/Latin1.h"
#include "platform/UnitCount.h"

namespace kestrow {

std::vector<char16_t> SeparatorsWithCurrent(const std::vector<char16_t>& list, char16_t c) {
  std::vector<char16_t> out{c};
  for (char16_t s : list)
    if (s != c) out.push_back(s);
  return out;
}

namespace {

// What the separator guess asks of a line at every candidate, found in one
// reading of it: which candidates it holds (bit k for candidate k, of the
// first kFactCandidates) and how many times each, and whether it holds a
// quote, a no-break space (U+00A0, or U+C2A0 in a wide line) or a date mark
// ("/" or "-").
constexpr size_t kFactCandidates = kMostCountedUnits;
struct LineFacts {
  uint32_t holds = 0;
  size_t counts[kFactCandidates] = {};
  bool quote = false;
  bool noBreak = false;
  bool marked = false;
};

template <typename Char>
LineFacts ReadLineFacts(std::basic_string_view<Char> line, const std::vector<char16_t>& candidates) {
  constexpr bool narrow = sizeof(Char) == 1;
  // A candidate an 8-bit line cannot hold is not looked for; it stands
  // nowhere in it.
  Char counted[kFactCandidates] = {};
  size_t slot[kFactCandidates] = {};
  size_t countedN = 0;
  for (size_t k = 0; k < std::min(candidates.size(), kFactCandidates); ++k) {
    if (narrow && candidates[k] > 0xFF) continue;
    slot[countedN] = k;
    counted[countedN++] = static_cast<Char>(candidates[k]);
  }
  const Char sought[] = {Char(u'"'), Char(u'\u00A0'), Char(narrow ? u'\u00A0' : u'\uC2A0'), Char(u'/'), Char(u'-')};
  size_t counts[kFactCandidates] = {};
  const uint32_t found = CountAndFindUnits(line.data(), line.size(), counted, countedN, counts, sought, 5);
  LineFacts facts;
  for (size_t c = 0; c < countedN; ++c) {
    facts.counts[slot[c]] = counts[c];
    if (counts[c] != 0) facts.holds |= 1u << slot[c];
  }
  facts.quote = (found & 1u) != 0;
  facts.noBreak = (found & 6u) != 0;
  facts.marked = (found & 24u) != 0;
  return facts;
}

// Whether a wide line holds "; ; ; ; ,", its semicolons found eight units
// at a time.
bool HoldsWideRun(UStringView line) {
  constexpr UStringView kRun = u"; ; ; ; ,";
  for (size_t at = 0; line.size() - at >= kRun.size();) {
    const size_t semicolon = at + FindUnit16(line.data() + at, line.size() - at, u';');
    if (line.size() - semicolon < kRun.size()) return false;
    if (line.substr(semicolon, kRun.size()) == kRun) return true;
    at = semicolon + 1;
  }
  return false;
}

// The first lines as the guess reads them: each read once for what every
// candidate asks of it, a line holding "; ; ; ; ," in a copy without it.
class GuessLines {
 public:
  GuessLines(TParseContext& ctx, const TLines& lines, const std::vector<char16_t>& candidates)
      : ctx_(ctx), lines_(lines), candidates_(candidates), count_(std::min<size_t>(lines.size(), 20)),
        without_(count_), copied_(count_, 0), facts_(count_), unmarked_(count_, 0), withoutAny_(count_, -1) {
    // Only a line holding the run below is read in a copy without it; the
    // others are read where they lie, so a long line is never copied whole.
    static constexpr std::string_view kRun = "; ; ; ; ,";
    for (size_t i = 0; i < count_; ++i) {
      const bool holds = lines.IsNarrow(i) ? lines.Latin1(i).find(kRun) != std::string_view::npos
                                           : HoldsWideRun(lines.View(i, scratch_));
      if (!holds) continue;
      without_[i] = ReplaceAll(lines[i], u"; ; ; ; ,", u"");
      copied_[i] = 1;
    }
    for (size_t i = 0; i < count_; ++i) {
      if (copied_[i]) continue;
      facts_[i] = lines.IsNarrow(i) ? ReadLineFacts(lines.Latin1(i), candidates)
                                    : ReadLineFacts(lines.View(i, scratch_), candidates);
      // Lines whose fields say nothing about dates at any separator: only
      // their fields' count matters.
      unmarked_[i] = !facts_[i].marked;
    }
  }

  // The fields all lines give at candidate k.
  long long Score(size_t k) {
    long long score = 0;
    for (size_t i = 0; i < count_; ++i) {
      // A line splits alike at every candidate it does not hold (a
      // separator only ends fields and keeps blanks at the ends, where it
      // stands), and what the split notes about dates is noted alike
      // again: such a line is split once for all of them. A quiet one is
      // one field at every separator it does not hold.
      const bool absent = !Holds(i, k);
      if (absent && withoutAny_[i] < 0 && Quiet(i)) withoutAny_[i] = lines_.Length(i) == 0 ? 0 : 1;
      if (absent && withoutAny_[i] >= 0) {
        score += withoutAny_[i];
        continue;
      }
      const auto fieldCount = static_cast<long long>(Fields(i, k));
      if (absent) withoutAny_[i] = fieldCount;
      score += fieldCount;
    }
    return score;
  }

 private:
  bool Holds(size_t i, size_t k) {
    if (copied_[i]) return without_[i].find(candidates_[k]) != UString::npos;
    if (k < kFactCandidates) return (facts_[i].holds >> k & 1u) != 0;
    return lines_.Holds(i, candidates_[k]);
  }
  // Whether the fields of line i say nothing about dates at any separator:
  // once the dot rule is settled, every line's fields say nothing more.
  bool Quiet(size_t i) const { return unmarked_[i] || (!copied_[i] && !ctx_.Dates.IsDotConsideredAsSeparator()); }

  // How many fields line i holds at candidate k. Only the fields' count
  // and what they say about dates count here: a line is made into fields
  // only when they may say something.
  size_t Fields(size_t i, size_t k) {
    const char16_t sep = candidates_[k];
    size_t count = 0;
    if (copied_[i]) {
      count = SplitLine(ctx_, without_[i], fields_, sep);
    } else if (!CountWithoutFields(i, k, count)) {
      count = SplitStoredLine(ctx_, lines_, i, fields_, sep, scratch_, kEveryColumn);
    }
    // A long field is given back at once, so that the next line's long
    // field is not made beside it.
    for (UString& f : fields_) ReleaseIfLong(f);
    return count;
  }

  size_t Separators(size_t i, size_t k) {
    const char16_t sep = candidates_[k];
    if (k < kFactCandidates) return facts_[i].counts[k];
    if (lines_.IsNarrow(i)) {
      const std::string_view line = lines_.Latin1(i);
      return sep > 0xFF ? 0 : static_cast<size_t>(std::count(line.begin(), line.end(), static_cast<char>(sep)));
    }
    const UStringView line = lines_.View(i, scratch_);
    return static_cast<size_t>(std::count(line.begin(), line.end(), sep));
  }

  // The count of a line without quotes, or of a quiet one, without making
  // its fields; false for any other line.
  bool CountWithoutFields(size_t i, size_t k, size_t& count) {
    const char16_t sep = candidates_[k];
    const LineFacts& facts = facts_[i];
    const bool narrow = lines_.IsNarrow(i);
    if (narrow && !facts.quote && !facts.noBreak && sep <= 0xFF) {
      count = CountPlainFieldsNotingDates(ctx_, lines_.Latin1(i), sep, Separators(i, k));
      return true;
    }
    if (!Quiet(i)) return false;
    // A quiet line without quotes is a field per separator, plus one,
    // blanks and no-break spaces at their ends or not (blanks at the ends,
    // which the split trims, are never the separator).
    if (!narrow && !facts.quote && !IsNoBreak(sep)) {
      count = lines_.Length(i) == 0 ? 0 : Separators(i, k) + 1;
      return true;
    }
    return narrow ? CountFieldsWithoutMaking(lines_.Latin1(i), sep, count)
                  : CountFieldsWithoutMaking(lines_.View(i, scratch_), sep, count);
  }

  TParseContext& ctx_;
  const TLines& lines_;
  const std::vector<char16_t>& candidates_;
  size_t count_;
  std::vector<UString> without_;
  std::vector<char> copied_;
  std::vector<LineFacts> facts_;
  std::vector<char> unmarked_;
  // The fields of a line at every candidate it does not hold; -1 unknown.
  std::vector<long long> withoutAny_;
  std::vector<UString> fields_;
  UString scratch_;
};

}  // namespace

char16_t GuessSeparator(TParseContext& ctx, const TLines& lines, char16_t defaultSeparator) {
  if (lines.empty()) return defaultSeparator;
  const std::vector<char16_t> candidates = SeparatorsWithCurrent(ctx.Separators, defaultSeparator);
  GuessLines guess(ctx, lines, candidates);
  long long best = -1;
  char16_t result = defaultSeparator;
  for (size_t k = 0; k < candidates.size(); ++k) {
    const long long score = guess.Score(k);
    if (score > best) {
      best = score;
      result = candidates[k];
    }
  }
  return result;
}

}  // namespace kestrow
