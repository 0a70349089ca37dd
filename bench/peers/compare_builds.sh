#!/usr/bin/env bash
# Runs two builds' test drivers (statement_to_iif and workbook_to_text) on
# the same random statements and workbooks and compares their outputs, error
# messages and exit statuses byte for byte; prints "N compared, M differed"
# and keeps the first differing inputs for a look (see compare_builds.py for
# the settings, random_inputs.py for the inputs).
#   bash bench/peers/compare_builds.sh OLD_BUILD NEW_BUILD [SECONDS|COUNT]
#   e.g. ... /work/base/build build/release 300s   or   ... 20000
# KESTROW_COMPARE_JOBS=3 keeps to three processes (default: every core).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The system's interpreter: the one apt installs python3-xlwt for.
python=/usr/bin/python3
[ -x "$python" ] || python="$(command -v python3)"
exec "$python" "$here/compare_builds.py" "$@"
