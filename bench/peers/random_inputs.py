#!/usr/bin/env python3
"""Random statements and workbooks for comparing two builds' outputs
(compare_builds.py). Every function takes a random.Random and returns the
file's bytes with the driver's arguments, so that one seed gives one input.

Statements take the shapes of real bank and card exports (preambles, header
names, dates, amounts, flags, checks, investment columns) with random
separators, quoting (none, every field, doubled quotes, quoted records over
line breaks), line ends, encodings (cp1252 with bytes 0x80-0x9F, UTF-8 with
and without a byte-order mark, UTF-16 with one) and long fields whose
quotes, separators and marks fall around 16- and 32-byte block edges. The
words come from the recognisers' own vocabularies where they can be read.

Workbooks are .xlsx packages written here (zipfile) and .xls files written
through python3-xlwt, with random number formats and values."""
import glob
import io
import os
import re
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import statement_gen  # noqa: E402

# ---------------------------------------------------------------- words

FALLBACK_WORDS = ["DATE", "POST DATE", "DESCRIPTION", "MEMO", "PAYEE", "AMOUNT", "DEBIT", "CREDIT", "BALANCE",
                  "CHECK NUMBER", "PAYMENT", "PAYMENTS", "CATEGORY", "CLASS", "TYPE", "REFERENCE", "CURRENCY",
                  "ACCOUNT", "SECURITY NAME", "SYMBOL", "QUANTITY", "PRICE", "COMMISSION", "trnstype",
                  "POS PURCHASE", "ACH DEBIT", "BILL PAYMENT TO", "CHECKCARD", "DEBIT CARD PURCHASE", "XXXX"]
_LITERAL = re.compile(r'u"((?:[^"\\\n]|\\.)*)"')


def _unescape(text):
    return re.sub(r'\\(u[0-9A-Fa-f]{4}|.)',
                  lambda m: chr(int(m.group(1)[1:], 16)) if len(m.group(1)) == 5 else m.group(1), text)


def _read_words():
    """The UTF-16 literals of the recognisers' sources: header words, payee
    phrases, account types, check words. Comma texts of quoted words are
    split into their words."""
    words = set()
    files = []
    for folder in ("parsing", "model"):
        files += glob.glob(os.path.join(ROOT, folder, "**", "*.h"), recursive=True)
        files += glob.glob(os.path.join(ROOT, folder, "**", "*.cpp"), recursive=True)
    for path in sorted(files):
        try:
            with open(path, encoding="utf-8") as f:
                source = f.read()
        except (OSError, UnicodeDecodeError):
            continue
        # Adjacent literals form one text.
        source = re.sub(r'"\s*\n\s*u?"', "", source)
        for m in _LITERAL.finditer(source):
            text = _unescape(m.group(1))
            parts = re.findall(r'"([^"]*)"', text) if text.startswith('"') or text.startswith(',"') else [text]
            for p in parts:
                if 1 < len(p) <= 48 and any(c.isalpha() for c in p) and "%" not in p:
                    words.add(p)
    return sorted(words) or FALLBACK_WORDS


WORDS = _read_words()
PHRASES = [w for w in WORDS if " " in w] or FALLBACK_WORDS
MERCHANTS = ["STARBUCKS STORE 0123", "AMAZON MKTP US*2K4", "SHELL OIL 5744", "TARGET T-1234", "WALGREENS #09213",
             "SQ *BLUE BOTTLE", "UBER *TRIP HELP.UBER.COM", "PAYPAL *EBAY", "Café Crème", "Müller GmbH",
             "CORNER SHOP", "CITY WATER", "ACME \"Widgets\"", "Smith, Jones & Co", "12\" PIZZA", "TESCO STORES",
             "CB CARREFOUR", "PRLV EDF", "VIR SALAIRE", "Łódź Sklep", "Ørsted A/S", "Zürich Bahnhof",
             "МАГАЗИН ПРОДУКТЫ", "東京 コンビニ", "Ελληνικά", "ÆØÅ Kiosk", "Ça va €uro", "Naïve Café"]
CP1252_HIGH = "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"
NBSP = "\u00a0"
LOCALES = ["en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "en_GB.UTF-8", "pl_PL.UTF-8",
           "ja_JP.UTF-8", "pt_BR.UTF-8"]
