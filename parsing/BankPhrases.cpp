/*
 * Holds the fixed bank phrase lists the payee clean-up searches memos for, and builds one keyword
 * index per list on first use. Each phrase's position in its list is its tag in the index, so
 * reordering a list changes which tag each phrase reports. Every phrase must be non-empty ASCII,
 * since the PhraseIndex constructor throws std::logic_error otherwise.
 */
#include "parsing/BankPhrases.h"

namespace kestrow::payee {

// Bank phrases followed by reference numbers, dates and times.
const char16_t* const kPhrasesA[84] = {
    u"REF NO", u"PURCHASE-VISA", u"VISA DDA PUR AUT", u"VISA DDA REF AUT", u"VISA DDA PUR",
    u"VISA DDA REF", u"ACH DEPOSIT", u"ACH DEBITT", u"TELLER DEPOSIT", u"MOBILE DEPOSIT",
    u"CASH WITHDRAWAL", u"DDA WITHDRAW AUT", u"DDA PURCHASE AUT",
    u"VISA DEBIT AUTHORIZATION EXPIRED", u"VISA DEBIT AUTHORIZATION", u"VISA DEBIT PURCHASE",
    u"VISA DEBIT AUTH REVERSAL EXPIRED", u"ONLINE BANKING PAYMENT",
    u"ONLINE BANKING INTERAC PURCHASE", u"ONLINE BANKING PURCHASE",
    u"ONLINE BANKING 3RD PARTY DEPOSIT", u"ONLINE BANKING THIRD PARTY DEPOSIT",
    u"CONTACTLESS INTERAC PURCHASE", u"INTERAC PURCHASE", u"DEBIT CARD PURCHASE, AUT",
    u"DEBIT CARD PAYMENT, AUT", u"DEBIT CARD PURCHASE", u"PENDING DEBIT PIN PURCHASE",
    u"PENDING MOBILE WALLET AUTHORIZATION", u"PENDING MOBILE WALLET PURCHASE",
    u"MOBILE PURCHASE SIGN BASED", u"MOBILE PURCHASE", u"DEBIT POS, AUT", u"DIRECT DEPOSIT",
    u"RETURNED MERCHANDISE", u"POS PURCHASE RECORD NO", u"POS PURCHASE W/PIN RECORD NO",
    u"POS PURCHASE", u"CHECK CRD PURCHASE", u"RECURRING CARD PURCHASE", u"CARD PURCHASE RETURN",
    u"CARD PURCHASE", u"PAYPAL TRANSFER", u"ONLINE TRANSFER FROM", u"ONLINE TRANSFER TO",
    u"ONLINE TRANSFER", u"ONLINE PURCHASE", u"RECURRING TRANSFER FROM", u"RECURRING TRANSFER TO",
    u"ONLINE WIRE TRANSFER VIA", u"KARTU DEBIT", u"TRSF E-BANKING DB", u"REF. NO.",
    u"ABM DEPOSIT", u"ABM WITHDRAWAL", u"XXXXXX", u"DBT CRD", u"CARD NO", u"DEPOSIT", u"MACH ID",
    u"CHECKCARD", u"NO.", u"AUT", u"AT ", u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN", u"JUL",
    u"AUG", u"SEP", u"OCT", u"NOV", u"DEC", u"EUR", u"MYR", u"GBP", u"KRW", u"USD", u"AUD",
    u"?MCC=", u"REF",
};
// The size must stay within TKeywordAutomaton::kMaxTags, which the PhraseIndex constructor checks
// at compile time.
static_assert(sizeof(kPhrasesA) / sizeof(kPhrasesA[0]) == 84);

// Bank wording deleted wherever it stands.
const char16_t* const kPhrasesB[53] = {
    u"*", u"VISA DDA REF AUT", u"VISA DDA PUR AUT", u"VISA DDA PUR", u"DDA PURCHASE AUT",
    u"DDA WITHDRAW AUT", u"DDA WITHDRAW", u"DDA PURCHASE", u"CCD DEBIT",
    u"WITHDRAWAL DEBIT CARD VISA CHECK", u"RECURRING WITHDRAWAL", u"CCD DEPOSIT", u"CCD DEBIT",
    u"ACH DEBIT", u"ACH CREDIT", u"POS DEBIT", u"ACH ELECTRONIC DEBIT", u"ACH ELECTRONIC CREDIT",
    u"Bill Payment", u"Incoming wire Transfer", u"Incoming Wire Transactions", u"Wire From",
    u"ELECTRONIC PMT-WEB", u"eTransfer Debit", u"Store Purchase", u"DEBIT CARD PURCHASE",
    u"CARD PURCHASE RETURN", u"CARD PURCHASE", u"DEBIT PIN PURCHASE", u"ACH PMT",
    u"Pending DEBIT PURCHASE", u"DIRECT DEBIT", u"PENDING AUTHORIZATION",
    u"PENDING DEBIT PIN PURCHASE", u"PENDING PIN PURCHASE", u"PENDING MOBILE WALLET AUTHORIZATION",
    u"ACB CREDIT", u"IBANK PAYMENT TO ABSA BANK", u"LOAN PAYMENT", u"CREDIT TRANSFER",
    u"PAYMENT RECEIVED", u"PAYMENT FROM", u"PAYMENT TO", u"CHECKCARD", u"CKCD", u"XXXX",
    u"DEBIT", u"CARD", u"PURCHASE", u"OUTWARD", u"INWARD", u"RECEIVED", u")))",
};
static_assert(sizeof(kPhrasesB) / sizeof(kPhrasesB[0]) == 53);

// Mixed case is harmless here: the index uppercases each phrase and compares ignoring ASCII case,
// so "Direct Debit to" matches "DIRECT DEBIT TO".
const char16_t* const kMemoLeadIns[11] = {
    u"On-line Banking bill payment to", u"DIRECT DEBIT PAYMENT TO", u"BILL PAYMENT TO",
    u"TRANSFER REFERENCE", u"CARD PAYMENT TO", u"BILL PAYMENT VIA FASTER PAYMENT TO",
    u"Direct Debit to", u"Credit Payment to", u"Debit Card Purchase at", u"Debit Card Purchase,",
    u"Online Bill Payment,",
};



// The function-local static is built once, on the first call, and C++ makes concurrent first calls
// wait for it. If construction throws, the next call tries again.
const PhraseIndex& LeadInIndex() {
  static const PhraseIndex index(kMemoLeadIns, true);
  return index;
}
// The only index built without folding: a long s or Kelvin sign in a memo does not match "S" or
// "K" in these phrases, as for PosAsciiText.
const PhraseIndex& PhraseIndexA() {
  static const PhraseIndex index(kPhrasesA, false);
  return index;
}
// Folds like LeadInIndex, so "ſ" counts as "S" when matching these deletable phrases.
const PhraseIndex& PhraseIndexB() {
  static const PhraseIndex index(kPhrasesB, true);
  return index;
}

}  // namespace kestrow::payee
