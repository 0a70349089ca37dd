// Splitting a delimited line into its fields, read with the field rules of
// FieldScan.h, and what the fields say about date separators.
#include "parsing/LineSplit.h"

#include <algorithm>
#include <functional>
#include <string>

#include "parsing/DateHelper.h"
#include "parsing/FieldScan.h"
#include "platform/Errors.h"
#include "platform/LargeBlocks.h"
#include "platform/Latin1.h"

namespace kestrow {

namespace {

// Takes off every pair of quotes enclosing the whole text, with the blanks
// inside each pair, in one pass: "" "" x "" "" reads as x.
void StripOuterQuotes(UString& f) {
  size_t b = 0, e = f.size();
  while (e - b > 2 && f[b] == u'"' && f[e - 1] == u'"') {
    ++b;
    --e;
    while (b < e && f[b] <= u' ') ++b;
    while (e > b && f[e - 1] <= u' ') --e;
  }
  if (e < f.size()) f.erase(e);
  if (b > 0) f.erase(0, b);
}

}  // namespace

void TooManyColumns() {
  throw Exception(u"The statement has more than " + IntToStr(kMaxColumns) + u" columns in a line.");
}

namespace {

void AssignChars(UString& to, UStringView s) { to.assign(s); }
void AssignChars(UString& to, std::string_view s) { AssignWidened(to, s); }
void AppendChars(UString& to, UStringView s) { to.append(s); }
void AppendChars(UString& to, std::string_view s) {
  const size_t before = to.size();
  to.resize(before + s.size());
  WidenLatin1(reinterpret_cast<const uint8_t*>(s.data()), s.size(), to.data() + before);
}

// Trim that keeps a separator that is itself a blank or control character
// (TAB): an empty first or last cell must not disappear.
template <typename Char>
std::basic_string_view<Char> TrimKeeping(std::basic_string_view<Char> s, char16_t sep) {
  size_t b = 0, e = s.size();
  while (b < e && Unit(s[b]) <= u' ' && Unit(s[b]) != sep) ++b;
  while (e > b && Unit(s[e - 1]) <= u' ' && Unit(s[e - 1]) != sep) --e;
  return s.substr(b, e - b);
}

template <typename Char>
bool HoldsNoBreak(std::basic_string_view<Char> s) {
  if constexpr (sizeof(Char) == 1)
    return FindUnitIn(s.data(), s.size(), 0, u'\u00A0') != s.size();
  else
    return FindEitherUnit16(s.data(), s.size(), u'\u00A0', u'\uC2A0') != s.size();
}

template <typename Char>
std::basic_string<Char> NoBreakAsBlanks(std::basic_string_view<Char> s) {
  std::basic_string<Char> out(s);
  for (Char& c : out)
    if (IsNoBreak(Unit(c))) c = static_cast<Char>(u' ');
  return out;
}

// A line held whole in quotes, whose inside holds the separator and no
// quote, is read as its inside.
template <typename Char>
std::basic_string_view<Char> WithoutLineQuotes(std::basic_string_view<Char> s, char16_t sep) {
  if (s.size() < 2 || Unit(s.front()) != u'"' || Unit(s.back()) != u'"') return s;
  const std::basic_string_view<Char> inner = s.substr(1, s.size() - 2);
  const size_t n = inner.size();
  if (FindUnitIn(inner.data(), n, 0, sep) != n && FindUnitIn(inner.data(), n, 0, u'"') == n) return inner;
  return s;
}

// Whether every field of s is plain (no quote) or quoted whole (blanks, a
// quote, text without quotes, a quote, blanks), as most quoting exports
// write them. At a blank separator, a line with no-break spaces that is
// not so is read with them as blanks, and so as separators.
template <typename Char>
bool FieldsPlainOrQuotedWhole(std::basic_string_view<Char> s, char16_t sep) {
  struct Shape : TFieldSink {
    const Char* s = nullptr;
    int stage = 0;  // 0: before a quote, 1: inside quotes, 2: after them
    bool bad = false;
    void Start(size_t) { stage = 0; }
    void Text(size_t from, size_t to) {
      if (stage == 2)
        for (size_t k = from; k < to; ++k) bad = bad || !IsBlankInLine(Unit(s[k]));
    }
    void Quote(size_t) { bad = true; }
    void Open(size_t) {
      bad = bad || stage != 0;
      stage = 1;
    }
    void Close(size_t) { stage = 2; }
  } shape;
  shape.s = s.data();
  ForEachField(s.data(), s.size(), sep, shape, [&](size_t, size_t) { shape.bad = shape.bad || shape.stage == 1; });
  return !shape.bad;
}

// A line whose characters are done with once a split has passed them: the
// split tells how far it has read, and the owner gives that front back,
// so that a long field is made while the line it comes from goes.
struct LinePassed {
  const void* begin = nullptr;
  const void* end = nullptr;
  size_t charSize = sizeof(char16_t);
  std::function<void(size_t chars)> upTo;
  // The characters before at (a place in the line; a place elsewhere, as in
  // a copy of the line, tells nothing).
  void Passed(const void* at) const {
    const auto* p = static_cast<const char*>(at);
    if (p < static_cast<const char*>(begin) || p > static_cast<const char*>(end)) return;
    upTo(static_cast<size_t>(p - static_cast<const char*>(begin)) / charSize);
  }
};

// A long part is copied a piece at a time, each piece's front of the line
// given back after it, so that the line and the field never both stand
// whole.
constexpr size_t kPassedPiece = size_t{1} << 20;

template <typename Char>
void AppendPassing(UString& to, std::basic_string_view<Char> part, const LinePassed* passed) {
  if (!passed || part.size() <= kPassedPiece) {
    AppendChars(to, part);
    return;
  }
  for (size_t at = 0; at < part.size(); at += kPassedPiece) {
    const size_t n = std::min(kPassedPiece, part.size() - at);
    AppendChars(to, part.substr(at, n));
    passed->Passed(part.data() + at + n);
  }
}

// Makes the fields of a line as ReadField reads them: a field's text, its
// quotes that are text as one quote each, trimmed, without quotes that then
// enclose it whole. The fields are written into the strings the vector
// already holds, so a caller that splits line after line into one vector
// reuses their memory. Past kMaxSplitFields fields are only counted, so a
// line of millions of separators costs one pass over it, not millions of
// strings.
template <typename Char>
class FieldMaker : public TFieldSink {
 public:
  FieldMaker(std::basic_string_view<Char> s, char16_t sep, std::vector<UString>& fields, bool mapNoBreak,
             const LinePassed* passed, std::vector<size_t>* unmade)
      : s_(s), sep_(sep), fields_(fields), mapNoBreak_(mapNoBreak), passed_(passed), unmade_(unmade) {}

