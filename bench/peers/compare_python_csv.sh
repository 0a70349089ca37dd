#!/usr/bin/env bash
# Times the test driver against Python's csv module on the same generated
# statement, in one run: the driver recognises the layout and writes the IIF
# file; Python sniffs the dialect and header, reads every row and writes it
# back out tab-separated. Prints both times, both peak memories and the ratio.
# With KESTROW_BASELINE_DRIVER naming another build of the driver (an older
# commit's, say), that one converts the same file too: its time, its peak
# memory and its time over ours are printed as well.
#   bash bench/peers/compare_python_csv.sh [ROWS...]   (default: 100000 1000000)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
driver="$root/build/release/tests/tools/statement_to_iif"
[ -x "$driver" ] || { echo "build first: bash scripts/test.sh (or cmake --build build/release)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }
baseline="${KESTROW_BASELINE_DRIVER:-}"
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "KESTROW_BASELINE_DRIVER is not an executable: $baseline" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=(100000 1000000)

cat > "$work/gen.py" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
memos = ["POS PURCHASE AMAZON MKTPLACE", "ACH DEBIT PAYROLL INC", "CHECK", "ONLINE TRANSFER TO SAVINGS",
         "DEBIT CARD PURCHASE STARBUCKS"]
with open(path, "w", newline="") as o:
    o.write("Date,Description,Check Number,Amount,Balance\r\n")
    balance = 0.0
    for i in range(n):
        kind = i % 5
        amount = 2500.0 + i % 100 if kind == 2 else -(4.5 + (i % 997) * 0.37)
        balance += amount
        check = str(1000 + i % 9000) if kind == 4 else ""
        o.write("%02d/%02d/2024,%s %d,%s,%.2f,%.2f\r\n" % (1 + i % 12, 1 + i % 28, memos[kind], i % 1000, check,
                                                           amount, balance))
PY
cat > "$work/peer.py" <<'PY'
import csv, sys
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
PY

measure() {  # prints "seconds peak_kb"
  /usr/bin/time -f "%e %M" -o "$work/t" "$@" > /dev/null
  cat "$work/t"
}

if [ -n "$baseline" ]; then
  printf '%10s %12s %12s %12s %12s %8s %12s %12s %8s\n' rows kestrow_s kestrow_MB python_s python_MB ratio \
    baseline_s baseline_MB speedup
else
  printf '%10s %12s %12s %12s %12s %8s\n' rows kestrow_s kestrow_MB python_s python_MB ratio
fi
for n in "${rows[@]}"; do
  python3 "$work/gen.py" "$n" "$work/s.csv"
  read -r ks km < <(measure "$driver" "$work/s.csv")
  read -r ps pm < <(measure python3 "$work/peer.py" "$work/s.csv" "$work/out.tsv")
  bs=0 bm=0
  [ -z "$baseline" ] || read -r bs bm < <(measure "$baseline" "$work/s.csv")
  python3 -c "
import sys
n, ks, km, ps, pm, bs, bm = sys.argv[1:]
line = '%10s %12.2f %12.1f %12.2f %12.1f %8.2f' % (n, float(ks), int(km) / 1024, float(ps), int(pm) / 1024,
                                                  float(ks) / max(float(ps), 0.01))
if float(bs) > 0:
    line += ' %12.2f %12.1f %8.1f' % (float(bs), int(bm) / 1024, float(bs) / max(float(ks), 0.01))
print(line)" "$n" "$ks" "$km" "$ps" "$pm" "$bs" "$bm"
done
echo "file size of the last statement: $(stat -c %s "$work/s.csv") bytes"
