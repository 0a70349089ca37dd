#!/usr/bin/env bash
# Times workbook_to_text beside python3-xlrd reading every cell on generated
# .xls workbooks of several writers (python3-xlwt, LibreOffice) and shapes,
# as whole processes in one run; see compare_workbooks.py.
#   bash bench/peers/compare_xlrd_xls.sh [ROWS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 2; }
exec python3 "$here/compare_workbooks.py" xls "$@"
