// A number-format string split into its sections: up to four, separated by
// semicolons outside quotes and escapes, by default positive; negative; zero;
// text. A section may carry a condition ("[>=100]") that makes it apply to
// the numbers meeting it. A section holding "@" is moved to the fourth slot.
#pragma once

#include "platform/KeyedHash.h"
#include "platform/UString.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kestrow {

struct TFormatSection {
  // Empty when the section is empty or was moved away; a view of the
  // sections' own copy of the format, so a format's text is held once.
  UStringView Text;
  int CondPos = 0;  // 1-based position in the whole format of the "[" of its condition; 0 for none
};

// The outcome of one condition for one value.
struct TResultCondition {
  bool ImpliedSignIfTrue = false;   // the section stands for the sign when the condition holds
  bool ImpliedSignIfFalse = false;  // the sign is implied for a failing value rendered by the fallback
  bool IsComplement = false;        // the condition does not hold
  bool Filled = false;              // false for the null record

  static TResultCondition Create(bool impliedTrue, bool impliedFalse, bool isComplement) {
    return {impliedTrue, impliedFalse, isComplement, true};
  }
  static TResultCondition Null() { return {}; }
  bool IsNull() const { return !Filled; }
  bool HasValue() const { return Filled; }
};

// The section that applies to a number.
struct TSectionChoice {
  bool Found = false;
  bool General = false;      // the slot is no defined section: render in the General format
  bool ImpliedSign = false;  // the section stands for the sign; no minus is written
  int Slot = -1;
  UStringView Text;          // into the sections object
};

class TFormatSections {
 public:
  explicit TFormatSections(UString format);
  // Sections of a format whose text the caller keeps in place, unchanged,
  // for as long as these sections and their copies live: the text is not
  // copied (a workbook of thousands of long formats holds each once).
  struct TKeptInPlace {};
  TFormatSections(UStringView format, TKeptInPlace);
  // A copy's sections are views of its own copy of the format, or of the
  // same kept text.
  TFormatSections(const TFormatSections& other);
  // A copy that takes its upper case from other, which must outlive it: a
  // renderer's own copy of a format every renderer walks shares the one
  // upper case of the format rather than making one of its own.
  struct TSharingUppers {};
  TFormatSections(const TFormatSections& other, TSharingUppers);
  TFormatSections& operator=(const TFormatSections&) = delete;

  UStringView Format() const { return FText; }
  int Count() const { return FCount; }
  TFormatSection Section(int slot) const {
    const TPlace& place = FPlaces[static_cast<size_t>(slot)];
    return {place.Size == 0 ? UStringView() : FText.substr(place.From, place.Size),
            static_cast<int>(FCondPos[static_cast<size_t>(slot)])};
  }
  bool Flag(int slot) const { return FFlags[static_cast<size_t>(slot)]; }
  // The text of a slot upper-cased (same length), for recognising letters:
  // made once, when first asked for (a text section that only texts meet
  // never needs it), not once per value. Safe to ask from several threads
  // at once.
  const UString& UpperText(int slot) const {
    return FUppersOf ? FUppersOf->UpperText(slot) : FUpper.Get(slot, Section(slot).Text);
  }
  // The upper case of the slot if it has been made, else null: a caller
  // that needs it once (to prepare the slot's plans) makes its own instead
  // of keeping one per format.
  const UString* UpperTextIfMade(int slot) const {
    return FUppersOf ? FUppersOf->UpperTextIfMade(slot) : FUpper.IfMade(slot);
  }
  // Whether the slot's text holds a letter that can start a date or time
  // token or a bracket: only such a section can hold a date run, an
  // elapsed time or a system date tag. Read once with the sections.
  bool MayHoldDates(int slot) const { return FMayHoldDates[static_cast<size_t>(slot)]; }
  // Room the number renderer keeps, per slot, what it learns of the slot's
  // text once (where a number part can still start), so that a long section
  // is studied once and not once per value. Filled by the renderer alone;
  // like the rest of these sections, not shared between threads.
  struct TRendererNotes {
    std::vector<bool> PlaceholdersAhead;  // per position, empty until needed
    // Where a row of brackets that write nothing, met at a pass, is left
    // (by its start).
    std::unordered_map<int64_t, int> BracketRows;
    int64_t Passes = 0;  // passes of the walk so far, for tests that bound the work
  };
  TRendererNotes& RendererNotes(int slot) const {
    if (!FNotes.Notes) FNotes.Notes = std::make_unique<std::array<TRendererNotes, 4>>();
    return (*FNotes.Notes)[static_cast<size_t>(slot)];
  }

  // Whether the "[" at the 1-based position p of the format opens a
  // condition; if so, whether it holds for value and the two sign flags of
  // its operator. The number is read with the invariant settings.
  bool EvalCondition(int p, double value, bool& holds, bool& impliedSignIfTrue, bool& impliedSignIfFalse) const;

  // Whether a string with formatting runs must go through the text section
  // (and lose its runs): there is one and it is not exactly "@".
  bool ConvertRichToString() const;

