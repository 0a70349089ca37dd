#!/usr/bin/env python3
"""Generates delimited bank statements for the peer comparisons.

    statement_gen.py SHAPE ROWS FILE [SEED]

SHAPE is one of
  repetitive  five memo texts times 1,000 numbers over one year's dates (the
              shape the benchmarks started with);
  bank        a checking account: Date,Description,Debit,Credit,Balance with
              month-first dates, separate debit and credit columns;
  card        a card issuer: Transaction Date,Post Date,Description,Category,
              Amount, charges negative, payments and returns positive;
  quoted      every field quoted, ISO dates, descriptions holding commas:
              "Posting Date","Description","Reference","Amount","Balance".
The realistic shapes have mostly distinct memos (merchants with store
numbers and cities, transfer and ACH references with long ids, ATM
addresses, check numbers), dates over several years and amounts of every
size. The same SHAPE, ROWS and SEED give the same bytes."""
import random
import sys

MERCHANTS = [
    "TARGET T-{n4}", "WALGREENS #{n5}", "SHELL OIL {n11}", "STARBUCKS STORE {n5}", "MCDONALD'S F{n5}",
    "KROGER #{n3}", "WHOLEFDS {a3} {n5}", "AMAZON MKTPL*{id10}", "AMZN Mktp US*{id9}", "SQ *{word} {word2}",
    "TST* {word} {word2}", "UBER *TRIP {id8}", "LYFT *RIDE {day3} {n4}", "COSTCO WHSE #{n4}", "HOME DEPOT #{n4}",
    "CVS/PHARMACY #{n5}", "CHEVRON {n7}", "EXXONMOBIL {n8}", "SAFEWAY #{n4}", "TRADER JOE S #{n3}",
    "NETFLIX.COM", "SPOTIFY USA {id10}", "APPLE.COM/BILL", "PAYPAL *{word}{word2}", "DOORDASH*{word}",
    "CHIPOTLE {n4}", "BEST BUY {n8}", "LOWE'S #{n5}", "DOLLAR TREE {n5}", "SP * {word}{word2}.COM",
]
WORDS = [
    "BLUE", "BOTTLE", "COFFEE", "RIVER", "CAFE", "GRILL", "MARKET", "PIZZA", "TACOS", "BAKERY", "BOOKS",
    "HARDWARE", "SUSHI", "DELI", "NAILS", "SALON", "FLORIST", "PETS", "OUTFITTERS", "CYCLES", "KITCHEN",
    "NOODLE", "BARBER", "THAI", "BURGER", "CREAMERY", "TAVERN", "GARDEN", "STUDIO", "LIQUOR",
]
CITIES = [
    ("SPRINGFIELD", "IL"), ("AUSTIN", "TX"), ("SEATTLE", "WA"), ("PORTLAND", "OR"), ("DENVER", "CO"),
    ("BROOKLYN", "NY"), ("OAKLAND", "CA"), ("SAN JOSE", "CA"), ("MIAMI", "FL"), ("ATLANTA", "GA"),
    ("PHOENIX", "AZ"), ("COLUMBUS", "OH"), ("CHARLOTTE", "NC"), ("NASHVILLE", "TN"), ("BOSTON", "MA"),
    ("MADISON", "WI"), ("BOISE", "ID"), ("RALEIGH", "NC"), ("OMAHA", "NE"), ("TUCSON", "AZ"),
    ("FRESNO", "CA"), ("TULSA", "OK"), ("RENO", "NV"), ("PROVO", "UT"), ("DAYTON", "OH"),
]
STREETS = ["MAIN ST", "BROADWAY", "OAK AVE", "2ND ST", "MARKET ST", "ELM ST", "PARK AVE", "LAKE SHORE DR",
           "WASHINGTON BLVD", "MILL RD"]
PAYERS = ["ACME CORP", "GLOBEX INC", "INITECH", "UMBRELLA LLC", "STARK IND", "WAYNE ENTERPR", "HOOLI",
          "VANDELAY IND", "SOYLENT CO", "TYRELL CORP"]
BILLERS = ["GEICO", "COMCAST", "VERIZON WIRELESS", "PG&E", "CITY WATER", "STATE FARM", "SALLIE MAE",
           "AMEX EPAYMENT", "DISCOVER", "CHASE CREDIT CRD", "IRS USATAXPYMT", "ALLY AUTO"]
