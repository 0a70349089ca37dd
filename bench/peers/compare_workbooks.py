#!/usr/bin/env python3
"""Times workbook_to_text beside a peer reader on generated workbooks of
several writers and shapes, as whole processes in one run.

    compare_workbooks.py xlsx [ROWS]   beside orcus-xlsx -f csv (Debian package
                                       liborcus-bin); 100,000 rows by default
    compare_workbooks.py xls [ROWS]    beside python3-xlrd reading every cell
                                       (xlrd_read_all.py); 65,536 rows by default

The .xlsx packages come from xlsx_gen.py (repetitive, inline, shared,
merchants) and, when LibreOffice is installed, from LibreOffice saving the
merchants package again (its own shared strings and styles). The .xls files
come from python3-xlwt (xls_gen.py: repetitive, realistic, merchants) and,
with LibreOffice, from it saving the repetitive and realistic packages as
"MS Excel 97". KESTROW_WORKBOOK_SHAPES limits the rows of the table to the
shapes named (writer-shape, e.g. "xlwt-realistic lo-realistic"). With
KESTROW_BASELINE_BUILD naming another build folder (an older commit's), its
workbook_to_text reads the same files in the same turns, and its time, CPU
and peak memory and its time over ours are printed as well."""
import os
import shutil
import subprocess
import sys
import tempfile

import peerlib

HERE = peerlib.HERE
kind = sys.argv[1] if len(sys.argv) > 1 else ""
if kind not in ("xlsx", "xls"):
    sys.exit(__doc__)
rows = int(sys.argv[2]) if len(sys.argv) > 2 else (100000 if kind == "xlsx" else 65536)
only = os.environ.get("KESTROW_WORKBOOK_SHAPES", "").split()
driver = peerlib.tool("workbook_to_text")
baseline = peerlib.baseline_tool("workbook_to_text")
work = tempfile.mkdtemp(prefix="kestrow_%s_peers_" % kind)
profile = os.path.join(work, "lo_profile")


def generate(script, shape, path):
    status = subprocess.call([peerlib.PYTHON, os.path.join(HERE, script), shape, str(rows), path])
    if status == 3:
        sys.exit("python3-xlwt is needed (Debian package python3-xlwt)")
    if status != 0:
        sys.exit("%s %s failed" % (script, shape))
    return path


def libreoffice(src, target, name):
    out = peerlib.libreoffice_convert(src, target, os.path.join(work, "lo"), profile)
    path = os.path.join(work, name)
    os.replace(out, path)
    return path


def shapes():
    """(name, function making the file) in table order."""
    lo = peerlib.soffice() is not None
    if kind == "xlsx":
        made = [("own-" + s, lambda s=s: generate("xlsx_gen.py", s, os.path.join(work, s + ".xlsx")))
                for s in ("repetitive", "inline", "shared", "merchants")]
        if lo:
            made.append(("lo-merchants", lambda: libreoffice(
                generate("xlsx_gen.py", "merchants", os.path.join(work, "lo-src.xlsx")), "xlsx", "lo-merchants.xlsx")))
        return made
    made = [("xlwt-" + s, lambda s=s: generate("xls_gen.py", s, os.path.join(work, s + ".xls")))
            for s in ("repetitive", "realistic", "merchants")]
    if lo:
        for s, source in (("repetitive", "repetitive"), ("realistic", "shared")):
            made.append(("lo-" + s, lambda s=s, source=source: libreoffice(
                generate("xlsx_gen.py", source, os.path.join(work, "lo-src-%s.xlsx" % s)), "xls:MS Excel 97",
                "lo-%s.xls" % s)))
    return made


if kind == "xlsx":
    if shutil.which("orcus-xlsx") is None:
        sys.exit("orcus-xlsx is needed (Debian package liborcus-bin)")
    peer_name, aim = "orcus", 0.3
else:
    if subprocess.call([peerlib.PYTHON, "-c", "import xlrd"], stderr=subprocess.DEVNULL) != 0:
        sys.exit("python3-xlrd is needed (Debian package python3-xlrd)")
    peer_name, aim = "xlrd", 0.2

try:
    os.makedirs(os.path.join(work, "lo"))
    columns = [("writer-shape", -16, "%s"), ("rows", 7, "%d"), ("file_MB", 7, "%.1f"),
               ("kestrow_s", 9, "%.2f"), ("cpu_s", 6, "%.2f"), ("peak_MB", 7, "%.1f"),
               (peer_name + "_s", 7, "%.2f"), ("cpu_s", 6, "%.2f"), ("peak_MB", 7, "%.1f"),
               ("ratio", 6, "%.2f"), ("cpu_ratio", 9, "%.2f"), ("aim", 4, "%.1f")]
    if baseline:
        columns += [("baseline_s", 10, "%.2f"), ("cpu_s", 6, "%.2f"), ("peak_MB", 7, "%.1f"), ("speedup", 7, "%.2f")]
    table = peerlib.Table(columns)
    for name, make in shapes():
        if only and name not in only:
            continue
        path = make()
        text = os.path.join(work, "out.txt")
        csv_dir = os.path.join(work, "csv")
        if kind == "xlsx":
            peer = (["orcus-xlsx", "-o", csv_dir, "-f", "csv", path], os.devnull,
                    lambda: shutil.rmtree(csv_dir, ignore_errors=True))
        else:
            peer = ([peerlib.PYTHON, os.path.join(HERE, "xlrd_read_all.py"), path], os.devnull)
        # The baseline reads in the same turns as ours, into a file as ours
        # writes, so that both meet the machine in the same state.
        runs = peerlib.side_by_side(([driver, path], text), peer,
                                    ([baseline, path], os.path.join(work, "baseline.txt")) if baseline else None)
        ours, theirs, statuses = runs[0], runs[1], runs[-1]
        lines = peerlib.count_lines(text)
        if set(statuses) != {0} or lines != rows:
            print("%s: workbook_to_text wrote %d lines (exit %s)" % (name, lines, statuses), file=sys.stderr)
        size = os.path.getsize(path)
        values = [name, rows, size / 1e6, ours.wall(), ours.cpu(), peerlib.mb(ours.peak_kb),
                  theirs.wall(), theirs.cpu(), peerlib.mb(theirs.peak_kb), ours.wall() / max(theirs.wall(), 0.01),
                  ours.cpu() / max(theirs.cpu(), 0.01), aim]
        peerlib.report(table, runs, values, form=".%s %s %d rows" % (kind, name, rows), file_mb=size / 1e6,
                       peer=peer_name)
finally:
    shutil.rmtree(work, ignore_errors=True)
