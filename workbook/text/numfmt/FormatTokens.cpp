#include "workbook/text/numfmt/FormatTokens.h"

#include "platform/AsciiCase.h"

namespace kestrow {

namespace {

// How many code units the character at pos takes: two for a surrogate pair.
size_t CharacterWidth(UStringView text, size_t pos) {
  if (pos + 1 >= text.size()) return 1;
  const char16_t hi = text[pos];
  const char16_t lo = text[pos + 1];
  return hi >= 0xD800 && hi <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF ? 2 : 1;
}

TTokenKind MarkKind(char16_t mark) {
  switch (mark) {
    case u'\\':
      return TTokenKind::Escaped;
    case u'*':
      return TTokenKind::Fill;
    default:
      return TTokenKind::Padding;
  }
}

}  // namespace

TFormatToken ReadFormatToken(UStringView section, size_t pos, UStringView upper, const TTokenIndex* index) {
  const size_t n = section.size();
  TFormatToken token;
  token.Begin = pos;
  const char16_t c = section[pos];
  switch (c) {
    case u'"': {
      const size_t close = index ? index->NextQuote(pos + 1) : section.find(u'"', pos + 1);
      token.Kind = TTokenKind::Quoted;
      token.Closed = close != UStringView::npos;
      token.End = close == UStringView::npos ? n : close + 1;
      token.Text = section.substr(pos + 1, (close == UStringView::npos ? n : close) - pos - 1);
      return token;
    }
    case u'\\':
    case u'*':
    case u'_':
      token.Kind = MarkKind(c);
      if (pos + 1 < n) {
        const size_t width = CharacterWidth(section, pos + 1);
        token.Text = section.substr(pos + 1, width);
        token.End = pos + 1 + width;
      } else {
        token.End = n;  // a mark standing last takes nothing
      }
      return token;
    case u'[':
      token.Kind = TTokenKind::Block;
      token.Block = ReadFormatBlock(section, pos, upper, index);
      token.End = token.Block.End;
      token.Closed = token.Block.Closed;
      token.Text = token.Block.Currency;
      return token;
    case u'0':
    case u'#':
    case u'?':
      token.Kind = TTokenKind::Placeholder;
      break;
    case u'.':
    case u',':
    case u'%':
    case u'/':
    case u'E':
    case u'e':
      token.Kind = TTokenKind::NumberMark;
      break;
    default: {
      const char16_t letter = upper.size() == n ? upper[pos] : AsciiUpper(c);
      if (letter == u'D' || letter == u'Y' || letter == u'M' || letter == u'H' || letter == u'S' || letter == u'A') {
        token.Kind = TTokenKind::DateLetter;
        break;
      }
      token.Kind = TTokenKind::Literal;
      token.End = pos + CharacterWidth(section, pos);
      token.Text = section.substr(pos, token.End - pos);
      return token;
    }
  }
  token.End = pos + 1;
  token.Text = section.substr(pos, 1);
  return token;
}

}  // namespace kestrow
