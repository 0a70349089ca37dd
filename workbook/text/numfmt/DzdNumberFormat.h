// One cell value and the number-format string of its cell turned into the
// text the spreadsheet shows, with the colour the format asks for: the frame
// around the number renderer (NumberRender.h) and the date, time and locale
// tag renderers (DateRendering.h, LocaleTags.h), which it connects through
// the renderer's hooks.
//
// Each kind of value has its road: empty → empty text; a number → the
// section that applies (conditions, then positive; negative; zero); a
// date-time → its serial number, then as a number; a string → the text
// section; a boolean → "TRUE" / "FALSE"; an error → its text ("#DIV/0!");
// a formula → its cached result, rendered as a value of that kind. Nothing
// here raises for a value or a format: a value the format cannot show gives
// "###################", NaN and infinities give "#NUM!".
//
// TDzdNumberFormat parses the format on every call. An export keeps one
// TDzdNumberFormatter per thread, all sharing one TFormatShelf: each format
// is parsed, and each section's plan made, once for all threads (however
// many formats the workbook has); each thread builds the settings of each
// tagged locale once and reads each date run of a section once; the output
// is the same text.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/KeyedHash.h"
#include "platform/UString.h"
#include "workbook/model/CellValue.h"
#include "workbook/model/RichString.h"
#include "workbook/text/numfmt/DateRendering.h"
#include "workbook/text/numfmt/DateWalkPlan.h"
#include "workbook/text/numfmt/FormatSections.h"
#include "workbook/text/numfmt/FractionDigits.h"
#include "workbook/text/numfmt/LocaleTags.h"
#include "workbook/text/numfmt/NumberRender.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrow {

// What the rendering reads of the workbook whose cells it renders.
class INumberFormatWorkbook {
 public:
  virtual ~INumberFormatWorkbook() = default;
  // The active sheet hides zero values (bit 4 of its WINDOW2 options clear).
  virtual bool Get_HideZeroValues() const = 0;
  // The workbook counts dates from 1904.
  virtual bool Get_OptionsDates1904() const = 0;
  // Palette entry 1 .. 56 as ARGB; callers keep the entry in that range.
  virtual uint32_t GetColorPalette(int entry) const = 0;
};

// The workbook facts as plain values, for callers that have read them once.
struct TNumberFormatWorkbookInfo final : INumberFormatWorkbook {
  bool HideZeroValues = false;
  bool Dates1904 = false;
  std::array<uint32_t, 56> Palette{};  // entry 1 is Palette[0]

  bool Get_HideZeroValues() const override { return HideZeroValues; }
  bool Get_OptionsDates1904() const override { return Dates1904; }
  uint32_t GetColorPalette(int entry) const override { return Palette[static_cast<size_t>(entry - 1)]; }
};

struct TDzdNumberFormat {
  // The text export's entry: the colour is set when the format names one and
  // left as the caller set it otherwise. workbook may be null: zeros are
  // shown, dates count from 1900 and numbered colours are no colours.
  static TRichString FormatValue(const TCellValue& value, UStringView format, TUIColor& colour,
                                 const INumberFormatWorkbook* workbook);
  // The same, with whether date tokens (hasDate) or time tokens (hasTime)
  // were met.
  static TRichString FormatValue(const TCellValue& value, UStringView format, TUIColor& colour,
                                 const INumberFormatWorkbook* workbook, bool& hasDate, bool& hasTime);
  // Plain text; the colour is dropped.
  static UString FormatValue(const TCellValue& value, UStringView format, const INumberFormatWorkbook* workbook);
  // With the adaptive record (width spaces, fill and inserted characters of
  // the text), which starts empty.
  static TRichString FormatValue(const TCellValue& value, UStringView format, TUIColor& colour,
                                 const INumberFormatWorkbook* workbook, bool& hasDate, bool& hasTime,
                                 TAdaptativeFormats& adaptive);

