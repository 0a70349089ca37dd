// The row layouts of TParsedTransactionView: Mint, POSH, QB and Xero.
#include <initializer_list>

#include "output/ParsedTransactionView.h"
#include "platform/DateTime.h"
#include "platform/NumberFormat.h"

namespace kestrow {

namespace {

TStringList ListOf(std::initializer_list<UString> items) {
  TStringList list;
  for (const UString& item : items) list.Add(item);
  return list;
}

// The Mint description: the payee, else the memo, else the category.
UString MintName(const TParsedTransaction& T) {
  UString name = Trim(T.MappedPayee().Str());
  if (name.empty()) name = Trim(T.Memo().Str());
  if (name.empty()) name = Trim(T.MappedCategory());
  return name;
}

}  // namespace

UString TParsedTransactionView::MintCleanup(UStringView s) {
  // Pairs of a character and its replacement; case counts.
  static constexpr char16_t kPairs[] = u"\u20ACE\u00E1a\u00E2a\u00E9e\u00EDi\u00F3o\u00FAu\u00FCu\u00F1n"
                                       u"\u00C1A\u00C2A\u00C9E\u00CDI\u00D3O\u00DAU\u00DDY\u00D1N";
  UString out(s);
  for (char16_t& c : out) {
    if (c < 0x80) continue;
    for (const char16_t* p = kPairs; *p; p += 2)
      if (c == p[0]) {
        c = p[1];
        break;
      }
  }
  return out;
}

TStringList TParsedTransactionView::MintHeader() {
  return ListOf({u"Date", u"Description", u"Original Description", u"Amount", u"Transaction Type", u"Category",
                 u"Account Name", u"Labels", u"Notes"});
}

TStringList TParsedTransactionView::MintRow(const TParsedTransaction& T, const FormatSettings& fs) const {
  const double amount = T.OutputAmount();
  const UString name = MintCleanup(MintName(T));
  return ListOf({FormatDateTime(u"m\"/\"dd\"/\"yyyy", T.Date(), fs), name, name,
                 FormatFloat(OutputAmountFormat(), amount < 0 ? -amount : amount, fs),
                 amount > 0 ? u"credit" : u"debit", MintCleanup(Trim(T.MappedCategory())),
                 MintCleanup(T.AccountName()), MintCleanup(T.RawClass()), MintCleanup(T.Notes())});
}

TStringList TParsedTransactionView::POSHHeader() { return ListOf({u"tran_date", u"tran_amount", u"description"}); }

TStringList TParsedTransactionView::POSHRow(const TParsedTransaction& T, const FormatSettings& fs) {
  return ListOf({FormatDateTime(u"dd\"/\"mm\"/\"yyyy", T.Date(), fs), FormatFloat(u"0.00;-0.00", T.OutputAmount(), fs),
                 T.Notes()});
}

TStringList TParsedTransactionView::QBHeader() { return ListOf({u"Date", u"Description", u"Amount"}); }

TStringList TParsedTransactionView::QBRow(const TParsedTransaction& T, const FormatSettings& fs) const {
  return ListOf({FormatDateTime(u"MM\"/\"DD\"/\"YYYY", T.Date(), fs), T.Notes(),
                 FormatFloat(OutputAmountFormat(), T.OutputAmount(), fs)});
}

TStringList TParsedTransactionView::XeroHeader() {
  return ListOf({u"Date", u"Amount", u"Payee", u"Description", u"Reference", u"Check Number"});
}

TStringList TParsedTransactionView::XeroRow(const TParsedTransaction& T, const FormatSettings& fs) const {
  return ListOf({FormatDateTime(OutputDateFormat(), T.Date(), fs), FormatFloat(OutputAmountFormat(), T.OutputAmount(), fs),
                 T.MappedPayee(), T.Memo(), T.Reference2(), T.CheckNum()});
}

}  // namespace kestrow
