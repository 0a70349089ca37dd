/*
 * Checks IIF text in two stages. SplitIifLines turns raw bytes into lines, one code unit per byte.
 * CheckIif then walks those lines once and collects every problem as a message instead of stopping
 * at the first. Header lines starting with "!" fill a map from line kind to a Header, and each
 * later line is checked against its kind's Header. Across lines, CheckIif tracks the open TRNS
 * block (its first line, the TRNS cents, the running SPL cents, and whether every amount parsed),
 * so that ENDTRNS can compare the sums.
 */
#include "IifChecker.h"

#include <cstdint>
#include <map>
#include <optional>

namespace kestrow {

namespace {

// Splits on every TAB, ignoring quotes, so a quoted TAB leaves unmatched quotes that CheckIif
// reports. The result always holds at least one field: an empty line gives one empty field, and
// "a\t" gives "a" and "".
std::vector<UString> SplitFields(const UString& line) {
  std::vector<UString> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find(u'\t', start);
    if (tab == UString::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// Strips one surrounding pair of double quotes; a lone '"' or an unquoted text comes back as it
// is.
UString Unquoted(const UString& field) {
  if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"') return field.substr(1, field.size() - 2);
  return field;
}

// Cents of "-?digits.dd"; none for any other text.
std::optional<int64_t> ParseCents(const UString& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  int64_t cents = 0;
  size_t digits = 0;
  for (; i < text.size() && IsAsciiDigit(text[i]); ++i, ++digits) {
    // At most 15 integer digits keep the value below 10^17 cents, well within int64_t.
    if (digits >= 15) return std::nullopt;
    cents = cents * 10 + (text[i] - u'0');
  }
  // The digits must be followed by exactly ".dd" at the end; checking i + 3 first keeps the index
  // reads in range. For "-12.50" the loop gives 12 and stops at i = 3, then 1250 and -1250 follow;
  // "12.5" and "-1,00" fail.
  if (digits == 0 || i + 3 != text.size() || text[i] != u'.' || !IsAsciiDigit(text[i + 1]) ||
      !IsAsciiDigit(text[i + 2]))
    return std::nullopt;
  cents = cents * 100 + (text[i + 1] - u'0') * 10 + (text[i + 2] - u'0');
  return negative ? -cents : cents;
}

// For "02/29/2024" the leap rule allows day 29, while for "02/29/2023" it does not; century years
// such as 1900 need divisibility by 400.
bool IsIifDate(const UString& text) {
  if (text.size() != 10 || text[2] != u'/' || text[5] != u'/') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!IsAsciiDigit(text[i])) return false;
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - u'0');
    return v;
  };
  const int month = num(0, 2), day = num(3, 2), year = num(6, 4);
  if (month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// fieldCount counts the kind field too; amountField stays -1 without an AMOUNT column, and a
// repeated AMOUNT keeps the last position.
struct Header {
  size_t fieldCount = 0;
  int amountField = -1;
  std::vector<size_t> dateFields;
};

}  // namespace

std::vector<UString> SplitIifLines(std::string_view bytes) {
  std::vector<UString> lines;
  UString line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    // CR is a line end only when LF follows, and both bytes are consumed; any other CR stays in
    // the line.
    if (b == '\n' || (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
      if (b == '\r') ++i;
      lines.push_back(std::move(line));
      line.clear();
    } else {
      // Going through unsigned char maps bytes 0x80–0xFF to the same code units instead of
      // sign-extending them.
      line += static_cast<char16_t>(static_cast<unsigned char>(b));
    }
  }
  // A trailing terminator adds no empty last line, so empty input yields no lines.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> CheckIif(const std::vector<UString>& lines) {
  std::vector<std::string> problems;
  std::map<UString, Header> headers;
  bool inHeader = true;
  bool blockOpen = false;
  int64_t trnsCents = 0, splCents = 0;
  bool blockAmountsKnown = true;
  size_t blockLine = 0;

  for (size_t n = 0; n < lines.size(); ++n) {
    const UString& line = lines[n];
    auto report = [&](const std::string& what) {
      problems.push_back("line " + std::to_string(n + 1) + ": " + what);
    };
    // For lines from SplitIifLines only a lone CR can match here.
    if (line.find_first_of(u"\r\n") != UString::npos) report("line break inside a field");
    const std::vector<UString> fields = SplitFields(line);
    for (const UString& f : fields) {
      // A single '"' only opens, since closing needs two characters once the field opens.
      const bool opens = !f.empty() && f.front() == u'"';
      const bool closes = f.size() >= (opens ? 2u : 1u) && f.back() == u'"';
      if (opens != closes) report("quoted field cut apart: " + ToUtf8(f));
    }

    if (!line.empty() && line[0] == u'!') {
      if (!inHeader) report("header line after the transactions");
      Header h;
      h.fieldCount = fields.size();
      for (size_t i = 1; i < fields.size(); ++i) {
        if (fields[i] == u"AMOUNT") h.amountField = static_cast<int>(i);
        if (fields[i] == u"DATE" || fields[i] == u"DUEDATE" || fields[i] == u"SHIPDATE") h.dateFields.push_back(i);
      }
      // The key drops the "!"; a repeated header replaces the earlier one, even after it has been
      // reported as late.
      headers[fields[0].substr(1)] = h;
      continue;
    }
    // Runs once, at the first non-header line, whose number tags the missing-header reports.
    if (inHeader) {
      inHeader = false;
      for (const char16_t* key : {u"TRNS", u"SPL", u"ENDTRNS"})
        if (!headers.count(key)) report("no !" + ToUtf8(key) + " header line before the transactions");
    }

    // SplitFields never returns an empty vector, so fields[0] exists.
    const UString& kind = fields[0];
    auto h = headers.find(kind);
    if (h == headers.end()) {
      report("line kind without a header: " + ToUtf8(kind));
      continue;
    }
    if (fields.size() != h->second.fieldCount)
      report(std::to_string(fields.size()) + " fields where the header has " + std::to_string(h->second.fieldCount));

    std::optional<int64_t> cents;
    // A short line may lack the AMOUNT column; cents then stays empty and the block's sum check is
    // skipped.
    if (h->second.amountField >= 0 && static_cast<size_t>(h->second.amountField) < fields.size()) {
      const UString& amount = fields[static_cast<size_t>(h->second.amountField)];
      cents = ParseCents(amount);
      if (!cents) report("amount is not a plain number with two decimals: " + ToUtf8(amount));
    }
    // Quoted and unquoted dates are both accepted, but the message shows the raw field.
    for (size_t d : h->second.dateFields)
      if (d < fields.size() && !IsIifDate(Unquoted(fields[d])))
        report("date not written MM/DD/YYYY: " + ToUtf8(fields[d]));

    if (kind == u"TRNS") {
      if (blockOpen) report("TRNS line inside the block of line " + std::to_string(blockLine));
      blockOpen = true;
      blockLine = n + 1;
      // A failed amount counts as 0 but clears blockAmountsKnown, so no false sum mismatch is
      // reported.
      trnsCents = cents.value_or(0);
      splCents = 0;
      blockAmountsKnown = cents.has_value();
    } else if (kind == u"SPL") {
      if (!blockOpen) report("SPL line outside a transaction block");
      splCents += cents.value_or(0);
      blockAmountsKnown = blockAmountsKnown && cents.has_value();
    } else if (kind == u"ENDTRNS") {
      if (!blockOpen) {
        report("ENDTRNS line without a TRNS line");
      } else if (blockAmountsKnown && splCents != -trnsCents) {
        report("SPL amounts add up to " + std::to_string(splCents) + " cents, the TRNS amount is " +
               std::to_string(trnsCents) + " cents (block of line " + std::to_string(blockLine) + ")");
      }
      blockOpen = false;
    }
  }
  // Still in the header means no transaction line came (empty or header-only input), so the
  // reports carry no line number.
  if (inHeader) {
    for (const char16_t* key : {u"TRNS", u"SPL", u"ENDTRNS"})
      if (!headers.count(key)) problems.push_back("no !" + ToUtf8(key) + " header line");
  }
  if (blockOpen) problems.push_back("line " + std::to_string(blockLine) + ": block without ENDTRNS");
  return problems;
}

}  // namespace kestrow