MONTHS = {"en": ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"],
          "fr": ["janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
                 "novembre", "décembre"],
          "de": ["Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
                 "November", "Dezember"]}

# ------------------------------------------------------------ statements

# Column roles, their header names and how their values look.
LAYOUTS = [
    ["Date", "Description", "Amount"],
    ["Date", "Description", "Debit", "Credit", "Balance"],
    ["Transaction Date", "Post Date", "Description", "Category", "Amount"],
    ["Trans. Date", "Post Date", "Description", "Amount", "Category"],
    ["Date", "Description", "Check Number", "Amount"],
    ["Date", "Payee", "Memo", "Amount"],
    ["Posted Date", "Payee", "Amount", "CR/DR"],
    ["Date", "Name", "Gross", "Fee", "Net"],
    ["Booking Date", "Counterparty", "Reference", "Amount", "Currency"],
    ["Account Name", "Date", "Description", "Amount"],
    ["Check", "Date", "Description", "Amount", "Note"],
    ["Date", "Description", "Type", "Amount"],
    ["Date", "Description", "Reference", "Withdrawals", "Deposits"],
    ["Transaction Date", "Post Date", "Description", "Category", "Type", "Amount", "Memo"],
    ["Date", "Action", "Security Name", "Symbol", "Quantity", "Price", "Commission", "Amount"],
    ["Date", "Description", "Amount", "Account Type", "Class", "TransType", "Category", "Account"],
    ["Buchungsdatum", "Empfaenger", "Verwendungszweck", "Betrag"],
    ["Date", "Libellé", "Montant"],
    ["Data operacji", "Opis", "Kwota"],
    ["Date", "Description", "Amount", "Fee"],
]
ROLE_OF = {"Date": "date", "Transaction Date": "date", "Trans. Date": "date", "Posted Date": "date",
           "Booking Date": "date", "Buchungsdatum": "date", "Data operacji": "date", "Post Date": "date",
           "Description": "text", "Payee": "text", "Memo": "text", "Name": "text", "Counterparty": "text",
           "Empfaenger": "text", "Verwendungszweck": "text", "Libellé": "text", "Opis": "text", "Note": "text",
           "Amount": "amount", "Gross": "amount", "Net": "amount", "Betrag": "amount", "Montant": "amount",
           "Kwota": "amount", "Fee": "amount", "Commission": "amount", "Price": "amount", "Quantity": "amount",
           "Debit": "debit", "Withdrawals": "debit", "Credit": "credit", "Deposits": "credit",
           "Balance": "balance", "Check Number": "check", "Check": "check", "Reference": "ref",
           "Category": "category", "Type": "type", "CR/DR": "flag", "Currency": "currency",
           "Account Name": "account", "Account": "account", "Action": "action", "Security Name": "security",
           "Symbol": "symbol", "Account Type": "accounttype", "Class": "class", "TransType": "trnstype"}
ROLES = sorted(set(ROLE_OF.values()))


