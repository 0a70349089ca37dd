#include "workbook/text/numfmt/NumberScan.h"

#include <array>

namespace kestrow {

int FixedDenEnd(UStringView text, int i, UString* digits) {
  const int n = Length(text);
  int end = i;
  while (end < n && IsAsciiDigit(text[static_cast<size_t>(end)])) {
    if (digits) digits->push_back(text[static_cast<size_t>(end)]);
    ++end;
    const int next = static_cast<int>(PassBlocksWritingNothing(text, static_cast<size_t>(end)));
    if (next > end && next < n && IsAsciiDigit(text[static_cast<size_t>(next)])) end = next;
  }
  return end;
}

bool TakenAsExponentSign(const TFormatToken& token) {
  switch (token.Kind) {
    case TTokenKind::Escaped:
    case TTokenKind::Quoted:
    case TTokenKind::Fill:
    case TTokenKind::Padding:
    case TTokenKind::Block:
      return false;
    default:
      return true;
  }
}

int ExponentSignAt(UStringView text, int e) {
  const int n = Length(text);
  size_t j = static_cast<size_t>(e) + 1;
  while (j < text.size()) {
    const TFormatToken token = ReadFormatToken(text, j);
    if (token.Kind != TTokenKind::Block) break;
    if (!token.Closed) return n;
    if (!token.BlockWritesNothing()) break;
    j = token.End;
  }
  return static_cast<int>(j);
}

TNumberScanTables::TNumberScanTables(UStringView section, const TTokenIndex& index) {
  const int n = Length(section);
  const auto size = static_cast<size_t>(n) + 1;
  Kind.assign(size, TTokenKind::Literal);
  TokenEnd.assign(size, n);
  PassNothing.assign(size, n);
  SignAt.assign(size, n);
  DigitsEnd.assign(size, n);
  for (int i = n - 1; i >= 0; --i) {
    const auto k = static_cast<size_t>(i);
    const TFormatToken token = ReadFormatToken(section, k, {}, &index);
    Kind[k] = token.Kind;
    TokenEnd[k] = static_cast<int>(token.End);
    PassNothing[k] = SignAt[k] = i;
    if (token.Kind == TTokenKind::Block) {
      if (token.BlockWritesNothing()) {
        PassNothing[k] = PassNothing[token.End];
        SignAt[k] = SignAt[token.End];
      } else if (!token.Closed) {
        SignAt[k] = n;
      }
    }
    // A fixed denominator takes the whole run.
    const int next = PassNothing[k + 1];
    DigitsEnd[k] = next < n && IsAsciiDigit(section[static_cast<size_t>(next)]) ? DigitsEnd[static_cast<size_t>(next)]
                                                                                : i + 1;
  }
}

// The walk asks at every pass; scanning the rest of the section each time
// would make a long section of literals quadratic. The states follow the
// scan: bit 1 a "/" was met, bit 2 a fixed denominator was read, bit 4 the
// scan is in the exponent.
std::vector<bool> PlaceholdersAhead(UStringView section) {
  const int n = Length(section);
  // The token at each position is read through one index of the section,
  // so that a block or a quoted text is one step however many "[" share
  // its "]" or however long it is.
  const TTokenIndex index(section);
  const TNumberScanTables tables(section, index);
  std::vector<std::array<bool, 8>> ahead(static_cast<size_t>(n) + 1);
  auto at = [&](int j, int state) { return j < n && ahead[static_cast<size_t>(j)][static_cast<size_t>(state)]; };
  for (int i = n - 1; i >= 0; --i) {
    const auto k = static_cast<size_t>(i);
    const char16_t c = section[k];
    for (int s = 0; s < 8; ++s) {
      bool found = false;
      if (c >= u'1' && c <= u'9' && (s & 1) && !(s & 2)) {
        found = at(tables.DigitsEnd[k], s | 2);
      } else if (tables.Kind[k] == TTokenKind::Placeholder) {
        found = true;
      } else if (c == u'E' || c == u'e') {
        const int sign = tables.SignAt[k + 1];
        if (sign >= n || (s & 4)) {
          found = at(i + 1, s);
        } else {
          const TFormatToken signToken = ReadFormatToken(section, static_cast<size_t>(sign), {}, &index);
          found = TakenAsExponentSign(signToken) ? at(static_cast<int>(signToken.End), s | 4) : at(i + 1, s | 4);
        }
      } else {
        // Any other token is passed over whole, a tag writing its currency
        // text, a quote or a "[" without its closing one taking the rest.
        found = at(tables.TokenEnd[k], c == u'/' ? s | 1 : s);
      }
      ahead[k][static_cast<size_t>(s)] = found;
    }
  }
  std::vector<bool> result(static_cast<size_t>(n) + 1, false);
  for (int i = 0; i < n; ++i) result[static_cast<size_t>(i)] = ahead[static_cast<size_t>(i)][0];
  return result;
}

}  // namespace kestrow
