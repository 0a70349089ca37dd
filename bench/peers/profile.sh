#!/usr/bin/env bash
# Profiles one whole process of a test tool with perf (Debian package
# linux-perf): its CPU time, page faults and context switches, then the
# functions that take the most samples, each by itself and with what it
# calls (call graphs from DWARF unwinding), and which of its own functions
# pay for the allocator, copies, zero fills and page faults. The recording
# stays in OUT.data for a closer look (perf report -i OUT.data).
#   bash bench/peers/profile.sh OUT TOOL FILE [ARGS...]
#   e.g. bash bench/peers/profile.sh /tmp/road statement_to_iif statement.csv
# KESTROW_PROFILE_TOP sets how many functions are listed (30 by default);
# KESTROW_PROFILE_HZ the sampling rate (500 by default).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
[ $# -ge 3 ] || { sed -n '2,11p' "$0" >&2; exit 2; }
out="$1" tool="$root/build/release/tests/tools/$2"; shift 2
[ -x "$tool" ] || { echo "build first: $tool is missing" >&2; exit 2; }
command -v perf >/dev/null || { echo "perf is needed (Debian package linux-perf)" >&2; exit 2; }
top="${KESTROW_PROFILE_TOP:-30}"
hz="${KESTROW_PROFILE_HZ:-500}"

echo "== $(basename "$tool") $*"
perf stat -e task-clock,page-faults,context-switches -o "$out.stat" "$tool" "$@" > /dev/null
grep -E "task-clock|page-faults|context-switches|elapsed|user|sys" "$out.stat" | sed 's/  */ /g'
perf record -q -F "$hz" --call-graph dwarf,32768 -o "$out.data" "$tool" "$@" > /dev/null 2>&1
# Symbols shortened: template arguments and parameter lists say little here.
short() { sed -E 's/\(anonymous namespace\)/anon/g; :a; s/<[^<>]*>//g; ta; s/\([^()]*\)//g; s/\([^()]*\)//g' | cut -c1-150; }
report() {  # the top lines of a report, whatever comes after them
  perf report -i "$out.data" --no-inline --sort symbol --stdio -g none "$@" > "$out.report" 2>/dev/null || true
  { grep -E '^ +[0-9]' "$out.report" || true; } | awk -v n="$top" 'NR <= n' | short
}
echo "-- by itself (self %)"
report --no-children
echo "-- with its callees (children %, self %)"
report --children
echo "-- where the allocator, copies, zero fills, frees and page faults are paid for (nearest own caller)"
perf script -i "$out.data" -F comm,ip,sym --no-inline 2>/dev/null |
  python3 "$here/perf_parents.py" _int_malloc _int_free __memmove __memset exc_page_fault
