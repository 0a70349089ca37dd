// The body and the header: the line the body starts at, whether the line
// before it is a header, and the header's names.
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "model/TextHelpers.h"
#include "parsing/AmountHelper.h"
#include "parsing/CSVParser.h"
#include "parsing/DateHelper.h"
#include "parsing/LayoutSteps.h"
#include "parsing/LineSplit.h"
#include "parsing/MatchHelper.h"
#include "parsing/SummaryLines.h"
#include "parsing/Vocabulary.h"
#include "platform/KeyedHash.h"

namespace kestrow {

bool AllBlank(const std::vector<UString>& fields) {
  for (const UString& f : fields)
    if (!IsBlankText(f)) return false;
  return true;
}

namespace {

UString ColumnName(size_t index) { return u"Field" + IntToStr(static_cast<int64_t>(index) + 1); }

}  // namespace

void ParseTypes(TParseContext& ctx, const std::vector<UString>& fields, UStringView emptyMark,
                UString& signature) {
  signature.clear();
  const char16_t dec = ctx.Settings().DecimalSeparator;
  const UString format = ctx.Dates.GetCurrentDateFormat();
  for (const UString& raw : fields) {
    const UStringView f = TrimToView(raw);
    if (f.empty()) {
      signature += emptyMark;
      continue;
    }
    TDate d = 0;
    if (ctx.Dates.ConvertDate(f, d, format, 0)) {
      signature += u'D';
      continue;
    }
    double v = 0;
    if (ctx.Amounts.TryConvertAmount(f, v, true)) {
      bool fraction = v != std::trunc(v) || f.find(u'.') != UStringView::npos ||
                      (dec != u'.' && f.find(dec) != UStringView::npos);
      signature += fraction ? u'F' : u'N';
      continue;
    }
    signature += u'S';
  }
}

namespace {

// A field that begins and ends as data does ("12.50", "(3.00)", "14.03.2024
// - 31.03.2024"): no header holds one.
bool WrittenAsData(const UString& f) {
  if (f.empty()) return false;
  const char16_t first = UpCase(f.front()), last = f.back();
  return (first == u'(' || first == u'-' || IsAsciiDigit(first)) &&
         (last == u'(' || last == u')' || last == u'-' || IsAsciiDigit(last));
}

// What a line holds, as the shape of the rows tells a header from a row.
struct LineShape {
  size_t at = 0;
  size_t fields = 0;
  // The first field holding a date; -1 for none.
  int dateAt = -1;
  // The columns holding a date, of the first 64: a time written "10.21"
  // reads as a day and month, so the first date of two rows may differ.
  uint64_t dateColumns = 0;
  // Whether a field holds a date or an amount (also after a colon), and
  // the other fields that are not empty and those holding a header word.
  bool data = false;
  bool amount = false;
  size_t words = 0;
  // Whether a field is written as data (WrittenAsData): the line is then
  // no header, whatever else it holds.
  bool dataWritten = false;
  // The fields up to the last one not empty: a workbook's line is as wide
  // as its sheet, a line of account details fills its first cells only.
  size_t used = 0;
  // The columns holding an amount, of the first 64, and those holding a
  // date of digits alone, which may be a whole amount ("170450").
  uint64_t amountColumns = 0;
  uint64_t digitDateColumns = 0;
  int score = 0;
  // Whether the line and other hold a date in one column.
  bool DatedAlike(const LineShape& other) const {
    return dateAt >= 0 && ((dateColumns & other.dateColumns) != 0 || (dateAt >= 64 && dateAt == other.dateAt));
  }
  // Whether the line may be a header: words in two fields or more, and no
  // date or amount.
  bool Header() const { return !data && words >= 2; }
  // Whether it may be the header of rows that fill rowsUsed cells: a line
  // that leaves its last cells empty fills as many as they do. A line of
  // account details as wide as the rows ("Account:,xxxx-1234,") fills its
  // first cells only.
  bool HeaderOf(size_t rowsUsed) const { return Header() && (used == fields || used >= rowsUsed); }
};

// The shape of line i split into fields, those listed in unmade left
// unmade: a long field is words, neither a date nor an amount, and is not
// read.
LineShape ShapeOf(TParseContext& ctx, size_t i, const std::vector<UString>& fields,
                  const std::vector<size_t>& unmade) {
  static const TWordMatcher headerWords(vocabulary::kHeaderWords, false, false);
  LineShape shape;
  shape.at = i;
  shape.fields = fields.size();
  // A line wider than any statement is neither a header nor a row.
  if (fields.size() > static_cast<size_t>(kMaxColumns)) {
    shape.data = true;
    return shape;
  }
  for (size_t k = 0; k < fields.size(); ++k) {
    if (fields[k].size() > kLongText || std::binary_search(unmade.begin(), unmade.end(), k)) {
      ++shape.words;
      shape.used = k + 1;
      continue;
    }
    const UStringView f = TrimToView(fields[k]);
    if (f.empty()) continue;
    shape.used = k + 1;
    shape.dataWritten = shape.dataWritten || WrittenAsData(fields[k]);
    const size_t colon = f.find(u':');
    const UStringView after = colon == UStringView::npos ? UStringView() : TrimToView(f.substr(colon + 1));
    // Read without teaching the date reader: the rows are read once more.
    if (ctx.Dates.LooksLikeDate(f)) {
      if (shape.dateAt < 0) shape.dateAt = static_cast<int>(k);
      if (k < 64) shape.dateColumns |= uint64_t{1} << k;
      if (k < 64 && std::all_of(f.begin(), f.end(), IsAsciiDigit)) shape.digitDateColumns |= uint64_t{1} << k;
      shape.data = true;
    } else if (ctx.Amounts.isThisAmount(f)) {
      shape.amount = true;
      if (k < 64) shape.amountColumns |= uint64_t{1} << k;
      shape.data = true;
    } else if (!after.empty() && (ctx.Dates.LooksLikeDate(after) || ctx.Amounts.isThisAmount(after))) {
      shape.data = true;
    } else {
      ++shape.words;
      if (headerWords.Match(f)) ++shape.score;
    }
  }
  return shape;
}

// Where the rows begin by their shape, read line by line as the body
// detection splits them: the first two lines in a row that hold a date in
// one column and as many fields, one of them an amount. The line before
// them is their header when it holds words only, and so is the last line of
// words only as wide as they are above undated lines of their width (an
// opening balance below the header). Without a header, the rows begin at
// the lines right above them that are rows too (as wide, an amount where
// theirs are: an opening balance, a pending row), and lines before those
// whose filled cells are all fewer than the rows' (an account's number, a
// bank code) are no rows; the rows' amounts are those of a few rows read
// below the first two (a pending row holds its debit where the first two
// rows, both credits, hold none). Past those no line is read for its
// shape, until a line below them is taken for the header and the rows are
// looked for below it anew.
class RowsByShape {
 public:
  // Whether the next line's shape is still wanted.
  bool Wanted() const { return !found_ || !settled_; }
  void Add(const LineShape& here) {
    // A line of blanks is no line of the shape.
    if ((found_ && settled_) || (!here.data && here.words == 0)) return;
    if (found_) {
      // The rows below the first two tell more of the columns they hold
      // amounts in: the other side of a pair.
      if (here.fields == rows_.fields && here.dateAt >= 0) amounts_ |= here.amountColumns;
      if (++rowsRead_ == kRowsRead) Settle();
      return;
    }
    if (!lines_.empty() && lines_.back().DatedAlike(here) && (lines_.back().amount || here.amount) &&
        here.fields == lines_.back().fields) {
      found_ = true;
      rows_ = lines_.back();
      const std::optional<LineShape> beforeLast =
          lines_.size() > 1 ? std::optional<LineShape>(lines_[lines_.size() - 2]) : std::nullopt;
      if (beforeLast && beforeLast->Header())
        header_ = beforeLast;
      else if (wordsAbove_ && wordsAbove_->fields == rows_.fields)
        header_ = wordsAbove_;
      else
        header_ = beforeLast;
      amounts_ = rows_.amountColumns | here.amountColumns;
      rowsUsed_ = std::max(rows_.used, here.used);
      return;
    }
    // A dated line above the rows, or one of another width, parts them
    // from a line of words above it.
    if (wordsAbove_ && !lines_.empty() && lines_.back().at > wordsAbove_->at &&
        (lines_.back().dateAt >= 0 || lines_.back().fields != wordsAbove_->fields))
      wordsAbove_.reset();
    // Rows are looked for among the latest lines only: the older ones
    // count all together, so that a file of lines without rows costs no
    // memory for each.
    if (lines_.size() == 2 * kKeptLines) {
      for (size_t i = 0; i < kKeptLines; ++i) Fold(lines_[i]);
      lines_.erase(lines_.begin(), lines_.begin() + kKeptLines);
    }
    lines_.push_back(here);
    if (here.Header()) wordsAbove_ = here;
  }
  // Decides where the rows begin once they are found, from the lines
  // above them and the amounts of the rows read.
  void Settle() {
    if (!found_ || settled_) return;
    settled_ = true;
    size_t first = lines_.size() - 1;
    while (first > 0 && RowLike(lines_[first - 1], amounts_)) --first;
    firstRow_ = lines_[first].at;
    for (size_t i = 0; i < first; ++i) Fold(lines_[i]);
    narrowBefore_ = widest_ < rows_.fields || (filled_ < rowsUsed_ && (amountColumns_ & amounts_) == 0);
    std::vector<LineShape>().swap(lines_);
  }
  // A line was taken for the header: the rows are looked for below it.
  void Restart() { *this = RowsByShape(); }
  bool Found() const { return found_; }
  const std::optional<LineShape>& Header() const { return header_; }
  // Whether Header() may name the rows' cells (see LineShape::HeaderOf).
  bool HeaderFillsRows() const { return header_ && header_->HeaderOf(rowsUsed_); }
  const LineShape& Rows() const { return rows_; }
  // The line the rows begin at when no header is above them: the first
  // of the lines of the rows right above the two found, or the first of them.
  size_t FirstRow() const { return firstRow_; }
  bool NarrowBefore() const { return narrowBefore_; }

