#!/usr/bin/env python3
"""Generates .xls statements of ROWS rows by 5 columns with python3-xlwt
(Debian package python3-xlwt), the cells of xlsx_gen.py's shapes:

    xls_gen.py SHAPE ROWS FILE [SEED]

SHAPE is repetitive (5,000 payees, built-in formats), realistic (a header
and mostly distinct memos, "mm/dd/yyyy" and "#,##0.00") or merchants (30
merchants with a number each, the same formats). Exit status 3 when xlwt is
not installed."""
import os
import sys

try:
    import xlwt
except ImportError:
    sys.exit(3)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import statement_gen  # noqa: E402
import xlsx_gen  # noqa: E402


def main():
    shape, n, path, seed = statement_gen.arguments(__doc__)
    if shape == "repetitive":
        rows, custom = xlsx_gen.repetitive_rows(n), False
    elif shape in ("realistic", "merchants"):
        rows, custom = xlsx_gen.realistic_rows(n, seed, shape == "merchants"), True
    else:
        sys.exit("unknown shape " + shape)
    # xlwt stores "#,##0.00" and "M/D/YY" as the built-in formats 4 and 14,
    # other texts as FORMAT records of their own.
    styles = [xlwt.XFStyle(), xlwt.easyxf(num_format_str="#,##0.00"),
              xlwt.easyxf(num_format_str="mm/dd/yyyy" if custom else "M/D/YY")]
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    for i, cells in enumerate(rows):
        row = sheet.row(i)
        for c, (kind, style, value) in enumerate(cells):
            row.write(c, float(value) if kind == "n" else value, styles[style])
        if i % 1000 == 999:
            sheet.flush_row_data()
    book.save(path)


if __name__ == "__main__":
    main()
