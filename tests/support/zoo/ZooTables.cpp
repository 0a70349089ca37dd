/*
 * Holds the zoo's fixed data: twelve language tables, the date styles, fourteen country
 * conventions built from them, the merchants every country shares, and the placeholders for an
 * empty debit/credit side. Languages and date styles are namespace-scope constants. ZooConventions
 * points each convention at one language and copies its date styles in by value, so the languages
 * must outlive every convention, which their static storage gives. Each accessor returns a
 * reference to a function-local static that is built on the first call and never changed
 * afterwards. The cctype include is for std::toupper in StartsWithSummaryPhrase.
 */
#include <cctype>

#include "tests/support/zoo/ZooTables.h"

namespace kestrow::testing::zoo {

namespace {

// Initialisers follow TZooLanguage field by field, from the transaction-date names down to the
// merchants. English is the only table with card figures and expiry names, and it and German are
// the only ones with time-column names. Every other table leaves those lists empty, so only
// English statements can carry a card's figures or an expiry column. Two payee names carry "!", so
// a payee column under them is found by content or not at all.
const TZooLanguage kEnglish{
    "English",
    {"Date", "Transaction Date", "Trans Date", "Txn Date", "Date of Transaction"},
    {"Posting Date", "Post Date", "Value Date", "Posted Date", "Settlement Date"},
    {"Statement Date", "Cycle Date", "Billing Date", "Export Date", "Due Date", "Report Date",
     "Statement Closing Date"},
    {"Description", "Details", "Narrative", "Transaction Details", "Memo", "Particulars"},
    {"Payee", "Merchant", "Name", "!Payment Recipient", "!Counterparty"},
    {"Amount", "Amount (USD)", "Transaction Amount", "Amount USD"},
    {"Debit", "Withdrawal", "Withdrawals", "Paid Out", "Money Out", "Debit Amount"},
    {"Credit", "Deposit", "Deposits", "Paid In", "Money In", "Credit Amount"},
    {"Balance", "Running Balance", "Balance ($)"},
    {"Type", "Dr/Cr", "Debit/Credit", "D/C", "CR/DR", "(D/C)", "C/D"},
    {"Fee", "Fees", "Charges", "Commission"},
    {"Original Amount", "Foreign Amount", "Original Currency Amount"},
    {"Balance EUR", "Total USD", "CAD$", "Balance (GBP)"},
    {"Receipt No", "Payment ID", "Deposit ID", "Reference", "Card Number", "Payment No", "Credit Card No"},
    {"Additional Info", "Additional Information", "Notes"},
    {"Pending", "PENDING", "Authorized"},
    {"Card purchase", "Direct debit", "Transfer", "Payment", "POS"},
    {"Transfer", "Deposit", "Refund", "Salary"},
    {"Account", "Customer Number", "Routing Number", "Statement Period", "Current Balance", "Available amount"},
    {"Opening balance", "Balance brought forward", "Previous balance", "Beginning balance", "Balance forward"},
    {"Closing balance", "New balance", "Ending balance"},
    {"Total", "Totals", "Grand Total", "Subtotal"},
    "as at",
    {"Minimum due by 25/04", "TOTAL INTEREST FOR THIS PERIOD", "Subtotal page 1"},
    {"Expiry", "Card Expiry", "Exp Date"},
    {"Time", "Transaction Time"},
    {"Walmart", "Safeway", "Shell Oil", "Starbucks", "Home Depot", "Whole Foods Market", "Best Buy", "Target"}};

// Shared by the German and Swiss conventions. Two date names carry "!". Some words stand in two
// roles: 'Lastschrift' as a debit name and a debit kind, 'Gutschrift' as a credit name and a
// credit kind, and 'Kontostand' as a balance name and a preamble label. A cell holding one of them
// therefore cannot be placed by its word alone. Both 'Gebühr' and 'Gebuehr' are listed, one with a
// non-ASCII letter and one without.
const TZooLanguage kGerman{
    "German",
    {"!Buchungstag", "Buchungsdatum", "Datum", "!Buchung"},
    {"Valuta", "Wertstellung", "Valutadatum", "Wertstellungsdatum"},
    {"Auszugsdatum", "Abschlussdatum", "Exportdatum"},
    {"Buchungstext", "Verwendungszweck", "Text", "Umsatztext", "Vorgang/Verwendungszweck"},
    {"!Empfänger", "!Zahlungsempfänger", "Beguenstigter/Zahlungspflichtiger", "!Auftraggeber / Empfänger",
     "Name", "!Zahlungsempfänger*in"},
    {"Betrag", "Betrag (EUR)", "Umsatz", "Betrag in EUR"},
    {"Soll", "Ausgabe", "Belastung", "Lastschrift"},
    {"Haben", "Einnahme", "Gutschrift", "Kredit"},
    {"Saldo", "Kontostand", "Saldo (EUR)"},
    {"S/H", "Soll/Haben"},
    {"Gebühr", "Gebühren", "Entgelt", "Gebuehr"},
    {"Ursprungsbetrag", "Betrag Fremdwährung", "Originalbetrag"},
    {"Saldo EUR", "Summe EUR"},
    {"Belegnummer", "Referenz", "Kartennummer", "Zahlungs-ID"},
    {"Zusatzinfo", "Zusätzliche Informationen", "Bemerkung"},
    {"Vorgemerkt", "Ausstehend", "vorgemerkt"},
    {"Kartenzahlung", "Lastschrift", "Überweisung", "Dauerauftrag"},
    {"Gutschrift", "Überweisung", "Lohn/Gehalt", "Erstattung"},
    {"Kontonummer", "Kunden-Nummer", "Bankleitzahl", "Zeitraum", "Kontostand", "Verfügbarer Betrag"},
    {"Anfangssaldo", "Alter Saldo", "Saldo vom"},
    {"Endsaldo", "Neuer Saldo", "Schlusssaldo"},
    {"Summe", "Summe der Umsätze", "Gesamt"},
    "per",
    {},
    {},
    {"Uhrzeit", "Zeit"},
    {"REWE", "Edeka", "dm-drogerie markt", "Café Müller", "Deutsche Bahn", "Aral Tankstelle", "Bäckerei Schäfer"}};

// The flag names include 'Af Bij' with a space as well as 'Af/Bij' and 'Bij/Af'. The Dutch
// convention's flag pair writes 'Af' and 'Bij'. Only one payee name carries "!"; the figures,
// expiry and time lists are empty.
const TZooLanguage kDutch{
    "Dutch",
    {"Datum", "Boekdatum", "Transactiedatum", "Boekingsdatum"},
    {"Valutadatum", "Rentedatum"},
    {"Afschriftdatum", "Exportdatum"},
    {"Omschrijving", "Mededelingen", "Naam / Omschrijving"},
    {"Naam", "!Tegenpartij", "Naam tegenpartij"},
    {"Bedrag", "Bedrag (EUR)", "Transactiebedrag"},
    {"Debet", "Uitgaven"},
    {"Credit", "Inkomsten"},
    {"Saldo", "Saldo na mutatie"},
    {"Af Bij", "Af/Bij", "Bij/Af"},
    {"Kosten", "Transactiekosten"},
    {"Oorspronkelijk bedrag", "Bedrag vreemde valuta"},
    {"Saldo EUR"},
    {"Referentie", "Betalingskenmerk", "Kaartnummer"},
    {"Extra info", "Aanvullende informatie"},
    {"In behandeling", "Gereserveerd"},
    {"Betaalautomaat", "Incasso", "Overschrijving", "iDEAL"},
    {"Overschrijving", "Storting", "Salaris", "Terugbetaling"},
    {"Rekeningnummer", "Klantnummer", "BIC", "Periode", "Saldo", "Beschikbaar saldo"},
    {"Beginsaldo", "Openingsaldo", "Vorig saldo"},
    {"Eindsaldo", "Afsluitingsaldo", "Nieuw saldo"},
    {"Totaal", "Totaal bedrag"},
    "per",
    {},
    {},
    {},
    {"Albert Heijn", "Jumbo", "HEMA", "NS Reizigers", "Bol.com", "Kruidvat"}};

// Every payee name carries "!", so a French payee column is never found by its name. By the rule
// in the TZooLanguage comment, its payee is then not checked. Accented and plain spellings of the
// same word both stand in the lists ('Débit' and 'Debit', 'Libellé' and 'Libelle').
const TZooLanguage kFrench{
    "French",
    {"Date", "Date opération", "Date de l'opération", "Date operation"},
    {"Date valeur", "Date de valeur", "Date comptable"},
    {"Date du relevé", "Date d'export", "Date d'échéance"},
    {"Libellé", "Libelle", "Description", "Détail", "Libellé opération"},
    {"!Bénéficiaire", "!Nom", "!Tiers"},
    {"Montant", "Montant (EUR)", "Montant EUR"},
    {"Débit", "Debit", "Débit euros"},
    {"Crédit", "Credit", "Crédit euros"},
    {"Solde", "Solde (EUR)"},
    {"Sens", "Débit/Crédit"},
    {"Frais", "Commission"},
    {"Montant devise", "Montant d'origine"},
    {"Solde EUR"},
    {"Référence", "N° de carte", "Numéro de reçu"},
    {"Informations complémentaires", "Info"},
    {"En cours", "En attente"},
    {"Paiement par carte", "Prélèvement", "Virement", "Retrait"},
    {"Virement reçu", "Remise de chèque", "Salaire", "Remboursement"},
    {"Compte", "Numéro client", "Code banque", "Période", "Solde", "Montant disponible"},
    {"Solde précédent", "Ancien solde", "Solde initial"},
    {"Nouveau solde", "Solde final"},
    {"Total", "Total des opérations", "Total mouvements"},
    "au",
    {},
    {},
    {},
    {"Carrefour", "Boulangerie Élise", "Monoprix", "SNCF", "Fnac", "Pharmacie du Marché"}};

// Every payee name carries "!", and so does one date name. 'Cargos' stands both among the debit
// names and among the fee names, and 'Bizum' both among the debit kinds and the credit kinds. The
// same word can therefore name either side.
const TZooLanguage kSpanish{
    "Spanish",
    {"Fecha", "Fecha operación", "Fecha Operacion", "!F. Operación"},
    {"Fecha valor", "F. Valor"},
    {"Fecha extracto", "Fecha de exportación"},
    {"Concepto", "Descripción", "Descripcion", "Movimiento"},
    {"!Beneficiario", "!Nombre", "!Comercio"},
    {"Importe", "Importe (EUR)", "Cantidad"},
    {"Cargo", "Cargos", "Debe", "Retiro"},
    {"Abono", "Abonos", "Haber", "Ingreso"},
    {"Saldo", "Saldo disponible"},
    {"D/H", "Tipo"},
    {"Comisión", "Comisiones", "Cargos"},
    {"Importe original", "Importe divisa"},
    {"Saldo EUR"},
    {"Referencia", "Nº tarjeta", "Nº recibo"},
    {"Información adicional", "Observaciones"},
    {"Pendiente"},
    {"Compra tarjeta", "Recibo", "Transferencia", "Bizum"},
    {"Transferencia recibida", "Nómina", "Devolución", "Bizum"},
    {"Cuenta", "Número de cliente", "Código de banco", "Periodo", "Saldo", "Saldo disponible"},
    {"Saldo anterior", "Saldo inicial"},
    {"Saldo final", "Saldo actual"},
    {"Total", "Total movimientos", "Suma"},
    "al",
    {},
    {},
    {},
    {"Mercadona", "El Corte Inglés", "Renfe", "Farmacia López", "Día"}};

// Every payee name carries "!". 'Valuta' is a second-date name here but an ordinary word in other
// tables. 'Saldo' is both the balance name and a preamble label.
const TZooLanguage kItalian{
    "Italian",
    {"Data", "Data operazione", "Data contabile"},
    {"Data valuta", "Valuta"},
    {"Data estratto conto", "Data esportazione"},
    {"Descrizione", "Causale", "Descrizione operazione"},
    {"!Beneficiario", "!Esercente", "!Controparte"},
    {"Importo", "Importo (EUR)", "Importo EUR"},
    {"Uscite", "Addebiti", "Dare"},
    {"Entrate", "Accrediti", "Avere"},
    {"Saldo", "Saldo contabile"},
    {"Segno", "D/A"},
    {"Commissioni", "Spese"},
    {"Importo originale", "Importo in valuta"},
    {"Saldo EUR"},
    {"Riferimento", "Numero carta", "Numero ricevuta"},
    {"Informazioni aggiuntive", "Note"},
    {"In sospeso", "Non contabilizzato"},
    {"Pagamento POS", "Addebito SDD", "Bonifico", "Prelievo"},
    {"Bonifico a vostro favore", "Stipendio", "Rimborso"},
    {"Conto", "Codice cliente", "ABI", "Periodo", "Saldo", "Disponibile"},
    {"Saldo iniziale", "Saldo precedente"},
    {"Saldo finale", "Saldo contabile finale"},
    {"Totale", "Totale movimenti", "Totali"},
    "al",
    {},
    {},
    {},
    {"Esselunga", "Coop", "Trenitalia", "Autogrill", "Farmacia Centrale"}};

// Serves the Nordic convention. Its footers hold 'I alt' and 'Yhteensä' beside the Swedish words.
// Every payee name and one date name carry "!". 'Insättning' is both a credit name and a credit
// kind, and 'Swish' is a kind on both sides.
const TZooLanguage kSwedish{
    "Swedish",
    {"Datum", "Bokföringsdatum", "Transaktionsdatum", "!Bokfört"},
    {"Valutadatum", "Reskontradatum"},
    {"Utdragsdatum", "Exportdatum"},
    {"Beskrivning", "Text", "Transaktion", "Meddelande"},
    {"!Mottagare", "!Namn"},
    {"Belopp", "Belopp (SEK)", "Belopp SEK"},
    {"Uttag", "Ut"},
    {"Insättning", "In"},
    {"Saldo", "Bokfört saldo"},
    {"Typ"},
    {"Avgift", "Avgifter"},
    {"Ursprungligt belopp", "Belopp i valuta"},
    {"Saldo SEK"},
    {"Referens", "Kortnummer", "Verifikationsnummer"},
    {"Tilläggsinformation", "Övrig info"},
    {"Reserverat", "Väntande"},
    {"Kortköp", "Autogiro", "Överföring", "Swish"},
    {"Insättning", "Lön", "Återbetalning", "Swish"},
    {"Kontonummer", "Kundnummer", "Clearingnummer", "Period", "Saldo", "Disponibelt belopp"},
    {"Ingående saldo", "Saldo föregående"},
    {"Utgående saldo"},
    {"Summa", "Totalt", "I alt", "Yhteensä"},
    "per",
    {},
    {},
    {},
    {"ICA Maxi", "Systembolaget", "SJ", "Åhléns", "Hemköp"}};

// Every payee name carries "!". 'Saldo' is shared by the balance names and the preamble. The
// Polish convention pairs these words with the CodeInside sign style.
const TZooLanguage kPolish{
    "Polish",
    {"Data operacji", "Data transakcji", "Data"},
    {"Data księgowania", "Data waluty"},
    {"Data wyciągu", "Data eksportu"},
    {"Opis operacji", "Tytuł", "Opis"},
    {"!Nadawca/Odbiorca", "!Odbiorca", "!Kontrahent"},
    {"Kwota", "Kwota operacji", "Kwota (PLN)"},
    {"Obciążenia", "Wypłata"},
    {"Uznania", "Wpłata"},
    {"Saldo", "Saldo po operacji"},
    {"Typ", "Strona"},
    {"Prowizja", "Opłata"},
    {"Kwota w walucie", "Kwota oryginalna"},
    {"Saldo PLN"},
    {"Numer referencyjny", "Numer karty", "Nr dokumentu"},
    {"Dodatkowe informacje"},
    {"Oczekująca", "Blokada"},
    {"Płatność kartą", "Polecenie zapłaty", "Przelew", "BLIK"},
    {"Przelew przychodzący", "Wynagrodzenie", "Zwrot"},
    {"Rachunek", "Numer klienta", "Kod banku", "Okres", "Saldo", "Dostępne środki"},
    {"Saldo początkowe", "Saldo poprzednie"},
    {"Saldo końcowe"},
    {"Suma", "Razem", "Suma obciążeń"},
    "na dzień",
    {},
    {},
    {},
    {"Żabka", "Biedronka", "Orlen", "Rossmann", "PKP Intercity"}};

// Every payee name carries "!". Unaccented spellings ('Castka', 'Odepsano', 'Pripsano') stand
// beside the accented ones. 'Konečný zůstatek' is both a balance name and the only closing phrase,
// so a column name can repeat a summary-line phrase.
const TZooLanguage kCzech{
    "Czech",
    {"Datum", "Datum zaúčtování", "Datum transakce", "Datum provedení"},
    {"Datum splatnosti", "Valuta"},
    {"Datum výpisu", "Datum exportu"},
    {"Popis transakce", "Poznámka", "Zpráva pro příjemce", "Popis"},
    {"!Název protiúčtu", "!Protistrana", "!Příjemce"},
    {"Částka", "Objem", "Částka (CZK)", "Castka"},
    {"Odepsáno", "Výdaj", "Odepsano"},
    {"Připsáno", "Příjem", "Pripsano"},
    {"Zůstatek", "Konečný zůstatek"},
    {"Typ", "Směr"},
    {"Poplatek", "Poplatky"},
    {"Původní částka", "Částka v měně"},
    {"Zůstatek CZK"},
    {"Variabilní symbol", "Číslo karty", "ID pohybu"},
    {"Doplňující informace", "Zpráva"},
    {"Čeká na zpracování", "Rezervace"},
    {"Platba kartou", "Inkaso", "Převod", "Výběr"},
    {"Příchozí platba", "Mzda", "Vrácení"},
    {"Číslo účtu", "Číslo klienta", "Kód banky", "Období", "Zůstatek", "Disponibilní zůstatek"},
    {"Počáteční zůstatek", "Zůstatek ke dni"},
    {"Konečný zůstatek"},
    {"Celkem", "Součet"},
    "ke dni",
    {},
    {},
    {},
    {"Albert", "Rohlik.cz", "Benzina", "České dráhy", "Kaufland"}};

// Every date name carries "!", so no Hungarian date column is matched by its name. 'Jóváírás' is
// both the credit name and a credit kind. The table has the fewest alternatives per role, with a
// single name for second date, debit, credit and balance.
const TZooLanguage kHungarian{
    "Hungarian",
    {"!Dátum", "!Könyvelés dátuma", "!Tranzakció dátuma"},
    {"Értéknap"},
    {"Kivonat dátuma"},
    {"Közlemény", "Leírás", "Megjegyzés"},
    {"!Partner neve", "!Kedvezményezett"},
    {"Összeg", "Összeg (HUF)"},
    {"Terhelés"},
    {"Jóváírás"},
    {"Egyenleg"},
    {"Típus", "T/J"},
    {"Díj", "Költség"},
    {"Eredeti összeg"},
    {"Egyenleg HUF"},
    {"Tranzakció azonosító", "Kártyaszám"},
    {"További információ"},
    {"Függőben"},
    {"Kártyás vásárlás", "Csoportos beszedés", "Átutalás"},
    {"Jóváírás", "Munkabér", "Visszatérítés"},
    {"Számlaszám", "Ügyfélszám", "Bankkód", "Időszak", "Egyenleg", "Elérhető összeg"},
    {"Nyitó egyenleg"},
    {"Záró egyenleg"},
    {"Összesen"},
    "",
    {},
    {},
    {},
    {"Tesco", "MOL", "Spar", "MÁV", "Rossmann"}};

// All names are in Japanese script, apart from the currency code in the running-total name. One
// merchant, 'ユニクロ', holds no ASCII letter. Under the payee rule in ConvertAndCheck's comment it
// therefore yields no word, and any payee passes for it. '入金' is both a credit name and a credit
// kind.
const TZooLanguage kJapanese{
    "Japanese",
    {"日付", "!取引日", "!利用日"},
    {"計上日"},
    {"明細日", "締め日"},
    {"摘要", "内容", "ご利用店名"},
    {"!取引先", "!お支払先"},
    {"金額", "取引金額", "利用金額"},
    {"お支払金額", "出金", "支払総額"},
    {"お預り金額", "入金"},
    {"残高", "差引残高"},
    {"区分"},
    {"手数料"},
    {"現地通貨額"},
    {"残高 JPY"},
    {"取引番号", "カード番号"},
    {"備考"},
    {"未確定"},
    {"カード", "振込", "引落"},
    {"入金", "給与", "返金"},
    {"口座番号", "お客様番号", "支店番号", "期間", "残高", "利用可能額"},
    {"前月繰越", "前回残高"},
    {"今回残高", "次月繰越"},
    {"合計", "小計"},
    "",
    {},
    {},
    {},
    {"Lawson", "FamilyMart", "Seven Eleven", "ユニクロ", "JR East"}};

// Both payee names carry "!". 'Saldo anterior' appears in mixed and upper case, so the opening
// phrases differ only by case. 'D/C' is a flag name here, as it is in English.
const TZooLanguage kPortuguese{
    "Portuguese",
    {"Data", "Data Mov.", "Data do lançamento", "Data Lançamento"},
    {"Data Contábil", "Dt. Contábil"},
    {"Data do extrato"},
    {"Histórico", "Descrição", "Lançamento"},
    {"!Favorecido", "!Estabelecimento"},
    {"Valor", "Valor (R$)"},
    {"Débito", "Saídas"},
    {"Crédito", "Entradas"},
    {"Saldo", "Saldo (R$)"},
    {"Tipo", "D/C"},
    {"Tarifa", "Taxas"},
    {"Valor original", "Valor em moeda"},
    {"Saldo BRL"},
    {"Documento", "Nº do cartão", "Referência"},
    {"Informações adicionais"},
    {"Pendente"},
    {"Compra com cartão", "Pix", "Boleto", "TED"},
    {"Pix recebido", "Salário", "Estorno"},
    {"Conta", "Código do cliente", "Agência", "Período", "Saldo", "Saldo disponível"},
    {"Saldo anterior", "SALDO ANTERIOR"},
    {"Saldo final", "SALDO DO DIA"},
    {"Total", "Total do período", "Soma"},
    "em",
    {},
    {},
    {},
    {"Pão de Açúcar", "Drogasil", "Posto Ipiranga", "Magazine Luiza", "iFood"}};

// Date styles. A workbook writes the ones with a cell format as typed date
// cells.
const TZooDateStyle kMdySlash{"m/d/yyyy", TZooOrder::MDY, "/", 4, true, 0, "", "", nullptr};
// Unpadded month-first style with a cell format. It and kDmyDot are the only styles here with a
// non-null cellFormat, so only they can be written as typed workbook cells. Both are what
// ZooTypedDateStyle returns.
const TZooDateStyle kMdySlashBare{"m/d/yyyy bare", TZooOrder::MDY, "/", 4, false, 0, "", "", "m/d/yyyy"};
const TZooDateStyle kMdySlash2{"m/d/yy", TZooOrder::MDY, "/", 2, true, 0, "", "", nullptr};
const TZooDateStyle kMdyDash{"m-d-yyyy", TZooOrder::MDY, "-", 4, true, 0, "", "", nullptr};
const TZooDateStyle kIso{"yyyy-mm-dd", TZooOrder::YMD, "-", 4, true, 0, "", "", nullptr};
// The time text follows the date directly, giving the ISO form with a 'T'. kIsoBlank below differs
// only by a space in place of the 'T'.
const TZooDateStyle kIsoT{"yyyy-mm-ddThh:mm:ss", TZooOrder::YMD, "-", 4, true, 0, "T10:21:05", "", nullptr};
const TZooDateStyle kIsoBlank{"yyyy-mm-dd hh:mm:ss", TZooOrder::YMD, "-", 4, true, 0, " 10:21:05", "", nullptr};
// monthName 2 puts the month name first, as in 'Mar 14, 2024'. It is unpadded, and its separator
// is a space.
const TZooDateStyle kMonDY{"Mon d, yyyy", TZooOrder::MDY, " ", 4, false, 2, "", "", nullptr};
// monthName 1 puts the day first, as in '14 Mar 2024'. It is used by the UK convention only.
const TZooDateStyle kDMonY{"d Mon yyyy", TZooOrder::DMY, " ", 4, false, 1, "", "", nullptr};
const TZooDateStyle kDmySlash{"dd/mm/yyyy", TZooOrder::DMY, "/", 4, true, 0, "", "", nullptr};
const TZooDateStyle kDmySlash2{"dd/mm/yy", TZooOrder::DMY, "/", 2, true, 0, "", "", nullptr};
const TZooDateStyle kDmyDash{"dd-mm-yyyy", TZooOrder::DMY, "-", 4, true, 0, "", "", nullptr};
// Padded day-first style with the dd.mm.yyyy cell format. ZooTypedDateStyle returns it for every
// order but MDY. The German, Italian, Nordic, Polish, Czech and Swiss conventions list it.
const TZooDateStyle kDmyDot{"dd.mm.yyyy", TZooOrder::DMY, ".", 4, true, 0, "", "", "dd.mm.yyyy"};
const TZooDateStyle kDmyDotBare{"d.m.yyyy", TZooOrder::DMY, ".", 4, false, 0, "", "", nullptr};
const TZooDateStyle kDmyDot2{"dd.mm.yy", TZooOrder::DMY, ".", 2, true, 0, "", "", nullptr};
// yearDigits 0 writes no year, and the tail '.' ends the text, so a date reads like '14.03.' and
// the year must come from the statement. Only the German convention uses it.
const TZooDateStyle kDmyDotShort{"dd.mm. (year given)", TZooOrder::DMY, ".", 0, true, 0, "", ".", nullptr};
// Unpadded, with a two-digit year and a time, so a date reads like '14.3.24 21:19'. German is its
// only user.
const TZooDateStyle kDmyDotShortTime{"d.m.yy hh:mm", TZooOrder::DMY, ".", 2, false, 0, " 21:19", "", nullptr};
const TZooDateStyle kDmyDotTime{"dd.mm.yyyy hh:mm", TZooOrder::DMY, ".", 4, true, 0, " 10:21", "", nullptr};
// The empty separator writes the parts together, as in 20240314. Only the Dutch convention uses
// it.
const TZooDateStyle kCompact{"yyyymmdd", TZooOrder::YMD, "", 4, true, 0, "", "", nullptr};
const TZooDateStyle kYmdDot{"yyyy.mm.dd", TZooOrder::YMD, ".", 4, true, 0, "", "", nullptr};
// The same as kYmdDot but ending in '.', as in '2024.03.14.'. The Hungarian convention lists both.
const TZooDateStyle kYmdDotTail{"yyyy.mm.dd.", TZooOrder::YMD, ".", 4, true, 0, "", ".", nullptr};
const TZooDateStyle kYmdSlash{"yyyy/mm/dd", TZooOrder::YMD, "/", 4, true, 0, "", "", nullptr};
const TZooDateStyle kYmdSlashBare{"yyyy/m/d", TZooOrder::YMD, "/", 4, false, 0, "", "", nullptr};

using S = TZooSign;
using L = TZooLocale;

}  // namespace

const std::vector<TZooConvention>& ZooConventions() {
  // Rows follow TZooConvention: name, language, date styles, decimal mark, group separators (""
  // for none), currency texts with whether they stand before the amount, code, sign styles, whole,
  // field separators, locales and flag pairs. Only Hungarian and Japanese set whole. Swiss takes
  // the German words but '.' as its decimal mark, lists CHF both before and after, and puts the US
  // locale first. Only US and UK mark debits with DR, only Polish uses CodeInside, and only German
  // and Swiss allow a trailing sign. US lists ',' twice among its field separators.
  static const std::vector<TZooConvention> conventions = {
      {"US", &kEnglish, {kMdySlash, kMdySlashBare, kMdySlash2, kMdyDash, kIso, kIsoT, kMonDY}, ".", {",", ""},
       {{"$", true}, {"USD", false}}, "USD", {S::Leading, S::Parentheses, S::DrMark, S::DrCrMarks, S::LeadingBlank},
       false, {',', ',', '\t', '|'}, {L::Us}, {{"D", "C"}, {"DR", "CR"}, {"DB", "CR"}, {"Debit", "Credit"}}},
      {"UK", &kEnglish, {kDmySlash, kDmySlash2, kDMonY}, ".", {",", ""}, {{"£", true}, {"GBP", false}}, "GBP",
       {S::Leading, S::Parentheses, S::DrMark}, false, {','}, {L::Us}, {{"DR", "CR"}, {"D", "C"}}},
      {"German", &kGerman, {kDmyDot, kDmyDot2, kDmyDotShort, kDmyDotTime, kDmyDotShortTime, kIso}, ",", {".", ""},
       {{"€", false}, {"EUR", false}}, "EUR", {S::Leading, S::Trailing, S::LeadingBlank}, false, {';'},
       {L::German, L::Us}, {{"S", "H"}, {"Soll", "Haben"}}},
      {"Dutch", &kDutch, {kDmyDash, kCompact, kIso}, ",", {".", ""}, {{"€", true}, {"EUR", false}}, "EUR",
       {S::Leading}, false, {',', ';'}, {L::German, L::Us}, {{"Af", "Bij"}, {"D", "C"}}},
      {"French", &kFrench, {kDmySlash, kDmySlash2}, ",", {" ", "\u00A0", "\u202F", ""}, {{"€", false}, {"EUR", false}},
       "EUR", {S::Leading}, false, {';'}, {L::German, L::Us}, {{"D", "C"}, {"Débit", "Crédit"}}},
      {"Spanish", &kSpanish, {kDmySlash, kDmyDash}, ",", {".", ""}, {{"€", false}, {"EUR", false}}, "EUR",
       {S::Leading}, false, {';', ','}, {L::German, L::Us}, {{"D", "H"}, {"Cargo", "Abono"}}},
      {"Italian", &kItalian, {kDmySlash, kDmySlash2, kDmyDot}, ",", {".", ""}, {{"€", false}, {"EUR", false}}, "EUR",
       {S::Leading}, false, {';'}, {L::German, L::Us}, {{"D", "A"}, {"Dare", "Avere"}}},
      {"Nordic", &kSwedish, {kIso, kDmyDot}, ",", {" ", "\u00A0", ""}, {{"kr", false}, {"SEK", false}}, "SEK",
       {S::Leading}, false, {';', '\t'}, {L::German, L::Us}, {{"D", "K"}}},
      {"Polish", &kPolish, {kDmyDot, kIso}, ",", {" ", "\u00A0", ""}, {{"zł", false}, {"PLN", false}}, "PLN",
       {S::Leading, S::CodeInside}, false, {';', ','}, {L::German, L::Us}, {{"Obciążenie", "Uznanie"}, {"D", "C"}}},
      {"Czech", &kCzech, {kDmyDotBare, kDmyDot}, ",", {" ", "\u00A0", ""}, {{"Kč", false}, {"CZK", false}}, "CZK",
       {S::Leading, S::LeadingBlank}, false, {';', ','}, {L::German, L::Us}, {{"D", "K"}, {"Debet", "Kredit"}}},
      {"Hungarian", &kHungarian, {kYmdDot, kYmdDotTail, kIso}, ",", {" ", "\u00A0", ""}, {{"Ft", false}, {"HUF", false}},
       "HUF", {S::Leading}, true, {';', ','}, {L::German, L::Us}, {{"T", "J"}, {"Terhelés", "Jóváírás"}}},
      {"Swiss", &kGerman, {kDmyDot, kDmyDot2}, ".", {"'", "\u2019", "\u2009", ""}, {{"CHF", true}, {"CHF", false}},
       "CHF", {S::Leading, S::Trailing}, false, {';'}, {L::Us, L::German}, {{"S", "H"}, {"D", "C"}}},
      {"Japanese", &kJapanese, {kYmdSlash, kYmdSlashBare, kIso}, ".", {",", ""}, {{"¥", true}, {"円", false}}, "JPY",
       {S::Leading}, true, {','}, {L::Us}, {{"D", "C"}}},
      {"Brazilian", &kPortuguese, {kDmySlash, kDmySlash2}, ",", {".", ""}, {{"R$", true}, {"BRL", false}}, "BRL",
       {S::Leading, S::LeadingBlank}, false, {';'}, {L::German, L::Us}, {{"D", "C"}}},
  };
  return conventions;
}

// Only MDY gets m/d/yyyy; DMY and YMD both get dd.mm.yyyy. A year-first order, like every Japanese
// and Hungarian style, is therefore shown day first in a typed cell.
const TZooDateStyle& ZooTypedDateStyle(TZooOrder order) { return order == TZooOrder::MDY ? kMdySlashBare : kDmyDot; }

const TWords& ZooMerchants() {
  // Five names begin with a summary phrase and are caught by StartsWithSummaryPhrase: NEW BALANCE
  // ATHLETICS, TOTAL, TOTAL WINE & MORE, SALDO Shop and Balance Yoga Studio. 'Smith, Jones & Co'
  // holds a comma, which any comma-separated statement must quote. 'Aldi Süd' holds a non-ASCII
  // letter.
  static const TWords merchants = {
      "NEW BALANCE ATHLETICS", "TOTAL", "TOTAL WINE & MORE", "SALDO Shop", "Summit Coffee", "Amazon Marketplace",
      "Netflix", "Spotify", "Uber Trip", "IKEA", "Apple Store", "Shell", "McDonald's", "Lidl", "Aldi Süd",
      "Smith, Jones & Co", "Balance Yoga Studio"};
  return merchants;
}

// Upper-cases the start of merchant byte by byte and compares it with each phrase, returning on
// the first match. A phrase longer than the name is skipped, so an empty name returns false. The
// test is a plain prefix with no word boundary. For example, 'Balance Yoga Studio' upper-cases to
// 'BALANCE' in its first seven bytes and matches, and a name such as 'Totalizer' would match
// 'TOTAL' too.
bool StartsWithSummaryPhrase(const std::string& merchant) {
  // Only the merchant side is upper-cased, so each phrase must itself be upper-case ASCII, or it
  // could never match.
  static const TWords phrases = {"NEW BALANCE", "TOTAL", "SALDO", "BALANCE"};
  for (const char* p : phrases) {
    const std::string phrase(p);
    if (merchant.size() >= phrase.size()) {
      bool same = true;
      // The cast to unsigned char keeps std::toupper defined for bytes above 127, such as the
      // UTF-8 bytes in 'Aldi Süd', where char is signed. The loop stops at the first differing
      // byte.
      for (size_t i = 0; i < phrase.size() && same; ++i)
        same = std::toupper(static_cast<unsigned char>(merchant[i])) == phrase[i];
      if (same) return true;
    }
  }
  return false;
}

const TWords& ZooPlaceholders() {
  // The fillers for the empty side of a debit/credit pair: dashes, a star, two marks given as
  // escapes, and 'not available' abbreviations in several languages. Some are letters rather than
  // punctuation ('x', 'NA', 'k.A.', 'n.v.').
  static const TWords placeholders = {"-", "\u2014", "n/a", "x", "k.A.", "*", "NA", "n.v.", "n.a.", "-/-", "\u00B7"};
  return placeholders;
}

}  // namespace kestrow::testing::zoo