  // A formula value replaced by the cell value of its cached result; any
  // other value as it is.
  static TCellValue FormulaResultValue(const TCellValue& value);

  // The sections of the format, ready: the empty format gives General.
  static UString XlsFormatValueEx2(const INumberFormatWorkbook* workbook, const TCellValue& value,
                                   const TFormatSections& sections, bool dates1904, TUIColor& colour, bool& hasDate,
                                   bool& hasTime, TAdaptativeFormats& adaptive);
  // The dispatch by value kind through a non-empty format.
  static UString FormatWithFormat(const INumberFormatWorkbook* workbook, const TCellValue& value,
                                  const TFormatSections& sections, bool dates1904, TUIColor& colour, bool& hasDate,
                                  bool& hasTime, TAdaptativeFormats& adaptive);
  // The General format of a value: numbers with 10 significant digits (11
  // from 1E10, 6 from 1E11), booleans and errors by their texts, anything
  // else by its plain text.
  static UString FormatEmptyFormat(const TCellValue& value);
  // A string value through the text section.
  static UString FormatText(const INumberFormatWorkbook* workbook, const TCellValue& value,
                            const TFormatSections& sections, TUIColor& colour, TAdaptativeFormats& adaptive);
  // x through one section (the number renderer with the date and locale
  // hooks of workbook).
  static UString FormatNumber(const INumberFormatWorkbook* workbook, bool impliedSign, UStringView section, double x,
                              bool dates1904, TUIColor& colour, bool& hasDate, bool& hasTime,
                              TAdaptativeFormats& adaptive);
  // Whether format shows dates or times: the number 0 rendered through it
  // without a workbook meets a date or time token.
  static bool HasDateOrTime(UStringView format);

  // The renderer's hooks wired to the date, time and locale renderers and to
  // workbook's palette (workbook may be null). With a locale cache, tagged
  // locales come from it instead of being built per value; the cache must
  // outlive the hooks.
  // With runs too, the date runs of the sections kept there are read once
  // (TDateRunMemo); the memo, like the cache, must outlive the hooks.
  static TNumberFormatHooks Hooks(const INumberFormatWorkbook* workbook, TTaggedLocaleCache* locales = nullptr,
                                  TDateRunMemo* runs = nullptr);
  // hooks (made by Hooks over locales) with the date and time hooks of
  // Hooks over locales and runs instead: the walks that build the plans of
  // one section share its date runs through runs. With findOnly, a run of a
  // section runs keeps that holds a token moves the walk past it and sets
  // its flags without writing it: for a walk that stops at the first one.
  static TNumberFormatHooks WithRuns(TNumberFormatHooks hooks, TTaggedLocaleCache* locales, TDateRunMemo* runs,
                                     bool findOnly = false);

  // The worker behind every FormatValue: sections come from cache when one
  // is given (null: parsed for this call); hooks are those of Hooks.
  static TRichString FormatValue(const TCellValue& value, UStringView format, TUIColor& colour,
                                 const INumberFormatWorkbook* workbook, bool& hasDate, bool& hasTime,
                                 TAdaptativeFormats& adaptive, const TNumberFormatHooks& hooks,
                                 TFormatSectionsCache* cache);
  // The same worker with the sections of the format at hand; runs is the
  // memo the hooks were made with, if any.
  static TRichString FormatValue(const TCellValue& value, const TFormatSections& sections, TUIColor& colour,
                                 const INumberFormatWorkbook* workbook, bool& hasDate, bool& hasTime,
                                 TAdaptativeFormats& adaptive, const TNumberFormatHooks& hooks,
                                 TDateRunMemo* runs = nullptr);
};

// The plans of a section text, made once for every format that holds it
// (many formats of a workbook share their number sections): the one that
// renders a number through the section without the walk.
struct TSectionPlans {
  std::unique_ptr<const TNumberSectionPlan> Number;
  std::unique_ptr<const TDateWalkPlan> DateWalk;
};

