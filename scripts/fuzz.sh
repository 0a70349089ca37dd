#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of
# seconds (default 60): bash scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$here/deps.sh"
source "$here/common.sh"
seconds="${1:-60}"; shift || true
configure build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DKESTROW_FUZZ=ON -DKESTROW_TESTS=OFF -DKESTROW_BENCH=OFF
cmake --build "$root/build/fuzz" -j "$jobs"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find "$root/build/fuzz/fuzz" -maxdepth 1 -type f -executable -name '*_fuzz' -printf '%f\n' | sort)
fi
for t in "${targets[@]}"; do
  corpus="$root/build/fuzz/corpus/$t"; mkdir -p "$corpus"
  seeds=()
  [ -d "$root/tests/data/fuzz/$t" ] && seeds+=("$root/tests/data/fuzz/$t")
  # The statement fixtures seed the targets that read whole statements.
  case "$t" in road_fuzz|detect_csv_config_fuzz) seeds+=("$root/tests/data/statements") ;; esac
  echo "== $t for ${seconds}s"
  # A crash file lands in the working folder (crash-<sha1>); keep it in
  # tests/data/fuzz/$t so ctest replays it.
  "$root/build/fuzz/fuzz/$t" -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=2048 -timeout=10 \
    "$corpus" "${seeds[@]}" 2>&1 | tail -3
done
