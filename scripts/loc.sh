#!/usr/bin/env bash
# Lines of code per folder: the non-blank lines of the .cpp and .h files of a
# commit, read from git itself (no checkout), one column per revision given.
#   bash scripts/loc.sh [REVISION...]     (default: HEAD)
#   e.g. bash scripts/loc.sh f0144ee HEAD
# A file counts for the deepest folder of the list below that holds it (app
# leaves out app/ui); files elsewhere count as "other".
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -gt 0 ] || set -- HEAD
for rev in "$@"; do
  git -C "$root" rev-parse --verify --quiet "$rev^{commit}" >/dev/null || { echo "unknown revision $rev" >&2; exit 2; }
done
python=/usr/bin/python3
[ -x "$python" ] || python="$(command -v python3)"
exec "$python" - "$root" "$@" <<'PY'
import subprocess, sys
root, revs = sys.argv[1], sys.argv[2:]
folders = ["platform", "model", "parsing", "output", "conversion", "app", "app/ui", "workbook/core", "workbook/io",
           "workbook/model", "workbook/text", "tests", "bench", "fuzz"]


def folder(path):
    best = "other"
    for f in folders:
        if path.startswith(f + "/") and (best == "other" or len(f) > len(best)):
            best = f
    return best


def count(rev):
    listing = subprocess.run(["git", "-C", root, "ls-tree", "-r", "-z", rev], check=True,
                             stdout=subprocess.PIPE).stdout.split(b"\0")
    files = []
    for entry in listing:
        if not entry:
            continue
        meta, path = entry.split(b"\t", 1)
        _, kind, blob = meta.split()
        path = path.decode("utf-8", "replace")
        if kind == b"blob" and path.endswith((".cpp", ".h")):
            files.append((blob, folder(path)))
    # Every blob through one git process.
    p = subprocess.run(["git", "-C", root, "cat-file", "--batch"], input=b"".join(b + b"\n" for b, _ in files),
                       check=True, stdout=subprocess.PIPE).stdout
    n = {}
    at = 0
    for _, f in files:
        header_end = p.index(b"\n", at)
        size = int(p[at:header_end].split()[2])
        body = p[header_end + 1:header_end + 1 + size]
        at = header_end + 1 + size + 1
        n[f] = n.get(f, 0) + sum(1 for line in body.split(b"\n") if line.strip())
    return n


counts = [count(r) for r in revs]
print("%-16s" % "folder" + "".join(" %12s" % r for r in revs))
for f in folders + ["other", "total"]:
    print("%-16s" % f + "".join(" %12d" % (sum(c.values()) if f == "total" else c.get(f, 0)) for c in counts))
PY