// A format as the renderers of one export share it: its sections, parsed
// once, and per slot the plans that render a number through that slot
// without the walk (none where the walk is needed), made when a value first
// takes the slot. Everything here is made once and then only read, so one
// prepared format serves every thread of the export; a renderer that must
// walk a section (whose walk keeps notes in the sections) walks a copy of
// its own.
struct TPreparedFormat {
  explicit TPreparedFormat(UString format) : Sections(std::move(format)) {}
  // Of a format whose text its caller keeps in place for the prepared
  // format's life (TFormatSections::TKeptInPlace).
  TPreparedFormat(UStringView format, TFormatSections::TKeptInPlace kept) : Sections(format, kept) {}
  TPreparedFormat(const TPreparedFormat&) = delete;
  TPreparedFormat& operator=(const TPreparedFormat&) = delete;

  const TFormatSections Sections;  // the format's text is theirs
  // The slot's plans are looked for once, by the first renderer that
  // renders a number through it; the others wait for them. A text section
  // that only texts meet (the distinct part of many workbooks' formats)
  // gets none. Kept by the shelf, shared by every format whose slot holds
  // the same text; null for a slot without plans. Read once Made says so.
  std::array<const TSectionPlans*, 4> Plans{};
  // Made when a text first meets the format.
  std::unique_ptr<const TTextLayout> TextLayout;

 private:
  friend class TFormatShelf;
  // What is in place: bit k the plans of slot k (looked for, whatever was
  // found), kLayoutMade the layout. Set under the shelf's lock of the
  // format once the thing is in place; a reader that sees the bit sees the
  // thing.
  static constexpr uint8_t kLayoutMade = 16;
  std::atomic<uint8_t> FMade{0};
  // Numbers walked through each slot while it has no plans (counted up to
  // about the shelf's walks before plans: threads that meet it at once may
  // each add one).
  std::array<std::atomic<uint8_t>, 4> FWalks{};
  // The shelf's table links its formats through themselves, so a format
  // costs one allocation, table and all.
  TPreparedFormat* FNext = nullptr;
  uint64_t FHash = 0;
  UStringView Key() const { return Sections.Format(); }
};

// The prepared formats of one export, shared by the renderers of its
// threads: a format is parsed once, by whichever renderer meets it first,
// and the plans of a section once, by whichever renderer first renders a
// number through it; a workbook of many formats holds them once however
// many threads render its cells.
class TFormatShelf {
 public:
  // Making a slot's plans costs 1.3 to 3.3 walks through it, about two for
  // most formats (instructions counted by bench/numfmt_plans_bench.cpp on
  // ordinary formats and on long padded, quoted, escaped, fraction, date
  // and elapsed-time ones), and the memory the plans keep; most of the
  // formats of a workbook of thousands show a cell or two. So the first
  // numbers through a slot are walked, and only a slot that keeps being met
  // is planned: after two walks a slot of n numbers costs at most 2.3
  // times what walking them all or planning at once would, whichever is
  // less (after one walk 2.1, but every slot met twice keeps plans; after
  // three 2.9).
  static constexpr int kWalksBeforePlans = 2;
  // walksBeforePlans (at most 255): how many numbers each slot walks before
  // its plans are made; 0 plans a slot for its first number.
  explicit TFormatShelf(int walksBeforePlans = kWalksBeforePlans);
  ~TFormatShelf();
  TFormatShelf(const TFormatShelf&) = delete;
  TFormatShelf& operator=(const TFormatShelf&) = delete;

