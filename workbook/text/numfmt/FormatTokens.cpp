/*
 * Turns the bracketed block that ReadFormatBlock reads into a Block token, carrying its end,
 * whether it closed, its kind and a tag's currency text.
 */
#include "workbook/text/numfmt/FormatTokens.h"

namespace kestrow {

TFormatToken ReadBlockToken(UStringView section, size_t pos, UStringView upper, const TTokenIndex* index) {
  const TFormatBlock block = ReadFormatBlock(section, pos, upper, index);
  TFormatToken token;
  token.Begin = pos;
  token.Kind = TTokenKind::Block;
  token.End = block.End;
  token.Closed = block.Closed;
  token.Text = block.Currency;
  token.BlockKind = block.Kind;
  return token;
}

}  // namespace kestrow
