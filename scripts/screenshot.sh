#!/usr/bin/env bash
# Takes a screenshot of the window with a statement loaded, on a virtual X
# display: bash scripts/screenshot.sh [statement...] [-o out.png]
# Default statement: tests/data/statements/debit_credit_balance.csv; default
# picture: build/screenshot.png. Not run by CI. Installs Xvfb and ImageMagick
# when they are missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$here/deps.sh"
source "$here/common.sh"

out="$root/build/screenshot.png"
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    -o) out="$2"; shift 2 ;;
    *) files+=("$(realpath "$1")"); shift ;;
  esac
done
[ ${#files[@]} -gt 0 ] || files=("$root/tests/data/statements/debit_credit_balance.csv")

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v import >/dev/null || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi

first_build_notice build/release/app/ui/kestrow  # built with the same libraries
configure build/release
cmake --build "$root/build/release" -j "$jobs" --target kestrow_screenshot >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1

mkdir -p "$work/config" "$(dirname "$out")"
DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" LANG=en_US.UTF-8 \
  "$root/build/release/tests/app/ui/kestrow_screenshot" "${files[@]}" >"$work/driver.out" 2>"$work/driver.err" &
pids+=($!)
for _ in $(seq 1 100); do
  grep -q ready "$work/driver.out" 2>/dev/null && break
  sleep 0.1
done
grep -q ready "$work/driver.out" || { cat "$work/driver.err" >&2; echo "the window did not come up" >&2; exit 1; }
DISPLAY="$display" import -window root "$out"
echo "$out"
