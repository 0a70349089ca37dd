// The vocabularies of the layout recognition: comma texts of quoted words,
// compared through TMatchHelper (letter case, blanks and dots do not count).
#pragma once

#include <array>
#include <cstddef>

namespace kestrow::vocabulary {

// The comma text of several lists, joined in order with a comma between
// each two, built when the program is: a list made of others is never
// written out a second time by hand.
template <size_t... N>
constexpr auto JoinLists(const char16_t (&... parts)[N]) {
  // The size is each part's characters without its terminator (N - 1), plus one slot per part for
  // the commas between parts and the single terminator. For u"ab" and u"cdef" (N = 3 and 5) that
  // is (2 + 4) + 2 = 8, exactly "ab,cdef" and its terminator. The braces zero-fill every element,
  // so the array is fully initialized as constant evaluation requires.
  std::array<char16_t, ((N - 1) + ...) + sizeof...(N)> out{};
  size_t at = 0;
  bool firstPart = true;
  // Writes a comma before every part but the first, then copies size - 1 characters, leaving out
  // the part's terminator; at only grows, so parts land in the order they are passed.
  auto add = [&](const char16_t* part, size_t size) {
    if (!firstPart) out[at++] = u',';
    firstPart = false;
    for (size_t i = 0; i + 1 < size; ++i) out[at++] = part[i];
  };
  (add(parts, N), ...);
  // Here at equals the array size minus one, so the terminator takes the last slot. An empty first
  // part adds nothing, and the comma before the second part then opens the text, as in
  // kMoneyWords.
  out[at] = u'\0';
  return out;
}

// Words of header lines.
constexpr char16_t kHeaderWords[] =
    u"\"DATE\",\"DATUM\",\"POST\",\"TRANS\",\"TRAN\",\"DIA\",\"Data Mov\",\"Data do\",\"DATE OF TRANSACTION\",\"POST DATE\",\"EFF DATE\",\"DATE OF\",\"DATE OF TRANSACTION\",\"OKFDATUM\",\"COMPLETION TIME\",\"TRANSACTION DATE\",\"POSTING DATE\",\"DATE OF TRANSACTION\",\"TRANSACTION DATE\",\"ENTRY DATE\",\"VALUEDATE\",\"OKFDATUM\",\"Dt balancete\",\"Dt. movimento\",\"DATA\",\"DATE DE L'OPÉRATION\",\"DATE D'INSCRIPTION\",\"POSTED\",\"DATEDE\",\"EFFECTIVE\",\"TRANS DATE\",\"OKFDATUM\",\"Дата\",\"日付\",\"TXN DATE\",\"BOKFDATUM\",\"FECHA\",\"OKFDATUM\",\"EFF DATE\",\"DATE PAID\",\"TRANSMMDD\",\"RECEIVED BY US\",\"DUE DATE\",\"Dt. Contábil\",\"DATE POSTED\",\"Buchungsdatum\",\"Valutadatum\",\"VALUATIONDATE\",\"FECHAPROC\",\"FECHAVALOR\",\"FECHATRANS\",\"FECHAENTRADA\",\"DATE\",\"EFF\",\"POST\",\"TRANS\",\"TRAN\",\"OF TRANSACTION\",\"POSTING\",\"POSTED\",\"Datum\",\"transactie\",\"boeking\",\"DATE DE\",\"EFFECTIVE\",\"TXN\",\"OPER\",\"LIQ\",\"BOOKED AND\",\"OPERAZIONE\",\"COMPLETION\",\"AMOUNT\",\"transaksiebedrag\",\"Valor\",\"Bedrag\",\"MONTANT\",\"TRANSACTION AMOUNT\",\"BELOPP\",\"Připsáno\",\"Odepsáno\",\"Cantidad\",\"TRANS AMOUNT\",\"MONTANT\",\"menge\",\"wert\",\"net\",\"MUTASI\",\"量\",\"Betrag\",\"USD\",\"Movimento\",\"CHARGES\",\"DEBIT\",\"WITHDRAWAL\",\"WTHDRAWAL\",\"WITHDRAWN\",\"MONEY OUT\",\"SUBTRACT\",\"FROM YOUR\",\"PAYMENT\",\"Retrait\",\"PAID OUT\",\"Subtractions\",\"DÉBIT\",\"ChequesDebits\",\"CHEQUE DEBIT\",\"saídas\",\"débitos\",\"Débit\",\"CARGOS\",\"DEBIT AMOUNT\",\"USCITE\",\"DEBITS\",\"MONTO DEL RETIRO\",\"RETIRO\",\"CHEQUE/DEBIT\",\"DŽBITO\",\"D_BITO\",\"DBITO\",\"AMOUNT DEBIT\",\"Zahlung\",\"zurücktreten\",\"Расход\",\"soll\",\"Ausgabe\",\"subtract\",\"支払総額\",\"DÉBITO\",\"EXPENSE\",\"saídas\",\"PAYMENTS\",\"CREDIT\",\"DEPOSIT\",\"MONEY IN\",\"ADDED\",\"ADDITION\",\"TO YOUR\",\"RECEIPT\",\"Dépôt\",\"PAID IN\",\"CRÉDITO\",\"DepositsCredits\",\"DEPOSIT CREDIT\",\"entrada\",\"créditos\",\"Crédit\",\"CRÉDIT\",\"ABONOS\",\"CREDIT AMOUNT\",\"ENTRATE\",\"CREDITS\",\"MONTO DEL DEPOSITO\",\"DEPOSIT/CREDIT\",\"Dépôt\",\"entradas\",\"Kredit\",\"CRŽDITO\",\"CR_DITO\",\"CRDITO\",\"Credit Amount\",\"Amount credit\",\"paid in\",\"money in\",\"Deposit\",\"Приход\",\"amount added\",\"CRÉDITO\",\"DETAILS\",\"DESCRIPTION\",\"MEMO\",\"NARRATIVE\",\"Merchant Name\",\"SOURCE\",\"LOCATION\",\"TRANSACTION\",\"beskrywing\",\"eskrivning\",\"HISTÓRICO\",\"PARTICULARS\",\"ACTIVITY DESCRIPTION\",\"Payment type and details\",\"Nome do\",\"Favorecido\",\"Libell\",\"Merchant Name or Transaction Description\",\"TEXT\",\"DESCRIZIONE\",\"Descripción\",\"DESCRIPCION\",\"ACTIVITY\",\"DESCRIÇÃO\",\"Transaktion\",\"Lançamento\",\"descrição\",\"TRANSACTION TYPE\",\"TYPE\",\"GST TYPE\",\"payee\",\"name\",\"VENDOR NAME\",\"vendor\",\"Naam\",\"Empfaenger\",\"Beguenstigter\",\"Zahlungspflichtiger\",\"merchant\",\"Transaktion\",\"CATEGORY\",\"Ledger\",\"CODE\",\"Kategori\",\"Account\",\"CHECK\",\"CHEQUE\",\"SERIAL NO\",\"SERIAL\",\"SERIAL NO\",\"Nr. Doc.\",\"NUMBER\",\"CHECK NO.\",\"CHECK NUMBER\",\"chkref\",\"docnum\",\"Schecknummer\",\"Numéro de mouvement\",\"Nœmero de Referencia\",\"Nmero de Referencia\",\"N_mero de Referencia\",\"Dcto\",\"Instrument No\",\"DRAFTNUMBER\",\"CK NUM\",\"CHECKNBR\",\"BALANCE\",\"SOLDE\",\"saldo\",\"RESULTING BALANCE\",\"STATEMENT BALANCE\",\"ANCIEN SOLDE\",\"BOOKED BALANCE\",\"NEWBALANCE\",\"ACCOUNTBALANCE\"";

// Every quoted list is double-quoted items separated by commas, the form SplitCommaText reads.
// Some items here hold header words: "Debit Card No." holds DEBIT, and "PAYMENT DUE DATE" holds
// PAYMENT and DATE.
constexpr char16_t kExcludedWords[] =
    u"\"Debit Card No.\",\"vreemde valuta\",\"in euro's\",\"PAYMENT METHOD\",\"PAYMENT DUE DATE\"";

// The date names that open kHeaderWords, up to "FECHAENTRADA" and in the same order, followed by
// Hungarian, Japanese and Swedish date names.
constexpr char16_t kDateWords1[] =
    u"\"DATE\",\"DATUM\",\"POST\",\"TRANS\",\"TRAN\",\"DIA\",\"Data Mov\",\"Data do\",\"DATE OF TRANSACTION\",\"POST DATE\",\"EFF DATE\",\"DATE OF\",\"DATE OF TRANSACTION\",\"OKFDATUM\",\"COMPLETION TIME\",\"TRANSACTION DATE\",\"POSTING DATE\",\"DATE OF TRANSACTION\",\"TRANSACTION DATE\",\"ENTRY DATE\",\"VALUEDATE\",\"OKFDATUM\",\"Dt balancete\",\"Dt. movimento\",\"DATA\",\"DATE DE L'OPÉRATION\",\"DATE D'INSCRIPTION\",\"POSTED\",\"DATEDE\",\"EFFECTIVE\",\"TRANS DATE\",\"OKFDATUM\",\"Дата\",\"日付\",\"TXN DATE\",\"BOKFDATUM\",\"FECHA\",\"OKFDATUM\",\"EFF DATE\",\"DATE PAID\",\"TRANSMMDD\",\"RECEIVED BY US\",\"DUE DATE\",\"Dt. Contábil\",\"DATE POSTED\",\"Buchungsdatum\",\"Valutadatum\",\"VALUATIONDATE\",\"FECHAPROC\",\"FECHAVALOR\",\"FECHATRANS\",\"FECHAENTRADA\",\"Dátum\",\"Könyvelés dátuma\",\"Könyvelési dátum\",\"Tranzakció dátuma\",\"取引日\",\"お取引日\",\"利用日\",\"ご利用日\",\"Transaktionsdatum\"";

// A shorter list holding fragments such as "MMDD", "EFFECT" and "Txn", which kDateWords1 holds
// only inside longer items ("TRANSMMDD", "EFFECTIVE", "TXN DATE").
constexpr char16_t kDateWords2[] =
    u"\"DATE\",\"DATUM\",\"DIA\",\"Data Mov\",\"Data do\",\"data\",\"DATE DE\",\"BOKFDATUM\",\"OKFDATUM\",\"EFF\",\"TRANS\",\"FECHA\",\"MMDD\",\"EFFECT\",\"Txn\",\"DtContábil\",\"COMPLETION TIME\",\"Dátum\"";

// Holds items the other two date lists lack, such as "Data Valuta" and "TANGGAL", and leaves out
// short ones such as "EFF" and "TRANS" that kDateWords2 has.
constexpr char16_t kDateWords3[] =
    u"\"DATE\",\"DATUM\",\"DIA\",\"Data Mov\",\"Data do\",\"DATE DE\",\"BOKFDATUM\",\"OKFDATUM\",\"TRANSACTION DATE\",\"Data Valuta\",\"FECHA\",\"MMDD\",\"TANGGAL\",\"Buchungsdatum\",\"Valutadatum\",\"COMPLETION TIME\",\"Dátum\",\"取引日\",\"利用日\"";


// Opens with the credit names of kHeaderWords, from "PAYMENTS" to the second "CRÉDITO" in that
// order, then adds names in further languages. "PAYMENTS" is a credit word here, while kDebitWords
// holds "PAYMENT", one letter shorter.
constexpr char16_t kCreditWords[] =
    u"\"PAYMENTS\",\"CREDIT\",\"DEPOSIT\",\"MONEY IN\",\"ADDED\",\"ADDITION\",\"TO YOUR\",\"RECEIPT\",\"Dépôt\",\"PAID IN\",\"CRÉDITO\",\"DepositsCredits\",\"DEPOSIT CREDIT\",\"entrada\",\"créditos\",\"Crédit\",\"CRÉDIT\",\"ABONOS\",\"CREDIT AMOUNT\",\"ENTRATE\",\"CREDITS\",\"MONTO DEL DEPOSITO\",\"DEPOSIT/CREDIT\",\"Dépôt\",\"entradas\",\"Kredit\",\"CRŽDITO\",\"CR_DITO\",\"CRDITO\",\"Credit Amount\",\"Amount credit\",\"paid in\",\"money in\",\"Deposit\",\"Приход\",\"amount added\",\"CRÉDITO\",\"Připsáno\",\"Pripsano\",\"Příjem\",\"Prijem\",\"Haben\",\"Einnahme\",\"Gutschrift\",\"Inkomsten\",\"Abono\",\"Haber\",\"Ingreso\",\"Accrediti\",\"Avere\",\"Uznania\",\"Wpłata\",\"Insättning\",\"Jóváírás\",\"入金\",\"お預り金額\",\"預り金額\",\"お預入金額\",\"預入金額\"";

// Likewise opens with the debit names of kHeaderWords, from "CHARGES" to "saídas", then adds
// further languages, several both with and without accents ("Odepsáno", "Odepsano").
constexpr char16_t kDebitWords[] =
    u"\"CHARGES\",\"DEBIT\",\"WITHDRAWAL\",\"WTHDRAWAL\",\"WITHDRAWN\",\"MONEY OUT\",\"SUBTRACT\",\"FROM YOUR\",\"PAYMENT\",\"Retrait\",\"PAID OUT\",\"Subtractions\",\"DÉBIT\",\"ChequesDebits\",\"CHEQUE DEBIT\",\"saídas\",\"débitos\",\"Débit\",\"CARGOS\",\"DEBIT AMOUNT\",\"USCITE\",\"DEBITS\",\"MONTO DEL RETIRO\",\"RETIRO\",\"CHEQUE/DEBIT\",\"DŽBITO\",\"D_BITO\",\"DBITO\",\"AMOUNT DEBIT\",\"Zahlung\",\"zurücktreten\",\"Расход\",\"soll\",\"Ausgabe\",\"subtract\",\"支払総額\",\"DÉBITO\",\"EXPENSE\",\"saídas\",\"Odepsáno\",\"Odepsano\",\"Výdaj\",\"Vydaj\",\"Belastung\",\"Lastschrift\",\"Debet\",\"Uitgaven\",\"Cargo\",\"Debe\",\"Addebiti\",\"Dare\",\"Obciążenia\",\"Wypłata\",\"Uttag\",\"Terhelés\",\"出金\",\"お支払金額\",\"支払金額\",\"支払い金額\",\"お引出金額\",\"引出金額\"";

// Names of a side that stand for it only as the whole name: short words
// ("In", "Ut") that many other names hold.
constexpr char16_t kCreditNamesAlone[] = u"\"IN\"";
// Each holds one item. They are joined only into the whole-name lists below, so kCreditWords and
// kDebitWords themselves stay without these short words.
constexpr char16_t kDebitNamesAlone[] = u"\"UT\"";
// kCreditWords, a comma, then "IN", computed at compile time, so a change to kCreditWords reaches
// this list without editing it; kDebitWholeNames ends with "UT" in the same way.
inline constexpr auto kCreditWholeNames = JoinLists(kCreditWords, kCreditNamesAlone);
inline constexpr auto kDebitWholeNames = JoinLists(kDebitWords, kDebitNamesAlone);

// The currency codes a header names its money with ("Amount EUR"), and
// that a cell may hold beside a number.
constexpr char16_t kCurrencyCodes[] = u"\"EUR\",\"GBP\",\"CAD\",\"AUD\",\"USD\",\"NZD\",\"BRL\",\"AED\"";

// The amount names of kHeaderWords from "AMOUNT" to "Movimento", without "Připsáno" and
// "Odepsáno", which stand in the side lists, followed by names in further languages.
constexpr char16_t kAmountNameWords[] =
    u"\"AMOUNT\",\"transaksiebedrag\",\"Valor\",\"Bedrag\",\"MONTANT\",\"TRANSACTION AMOUNT\",\"BELOPP\",\"Cantidad\",\"TRANS AMOUNT\",\"MONTANT\",\"menge\",\"wert\",\"net\",\"MUTASI\",\"量\",\"Betrag\",\"USD\",\"Movimento\",\"Částka\",\"Castka\",\"Objem\",\"Umsatz\",\"Importe\",\"Importo\",\"Kwota\",\"Összeg\",\"金額\"";

// Amount names then currency codes, so this list also holds a code alone such as "EUR";
// kMoneyWords joins the two source lists again on its own.
inline constexpr auto kAmountWords = JoinLists(kAmountNameWords, kCurrencyCodes);

// Words that make a name holding an amount word the name of a text column
// ("Umsatztext" beside "Umsatz"): it takes no amount role.
constexpr char16_t kAmountTextWords[] = u"\"TEXT\"";

// The same items, in the same order, as the check names inside kHeaderWords, from "CHECK" to
// "CHECKNBR".
constexpr char16_t kCheckWords[] =
    u"\"CHECK\",\"CHEQUE\",\"SERIAL NO\",\"SERIAL\",\"SERIAL NO\",\"Nr. Doc.\",\"NUMBER\",\"CHECK NO.\",\"CHECK NUMBER\",\"chkref\",\"docnum\",\"Schecknummer\",\"Numéro de mouvement\",\"Nœmero de Referencia\",\"Nmero de Referencia\",\"N_mero de Referencia\",\"Dcto\",\"Instrument No\",\"DRAFTNUMBER\",\"CK NUM\",\"CHECKNBR\"";

// Holds "VENDOR", which kPayeeWords holds as "vendor"; letter case does not count, so both lists
// hold that name.
constexpr char16_t kAccountNumberWords[] =
    u"\"VENDOR\",\"account #\",\"account number\",\"acc. #\",\"acc. number\",\"acct. number\",\"accountnumber\"";

// The payee names of kHeaderWords, from "payee" to "Transaktion", then two Hungarian names.
// "Transaktion" is a memo word too.
constexpr char16_t kPayeeWords[] =
    u"\"payee\",\"name\",\"VENDOR NAME\",\"vendor\",\"Naam\",\"Empfaenger\",\"Beguenstigter\",\"Zahlungspflichtiger\",\"merchant\",\"Transaktion\",\"Partner neve\",\"Kedvezményezett neve\"";

// Words that name the party of a payment, beside the payee words the names
// step takes: a column named so that lost a money role ("Payment
// Recipient", "Zahlungsempfänger") holds the payee. They are no payee words
// of the names step, where a money word in the same name comes first.
constexpr char16_t kRecipientWords[] = u"\"RECIPIENT\",\"Empf\u00E4nger\",\"Beg\u00FCnstigter\",\"BENEFICIARY\",\"P\u0159\u00EDjemce\",\"Prijemce\"";
// Payee words first, recipient words after, joined at compile time so each source list is written
// in one place only.
inline constexpr auto kPartyWords = JoinLists(kPayeeWords, kRecipientWords);

// Besides the memo names of kHeaderWords it holds "TEXT", which kAmountTextWords also holds, and
// "TRANSACTION", a word that "TRANSACTION AMOUNT" in kAmountNameWords also contains.
constexpr char16_t kMemoWords[] =
    u"\"DETAILS\",\"DESCRIPTION\",\"MEMO\",\"NARRATIVE\",\"Merchant Name\",\"SOURCE\",\"LOCATION\",\"TRANSACTION\",\"beskrywing\",\"HISTÓRICO\",\"Histórico\",\"PARTICULARS\",\"Descrição\",\"ACTIVITY DESCRIPTION\",\"Payment type and details\",\"Payments Credits\",\"Purchases Cash Advances\",\"Favorecido\",\"DESCRIPTION DE L'OPÉRATION\",\"Omschrijving\",\"Libell\",\"Destination\",\"MERCHANT NAME OR TRANSACTION DESCRIPTION\",\"eskrivning\",\"TEXT\",\"DESCRIZIONE\",\"Popis transakce\",\"Descripción\",\"PAYMENT PURPOSE\",\"ACTIVITY\",\"Transaktion\",\"TRANSACTION DESCRIPTION\",\"DETAIL\",\"ADDITIONAL\",\"Lançamento\",\"KETERANGAN\",\"NOM\",\"DESC\",\"Buchungstext\",\"Opération\",\"DETAILS\",\"DESCRIPTION\",\"MEMO\",\"NARRATIVE\",\"Merchant Name\",\"SOURCE\",\"LOCATION\",\"TRANSACTION\",\"beskrywing\",\"eskrivning\",\"HISTÓRICO\",\"PARTICULARS\",\"ACTIVITY DESCRIPTION\",\"Payment type and details\",\"Nome do\",\"Favorecido\",\"Libell\",\"Merchant Name or Transaction Description\",\"TEXT\",\"DESCRIZIONE\",\"Descripción\",\"DESCRIPCION\",\"ACTIVITY\",\"DESCRIÇÃO\",\"Transaktion\",\"Lançamento\",\"descrição\",\"Közlemény\",\"Leírás\",\"Megjegyzés\",\"摘要\",\"内容\",\"利用店名\"";

// "NEWBALANCE" and "ACCOUNTBALANCE" are written without blanks, which the comparison ignores, so
// they stand for "New Balance" and "Account Balance" as well.
constexpr char16_t kBalanceWords[] =
    u"\"BALANCE\",\"SOLDE\",\"saldo\",\"RESULTING BALANCE\",\"STATEMENT BALANCE\",\"ANCIEN SOLDE\",\"BOOKED BALANCE\",\"NEWBALANCE\",\"ACCOUNTBALANCE\",\"Egyenleg\",\"残高\"";

// The words of every money role: the negative list of the date role. Its
// first item is empty and matches nothing.
inline constexpr auto kMoneyWords = JoinLists(u"", kDebitWords, kCreditWords, kAmountNameWords, kCurrencyCodes, kBalanceWords);

// The values of a debit/credit flag column: the row scan's debit and
// credit words (",A,B," texts), and the words the content rules also take
// for flags.
constexpr char16_t kDebitTypeWords[] =
    u",DIRECT DEBIT,DEBIT,DR,DB,D,0,AF,D\u017DBITO,D_BITO,DBITO,D\u00C9BITO,CHK,D\u00C9BIT,DEBET,S,SOLL,DEBE,"
    u"CARGO,DARE,OBCI\u0104\u017BENIE,T,TERHEL\u00C9S,";
// Unquoted and wrapped in commas at both ends, so every item, the first and last included, stands
// between two commas. Digits count as values: "0" is a debit and "1" a credit, beside single
// letters such as "D", "S", "T" and "C", "K", "H", "J".
constexpr char16_t kCreditTypeWords[] =
    u",CREDIT,CR,KREDIT,C,1,BIJ,CR\u017DDITO,CR_DITO,CRDITO,CR\u00C9DITO,DEP,CR\u00C9DIT,K,H,HABEN,HABER,ABONO,"
    u"AVERE,UZNANIE,J,J\u00D3V\u00C1\u00CDR\u00C1S,";
// A flag value in the same comma-wrapped form that belongs to neither side list.
constexpr char16_t kOtherFlagWords[] = u",CHARGE,";

// Names of a currency column, unlike kCurrencyCodes, which are the codes themselves.
constexpr char16_t kCurrencyWords[] =
    u"\"CCY\",\"Currency\",\"MONEDA\",\"DEVISE\",\"Валюта\"";

// Holds "account", which kCategoryWords holds as "Account"; with letter case ignored, both lists
// hold that name.
constexpr char16_t kAccountNameWords[] =
    u"\"APACCOUNT\",\"account name\",\"acct. name\",\"acc. name\",\"account\",\"Nom du compte\",\"accountname\"";

// The category names of kHeaderWords, from "CATEGORY" to "Account", in their order.
constexpr char16_t kCategoryWords[] =
    u"\"CATEGORY\",\"Ledger\",\"CODE\",\"Kategori\",\"Account\"";

// The one-item lists keep the quoted comma-text form, so they are read the same way as the long
// lists.
constexpr char16_t kClassWords[] =
    u"\"CLASS\"";

constexpr char16_t kIIFTypeWords[] =
    u"\"trnstype\"";

constexpr char16_t kAccountTypeWords[] =
    u"\"ACCOUNT TYPE\",\"Тип счета\"";

constexpr char16_t kAddressWords[] =
    u"\"ADDRESS\"";

constexpr char16_t kBankIDWords[] =
    u"\"BANKID\"";

constexpr char16_t kGrossWords[] =
    u"\"GROSS\"";

constexpr char16_t kFeeWords[] =
    u"\"FEE\"";

// Names of the flag column itself; kDebitTypeWords and kCreditTypeWords list the values its cells
// hold. "TYPE" also stands in kHeaderWords.
constexpr char16_t kFlagWords[] =
    u"\"TRANSACTIONTYPE\",\"CRDR\",\"DRCR\",\"CrŽditoDŽbito\",\"CrditoDbito\",\"Cr_ditoD_bito\",\"DEBITCREDIT\",\"DEBITCREDITFLAG\",\"TYPE\",\"BAICODE\",\"Típus\",\"T/J\",\"区分\"";

constexpr char16_t kClearedWords[] =
    u"\"CLEARED\",\"RECONCILED\"";

constexpr char16_t kReferenceWords[] =
    u"\"FITID\",\"Reference ID\",\"Transaction ID\",\"Reference\",\"Ref\",\"Референс\",\"Referenz\",\"REFERENCIA\",\"REF\"";

constexpr char16_t kReimbursedWords[] =
    u"\"reimbursed\"";

constexpr char16_t kInvestmentActionWords[] =
    u"\"investmentaction\",\"action\"";

constexpr char16_t kPriceWords[] =
    u"\"price\",\"COURS\",\"unit value\"";

// Holds "symbol", which kTickerWords holds as "SYMBOL"; letter case does not count, so both lists
// hold that name.
constexpr char16_t kSecurityNameWords[] =
    u"\"security name\",\"symbol\",\"fund\",\"investment option\",\"security\"";

constexpr char16_t kQuantityWords[] =
    u"\"quantity\",\"qty\",\"shares\",\"QUANTITE\",\"UNITS\"";

// Holds "fees", while kFeeWords holds "FEE"; the two lists differ by that one letter.
constexpr char16_t kCommissionWords[] =
    u"\"commission\",\"fees\"";

constexpr char16_t kTransferredWords[] =
    u"\"transferred\"";

constexpr char16_t kInvItemWords[] =
    u"\"ITEM\"";

constexpr char16_t kTickerWords[] =
    u"\"TICKER\",\"SYMBOL\"";

// The words between a balance phrase and the date it gives the balance
// at ("Closing balance as at 31/03/2024", "Saldo końcowe na dzień
// 2025-08-29", "Alter Saldo per 04.05.23").
constexpr char16_t kBalanceDateWords[] =
    u"\"AS\",\"AT\",\"OF\",\"ON\",\"PER\",\"AU\",\"AL\",\"AM\",\"VOM\",\"ZUM\",\"EM\",\"DE\",\"DEL\",\"DU\","
    u"\"OP\",\"KE\",\"DNI\",\"NA\",\"DZIE\u0143\",\"DNIA\",\"DEN\",\"DO\",\"DIA\",\"DATUM\",\"DATE\",\"FECHA\",\"DATA\"";

}  // namespace kestrow::vocabulary
