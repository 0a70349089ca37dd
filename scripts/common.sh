# Shared build settings for the run and test scripts.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${KESTROW_JOBS:-$(nproc 2>/dev/null || echo 2)}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# configure <build dir> [cmake options...]: the folder is taken from the
# repository root unless it is absolute. Every option of the project is given
# on each run, its default first and then the one asked for, because CMake
# otherwise keeps what an earlier run chose: a folder that one script
# configured without tests would lose the test targets another script builds.
configure() {
  local dir="$1"; shift
  case "$dir" in /*) ;; *) dir="$root/$dir" ;; esac
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTROW_TESTS=ON -DKESTROW_BENCH=ON -DKESTROW_SANITIZE=OFF -DKESTROW_FUZZ=OFF -DKESTROW_VECTOR=ON "$@" >/dev/null
}

# first_build_notice <program>: says, while the program has never been
# built, that building takes a while (later builds reuse what was built).
first_build_notice() {
  [ -x "$root/$1" ] || echo "Building Kestrow for the first time; this takes several minutes."
}
