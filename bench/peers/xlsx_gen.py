#!/usr/bin/env python3
"""Generates .xlsx statements of ROWS rows by 5 columns for the peer
comparisons, with the standard library alone (zipfile and XML text).

    xlsx_gen.py SHAPE ROWS FILE [SEED]

SHAPE is one of
  repetitive  the workbook benchmark's own package: no header, an amount
              ("#,##0.00", built-in 4), a date serial (built-in 14), a payee
              out of 5,000 shared strings, an amount with cents, a balance;
  inline      as streaming writers make them: a header, then Date
              ("mm/dd/yyyy"), Description and Reference as inline strings,
              Amount and Balance ("#,##0.00"), custom formats 164 and 165;
  shared      the same columns with shared strings (mostly distinct memos)
              and built-in formats 14 and 4;
  merchants   shared strings of 30 merchants with a number each (mostly
              distinct texts), custom formats.
The realistic shapes take their memos from statement_gen.py: card purchases
with store numbers and cities, ACH and transfer references, ATM addresses,
dates over six years, amounts of every size."""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import statement_gen  # noqa: E402

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
CT = "application/vnd.openxmlformats-officedocument.spreadsheetml."
# Serial of 1 January 2019 in the 1900 date system.
SERIAL_2019 = 43466
MERCHANTS_30 = ["STARBUCKS STORE", "TARGET T-", "WALGREENS #", "SHELL OIL", "KROGER #", "COSTCO WHSE #",
                "HOME DEPOT #", "CVS/PHARMACY #", "CHEVRON", "SAFEWAY #", "TRADER JOE S #", "CHIPOTLE",
                "BEST BUY", "LOWE'S #", "DOLLAR TREE", "WHOLEFDS MKT", "MCDONALD'S F", "EXXONMOBIL",
                "AMAZON MKTPL*", "UBER *TRIP", "LYFT *RIDE", "DOORDASH*", "PANERA BREAD #", "SUBWAY",
                "WENDYS #", "ALDI", "PUBLIX #", "MEIJER #", "7-ELEVEN", "ACE HARDWARE"]


def col(c):
    return "ABCDE"[c]


