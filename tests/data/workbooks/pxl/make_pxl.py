#!/usr/bin/env python3
"""Writes the small Pocket Excel workbooks of this folder, each with the text
its active sheet must export (FILE.expected.csv, en-US settings).

A Pocket Excel file is a bare record stream: a one-byte record id, the
record's fixed part (its size follows from the id and the file version),
then the record's text or formula tokens. Version 1 files (BOF version word
9) write text one byte per character, version 2 files (0x10F) as UTF-16LE.
The records are written here apart from the program's reader so that each
checks the other; the expected texts are what the cells hold, rendered by
hand. Run it from anywhere; it writes next to itself.
"""

import csv
import io
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Pxl:
    def __init__(self, version):
        self.version = version
        self.data = bytearray()

    def raw(self, fmt, *values):
        self.data += struct.pack("<" + fmt, *values)
        return self

    def text(self, s):
        if self.version == 1:
            self.data += s.encode("ascii")
        else:
            self.data += s.encode("utf-16-le")
        return self

    # sections
    def bof(self, kind):
        return self.raw("BHH", 0x09, 0x0009 if self.version == 1 else 0x010F, kind)

    def eof(self):
        return self.raw("B", 0x0A)

    # globals
    def codepage(self, cp):
        return self.raw("BH", 0x42, cp)

    def window1(self, active):
        return self.raw("BHH", 0x3D, 0, active)

    def font(self, name, height=200, color=0, weight=400):
        self.raw("BHHBBHHBBBB", 0x31, height, 0, color, 0, weight, 0, 0, 0, 0, 0)
        return self.raw("B", len(name)).text(name)

    def format(self, s):
        return self.raw("BB", 0x1E, len(s)).text(s)

    def xf(self, font, fmt, fill=0xFF):
        body = bytearray(22)
        struct.pack_into("<H", body, 0, font)
        struct.pack_into("<H", body, 2 if self.version == 2 else 4, fmt)
        body[10 if self.version == 2 else 12] = 0x20
        body[14] = fill
        self.raw("B", 0xE0)
        self.data += body
        return self

    def boundsheet(self, name):
        return self.raw("BBB", 0x85, 0, len(name)).text(name)

    # sheets
    def window2(self):
        self.raw("BHB", 0x3E, 0, 0)
        if self.version == 2:
            self.raw("BB", 0, 0)
        return self

    def row(self, r, height, xf=0):
        return self.raw("BHHBBH", 0x08, r, height, 0, 0, xf)

    def cell(self, pid, r, c, xf):
        return self.raw("BHBH", pid, r, c, xf)

    def number(self, r, c, v, xf=0):
        return self.cell(0x03, r, c, xf).raw("d", v)

    def label(self, r, c, s, xf=0):
        return self.cell(0x04, r, c, xf).raw("H", len(s)).text(s)

    def boolean(self, r, c, v, xf=0):
        return self.cell(0x05, r, c, xf).raw("BB", 1 if v else 0, 0)

    def error(self, r, c, code, xf=0):
        return self.cell(0x05, r, c, xf).raw("BB", code, 1)

    def blank(self, r, c, xf=0):
        return self.cell(0x01, r, c, xf)

    def formula(self, r, c, cached, tokens, xf=0):
        self.cell(0x06, r, c, xf).raw("dBH", cached, 0, len(tokens))
        self.data += tokens
        return self

    def string_formula(self, r, c, tokens, text, xf=0):
        self.cell(0x06, r, c, xf).raw("BBBBBBH", 0, 0, 0, 0, 0, 0, 0xFFFF).raw("BH", 0, len(tokens))
        self.data += tokens
        self.raw("B", 0x07)
        if self.version == 2:
            self.raw("H", len(text))
        else:
            self.raw("BB", len(text), 0)
        return self.text(text)


def write(name, pxl, rows):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(pxl.data)
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    for r in rows:
        writer.writerow(r)
    with open(os.path.join(HERE, name + ".expected.csv"), "w", encoding="utf-8", newline="") as f:
        f.write(out.getvalue())