class Statement:
    def __init__(self, r):
        self.r = r
        # How the texts are written: code page, date order, decimal mark.
        self.charset = r.choice(["utf8", "utf8", "utf8bom", "cp1252", "cp1252", "utf16le", "utf16be", "ascii"])
        self.date_style = r.choice(["m/d/Y", "m/d/Y", "d/m/Y", "Y-m-d", "d.m.Y", "m/d/y", "mon d", "d mon Y",
                                    "Ymd", "mixed"])
        self.decimal = r.choice([".", ".", ","])
        self.mark = r.random()  # how often fields carry marks, long runs, odd bytes
        self.writer = statement_gen.Writer(r.randrange(1 << 30))  # real banks' memos

    # -- small pieces
    def digits(self, n):
        return "".join(self.r.choice("0123456789") for _ in range(n))

    def letters(self):
        r = self.r
        if self.charset in ("cp1252",):
            return r.choice(["abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "éèêëàâäçöüßñÉÖÜ",
                             CP1252_HIGH])
        if self.charset == "ascii":
            return r.choice(["abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789"])
        return r.choice(["abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "éèêëàâäçöüßñ",
                         "абвгдежзийклмнопрстуфхцчшщыэюя", "日本語テキスト漢字", "😀🏦💳", CP1252_HIGH])

    def word(self):
        r = self.r
        k = r.random()
        if k < 0.35:
            return r.choice(WORDS)
        if k < 0.5:
            return r.choice(MERCHANTS)
        if k < 0.6:
            return r.choice(["payment", "PAYMENT", "Payment", "payments", "grocery payment", "PAYMENT THANK YOU",
                             "payment s", "PAYMENTTHANK"])
        if k < 0.7:
            return r.choice(["xxxx" + self.digits(4), "XXXXXX" + self.digits(4), "************" + self.digits(4),
                             "CARD " + self.digits(4), "#" + self.digits(r.randrange(1, 8)),
                             "CHECK " + self.digits(r.randrange(1, 7)), "CHK#" + self.digits(4), "No. " +
                             self.digits(5), "REF NO " + self.digits(10), self.digits(r.randrange(1, 20))])
        alphabet = self.letters()
        return "".join(r.choice(alphabet) for _ in range(r.randrange(1, 12)))

    def long_text(self, target):
        """Words to about TARGET characters; some runs unbroken (x's, Q's),
        some with no-break spaces, quotes, separators."""
        r = self.r
        if r.random() < 0.15:
            c = r.choice("xXQ0 .-*")
            return c * target
        out = []
        size = 0
        while size < target:
            w = self.word()
            sep = r.choice([" ", " ", " ", NBSP, "  ", "", "\t", ",", ";", '"', "|", "'", "/", " - "])
            out.append(w + sep)
            size += len(w) + len(sep)
        return "".join(out)[:target]

    def edge_length(self):
        """Lengths around block edges, sometimes much longer."""
        r = self.r
        k = r.random()
        if k < 0.6:
            return max(0, r.choice([8, 16, 32, 48, 64, 96, 128]) + r.randrange(-3, 4))
        if k < 0.9:
            return r.randrange(0, 300)
        return r.randrange(300, 6000)

    def date(self, i):
        r = self.r
        y, m, d = r.choice([2019, 2023, 2024, 2024, 1999, 2031]), r.randrange(1, 13), r.randrange(1, 29)
        if r.random() < 0.03:
            d = r.choice([29, 30, 31, 0, 32])
        style = self.date_style if self.date_style != "mixed" else r.choice(["m/d/Y", "d/m/Y", "Y-m-d"])
        if r.random() < 0.02:
            return r.choice(["", "N/A", "Pending", "13/13/2024", "2024", self.long_text(self.edge_length())])
        return {"m/d/Y": "%d/%d/%d" % (m, d, y) if r.random() < 0.3 else "%02d/%02d/%d" % (m, d, y),
                "d/m/Y": "%02d/%02d/%d" % (d, m, y), "Y-m-d": "%d-%02d-%02d" % (y, m, d),
                "d.m.Y": "%02d.%02d.%d" % (d, m, y), "m/d/y": "%d/%d/%02d" % (m, d, y % 100),
                "mon d": "%s %02d" % (MONTHS["en"][m - 1], d),
                "d mon Y": "%d %s %d" % (d, MONTHS[r.choice(list(MONTHS))][m - 1], y),
                "Ymd": "%d%02d%02d" % (y, m, d)}[style]

    def amount(self, sign=0):
        r = self.r
        v = round(10 ** r.uniform(-2, 6), 2)
        if sign < 0 or (sign == 0 and r.random() < 0.6):
            v = -v
        text = "%.2f" % abs(v)
        if r.random() < 0.3:
            whole, cents = text.split(".")
            groups = []
            while len(whole) > 3:
                groups.insert(0, whole[-3:])
                whole = whole[:-3]
            groups.insert(0, whole)
            text = (r.choice([",", " ", NBSP, "'"]) if self.decimal == "." else r.choice([".", " ", NBSP])).join(
                groups) + "." + cents
        if self.decimal == ",":
            text = text.replace(",", "\0").replace(".", ",").replace("\0", ".")
        k = r.random()
        if v < 0:
            text = r.choice(["-" + text] * 6 + ["(" + text + ")", text + "-", text + " DR", text + "DR"])
        if k < 0.1:
            text = r.choice(["$", "€", "£", "USD ", ""]) + text
        elif k < 0.13:
            text = text + r.choice([" IDR", " EUR", " CR", " €"])
        elif k < 0.15:
            text = r.choice(["", "0", "-", ".", ",6.", "$,5.", "1e5", "12.345.678,9", "--5", "5..0"])
        return text

    def value(self, role, i):
        r = self.r
        long = r.random() < 0.05 + 0.5 * self.mark * self.mark
        if role == "date":
            return self.date(i)
        if role in ("amount", "debit", "credit", "balance"):
            if role in ("debit", "credit") and r.random() < 0.45:
                return ""
            return self.amount(1 if role == "credit" else 0)
        if role == "check":
            return r.choice(["", "", self.digits(r.randrange(1, 7)), "'00123", "0", "#" + self.digits(4)])
        if role == "flag":
            return r.choice(["DR", "CR", "D", "C", "debit", "credit", ""])
        if role == "currency":
            return r.choice(["USD", "EUR", "GBP", "IDR", "", "€"])
        if role == "action":
            return r.choice(["Buy", "Sell", "Div", "ReinvDiv", "IntInc", "ShrsIn", "ShrsOut", "XIn", "XOut", ""])
        if role == "symbol":
            return r.choice(["AAPL", "MSFT", "VTSAX", "BRK.B", "", self.word()])
        if role == "category":
            return self.long_text(self.edge_length()) if long and r.random() < 0.3 else r.choice(
                ["Shopping", "Groceries", "Food & Drink", "Payments and Credits", "Bills:Utilities", "", self.word()])
        if role == "type":
            return self.long_text(self.edge_length()) if long and r.random() < 0.3 else r.choice(
                ["Sale", "Return", "Payment", "DEP", "DEBIT", "CREDIT", "CHECK", "ATM", "", self.word()])
        if role in ("accounttype", "class", "trnstype", "account", "security", "ref"):
            if long:
                return self.long_text(self.edge_length())
            return r.choice(["Checking", "Savings", "CREDIT CARD", "VISA", "AMERICAN EXPRESS", "Brokerage", "",
                             "Vanguard 500 Index", "Office:Rent", "CHECK", "DEPOSIT", self.word(), "xxxx1234"])
        # text
        if long:
            return self.long_text(self.edge_length())
        if r.random() < 0.5:
            return self.writer.memo(r.randrange(100), "%02d/%02d" % (r.randrange(1, 13), r.randrange(1, 29)))[0]
        return " ".join(self.word() for _ in range(r.randrange(1, 5)))

    def header(self, layout):
        r = self.r
        names = []
        for name in layout:
            k = r.random()
            if k < 0.1:
                name = r.choice(WORDS)
            elif k < 0.13:
                name = self.long_text(self.edge_length())
            elif k < 0.18:
                name = name.upper()
            names.append(name)
        return names

    def preamble(self):
        r = self.r
        lines = []
        for _ in range(r.choice([0, 0, 0, 1, 2, 3, 5])):
            lines.append([r.choice(["Account Name:", "Account Number:", "Date Range:", "Kontonummer", "Account:",
                                    "Statement period:", "Opening balance", "Card number", "Zeitraum"]),
                          r.choice(["Everyday Checking", "XXXX1234", "03/01/2024 - 03/31/2024", "xxxx-xxxx-xxxx-1234",
                                    "DE12 3456 7890 1234 5678 90", self.amount(), ""])])
            if r.random() < 0.2:
                lines.append([])
        return lines

    def make(self):
        """(bytes, extension, driver arguments)."""
        r = self.r
        layout = list(r.choice(LAYOUTS))
        if r.random() < 0.15:
            # Columns shuffled, dropped or doubled.
            r.shuffle(layout)
            if len(layout) > 2 and r.random() < 0.5:
                layout.pop()
            if r.random() < 0.3:
                layout.append(r.choice(layout))
        roles = [ROLE_OF.get(n, r.choice(ROLES)) for n in layout]
        rows = []
        rows += self.preamble()
        if r.random() < 0.85:
            rows.append(self.header(layout))
        n = r.choice([0, 1, 1, 2, 3, 5, 8, 12, 20, 40, 100])
        for i in range(n):
            rows.append([self.value(role, i) for role in roles])
            if r.random() < 0.03:
                rows.append([])
            if r.random() < 0.02:
                rows.append([r.choice(["Total", "TOTAL", "Balance forward", "Opening balance"]), "", self.amount()])
        sep = r.choice([",", ",", ";", "\t", "|"])
        quoting = r.choice(["none", "none", "needed", "all", "some", "broken"])
        eol = r.choice(["\r\n", "\r\n", "\n", "\r", "mixed"])
        out = []
        for row in rows:
            fields = []
            for f in row:
                if quoting == "all" or (quoting == "some" and r.random() < 0.4) or (
                        quoting in ("needed", "broken") and (sep in f or '"' in f or "\n" in f or "\r" in f)):
                    f = '"' + f.replace('"', '""') + '"'
                elif quoting == "broken" and r.random() < 0.15:
                    # A quoted record over a line break, or a lone quote.
                    f = r.choice(['"' + f + "\n" + self.word() + '"', '"' + f, f + '"', '"' + f + '""'])
                fields.append(f)
            if r.random() < 0.03:
                fields.append("")
            line = sep.join(fields)
            out.append(line + (r.choice(["\r\n", "\n"]) if eol == "mixed" else eol))
        text = "".join(out)
        if out and r.random() < 0.2:
            text = text.rstrip("\r\n")
        ext = ".txt" if sep == "\t" and r.random() < 0.7 else ".csv"
        data, encoding = self.encode(text)
        args = []
        if encoding is not None:
            args += ["--encoding", encoding]
        if r.random() < 0.3:
            args += ["--date-order", r.choice(["m/d/y", "d/m/y", "y/m/d"])]
        if r.random() < 0.15:
            args.append("--process-as-is")
        if r.random() < 0.15:
            args += ["--year", str(r.choice([2023, 2024, 1999, 2031]))]
        return data, ext, args

    def encode(self, text):
        """The bytes and the --encoding to name (None: let the driver guess)."""
        r = self.r
        name = r.random() < 0.6
        c = self.charset
        if c == "cp1252":
            return text.encode("cp1252", errors="replace"), "Western (ANSI)" if name else None
        if c == "ascii":
            return text.encode("ascii", errors="replace"), r.choice(["Western (ANSI)", "UTF8", None])
        if c in ("utf8", "utf8bom"):
            data = text.encode("utf-8", errors="surrogatepass")
            if c == "utf8bom":
                data = b"\xef\xbb\xbf" + data
            if r.random() < 0.03 and data:
                # A stray byte that is not UTF-8.
                k = r.randrange(len(data))
                data = data[:k] + bytes([r.randrange(0x80, 0x100)]) + data[k:]
            return data, "UTF8" if name else None
        data = text.encode("utf-16-le" if c == "utf16le" else "utf-16-be")
        bom = b"\xff\xfe" if c == "utf16le" else b"\xfe\xff"
        if r.random() < 0.9:
            data = bom + data
        if r.random() < 0.03:
            data += b"\x00"  # an odd byte at the end
        return data, "Unicode" if name else None