  // The prepared format of format, parsed on first use (parsed tells
  // whether this call did); it stays in place while the shelf lives. Safe
  // to call from any thread. With keptInPlace, the caller keeps format's
  // text in place, unchanged, while the shelf lives, and it is not copied.
  TPreparedFormat& Get(UStringView format, bool& parsed, bool keptInPlace = false);
  // Makes sure the plans of the slot of prepared are in place, made with
  // hooks (those of the renderer that asks; a plan keeps nothing of them)
  // for the machine record. With locales, the cache hooks were made over,
  // sections of date and time tokens get walk plans too (TDateWalkPlan),
  // which render with the machine record, the shelf's copy of it or copies
  // of their own, never with the cache's records; hooks must then be
  // TDzdNumberFormat's (Hooks), whose date hooks the walks of such a
  // section take over a memo of its own (WithRuns).
  // The shelf's plans are all for the first record any renderer asked
  // with: false for another one, whose renderer then walks the section.
  // Safe to call from any thread.
  bool MakePlans(TPreparedFormat& prepared, int slot, const TNumberFormatHooks& hooks,
                 const FormatSettings& machine, TTaggedLocaleCache* locales = nullptr);
  // Whether the caller should walk a number through the slot of prepared
  // (one of this shelf's) rather than ask for its plans: true for the first
  // numbers while the slot has none. Safe to call from any thread.
  bool WalkBeforePlans(TPreparedFormat& prepared, int slot) {
    const auto k = static_cast<size_t>(slot);
    if (prepared.FMade.load(std::memory_order_acquire) & (1u << k)) return false;
    std::atomic<uint8_t>& walks = prepared.FWalks[k];
    return walks.load(std::memory_order_relaxed) < FWalksBeforePlans &&
           walks.fetch_add(1, std::memory_order_relaxed) < FWalksBeforePlans;
  }
  // The layout of a text through prepared, made on first use with hooks.
  const TTextLayout& Layout(TPreparedFormat& prepared, const TNumberFormatHooks& hooks);

  // Formats parsed and plans built (each section text once, however many
  // formats hold it and however many threads render through it), for
  // tests that bound the work.
  size_t Count() const { return FCount.load(); }
  int64_t PlansBuilt() const { return FPlansBuilt.load(); }

 private:
  // The entries of one shard, chained by bucket through their own FNext:
  // no table node beside each entry. Hashes are keyed (KeyedHash), so a
  // file cannot heap its formats into one bucket. The table owns its
  // entries.
  template <class T>
  class TChains {
   public:
    TChains() = default;
    TChains(const TChains&) = delete;
    TChains& operator=(const TChains&) = delete;
    ~TChains() {
      for (T* bucket : FBuckets)
        while (bucket) delete std::exchange(bucket, bucket->FNext);
    }
    T* Find(UStringView key, uint64_t hash) const {
      if (FBuckets.empty()) return nullptr;
      for (T* entry = FBuckets[Bucket(hash)]; entry; entry = entry->FNext)
        if (entry->FHash == hash && entry->Key() == key) return entry;
      return nullptr;
    }
    // Takes entry (not yet in, its FHash set); nothing is left half done
    // when growing the table fails.
    void Add(std::unique_ptr<T> entry) {
      if (FCount >= FBuckets.size()) Grow();
      T*& bucket = FBuckets[Bucket(entry->FHash)];
      entry->FNext = bucket;
      bucket = entry.release();
      ++FCount;
    }

