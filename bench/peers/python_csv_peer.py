#!/usr/bin/env python3
"""Peer of the delimited road: sniffs the dialect and the header of SRC,
reads every row and writes it back out tab-separated into DST.
    python_csv_peer.py SRC DST"""
import csv
import sys

src, dst = sys.argv[1], sys.argv[2]
with open(src, newline="", encoding="utf-8") as f:
    sample = f.read(64 * 1024)
    f.seek(0)
    sniffer = csv.Sniffer()
    dialect = sniffer.sniff(sample)
    sniffer.has_header(sample)
    with open(dst, "w", newline="", encoding="utf-8") as o:
        w = csv.writer(o, delimiter="\t")
        for row in csv.reader(f, dialect):
            w.writerow(row)
