#!/usr/bin/env bash
# Installs what is missing, builds Kestrow and starts it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$here/deps.sh"
source "$here/common.sh"
# The folder keeps the tests' configuration too, so that the test and
# screenshot scripts find their targets in it; only the program is built.
first_build_notice build/release/app/ui/kestrow
configure build/release
cmake --build "$root/build/release" --target kestrow -j "$jobs"
exec "$root/build/release/app/ui/kestrow" "$@"
