// Record repair: whole-line quoting undone, and records that a quoted field
// with line breaks split over several lines joined again, read with the
// field rules of FieldScan.h.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "parsing/CSVParser.h"
#include "parsing/FieldScan.h"
#include "parsing/LineSplit.h"
#include "platform/OrderedWork.h"

namespace kestrow {

namespace {

// Whether s, opening with a quote, is one quoted cell: its first field does
// not close before the last character.
template <typename Char>
bool IsOneQuotedCell(const Char* s, size_t n) {
  if (n == 0 || s[0] != u'"') return false;
  for (size_t i = FindUnitIn(s, n, 1, u'"'); i < n; i = FindUnitIn(s, n, i, u'"')) {
    if (i + 1 < n && s[i + 1] == u'"') {
      i += 2;
      continue;
    }
    return i + 1 == n;
  }
  return true;
}

// Whether s ends in three quotes.
template <typename Char>
bool EndsInThreeQuotes(const Char* s, size_t n) {
  return n >= 3 && s[n - 1] == u'"' && s[n - 2] == u'"' && s[n - 3] == u'"';
}

// Whether DeQuote changes s.
template <typename Char>
bool IsQuotedLine(const Char* s, size_t n) {
  return n >= 4 && s[0] == u'"' && EndsInThreeQuotes(s, n) && IsOneQuotedCell(s, n);
}

// Takes the quoting off a quoted line of n characters where it lies: its
// first and last characters go, and each pair of quotes between them (read
// from the front) becomes one, so that a run of quotes keeps half of them,
// rounded up. Gives the characters left, and whether they are one quoted
// cell still open, as a RecordScan would find them: they open with a quote,
// the run of quotes it starts is odd (the others of it pairs) and every
// later run is even, so that no quote closes. The text between runs moves
// a piece at a time.
template <typename Char>
size_t PeelInPlace(Char* s, size_t n, bool& oneCellOpen) {
  const size_t end = n - 1;
  size_t write = 0;
  oneCellOpen = n > 2 && s[1] == u'"';
  for (size_t read = 1; read < end;) {
    const size_t quote = FindUnitIn(s, end, read, u'"');
    std::memmove(s + write, s + read, (quote - read) * sizeof(Char));
    write += quote - read;
    if (quote == end) break;
    size_t after = quote;
    while (after < end && s[after] == u'"') ++after;
    const size_t kept = (after - quote + 1) / 2;
    oneCellOpen = oneCellOpen && kept % 2 == (write == 0 ? 1u : 0u);
    std::fill(s + write, s + write + kept, Char(u'"'));
    write += kept;
    read = after;
  }
  return write;
}

// A record broken over lines joins at most this many lines: a quote that
// does not close within them opened no field. Its length is bound only by
// what a line may hold.
constexpr size_t kMaxRecordLines = 50;

// Whether the n characters from s hold a quote, searched for a vector at a
// time.
template <typename Char>
bool HoldsQuote(const Char* s, size_t n) {
  return FindUnitIn(s, n, 0, u'"') != n;
}

// A line of the store where it lies: its bytes while it is 8-bit, its UTF-16
// otherwise, so that reading it widens nothing.
struct StoredText {
  StoredText(const TLines& lines, size_t i) : narrow(lines.IsNarrow(i)) {
    if (narrow) {
      bytes = lines.Latin1(i);
    } else {
      UString unused;  // a wide line is viewed where it lies
      wide = lines.View(i, unused);
    }
  }
  explicit StoredText(UStringView s) : narrow(false), wide(s) {}
  explicit StoredText(std::string_view s) : narrow(true), bytes(s) {}
  template <typename F>
  auto Visit(F&& f) const {
    return narrow ? f(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) : f(wide.data(), wide.size());
  }
  size_t size() const { return narrow ? bytes.size() : wide.size(); }
  char16_t front() const { return narrow ? static_cast<uint8_t>(bytes.front()) : wide.front(); }
  bool narrow;
  std::string_view bytes;
  UStringView wide;
};

// How a line reads when a quoted field is open as it starts, as every line
// after the first of a record starts (the blank that stands for the break
// is text inside the quotes, and quoting reopens in a field that opened
// with it). The answer depends on nothing before the line.
enum TInQuotes : uint8_t {
  kInQuotesUnread = 0,
  kStaysOpen = 1,    // never closes them (only doubled quotes)
  kClosesAtEnd = 2,  // closes them once, with its last character
  kOpenAtEnd = 3,    // closes them and leaves a field open again
  kClosed = 4,       // closes them otherwise
  kHowMask = 7,
  kThreeQuotesAtEnd = 8,
};

// The first line from firstQuoted on that may change: a quoted line, or
// one that leaves a quote open before a next line; lines.size() for none.
// Each line answers alone, so a long file is searched by several threads in
// runs of lines, and the first run holding such a line gives it.
size_t FirstLineThatMayChange(const TLines& lines, char16_t sep, size_t firstQuoted) {
  // A line is read where it lies, an 8-bit one a byte a character.
  auto mayChange = [&](size_t i) {
    return StoredText(lines, i).Visit([&](const auto* s, size_t size) {
      if (IsQuotedLine(s, size)) return true;
      if (i + 1 == lines.size() || !HoldsQuote(s, size)) return false;
      RecordScan scan(sep);
      scan.Feed(s, size);
      return scan.Quoted();
    });
  };
  constexpr size_t kRun = 16384;
  const size_t runs = (lines.size() - firstQuoted + kRun - 1) / kRun;
  std::vector<size_t> firstIn(runs, lines.size());
  std::atomic<size_t> earliest{runs};  // the first run known to hold one
  size_t firstChange = lines.size();
  RunOrdered(
      runs, ThreadsFor(lines.size() - firstQuoted, kRun), runs,
      [&](unsigned, size_t r) {
        // A run after one that holds such a line need not be read.
        if (earliest.load() < r) return;
        // An empty line changes nothing: a run of them is passed at once.
        const size_t end = std::min(lines.size(), firstQuoted + (r + 1) * kRun);
        for (size_t i = lines.NextHolding(firstQuoted + r * kRun, end); i < end; i = lines.NextHolding(i + 1, end))
          if (mayChange(i)) {
            firstIn[r] = i;
            KeepLowest(earliest, r);
            return;
          }
      },
      [&](size_t r) { firstChange = std::min(firstChange, firstIn[r]); });
  return firstChange;
}

// Writes the records of lines from firstChange on to new lines, the lines
// before it as they are.
class RecordJoiner {
 public:
  RecordJoiner(const TLines& lines, char16_t sep, size_t firstChange)
      : lines_(lines), sep_(sep), n_(lines.size()), firstChange_(firstChange) {
    // Records take the characters of their lines and a blank for each break
    // they join, so the room reserved is never outgrown (which would copy
    // every record written so far).
    out_.reserve(lines.Holding(0, n_), lines.Chars() + n_);
    for (size_t k = 0; k < firstChange;) {
      const size_t next = lines.NextHolding(k, firstChange);
      out_.PushEmpty(next - k);
      if (next < firstChange) Copy(StoredText(lines, next));
      k = next + 1;
    }
  }

