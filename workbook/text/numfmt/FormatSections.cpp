/*
 * Splits a number-format string into up to four sections at semicolons found between tokens,
 * records where each section lies and its condition, and answers which section a number takes.
 * Either constructor runs Parse once: ParseSections walks tokens so semicolons inside quotes,
 * escapes and blocks never split, and reads each block as a possible condition; MakeAtSectionLast
 * then moves a section holding "@" to slot 3 and flags defined slots, and MayHoldDates is read per
 * slot. GetSection compares with the operators and numbers stored at parse time. Upper-cased
 * section text is made lazily, shared between threads through atomics, and a per-export cache
 * keeps parsed sections by format string.
 */
#include "workbook/text/numfmt/FormatSections.h"

#include "workbook/text/numfmt/FormatTokens.h"
#include "workbook/text/numfmt/NumberText.h"

#include "platform/AsciiCase.h"

#include <algorithm>
#include <array>

namespace kestrow {

namespace {

constexpr bool StartsDateOrBracket(char16_t upper) { return StartsDateToken(upper) || upper == u'['; }

// StartsDateOrBracket of each ASCII character upper-cased: a format of
// thousands is read once per format, a table look-up a character.
constexpr std::array<bool, 128> kDateStartsAscii = [] {
  std::array<bool, 128> table{};
  // AsciiUpper keeps the table a constant expression; it covers only code units below 128, so
  // other units must not index it.
  for (char16_t c = 0; c < 128; ++c) table[c] = StartsDateOrBracket(AsciiUpper(c));
  return table;
}();

// Whether text, upper-cased, holds a letter that can start a date or time
// token, or a bracket. Most formats are ASCII and are read in place; any
// other text is upper-cased as the walk does it, since a letter beyond
// ASCII may upper-case into one of these.
bool MayHoldDateLetters(UStringView text) {
  for (const char16_t c : text) {
    // One unit of 128 or more sends the whole text through UpperCase, and the answer then comes
    // from that upper case alone.
    if (c >= 128) {
      const UString upper = UpperCase(text);
      return std::any_of(upper.begin(), upper.end(), StartsDateOrBracket);
    }
    if (kDateStartsAscii[c]) return true;
  }
  return false;
}

}  // namespace

// FFormat is declared before FText, so it is moved in first and FText views the moved-in string
// rather than the argument.
TFormatSections::TFormatSections(UString format) : FFormat(std::move(format)), FText(FFormat) { Parse(); }

// FFormat stays empty here, which is how Kept() later tells that the views point at the caller's
// text.
TFormatSections::TFormatSections(UStringView format, TKeptInPlace) : FText(format) { Parse(); }

void TFormatSections::Parse() {
  // An empty format is not parsed: Count stays 0, every slot is empty, and GetSection then finds
  // no section.
  if (!FText.empty()) ParseSections();
  for (int k = 0; k < 4; ++k) FMayHoldDates[static_cast<size_t>(k)] = MayHoldDateLetters(Section(k).Text);
}

// A plain copy keeps other's sharing: a copy of a sharing copy asks the same owner, while a copy
// of an owner (null) gets its own copy of the upper cases made so far.
TFormatSections::TFormatSections(const TFormatSections& other) : TFormatSections(other, other.FUppersOf) {}

// Points at the owner of other's upper case, so a chain of sharing copies never asks through one
// another.
TFormatSections::TFormatSections(const TFormatSections& other, TSharingUppers)
    : TFormatSections(other, other.FUppersOf ? other.FUppersOf : &other) {}

// An owning copy views its own FFormat, set just before FText; a kept one views the same caller
// text. A sharing copy starts with no upper cases of its own, and FNumbers is duplicated, not
// shared.
TFormatSections::TFormatSections(const TFormatSections& other, const TFormatSections* uppersOf)
    : FFormat(other.FFormat),
      FText(other.Kept() ? other.FText : UStringView(FFormat)),
      FPlaces(other.FPlaces),
      FCondPos(other.FCondPos),
      FUpper(uppersOf ? TLazyUppers() : other.FUpper),
      FUppersOf(uppersOf),
      FNotes(other.FNotes),
      FOps(other.FOps),
      FNumbers(other.FNumbers ? std::make_unique<std::array<double, 4>>(*other.FNumbers) : nullptr),
      FFlags(other.FFlags),
      FMayHoldDates(other.FMayHoldDates),
      FCount(other.FCount) {}

void TFormatSections::SetCondition(size_t slot, const Condition& condition) {
  FOps[slot] = static_cast<uint8_t>(condition.Op);
  // The numbers' room is made only by the first real operator; clearing a slot with op 0 leaves it
  // unmade, and ConditionOf then reads 0.
  if (!FNumbers && condition.Op != 0) FNumbers = std::make_unique<std::array<double, 4>>();
  if (FNumbers) (*FNumbers)[slot] = condition.Number;
}

const UString& TFormatSections::TLazyUppers::Get(int slot, UStringView text) const {
  TUppers* made = FMade.load(std::memory_order_acquire);
  if (!made) {
    auto room = std::make_unique<TUppers>();
    TUppers* expected = nullptr;
    // Whichever thread wins the exchange supplies the room for all four slots; a loser's room is
    // still owned by its unique_ptr and freed on leaving the block.
    made = FMade.compare_exchange_strong(expected, room.get(), std::memory_order_acq_rel) ? room.release() : expected;
  }
  std::atomic<UString*>& kept = made->Text[static_cast<size_t>(slot)];
  if (const UString* upper = kept.load(std::memory_order_acquire)) return *upper;
  auto upper = std::make_unique<UString>(UpperCase(text));
  UString* expected = nullptr;
  // The same race per slot: the winner's string is released into the slot and lives until TUppers
  // is destroyed, and a loser's copy is freed on return. Acquire loads pair with the acq_rel
  // exchange so readers see the finished string.
  if (kept.compare_exchange_strong(expected, upper.get(), std::memory_order_acq_rel)) return *upper.release();
  return *expected;  // another thread made it first
}

void TFormatSections::ParseSections() {
  const int n = Length(FText);
  int counter = 0;
  int start = 0;
  bool stopped = false;
  int i = 0;
  while (i < n) {
    if (FText[static_cast<size_t>(i)] != u';') {
      // Nothing inside a token parts sections: a quoted text, an escaped,
      // fill or padding character, a bracketed block.
      const TFormatToken token = ReadFormatToken(FText, static_cast<size_t>(i));
      Condition condition;
      // i + 1 is both the 1-based position of the "[" and the 0-based index after it, where
      // ReadCondition starts. Any block in the section that parses as operator and number counts,
      // and a later one overwrites an earlier.
      if (token.Kind == TTokenKind::Block && ReadCondition(i + 1, condition)) {
        FCondPos[static_cast<size_t>(counter)] = static_cast<uint32_t>(i) + 1;
        SetCondition(static_cast<size_t>(counter), condition);
      }
      i = static_cast<int>(token.End);
      continue;
    }
    // An empty section (i == start) keeps its zero place, so Section gives an empty view.
    if (i > start)
      FPlaces[static_cast<size_t>(counter)] = {static_cast<uint32_t>(start), static_cast<uint32_t>(i - start)};
    ++counter;
    FCount = counter;
    // For "a;b;c;d;e" parsing stops at the fourth semicolon with Count 4, and "e" is never placed.
    if (counter == 4) {
      stopped = true;  // anything after a fourth semicolon is ignored
      break;
    }
    start = ++i;
  }
  if (!stopped) {
    // The tail after at most three semicolons is the last section; "0;" leaves it empty yet
    // counted, giving Count 2.
    if (n > start)
      FPlaces[static_cast<size_t>(counter)] = {static_cast<uint32_t>(start), static_cast<uint32_t>(n - start)};
    FCount = counter + 1;
  }
  MakeAtSectionLast();
}

void TFormatSections::MakeAtSectionLast() {
  // Only the first three slots are flagged here; slot 3 is flagged only when an "@" section moves
  // into it, so a fourth section parsed in place keeps a false flag.
  for (int k = 0; k < FCount && k < 3; ++k) {
    const auto from = static_cast<size_t>(k);
    const UStringView text = Section(k).Text;
    // A raw search, so an "@" inside quotes or a block counts too. For "0;@" slot 1 moves to slot
    // 3, giving Count 4 with flags true, false, false, true.
    if (!text.empty() && text.find(u'@') != UStringView::npos) {
      FPlaces[3] = FPlaces[from];
      FCondPos[3] = FCondPos[from];
      SetCondition(3, ConditionOf(from));
      FFlags[3] = true;
      // Every slot from the moved one up to 2 is cleared, so sections after the "@" one are
      // dropped.
      for (size_t j = from; j <= 2; ++j) {
        FPlaces[j] = TPlace{};
        FCondPos[j] = 0;
        SetCondition(j, Condition{});
        FFlags[j] = false;
      }
      FCount = 4;
      return;
    }
    FFlags[static_cast<size_t>(k)] = true;  // an empty section is defined too
  }
}

bool TFormatSections::ReadCondition(int p, Condition& condition) const {
  const int n = Length(FText);
  // p is the index after the "["; an operator, at least one more character and a "]" must follow.
  if (n <= p + 2) return false;
  char16_t c1 = FText[static_cast<size_t>(p)];
  char16_t c2 = FText[static_cast<size_t>(p) + 1];
  int op = 0;
  int opLength = 2;
  if (c1 == u'<' && c2 == u'=') {
    op = kLe;
  } else if (c1 == u'<' && c2 == u'>') {
    op = kNe;
  } else if (c1 == u'>' && c2 == u'=') {
    op = kGe;
  } else {
    opLength = 1;
    if (c1 == u'=')
      op = kEq;
    else if (c1 == u'<')
      op = kLt;
    else if (c1 == u'>')
      op = kGt;
    else
      return false;
  }
  size_t from = static_cast<size_t>(p + opLength);
  size_t close = FText.find(u']', from);
  if (close == UStringView::npos) return false;
  double number = 0;
  // A number ConvertToNumber rejects leaves the block without a condition.
  if (!ConvertToNumber(FText.substr(from, close - from), false, number)) return false;
  condition.Op = op;
  condition.Number = number;
  return true;
}

TResultCondition TFormatSections::Evaluate(const Condition& condition, double v, bool& holds) {
  const double n = condition.Number;
  bool impliedTrue = false;
  bool impliedFalse = false;
  // For "[<0]" n is 0, so a value it takes writes no minus; for "[<5]" a negative it takes keeps
  // one. "=" implies the sign whenever it holds; "<", "<=" and "<>" always imply it for a failing
  // value sent to the fallback, ">" and ">=" only when n <= 0.
  switch (condition.Op) {
    case kEq:
      holds = v == n;
      impliedTrue = true;
      break;
    case kLt:
      holds = v < n;
      impliedTrue = n <= 0;
      impliedFalse = true;
      break;
    case kLe:
      holds = v <= n;
      impliedTrue = n <= 0;
      impliedFalse = true;
      break;
    case kNe:
      holds = v != n;
      impliedFalse = true;
      break;
    case kGt:
      holds = v > n;
      impliedFalse = n <= 0;
      break;
    case kGe:
      holds = v >= n;
      impliedFalse = n <= 0;
      break;
    default:
      holds = false;
  }
  return TResultCondition::Create(impliedTrue, impliedFalse, !holds);
}

bool TFormatSections::EvalCondition(int p, double value, bool& holds, bool& impliedSignIfTrue,
                                    bool& impliedSignIfFalse) const {
  // Cleared first, so a "[" that opens no condition reports false with every flag false.
  holds = impliedSignIfTrue = impliedSignIfFalse = false;
  Condition condition;
  if (!ReadCondition(p, condition)) return false;
  TResultCondition r = Evaluate(condition, value, holds);
  impliedSignIfTrue = r.ImpliedSignIfTrue;
  impliedSignIfFalse = r.ImpliedSignIfFalse;
  return true;
}

bool TFormatSections::ConvertRichToString() const { return FCount == 4 && Section(3).Text != u"@"; }

TSectionChoice TFormatSections::GetSection(double x) const {
  TSectionChoice choice;
  const int n = FCount;
  std::array<TResultCondition, 4> results{};
  int chosen = -1;
  for (int i = 0; i < n && i < 4; ++i) {
    const auto slot = static_cast<size_t>(i);
    // Slots without a parsed condition keep null results; the first condition that holds wins.
    if (FCondPos[slot] == 0 || FOps[slot] == 0) continue;
    bool holds = false;
    results[slot] = Evaluate(ConditionOf(slot), x, holds);
    if (holds) {
      chosen = i;
      choice.ImpliedSign = results[slot].ImpliedSignIfTrue;
      break;
    }
  }
  if (chosen < 0) {
    const TResultCondition& c0 = results[0];
    const TResultCondition& c1 = results[1];
    const TResultCondition& c2 = results[2];
    // For "0;0" and x = -3 slot 0 is passed over and slot 1 takes it with ImpliedSign true, so no
    // minus is written. For "[>100]0;0" and x = -50 the failing condition fills c0, and slot 1
    // takes its ImpliedSignIfFalse, false, so the minus stays.
    if (c0.IsNull() && (x > 0 || n == 1 || (x == 0 && n == 2))) {
      chosen = 0;
    } else if (c1.IsNull() && (x < 0 || n <= 2) && FFlags[1]) {
      chosen = 1;
      choice.ImpliedSign = n == 2 && c0.HasValue() ? c0.ImpliedSignIfFalse : true;
    } else {
      chosen = c2.IsNull() ? 2 : 3;
      // A slot that is not flagged falls back to slot 0.
      if (!FFlags[static_cast<size_t>(chosen)]) chosen = 0;
    }
    // A fallback section that carries a condition does not take the value.
    if (FCondPos[static_cast<size_t>(chosen)] != 0) return TSectionChoice{};
  }
  // A slot at or beyond Count, such as slot 0 of an empty format, is no section.
  if (chosen >= n) return TSectionChoice{};
  choice.Found = true;
  choice.Slot = chosen;
  choice.General = !FFlags[static_cast<size_t>(chosen)];
  choice.Text = Section(chosen).Text;
  return choice;
}

std::shared_ptr<const TFormatSections> TFormatSectionsCache::Get(UStringView format) {
  auto it = FEntries.find(format);
  if (it != FEntries.end()) return it->second;
  // The whole table is dropped at once; pointers already handed out keep their sections alive.
  if (FEntries.size() >= kMaxEntries) FEntries.clear();
  UString key(format);
  // The sections get their own copy of key, so moving key into the table afterwards leaves their
  // views intact.
  auto sections = std::make_shared<const TFormatSections>(key);
  FEntries.emplace(std::move(key), sections);
  return sections;
}

}  // namespace kestrow
