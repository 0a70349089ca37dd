#!/usr/bin/python3
"""Makes the Excel 95 (BIFF5) workbook twins of delimited statements:
X.csv -> X_biff5.xls, one sheet whose cells are the CSV's fields.

No office program at hand still writes BIFF5, so the workbook is written
here: a "Book" stream (the globals with CODEPAGE 1252, fonts, cell formats
and the sheet entry; the sheet with its cells) in a compound document. A
field that is a plain number ("45.10") becomes a NUMBER cell, any other a
LABEL whose text is Windows-1252 bytes. The workbooks are committed; this is
run by hand when a twin is added, never by the build. Check a new twin by
opening it in LibreOffice (soffice --convert-to csv) before committing it.

    python3 make-xls5.py [--separator ';'] X.csv [...]
"""
import argparse
import csv
import re
import struct

NUMBER = re.compile(r"^-?[0-9]+(\.[0-9]+)?$")


def record(rid, body=b""):
    return struct.pack("<HH", rid, len(body)) + body


def byte_string(text, count_format="<B"):
    data = text.encode("cp1252")
    return struct.pack(count_format, len(data)) + data


def font(name="Arial"):
    # height 10 pt, no options, automatic colour, normal weight, no script,
    # no underline, family 0, character set 0, reserved
    return record(0x31, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + byte_string(name))


def xf(style):
    # font 0, General; style XFs have parent 0xFFF, cell XFs parent 0; the
    # pattern colours are the automatic ones (64 and 65)
    kind = 0xFFF5 if style else 0x0001
    return record(0xE0, struct.pack("<HHHHII", 0, 0, kind, 0x0020, 0x20C0, 0))


def globals_stream(sheet_name, sheet_offset):
    out = record(0x809, struct.pack("<HHHH", 0x0500, 0x0005, 0x0DBB, 0x07CC))
    out += record(0x42, struct.pack("<H", 1252))
    out += record(0x3D, struct.pack("<hhHHHHHHH", 0, 0, 20000, 10000, 0x38, 0, 0, 1, 600))
    for _ in range(4):
        out += font()
    for i in range(16):
        out += xf(i < 15)
    out += record(0x293, struct.pack("<HBB", 0x8000, 0, 0xFF))
    out += record(0x85, struct.pack("<IH", sheet_offset, 0) + byte_string(sheet_name))
    out += record(0x0A)
    return out


def sheet_stream(rows):
    out = record(0x809, struct.pack("<HHHH", 0x0500, 0x0010, 0x0DBB, 0x07CC))
    columns = max((len(r) for r in rows), default=0)
    out += record(0x200, struct.pack("<HHHHH", 0, len(rows), 0, columns, 0))
    for r, fields in enumerate(rows):
        for c, field in enumerate(fields):
            if field == "":
                continue
            if NUMBER.match(field):
                out += record(0x203, struct.pack("<HHHd", r, c, 15, float(field)))
            else:
                out += record(0x204, struct.pack("<HHH", r, c, 15) + byte_string(field, "<H"))
    out += record(0x23E, struct.pack("<HHHI", 0x06B6, 0, 0, 0))
    out += record(0x0A)
    return out


def book_stream(rows):
    first = globals_stream("Sheet1", 0)
    return globals_stream("Sheet1", len(first)) + sheet_stream(rows)


def compound(stream_name, data):
    """A version 3 compound document holding one stream. The stream is padded
    with zeros to at least 4096 bytes so that it lives in normal sectors."""
    size = max(4096, (len(data) + 511) // 512 * 512)
    data = data + b"\0" * (size - len(data))
    sectors = size // 512
    end, free, fat_sector = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, end, 0, end, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", free) * 108
    fat = [fat_sector, end] + [2 + i + 1 for i in range(sectors - 1)] + [end]
    fat += [free] * (128 - len(fat))
    assert len(fat) == 128, "one FAT sector holds the whole document"

    def entry(name, kind, child, start, length):
        encoded = name.encode("utf-16-le") + b"\0\0" if name else b""
        return (encoded + b"\0" * (64 - len(encoded)) + struct.pack("<HBB", len(encoded), kind, 1 if kind else 0)
                + struct.pack("<III", free, free, child) + b"\0" * 36 + struct.pack("<III", start, length, 0))

    directory = entry("Root Entry", 5, 1, end, 0) + entry(stream_name, 2, free, 2, size)
    directory += entry("", 0, free, 0, 0) * 2
    return header + struct.pack("<128I", *fat) + directory + data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--separator", default=",")
    parser.add_argument("csv", nargs="+")
    args = parser.parse_args()
    for name in args.csv:
        with open(name, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f, delimiter=args.separator))
        target = name[: -len(".csv")] + "_biff5.xls"
        with open(target, "wb") as f:
            f.write(compound("Book", book_stream(rows)))
        print(target)


if __name__ == "__main__":
    main()
