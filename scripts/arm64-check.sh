#!/usr/bin/env bash
# Checks that every library below the window (platform, model, parsing,
# output, conversion, app and workbook/*, not the window in app/ui) compiles
# for arm64: each of their sources goes through Debian's cross compiler with
# -fsyntax-only, with the flags the release build gives it. Vector code that
# is not behind the guard of platform/Simd.h fails here. The ICU and zlib
# headers come from the host, which is enough to check the syntax.
# Prints the files that fail and exits non-zero when any does.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"

cross=aarch64-linux-gnu-g++
if ! command -v "$cross" >/dev/null 2>&1; then
  echo "Installing: g++-aarch64-linux-gnu"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends g++-aarch64-linux-gnu
fi

build="$root/build/release"
[ -f "$build/compile_commands.json" ] || configure build/release

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One line per source: its flags for the cross compiler (include paths,
# definitions, language standard, warnings), then the file. compile_commands.json
# as CMake writes it holds each entry's "command" line before its "file" line.
libraries="platform|model|parsing|output|conversion|app|workbook"
awk -v root="$root" -v libs="$libraries" '
  /"command":/ { command = $0; next }
  /"file":/ {
    file = $0
    sub(/^[^:]*: *"/, "", file); sub(/",? *$/, "", file)
    if (file !~ ("^" root "/(" libs ")/") || file ~ ("^" root "/app/ui/")) next
    sub(/^[^:]*: *"/, "", command); sub(/",? *$/, "", command)
    n = split(command, word, " ")
    flags = ""
    for (i = 2; i <= n; ++i) {
      if (word[i] ~ /^-(I|D|std=|W)/) flags = flags " " word[i]
      else if (word[i] == "-isystem" && i < n) flags = flags " -isystem " word[++i]
    }
    print file "\t" flags
  }' "$build/compile_commands.json" | sort >"$work/sources"

count=$(wc -l <"$work/sources")
if [ "$count" -eq 0 ]; then
  echo "arm64 check: no sources found in $build/compile_commands.json" >&2
  exit 1
fi

# Checks one source; leaves its messages in $work/log and its name in
# $work/failed when it does not compile.
check_one() {
  local work="$1" line="$2"
  local file="${line%%$'\t'*}" flags="${line#*$'\t'}"
  local log="$work/log/$(echo "$file" | tr / _).txt"
  # shellcheck disable=SC2086
  if ! aarch64-linux-gnu-g++ -fsyntax-only $flags -idirafter /usr/include "$file" >"$log" 2>&1; then
    echo "$file" >>"$work/failed"
  fi
}
export -f check_one
mkdir -p "$work/log"
tr '\n' '\0' <"$work/sources" | xargs -0 -P "$jobs" -I{} bash -c 'check_one "$1" "$2"' _ "$work" {}

# Warnings and errors, file by file.
for log in "$work"/log/*.txt; do
  [ -s "$log" ] && cat "$log"
done
if [ -s "$work/failed" ]; then
  failed=$(wc -l <"$work/failed")
  echo "arm64 check: $failed of $count sources below the window do not compile for arm64:"
  sort "$work/failed" | sed "s|^$root/|  |"
  exit 1
fi
echo "arm64 check: all $count sources below the window compile for arm64 ($cross -fsyntax-only)."
