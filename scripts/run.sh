#!/usr/bin/env bash
# Installs what is missing, builds Kestrow and starts it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$here/deps.sh"
source "$here/common.sh"
configure build/release -DKESTROW_TESTS=OFF -DKESTROW_BENCH=OFF
cmake --build "$root/build/release" --target kestrow -j "$jobs"
exec "$root/build/release/app/ui/kestrow" "$@"
