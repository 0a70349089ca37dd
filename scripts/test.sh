#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build with vector instructions, and one under AddressSanitizer and
# UndefinedBehaviorSanitizer that takes the scalar forms, so both are tested.
# Last, checks that the libraries below the window compile for arm64.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$here/deps.sh"
source "$here/common.sh"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

configure build/release
cmake --build "$root/build/release" -j "$jobs"
# The libraries below the window must also compile for arm64.
bash "$here/arm64-check.sh"
ctest --test-dir "$root/build/release" -j "$jobs" --output-on-failure

configure build/asan -DKESTROW_SANITIZE=ON -DKESTROW_BENCH=OFF -DKESTROW_VECTOR=OFF
cmake --build "$root/build/asan" -j "$jobs"
ctest --test-dir "$root/build/asan" -j "$jobs" --output-on-failure

