#!/usr/bin/env bash
# Times the test driver against Python's csv module on generated statements,
# the repetitive shape the benchmarks began with beside realistic exports of
# several banks' shapes, as whole processes in one run; see
# compare_python_csv.py for the columns and settings.
#   bash bench/peers/compare_python_csv.sh [ROWS...]   (default: 100000 1000000)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 2; }
exec python3 "$here/compare_python_csv.py" "$@"