  void Run() {
    size_t i = firstChange_;
    while (i < n_) {
      // An empty line is a record of its own, as a run of them is.
      if (lines_.Length(i) == 0) {
        const size_t next = lines_.NextHolding(i);
        out_.PushEmpty(next - i);
        i = next;
        continue;
      }
      i = Record(i);
    }
  }

  TLines out_;
  size_t read_ = 0;

 private:
  // Writes the record that starts at line i; answers the line after it.
  size_t Record(size_t i) {
    const StoredText line(lines_, i);
    // The line's own reading for its quoting, and its writing out.
    read_ += 2 * line.size();
    // A quoted line is written out with its quoting taken off there, where
    // the record it starts then grows.
    const bool quotedLine = line.Visit([](const auto* s, size_t size) { return IsQuotedLine(s, size); });
    if (quotedLine) {
      OpenWith(line);
      PeelOpenLine();
    }
    const StoredText first = quotedLine ? OpenText() : line;
    RecordScan scan(sep_);
    // Only a quote opens quoting: a line without one is a record of its own.
    first.Visit([&](const auto* s, size_t size) {
      if (HoldsQuote(s, size)) scan.Feed(s, size);
    });
    if (scan.Quoted() && i + 1 < n_) {
      const size_t after = Join(i, quotedLine, scan);
      if (after != 0) return after;
    }
    if (quotedLine)
      out_.EndLine();
    else
      Copy(line);
    return i + 1;
  }

  // Writes a stored line as it is held: an 8-bit one stays 8-bit.
  void Copy(const StoredText& line) {
    if (line.narrow)
      out_.PushNarrow(line.bytes);
    else
      out_.push_back(line.wide);
  }

