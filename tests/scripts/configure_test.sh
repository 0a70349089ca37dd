#!/usr/bin/env bash
# The scripts share one build folder and each configures it for what it
# builds. A folder configured earlier without tests or benchmarks must get
# them back from a configure that does not turn them off, or a later script
# finds no target to build.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/common.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# The list is read whole: grep -q would stop ninja early, which pipefail
# reports as a failure.
has() { ninja -C "$dir" -t targets all >"$dir/targets" && grep -q "^$1:" "$dir/targets"; }
fail() { echo "$1" >&2; exit 1; }

configure "$dir" -DKESTROW_TESTS=OFF -DKESTROW_BENCH=OFF
has kestrow || fail "no program target"
has kestrow_screenshot && fail "tests configured although turned off"
has model_bench && fail "benchmarks configured although turned off"

configure "$dir"
has kestrow_screenshot || fail "a plain configure kept the tests off"
has model_bench || fail "a plain configure kept the benchmarks off"

configure "$dir" -DKESTROW_BENCH=OFF
has kestrow_screenshot || fail "turning the benchmarks off turned the tests off"
has model_bench && fail "the benchmarks stayed on"
echo ok
