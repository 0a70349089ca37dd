#include "workbook/text/numfmt/FormatTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

using K = TTokenKind;

struct Expected {
  TTokenKind kind;
  const char16_t* text;  // what the token writes
  size_t length;         // code units it takes
  TBlockKind block = TBlockKind::Other;
};

struct Case {
  const char16_t* section;
  std::vector<Expected> tokens;
};

// "\U0001F600" as UTF-16: a character of two code units.
#define PAIR u"\xD83D\xDE00"

TEST(FormatTokens, ReadsEachKindWhole) {
  const Case cases[] = {
      {u"0#?", {{K::Placeholder, u"0", 1}, {K::Placeholder, u"#", 1}, {K::Placeholder, u"?", 1}}},
      {u".,%/Ee", {{K::NumberMark, u".", 1}, {K::NumberMark, u",", 1}, {K::NumberMark, u"%", 1},
                   {K::NumberMark, u"/", 1}, {K::NumberMark, u"E", 1}, {K::NumberMark, u"e", 1}}},
      {u"dYmHsa", {{K::DateLetter, u"d", 1}, {K::DateLetter, u"Y", 1}, {K::DateLetter, u"m", 1},
                   {K::DateLetter, u"H", 1}, {K::DateLetter, u"s", 1}, {K::DateLetter, u"a", 1}}},
      {u"x-1" PAIR, {{K::Literal, u"x", 1}, {K::Literal, u"-", 1}, {K::Literal, u"1", 1}, {K::Literal, PAIR, 2}}},
      // Quoted text: what stands inside; "" is empty; a quote without its
      // closing one takes the rest, brackets and escapes included.
      {u"\"a[b\"0", {{K::Quoted, u"a[b", 5}, {K::Placeholder, u"0", 1}}},
      {u"\"\"0", {{K::Quoted, u"", 2}, {K::Placeholder, u"0", 1}}},
      {u"0\"a\\\"[Red]", {{K::Placeholder, u"0", 1}, {K::Quoted, u"a\\", 4}, {K::Block, u"", 5, TBlockKind::Colour}}},
      {u"0\"ab[Red]\\", {{K::Placeholder, u"0", 1}, {K::Quoted, u"ab[Red]\\", 9}}},
      // A mark takes the character after it, a surrogate pair whole; one
      // standing last takes nothing.
      {u"\\0*x_)", {{K::Escaped, u"0", 2}, {K::Fill, u"x", 2}, {K::Padding, u")", 2}}},
      {u"\\" PAIR u"*" PAIR u"_" PAIR, {{K::Escaped, PAIR, 3}, {K::Fill, PAIR, 3}, {K::Padding, PAIR, 3}}},
      // Halves of a pair standing alone are characters of their own.
      {u"\\\xD83Dx\xDE00\xD83D", {{K::Escaped, u"\xD83D", 2}, {K::Literal, u"x", 1}, {K::Literal, u"\xDE00", 1},
                                   {K::Literal, u"\xD83D", 1}}},
      {u"\\\"0\"", {{K::Escaped, u"\"", 2}, {K::Placeholder, u"0", 1}, {K::Quoted, u"", 1}}},
      {u"0\\", {{K::Placeholder, u"0", 1}, {K::Escaped, u"", 1}}},
      {u"0*", {{K::Placeholder, u"0", 1}, {K::Fill, u"", 1}}},
      {u"0_", {{K::Placeholder, u"0", 1}, {K::Padding, u"", 1}}},
      {u"__[", {{K::Padding, u"_", 2}, {K::Block, u"", 1}}},
      {u"_[Red]", {{K::Padding, u"[", 2}, {K::Literal, u"R", 1}, {K::NumberMark, u"e", 1}, {K::DateLetter, u"d", 1},
                   {K::Literal, u"]", 1}}},
      // Blocks: kind, end and currency text.
      {u"[Red]0", {{K::Block, u"", 5, TBlockKind::Colour}, {K::Placeholder, u"0", 1}}},
      {u"[color12]", {{K::Block, u"", 9, TBlockKind::Colour}}},
      {u"[>=100]0", {{K::Block, u"", 7, TBlockKind::Condition}, {K::Placeholder, u"0", 1}}},
      {u"[$USD-409]0", {{K::Block, u"USD", 10, TBlockKind::Tag}, {K::Placeholder, u"0", 1}}},
      {u"[$-409]mm", {{K::Block, u"", 7, TBlockKind::Tag}, {K::DateLetter, u"m", 1}, {K::DateLetter, u"m", 1}}},
      {u"[hh]:", {{K::Block, u"", 4, TBlockKind::Elapsed}, {K::Literal, u":", 1}}},
      {u"[x]z", {{K::Block, u"", 3, TBlockKind::Other}, {K::Literal, u"z", 1}}},
      {u"[[[a]0", {{K::Block, u"", 5, TBlockKind::Other}, {K::Placeholder, u"0", 1}}},
      {u"0[Red", {{K::Placeholder, u"0", 1}, {K::Block, u"", 4, TBlockKind::Other}}},  // takes the rest
      {u"[\"]\"", {{K::Block, u"", 3, TBlockKind::Other}, {K::Quoted, u"", 1}}},  // a quote inside a block is the block's
      // Blocks whose end lies past the characters read one at a time.
      {u"[abcdefghijklmnopqrstuvwxyz0123456789]0", {{K::Block, u"", 38, TBlockKind::Other}, {K::Placeholder, u"0", 1}}},
      {u"[$abcdefghijklmnopqrstuvwxyz-40912345678]0",
       {{K::Block, u"abcdefghijklmnopqrstuvwxyz", 41, TBlockKind::Tag}, {K::Placeholder, u"0", 1}}},
      {u"0[abcdefghijklmnopqrstuvwxyz", {{K::Placeholder, u"0", 1}, {K::Block, u"", 27, TBlockKind::Other}}},
  };
  for (const Case& c : cases) {
    const UStringView section(c.section);
    // The tokens read one after the other from the start, with and
    // without the index: the same.
    const TTokenIndex index(section);
    size_t at = 0;
    for (size_t k = 0; k < c.tokens.size(); ++k) {
      const Expected& e = c.tokens[k];
      ASSERT_LT(at, section.size()) << std::string(section.begin(), section.end());
      for (const TFormatToken& token : {ReadFormatToken(section, at), ReadFormatToken(section, at, {}, &index)}) {
        SCOPED_TRACE(std::string(section.begin(), section.end()) + " token " + std::to_string(k));
        EXPECT_EQ(token.Kind, e.kind);
        EXPECT_EQ(token.Begin, at);
        EXPECT_EQ(token.End, at + e.length);
        EXPECT_EQ(token.Text, UStringView(e.text));
        if (e.kind == K::Block) {
          EXPECT_EQ(token.BlockKind, e.block);
        }
      }
      at += e.length;
    }
    EXPECT_EQ(at, section.size());
  }
}

