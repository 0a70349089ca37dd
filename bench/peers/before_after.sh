#!/usr/bin/env bash
# The realistic peer comparisons for two builds side by side: each file is
# converted by the old build, the new one and the peer in turns (so machine
# load hits all alike), then one markdown table gives, per form, the old and
# new build's wall time, CPU time and peak memory (medians of the runs, the
# largest peak), the new build over the old one, and each over the peer.
#   bash bench/peers/before_after.sh OLD_BUILD NEW_BUILD
#   e.g. bash bench/peers/before_after.sh /work/base/build build/release
# Forms: statements of 100,000 and 1,000,000 rows beside Python's csv
# (compare_python_csv.sh), .xls beside python3-xlrd (compare_xlrd_xls.sh),
# .xlsx beside orcus-xlsx (compare_orcus_xlsx.sh). Sizes for a quick try:
# KESTROW_BEFORE_AFTER_ROWS (statements, "100000 1000000"),
# KESTROW_BEFORE_AFTER_XLS_ROWS (65536), KESTROW_BEFORE_AFTER_XLSX_ROWS
# (100000); KESTROW_PEER_REPEATS the runs of each program (3). The tables of
# the comparisons themselves go to standard error.
# Needs the Debian packages time, liborcus-bin, python3-xlrd, python3-xlwt.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ $# -eq 2 ] || { sed -n '2,17p' "$0" >&2; exit 2; }
old="$(cd "$1" && pwd)" new="$(cd "$2" && pwd)"
for b in "$old" "$new"; do
  for t in statement_to_iif workbook_to_text; do
    [ -x "$b/tests/tools/$t" ] || { echo "no $b/tests/tools/$t" >&2; exit 2; }
  done
done
records="$(mktemp /tmp/kestrow_before_after_XXXXXX.jsonl)"
trap 'rm -f "$records"' EXIT
export KESTROW_BUILD="$new" KESTROW_BASELINE_BUILD="$old" KESTROW_PEER_RECORDS="$records"
unset KESTROW_BASELINE_DRIVER
start=$SECONDS
# shellcheck disable=SC2086
bash "$here/compare_python_csv.sh" ${KESTROW_BEFORE_AFTER_ROWS:-100000 1000000} >&2
bash "$here/compare_xlrd_xls.sh" "${KESTROW_BEFORE_AFTER_XLS_ROWS:-65536}" >&2
bash "$here/compare_orcus_xlsx.sh" "${KESTROW_BEFORE_AFTER_XLSX_ROWS:-100000}" >&2
python3 - "$records" "$old" "$new" <<'PY'
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1])]
print("old: %s, new: %s" % (sys.argv[2], sys.argv[3]))
print()
print("| form | file MB | old wall s | old CPU s | old peak MB | new wall s | new CPU s | new peak MB "
      "| new/old wall | new/old CPU | new/old peak | peer | new/peer wall | old/peer wall |")
print("|---|" + "---:|" * 12 + "---:|")
for r in rows:
    q = lambda a, b: r[a] / max(r[b], 0.01)
    print("| %s | %.1f | %.2f | %.2f | %.0f | %.2f | %.2f | %.0f | %.2f | %.2f | %.2f | %s %.2f s | %.2f | %.2f |"
          % (r["form"], r["file_mb"], r["old_wall"], r["old_cpu"], r["old_peak_mb"], r["new_wall"], r["new_cpu"],
             r["new_peak_mb"], q("new_wall", "old_wall"), q("new_cpu", "old_cpu"), q("new_peak_mb", "old_peak_mb"),
             r["peer"], r["peer_wall"], q("new_wall", "peer_wall"), q("old_wall", "peer_wall")))
PY
echo >&2 "before_after: $((SECONDS - start)) s"
