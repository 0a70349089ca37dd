"""Whole-process timing for the peer comparisons.

Each program runs as a process of its own under /usr/bin/time, the way a user
waits for it: wall seconds, CPU seconds (user + system) and peak resident
memory. Kestrow and its peer take turns, REPEATS times each, so a busy
machine slows both alike; the table gives the medians of the times and the
largest peak. KESTROW_PEER_REPEATS sets REPEATS (3 by default).

KESTROW_BUILD names the build folder whose programs are timed (build/release
by default) and KESTROW_BASELINE_BUILD another build (an older commit's) to
time in the same turns. With KESTROW_PEER_RECORDS naming a file, each row's
figures are added to it as a line of JSON as well (before_after.sh reads
them)."""
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# The system's interpreter: the one apt installs python3-xlrd and
# python3-xlwt for, and it starts without a version manager's shim.
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
REPEATS = max(1, int(os.environ.get("KESTROW_PEER_REPEATS", "3")))


def tool(name):
    """A program of the release build (or of KESTROW_BUILD); exits with
    status 2 when it is missing."""
    build = os.environ.get("KESTROW_BUILD") or os.path.join(ROOT, "build", "release")
    path = os.path.join(build, "tests", "tools", name)
    if not os.access(path, os.X_OK):
        sys.exit("build first: source scripts/common.sh; configure build/release; cmake --build build/release"
                 " (no %s)" % path)
    return path


def baseline_tool(name):
    """The same program of KESTROW_BASELINE_BUILD, or None without one."""
    build = os.environ.get("KESTROW_BASELINE_BUILD", "")
    if not build:
        return None
    path = os.path.join(build, "tests", "tools", name)
    if not os.access(path, os.X_OK):
        sys.exit("KESTROW_BASELINE_BUILD has no program " + path)
    return path


def record(**fields):
    """Adds FIELDS as a line of JSON to KESTROW_PEER_RECORDS when it is set."""
    path = os.environ.get("KESTROW_PEER_RECORDS", "")
    if path:
        with open(path, "a") as f:
            f.write(json.dumps(fields) + "\n")


def figures(prefix, run):
    """RUN's wall and CPU medians and peak (MB) under keys with PREFIX."""
    return {prefix + "_wall": run.wall(), prefix + "_cpu": run.cpu(), prefix + "_peak_mb": mb(run.peak_kb)}


class Run:
    def __init__(self):
        self.walls, self.cpus, self.peak_kb = [], [], 0

    def wall(self):
        return statistics.median(self.walls)

    def cpu(self):
        return statistics.median(self.cpus)


def timed(command, stdout_path, run, before=None):
    """Runs COMMAND once under /usr/bin/time, its standard output into
    STDOUT_PATH, and adds its figures to RUN. BEFORE (a function) runs first,
    untimed. Returns the exit status."""
    if before is not None:
        before()
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t, open(stdout_path, "wb") as out:
        status = subprocess.call(["/usr/bin/time", "-f", "%e %U %S %M", "-o", t.name] + command, stdout=out,
                                 stderr=subprocess.DEVNULL)
        fields = t.read().split()[-4:]
    wall, user, system, peak = float(fields[0]), float(fields[1]), float(fields[2]), int(fields[3])
    run.walls.append(wall)
    run.cpus.append(user + system)
    run.peak_kb = max(run.peak_kb, peak)
    return status


def side_by_side(ours, peer, baseline=None):
    """Runs OURS and PEER (each a (command, stdout path, before) triple) in
    turns, and BASELINE (another build of ours, the same kind of triple) in
    the same turns when given; returns their Runs (the baseline's None
    without one) and OURS's exit statuses."""
    a, b, statuses = Run(), Run(), []
    c = Run() if baseline else None
    for turn in range(REPEATS):
        # The two builds swap places every turn, so that neither always
        # runs right after the peer.
        if baseline and turn % 2 == 1:
            timed(baseline[0], baseline[1], c, baseline[2] if len(baseline) > 2 else None)
        statuses.append(timed(ours[0], ours[1], a, ours[2] if len(ours) > 2 else None))
        timed(peer[0], peer[1], b, peer[2] if len(peer) > 2 else None)
        if baseline and turn % 2 == 0:
            timed(baseline[0], baseline[1], c, baseline[2] if len(baseline) > 2 else None)
    if baseline:
        return a, b, c, statuses
    return a, b, statuses


def mb(kb):
    return kb / 1024.0


def report(table, runs, values, **fields):
    """Prints the row of VALUES in TABLE and records FIELDS, with ours (the
    first Run of RUNS, side_by_side's answer) and the peer's figures; when
    RUNS holds a baseline's Run, its wall, CPU and peak and its time over
    ours follow VALUES, and its figures are recorded too."""
    ours, peer = runs[0], runs[1]
    fields.update(figures("new", ours), **figures("peer", peer))
    if len(runs) == 4:
        base = runs[2]
        values = list(values) + [base.wall(), base.cpu(), mb(base.peak_kb), base.wall() / max(ours.wall(), 0.01)]
        fields.update(figures("old", base))
    table.row(*values)
    record(**fields)


class Table:
    """A plain table: the header once, then a line per row as it comes."""

    def __init__(self, columns):
        self.columns = columns  # (title, width, format)
        print(" ".join("%*s" % (w, t) if w > 0 else "%-*s" % (-w, t) for t, w, _ in columns), flush=True)

    def row(self, *values):
        cells = []
        for (title, width, fmt), v in zip(self.columns, values):
            text = fmt % v if v is not None else "-"
            cells.append("%*s" % (width, text) if width > 0 else "%-*s" % (-width, text))
        print(" ".join(cells), flush=True)


def count_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.count(b"\n") + (1 if data and not data.endswith(b"\n") else 0)


def soffice():
    """LibreOffice's program when it is installed, else None."""
    for name in ("/usr/bin/soffice", "/usr/bin/libreoffice"):
        if os.access(name, os.X_OK):
            return name
    return None


def libreoffice_convert(src, target, outdir, profile):
    """Has headless LibreOffice save SRC as TARGET ("xlsx" or
    "xls:MS Excel 97") into OUTDIR, with a user profile of its own in
    PROFILE; returns the written file's path."""
    subprocess.check_call([soffice(), "-env:UserInstallation=file://" + profile, "--headless", "--convert-to",
                           target, "--outdir", outdir, src], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    base = os.path.splitext(os.path.basename(src))[0]
    return os.path.join(outdir, base + "." + target.split(":")[0])