  void Start(size_t at) {
    ++counted_;
    field_ = nullptr;
    if (filled_ == kMaxSplitFields) return;
    field_ = filled_ < fields_.size() ? &fields_[filled_] : &fields_.emplace_back();
    ++filled_;
    field_->clear();
    if (s_.size() - at <= kLongText) return;
    // A long field is given the room of its text up to where it ends (its
    // quotes included), so that it is never moved to a place twice its
    // length while it grows, or is left unmade for a reader that may not
    // need it.
    TFieldState st;
    TFieldSink none;
    const size_t end = ReadField(s_.data(), s_.size(), at, sep_, st, none);
    if (end - at <= kLongText) return;
    if (unmade_) {
      unmade_->push_back(filled_ - 1);
      field_ = nullptr;
    } else {
      const size_t had = field_->capacity();
      field_->reserve(end - at);
      // New room for a long text faults in large pages, a few hundred steps
      // rather than one per small page.
      if (field_->capacity() != had && (end - at) * sizeof(char16_t) >= kLargePage)
        AdviseLargePages(field_->data(), field_->capacity() * sizeof(char16_t));
    }
  }
  void Text(size_t from, size_t to) {
    if (!field_) return;
    // Blanks before a field's first character are trimmed anyway.
    if (field_->empty())
      while (from < to && IsBlankInLine(Unit(s_[from]))) ++from;
    const size_t before = field_->size();
    // A field's first run is written once, not into zeroed room first.
    if (before == 0 && !passed_)
      AssignChars(*field_, s_.substr(from, to - from));
    else
      AppendPassing(*field_, s_.substr(from, to - from), passed_);
    if (mapNoBreak_) {
      static constexpr char16_t kNoBreaks[] = {u'\u00A0', u'\uC2A0'};
      ReplaceAnyOf(field_->data() + before, field_->size() - before, kNoBreaks, u' ');
    }
    Passing(to);
  }
  void Quote(size_t at) {
    if (field_) field_->push_back(u'"');
    Passing(at);
  }
  void Finish() {
    if (!field_) return;
    TrimInPlace(*field_);
    StripOuterQuotes(*field_);
  }
  // Every field made, and how many the line holds.
  size_t Done() {
    fields_.resize(filled_);
    return counted_;
  }