   private:
    // The low bits chose the shard.
    size_t Bucket(uint64_t hash) const { return static_cast<size_t>(hash >> 8) & (FBuckets.size() - 1); }
    void Grow() {
      std::vector<T*> old(std::max<size_t>(16, FBuckets.size() * 2), nullptr);
      old.swap(FBuckets);
      for (T* bucket : old)
        while (bucket) {
          T* entry = std::exchange(bucket, bucket->FNext);
          T*& to = FBuckets[Bucket(entry->FHash)];
          entry->FNext = to;
          to = entry;
        }
    }
    std::vector<T*> FBuckets;  // a power of two of them, or none
    size_t FCount = 0;
  };
  // The threads of an export meet the same formats at about the same time:
  // formats are spread over shards, each with its own lock. The plans and
  // layout of a format are made under another lock (FMakeLocks).
  struct TShard {
    std::mutex Lock;
    // Keyed by the sections' own text, which stays in place.
    TChains<TPreparedFormat> Entries;
  };
  // The plans of a section text. Only sections that have a plan are kept:
  // the others are looked at once per format anyway.
  struct TPlanEntry {
    TPlanEntry(UStringView text, uint64_t hash, TSectionPlans plans)
        : FHash(hash), Text(text), Plans(std::move(plans)) {}
    TPlanEntry* FNext = nullptr;
    uint64_t FHash = 0;
    UStringView Text;  // the section's text in the first format that held it
    TSectionPlans Plans;
    UStringView Key() const { return Text; }
  };
  struct TPlanShard {
    std::mutex Lock;
    TChains<TPlanEntry> Entries;
  };
  static constexpr size_t kShards = 64;
  std::array<TShard, kShards> FShards;
  std::array<TPlanShard, kShards> FPlanShards;
  // The plans and layout of a format are made under the lock of its hash:
  // a thread that asks for them while another makes them waits for them,
  // and once they are in place no thread takes a lock for them again.
  std::array<std::mutex, kShards> FMakeLocks;
  // make() once for prepared's bit, under its lock: a thread that finds
  // the bit set reads what make() put in place without locking. A make()
  // that throws leaves the bit clear for the next thread that asks.
  template <class Make>
  void MakeOnce(TPreparedFormat& prepared, uint8_t bit, Make make) {
    if (prepared.FMade.load(std::memory_order_acquire) & bit) return;
    std::lock_guard<std::mutex> making(FMakeLocks[prepared.FHash % kShards]);
    if (prepared.FMade.load(std::memory_order_relaxed) & bit) return;
    make();
    prepared.FMade.fetch_or(bit, std::memory_order_release);
  }
  const uint8_t FWalksBeforePlans;
  std::atomic<const FormatSettings*> FMachine{nullptr};
  // The records the date runs of every walk plan render with: that
  // record and those of the tagged locales, with their designators filled,
  // each made once when a plan first needs it.
  TPlanRecords FRecords;
  std::atomic<size_t> FCount{0};
  std::atomic<int64_t> FPlansBuilt{0};
};

// The renderer of one export: the workbook's facts, the prepared form of
// every format met (on its shelf, which an export's renderers share) and
// the settings of every tagged locale met, kept for the export's life.
// Renders exactly what TDzdNumberFormat renders. Not shared between
// threads; the machine settings must not change while it lives.
//
// Sections without date and time tokens (amounts, percentages, General)
// are prepared once (TNumberSectionPlan), and so are those with date or
// time tokens (TDateWalkPlan), so a
// number or date-time value through them skips the section walk once the
// first numbers have walked it (TFormatShelf::WalkBeforePlans); every other
// value and section takes the walk, whose date runs (with their locale tags
// and literals) are read once per section (TDateRunMemo). Every format met is
// kept for the shelf's life, so a cell's cost does not depend on how many
// others there are; a caller holding a format's prepared form (Prepare) skips
// looking it up, and one that passes the same format string (the same
// characters at the same address) for many cells skips hashing it.
class TDzdNumberFormatter {
 public:
  using TPreparedFormat = kestrow::TPreparedFormat;
  // With a shelf, the formats come from there (shared with the export's
  // other renderers; the shelf must outlive them). Without one, the
  // renderer's own shelf walks walksBeforePlans numbers through each slot
  // before it plans the slot (TFormatShelf).
  explicit TDzdNumberFormatter(const INumberFormatWorkbook* workbook = nullptr, TFormatShelf* shelf = nullptr,
                               int walksBeforePlans = TFormatShelf::kWalksBeforePlans);
  TDzdNumberFormatter(const TDzdNumberFormatter&) = delete;
  TDzdNumberFormatter& operator=(const TDzdNumberFormatter&) = delete;

