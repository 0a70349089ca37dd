#!/usr/bin/env python3
"""Times statement_to_iif beside Python's csv module on generated statements
of several shapes (see statement_gen.py), in one run: the driver recognises
the layout and writes the IIF file; Python sniffs the dialect and header,
reads every row and writes it back out tab-separated (python_csv_peer.py).
    compare_python_csv.py [ROWS...]   (default: 100000 1000000)
KESTROW_STATEMENT_SHAPES lists the shapes (default: repetitive bank card
quoted). With KESTROW_BASELINE_DRIVER naming another build of the driver (an
older commit's, say), or KESTROW_BASELINE_BUILD another build folder, that
one converts the same files too, in the same turns as ours and into a file
as ours does: its time, CPU, peak memory and its time over ours are printed
as well."""
import os
import shutil
import subprocess
import sys
import tempfile

import peerlib

driver = peerlib.tool("statement_to_iif")
baseline = os.environ.get("KESTROW_BASELINE_DRIVER", "") or peerlib.baseline_tool("statement_to_iif") or ""
if baseline and not os.access(baseline, os.X_OK):
    sys.exit("KESTROW_BASELINE_DRIVER is not an executable: " + baseline)
rows = [int(a) for a in sys.argv[1:]] or [100000, 1000000]
shapes = os.environ.get("KESTROW_STATEMENT_SHAPES", "repetitive bank card quoted").split()

columns = [("shape", -10, "%s"), ("rows", 8, "%d"), ("file_MB", 8, "%.1f"), ("kestrow_s", 9, "%.2f"),
           ("cpu_s", 6, "%.2f"), ("peak_MB", 8, "%.1f"), ("peak/file", 9, "%.1fx"), ("python_s", 8, "%.2f"),
           ("cpu_s", 6, "%.2f"), ("peak_MB", 8, "%.1f"), ("ratio", 6, "%.2f"), ("cpu_ratio", 9, "%.2f")]
if baseline:
    columns += [("baseline_s", 10, "%.2f"), ("cpu_s", 6, "%.2f"), ("peak_MB", 8, "%.1f"), ("speedup", 7, "%.2f")]

work = tempfile.mkdtemp(prefix="kestrow_csv_peers_")
try:
    table = peerlib.Table(columns)
    for n in rows:
        for shape in shapes:
            src = os.path.join(work, shape + ".csv")
            subprocess.check_call([peerlib.PYTHON, os.path.join(peerlib.HERE, "statement_gen.py"), shape, str(n), src])
            size = os.path.getsize(src)
            iif = os.path.join(work, "out.iif")
            # The baseline runs in the same turns as ours, into a file as
            # ours writes, so that both meet the machine in the same state.
            runs = peerlib.side_by_side(
                ([driver, src], iif),
                ([peerlib.PYTHON, os.path.join(peerlib.HERE, "python_csv_peer.py"), src, os.path.join(work, "out.tsv")],
                 os.devnull),
                ([baseline, src], os.path.join(work, "baseline.iif")) if baseline else None)
            ours, peer, statuses = runs[0], runs[1], runs[-1]
            with open(iif, "rb") as f:
                transactions = sum(1 for line in f if line.startswith(b"TRNS\t"))
            if set(statuses) != {0} or transactions != n:
                print("%s %d: the driver made %d transactions (exit %s)" % (shape, n, transactions, statuses),
                      file=sys.stderr)
            values = [shape, n, size / 1e6, ours.wall(), ours.cpu(), peerlib.mb(ours.peak_kb),
                      ours.peak_kb * 1024.0 / size, peer.wall(), peer.cpu(), peerlib.mb(peer.peak_kb),
                      ours.wall() / max(peer.wall(), 0.01), ours.cpu() / max(peer.cpu(), 0.01)]
            peerlib.report(table, runs, values, form="statement %s %d rows" % (shape, n), file_mb=size / 1e6,
                           peer="python csv")
finally:
    shutil.rmtree(work, ignore_errors=True)