 private:
  // Short runs (between doubled quotes) give the line back too, a piece at
  // a time.
  void Passing(size_t at) {
    if (!passed_ || at < nextPassed_) return;
    passed_->Passed(s_.data() + at);
    nextPassed_ = (at / kPassedPiece + 1) * kPassedPiece;
  }

  std::basic_string_view<Char> s_;
  char16_t sep_;
  std::vector<UString>& fields_;
  bool mapNoBreak_;
  const LinePassed* passed_;
  std::vector<size_t>* unmade_;
  UString* field_ = nullptr;
  size_t filled_ = 0;
  size_t counted_ = 0;
  size_t nextPassed_ = kPassedPiece;
};

// ParseCSVLine over a line of UTF-16 units or of bytes each one character
// (read where it lies, never widened whole). passed, when given, gives the
// line back as it is read; unmade, when given, receives the fields left
// unmade (see SplitLeavingLongFields).
template <typename Char>
size_t ParseLine(std::basic_string_view<Char> line, std::vector<UString>& fields, char16_t sep,
                 const LinePassed* passed = nullptr, std::vector<size_t>* unmade = nullptr) {
  if (unmade) unmade->clear();
  if (line.empty()) {
    fields.clear();
    return 0;
  }
  std::basic_string_view<Char> s = TrimKeeping(line, sep);
  // No-break spaces read as blanks: where they lie, only a field's
  // characters are made blank; a separator that is itself a no-break space
  // reads from a copy with them made blank.
  const bool noBreak = HoldsNoBreak(s);
  std::basic_string<Char> fixed;
  if (noBreak && IsNoBreak(sep)) {
    fixed = NoBreakAsBlanks(s);
    s = fixed;
  }
  s = WithoutLineQuotes(s, sep);
  // At a blank separator a no-break space made blank ends a field too,
  // unless every field is plain or quoted whole.
  if (noBreak && fixed.empty() && sep == u' ' && !FieldsPlainOrQuotedWhole(s, sep)) {
    fixed = NoBreakAsBlanks(s);
    s = fixed;
  }
  FieldMaker<Char> maker(s, sep, fields, noBreak && fixed.empty(), passed, unmade);
  ForEachField(s.data(), s.size(), sep, maker, [&](size_t, size_t) { maker.Finish(); }, s.size() == line.size());
  return maker.Done();
}

// open, when asked for, is told even of a line holding a no-break space:
// the blanks trimmed and the quotes of a whole line taken off change no
// quoting, so the last field's quoting is the line's.
template <typename Char>
bool CountFields(std::basic_string_view<Char> line, char16_t sep, size_t& count, bool* open = nullptr) {
  count = 0;
  if (open) *open = false;
  if (line.empty()) return true;
  std::basic_string_view<Char> s = TrimKeeping(line, sep);
  // A no-break space (a thousands mark: "7 740,83 Kč") moves no field's
  // bounds, but at a blank separator or a no-break one it may end a field.
  const bool noBreak = (sep == u' ' || IsNoBreak(sep)) && HoldsNoBreak(s);
  if (noBreak && !open) return false;
  s = WithoutLineQuotes(s, sep);
  struct Quoting : TFieldSink {
    bool quoted = false;
    void Start(size_t) { quoted = false; }
    void Open(size_t) { quoted = true; }
    void Close(size_t) { quoted = false; }
  } quoting;
  bool ended = false;
  ForEachField(
      s.data(), s.size(), sep, quoting,
      [&](size_t, size_t end) {
        ++count;
        // The field that reaches the end; an empty one the split adds
        // after a separator left inside quotes opens nothing.
        if (end == s.size() && !ended && open) *open = quoting.quoted;
        ended = ended || end == s.size();
      },
      s.size() == line.size());
  return !noBreak;
}

}  // namespace

bool CountFieldsWithoutMaking(std::string_view line, char16_t sep, size_t& count, bool* open) {
  return CountFields(line, sep, count, open);
}
bool CountFieldsWithoutMaking(UStringView line, char16_t sep, size_t& count, bool* open) {
  return CountFields(line, sep, count, open);
}

size_t CountPlainFieldsNotingDates(TParseContext& ctx, std::string_view line, char16_t sep, size_t separators) {
  if (line.empty()) return 0;
  const std::string_view s = TrimKeeping(line, sep);
  // Only a field with a date mark among the first kMaxSplitFields says
  // anything about dates (a separator is no mark: it is in no field).
  const char marks[2] = {sep == u'/' ? '-' : '/', sep == u'-' ? '/' : '-'};
  size_t mark = FindAnyOf(s.data(), s.size(), 0, marks);
  size_t at = 0;
  for (size_t field = 0; mark < s.size() && field < kMaxSplitFields && ctx.Dates.IsDotConsideredAsSeparator();
       ++field) {
    TFieldState st;
    TFieldSink none;
    const size_t end = ReadField(s.data(), s.size(), at, sep, st, none);
    if (mark < end) {
      // The field as the split makes it: trimmed.
      std::string_view f = s.substr(at, end - at);
      while (!f.empty() && static_cast<uint8_t>(f.front()) <= ' ') f.remove_prefix(1);
      while (!f.empty() && static_cast<uint8_t>(f.back()) <= ' ') f.remove_suffix(1);
      if (DateHoldsMarks(f) && ctx.Dates.LooksLikeDate(f)) ctx.Dates.ConsiderDotAsSeparator(false);
      mark = FindAnyOf(s.data(), s.size(), end, marks);
    }
    if (end == s.size()) break;
    at = end + 1;
  }
  return separators + 1;
}

size_t ParseCSVLine(UStringView line, std::vector<UString>& fields, char16_t sep) {
  return ParseLine(line, fields, sep);
}

size_t SplitLeavingLongFields(UStringView line, std::vector<UString>& fields, char16_t sep,
                              std::vector<size_t>& unmade) {
  return ParseLine(line, fields, sep, nullptr, &unmade);
}

size_t SplitStoredLine(TParseContext& ctx, const TLines& lines, size_t i, std::vector<UString>& fields, char16_t sep,
                       UString& scratch, int dateColumn) {
  const size_t count =
      lines.IsNarrow(i) ? ParseLine(lines.Latin1(i), fields, sep) : ParseLine(lines.View(i, scratch), fields, sep);
  NoteDateSeparatorsOf(ctx, fields, dateColumn);
  return count;
}

void SplitStoredLineWithinLimit(TParseContext& ctx, const TLines& lines, size_t i, std::vector<UString>& fields,
                                char16_t sep, UString& scratch, int dateColumn) {
  if (SplitStoredLine(ctx, lines, i, fields, sep, scratch, dateColumn) > static_cast<size_t>(kMaxColumns))
    TooManyColumns();
}

void SplitLastReadingWithinLimit(TParseContext& ctx, TLines& lines, size_t i, std::vector<UString>& fields,
                                 char16_t sep, UString& scratch, int dateColumn) {
  if (lines.IsNarrow(i)) {
    SplitStoredLineWithinLimit(ctx, lines, i, fields, sep, scratch, dateColumn);
    return;
  }
  const UStringView line = lines.View(i, scratch);
  LinePassed passed;
  passed.begin = line.data();
  passed.end = line.data() + line.size();
  passed.upTo = [&](size_t chars) { lines.ReleaseLineFront(i, chars); };
  const size_t count = ParseLine(line, fields, sep, &passed);
  NoteDateSeparatorsOf(ctx, fields, dateColumn);
  if (count > static_cast<size_t>(kMaxColumns)) TooManyColumns();
}

void ReleaseIfLong(UString& text) {
  if (text.capacity() <= kLongText) return;
  // Given back before it is freed: an allocator that keeps freed blocks in
  // its heap would keep the pages resident.
  ReleasePages(text.data(), text.capacity() * sizeof(char16_t));
  UString().swap(text);
}

bool HoldsDateMarks(UStringView line) {
  return FindEitherUnit16(line.data(), line.size(), u'/', u'-') != line.size();
}

bool DateHoldsMarks(UStringView field) { return HoldsDateMarks(field.substr(0, TDateHelper::DatePartLength(field))); }

bool DateHoldsMarks(std::string_view latin1) {
  const std::string_view date = latin1.substr(0, TDateHelper::DatePartLength(latin1));
  return date.find_first_of("/-") != std::string_view::npos;
}

void NoteDateSeparatorsIn(TParseContext& ctx, const std::vector<UString>& fields, size_t from, size_t to) {
  for (size_t k = from; k < to; ++k) {
    const UString& f = fields[k];
    if (!ctx.Dates.IsDotConsideredAsSeparator()) return;
    // A field longer than a date is searched for a mark before it is read
    // as a date, which costs more; the two tests have no side effects.
    const bool isLong = f.size() > TDateHelper::kLongestDateText;
    const bool marked = HoldsDateMarks(f);
    if (isLong && (!marked || !ctx.Dates.LooksLikeDate(f))) continue;
    if (marked && (isLong || ctx.Dates.LooksLikeDate(f)) && DateHoldsMarks(f)) ctx.Dates.ConsiderDotAsSeparator(false);
  }
}

void NoteDateSeparators(TParseContext& ctx, const std::vector<UString>& fields) {
  NoteDateSeparatorsIn(ctx, fields, 0, fields.size());
}

void NoteDateSeparatorsOf(TParseContext& ctx, const std::vector<UString>& fields, int dateColumn) {
  if (dateColumn == kEveryColumn)
    NoteDateSeparators(ctx, fields);
  else if (dateColumn >= 0 && static_cast<size_t>(dateColumn) < fields.size())
    NoteDateSeparatorsIn(ctx, fields, static_cast<size_t>(dateColumn), static_cast<size_t>(dateColumn) + 1);
}

size_t SplitLine(TParseContext& ctx, UStringView line, std::vector<UString>& fields, char16_t sep) {
  const size_t count = ParseCSVLine(line, fields, sep);
  NoteDateSeparators(ctx, fields);
  return count;
}

void SplitLineWithinLimit(TParseContext& ctx, UStringView line, std::vector<UString>& fields, char16_t sep) {
  if (SplitLine(ctx, line, fields, sep) > static_cast<size_t>(kMaxColumns)) TooManyColumns();
}

}  // namespace kestrow