  // Joins to line i (its record's head: the open line when headOpen, read
  // as scan) the lines that close its open quote and writes the record;
  // answers the line after it, or 0 when the quote does not close within
  // the bounds (the lines then stay apart, and the open line is as it was).
  size_t Join(size_t i, bool headOpen, const RecordScan& scan) {
    // The record read so far is the head and the lines from `from` up to j.
    // While it is one quoted cell still open, a line that ends in three
    // quotes and closes nothing before its end makes it a whole-line
    // quoting: the lines join the open line, the quoting comes off there,
    // and what is left is read again from its start. That record is then a
    // quoted line: it opens with a quote, ends in three, and no quote
    // closes before its last character.
    const bool openAtStart = headOpen;
    bool peeled = false;
    size_t from = i + 1;
    bool oneCell = (headOpen ? OpenText() : StoredText(lines_, i)).front() == u'"' && scan.closes == 0;
    bool open = true;
    size_t j = i + 1;
    while (open && j < n_ && j - i < kMaxRecordLines) {
      const uint8_t how = ReadInQuotes(j);
      const uint8_t closing = how & kHowMask;
      ++j;
      if (oneCell && (how & kThreeQuotesAtEnd) && (closing == kStaysOpen || closing == kClosesAtEnd)) {
        if (!headOpen) OpenWith(StoredText(lines_, i));
        headOpen = peeled = true;
        AppendLines(from, j);
        const size_t whole = out_.OpenLineLength();
        oneCell = PeelOpenLine();
        read_ += whole;
        from = j;
        // What is left is read again only once it is no longer one open
        // cell, which it then never is again: a record peeled many times
        // is read whole twice, not once a peel.
        open = oneCell;
        if (!oneCell) {
          RecordScan again(sep_);
          const StoredText unquoted = OpenText();
          read_ += unquoted.size();
          unquoted.Visit([&](const auto* s, size_t size) { again.Feed(s, size); });
          open = again.Quoted();
        }
        continue;
      }
      oneCell = oneCell && closing == kStaysOpen;
      open = closing == kStaysOpen || closing == kOpenAtEnd;
    }
    // A record still open at the end of the file keeps what it joined; one
    // that outgrows the bounds was no record, and its lines stay apart.
    if (open && j != n_) {
      if (peeled) {
        // The open line is made again as it was: line i, unquoted.
        out_.DropOpenLine();
        if (openAtStart) {
          OpenWith(StoredText(lines_, i));
          PeelOpenLine();
        }
      }
      return 0;
    }
    WriteRecord(headOpen, i, from, j);
    return j;
  }

  // Line j read inside quotes once, however many records look ahead over
  // it: a record's look ahead then costs a step a line, whatever the lines'
  // lengths.
  uint8_t ReadInQuotes(size_t j) {
    ReadLine& read = inQuotes_[j % kReadLines];
    if (read.line != j) read = {j, kInQuotesUnread};
    uint8_t& how = read.how;
    if (how != kInQuotesUnread) return how;
    RecordScan scan(sep_);
    scan.StartInsideQuotes();
    const StoredText line(lines_, j);
    read_ += line.size();
    line.Visit([&](const auto* s, size_t size) {
      scan.Feed(s, size);
      how = scan.closes == 0                        ? kStaysOpen
            : scan.closes == 1 && scan.closedLast ? kClosesAtEnd
            : scan.Quoted()                        ? kOpenAtEnd
                                                   : kClosed;
      if (EndsInThreeQuotes(s, size)) how |= kThreeQuotesAtEnd;
    });
    return how;
  }

  // The record's line in out_, opened with the text of line.
  void OpenWith(const StoredText& line) {
    if (line.narrow)
      out_.AppendToLine(line.bytes);
    else
      out_.AppendToLine(line.wide.data(), line.wide.size());
  }

  // The open line where it lies (until out_ next changes).
  StoredText OpenText() {
    if (out_.OpenLineWide()) return StoredText(UStringView(out_.OpenLineUnits(), out_.OpenLineLength()));
    return StoredText(std::string_view(out_.OpenLineBytes(), out_.OpenLineLength()));
  }

  // Takes the quoting off the open line, a quoted line, where it lies;
  // answers whether what is left is one quoted cell still open.
  bool PeelOpenLine() {
    const size_t length = out_.OpenLineLength();
    bool oneCellOpen = false;
    out_.CutOpenLine(out_.OpenLineWide() ? PeelInPlace(out_.OpenLineUnits(), length, oneCellOpen)
                                         : PeelInPlace(out_.OpenLineBytes(), length, oneCellOpen));
    return oneCellOpen;
  }

  // Appends lines [from, to) to the open line, a blank before each.
  void AppendLines(size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      out_.AppendToLine(std::string_view(" ", 1));
      OpenWith(StoredText(lines_, k));
    }
  }