def content_types(shared):
    parts = ['<Override PartName="/xl/workbook.xml" ContentType="%ssheet.main+xml"/>' % CT,
             '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%sworksheet+xml"/>' % CT,
             '<Override PartName="/xl/styles.xml" ContentType="%sstyles+xml"/>' % CT]
    if shared:
        parts.append('<Override PartName="/xl/sharedStrings.xml" ContentType="%ssharedStrings+xml"/>' % CT)
    return (HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>' + "".join(parts) + "</Types>")


def workbook_rels(shared):
    t = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    rels = ['<Relationship Id="rId1" Type="%sworksheet" Target="worksheets/sheet1.xml"/>' % t,
            '<Relationship Id="rId2" Type="%sstyles" Target="styles.xml"/>' % t]
    if shared:
        rels.append('<Relationship Id="rId3" Type="%ssharedStrings" Target="sharedStrings.xml"/>' % t)
    return HEAD + '<Relationships xmlns="%s">' % PKG_REL + "".join(rels) + "</Relationships>"


def root_rels():
    return (HEAD + '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
            'Target="xl/workbook.xml"/></Relationships>' % (PKG_REL, REL))


def workbook():
    return (HEAD + '<workbook xmlns="%s" xmlns:r="%s"><bookViews><workbookView/></bookViews><sheets>'
            '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>' % (MAIN, REL))


def styles(custom):
    """Cell formats: 0 general, 1 amount, 2 date; custom ones as numFmt 164 and 165."""
    amount, date = (165, 164) if custom else (4, 14)
    numfmts = ('<numFmts count="2"><numFmt numFmtId="164" formatCode="mm/dd/yyyy"/>'
               '<numFmt numFmtId="165" formatCode="#,##0.00"/></numFmts>') if custom else ""
    return (HEAD + '<styleSheet xmlns="%s">%s<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font>'
            '</fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill '
            'patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/>'
            '<diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" '
            'borderId="0"/></cellStyleXfs><cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" '
            'xfId="0"/><xf numFmtId="%d" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
            '<xf numFmtId="%d" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
            '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>'
            % (MAIN, numfmts, amount, date))


class Strings:
    """The shared-string table: texts in order of first use."""

    def __init__(self):
        self.index, self.order, self.count = {}, [], 0

    def ref(self, text):
        self.count += 1
        i = self.index.get(text)
        if i is None:
            i = self.index[text] = len(self.order)
            self.order.append(text)
        return i

    def xml(self):
        return (HEAD + '<sst xmlns="%s" count="%d" uniqueCount="%d">' % (MAIN, self.count, len(self.order)) +
                "".join("<si><t>%s</t></si>" % escape(t) for t in self.order) + "</sst>")


def number(v):
    return repr(float(v)) if v != int(v) else str(int(v))


def repetitive_rows(n):
    for row in range(n):
        yield [("n", 1, number((row % 977) * 13.37 - 4000.125)), ("n", 2, str(40000 + row // 20)),
               ("s", 0, "Payee number %05d" % (row % 5000)), ("n", 1, number((row % 100000) / 100.0)),
               ("n", 1, number(row * 1.25))]


def realistic_rows(n, seed, merchants):
    w = statement_gen.Writer(seed)
    r = w.r
    yield [("s", 0, "Date"), ("s", 0, "Description"), ("s", 0, "Reference"), ("s", 0, "Amount"),
           ("s", 0, "Balance")]
    days = 6 * 365
    balance = 15000.0
    for i in range(n - 1):
        day = days - 1 - (i * days) // n
        if merchants:
            text = "%s %d" % (r.choice(MERCHANTS_30), r.randrange(1, 100000))
            amount = -w.amount(0.5, 900)
        else:
            text, amount, _ = w.memo(r.randrange(100), "%02d/%02d" % (1 + day % 12, 1 + day % 28))
        balance += amount
        yield [("n", 2, str(SERIAL_2019 + day)), ("s", 0, text), ("s", 0, w.ident(r.choice([10, 12, 16]))),
               ("n", 1, number(amount)), ("n", 1, number(round(balance, 2)))]


def sheet(rows, strings, header_spans):
    """The worksheet text; strings go into STRINGS, or inline when it is None."""
    out = [HEAD, '<worksheet xmlns="%s" xmlns:r="%s"><sheetData>' % (MAIN, REL)]
    for i, cells in enumerate(rows):
        r = str(i + 1)
        out.append('<row r="%s" spans="1:5">' % r if header_spans else '<row r="%s">' % r)
        for c, (kind, style, value) in enumerate(cells):
            s = ' s="%d"' % style if style else ""
            if kind == "n":
                out.append('<c r="%s%s"%s><v>%s</v></c>' % (col(c), r, s, value))
            elif strings is None:
                out.append('<c r="%s%s"%s t="inlineStr"><is><t>%s</t></is></c>' % (col(c), r, s, escape(value)))
            else:
                out.append('<c r="%s%s"%s t="s"><v>%d</v></c>' % (col(c), r, s, strings.ref(value)))
        out.append("</row>")
    out.append("</sheetData></worksheet>")
    return "".join(out)


def main():
    shape, n, path, seed = statement_gen.arguments(__doc__)
    if shape == "repetitive":
        rows, shared, custom = repetitive_rows(n), True, False
    elif shape in ("inline", "shared", "merchants"):
        rows, shared, custom = realistic_rows(n, seed, shape == "merchants"), shape != "inline", shape != "shared"
    else:
        sys.exit("unknown shape " + shape)
    strings = Strings() if shared else None
    sheet_xml = sheet(rows, strings, shared)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", content_types(shared))
        z.writestr("_rels/.rels", root_rels())
        z.writestr("xl/workbook.xml", workbook())
        z.writestr("xl/_rels/workbook.xml.rels", workbook_rels(shared))
        z.writestr("xl/styles.xml", styles(custom))
        z.writestr("xl/worksheets/sheet1.xml", sheet_xml)
        if shared:
            z.writestr("xl/sharedStrings.xml", strings.xml())


if __name__ == "__main__":
    main()