// A quoted text or a block without its closing quote or "]" takes the rest
// of the section, and says so.
TEST(FormatTokens, WhetherAQuoteOrBlockIsClosed) {
  struct Closing {
    const char16_t* section;
    bool closed;
  };
  const Closing cases[] = {
      {u"\"a\"0", true}, {u"\"\"", true},   {u"\"a", false},     {u"\"", false},
      {u"[Red]0", true}, {u"[$USD-409]", true}, {u"[$USD-40", false}, {u"[Red", false},
  };
  for (const Closing& c : cases) {
    const UStringView section(c.section);
    const TFormatToken token = ReadFormatToken(section, 0);
    EXPECT_EQ(token.Closed, c.closed) << std::string(section.begin(), section.end());
    if (!c.closed) {
      EXPECT_EQ(token.End, section.size());
    }
  }
}

// A letter beyond ASCII is a date letter when the section's upper case
// makes it one: the long s upper-cases to "S".
TEST(FormatTokens, DateLettersFromTheGivenUpperCase) {
  const UStringView section = u"\u017F[\u017F]";
  const UStringView upper = u"S[S]";
  EXPECT_EQ(ReadFormatToken(section, 0, upper).Kind, K::DateLetter);
  EXPECT_EQ(ReadFormatToken(section, 1, upper).BlockKind, TBlockKind::Elapsed);
  EXPECT_EQ(ReadFormatToken(section, 0).Kind, K::Literal);
  EXPECT_EQ(ReadFormatToken(section, 1).BlockKind, TBlockKind::Other);
}

}  // namespace
}  // namespace kestrow