  // The section for the number x: conditions first, in slot order, then the
  // usual positive; negative; zero layout.
  TSectionChoice GetSection(double x) const;

 private:
  // A condition read once when the format is parsed, so choosing a section
  // for a value compares without reading the number text again.
  struct Condition {
    int Op = 0;  // 0: none; else one of the operators below
    double Number = 0;
  };
  enum : int { kEq = 1, kLt, kLe, kNe, kGt, kGe };

  // A copy of other taking its upper case from uppersOf, or its own copy of
  // other's when null.
  TFormatSections(const TFormatSections& other, const TFormatSections* uppersOf);
  void Parse();
  void ParseSections();
  void MakeAtSectionLast();
  bool ReadCondition(int p, Condition& condition) const;
  static TResultCondition Evaluate(const Condition& condition, double value, bool& holds);

  bool Kept() const { return FText.data() != FFormat.data(); }

  UString FFormat;    // the format's text when these sections own it
  UStringView FText;  // the format's text: FFormat, or the caller's kept in place
  // Where each section lies in the text, and where the "[" of its
  // condition stands (1-based, 0 for none): a format of many costs little
  // beside its text.
  struct TPlace {
    uint32_t From = 0;
    uint32_t Size = 0;
  };
  std::array<TPlace, 4> FPlaces{};
  std::array<uint32_t, 4> FCondPos{};
  // The upper case of each section's text, made on first use: made by
  // whichever thread asks first, the others then read the one kept. Their
  // room is made when the first is asked for: most formats never need one.
  struct TUppers {
    std::array<std::atomic<UString*>, 4> Text{};
    TUppers() = default;
    TUppers(const TUppers& other) {
      for (size_t k = 0; k < Text.size(); ++k)
        if (const UString* text = other.Text[k].load(std::memory_order_acquire)) Text[k].store(new UString(*text));
    }
    TUppers& operator=(const TUppers&) = delete;
    ~TUppers() {
      for (std::atomic<UString*>& text : Text) delete text.load();
    }
  };
  class TLazyUppers {
   public:
    TLazyUppers() = default;
    TLazyUppers(const TLazyUppers& other) {
      if (const TUppers* made = other.FMade.load(std::memory_order_acquire)) FMade.store(new TUppers(*made));
    }
    TLazyUppers& operator=(const TLazyUppers&) = delete;
    ~TLazyUppers() { delete FMade.load(); }
    const UString& Get(int slot, UStringView text) const;
    const UString* IfMade(int slot) const {
      const TUppers* made = FMade.load(std::memory_order_acquire);
      return made ? made->Text[static_cast<size_t>(slot)].load(std::memory_order_acquire) : nullptr;
    }

   private:
    mutable std::atomic<TUppers*> FMade{nullptr};
  };
  TLazyUppers FUpper;
  const TFormatSections* FUppersOf = nullptr;  // whose upper case this copy takes (TSharingUppers)
  // Made when a walk first asks for them: most sections are never walked
  // (their values take a prepared plan), and a workbook may hold thousands.
  struct TNotesRoom {
    std::unique_ptr<std::array<TRendererNotes, 4>> Notes;
    TNotesRoom() = default;
    TNotesRoom(const TNotesRoom& other)
        : Notes(other.Notes ? std::make_unique<std::array<TRendererNotes, 4>>(*other.Notes) : nullptr) {}
    TNotesRoom& operator=(const TNotesRoom& other) {
      if (this != &other) *this = TNotesRoom(other);
      return *this;
    }
    TNotesRoom(TNotesRoom&&) noexcept = default;
    TNotesRoom& operator=(TNotesRoom&&) noexcept = default;
  };
  mutable TNotesRoom FNotes;
  // The conditions' operators, and their numbers, held apart: most formats
  // have none.
  std::array<uint8_t, 4> FOps{};
  std::unique_ptr<std::array<double, 4>> FNumbers;
  Condition ConditionOf(size_t slot) const { return {FOps[slot], FNumbers ? (*FNumbers)[slot] : 0.0}; }
  void SetCondition(size_t slot, const Condition& condition);
  std::array<bool, 4> FFlags{};
  std::array<bool, 4> FMayHoldDates{};
  int FCount = 0;
};

// Parsed sections by format string, for one export: a format string is
// parsed once however many cells use it. The cache holds at most kMaxEntries
// formats and starts afresh when full, so a hostile file with endless
// distinct formats costs bounded memory. Not shared between threads.
class TFormatSectionsCache {
 public:
  static constexpr size_t kMaxEntries = 4096;
  // The sections of format; the object stays valid while the returned
  // pointer is held.
  std::shared_ptr<const TFormatSections> Get(UStringView format);
  size_t Size() const { return FEntries.size(); }

 private:
  // Looked up by view: a hit costs no copy of the format. The formats come
  // from files, so the table's hash is keyed.
  TTextMap<std::shared_ptr<const TFormatSections>> FEntries;
};

}  // namespace kestrow
