#include "parsing/CSVScan.h"

#include <cmath>
#include <memory>

#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "model/TextCleanup.h"
#include "parsing/PayeeCleanup.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/KeyedHash.h"

namespace kestrow {

namespace {

using R = TColumnRole;

constexpr char16_t kDebitTypeWords[] =
    u",DIRECT DEBIT,DEBIT,DR,DB,D,0,AF,D\u017DBITO,D_BITO,DBITO,D\u00C9BITO,CHK,";
constexpr char16_t kCreditTypeWords[] =
    u",CREDIT,CR,KREDIT,C,1,BIJ,CR\u017DDITO,CR_DITO,CRDITO,CR\u00C9DITO,DEP,";

// Lines that carry a balance or a total, not a transaction (starts-with).
constexpr char16_t kBalanceLineWords[] =
    u"\"START BALANCE\",\"CLOSING TOTAL\",\"TOTAL OF\",\"SUBTOTAL\",\"SALDO AWAL\",\"SALDO AKHIR\","
    u"\"CLOSING BALANCE\",\"NEW BALANCE\",\"OPENING BALANCE\",\"TOTALS YEAR\",\"BALANCE BROUGHT FORWARD\","
    u"\"Saldo oorgebring\",\"Average credit balance\",\"SALDO ANTERIOR\",\"SALDO INICIAL\",\"Openingsaldo\","
    u"\"Afsluitingsaldo\",\"BALANCE FORWARD\",\"TOTALS\",\"TOTAL WITHDRAWALS\",\"TOTAL DEPOSITS\","
    u"\"NET AMOUNT ACTIVITY\",\"CLOSING TOTALS\",\"TOTAL CHECKS\",\"TOTAL CHECKS PAID\",\"Votre ancien solde\","
    u"\"Votre nouveau solde\",\"TOTAL PAYMENT ACTIVITY\",\"TOTAL PURCHASE ACTIVITY\",\"TOTAL CHECKS PAID\","
    u"\"Total des op\u00E9rations\",\"Nouveau solde\",\"TOTAL TRANSACTIONS THIS\",\"TOTAL OTHER\","
    u"\"SALDO INIZIALE\",\"SALDO FINALE\",\"TOTAL ATM\",\"Z\u016Fstatek\",\"ALANCE\",\"MINIMUM DUE\","
    u"\"PLEASE PAY AT LEAST\",\"OPEN BALANCE\",\"CLOSE BALANCE\",\"RESULTS TOTAL\",\"TOTAL TRANSACTIONS FOR\","
    u"\"TOTAL PURCHASES\",\"NET AMOUNT OF MONTHLY\",\"CLOSING BALANCE\",\"LESSTHAN\",\"TOTAL DEBITS\","
    u"\"TOTAL CREDITS\",\"TOTAL INTEREST\",\"TOTAL DEPOSIT\",\"TOTAL WITH\",\"TOTAL CHAR\",\"TOTAL PAY\","
    u"\"TOTAL EL\",\"TOTAL ADD\",\"TOTAL SUB\",\"TOTAL NEW\",\"TOTAL CHE\",\"TOTAL ATM\",\"TOTAL FEE\","
    u"\"TOTAL DES\"";

constexpr char16_t kInvestmentWords[] = u"BUY,SELL,PURCHASE,SALE,";

bool IsTypeWord(UStringView words, UStringView upperText) {
  UString probe;
  probe.reserve(upperText.size() + 2);
  probe += u',';
  probe += upperText;
  probe += u',';
  return words.find(probe) != UStringView::npos;
}

// The header position of every role of the layout, looked up once per scan
// with CSVFieldByName's rule (first name equal ignoring case); -1 when the
// role has no column or the header lacks its name.
struct Columns {
  explicit Columns(const std::vector<UString>& header, const TCSVConfig& c) : header_(header) {
    for (const TColumnRoleInfo& role : kColumnRoles) at_[static_cast<size_t>(role.Role)] = Find(c.*(role.Field));
    // A memo column numbered 1 continues in the columns numbered 2, 3, ...
    const UString& m = c.MemoField;
    if (!m.empty() && m.back() == u'1' && !StartsStr(u"Field", m)) {
      const UString stem = m.substr(0, m.size() - 1);
      for (int64_t n = 2;; ++n) {
        const int at = Find(stem + IntToStr(n));
        if (at < 0) break;
        memoMore.push_back(at);
      }
    }
  }

