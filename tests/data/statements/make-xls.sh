#!/bin/sh
# Makes the workbook twins of delimited statements: X.csv -> X.xls (BIFF8),
# through LibreOffice's own CSV import and Excel 97 export. The workbooks are
# committed; this is run by hand when a twin is added, never by the build.
#   sh make-xls.sh [X.csv ...]      (default: debit_credit_balance.csv)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
[ $# -gt 0 ] || set -- debit_credit_balance.csv
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for csv in "$@"; do
  # A profile of its own, so a running LibreOffice or user settings don't matter.
  soffice -env:UserInstallation="file://$out/profile" --headless \
    --infilter="CSV:44,34,76,1" --convert-to xls:"MS Excel 97" --outdir "$out" "$csv" >/dev/null
  cp "$out/${csv%.*}.xls" "${csv%.*}.xls"
  echo "${csv%.*}.xls"
done
