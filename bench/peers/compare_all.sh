#!/usr/bin/env bash
# Every peer comparison in one run: the delimited road beside Python's csv
# module (100,000 and 1,000,000 rows), .xlsx beside orcus-xlsx (100,000
# rows) and .xls beside python3-xlrd (65,536 rows), each on the repetitive
# shape beside realistic ones, as whole processes.
#   bash bench/peers/compare_all.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
echo "== delimited statement to IIF, beside Python csv sniff + read + rewrite (aim: ratio <= 0.5, peak <= 4x the file)"
bash "$here/compare_python_csv.sh" 100000 1000000
echo "== .xlsx to text, beside orcus-xlsx -f csv"
bash "$here/compare_orcus_xlsx.sh"
echo "== .xls to text, beside python3-xlrd reading every cell"
bash "$here/compare_xlrd_xls.sh"