  int Find(const UString& name) const {
    if (name.empty()) return -1;
    for (size_t i = 0; i < header_.size(); ++i)
      if (SameText(header_[i], name)) return static_cast<int>(i);
    return -1;
  }
  int operator[](TColumnRole role) const { return at_[static_cast<size_t>(role)]; }

  const std::vector<UString>& header_;
  int at_[kColumnRoleCount];
  std::vector<int> memoMore;
};

// The trimmed cell of a column; empty without the column. The line splitter
// trims its fields already, so this copies nothing.
UStringView Value(const std::vector<UString>& fields, int at) {
  if (at < 0 || static_cast<size_t>(at) >= fields.size()) return {};
  return TrimToView(fields[static_cast<size_t>(at)]);
}

// The accounts by label for one scan. Labels do not change while a scan runs
// (a row sets its account's name, number and type text to the values that
// gave the label), so a map gives FindByLabel's answer without walking every
// account for every row, which a column of distinct account values would
// make quadratic.
class AccountIndex {
 public:
  explicit AccountIndex(TParsedAccountList& accounts) : accounts_(accounts) {
    for (const auto& a : accounts) byLabel_.emplace(a->AccountLabel(), a.get());
  }
  TParsedAccount* FindOrCreate(const UString& label, const UString& fileName) {
    auto it = byLabel_.find(label);
    if (it != byLabel_.end()) return it->second;
    TParsedAccount* a = accounts_.Create(fileName);
    byLabel_.emplace(label, a);
    return a;
  }
  // The account of rows without account values: the one labelled as an
  // account without name, number and type text, looked up once.
  TParsedAccount* Default(const UString& fileName) {
    if (!default_) default_ = FindOrCreate(DefaultAccountLabel, fileName);
    return default_;
  }

