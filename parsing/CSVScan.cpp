#include "parsing/CSVScan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "model/TextCleanup.h"
#include "parsing/PayeeCleanup.h"
#include "parsing/LayoutSteps.h"
#include "parsing/SummaryLines.h"
#include "parsing/Vocabulary.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/KeyedHash.h"
#include "platform/LargeBlocks.h"
#include "platform/Latin1.h"
#include "platform/OrderedWork.h"

namespace kestrow {

namespace {

using R = TColumnRole;

using vocabulary::kCreditTypeWords;
using vocabulary::kDebitTypeWords;

constexpr char16_t kInvestmentWords[] = u"BUY,SELL,PURCHASE,SALE,";

// The characters of the longer list of type words: a text longer than
// this stands in neither, however its letters read.
constexpr size_t kTypeWordsRoom = std::max(std::size(kDebitTypeWords), std::size(kCreditTypeWords)) - 1;

// Whether ",upperText," stands in words (",A,B,"); a text too long for
// words to hold it is refused before a probe is made of it.
bool IsTypeWord(UStringView words, UStringView upperText) {
  if (upperText.size() + 2 > words.size()) return false;
  UString probe;
  probe.reserve(upperText.size() + 2);
  probe += u',';
  probe += upperText;
  probe += u',';
  return words.find(probe) != UStringView::npos;
}

// The rows without a flag a statement whose other rows all carry one may
// hold: its lines of balances and totals.
constexpr int kUnflaggedLines = 2;

// Whether the sides of rows from..end of list come from the words of a flag
// column: a flag word gives the first debit's or the first credit's side
// ("D" beside the Italian "A"), and either both sides carry flags or only a
// balance or a total line goes without one (a statement of debits alone).
// A row without a flag then has no known sign.
bool SidesByFlagWords(const TCSVConfig& config, const TParsedTransactionList& list, int from, int end,
                      const TText& firstDebit, const TText& firstCredit) {
  if (config.ColumnTypeField.empty() || (firstDebit.empty() && firstCredit.empty())) return false;
  if (!IsTypeWord(kDebitTypeWords, UpperCase(firstDebit.Str())) &&
      !IsTypeWord(kCreditTypeWords, UpperCase(firstCredit.Str())))
    return false;
  if (!firstDebit.empty() && !firstCredit.empty()) return true;
  int unflagged = 0;
  for (int k = from; k < end && unflagged <= kUnflaggedLines; ++k) unflagged += list[k]->TransType().empty();
  return unflagged <= kUnflaggedLines;
}

// The header position of every role of the layout, looked up once per scan
// with FindColumnName (the first name equal ignoring case, or the column a
// held name was cut from); -1 when the role has no column or the header
// lacks its name.
struct Columns {
  explicit Columns(const std::vector<UString>& header, const TCSVConfig& c) : header_(header) {
    for (const TColumnRoleInfo& role : kColumnRoles) at_[static_cast<size_t>(role.Role)] = Find(c.*(role.Field));
    // A memo column numbered 1 continues in the columns numbered 2, 3, ...
    // (a held name that names no column has no number).
    size_t held = 0;
    const bool lost = IsHeldColumnName(c.MemoField, held) && at_[static_cast<size_t>(TColumnRole::Memo)] < 0;
    const UStringView m = lost ? UStringView() : Name(c.MemoField);
    if (!m.empty() && m.back() == u'1' && !StartsStr(u"Field", m)) {
      const UStringView stem = m.substr(0, m.size() - 1);
      for (int64_t n = 2;; ++n) {
        const int at = FindNumbered(stem, IntToStr(n));
        if (at < 0) break;
        memoMore.push_back(at);
      }
    }
    amountsApart = Name(c.AmountInField) != Name(c.AmountOutField);
    for (int k = 0; k < 8; ++k) splitNames[k] = Name(RoleField(c, SplitRole(k)));
  }

  int Find(const UString& name) const { return FindColumnName(header_, name); }
  // The whole name a name of the layout stands for (see FullColumnName).
  UStringView Name(const UString& name) const { return FullColumnName(header_, name); }
  int operator[](TColumnRole role) const { return at_[static_cast<size_t>(role)]; }

  const std::vector<UString>& header_;
  int at_[kColumnRoleCount];
  std::vector<int> memoMore;
  // Whether the layout's deposit and withdrawal names differ, and the whole
  // names of its split roles, which the layout or the header holds.
  bool amountsApart = false;
  UStringView splitNames[8];

 private:
  // Find for stem followed by number, without a copy of the stem: the
  // number is compared first, so a long stem is read whole only against a
  // name that ends in that number.
  int FindNumbered(UStringView stem, UStringView number) const {
    for (size_t i = 0; i < header_.size(); ++i) {
      const UStringView h = header_[i];
      if (h.size() == stem.size() + number.size() && SameText(h.substr(stem.size()), number) &&
          SameText(h.substr(0, stem.size()), stem))
        return static_cast<int>(i);
    }
    return -1;
  }
};

// The trimmed cell of a column; empty without the column. The line splitter
// trims its fields already, so this copies nothing.
UStringView Value(const std::vector<UString>& fields, int at) {
  if (at < 0 || static_cast<size_t>(at) >= fields.size()) return {};
  return TrimToView(fields[static_cast<size_t>(at)]);
}

// The accounts by label for one scan. Labels do not change while a scan runs
// (a row sets its account's name, number and type text to the values that
// gave the label), so an index gives FindByLabel's answer without walking
// every account for every row, which a column of distinct account values
// would make quadratic, and without a copy of each label.
class AccountIndex {
 public:
  explicit AccountIndex(TParsedAccountList& accounts) : accounts_(accounts), byLabel_(accounts) {}
  TParsedAccount* FindOrCreate(UStringView name, UStringView number, UStringView typeText, const UString& fileName,
                               UString* ownName = nullptr) {
    return byLabel_.FindOrCreate(accounts_, name, number, typeText, fileName, ownName);
  }
  // The account of rows without account values: the one labelled as an
  // account without name, number and type text, looked up once, with room
  // for the rows expected.
  TParsedAccount* Default(const UString& fileName) {
    if (!default_) {
      default_ = FindOrCreate({}, {}, {}, fileName);
      default_->Reserve(expectedRows_);
    }
    return default_;
  }
  void ExpectRows(size_t rows) { expectedRows_ = rows; }