 private:
  // Whether a line above the rows is one of them: as wide, not a header,
  // with an amount in a column where the rows hold theirs.
  bool RowLike(const LineShape& line, uint64_t amounts) const {
    return line.fields == rows_.fields && !line.Header() &&
           ((line.amountColumns | line.digitDateColumns) & amounts) != 0;
  }
  static constexpr size_t kKeptLines = 512;
  // The lines read below the first two rows for their amounts.
  static constexpr size_t kRowsRead = 16;
  // What the lines before the rows hold, all together.
  void Fold(const LineShape& line) {
    widest_ = std::max(widest_, line.fields);
    filled_ = std::max(filled_, line.used);
    amountColumns_ |= line.amountColumns;
  }
  // The latest lines read, blanks left out.
  std::vector<LineShape> lines_;
  size_t widest_ = 0, filled_ = 0;
  uint64_t amountColumns_ = 0;
  std::optional<LineShape> header_, wordsAbove_;
  LineShape rows_;
  size_t firstRow_ = 0, rowsUsed_ = 0, rowsRead_ = 0;
  uint64_t amounts_ = 0;
  bool found_ = false, settled_ = false, narrowBefore_ = true;
};

}  // namespace

int DetectBodyKeeping(TParseContext& ctx, const TLines& lines, char16_t sep, std::vector<UString>* kept,
                      size_t& keptOf) {
  keptOf = lines.size();
  if (ctx.NoBodyDetection) return 0;
  auto dropKept = [&] {
    keptOf = lines.size();
    std::vector<UString>().swap(*kept);
  };
  static const TWordMatcher headerWords(vocabulary::kHeaderWords, false, false);
  int best = 0;
  int bestScore = 0;
  bool typeCheck = true;
  std::vector<UString> fields, previous;
  // The rows by their shape, below the best line scored so far.
  RowsByShape shape;
  // The line whose fields `fields` holds.
  size_t fieldsOf = lines.size();
  UString scratch;
  // The fields of line fieldsOf left unmade, ascending.
  std::vector<size_t> unmade;
  auto isUnmade = [&](size_t k) { return std::binary_search(unmade.begin(), unmade.end(), k); };
  // Makes them, splitting the line again (its dates are noted already).
  auto makeAll = [&] {
    if (unmade.empty()) return;
    ParseCSVLine(lines.View(fieldsOf, scratch), fields, sep);
    unmade.clear();
  };
  for (size_t idx = 0; idx < lines.size(); ++idx) {
    // Past the type check a line of blanks only (not long enough to drop
    // the kept fields) is passed as the steps below pass it: no word
    // matches it and every field it splits into is blank. A run of empty
    // lines is passed at once.
    if (!typeCheck && lines.IsBlank(idx, kLongText)) {
      if (lines.Length(idx) == 0) idx = lines.NextHolding(idx) - 1;
      continue;
    }
    // Kept fields stay beside a long line only as the line before's fields
    // would.
    if (keptOf < lines.size() && !(typeCheck && keptOf + 1 == idx) &&
        (lines.Length(idx) > kLongText || (idx > 0 && typeCheck && lines.Length(idx - 1) > kLongText)))
      dropKept();
    // An 8-bit line is read where it lies.
    if (lines.IsNarrow(idx) ? StartsAsSummaryLine(lines.Latin1(idx)) : StartsAsSummaryLine(lines.View(idx, scratch)))
      continue;
    // The line before is split again only when it was not split just
    // now: its fields then hold no copy of a long cell beside this line's.
    // A split notes only what its fields say about dates, which a second
    // split would note alike. Kept fields are read where they are.
    const std::vector<UString>* before = &previous;
    if (idx > 0 && typeCheck) {
      if (fieldsOf == idx - 1)
        previous.swap(fields);
      else if (keptOf == idx - 1)
        before = kept;
      else
        SplitStoredLine(ctx, lines, idx - 1, previous, sep, scratch, kEveryColumn);
    }
    // Past the type check a long wide line's long fields are made only when
    // read: the scoring below mostly stops at a date or amount before them,
    // and the line and such a field would stand whole together. A field
    // left unmade is made, with the rest of the line, where it is read; the
    // fields before it are the same either way.
    unmade.clear();
    if (!typeCheck && !lines.IsNarrow(idx) && lines.Length(idx) > kLongText) {
      fieldsOf = idx;
      SplitLeavingLongFields(lines.View(idx, scratch), fields, sep, unmade);
      const size_t firstUnmade = unmade.empty() ? fields.size() : unmade.front();
      NoteDateSeparatorsIn(ctx, fields, 0, firstUnmade);
      if (firstUnmade < fields.size() && ctx.Dates.IsDotConsideredAsSeparator()) {
        makeAll();
        NoteDateSeparatorsIn(ctx, fields, firstUnmade, fields.size());
      }
    } else {
      SplitStoredLine(ctx, lines, idx, fields, sep, scratch, kEveryColumn);
    }
    fieldsOf = idx;
    if (shape.Wanted()) shape.Add(ShapeOf(ctx, idx, fields, unmade));
    if (idx > 0 && typeCheck) {
      UString typesBefore, here;
      ParseTypes(ctx, *before, u"E", typesBefore);
      ParseTypes(ctx, fields, u"E", here);
      typeCheck = fields.empty() && before->empty();
      // Read no more: a long cell's memory goes now.
      if (!typeCheck) previous = {};
      if ((StartsStr(u"ND", typesBefore) || StartsStr(u"SD", typesBefore)) && StartsStr(u"D", here)) {
        best = static_cast<int>(idx);
        if (kept) dropKept();
        continue;
      }
    }
    if (!unmade.empty() && AllBlank(fields)) makeAll();
    if (AllBlank(fields)) continue;
    // A line wider than any statement can be no header; scoring its cells
    // one by one would only cost time.
    if (fields.size() > static_cast<size_t>(kMaxColumns)) continue;
    int score = 0;
    for (size_t k = 0; k < fields.size(); ++k) {
      if (isUnmade(k)) makeAll();
      const UString& f = fields[k];
      if (f.empty()) continue;
      if (ctx.Dates.IsDate(f) || ctx.Amounts.isThisAmount(f)) {
        score = -1000;
        break;
      }
      const size_t colon = f.find(u':');
      if (colon != UString::npos) {
        const UStringView after = TrimToView(UStringView(f).substr(colon + 1));
        if (ctx.Dates.IsDate(after) || ctx.Amounts.isThisAmount(after)) {
          score = -1000;
          break;
        }
      }
      if (headerWords.Match(f)) ++score;
    }
    if (score > 2 && score > bestScore) {
      best = static_cast<int>(idx);
      bestScore = score;
      shape.Restart();
      if (kept) {
        // The fields move to kept; the ones kept before go now.
        kept->swap(fields);
        fields.clear();
        keptOf = idx;
        fieldsOf = lines.size();
      }
    }
    if (idx > 1000) break;
  }
  // The rows' shape finds a header the words did not (its names in no
  // list), or the real header below a table of account lines whose names
  // scored: lines before the header are no rows. Where the shape shows no
  // rows, or rows right below the line found, the words stand.
  shape.Settle();
  const std::optional<LineShape>& header = shape.Header();
  const LineShape& rows = shape.Rows();
  const bool narrowBefore = shape.NarrowBefore();
  if ((bestScore > 0 || best == 0) && shape.Found()) {
    int shaped = best;
    if (bestScore == 0) {
      // A line of words that fills fewer cells than the rows, holding a
      // header word ("Account:,xxxx-1234,"), would pass for a header and
      // give its word's role to a column it does not name: account
      // details, the body starts below it.
      const bool details = header && !shape.HeaderFillsRows() && header->score >= 1 && !header->dataWritten;
      if (header && header->Header() && header->at > 0)
        shaped = static_cast<int>(header->at) + (details ? 1 : 0);
      else if (!(header && header->Header()) && shape.FirstRow() > 0 && narrowBefore)
        shaped = static_cast<int>(shape.FirstRow());
    } else if (header && header->Header() && header->score >= 1 && header->fields == rows.fields) {
      // Below the header the words found stand rows of another table first.
      shaped = static_cast<int>(header->at);
    }
    if (shaped != best) {
      best = shaped;
      if (kept) dropKept();
    }
  }
  return best;
}

int DetectBody(TParseContext& ctx, const TLines& lines, char16_t sep) {
  size_t keptOf = 0;
  return DetectBodyKeeping(ctx, lines, sep, nullptr, keptOf);
}

bool WithHeader(TParseContext& ctx, const TLines& lines, char16_t sep, int startLine, std::vector<UString>& fields,
                bool& split, bool alreadySplit) {
  split = false;
  if (startLine < 1 || lines.size() < static_cast<size_t>(startLine)) return false;
  const size_t at = static_cast<size_t>(startLine - 1);
  // A line of separators and blanks only is no header.
  UString scratch;
  bool empty = true;
  if (lines.IsNarrow(at)) {
    for (const char c : lines.Latin1(at)) {
      const auto b = static_cast<uint8_t>(c);
      if (b != sep && b > ' ') {
        empty = false;
        break;
      }
    }
  } else {
    for (const char16_t c : lines.View(at, scratch)) {
      if (c != sep && c > u' ') {
        empty = false;
        break;
      }
    }
  }
  if (empty) return false;
  // Fields split before (by the body detection, with this separator and
  // context) noted then what they say about dates, as a split now would.
  if (!alreadySplit) SplitStoredLine(ctx, lines, at, fields, sep, scratch, kEveryColumn);
  split = true;
  // An amount with its currency ("151,13 EUR", "- 42,45 Kč", "¥4920") is
  // data too, whatever the first cell holds: a pending row's status, or
  // nothing (a row not dated yet, a balance brought forward, which the
  // summary lines read by their words).
  for (const UString& f : fields) {
    if (f.empty()) continue;
    if (WrittenAsData(f)) return false;
    if (ctx.Amounts.isThisAmount(TrimToView(f))) return false;
  }
  return true;
}

bool isWithHeader(TParseContext& ctx, const TLines& lines, char16_t sep, int startLine) {
  std::vector<UString> fields;
  bool split = false;
  return WithHeader(ctx, lines, sep, startLine, fields, split);
}

void NumberRepeatedNames(std::vector<UString>& names, THeaderNameWork* work) {
  // Names are looked up by the hash of their upper-cased form so that wide
  // lines stay fast, and compared upper-cased a piece at a time, so that a
  // long name is not copied for it. The hash is keyed: the names are the
  // file's, which must not be able to aim them at one bucket.
  struct Seen {
    size_t first;                 // the first name of this form, as it stays
    std::vector<size_t> indexes;  // every name of this form, ascending
  };
  std::unordered_map<uint64_t, std::vector<Seen>> seen;
  // Names of one upper-cased form have one length, so the first long name
  // of a length is kept by its length alone, unread: a long name alone in
  // its length is never read whole. The second name of a length has both
  // hashed, and from then on the length's names go by their hash (an empty
  // entry) like short ones, so that many long names of one length are not
  // each set against every earlier one.
  TNumberMap<size_t, std::optional<Seen>> longByLength;
  THeaderNameWork count;
  auto hashOf = [&](UStringView key) {
    count.charactersRead += key.size();
    return UpperCaseHash(key);
  };
  // The names of key's form, or none; hash receives key's hash, or none for
  // a long name that is the first of its length.
  auto find = [&](UStringView key, std::optional<uint64_t>& hash) -> Seen* {
    ++count.lookups;
    hash.reset();
    if (key.size() > kHeldNameLength) {
      const auto lone = longByLength.find(key.size());
      if (lone == longByLength.end()) return nullptr;
      if (lone->second) {
        Seen& first = *lone->second;
        seen[hashOf(TrimToView(names[first.first]))].push_back(std::move(first));
        lone->second.reset();
      }
    }
    hash = hashOf(key);
    const auto it = seen.find(*hash);
    if (it == seen.end()) return nullptr;
    for (Seen& s : it->second) {
      ++count.setAgainst;
      const UStringView name = TrimToView(names[s.first]);
      if (name.size() == key.size()) count.charactersRead += key.size();
      if (SameUpperCase(name, key)) return &s;
    }
    return nullptr;
  };
  // Each form of a name is hashed once, and found once more only when it
  // changes.
  for (size_t j = 0; j < names.size(); ++j) {
    size_t cursor = 0;
    UStringView key = TrimToView(names[j]);
    std::optional<uint64_t> hash;
    Seen* same = find(key, hash);
    while (same) {
      auto pos = std::lower_bound(same->indexes.begin(), same->indexes.end(), cursor);
      if (pos == same->indexes.end()) break;
      cursor = *pos + 1;
      // Made anew at its length: appending to a name that fills its room
      // would double the room, and a header of long names with it.
      const UString number = IntToStr(static_cast<int64_t>(j));
      UString renamed;
      renamed.reserve(names[j].size() + number.size());
      renamed.append(names[j]).append(number);
      names[j].swap(renamed);
      key = TrimToView(names[j]);
      same = find(key, hash);
    }
    if (same)
      same->indexes.push_back(j);
    else if (hash)
      seen[*hash].push_back({j, {j}});
    else
      longByLength.emplace(key.size(), Seen{j, {j}});
  }
  if (work) *work = count;
}

void MakeHeader(TParseContext& ctx, const TLines& lines, std::vector<UString>& header, const TCSVConfig& c,
                std::vector<UString>* headerLine) {
  header.clear();
  if (c.StartLine > 0 && lines.size() < static_cast<size_t>(c.StartLine)) return;
  UString scratch;
  if (c.StartLine > 0 && headerLine) {
    header = std::move(*headerLine);
    // The split makes one field past the limit when the line goes past it.
    if (header.size() > static_cast<size_t>(kMaxColumns)) TooManyColumns();
  } else if (c.StartLine > 0) {
    // The names tell nothing about how the rows write their dates.
    SplitStoredLineWithinLimit(ctx, lines, static_cast<size_t>(c.StartLine - 1), header, c.CFieldSeparator, scratch,
                               kNoColumn);
  }
  for (size_t i = 0; i < header.size(); ++i)
    if (!c.CHasHeader || header[i].empty()) {
      // Swapped in, so that the memory of a long field of a line that is
      // no header goes with it (a short name would be copied into it).
      UString name = ColumnName(i);
      header[i].swap(name);
    }
  const size_t start = c.StartLine > 0 ? static_cast<size_t>(c.StartLine) : 0;
  if (lines.size() > start + 1) {
    std::vector<UString> fields;
    // Counted only: the rows' dates are read from their date column later.
    SplitStoredLineWithinLimit(ctx, lines, start, fields, c.CFieldSeparator, scratch, kNoColumn);
    while (header.size() < fields.size()) header.push_back(ColumnName(header.size()));
  }
  NumberRepeatedNames(header);
}

void GetHeader(TParseContext& ctx, const TLines& lines, std::vector<UString>& header, const TCSVConfig& c) {
  MakeHeader(ctx, lines, header, c, nullptr);
}

}  // namespace kestrow
