// The tokens of a number-format section, read in one place. Where a token
// ends and what kind it is are decided here and nowhere else: every reader
// of a section (the section parser, the walk, the number template, the date
// and elapsed runs, the fraction and exponent readers and the plans) asks
// for the token at the position it stands at and moves to the token's end.
// A reader that asks at every position of a long section gives a
// TTokenIndex, so that each answer costs the token's first characters.
//  - a quoted text ("...") writes what stands between its quotes; a quote
//    without a closing one takes the rest of the section;
//  - an escape ("\x"), a fill ("*x") and a padding mark ("_x") take the
//    character after them, both halves of a surrogate pair; one standing
//    last takes nothing;
//  - a bracketed block is read by ReadFormatBlock (FormatBlocks.h);
//  - a digit placeholder ("0", "#", "?"), a character a number part reads
//    (".", ",", "%", "/", "E") and a letter that can start a date or time
//    token are one character each;
//  - any other character is a literal, a surrogate pair whole.
#pragma once

#include "platform/AsciiCase.h"
#include "platform/UString.h"
#include "workbook/text/numfmt/FormatBlocks.h"

#include <cstddef>
#include <cstdint>

namespace kestrow {

enum class TTokenKind : uint8_t {
  Literal,      // a character written as it stands
  Quoted,       // "..."
  Escaped,      // "\x"
  Fill,         // "*x"
  Padding,      // "_x"
  Block,        // "[...]"
  Placeholder,  // "0", "#", "?"
  NumberMark,   // ".", ",", "%", "/", "E", "e"
  DateLetter,   // "D", "Y", "M", "H", "S", "A" in any case (StartsDateToken)
};

struct TFormatToken {
  TTokenKind Kind = TTokenKind::Literal;
  size_t Begin = 0;
  size_t End = 0;  // the position after the token
  // The text it writes, a view of the section: a literal's character, a
  // quoted text's inside, the character after "\" or "*", the character a
  // padding mark pads the width of, a tag's currency text; empty for a
  // mark standing last and for what writes nothing.
  UStringView Text;
  // A quoted text with its closing quote, a block with its "]"; a token
  // without one takes the rest of the section.
  bool Closed = false;
  // A block's kind; ReadFormatBlock at Begin reads the rest of it (a tag's
  // locale).
  TBlockKind BlockKind = TBlockKind::Other;

  // A block with its "]" that writes no currency text (TFormatBlock's
  // WritesNothing).
  bool BlockWritesNothing() const { return Kind == TTokenKind::Block && Closed && Text.empty(); }
};

// How many code units the character at pos takes: two for a surrogate pair.
inline size_t FormatCharacterWidth(UStringView text, size_t pos) {
  if (pos + 1 >= text.size()) return 1;
  const char16_t hi = text[pos];
  const char16_t lo = text[pos + 1];
  return hi >= 0xD800 && hi <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF ? 2 : 1;
}

// The token of a block at pos (ReadFormatToken).
TFormatToken ReadBlockToken(UStringView section, size_t pos, UStringView upper, const TTokenIndex* index);

// Whether an upper-cased character of a section can start a date or time
// token: the letters of the tokens, "AM/PM" and "A/P" included. (The "." of
// second fractions counts too, once a token has been met.)
constexpr bool StartsDateToken(char16_t upper) {
  return upper == u'D' || upper == u'Y' || upper == u'M' || upper == u'H' || upper == u'S' || upper == u'A';
}

// The kind of a token of one character c, upper its upper case.
constexpr TTokenKind CharacterTokenKind(char16_t c, char16_t upper) {
  switch (c) {
    case u'0':
    case u'#':
    case u'?':
      return TTokenKind::Placeholder;
    case u'.':
    case u',':
    case u'%':
    case u'/':
    case u'E':
    case u'e':
      return TTokenKind::NumberMark;
    default:
      return StartsDateToken(upper) ? TTokenKind::DateLetter : TTokenKind::Literal;
  }
}

// The token of section starting at pos (pos < section.size()). upper is the
// section upper-cased character for character (the same length), or
// anything else for an ASCII upper case: it decides date letters and an
// elapsed time's letters. Asked at nearly every character of a section:
// a token of one character is read here, in line.
[[gnu::always_inline]] inline TFormatToken ReadFormatToken(UStringView section, size_t pos, UStringView upper = {},
                                                            const TTokenIndex* index = nullptr) {
  const char16_t c = section[pos];
  if (c == u'[') return ReadBlockToken(section, pos, upper, index);
  TFormatToken token;
  token.Begin = pos;
  if (c == u'"') {
    // Read here too: formats of many short quoted texts ask for one at
    // nearly every other character. A quote without its closing one takes
    // the rest.
    const size_t n = section.size();
    size_t close = UStringView::npos;
    if (index != nullptr) {
      close = index->NextQuote(pos + 1);
    } else {
      for (size_t k = pos + 1; k < n; ++k)
        if (section[k] == u'"') {
          close = k;
          break;
        }
    }
    token.Kind = TTokenKind::Quoted;
    token.Closed = close != UStringView::npos;
    token.End = token.Closed ? close + 1 : n;
    token.Text = section.substr(pos + 1, (token.Closed ? close : n) - pos - 1);
    return token;
  }
  if (c == u'\\' || c == u'*' || c == u'_') {
    // The mark and the character after it; one standing last takes
    // nothing.
    token.Kind = c == u'\\' ? TTokenKind::Escaped : c == u'*' ? TTokenKind::Fill : TTokenKind::Padding;
    token.End = section.size();
    if (pos + 1 < section.size()) {
      token.End = pos + 1 + FormatCharacterWidth(section, pos + 1);
      token.Text = section.substr(pos + 1, token.End - pos - 1);
    }
    return token;
  }
  token.Kind = CharacterTokenKind(c, upper.size() == section.size() ? upper[pos] : AsciiUpper(c));
  // A literal character is both halves of a surrogate pair (every other
  // kind is of one ASCII character).
  token.End = pos + FormatCharacterWidth(section, pos);
  token.Text = section.substr(pos, token.End - pos);
  return token;
}

}  // namespace kestrow