 private:
  TParsedAccount* default_ = nullptr;
  TParsedAccountList& accounts_;
  TTextMap<TParsedAccount*> byLabel_;
};


void StoreSigned(TParsedTransaction& T, double a) {
  if (a >= 0) {
    T.SetAmountIn(a);
    T.SetAmountOut(0);
  } else {
    T.SetAmountOut(-a);
    T.SetAmountIn(0);
  }
}

// What the texts of the recent rows were made for (see TRecentTexts).
enum TextKind : uint32_t { kRawDateText, kTypeText, kCheckText, kCheckInText, kNameText, kMemoText, kCategoryText };

bool Convert(TParseContext& ctx, const Columns& col, const std::vector<UString>& fields,
             TParsedTransaction& T, const UString& fileName, const TCSVConfig& c, TStatementSet& set,
             AccountIndex* accounts, TRecentTexts& texts) {
  // The row's texts live in the set's arena.
  TTextArena& arena = set.Texts;
  auto plain = [&](UStringView v) { return arena.Make(v); };
  auto clean = [&](UStringView v) { return CleanText(arena, v); };
  auto cleanCheckIn = [&](UStringView s) { return CleanText(arena, ExtractCheckFromMemo(s)); };
  // The check number found in a text, cleaned.
  auto checkIn = [&](UStringView v) -> const TText& { return texts.Get(kCheckInText, v, cleanCheckIn); };
  const TAmountHelper& amounts = ctx.Amounts;
  auto ConvertLenient = [&](UStringView s, double& v) { return amounts.TryConvertAmount(s, v, false); };
  // 1. Date.
  if (!c.DateField.empty()) {
    const UStringView raw = Value(fields, col[R::Date]);
    T.SetRawDate(texts.Get(kRawDateText, raw, plain));
    TDate d = 0;
    if (ctx.Dates.ConvertDate(raw, d, c.CDateFormat, 0)) T.SetDate(d);
  } else {
    T.SetDate(Today());
  }

  // 2. Type from the flag column.
  const UStringView flag = Value(fields, col[R::ColumnType]);
  if (!c.ColumnTypeField.empty() && !flag.empty()) {
    T.SetTransType(texts.Get(kTypeText, flag, plain));
    const UString up = UpperCase(flag);
    int32_t number = 0;
    if (!TryStrToInt(up, number)) number = 0;
    if (IsTypeWord(kDebitTypeWords, up) || number >= 400)
      T.SetTransactionType(kTypeDebit);
    else if (IsTypeWord(kCreditTypeWords, up))
      T.SetTransactionType(kTypeCredit);
  }

  // 3. Check number.
  if (!c.CheckField.empty()) {
    UStringView v = Value(fields, col[R::Check]);
    if (!v.empty() && v != u"0") {
      UString unquoted;
      if (v.find_first_of(u"'\"") != UStringView::npos) {
        unquoted = v;
        std::erase(unquoted, u'\'');
        std::erase(unquoted, u'"');
        v = unquoted;
      }
      T.SetCheckNum(texts.Get(kCheckText, v, [&](UStringView s) {
        const UString found = ExtractCheckFromMemo(s);
        return CleanText(arena, found.empty() ? s : UStringView(found));
      }));
    }
  }

  // 4. References.
  if (UStringView v = Value(fields, col[R::Reference]); !v.empty()) T.SetReference(CleanText(arena, v));
  if (UStringView v = Value(fields, col[R::Reference2]); !v.empty()) T.SetReference2(v);

  // 5. Amounts.
  double a = 0;
  if (c.AmountField.empty() && c.AmountInField != c.AmountOutField) {
    if (ConvertLenient(Value(fields, col[R::AmountIn]), a)) T.SetAmountIn(std::fabs(a));
    if (ConvertLenient(Value(fields, col[R::AmountOut]), a)) T.SetAmountOut(std::fabs(a));
  } else {
    const int at = c.AmountField.empty() ? col[R::AmountIn] : col[R::Amount];
    if (ConvertLenient(Value(fields, at), a)) {
      if (T.TransactionType() == kTypeDebit)
        a = -std::fabs(a);
      else if (T.TransactionType() == kTypeCredit && !c.AmountField.empty())
        a = std::fabs(a);
      StoreSigned(T, a);
    }
  }
  if (T.TransactionType() == kTypeUndecided) T.SetTransactionType(T.Amount() < 0 ? kTypeDebit : kTypeCredit);

  // 6. Payee.
  if (!c.NameField.empty()) {
    const UStringView v = Value(fields, col[R::Name]);
    if (!v.empty()) T.SetRawName(texts.Get(kNameText, v, clean));
    if (T.CheckNum().empty() || SameText(T.CheckNum(), u"N/A")) T.SetCheckNum(checkIn(v));
  }

  // 7. Memo, continued over the numbered memo columns.
  if (!c.MemoField.empty()) {
    const UStringView v = Value(fields, col[R::Memo]);
    if (!v.empty()) {
      const TText memo = texts.Get(kMemoText, v, clean);
      T.SetMemo(memo);
      T.SetRawMemo(memo);
    }
    if (!col.memoMore.empty()) {
      UString joined = T.RawMemo();
      for (int at : col.memoMore) {
        joined += u' ';
        joined += Value(fields, at);
      }
      T.SetRawMemo(joined);
      T.SetMemo(T.RawMemo());
    }
    if (T.CheckNum().empty()) {
      // The memo's text when it is the cell's, found by the memo's block.
      if (!col.memoMore.empty() || T.RawMemo() != v)
        T.SetCheckNum(checkIn(v));
      else
        T.SetCheckNum(texts.Get(kCheckInText, T.RawMemo(), cleanCheckIn));
    }
  }

  // 8. Text roles.
  auto text = [&](int at, auto set) {
    const UStringView v = Value(fields, at);
    if (!v.empty()) set(v);
  };
  text(col[R::Category], [&](UStringView v) { T.SetRawCategory(texts.Get(kCategoryText, v, clean)); });
  text(col[R::Tag], [&](UStringView v) { T.SetRawTag(v); });
  text(col[R::ParentClass], [&](UStringView v) { T.SetParentClass(v); });
  text(col[R::Class], [&](UStringView v) { T.SetRawClass(v); });
  text(col[R::IIFType], [&](UStringView v) { T.SetIIFType(v); });
  text(col[R::InvItem], [&](UStringView v) { T.SetInvItem(v); });
  text(col[R::Address], [&](UStringView v) { T.SetAddress(v); });
  text(col[R::Cleared], [&](UStringView v) { T.SetCleared(v); });
  text(col[R::Reimbursed], [&](UStringView v) { T.SetReimbursed(v); });
  text(col[R::InvestmentAction], [&](UStringView v) { T.SetInvestmentAction(v); });
  text(col[R::SecurityName], [&](UStringView v) {
    T.SetSecurityName(v);
    T.SetSecurityType(u"INTERNAL");
    T.RegisterSecurityByName(set.Securities);
  });
  text(col[R::Ticker], [&](UStringView v) {
    T.SetTicker(v);
    T.RegisterSecurityByName(set.Securities);
  });

  // 9. Number roles.
  if (!c.PriceField.empty()) T.SetPrice(amounts.ConvertAmount(Value(fields, col[R::Price])));
  if (!c.QuantityField.empty()) T.SetQuantity(amounts.ConvertAmount(Value(fields, col[R::Quantity])));
  if (!c.CommissionField.empty())
    T.SetCommission(std::fabs(amounts.ConvertAmount(Value(fields, col[R::Commission]))));
  if (!c.AmountTransferredField.empty())
    T.SetAmountTransferred(amounts.ConvertAmount(Value(fields, col[R::AmountTransferred])));
  if (!c.BalanceField.empty()) T.SetBalance(amounts.ConvertAmount(Value(fields, col[R::Balance])));

  // 10. Account.
  const UStringView bankId = Value(fields, col[R::BankID]);
  const UStringView name = Value(fields, col[R::Account]);
  const UStringView number = Value(fields, col[R::AccountID]);
  UStringView currency = Value(fields, col[R::Currency]);
  int32_t ignored = 0;
  if (currency.size() != 3 || TryStrToInt(currency, ignored)) currency = {};
  const UStringView typeText = Value(fields, col[R::AccountType]);
  const bool accountValues =
      !bankId.empty() || !name.empty() || !number.empty() || !currency.empty() || !typeText.empty();
  if (accounts && !accountValues) {
    T.SwitchAccount(accounts->Default(fileName));
    T.SetTouched();
  } else {
    const UString label = TParsedAccount::GetAccountLabel(UString(name), UString(number), UString(typeText));
    if (accounts) {
      T.SwitchAccount(accounts->FindOrCreate(label, fileName));
      T.SetTouched();
    } else {
      T.AssignAccount(set.Accounts, label, fileName);
    }
  }
  if (accountValues) {
    TParsedAccount* acc = T.Account();
    acc->AccountName = name;
    acc->AccountRawType = typeText;
    if (!typeText.empty()) acc->AccountType = TParsedAccount::GetAccountType(typeText);
    if (acc->AccountType == 0) acc->AccountType = TParsedAccount::GetAccountType(name);
    acc->BankID = bankId;
    acc->AccountID = number;
    acc->Currency = currency;
  }

  // 11. Splits, one part per split column.
  for (int k = 0; k < 8; ++k) {
    const UString& name = RoleField(c, SplitRole(k));
    if (name.empty()) continue;
    auto S = std::make_unique<TParsedTransaction>();
    S->SetCategory(k + 1);
    S->SetRawCategory(name);
    S->SetRawName(T.RawName());
    double v = 0;
    if (ConvertLenient(Value(fields, col[SplitRole(k)]), v)) S->SetSplitAmount(v);
    T.AddSplitTransaction(std::move(S));
  }

  // 12. Investment rows.
  if (T.Price() != 0 || T.Quantity() != 0) {
    if (T.SecurityName().empty() && !T.RawMemo().empty()) {
      UString m = UpperCase(T.RawMemo());
      m = ReplaceFirst(m, u" WASH SALE ", u"@");
      m = ReplaceFirst(m, u" SPONS ADR ", u"@");
      m = ReplaceFirst(m, u" CL A ", u"@");
      const size_t at = m.find(u'@');
      if (at != UString::npos) T.SetSecurityName(Trim(UStringView(m).substr(0, at)));
    }
    if (T.InvestmentAction().empty()) {
      const UString probe = UpperCase(T.TransType()) + u",";
      if (UStringView(kInvestmentWords).find(probe) != UStringView::npos) T.SetInvestmentAction(T.TransType());
    }
    const UString& action = T.InvestmentAction();
    if (SameText(action, u"SALE") || SameText(action, u"SOLD"))
      T.SetInvestmentAction(u"SELL");
    else if (SameText(action, u"PURCHASE") || SameText(action, u"BOUGHT"))
      T.SetInvestmentAction(u"BUY");
    if (!T.SecurityName().empty() && T.InvestmentAction().empty()) {
      if (T.Amount() > 0)
        T.SetInvestmentAction(u"BUY");
      else if (T.Amount() < 0)
        T.SetInvestmentAction(u"SELL");
    }
    T.SetQuantity(std::fabs(T.Quantity()));
    const double price = T.Price();
    if (price < 0) T.SetPrice(-price);
  }

  // 13. A row made a transaction when it set something that counts.
  return T.isTouched() && (T.Date() != 0 || T.Amount() != 0 || T.Quantity() != 0);
}

bool AllEmpty(const std::vector<UString>& fields) {
  for (const UString& f : fields)
    if (!IsBlankText(f)) return false;
  return true;
}

bool HasLetter(UStringView s) {
  for (char16_t c : s)
    if (IsLetter(c)) return true;
  return false;
}

bool AnyFieldHasTotal(const std::vector<UString>& fields) {
  for (const UString& f : fields)
    if (UpperCase(f).find(u"TOTAL:") != UString::npos) return true;
  return false;
}

// The field order the rows are read with: the layout's, or the preferred
// one when the layout names none.
int OrderIndex(const TDateHelper& dates, const UString& format) {
  const int i = dates.GetDateFormatIndex(format);
  return i < 0 ? 0 : i;
}

}  // namespace

bool RowToTransaction(TParseContext& ctx, TStatementSet& set, const std::vector<UString>& header,
                      const std::vector<UString>& fields, TParsedTransaction& T, const UString& fileName,
                      const TCSVConfig& config) {
  const Columns col(header, config);
  TRecentTexts texts;
  return Convert(ctx, col, fields, T, fileName, config, set, nullptr, texts);
}

int ScanCSV(TParseContext& ctx, TLines& lines, const TCSVConfig& config, std::vector<UString>* header,
            TStatementSet* set, const TCSVHeaderCallback& onHeader,
            const TCSVRowCallback& onRow, const UString& fileName, const TCSVAddedCallback& onAdded) {
  TDateHelper& dates = ctx.Dates;
  dates.ConsiderDotAsSeparator(true);
  TrimStrings(lines);
  const size_t count = lines.size();

  std::vector<UString> ownHeader;
  std::vector<UString>& names = header ? *header : ownHeader;
  GetHeader(ctx, lines, names, config);
  if (onHeader) onHeader(names);

  // Only the dates of this scan may confirm an order: the rows are compared
  // with the order they were read with, not with what an earlier statement
  // or the machine's date format left behind.
  const int usedOrder = OrderIndex(dates, config.CDateFormat);
  dates.SetConfirmedDateFormat(TDateHelper::GetDateFormatByIndex(usedOrder));

  const Columns col(names, config);
  std::unique_ptr<AccountIndex> accounts;
  TParsedTransactionList* transactions = set ? &set->Transactions : nullptr;
  if (set) accounts = std::make_unique<AccountIndex>(set->Accounts);
  const int firstOfScan = transactions ? transactions->Count() : 0;
  const char16_t sep = config.CFieldSeparator;
  const int firstRow = FirstBodyRow(config);
  const size_t firstLine = firstRow < 0 ? 0 : static_cast<size_t>(firstRow);
  // A row per line at most.
  if (transactions && firstLine < count) transactions->Reserve(count - firstLine);
  const bool logging = static_cast<bool>(ctx.Log);
  int added = 0;
  UString firstDebit, firstCredit;
  std::vector<UString> fields;
  TRecentTexts texts;
  UString lineScratch;

  const bool release = ctx.ReleaseScannedLines;
  for (size_t i = firstLine; i < count; ++i) {
    if (release && i % 4096 == 0) lines.ReleaseBefore(i);
    if (!lines.Holds(i, sep)) continue;
    const UStringView line = lines.View(i, lineScratch);
    SplitLineWithinLimit(ctx, line, fields, sep);
    if (fields.size() < names.size()) fields.resize(names.size());
    if (AllEmpty(fields)) continue;
    if (i + 1 == count && firstRow > 1 && AnyFieldHasTotal(fields)) break;
    if (onRow) onRow(static_cast<uint32_t>(i), names, fields, config, fileName);
    if (!transactions) continue;

    // The row is made in place and taken back when it is no transaction.
    TParsedTransaction* t = transactions->AddNew();
    bool keep = Convert(ctx, col, fields, *t, fileName, config, *set, accounts.get(), texts);
    // A balance or total line without a date is no transaction, whether or
    // not it carries a figure in the amount column.
    if (keep && t->Date() == 0 && TMatchHelper::Match(t->RawMemo(), kBalanceLineWords, false, true)) keep = false;
    // Words where the date belongs ("Totals") that read as no date in any
    // order mark a summary line, whatever figures stand beside them. A row
    // with an empty date cell is not one.
    if (keep && t->Date() == 0 && !config.DateField.empty() && HasLetter(t->RawDate())) keep = false;
    if (!keep) {
      transactions->Delete(transactions->Count() - 1);
      continue;
    }
    t->SetRow(transactions->Count());
    ++added;
    if (onAdded) onAdded(*t);
    if (logging) ctx.Log(DateToStr(t->Date(), ctx.Settings()) + u";" + t->RawDate());
    if (t->Date() == 0) {
      // Only for what the recogniser learns from it.
      TDate unused = 0;
      dates.ConvertDate(t->RawDate(), unused, 0);
    }
    if (t->TransactionType() == kTypeDebit && firstDebit.empty()) firstDebit = t->TransType();
    if (t->TransactionType() == kTypeCredit && firstCredit.empty()) firstCredit = t->TransType();
  }

  if (!transactions) return added;
  const int end = transactions->Count();

  // Only credits carry a type text: the rows without one are the debits,
  // written unsigned.
  if (firstDebit.empty() && !firstCredit.empty()) {
    for (int k = firstOfScan; k < end; ++k) {
      TParsedTransaction* t = (*transactions)[k];
      if (t->TransType().empty()) {
        t->SetAmount(-t->Amount());
        // The parts follow their parent, or its block would no longer balance.
        for (const auto& part : t->Split()) part->SetSplitAmount(-part->SplitAmount());
      }
    }
  }

  // The statement proved to use another field order than the one its rows
  // were read with: read them again in that order.
  const bool orderChanged = OrderIndex(dates, dates.ConfirmedDateFormat()) != usedOrder;
  if (orderChanged || dates.RescanNeeded()) {
    dates.SetConfirmedAsPreferredDateFormat();
    if (orderChanged) {
      for (int k = firstOfScan; k < end; ++k) {
        TParsedTransaction* t = (*transactions)[k];
        TDate d = 0;
        if (dates.ConvertDate(t->RawDate(), d, 0)) t->SetDate(d);
      }
    }
  }
  return added;
}

}  // namespace kestrow