def statement(r):
    return Statement(r).make()


# -------------------------------------------------------- number formats

DATE_TOKENS = ["yyyy", "yy", "y", "mmmmm", "mmmm", "mmm", "mm", "m", "dddd", "ddd", "dd", "d", "hh", "h", "ss",
               "s", "AM/PM", "am/pm", "A/P", "a/p", "[h]", "[hh]", "[mm]", "[ss]", ".0", ".00", ".000", "e", "ee",
               "g", "gg", "ggg", "b", "bb", "bbbb", "B1", "B2"]
NUMBER_TOKENS = ["0", "00", "#", "##", "?", "??", ",", ".", "%", "E+00", "E-0", "e+000", "#,##0", "0.00",
                 "#,##0.00", "0,,", "# ?/?", "# ??/??", "?/8", "0/100", "#\" \"?/?", "@", "General"]
LITERALS = ['"USD "', '" kr"', "\\X", "\\-", "_)", "_(", "*-", "* ", "$", "-", "+", "(", ")", ":", " ", "/",
            "'", "€", "\\€", '"text;with;semis"', '"a""b"', "!", "^", "&", "{", "}", "<", ">", "=", "~"]
BRACKETS = ["[Red]", "[Blue]", "[Color12]", "[Color57]", "[>100]", "[<=-5]", "[=0]", "[<>1]", "[$-409]",
            "[$-407]", "[$€-407]", "[$USD]", "[$-F800]", "[$-F400]", "[$-x-sysdate]", "[$-411]", "[$-1041E]",
            "[DBNum1]", "[DBNum2][$-804]", "[$-2000000]", "[$-FFFFFFFF]", "[$$-409]", "[$-40C]", "[Green]",
            "[Black]", "[White]", "[Magenta]", "[Cyan]", "[Yellow]", "[h]", "[", "]", "[$"]