PEOPLE = ["JOHN SMITH", "MARIA GARCIA", "WEI CHEN", "AISHA KHAN", "OLIVIA BROWN", "LIAM JOHNSON",
          "NOAH WILLIAMS", "EMMA JONES", "SOFIA MARTINEZ", "JAMES DAVIS"]
CATEGORIES = ["Shopping", "Groceries", "Gas", "Food & Drink", "Travel", "Bills & Utilities", "Entertainment",
              "Health & Wellness", "Home", "Personal", "Automotive", "Professional Services"]
ALNUM = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
DAYS_PER_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


class Writer:
    def __init__(self, seed):
        self.r = random.Random(seed)

    def digits(self, n):
        return "%0*d" % (n, self.r.randrange(10 ** n))

    def ident(self, n):
        return "".join(self.r.choice(ALNUM) for _ in range(n))

    def merchant(self):
        r = self.r
        m = r.choice(MERCHANTS)
        return m.format(n3=self.digits(3), n4=self.digits(4), n5=self.digits(5), n7=self.digits(7),
                        n8=self.digits(8), n11=self.digits(11), a3=self.ident(3), id8=self.ident(8),
                        id9=self.ident(9), id10=self.ident(10), word=r.choice(WORDS), word2=r.choice(WORDS),
                        day3=r.choice(["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"]))

    def city(self):
        city, state = self.r.choice(CITIES)
        return city + " " + state

    def amount(self, low=0.01, high=25000.0):
        # Log-uniform: cents to tens of thousands, every size in between.
        r = self.r
        a = low * (high / low) ** r.random()
        return round(a, 2)

    def memo(self, kind, mmdd):
        """A memo of the given kind: (text, signed amount, check number)."""
        r = self.r
        if kind < 50:
            pre = r.choice(["DEBIT CARD PURCHASE - ", "POS PURCHASE ", "PURCHASE AUTHORIZED ON " + mmdd + " ",
                            "CHECKCARD " + mmdd.replace("/", "") + " ", ""])
            tail = "" if r.random() < 0.5 else " CARD " + self.digits(4)
            return pre + self.merchant() + " " + self.city() + tail, -self.amount(0.5, 900), ""
        if kind < 62:
            who = r.choice(BILLERS)
            text = "ACH DEBIT %s %s %s ID:%s INDN:%s CO ID:%s PPD" % (
                who, r.choice(["AUTOPAY", "PAYMENT", "INS PREM", "BILL PAY"]), self.digits(6), self.ident(12),
                r.choice(PEOPLE), self.digits(10))
            return text, -self.amount(15, 3500), ""
        if kind < 70:
            payer = r.choice(PAYERS)
            text = "%s DIRECT DEP %s PPD ID: %s TRACE %s" % (payer, self.digits(6), self.digits(10), self.digits(15))
            return text, self.amount(400, 12000), ""
        if kind < 78:
            direction = r.choice(["TO", "FROM"])
            text = "ONLINE TRANSFER %s %s XXXXXX%s REF #IB%s ON %s" % (
                direction, r.choice(["CHK", "SAV", "MMA"]), self.digits(4), self.ident(8), mmdd)
            return text, (-1 if direction == "TO" else 1) * self.amount(5, 20000), ""
        if kind < 84:
            text = "ATM WITHDRAWAL %s %s %s %s" % (self.digits(6), self.digits(r.choice([3, 4, 5])),
                                                   r.choice(STREETS), self.city())
            return text, -float(r.choice([20, 40, 60, 80, 100, 140, 200, 300, 400, 500])), ""
        if kind < 90:
            number = str(r.randrange(100, 99999))
            return "CHECK " + number, -self.amount(10, 8000), number
        if kind < 95:
            person = r.choice(PEOPLE)
            direction = r.choice(["to", "from"])
            text = "Zelle payment %s %s %s%s" % (direction, person, r.choice(["JPM", "BAC", "WFCT"]), self.ident(9))
            return text, (-1 if direction == "to" else 1) * self.amount(1, 3000), ""
        if kind < 98:
            return "DEPOSIT ID NUMBER %s" % self.digits(6), self.amount(10, 50000), ""
        return r.choice(["MONTHLY SERVICE FEE", "OVERDRAFT FEE", "FOREIGN TRANSACTION FEE", "INTEREST PAYMENT",
                         "WIRE TRANSFER FEE"]), -self.amount(0.01, 40), ""