  TRichString FormatValue(const TCellValue& value, UStringView format, TUIColor& colour);
  TRichString FormatValue(const TCellValue& value, UStringView format, TUIColor& colour, bool& hasDate,
                          bool& hasTime, TAdaptativeFormats& adaptive);
  // Plain text; the colour is dropped.
  UString FormatPlain(const TCellValue& value, UStringView format);
  // The same into text, whose room is reused from one value to the next.
  void FormatPlain(const TCellValue& value, UStringView format, UString& text);
  // A text value (a string, or the text result of a formula) as
  // FormatPlain renders it, without making the rendering: the value's text
  // (a view into value) and the layout, kept with the format, that places
  // its copies among the format's literals. False for any other value.
  bool PlainText(const TCellValue& value, UStringView format, UStringView& text, const TTextLayout*& layout);

  // The prepared form of format, made on first use and kept, in place, for
  // the shelf's life: a caller that knows its formats by a number of its
  // own (a workbook's cell formats) looks each up once and then renders
  // through it without hashing the format's text for every cell.
  TPreparedFormat& Prepare(UStringView format) { return Prepared(format); }
  // The same for a format whose text the caller keeps in place, unchanged,
  // while the shelf lives (a workbook's stored formats while it is
  // exported): the shelf then holds no copy of it.
  TPreparedFormat& PrepareKept(UStringView format) { return Prepared(format, true); }
  // FormatPlain and PlainText through a prepared format (of this
  // renderer's shelf).
  void FormatPlain(const TCellValue& value, TPreparedFormat& format, UString& text);
  bool PlainText(const TCellValue& value, TPreparedFormat& prepared, UStringView& text, const TTextLayout*& layout);
  // Where a prepared format puts a text, the same for every text.
  const TTextLayout& TextLayout(TPreparedFormat& prepared);

  // The distinct formats on this renderer's shelf (each parsed once).
  size_t FormatCount() const { return FShelf->Count(); }
  // Formats this renderer parsed (each distinct format once, however many
  // cells and other formats there are), locale records built and date runs
  // read, for tests that bound the work.
  int64_t FormatsParsed() const { return FParsed; }
  int64_t LocalesBuilt() const { return FLocales.Built(); }
  int64_t DateRunsRead() const { return FRuns.Scans(); }
  // The steps the last number or date-time value took through a prepared
  // date section (TDateWalkPlan::Render), -1 when it took another road.
  int64_t LastDateSteps() const { return FLastDateSteps; }

 private:
  // The last formats looked up, by where their characters lie; checked
  // against the text before use, so a reused buffer finds its own format.
  struct TRecent {
    const char16_t* Data = nullptr;
    size_t Size = 0;
    TPreparedFormat* Format = nullptr;
  };
  static constexpr size_t kRecentCount = 64;

  TPreparedFormat& Prepared(UStringView format, bool keptInPlace = false);
  // Registers the sections' runs with FRuns.
  void KeepRuns(const TFormatSections& sections);
  // The sections a walk of this renderer may keep its notes in.
  const TFormatSections& Walked(TPreparedFormat& prepared);
  // A number or date-time value through a prepared section; false for
  // anything the walk must render.
  bool RenderPrepared(const TCellValue& value, TPreparedFormat& prepared, bool& hasDate, bool& hasTime,
                      TAdaptativeFormats& adaptive, UString& text, TUIColor* colour = nullptr);

  const INumberFormatWorkbook* FWorkbook;
  TTaggedLocaleCache FLocales;
  TDateRunMemo FRuns;  // refers to the sections this renderer walks
  TNumberFormatHooks FHooks;
  TFormatShelf FOwnShelf;
  TFormatShelf* FShelf;  // FOwnShelf, or an export's shared one
  // This renderer's copies of the shared formats it walks.
  std::unordered_map<const TPreparedFormat*, std::unique_ptr<TFormatSections>> FWalked;
  int64_t FParsed = 0;
  int64_t FLastDateSteps = -1;
  std::array<TRecent, kRecentCount> FRecent{};
  // The padding record of the plain renderings, which drop it.
  TAdaptativeFormats FAdaptive;
};

}  // namespace kestrow
