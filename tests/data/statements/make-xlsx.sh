#!/bin/sh
# Makes the Office Open XML twins of delimited statements through
# LibreOffice's own CSV import: X.csv -> X.xlsx (Excel 2007-365 workbook) and
# X.xlsm (the same as a macro-enabled workbook, which has its own content
# type). The workbooks are committed; this is run by hand when a twin is
# added, never by the build.
#   sh make-xlsx.sh [X.csv ...]      (default: debit_credit_balance.csv)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
[ $# -gt 0 ] || set -- debit_credit_balance.csv
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for csv in "$@"; do
  for kind in 'xlsx:Calc MS Excel 2007 XML' 'xlsm:Calc MS Excel 2007 VBA XML'; do
    ext=${kind%%:*}
    # A profile of its own, so a running LibreOffice or user settings don't matter.
    soffice -env:UserInstallation="file://$out/profile" --headless \
      --infilter="CSV:44,34,76,1" --convert-to "$kind" --outdir "$out" "$csv" >/dev/null
    cp "$out/${csv%.*}.$ext" "${csv%.*}.$ext"
    echo "${csv%.*}.$ext"
  done
done