def _date_section(r):
    parts = []
    for _ in range(r.randrange(1, 7)):
        parts.append(r.choice(DATE_TOKENS[:19] + ["[h]", "[mm]", "[ss]", "ss.00", "ss.000", "\\T", '"h"', "e"]))
        parts.append(r.choice(["/", ":", "-", " ", ".", ", ", "", "\\ "]))
    if r.random() < 0.3:
        parts.append(r.choice([" AM/PM", " A/P", " am/pm", "AM/PM"]))
    return "".join(parts)


def _number_section(r):
    whole = r.choice(["0", "#", "#,##0", "#,###", "0000", "?", "#,##0,", "0,,", "#,##0,,\"M\"", ""])
    frac = r.choice(["", "", ".00", ".0", ".###", ".??", ".0#", "." + "0" * r.randrange(1, 31)])
    tail = r.choice(["", "", "", "%", "E+00", "E-00", "e+0", "0%%", " ?/?", " ??/??", " ?/16", " #/100"])
    if tail.startswith(" ") and "/" in tail:
        frac = ""
        whole = r.choice(["#", "0", "", "# "]) if r.random() < 0.5 else whole
    body = whole + frac + tail
    pre = r.choice(["", "", "", "$", '"USD "', "\\€", "[$€-407]", "[$$-409]", "(", "-", "+", "_(", "* "])
    post = r.choice(["", "", "", ")", "_)", " ", '" kr"', " €", "*-", '" per unit"'])
    return pre + body + post


