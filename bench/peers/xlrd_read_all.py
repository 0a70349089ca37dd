#!/usr/bin/env python3
"""Peer of the workbook export benchmark: xlrd opens FILE and reads the value
of every cell of its first sheet; prints the seconds this took (interpreter
start-up not counted). Exit status 3 when xlrd is not installed."""
import sys
import time

try:
    import xlrd
except ImportError:
    sys.exit(3)

start = time.perf_counter()
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
count = 0
for r in range(sheet.nrows):
    for v in sheet.row_values(r):
        count += 1
elapsed = time.perf_counter() - start
print(f"{elapsed:.6f} {count}")
