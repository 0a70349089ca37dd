// The one reading of a delimited line's quotes and separators. A line's
// characters are UTF-16 units, or bytes that are each one character
// U+0000-U+00FF (a line the store holds a byte a character), read where they
// lie. Record repair, the field counts of the separator guess and the split
// all read fields with ReadField, so the quoting rules stand once.
//
// The rules: a quote opens quoting at the start of a field (after blanks) or
// in a field that began with one; anywhere else it is part of the field's
// text. Inside quotes "" is one quote and the separator is text. A separator
// outside quotes ends the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/CharScan.h"

namespace kestrow {

inline char16_t Unit(char16_t c) { return c; }
inline char16_t Unit(char c) { return static_cast<uint8_t>(c); }
inline char16_t Unit(uint8_t c) { return c; }

// Blanks as a line reads them: controls, spaces and no-break spaces (U+00A0,
// and U+C2A0, which a UTF-8 no-break space read as UTF-16 becomes).
inline bool IsBlankInLine(char16_t c) { return c <= u' ' || c == u'\u00A0' || c == u'\uC2A0'; }
inline bool IsNoBreak(char16_t c) { return c == u'\u00A0' || c == u'\uC2A0'; }

// The first place from `from` on of the n characters from s holding c, or
// n. A character an 8-bit text cannot hold is never found in it.
template <typename Char>
size_t FindUnitIn(const Char* s, size_t n, size_t from, char16_t c) {
  if (from >= n) return n;
  if constexpr (sizeof(Char) == 1) {
    if (c > 0xFF) return n;
    const void* at = std::memchr(s + from, static_cast<int>(c), n - from);
    return at ? static_cast<size_t>(static_cast<const Char*>(at) - s) : n;
  } else {
    return from + FindUnit16(s + from, n - from, c);
  }
}

// The first place from `from` on holding a quote or other, or n: a long
// run of a field is crossed a vector at a time.
template <typename Char>
size_t FindQuoteOr(const Char* s, size_t n, size_t from, char16_t other) {
  if (from >= n) return n;
  if constexpr (sizeof(Char) == 1) {
    const char set[2] = {'"', other > 0xFF ? '"' : static_cast<char>(other)};
    return FindAnyOf(reinterpret_cast<const char*>(s), n, from, set);
  } else {
    return from + FindEitherUnit16(s + from, n - from, u'"', other);
  }
}

// Where the field rules stand inside a field.
struct TFieldState {
  bool quoted = false;  // inside quotes
  bool opened = false;  // the field began with a quote
  bool text = false;    // the field holds a character other than a blank
};

// What ReadField tells a reader as it goes; each reader takes what it
// needs and ignores the rest.
struct TFieldSink {
  // A field starts at `at`.
  void Start(size_t) {}
  // Characters [from, to) are text of the field.
  void Text(size_t, size_t) {}
  // The quote at `at` is one quote of the field's text (a doubled quote
  // inside quotes, at its first quote, or a quote in an unquoted field).
  void Quote(size_t) {}
  // The quote at `at` opens or closes quoting.
  void Open(size_t) {}
  void Close(size_t) {}
};

// Reads a field of the n characters from s from i on, from state st, up to
// the separator outside quotes that ends it (answered, st then saying how
// the field stood there) or n. Long runs are crossed a vector at a time.
template <typename Char, typename Sink>
size_t ReadField(const Char* s, size_t n, size_t i, char16_t sep, TFieldState& st, Sink& sink) {
  while (i < n) {
    if (st.quoted) {
      const size_t q = FindQuoteOr(s, n, i, u'"');
      if (q > i) sink.Text(i, q);
      if (q == n) return n;
      if (q + 1 < n && Unit(s[q + 1]) == u'"') {
        sink.Quote(q);
        i = q + 2;
      } else {
        st.quoted = false;
        sink.Close(q);
        i = q + 1;
      }
      continue;
    }
    if (!st.text && !st.opened) {
      // Before the field's text only a blank at a time: a quote there opens
      // quoting.
      const char16_t c = Unit(s[i]);
      if (c == sep) return i;
      if (c == u'"') {
        st.quoted = st.opened = true;
        sink.Open(i);
        ++i;
        continue;
      }
      if (IsBlankInLine(c)) {
        sink.Text(i, i + 1);
        ++i;
        continue;
      }
      st.text = true;
    }
    // Past the field's first text only a quote or the separator counts;
    // whether later characters are blanks no longer matters.
    const size_t j = FindQuoteOr(s, n, i, sep);
    if (j > i) sink.Text(i, j);
    if (j == n) return n;
    if (Unit(s[j]) == sep) return j;
    if (st.opened) {
      st.quoted = true;
      sink.Open(j);
    } else {
      sink.Quote(j);
    }
    i = j + 1;
  }
  return n;
}

// Reads every field of the n characters from s at sep in order into sink
// (Start, then what ReadField tells), and calls done(begin, end) after each:
// [begin, end) is the field's text with its quotes, end the separator that
// ends it or n. A text of one character at least holds one field at least.
// With sepInQuotesEnds (as the split reads a line it did not trim), a last
// field that leaves quoting open over a last character that is the
// separator is followed by one empty field more, as the split has always
// read it.
template <typename Char, typename Sink, typename Done>
void ForEachField(const Char* s, size_t n, char16_t sep, Sink& sink, Done&& done, bool sepInQuotesEnds = false) {
  size_t at = 0;
  for (;;) {
    TFieldState st;
    sink.Start(at);
    const size_t end = ReadField(s, n, at, sep, st, sink);
    done(at, end);
    if (end == n) {
      if (sepInQuotesEnds && at < n && Unit(s[n - 1]) == sep) {
        sink.Start(n);
        done(n, n);
      }
      return;
    }
    at = end + 1;
  }
}

// Where a record stands after some of its text, read with the field rules:
// carried from line to line of a record broken over lines.
struct RecordScan {
  explicit RecordScan(char16_t separator) : sep(separator) {}
  void Feed(std::u16string_view s) { Feed(s.data(), s.size()); }
  // 8-bit text, a character a byte.
  void Feed(std::string_view s) { Feed(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
  template <typename Char>
  void Feed(const Char* s, size_t n) {
    closedLast = false;
    struct Closes : TFieldSink {
      RecordScan& scan;
      size_t n;
      Closes(RecordScan& r, size_t size) : scan(r), n(size) {}
      void Close(size_t at) {
        ++scan.closes;
        scan.closedLast = at + 1 == n;
      }
    } sink(*this, n);
    for (size_t i = 0;;) {
      i = ReadField(s, n, i, sep, state, sink);
      if (i == n) return;
      state = TFieldState();
      ++i;
    }
  }
  bool Quoted() const { return state.quoted; }
  // Reads a line that starts inside a quoted field, as every line after the
  // first of a record does.
  void StartInsideQuotes() { state.quoted = state.opened = true; }

  char16_t sep;
  TFieldState state;
  // How often quoting closed, and whether the last character fed closed it.
  size_t closes = 0;
  bool closedLast = false;
};

}  // namespace kestrow