def _text_section(r):
    return r.choice(["", '"', "_("]) + r.choice(["@", '"Text: "@', '@" !"', "@@", '@*.', "General"]) + \
        r.choice(["", '"', "_)"])


def plausible_format(r):
    """A format as office programs write them: sections for positive,
    negative, zero and text, each with a colour or condition now and then."""
    main = r.random()
    make = _date_section if main < 0.4 else _number_section
    sections = []
    for i in range(r.choice([1, 1, 1, 2, 2, 3, 4])):
        prefix = ""
        if r.random() < 0.25:
            prefix += r.choice(BRACKETS[:9] + ["[Red]", "[Blue]", "[$-409]", "[$-F800]", "[$-x-systime]"])
        if r.random() < 0.1:
            prefix += r.choice(["[<0]", "[>=1000]", "[=1]", "[<>0]"])
        sections.append(prefix + (_text_section(r) if i == 3 else make(r)))
    return ";".join(sections)


def number_format(r):
    k = r.random()
    if k < 0.5:
        return plausible_format(r)
    k = (k - 0.5) * 2
    if k < 0.05:
        return r.choice(["General", "@", "0", "0.00", "#,##0", "mm/dd/yyyy", "m/d/yy h:mm", "[h]:mm:ss",
                         "# ?/?", "0.00E+00", "0%", '"Total: "@', "General;General;General;General", ""])
    if k < 0.12:
        # A long format: one kind of token or literal run many times.
        piece = r.choice(DATE_TOKENS + NUMBER_TOKENS[:8] + LITERALS + ['"' + "x" * r.randrange(1, 40) + '"'])
        sep = r.choice(["", " ", "-", "/", ":"])
        # Mostly within the 255 characters a format may hold, sometimes past.
        n = r.choice([16, 32, 64, 128, 200, 250, 255, 255, 256, 1000]) // max(1, len(piece) + len(sep)) + r.randrange(-2, 3)
        return sep.join([piece] * max(1, n))
    sections = []
    for _ in range(r.choice([1, 1, 1, 2, 2, 3, 4, 5])):
        parts = []
        if r.random() < 0.4:
            parts += r.sample(BRACKETS, r.choice([1, 1, 2, 3]))
        kind = r.random()
        pool = DATE_TOKENS + LITERALS[:12] if kind < 0.45 else (
            NUMBER_TOKENS + LITERALS if kind < 0.9 else DATE_TOKENS + NUMBER_TOKENS + LITERALS + BRACKETS)
        for _ in range(r.randrange(1, 9)):
            parts.append(r.choice(pool))
            if r.random() < 0.3:
                parts.append(r.choice(["/", ":", " ", "-", ".", ","]))
        sections.append("".join(parts))
    return ";".join(sections)