 private:
  TParsedAccount* default_ = nullptr;
  size_t expectedRows_ = 0;
  TParsedAccountList& accounts_;
  TAccountLabelIndex byLabel_;
};

// Thrown by a row whose account cells its run's notes cannot hold: the run
// is then made again in order on the joining thread.
struct TooMuchForNotes {};

// The account cells of a row.
struct AccountCells {
  UStringView bankId, name, number, currency, typeText;
  bool Any() const {
    return !bankId.empty() || !name.empty() || !number.empty() || !currency.empty() || !typeText.empty();
  }
};

AccountCells ReadAccountCells(const Columns& col, const std::vector<UString>& fields) {
  AccountCells a;
  a.bankId = Value(fields, col[R::BankID]);
  a.name = Value(fields, col[R::Account]);
  a.number = Value(fields, col[R::AccountID]);
  a.currency = Value(fields, col[R::Currency]);
  int32_t ignored = 0;
  if (a.currency.size() != 3 || TryStrToInt(a.currency, ignored)) a.currency = {};
  a.typeText = Value(fields, col[R::AccountType]);
  return a;
}

// The account cells of the rows a thread made, kept in row order for the
// thread that files the rows under their accounts: one text, five ends a row.
class AccountNotes {
 public:
  // False, noting nothing, when the text would pass what an end holds.
  bool Add(const AccountCells& a) {
    const size_t more = a.bankId.size() + a.name.size() + a.number.size() + a.currency.size() + a.typeText.size();
    if (chars_.size() + more > std::numeric_limits<uint32_t>::max()) return false;
    for (UStringView v : {a.bankId, a.name, a.number, a.currency, a.typeText}) {
      chars_ += v;
      ends_.push_back(static_cast<uint32_t>(chars_.size()));
    }
    return true;
  }
  size_t Rows() const { return ends_.size() / 5; }
  AccountCells Get(size_t row) const {
    UStringView v[5];
    for (size_t k = 0; k < 5; ++k) {
      const size_t end = ends_[5 * row + k];
      const size_t begin = 5 * row + k == 0 ? 0 : ends_[5 * row + k - 1];
      v[k] = UStringView(chars_).substr(begin, end - begin);
    }
    return {v[0], v[1], v[2], v[3], v[4]};
  }