def days(first_year, years):
    """Every day of YEARS years from FIRST_YEAR as (year, month, day)."""
    out = []
    for y in range(first_year, first_year + years):
        for m in range(12):
            for d in range(DAYS_PER_MONTH[m]):
                out.append((y, m + 1, d + 1))
    return out


def repetitive(n, o):
    memos = ["POS PURCHASE AMAZON MKTPLACE", "ACH DEBIT PAYROLL INC", "CHECK", "ONLINE TRANSFER TO SAVINGS",
             "DEBIT CARD PURCHASE STARBUCKS"]
    o.write("Date,Description,Check Number,Amount,Balance\r\n")
    balance = 0.0
    for i in range(n):
        kind = i % 5
        amount = 2500.0 + i % 100 if kind == 2 else -(4.5 + (i % 997) * 0.37)
        balance += amount
        check = str(1000 + i % 9000) if kind == 4 else ""
        o.write("%02d/%02d/2024,%s %d,%s,%.2f,%.2f\r\n" % (1 + i % 12, 1 + i % 28, memos[kind], i % 1000, check,
                                                           amount, balance))


def realistic(shape, n, o, seed):
    w = Writer(seed)
    r = w.r
    calendar = days(2019, 6)
    # Rows spread over the six years, newest first as banks list them.
    per_day = n / len(calendar)
    balance = 15000.0
    if shape == "bank":
        o.write("Date,Description,Debit,Credit,Balance\r\n")
    elif shape == "card":
        o.write("Transaction Date,Post Date,Description,Category,Amount\r\n")
    else:
        o.write('"Posting Date","Description","Reference","Amount","Balance"\r\n')
    for i in range(n):
        y, m, d = calendar[len(calendar) - 1 - min(int(i / per_day), len(calendar) - 1)]
        mmdd = "%02d/%02d" % (m, d)
        if shape == "card":
            text, amount, _ = w.memo(r.randrange(50), mmdd)
            if r.random() < 0.04:
                text, amount = r.choice(["AUTOMATIC PAYMENT - THANK", "Payment Thank You-Mobile",
                                         "RETURN " + w.merchant()]), w.amount(5, 4000)
            py, pm, pd = calendar[max(0, len(calendar) - 1 - int(i / per_day) - r.randrange(3))]
            o.write("%02d/%02d/%d,%02d/%02d/%d,%s,%s,%.2f\r\n" % (m, d, y, pm, pd, py, text, r.choice(CATEGORIES),
                                                                 amount))
            continue
        text, amount, check = w.memo(r.randrange(100), mmdd)
        balance += amount
        if shape == "bank":
            debit = "%.2f" % -amount if amount < 0 else ""
            credit = "%.2f" % amount if amount >= 0 else ""
            if check:
                text = "CHECK # " + check
            o.write("%02d/%02d/%d,%s,%s,%s,%.2f\r\n" % (m, d, y, text, debit, credit, balance))
        else:
            # Commas inside the descriptions: "MERCHANT, CITY, ST" and such.
            if r.random() < 0.6:
                text = text.replace(" CARD ", ", CARD ", 1).replace(" ID:", ", ID:", 1)
                parts = text.rsplit(" ", 2)
                if len(parts) == 3 and len(parts[2]) == 2 and parts[2].isalpha():
                    text = parts[0] + ", " + parts[1] + ", " + parts[2]
            ref = check or w.ident(r.choice([10, 12, 16]))
            o.write('"%d-%02d-%02d","%s","%s","%.2f","%.2f"\r\n' % (y, m, d, text.replace('"', '""'), ref, amount,
                                                                   balance))


def arguments(usage):
    """SHAPE ROWS FILE [SEED] from the command line; USAGE when they are not."""
    if len(sys.argv) not in (4, 5):
        sys.exit(usage)
    seed = int(sys.argv[4]) if len(sys.argv) == 5 else 20240614
    return sys.argv[1], int(sys.argv[2]), sys.argv[3], seed


def main():
    shape, n, path, seed = arguments(__doc__)
    with open(path, "w", newline="", encoding="utf-8") as o:
        if shape == "repetitive":
            repetitive(n, o)
        elif shape in ("bank", "card", "quoted"):
            realistic(shape, n, o, seed)
        else:
            sys.exit("unknown shape " + shape)


if __name__ == "__main__":
    main()