# Formula tokens are kept as they are; these stand for SUM(C2:C3) and a
# string constant.
SUM_TOKENS = bytes([0x25, 0x01, 0x00, 0x02, 0x00, 0x02, 0x02, 0x19, 0x10, 0x00, 0x00])
TEXT_TOKENS = bytes([0x17, 0x02, 0x6F, 0x6B])


def statement_v2():
    p = Pxl(2)
    p.bof(5).codepage(1252).window1(0)
    p.font("Tahoma").font("Tahoma", weight=700)
    p.format("0.000")
    # XF 0 General, 1 bold General, 2 "#,##0.00" (Pocket Excel id 3),
    # 3 "d-mmm" (id 20), 4 the file's own "0.000" (first FORMAT: id 233).
    p.xf(0, 0).xf(1, 0).xf(0, 3).xf(0, 20, fill=2).xf(0, 233)
    p.boundsheet("Statement").eof()
    p.bof(0x10).window2().row(0, 300, 1)
    p.label(0, 0, "Date", 1).label(0, 1, "Description", 1).label(0, 2, "Amount", 1).label(0, 3, "Cleared", 1)
    p.number(1, 0, 45000, 3).label(1, 1, "Café au lait €").number(1, 2, -4.5, 2).boolean(1, 3, True)
    p.number(2, 0, 45001, 3).label(2, 1, "Salary, March").number(2, 2, 1250, 2).boolean(2, 3, False)
    p.label(3, 1, "Total").formula(3, 2, 1245.5, SUM_TOKENS, 2).blank(3, 3, 2)
    p.label(4, 1, "Rate").number(4, 2, 0.0425, 4).string_formula(4, 3, TEXT_TOKENS, "ok")
    p.number(5, 0, 0).error(5, 1, 7).number(5, 2, 1.5)
    p.eof()
    write("statement-v2.pxl", p, [
        ["Date", "Description", "Amount", "Cleared"],
        ["15-Mar", "Café au lait €", "-4.50", "TRUE"],
        ["16-Mar", "Salary, March", "1,250.00", "FALSE"],
        ["", "Total", "1,245.50", ""],
        ["", "Rate", "0.043", "ok"],
        ["0", "#DIV/0!", "1.5"],
    ])


def two_sheets_v1():
    # Version 1: one byte per character; the second sheet is the active one,
    # and the stream ends after its last cell without an EOF record.
    p = Pxl(1)
    p.bof(5).window1(1).font("Arial").xf(0, 0).xf(0, 1)
    p.boundsheet("Notes").boundsheet("Ledger").eof()
    p.bof(0x10).label(0, 0, "not exported").eof()
    p.bof(0x10).window2().row(0, 17)
    p.label(0, 0, "Payee").label(0, 1, "Paid")
    for i in range(1, 6):
        p.label(i, 0, "Payee %d" % i).number(i, 1, i * 10.25, 1)
    p.formula(6, 1, 153.75, SUM_TOKENS, 1)
    write("two-sheets-v1.pxl", p, [
        ["Payee", "Paid"],
        ["Payee 1", "10.25"],
        ["Payee 2", "20.50"],
        ["Payee 3", "30.75"],
        ["Payee 4", "41.00"],
        ["Payee 5", "51.25"],
        ["", "153.75"],
    ])


def long_v2():
    # Two hundred rows, a gap of empty rows and a column past Z.
    p = Pxl(2)
    p.bof(5).font("Tahoma").xf(0, 0).boundsheet("Long").eof()
    p.bof(0x10).window2()
    rows = []
    for i in range(200):
        p.number(i, 0, i + 1).label(i, 1, "line %03d" % (i + 1))
        rows.append([str(i + 1), "line %03d" % (i + 1)])
    p.label(203, 27, "far")
    rows += [[], [], [], [""] * 27 + ["far"]]
    p.eof()
    write("long-v2.pxl", p, rows)


if __name__ == "__main__":
    statement_v2()
    two_sheets_v1()
    long_v2()