 private:
  UString chars_;
  std::vector<uint32_t> ends_;
};

// Files T under the account its cells name, as a row read on its own: the
// default account without any, else the one of its label, made when none
// has it; the account takes the cells' values. With accounts none, the
// account is looked up by label in the set's list. A new account takes
// ownName (the cell whose whole text is the name) instead of a copy.
void FileUnderAccount(TParsedTransaction& T, AccountCells a, TStatementSet& set, AccountIndex* accounts,
                      const UString& fileName, UString* ownName = nullptr) {
  const bool accountValues = a.Any();
  if (accounts && !accountValues) {
    T.SwitchAccount(accounts->Default(fileName));
    T.SetTouched();
  } else if (accounts) {
    T.SwitchAccount(accounts->FindOrCreate(a.name, a.number, a.typeText, fileName, ownName));
    T.SetTouched();
    // The name may have moved into the account.
    if (ownName && ownName->empty()) a.name = T.Account()->AccountName;
  } else {
    T.AssignAccount(set.Accounts,
                    TParsedAccount::GetAccountLabel(UString(a.name), UString(a.number), UString(a.typeText)),
                    fileName);
  }
  if (accountValues) {
    TParsedAccount* acc = T.Account();
    if (UStringView(acc->AccountName).data() != a.name.data()) acc->AccountName = a.name;
    acc->AccountRawType = a.typeText;
    if (!a.typeText.empty()) acc->AccountType = TParsedAccount::GetAccountType(a.typeText);
    if (acc->AccountType == 0) acc->AccountType = TParsedAccount::GetAccountType(a.name);
    acc->BankID = a.bankId;
    acc->AccountID = a.number;
    acc->Currency = a.currency;
  }
}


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

// The text of view, a long view into field, made in arena from field
// itself: copied a piece at a time, the pages of field behind each piece
// given back, so that the field and the text never stand whole together.
// field is not read again.
TText TakeLongText(TTextArena& arena, UString& field, UStringView view) {
  constexpr size_t kPiece = size_t{1} << 20;
  char16_t* chars = field.data() + (view.data() - field.data());
  const size_t size = view.size();
  const bool narrow = FitsLatin1(view);
  TText text = arena.MakeRoom(size, narrow);
  for (size_t at = 0; at < size; at += kPiece) {
    const size_t n = std::min(kPiece, size - at);
    if (narrow)
      NarrowLatin1(UStringView(chars + at, n), text.NarrowRoom() + at);
    else
      std::copy(chars + at, chars + at + n, text.WideRoom() + at);
    ReleasePages(chars, (at + n) * sizeof(char16_t));
  }
  return text;
}

// The memo text CleanText makes of memo, a long view into field: cleaned
// where it lies, then taken as TakeLongText takes a text.
TText TakeLongMemo(TTextArena& arena, UString& field, UStringView memo) {
  CleanTextInPlace(field.data() + (memo.data() - field.data()), memo.size());
  TText text = TakeLongText(arena, field, memo);
  text.MarkClean();
  return text;
}

// Whether column at is read by one role alone.
bool OnlyOneRoleReads(const Columns& col, int at) {
  int readers = 0;
  for (size_t r = 0; r < kColumnRoleCount; ++r) readers += col.at_[r] == at ? 1 : 0;
  return readers == 1 && std::find(col.memoMore.begin(), col.memoMore.end(), at) == col.memoMore.end();
}

// Fills T from a row. Its texts live in arena. With accountLater the row
// is marked as filed and its caller files it under its account later, in
// row order: the default account's for a layout without account columns,
// else the one of the cells noted in notes. ownFields are the row's fields,
// as fields, which are not read again: a long account name's cell may be
// taken for the name, a long class's or transaction type's field for the
// text and, with takeLongMemo, a long memo's field for the memo.
bool Convert(TParseContext& ctx, const Columns& col, const std::vector<UString>& fields,
             TParsedTransaction& T, const UString& fileName, const TCSVConfig& c, TStatementSet& set,
             TTextArena& arena, AccountIndex* accounts, TRecentTexts& texts, bool accountLater = false,
             AccountNotes* notes = nullptr, std::vector<UString>* ownFields = nullptr,
             bool takeLongMemo = false) {
  auto plain = [&](UStringView v) { return arena.Make(v); };
  auto clean = [&](UStringView v) { return CleanText(arena, v); };
  auto cleanCheckIn = [&](UStringView s) { return CleanText(arena, ExtractCheckFromMemo(s)); };
  // The check number found in a text, cleaned.
  auto checkIn = [&](UStringView v) -> const TText& { return texts.Get(kCheckInText, v, cleanCheckIn); };
  const TAmountHelper& amounts = ctx.Amounts;
  // The field of a role's long text v when v is the whole field and no
  // other role reads it: the text is then made from the field itself, or is
  // the field, instead of a copy beside it.
  auto longField = [&](TColumnRole role, UStringView v) -> UString* {
    const int at = col[role];
    if (!ownFields || v.size() <= kLongText || !OnlyOneRoleReads(col, at)) return nullptr;
    UString& field = (*ownFields)[static_cast<size_t>(at)];
    return field.data() == v.data() && field.size() == v.size() ? &field : nullptr;
  };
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
    // Upper case changes no digit, sign or blank, all that a number reads;
    // only a flag that may stand in a list of type words is upper-cased.
    int32_t number = 0;
    if (!TryStrToInt(flag, number)) number = 0;
    const bool mayBeWord = flag.size() + 2 <= kTypeWordsRoom;
    const UString up = mayBeWord ? UpperCase(flag) : UString();
    if ((mayBeWord && IsTypeWord(kDebitTypeWords, up)) || number >= 400)
      T.SetTransactionType(kTypeDebit);
    else if (mayBeWord && IsTypeWord(kCreditTypeWords, up))
      T.SetTransactionType(kTypeCredit);
    // A long flag is met once: made without the recent texts, as a long
    // memo below, and from its field when nothing else reads it (which the
    // flag's view is then not read after).
    if (UString* field = longField(R::ColumnType, flag))
      T.SetTransType(TakeLongText(arena, *field, flag));
    else
      T.SetTransType(flag.size() > kLongText ? plain(flag) : texts.Get(kTypeText, flag, plain));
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
  if (c.AmountField.empty() && col.amountsApart) {
    if (ConvertLenient(Value(fields, col[R::AmountIn]), a)) T.SetAmountIn(std::fabs(a));
    if (ConvertLenient(Value(fields, col[R::AmountOut]), a)) T.SetAmountOut(std::fabs(a));
  } else {
    const int at = c.AmountField.empty() ? col[R::AmountIn] : col[R::Amount];
    const UStringView v = Value(fields, at);
    if (ConvertLenient(v, a)) {
      if (c.CreditMarkIsMoneyIn && TAmountHelper::SideMark(v) > 0) a = std::fabs(a);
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
    // A long name is met once, and made without the recent texts, as a long
    // memo below.
    const bool once = v.size() > kLongText;
    if (!v.empty()) T.SetRawName(once ? clean(v) : texts.Get(kNameText, v, clean));
    if (T.CheckNum().empty() || SameText(T.CheckNum().Str(), u"N/A"))
      T.SetCheckNum(once ? cleanCheckIn(v) : checkIn(v));
  }

  // 7. Memo, continued over the numbered memo columns.
  if (!c.MemoField.empty()) {
    const UStringView v = Value(fields, col[R::Memo]);
    // A long memo whose field nothing else reads becomes the memo in the
    // field's place; the check number it holds is read from it first.
    const bool take = takeLongMemo && ownFields && v.size() > kLongText && OnlyOneRoleReads(col, col[R::Memo]);
    if (take && T.CheckNum().empty()) T.SetCheckNum(cleanCheckIn(v));
    if (!v.empty()) {
      // A long memo is met once: made without the recent texts, whose slot
      // would keep a copy of its key when cleaning changes it.
      const TText memo = take                  ? TakeLongMemo(arena, (*ownFields)[static_cast<size_t>(col[R::Memo])], v)
                         : v.size() > kLongText ? clean(v)
                                                : texts.Get(kMemoText, v, clean);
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
    if (T.CheckNum().empty() && !take) {
      // The memo's text when it is the cell's, found by the memo's block.
      if (v.size() > kLongText) {
        // A long memo is met once: it is read where it lies, not widened
        // into the recent texts' copy of their key, which would hold it.
        T.SetCheckNum(cleanCheckIn(v));
      } else if (!col.memoMore.empty() || T.RawMemo() != v) {
        T.SetCheckNum(checkIn(v));
      } else {
        T.SetCheckNum(texts.Get(kCheckInText, T.RawMemo(), cleanCheckIn));
      }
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
  text(col[R::Class], [&](UStringView v) {
    if (UString* field = longField(R::Class, v))
      T.TakeRawClass(std::move(*field));
    else
      T.SetRawClass(v);
  });
  text(col[R::IIFType], [&](UStringView v) {
    if (UString* field = longField(R::IIFType, v))
      T.TakeIIFType(std::move(*field));
    else
      T.SetIIFType(v);
  });
  text(col[R::InvItem], [&](UStringView v) { T.SetInvItem(v); });
  text(col[R::Address], [&](UStringView v) { T.SetAddress(v); });
  text(col[R::Cleared], [&](UStringView v) { T.SetCleared(v); });
  text(col[R::Reimbursed], [&](UStringView v) { T.SetReimbursed(v); });
  text(col[R::InvestmentAction], [&](UStringView v) { T.SetInvestmentAction(v); });
  text(col[R::SecurityName], [&](UStringView v) {
    if (UString* field = longField(R::SecurityName, v))
      T.SetSecurityName(TakeLongText(arena, *field, v));
    else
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
  const AccountCells cells = ReadAccountCells(col, fields);
  if (accountLater) {
    T.SetTouched();
    if (notes && !notes->Add(cells)) throw TooMuchForNotes();
  } else {
    // A long name is met once: its cell becomes the name of an account made
    // for it, instead of a copy beside it.
    UString* ownName = nullptr;
    if (ownFields && cells.name.size() > kLongText) {
      UString& cell = (*ownFields)[static_cast<size_t>(col[R::Account])];
      if (cell.data() == cells.name.data() && cell.size() == cells.name.size()) ownName = &cell;
    }
    FileUnderAccount(T, cells, set, accounts, fileName, ownName);
  }

  // 11. Splits, one part per split column.
  for (int k = 0; k < 8; ++k) {
    const UString& name = RoleField(c, SplitRole(k));
    if (name.empty()) continue;
    auto S = std::make_unique<TParsedTransaction>();
    S->SetCategory(k + 1);
    S->SetRawCategory(col.splitNames[k]);
    S->SetRawName(T.RawName());
    double v = 0;
    if (ConvertLenient(Value(fields, col[SplitRole(k)]), v)) S->SetSplitAmount(v);
    T.AddSplitTransaction(std::move(S));
  }

  // 12. Investment rows.
  if (T.Price() != 0 || T.Quantity() != 0) {
    if (T.SecurityName().empty() && !T.RawMemo().empty()) {
      UString m = UpperCase(T.RawMemo().Str());
      m = ReplaceFirst(m, u" WASH SALE ", u"@");
      m = ReplaceFirst(m, u" SPONS ADR ", u"@");
      m = ReplaceFirst(m, u" CL A ", u"@");
      const size_t at = m.find(u'@');
      if (at != UString::npos) T.SetSecurityName(Trim(UStringView(m).substr(0, at)));
    }
    // Only a type shorter than the list of investment words can stand in it.
    if (T.InvestmentAction().empty() && T.TransType().size() < std::size(kInvestmentWords) - 1) {
      const UString probe = UpperCase(T.TransType().Str()) + u",";
      if (UStringView(kInvestmentWords).find(probe) != UStringView::npos) T.SetInvestmentAction(T.TransType().Str());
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
  return Convert(ctx, col, fields, T, fileName, config, set, set.Texts, nullptr, texts);
}

namespace {

// Lines holding characters a thread takes at a time, in order, and the
// characters they hold at least.
constexpr size_t kScanChunk = 4096;
constexpr size_t kScanChunkChars = size_t{1} << 17;
// Lines read on one thread between two releases of those passed.
constexpr size_t kReleaseLines = 4096;
// Lines holding characters read on the calling thread before the others
// start: enough for the first dates to show whether a dot separates them.
constexpr size_t kFirstLines = 1024;
// Runs of lines made ahead of the one joining the list, per thread: enough
// to keep every thread busy, few enough that the lines read stay few.
constexpr size_t kChunksAheadPerThread = 4;

// The body scan: one line after the other on this thread, or, for a large
// statement, runs of lines made by several threads and joined in order.
class Scanner {
 public:
  Scanner(TParseContext& ctx, TLines& lines, const TCSVConfig& config, const std::vector<UString>& names,
          TStatementSet* set, const TCSVRowCallback& onRow, const UString& fileName,
          const TCSVAddedCallback& onAdded, TScanThreads* threads)
      : ctx_(ctx), lines_(lines), config_(config), names_(names), set_(set), onRow_(onRow), fileName_(fileName),
        threads_(threads), col_(names, config), transactions_(set ? &set->Transactions : nullptr),
        sep_(config.CFieldSeparator), count_(lines.size()), firstRow_(FirstBodyRow(config)),
        logging_(static_cast<bool>(ctx.Log)), release_(ctx.ReleaseScannedLines) {
    if (set) accounts_ = std::make_unique<AccountIndex>(set->Accounts);
    finish_ = &onAdded;
  }

  int Run() {
    const size_t firstLine = firstRow_ < 0 ? 0 : static_cast<size_t>(firstRow_);
    // A row per line that holds a character at most.
    const size_t rows = firstLine < count_ ? lines_.Holding(firstLine, count_) : 0;
    if (transactions_ && rows > 0) transactions_->Reserve(rows);
    // Without account columns every row is the default account's.
    if (accounts_ && rows > 0 && !AccountColumns()) accounts_->ExpectRows(rows);
    const bool parallel = Parallel(firstLine);
    if (threads_) threads_->RowsFinished = parallel;
    // The rows this thread makes are finished as the other threads' are.
    if (parallel) {
      ownFinisher_ = threads_->MakeFinisher(set_->Texts);
      finish_ = &ownFinisher_;
    }
    const size_t serialEnd = parallel ? lines_.PassHolding(firstLine, kFirstLines) : count_;
    size_t i = firstLine;
    serial_ = true;
    // The lines before the body (the header) were read before the scan.
    if (release_) lines_.ReleaseBefore(firstLine);
    // An empty line is no row: a run of them is passed at once.
    size_t released = firstLine;
    for (i = lines_.NextHolding(i, serialEnd); i < serialEnd; i = lines_.NextHolding(i + 1, serialEnd)) {
      if (release_ && i - released >= kReleaseLines) {
        lines_.ReleaseBefore(i);
        released = i;
      }
      if (!Line(i)) return added_;
    }
    serial_ = false;
    if (i < count_) ScanInParallel(i);
    return added_;
  }

  // The summary lines the words dropped, by their places in the list.
  const std::vector<TDroppedSummary>& Dropped() const { return dropped_; }
  // The rows kept whose words beside their roles describe them, by their
  // places in the list.
  const std::vector<TWordsBeside>& Beside() const { return beside_; }
  const TText& FirstDebit() const { return firstDebit_; }
  const TText& FirstCredit() const { return firstCredit_; }

 private:
  // The rows of a run of lines, made on a thread of their own.
  struct Batch {
    size_t first = 0, end = 0;
    // Whether a dot separated dates before and after the run (the line
    // splitter stops counting it once a date uses "/" or "-").
    bool dotBefore = true, dotAfter = true;
    TParsedTransactionList rows;
    // A mark per row: kDropped for a row that is no transaction, kNoDot
    // once the dot no longer separates dates, and above them the date order
    // the row confirmed, as 1 + its place in orders.
    std::vector<uint8_t> marks;
    std::vector<UString> orders;
    // The account cells of the rows, for a layout with account columns.
    AccountNotes notes;
    // The rows dropped as summary lines, ascending, and their amounts.
    std::vector<std::pair<uint32_t, double>> summaries;
    // The rows kept that are described by words beside their roles,
    // ascending, and those words.
    std::vector<std::pair<uint32_t, UString>> beside;
    std::exception_ptr error;
    // Made again in order by the joining thread.
    bool again = false;
  };
  static constexpr uint8_t kDropped = 1;
  static constexpr uint8_t kNoDot = 2;
  static constexpr int kOrderShift = 2;
  static constexpr size_t kMaxOrders = 63;

  // What one making thread works with: nothing of it is shared.
  struct Maker {
    explicit Maker(const TParseContext& main) : ctx(main.CopyForThread()) {}
    std::unique_ptr<TParseContext> ctx;
    TTextArena arena;
    TRecentTexts texts;
    TCSVAddedCallback finish;
    std::vector<UString> fields;
    UString scratch;
  };

  // Only rows that every thread can make alike: no callbacks or log that
  // watch the rows go by, and no security columns, whose rows fill a shared
  // table. The accounts are shared too, but a row's account cells are noted
  // and the joining thread files the rows under their accounts in order, so
  // the accounts are made as one thread makes them.
  bool Parallel(size_t firstLine) const {
    if (!threads_ || threads_->Count < 2 || !threads_->MakeFinisher || !transactions_ || onRow_ || logging_)
      return false;
    if (col_[R::SecurityName] >= 0 || col_[R::Ticker] >= 0) return false;
    return firstLine < count_ && lines_.Holding(firstLine, count_) > 2 * kScanChunk;
  }
  // Whether rows may name their accounts.
  bool AccountColumns() const {
    for (R role : {R::BankID, R::Account, R::AccountID, R::Currency, R::AccountType})
      if (col_[role] >= 0) return true;
    return false;
  }

  enum class Split { kNoRow, kRow, kEnd };
  // Line i split into fields with ctx: no row (no separator, or every field
  // blank), a row, or a last line of totals, which ends the body.
  // With lastReading the line's memory goes as its fields are made.
  Split SplitBodyLine(TParseContext& ctx, size_t i, std::vector<UString>& fields, UString& scratch,
                      bool lastReading = false) const {
    if (!lines_.Holds(i, sep_)) return Split::kNoRow;
    // A line of blanks only splits into blank fields, too few to pass the
    // limit: it is no row.
    if (lines_.IsBlank(i, static_cast<size_t>(kMaxColumns) - 1)) return Split::kNoRow;
    // Only the date column tells how the dates are written.
    if (lastReading)
      SplitLastReadingWithinLimit(ctx, lines_, i, fields, sep_, scratch, col_[R::Date]);
    else
      SplitStoredLineWithinLimit(ctx, lines_, i, fields, sep_, scratch, col_[R::Date]);
    ReleaseIfLong(scratch);
    if (fields.size() < names_.size()) fields.resize(names_.size());
    if (AllBlank(fields)) return Split::kNoRow;
    if (i + 1 == count_ && firstRow_ > 1 && EndsBody(fields)) return Split::kEnd;
    return Split::kRow;
  }

  // The first field holding a letter in a column that is neither the date
  // nor a money column.
  UStringView WordsBesideRoles(const std::vector<UString>& fields) const {
    for (size_t k = 0; k < fields.size(); ++k) {
      const int c = static_cast<int>(k);
      if (c == col_[R::Date] || c == col_[R::Amount] || c == col_[R::AmountIn] || c == col_[R::AmountOut] ||
          c == col_[R::Balance])
        continue;
      for (char16_t ch : fields[k])
        if (IsLetter(ch)) return fields[k];
    }
    return {};
  }

  // The words that describe row t to the summary-line rule where its payee
  // and memo are empty: those it holds beside its roles, where they begin
  // with a summary phrase ("Saldo vom:" in a column no role reads, on a
  // dated row whose money the whole statement must judge).
  UString WordsToJudge(const TParsedTransaction& t, const std::vector<UString>& fields) const {
    const TText& description = t.RawMemo().empty() ? t.RawName() : t.RawMemo();
    for (size_t i = 0; i < description.size(); ++i)
      if (description[i] > u' ') return {};
    return SummaryWordsOf(WordsBesideRoles(fields));
  }

  // Whether row t, made of fields, is a summary line by its words: only an
  // undated row of a layout with a date column may be one here. The rows
  // the words leave open are asked again with the statement's sums once
  // every row is read.
  bool Summary(TParseContext& ctx, const TParsedTransaction& t, const std::vector<UString>& fields) const {
    if (t.Date() != 0 || config_.DateField.empty()) return false;
    const UString description = t.RawMemo().empty() ? t.RawName().Str() : t.RawMemo().Str();
    TSummaryRow row;
    row.DateCell = Value(fields, col_[R::Date]);
    row.Description = description;
    // A row whose payee and memo are empty is read by the words it holds
    // elsewhere: a balance brought forward written in a column no role
    // reads ("Solde initial au 24.05.2025") is a summary line when its date
    // cell is empty too.
    if (TrimToView(description).empty()) {
      row.Description = WordsBesideRoles(fields);
      if (!row.Description.empty() && TrimToView(row.DateCell).empty()) return true;
    }
    // The words are read first; a row without an amount is a summary line
    // whatever they say.
    if (IsSummaryLine(row)) return true;
    for (R role : {R::Amount, R::AmountIn, R::AmountOut})
      if (CellIsAmount(ctx, Value(fields, col_[role]))) return false;
    return true;
  }

  // Line i on this thread; false at the line that ends the body.
  bool Line(size_t i) {
    // A long line is not read again: on this thread its memory goes while
    // its fields are made, and its fields' once the row is made.
    const bool longLine = lines_.Length(i) > kLongText;
    const Split split = SplitBodyLine(ctx_, i, fields_, lineScratch_, longLine && serial_ && release_);
    if (longLine && serial_ && release_) lines_.ReleaseBefore(i + 1);
    if (split != Split::kRow) return split == Split::kNoRow;
    if (onRow_) onRow_(static_cast<uint32_t>(i), names_, fields_, config_, fileName_);
    if (!transactions_) return true;

    // The row is made in place and taken back when it is no transaction.
    TParsedTransaction* t = transactions_->AddNew();
    // The fields of a long line are not read after the row is made.
    const bool made = Convert(ctx_, col_, fields_, *t, fileName_, config_, *set_, set_->Texts, accounts_.get(),
                              texts_, false, nullptr, &fields_, longLine && serial_ && release_);
    const bool summary = made && Summary(ctx_, *t, fields_);
    UString words = made && !summary ? WordsToJudge(*t, fields_) : UString();
    if (longLine)
      for (UString& f : fields_) ReleaseIfLong(f);
    if (!made || summary) {
      if (summary) dropped_.push_back({transactions_->Count() - 1, t->Amount()});
      transactions_->Delete(transactions_->Count() - 1);
      return true;
    }
    if (!words.empty()) beside_.push_back({transactions_->Count() - 1, std::move(words)});
    Added(*t, true);
    return true;
  }

  // What follows a row's joining the list, in file order.
  void Added(TParsedTransaction& t, bool finish) {
    t.SetRow(transactions_->Count());
    ++added_;
    if (finish && *finish_) (*finish_)(t);
    if (logging_) ctx_.Log(DateToStr(t.Date(), ctx_.Settings()) + u";" + t.RawDate());
    if (t.Date() == 0) {
      // Only for what the recogniser learns from it.
      TDate unused = 0;
      ctx_.Dates.ConvertDate(t.RawDate().Str(), unused, 0);
    }
    if (t.TransactionType() == kTypeDebit && firstDebit_.empty()) firstDebit_ = t.TransType();
    if (t.TransactionType() == kTypeCredit && firstCredit_.empty()) firstCredit_ = t.TransType();
  }

  // Makes the rows of b's lines with m, as Line would but without touching
  // anything shared: the rows that are no transactions stay, marked, so that
  // they join and leave the accounts in order, and every date order a row
  // confirms is noted.
  void Make(Maker& m, Batch& b) {
    TDateHelper& dates = m.ctx->Dates;
    const bool accountColumns = AccountColumns();
    dates.ConsiderDotAsSeparator(b.dotBefore);
    try {
      for (size_t i = lines_.NextHolding(b.first, b.end); i < b.end; i = lines_.NextHolding(i + 1, b.end)) {
        const Split split = SplitBodyLine(*m.ctx, i, m.fields, m.scratch);
        if (split == Split::kNoRow) continue;
        if (split == Split::kEnd) break;
        // Room for a row per line left, once there is a row: a run of lines
        // that are no rows takes none.
        if (b.rows.Count() == 0) b.rows.ReserveStorage(lines_.Holding(i, b.end));
        TParsedTransaction* t = b.rows.AddNew();
        // A row whose making fails stays, as it would on one thread.
        b.marks.push_back(0);
        dates.SetConfirmedDateFormat(u"");
        const bool made = Convert(*m.ctx, col_, m.fields, *t, fileName_, config_, *set_, m.arena, nullptr,
                                  m.texts, true, accountColumns ? &b.notes : nullptr, &m.fields);
        const bool summary = made && Summary(*m.ctx, *t, m.fields);
        const bool keep = made && !summary;
        if (summary) b.summaries.push_back({static_cast<uint32_t>(b.marks.size() - 1), t->Amount()});
        if (keep)
          if (UString words = WordsToJudge(*t, m.fields); !words.empty())
            b.beside.push_back({static_cast<uint32_t>(b.marks.size() - 1), std::move(words)});
        if (lines_.Length(i) > kLongText)
          for (UString& f : m.fields) ReleaseIfLong(f);
        uint8_t mark = keep ? 0 : kDropped;
        if (!dates.IsDotConsideredAsSeparator()) mark |= kNoDot;
        if (const UString& order = dates.ConfirmedDateFormat(); !order.empty()) {
          size_t at = std::find(b.orders.begin(), b.orders.end(), order) - b.orders.begin();
          if (at == b.orders.size()) {
            if (at == kMaxOrders) {
              b.again = true;
              break;
            }
            b.orders.push_back(order);
          }
          mark |= static_cast<uint8_t>((at + 1) << kOrderShift);
        }
        b.marks.back() = mark;
        if (keep && m.finish) m.finish(*t);
      }
    } catch (const TooMuchForNotes&) {
      b.again = true;
    } catch (...) {
      b.error = std::current_exception();
    }
    b.dotAfter = dates.IsDotConsideredAsSeparator();
  }

  // b's rows join the list as Line would have added them.
  void Join(Batch& b) {
    TDateHelper& dates = ctx_.Dates;
    std::vector<TParsedTransaction*> rows = transactions_->TakeFrom(b.rows);
    const bool accountColumns = AccountColumns();
    size_t k = 0, summary = 0, described = 0;
    try {
      for (; k < rows.size(); ++k) {
        TParsedTransaction* t = transactions_->AddTaken(rows[k]);
        // Every row joins its account here, the dropped ones too, as on one
        // thread, where a row is filed before it proves no transaction (a
        // row whose making failed has no cells and joins none).
        if (!accountColumns) {
          t->SwitchAccount(accounts_->Default(fileName_));
          t->SetTouched();
        } else if (k < b.notes.Rows()) {
          FileUnderAccount(*t, b.notes.Get(k), *set_, accounts_.get(), fileName_);
        }
        const uint8_t mark = b.marks[k];
        if (mark >> kOrderShift) dates.SetConfirmedDateFormat(b.orders[(mark >> kOrderShift) - 1]);
        if (mark & kDropped) {
          for (; summary < b.summaries.size() && b.summaries[summary].first <= k; ++summary)
            if (b.summaries[summary].first == k)
              dropped_.push_back({transactions_->Count() - 1, b.summaries[summary].second});
          transactions_->Delete(transactions_->Count() - 1);
          continue;
        }
        // A row without a date is read again here, with the dot as it was
        // when the row was split.
        const bool dot = (mark & kNoDot) == 0;
        if (t->Date() == 0) dates.ConsiderDotAsSeparator(dot);
        for (; described < b.beside.size() && b.beside[described].first <= k; ++described)
          if (b.beside[described].first == k)
            beside_.push_back({transactions_->Count() - 1, std::move(b.beside[described].second)});
        Added(*t, false);
      }
    } catch (...) {
      for (++k; k < rows.size(); ++k) transactions_->DestroyTaken(rows[k]);
      throw;
    }
    b.marks = {};
    b.orders = {};
    b.notes = {};
    b.summaries = {};
    b.beside = {};
    if (b.error) std::rethrow_exception(b.error);
  }

  // The lines from `from` on: threads make runs of them, and this thread
  // joins each run's rows in order. A run made in the belief that a dot
  // separated dates when an earlier run proved otherwise is made again here.
  void ScanInParallel(size_t from) {
    // Runs of kScanChunk lines that hold characters, with the empty lines
    // among them, or more while they hold fewer than kScanChunkChars
    // characters: a run costs the handing over of its rows, which a run of
    // short lines would not be worth.
    std::vector<size_t> starts;
    for (size_t first = from; first < count_;) {
      starts.push_back(first);
      size_t end = lines_.PassHolding(first, kScanChunk);
      while (end < count_ && lines_.Chars(first, end) < kScanChunkChars) end = lines_.PassHolding(end, kScanChunk);
      first = end;
    }
    const size_t chunks = starts.size();
    const unsigned threads = static_cast<unsigned>(std::min<size_t>(threads_->Count, chunks));
    std::vector<Batch> batches(chunks);
    const bool dotNow = ctx_.Dates.IsDotConsideredAsSeparator();
    for (size_t c = 0; c < chunks; ++c) {
      batches[c].first = starts[c];
      batches[c].end = c + 1 < chunks ? starts[c + 1] : count_;
    }
    // The first run known to have stopped counting the dot.
    std::atomic<size_t> firstWithoutDot{chunks};
    std::vector<std::unique_ptr<Maker>> makers;
    for (unsigned w = 0; w < threads; ++w) {
      makers.push_back(std::make_unique<Maker>(ctx_));
      makers.back()->finish = threads_->MakeFinisher(makers.back()->arena);
    }
    bool dot = dotNow;
    auto make = [&](unsigned worker, size_t c) {
      Batch& b = batches[c];
      b.dotBefore = dotNow && firstWithoutDot.load() >= c;
      Make(*makers[worker], b);
      if (!b.dotAfter) KeepLowest(firstWithoutDot, c);
    };
    auto join = [&](size_t c) {
      Batch& b = batches[c];
      if (b.again || b.dotBefore != dot) {
        // Made in the wrong belief: made again here, in order.
        b.rows.Clear();
        b.notes = {};
        b.summaries = {};
        b.beside = {};
        ctx_.Dates.ConsiderDotAsSeparator(dot);
        bool more = true;
        for (size_t i = lines_.NextHolding(b.first, b.end); i < b.end && more; i = lines_.NextHolding(i + 1, b.end))
          more = Line(i);
        dot = ctx_.Dates.IsDotConsideredAsSeparator();
      } else {
        ctx_.Dates.ConsiderDotAsSeparator(dot);
        Join(b);
        dot = b.dotAfter;
      }
      if (release_) lines_.ReleaseBefore(b.end);
    };
    // The arenas outlive the makers: the rows hold their texts.
    auto keepTexts = [&] {
      for (auto& m : makers) set_->Texts.Absorb(m->arena);
    };
    try {
      RunOrdered(chunks, threads, kChunksAheadPerThread * threads, make, join);
    } catch (...) {
      keepTexts();
      throw;
    }
    keepTexts();
    ctx_.Dates.ConsiderDotAsSeparator(dot);
  }

  TParseContext& ctx_;
  TLines& lines_;
  const TCSVConfig& config_;
  const std::vector<UString>& names_;
  TStatementSet* set_;
  const TCSVRowCallback& onRow_;
  const UString& fileName_;
  TScanThreads* threads_;
  const Columns col_;
  TParsedTransactionList* transactions_;
  std::unique_ptr<AccountIndex> accounts_;
  const char16_t sep_;
  const size_t count_;
  const int firstRow_;
  const bool logging_;
  const bool release_;
  // Whether the lines are read on this thread only, one after the other.
  bool serial_ = false;
  const TCSVAddedCallback* finish_;
  TCSVAddedCallback ownFinisher_;
  int added_ = 0;
  // The type texts of the first debit and credit rows that have one,
  // shared with their rows.
  TText firstDebit_, firstCredit_;
  std::vector<TDroppedSummary> dropped_;
  std::vector<TWordsBeside> beside_;
  std::vector<UString> fields_;
  TRecentTexts texts_;
  UString lineScratch_;
};

}  // namespace

int ScanCSV(TParseContext& ctx, TLines& lines, const TCSVConfig& config, std::vector<UString>* header,
            TStatementSet* set, const TCSVHeaderCallback& onHeader,
            const TCSVRowCallback& onRow, const UString& fileName, const TCSVAddedCallback& onAdded,
            TScanThreads* threads) {
  TDateHelper& dates = ctx.Dates;
  dates.ConsiderDotAsSeparator(true);
  TrimStrings(lines);

  std::vector<UString> ownHeader;
  std::vector<UString>& names = header ? *header : ownHeader;
  GetHeader(ctx, lines, names, config);
  if (onHeader) onHeader(names);

  // Only the dates of this scan may confirm an order: the rows are compared
  // with the order they were read with, not with what an earlier statement
  // or the machine's date format left behind.
  const int usedOrder = OrderIndex(dates, config.CDateFormat);
  // Empty until a date proves an order.
  dates.SetConfirmedDateFormat(u"");

  TParsedTransactionList* transactions = set ? &set->Transactions : nullptr;
  const int firstOfScan = transactions ? transactions->Count() : 0;
  Scanner scanner(ctx, lines, config, names, set, onRow, fileName, onAdded, threads);
  int added = scanner.Run();
  TText firstDebit = scanner.FirstDebit();
  TText firstCredit = scanner.FirstCredit();

  // The order the source states for the date column's dates, if any.
  UString stated;
  if (!ctx.StatedDateOrders.empty()) {
    const int dateColumn = Columns(names, config)[R::Date];
    if (dateColumn >= 0 && static_cast<size_t>(dateColumn) < ctx.StatedDateOrders.size() &&
        ctx.StatedDateOrders[static_cast<size_t>(dateColumn)] >= 0)
      stated = TDateHelper::GetDateFormatByIndex(ctx.StatedDateOrders[static_cast<size_t>(dateColumn)]);
  }
  if (!transactions) {
    // Without rows, nothing is read that could prove an order.
    if (dates.ConfirmedDateFormat().empty())
      dates.SetConfirmedDateFormat(stated.empty() ? TDateHelper::GetDateFormatByIndex(usedOrder) : stated);
    return added;
  }
  int end = transactions->Count();

  // The order the dates proved, or what their notation and the source tell
  // where no day above 12 proves one.
  TDateOrderEvidence evidence;
  evidence.Stated = stated;
  evidence.Confirmed = dates.ConfirmedDateFormat();
  if (evidence.Stated.empty() && evidence.Confirmed.empty()) {
    UString scratch;
    for (int k = firstOfScan; k < end; ++k) {
      const TParsedTransaction* t = (*transactions)[k];
      if (t->Date() == 0) continue;
      ++evidence.Dates;
      const UStringView raw = t->RawDate().View(scratch);
      if (IsDottedWithFullYear(raw) || IsDottedDayMonth(raw)) ++evidence.DottedDayFirst;
    }
  }
  dates.SetConfirmedDateFormat(DateOrderFromEvidence(evidence, TDateHelper::GetDateFormatByIndex(usedOrder)));

  // The statement proved to use another field order than the one its rows
  // were read with: read them again in that order.
  const bool orderChanged = OrderIndex(dates, dates.ConfirmedDateFormat()) != usedOrder;
  if (orderChanged || dates.RescanNeeded()) {
    dates.SetConfirmedAsPreferredDateFormat();
    if (orderChanged) {
      UString scratch;
      for (int k = firstOfScan; k < end; ++k) {
        TParsedTransaction* t = (*transactions)[k];
        TDate d = 0;
        if (dates.ConvertDate(t->RawDate().View(scratch), d, 0)) t->SetDate(d);
      }
    }
  }

  // The rows the words left open are asked again with the sums, balances
  // and places of the whole statement, in file order, whatever threads made
  // them.
  if (!config.DateField.empty()) {
    const bool balances = !config.BalanceField.empty() && FindColumnName(names, config.BalanceField) >= 0;
    const std::vector<int> summaries =
        SummaryRowsByArithmetic(*transactions, firstOfScan, end, scanner.Dropped(), scanner.Beside(), balances,
                                SidesByFlagWords(config, *transactions, firstOfScan, end, firstDebit, firstCredit));
    if (!summaries.empty()) {
      transactions->DeleteAt(summaries);
      end = transactions->Count();
      added -= static_cast<int>(summaries.size());
      for (int k = summaries.front(); k < end; ++k) (*transactions)[k]->SetRow(k + 1);
      // The first debit and credit texts are those of the rows kept.
      firstDebit = TText();
      firstCredit = TText();
      for (int k = firstOfScan; k < end; ++k) {
        const TParsedTransaction& t = *(*transactions)[k];
        if (t.TransactionType() == kTypeDebit && firstDebit.empty()) firstDebit = t.TransType();
        if (t.TransactionType() == kTypeCredit && firstCredit.empty()) firstCredit = t.TransType();
      }
    }
  }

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

  return added;
}

}  // namespace kestrow
