#include "workbook/text/numfmt/FormatTokens.h"

namespace kestrow {

TFormatToken ReadQuotedOrBlockToken(UStringView section, size_t pos, UStringView upper, const TTokenIndex* index) {
  TFormatToken token;
  token.Begin = pos;
  if (section[pos] == u'[') {
    const TFormatBlock block = ReadFormatBlock(section, pos, upper, index);
    token.Kind = TTokenKind::Block;
    token.End = block.End;
    token.Closed = block.Closed;
    token.Text = block.Currency;
    token.BlockKind = block.Kind;
    return token;
  }
  // A quote without its closing one takes the rest.
  const size_t n = section.size();
  const size_t close = index ? index->NextQuote(pos + 1) : section.find(u'"', pos + 1);
  token.Kind = TTokenKind::Quoted;
  token.Closed = close != UStringView::npos;
  token.End = token.Closed ? close + 1 : n;
  token.Text = section.substr(pos + 1, (token.Closed ? close : n) - pos - 1);
  return token;
}

}  // namespace kestrow