def cell_value(r):
    """(kind, value): n number, s text, b boolean, e error."""
    k = r.random()
    if k < 0.55:
        v = r.choice([
            r.uniform(-1e6, 1e6), round(r.uniform(-1e4, 1e4), 2), float(r.randrange(-100, 100000)),
            r.uniform(0, 1), r.uniform(1, 2958465), float(r.randrange(0, 2958466)), r.uniform(-1, 0),
            10 ** r.uniform(-300, 300) * r.choice([1, -1]), 0.0, 60.0, 61.0, 1.5, 2958465.99999, -0.5,
            r.randrange(1, 50) / r.randrange(1, 200), 1e15 + r.randrange(1000), 123456789012.345])
        return "n", v
    if k < 0.85:
        return "s", r.choice(["", "Payment", "12.50", "=1+1", "  lead", "tail  ", "Café", "a\tb", "line\nbreak",
                              "x" * r.choice([15, 16, 17, 31, 32, 33, 255, 1000]), "日本", "€ 5", "1/2/2024",
                              "TRUE", "-0"]) + ("" if r.random() < 0.7 else str(r.randrange(1000)))
    if k < 0.93:
        return "b", r.choice([True, False])
    return "e", r.choice(["#DIV/0!", "#N/A", "#NAME?", "#NULL!", "#NUM!", "#REF!", "#VALUE!"])


# ----------------------------------------------------------------- .xlsx

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
CT = "application/vnd.openxmlformats-officedocument.spreadsheetml."


def _col(c):
    name = ""
    c += 1
    while c:
        c, rem = divmod(c - 1, 26)
        name = chr(65 + rem) + name
    return name


def _xml_clean(s):
    # Characters XML 1.0 cannot hold become spaces; they are not what is compared.
    return "".join(ch if ch in "\t\n\r" or ord(ch) >= 0x20 else " " for ch in s)


def _xml_text(s):
    return escape(_xml_clean(s))


