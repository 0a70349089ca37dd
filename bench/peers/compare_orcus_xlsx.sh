#!/usr/bin/env bash
# Times workbook_to_text beside orcus-xlsx on generated .xlsx packages of
# several shapes and writers, as whole processes in one run; see
# compare_workbooks.py.   bash bench/peers/compare_orcus_xlsx.sh [ROWS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 2; }
exec python3 "$here/compare_workbooks.py" xlsx "$@"
