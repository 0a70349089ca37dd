#include "output/IIFParser.h"

namespace kestrow {

namespace {

void AddCells(TIIFLines& lines, std::initializer_list<const char16_t*> cells) {
  std::vector<UString> row;
  row.reserve(cells.size());
  for (const char16_t* c : cells) row.emplace_back(c);
  AddRowtoIIFLine(row, lines);
}

}  // namespace

void IIFTransactionsHeader(TIIFLines& lines, uint8_t kind) {
  switch (kind) {
    case IIFGeneralLedger:
    case IIFBill:
      AddCells(lines, {u"!TRNS", u"DATE", u"TRNSTYPE", u"ACCNT", u"DOCNUM", u"NAME", u"AMOUNT", u"MEMO"});
      AddCells(lines, {u"!SPL", u"DATE", u"TRNSTYPE", u"ACCNT", u"DOCNUM", u"CLASS", u"AMOUNT", u"MEMO"});
      AddCells(lines, {u"!ENDTRNS"});
      break;
    case IIFCashSale:
      AddCells(lines, {u"!TRNS", u"TRNSTYPE", u"DATE", u"ACCNT", u"NAME", u"CLASS", u"AMOUNT", u"DOCNUM",
                       u"MEMO", u"CLEAR", u"TOPRINT", u"ADDR1", u"ADDR2", u"ADDR3", u"ADDR4", u"DUEDATE",
                       u"TERMS", u"PAID", u"PAYMETH", u"SHIPDATE", u"PONUM", u"NAMEISTAXABLE"});
      AddCells(lines, {u"!SPL", u"TRNSTYPE", u"DATE", u"ACCNT", u"NAME", u"CLASS", u"AMOUNT", u"DOCNUM",
                       u"MEMO", u"CLEAR", u"PRICE", u"INVITEM", u"PAYMETH", u"TAXABLE", u"EXTRA"});
      AddCells(lines, {u"!ENDTRNS"});
      break;
    default:
      break;
  }
}

UString IIFQuote(UStringView text) {
  UString r;
  r.reserve(text.size() + 2);
  r += u'"';
  r += text;
  r += u'"';
  return r;
}

UString IIFClean(UStringView text) {
  UString r(text);
  for (char16_t& c : r)
    if (c == u'[' || c == u']') c = u'-';
  return r;
}

UString IIFWrap(UStringView text) {
  UString r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\t') continue;
    if (c == u'\r' || c == u'\n') {
      // A value read from a multi-line field must not end the IIF line.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      r += u' ';
      continue;
    }
    r += c;
  }
  return r;
}

void AddRowtoIIFLine(const std::vector<UString>& cells, TIIFLines& lines) {
  UString line;
  UStringView separator;
  for (const UString& cell : cells) {
    line += separator;
    line += IIFWrap(cell);
    separator = u"\t";
  }
  lines.push_back(std::move(line));
}

}  // namespace kestrow
