#!/usr/bin/env python3
"""Runs two builds' drivers on the same random inputs and compares their
outputs byte for byte; see compare_builds.sh.

    compare_builds.py OLD_BUILD NEW_BUILD [BUDGET]

BUDGET is a count of inputs (e.g. 20000) or seconds with an "s" (e.g. 300s);
60s by default. Environment:
  KESTROW_COMPARE_JOBS    processes at once (default: every core)
  KESTROW_COMPARE_SEED    the first seed (default 1); input k takes seed+k,
                          so a difference is made again from its seed alone
  KESTROW_COMPARE_KINDS   the kinds to draw from, a kind named twice being
                          drawn twice as often (default "csv csv xlsx xls")
  KESTROW_COMPARE_KEEP    the folder for the differing inputs (default
                          /tmp/kestrow_compare_diffs); the first 50 are kept
  KESTROW_COMPARE_TIMEOUT seconds one run may take (default 30)
An input is the same for both builds, and so are its arguments and locale
(LC_ALL). Outputs, error messages and exit statuses are compared; inputs
where both builds ran out of time are counted apart."""
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import random_inputs  # noqa: E402

KEEP_AT_MOST = 50


def driver(build, name):
    path = os.path.join(build, "tests", "tools", name)
    if not os.access(path, os.X_OK):
        sys.exit("no %s in %s (build the target %s)" % (path, build, name))
    return path


def make_input(seed, kinds):
    r = random.Random(seed)
    while True:
        kind = r.choice(kinds)
        if kind == "csv":
            made = random_inputs.statement(r)
        elif kind == "xlsx":
            made = random_inputs.xlsx(r)
        else:
            made = random_inputs.xls(r)
        if made is not None:
            data, ext, args = made
            return kind, data, ext, args, r.choice(random_inputs.LOCALES)


def run(command, locale, timeout):
    env = dict(os.environ, LC_ALL=locale, LANG=locale)
    try:
        p = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=timeout)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""


_work = None
_config = None


def init(config, parent):
    global _work, _config
    _config = config
    _work = tempfile.mkdtemp(dir=parent)


def compare(seed):
    """(seed, kind, verdict, details): verdict same, differed, stderr, or
    timeout (both builds ran out of time)."""
    kinds, tools, timeout = _config
    kind, data, ext, args, locale = make_input(seed, kinds)
    path = os.path.join(_work, "input" + ext)
    with open(path, "wb") as f:
        f.write(data)
    tool = "workbook_to_text" if kind in ("xlsx", "xls") else "statement_to_iif"
    old_tool, new_tool = tools[tool]
    old = run([old_tool] + args + [path], locale, timeout)
    new = run([new_tool] + args + [path], locale, timeout)
    if old == new:
        return seed, kind, "timeout" if old[0] == "timeout" else "same", None
    verdict = "stderr" if old[:2] == new[:2] else "differed"
    return seed, kind, verdict, (data, ext, args, locale, tool, old, new)


def keep(folder, seed, details):
    data, ext, args, locale, tool, old, new = details
    d = os.path.join(folder, "seed_%d" % seed)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "input" + ext), "wb") as f:
        f.write(data)
    with open(os.path.join(d, "command.txt"), "w") as f:
        f.write("LC_ALL=%s %s %s input%s\n" % (locale, tool, " ".join("'%s'" % a for a in args), ext))
    for name, (status, out, err) in (("old", old), ("new", new)):
        with open(os.path.join(d, name + ".out"), "wb") as f:
            f.write(out)
        with open(os.path.join(d, name + ".err"), "wb") as f:
            f.write(err + ("\nexit status: %s\n" % status).encode())


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    old_build, new_build = sys.argv[1], sys.argv[2]
    budget = sys.argv[3] if len(sys.argv) == 4 else "60s"
    seconds = float(budget[:-1]) if budget.endswith("s") else None
    count = None if seconds is not None else int(budget)
    jobs = int(os.environ.get("KESTROW_COMPARE_JOBS", "0") or 0) or os.cpu_count() or 1
    first = int(os.environ.get("KESTROW_COMPARE_SEED", "1"))
    kinds = os.environ.get("KESTROW_COMPARE_KINDS", "csv csv xlsx xls").split()
    if "xls" in kinds and random_inputs.xlwt is None:
        print("python3-xlwt is missing (Debian package python3-xlwt): no .xls inputs", file=sys.stderr)
        kinds = [k for k in kinds if k != "xls"]
    folder = os.environ.get("KESTROW_COMPARE_KEEP", "/tmp/kestrow_compare_diffs")
    timeout = float(os.environ.get("KESTROW_COMPARE_TIMEOUT", "30"))
    tools = {name: (driver(old_build, name), driver(new_build, name))
             for name in ("statement_to_iif", "workbook_to_text")}
    shutil.rmtree(folder, ignore_errors=True)
    # The inputs are written to memory where it can be, in a folder of each
    # process under one that goes at the end.
    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    parent = tempfile.mkdtemp(prefix="kestrow_compare_", dir=shm)
    try:
        return compare_all(jobs, kinds, tools, timeout, parent, seconds, count, first, folder)
    finally:
        shutil.rmtree(parent, ignore_errors=True)


def compare_all(jobs, kinds, tools, timeout, parent, seconds, count, first, folder):
    start = time.time()
    seeds = iter(range(first, first + count)) if count is not None else iter(range(first, 1 << 62))
    totals = {}
    differed, stderr_only, timeouts, kept, done = [], [], 0, 0, 0
    with multiprocessing.Pool(jobs, initializer=init, initargs=((kinds, tools, timeout), parent)) as pool:
        # Seeds go out while time is left, a few per process ahead of the
        # answers, which come back in any order.
        ahead = threading.Semaphore(jobs * 8)

        def feed():
            for s in seeds:
                ahead.acquire()
                if seconds is not None and time.time() - start > seconds:
                    return
                yield s
        for seed, kind, verdict, details in pool.imap_unordered(compare, feed(), chunksize=4):
            ahead.release()
            done += 1
            totals[kind] = totals.get(kind, 0) + 1
            if verdict == "timeout":
                timeouts += 1
            elif verdict in ("differed", "stderr"):
                (differed if verdict == "differed" else stderr_only).append(seed)
                if kept < KEEP_AT_MOST:
                    keep(folder, seed, details)
                    kept += 1
            if done % 1000 == 0:
                print("  %d compared, %d differed (%.0f s)" % (done, len(differed) + len(stderr_only),
                                                               time.time() - start), file=sys.stderr, flush=True)
    elapsed = time.time() - start
    by_kind = ", ".join("%d %s" % (totals[k], k) for k in sorted(totals))
    print("%d compared, %d differed (%s; %.0f s, %d processes, seeds %d on)"
          % (done, len(differed) + len(stderr_only), by_kind, elapsed, jobs, first))
    if stderr_only:
        print("  %d differed in the error message alone" % len(stderr_only))
    if timeouts:
        print("  %d ran out of time (%g s) in both builds" % (timeouts, timeout))
    if differed or stderr_only:
        print("  first differing seeds: %s; inputs kept in %s"
              % (" ".join(str(s) for s in sorted(differed + stderr_only)[:10]), folder))
    return 1 if differed or stderr_only else 0


if __name__ == "__main__":
    sys.exit(main())