  // Writes the record of its head (the open line when headOpen, else line
  // i) and lines [from, to) once, a byte a character while all its text is
  // 8-bit.
  void WriteRecord(bool headOpen, size_t i, size_t from, size_t to) {
    size_t chars = headOpen ? out_.OpenLineLength() : lines_.Length(i);
    for (size_t k = from; k < to; ++k) chars += 1 + lines_.Length(k);
    read_ += chars;
    if (!headOpen) OpenWith(StoredText(lines_, i));
    AppendLines(from, to);
    out_.EndLine();
  }

  const TLines& lines_;
  char16_t sep_;
  size_t n_;
  size_t firstChange_;
  // How the lines a record may look ahead over read inside quotes: records
  // start in order, and each looks ahead over fewer lines than these, so a
  // line's reading stays here while a record may look over it.
  struct ReadLine {
    size_t line = SIZE_MAX;
    uint8_t how = kInQuotesUnread;
  };
  static constexpr size_t kReadLines = 64;
  static_assert(kReadLines > kMaxRecordLines);
  ReadLine inQuotes_[kReadLines];
};

}  // namespace

namespace {

// The fields of line i (0 for an empty one, or one whose fields cannot be
// counted without making them): its separators outside quotes, and one.
// open: whether it leaves a quote open, which the quoted repair did not
// close.
size_t FieldsOf(const TLines& lines, size_t i, char16_t sep, bool& open) {
  const StoredText line(lines, i);
  open = false;
  if (line.size() == 0) return 0;
  const bool quoted = line.Visit([](const auto* s, size_t n) { return HoldsQuote(s, n); });
  if (!quoted)
    return line.Visit([&](const auto* s, size_t n) {
      size_t count = 1;
      for (size_t at = FindUnitIn(s, n, 0, sep); at < n; at = FindUnitIn(s, n, at + 1, sep)) ++count;
      return count;
    });
  // One reading of the line gives its fields and its quoting.
  size_t count = 0;
  const bool counted = line.narrow ? CountFieldsWithoutMaking(line.bytes, sep, count, &open)
                                   : CountFieldsWithoutMaking(line.wide, sep, count, &open);
  return counted && !open ? count : 0;
}

// Whether the first character of line i that is no blank or quote is a
// digit.
bool StartsWithDigit(const TLines& lines, size_t i) {
  return StoredText(lines, i).Visit([](const auto* s, size_t n) {
    for (size_t k = 0; k < n; ++k)
      if (!IsBlankInLine(Unit(s[k])) && Unit(s[k]) != u'"') return Unit(s[k]) >= u'0' && Unit(s[k]) <= u'9';
    return false;
  });
}

}  // namespace