def xlsx(r):
    fmts = [number_format(r) for _ in range(r.choice([1, 1, 2, 3, 5, 10, 30]))]
    xfs = []  # numFmtId per cell format
    for i, f in enumerate(fmts):
        xfs.append(164 + i)
    xfs += [r.choice([0, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 37, 38, 39, 40, 45, 46,
                      47, 48, 49, 27, 30, 36, 50, 57, 81, 163]) for _ in range(r.randrange(0, 4))]
    xfs.insert(0, 0)
    numfmts = "".join('<numFmt numFmtId="%d" formatCode=%s/>' % (164 + i, quoteattr(_xml_clean(f)))
                      for i, f in enumerate(fmts))
    styles = (HEAD + '<styleSheet xmlns="%s"><numFmts count="%d">%s</numFmts><fonts count="1"><font><sz val="11"/>'
              '</font></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders '
              'count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" '
              'borderId="0"/></cellStyleXfs><cellXfs count="%d">%s</cellXfs></styleSheet>'
              % (MAIN, len(fmts), numfmts, len(xfs),
                 "".join('<xf numFmtId="%d" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
                         % n for n in xfs)))
    shared = []
    rows = []
    nrows, ncols = r.choice([1, 2, 5, 10, 30, 100]), r.randrange(1, 9)
    for i in range(nrows):
        cells = []
        for c in range(ncols):
            if r.random() < 0.1:
                continue
            kind, v = cell_value(r)
            style = r.randrange(len(xfs)) if r.random() < 0.85 else 0
            s = ' s="%d"' % style if style else ""
            ref = _col(c) + str(i + 1)
            if kind == "n":
                text = repr(v) if r.random() < 0.8 else ("%.15g" % v)
                cells.append('<c r="%s"%s><v>%s</v></c>' % (ref, s, text))
            elif kind == "s":
                if r.random() < 0.5:
                    shared.append(v)
                    cells.append('<c r="%s"%s t="s"><v>%d</v></c>' % (ref, s, len(shared) - 1))
                else:
                    cells.append('<c r="%s"%s t="inlineStr"><is><t xml:space="preserve">%s</t></is></c>'
                                 % (ref, s, _xml_text(v)))
            elif kind == "b":
                cells.append('<c r="%s"%s t="b"><v>%d</v></c>' % (ref, s, 1 if v else 0))
            else:
                cells.append('<c r="%s"%s t="e"><v>%s</v></c>' % (ref, s, escape(v)))
        rows.append('<row r="%d">%s</row>' % (i + 1, "".join(cells)))
    sheet = HEAD + '<worksheet xmlns="%s" xmlns:r="%s"><sheetData>%s</sheetData></worksheet>' % (MAIN, REL,
                                                                                                 "".join(rows))
    sst = (HEAD + '<sst xmlns="%s" count="%d" uniqueCount="%d">' % (MAIN, len(shared), len(shared)) +
           "".join('<si><t xml:space="preserve">%s</t></si>' % _xml_text(t) for t in shared) + "</sst>")
    date1904 = '<workbookPr date1904="1"/>' if r.random() < 0.15 else ""
    workbook = (HEAD + '<workbook xmlns="%s" xmlns:r="%s">%s<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/>'
                '</sheets></workbook>' % (MAIN, REL, date1904))
    t = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    wb_rels = (HEAD + '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%sworksheet" '
               'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%sstyles" Target="styles.xml"/>'
               '<Relationship Id="rId3" Type="%ssharedStrings" Target="sharedStrings.xml"/></Relationships>'
               % (PKG_REL, t, t, t))
    content = (HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
               '<Default Extension="xml" ContentType="application/xml"/>'
               '<Override PartName="/xl/workbook.xml" ContentType="%ssheet.main+xml"/>'
               '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%sworksheet+xml"/>'
               '<Override PartName="/xl/styles.xml" ContentType="%sstyles+xml"/>'
               '<Override PartName="/xl/sharedStrings.xml" ContentType="%ssharedStrings+xml"/></Types>'
               % (CT, CT, CT, CT))
    root_rels = (HEAD + '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
                 'Target="xl/workbook.xml"/></Relationships>' % (PKG_REL, REL))
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED if r.random() < 0.8 else zipfile.ZIP_STORED) as z:
        z.writestr("[Content_Types].xml", content)
        z.writestr("_rels/.rels", root_rels)
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels", wb_rels)
        z.writestr("xl/styles.xml", styles)
        z.writestr("xl/worksheets/sheet1.xml", sheet)
        z.writestr("xl/sharedStrings.xml", sst)
    return buf.getvalue(), ".xlsx", []


# ------------------------------------------------------------------ .xls

try:
    import xlwt
except ImportError:
    xlwt = None


def xls(r):
    """A BIFF8 workbook through python3-xlwt; None when xlwt is missing or
    refuses the random formats (then the caller makes another input)."""
    if xlwt is None:
        return None
    try:
        book = xlwt.Workbook(encoding="utf-8")
        if r.random() < 0.15:
            book.dates_1904 = True
        sheet = book.add_sheet("Sheet1")
        styles = []
        for _ in range(r.choice([1, 1, 2, 3, 5, 10, 30])):
            style = xlwt.XFStyle()
            # BIFF8 keeps a format's text in at most 65,535 characters;
            # xlwt writes longer ones wrongly, so they stay in bounds.
            style.num_format_str = number_format(r)[:2000] or "General"
            styles.append(style)
        styles.append(xlwt.XFStyle())
        for i in range(r.choice([1, 2, 5, 10, 30, 100])):
            row = sheet.row(i)
            for c in range(r.randrange(1, 9)):
                if r.random() < 0.1:
                    continue
                kind, v = cell_value(r)
                style = r.choice(styles)
                if kind == "n":
                    row.write(c, v, style)
                elif kind == "s":
                    row.write(c, v[:32767], style)
                elif kind == "b":
                    row.write(c, bool(v), style)
                else:
                    # xlwt knows "#N/A" only by its code.
                    row.set_cell_error(c, 0x2A if v == "#N/A" else v, style)
        buf = io.BytesIO()
        book.save(buf)
        return buf.getvalue(), ".xls", []
    except Exception:  # noqa: BLE001 - xlwt refuses some random formats
        return None
