#!/usr/bin/python3
"""Makes X_xlwt.xls from X.csv with python3-xlwt (a BIFF8 writer independent
of this program and of LibreOffice): dates become date cells shown as
mm/dd/yyyy, amounts number cells shown as 0.00, everything else text. The
workbooks are committed; this is run by hand, never by the build.
    /usr/bin/python3 make-xlwt.py [X.csv ...]      (default: check_numbers.csv)
"""
import csv
import datetime
import os
import re
import sys

import xlwt

here = os.path.dirname(os.path.abspath(__file__))
date_style = xlwt.easyxf(num_format_str="mm/dd/yyyy")
amount_style = xlwt.easyxf(num_format_str="0.00")
for name in sys.argv[1:] or ["check_numbers.csv"]:
    book = xlwt.Workbook()
    sheet = book.add_sheet("Statement")
    with open(os.path.join(here, name), newline="", encoding="utf-8") as f:
        for r, row in enumerate(csv.reader(f)):
            for c, text in enumerate(row):
                if r > 0 and re.fullmatch(r"\d\d/\d\d/\d\d\d\d", text):
                    m, d, y = map(int, text.split("/"))
                    sheet.write(r, c, datetime.date(y, m, d), date_style)
                elif r > 0 and re.fullmatch(r"-?\d+\.\d\d", text):
                    sheet.write(r, c, float(text), amount_style)
                elif text:
                    sheet.write(r, c, text)
    out = os.path.splitext(name)[0] + "_xlwt.xls"
    book.save(os.path.join(here, out))
    print(out)