void RejoinUnquotedBreaks(TLines& lines, char16_t sep) {
  const size_t n = lines.size();
  if (n < 3) return;
  // Each line's fields, and whether it leaves a quote open: lines that do
  // are the quoted repair's and join no record here; quotes that close on
  // their line are fields like others. A count past any record's (more than
  // kMaxColumns) is kept as the most the bits hold, which every test below
  // reads alike.
  struct LineFields {
    uint32_t fields : 31;
    uint32_t open : 1;
  };
  constexpr size_t kMostFields = (size_t{1} << 31) - 1;
  // Each line is counted alone, so a long file is counted by several
  // threads in runs of lines, each with its own tally of the counts, added
  // up in order. Each thread also fills its own lines' entries: the memory
  // is first written where it is counted, not beforehand by one thread.
  const std::unique_ptr<LineFields[]> line(new LineFields[n]);
  constexpr size_t kRun = 16384;
  const size_t runs = (n + kRun - 1) / kRun;
  std::vector<std::vector<size_t>> runCounts(runs);
  std::vector<size_t> counts;
  RunOrdered(
      runs, ThreadsFor(n, kRun), runs,
      [&](unsigned, size_t r) {
        std::vector<size_t>& tally = runCounts[r];
        const size_t end = std::min(n, (r + 1) * kRun);
        std::fill(line.get() + r * kRun, line.get() + end, LineFields{0, 0});
        for (size_t i = lines.NextHolding(r * kRun, end); i < end; i = lines.NextHolding(i + 1, end)) {
          bool open = false;
          const size_t f = std::min(FieldsOf(lines, i, sep, open), kMostFields);
          line[i] = LineFields{static_cast<uint32_t>(f), open ? 1u : 0u};
          if (f >= tally.size() && f <= static_cast<size_t>(kMaxColumns)) tally.resize(f + 1, 0);
          if (f < tally.size()) ++tally[f];
        }
      },
      [&](size_t r) {
        const std::vector<size_t>& tally = runCounts[r];
        if (tally.size() > counts.size()) counts.resize(tally.size(), 0);
        for (size_t k = 0; k < tally.size(); ++k) counts[k] += tally[k];
        std::vector<size_t>().swap(runCounts[r]);
      });
  auto fields = [&](size_t i) -> size_t { return line[i].fields; };
  auto quoted = [&](size_t i) { return line[i].open != 0; };
  // The records' field count: the most common one of lines of several
  // fields, held by at least half of them. A break splits a record of three
  // fields or more into lines of fewer.
  if (counts.size() < 4) return;
  size_t full = 0, several = 0;
  for (size_t k = 2; k < counts.size(); ++k) {
    several += counts[k];
    if (counts[k] > counts[full]) full = k;
  }
  if (full < 3 || 2 * counts[full] < several) return;
  // Lines i..j-1 are one record when they follow a whole record, each has
  // fewer fields than a record and together, the break in a field between
  // each two, as many; the line after the break does not start as the
  // record did (with a digit where the record's first line has one, or
  // without), so a short record (trailing empty fields left off) followed
  // by another is not joined.
  auto recordEnd = [&](size_t i) -> size_t {
    if (fields(i) < 2 || fields(i) >= full || quoted(i)) return i + 1;
    const bool digit = StartsWithDigit(lines, i);
    size_t total = fields(i), j = i + 1;
    while (total < full && j < n && j - i < kMaxRecordLines && fields(j) >= 1 && fields(j) < full && !quoted(j) &&
           StartsWithDigit(lines, j) != digit) {
      total += fields(j) - 1;
      ++j;
    }
    return total == full ? j : i + 1;
  };
  // Nothing changes without a broken record.
  size_t firstBroken = n;
  for (size_t i = 0; i < n && firstBroken == n; ++i)
    if (recordEnd(i) > i + 1) firstBroken = i;
  if (firstBroken == n) return;
  TLines out;
  out.reserve(lines.Holding(0, n), lines.Chars() + n);
  auto append = [&](size_t k) {
    const StoredText line(lines, k);
    if (line.narrow)
      out.AppendToLine(line.bytes);
    else
      out.AppendToLine(line.wide.data(), line.wide.size());
  };
  for (size_t i = 0; i < n;) {
    const size_t end = i < firstBroken ? i + 1 : recordEnd(i);
    if (lines.Length(i) == 0) {
      out.PushEmpty(1);
      i = end;
      continue;
    }
    append(i);
    for (size_t k = i + 1; k < end; ++k) {
      // The break becomes a blank, as in a quoted field's record.
      out.AppendToLine(std::string_view(" ", 1));
      append(k);
    }
    out.EndLine();
    i = end;
  }
  lines = std::move(out);
}

UString DeQuote(UStringView s) {
  UString out(s);
  bool oneCellOpen = false;
  if (IsQuotedLine(s.data(), s.size())) out.resize(PeelInPlace(out.data(), out.size(), oneCellOpen));
  return out;
}

bool TakeAnotherLine(UStringView s, char16_t sep) {
  RecordScan scan(sep);
  scan.Feed(s);
  return scan.Quoted();
}

void NormalizeLines(TLines& lines, char16_t sep, size_t* charsRead) {
  NormalizeQuotedLines(lines, sep, charsRead);
  RejoinUnquotedBreaks(lines, sep);
}

void NormalizeQuotedLines(TLines& lines, char16_t sep, size_t* charsRead) {
  if (charsRead) *charsRead = 0;
  // Each record start reads its own line and at most kMaxRecordLines
  // following ones, so a stray quote costs a bounded look ahead, not a pass
  // over the rest of the file.
  // Only a quote opens quoting or quotes a whole line: without one in any
  // line, every line is a record of its own and the lines stay as they are.
  const size_t firstQuoted = lines.FindHolding(0, u'"');
  if (firstQuoted == lines.size()) return;
  // Nor does a line change that is no quoted line and leaves no quote open
  // before a next line: up to the first line that may change, every line is
  // a record of its own, and when none may, the lines stay as they are.
  const size_t firstChange = FirstLineThatMayChange(lines, sep, firstQuoted);
  if (firstChange == lines.size()) return;
  // The records are moved down over the lines they absorbed, so the lines
  // are neither copied nor held twice.
  RecordJoiner joiner(lines, sep, firstChange);
  joiner.Run();
  lines = std::move(joiner.out_);
  if (charsRead) *charsRead = joiner.read_;
}

void TrimStrings(TLines& lines) {
  size_t n = lines.NextHolding(0);
  while (n < lines.size() && lines.IsBlank(n)) n = lines.NextHolding(n + 1);
  lines.EraseFront(n);
}

}  // namespace kestrow
