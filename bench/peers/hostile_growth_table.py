#!/usr/bin/env python3
"""Runs the hostile benchmarks of a build and prints the table of their
growth check: each form's time and peak memory at n and 2n, the growths of
its wall time, processor time and peak, its aims and whether it met them.

    hostile_growth_table.py BUILD_DIR [OUT_DIR] [--filter REGEX]
    hostile_growth_table.py --from OUT_DIR

BUILD_DIR is a release build (its bench/ programs are run one at a time, so
that no form shares the machine with another). Each program's console text
and JSON report go to OUT_DIR (default: a new folder under /tmp), named
after the program, so that two builds' runs can be set side by side later;
--from prints the table of a folder so written, without running anything.
--filter passes a --benchmark_filter to every program (e.g. "-^LongMemoForm"
to leave out the longest forms, "^(CommaLine|XlsCorners)/" for two forms
alone: a form's full name goes on with "/iterations:1/manual_time").

The table is read from the line each form prints ("growth  NAME n=..."),
which is written as the form ends, so a run cut short still gives the
forms it finished. A form is flagged when its time or peak grew past the
growth aim, when it missed an aim of time or memory at either size, or
when it failed."""
import datetime
import os
import re
import subprocess
import sys
import tempfile
import time

PROGRAMS = ("workbook_hostile_bench", "road_hostile_bench", "workbook_budget_bench")

NUMBER = r"([0-9.]+)"
LINE = re.compile(
    r"^growth\s+(?P<form>\S+)\s+n=(?P<n>\d+)\s+" + NUMBER + r" s\s+" + NUMBER + r" MB \| 2n\s+" + NUMBER +
    r" s\s+" + NUMBER + r" MB \| x" + NUMBER + r" s x" + NUMBER + r" MB \(cpu x" + NUMBER +
    r"\): (?P<grew>met|MISSED)"
    r"(?: \| aims n " + NUMBER + r" s " + NUMBER + r" MB, 2n " + NUMBER + r" s " + NUMBER +
    r" MB: (?P<aimed>met|MISSED))?(?P<apart> \| ends differently at 2n)?\s*$")
FAILED = re.compile(r"^growth\s+(?P<form>\S+)\s+failed: (?P<why>.*)$")


def rows_of(text):
    """The forms of one program's console text, in the order they ran."""
    rows = []
    for line in text.splitlines():
        failed = FAILED.match(line)
        if failed:
            rows.append({"form": failed["form"], "failed": failed["why"]})
            continue
        m = LINE.match(line)
        if not m:
            continue
        g = m.groups()
        numbers = [float(x) if x is not None else None for x in g[2:9]]
        row = dict(zip(("s_n", "mb_n", "s_2n", "mb_2n", "growth_s", "growth_mb", "growth_cpu"), numbers))
        row.update(form=m["form"], n=int(m["n"]), grew=m["grew"] == "met", apart=bool(m["apart"]))
        if m["aimed"]:
            aims = [float(x) for x in g[10:14]]
            row.update(aim_s=aims[0], aim_mb=aims[1], aim_s_2n=aims[2], aim_mb_2n=aims[3],
                       aimed=m["aimed"] == "met")
        rows.append(row)
    return rows


def aims_text(seconds, mb):
    """One size's aims, "-" where it has none."""
    parts = []
    if seconds:
        parts.append(f"{seconds:.3f} s")
    if mb:
        parts.append(f"{mb:.0f} MB")
    return " ".join(parts) or "-"


def share(seconds, aim):
    """A time as a share of its aim (for a delimited statement, whose aim is
    twice its ordinary rows, half its ratio to them); "-" without one."""
    return f"{seconds / aim:.2f}" if aim else "-"


def print_table(rows_by_program):
    print("| program | form | n | s n | MB n | s 2n | MB 2n | growth s | cpu | growth MB | aims n | aims 2n "
          "| time / aim n, 2n | growth met | aims met | flag |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---|---|---|---|---|")
    flagged = total = 0
    for program, rows in rows_by_program:
        for row in rows:
            total += 1
            if "failed" in row:
                flagged += 1
                print(f"| {program} | {row['form']} | | | | | | | | | | | | | | FAILED: {row['failed']} |")
                continue
            has_aims = "aimed" in row
            missed = not row["grew"] or (has_aims and not row["aimed"])
            flagged += missed
            note = ("MISS" if missed else "") + (" (refused at one size only)" if row["apart"] else "")
            print(f"| {program} | {row['form']} | {row['n']} | {row['s_n']:.3f} | {row['mb_n']:.1f} "
                  f"| {row['s_2n']:.3f} | {row['mb_2n']:.1f} | {row['growth_s']:.2f} | {row['growth_cpu']:.2f} "
                  f"| {row['growth_mb']:.2f} "
                  f"| {aims_text(row.get('aim_s'), row.get('aim_mb')) if has_aims else '-'} "
                  f"| {aims_text(row.get('aim_s_2n'), row.get('aim_mb_2n')) if has_aims else '-'} "
                  f"| {share(row['s_n'], row.get('aim_s'))}, {share(row['s_2n'], row.get('aim_s_2n'))} "
                  f"| {'met' if row['grew'] else 'MISSED'} "
                  f"| {('met' if row['aimed'] else 'MISSED') if has_aims else '-'} | {note.strip()} |")
    print(f"\n{total} forms, {flagged} flagged")


def read_folder(folder):
    """The rows of every program's console text saved in folder (a program
    run in parts has a text file per part: NAME.txt, NAME.PART.txt)."""
    result = []
    for program in PROGRAMS:
        rows = []
        for name in sorted(os.listdir(folder)):
            if name.startswith(program + ".") and name.endswith(".txt"):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    rows.extend(rows_of(f.read()))
        result.append((program, rows))
    return result


def run(build, folder, benchmark_filter):
    os.makedirs(folder, exist_ok=True)
    for program in PROGRAMS:
        path = os.path.join(build, "bench", program)
        if not os.access(path, os.X_OK):
            sys.exit(f"{path}: not built (cmake --build {build} --target {program})")
        command = [path, f"--benchmark_out={os.path.join(folder, program + '.json')}",
                   "--benchmark_out_format=json"]
        if benchmark_filter:
            command.append(f"--benchmark_filter={benchmark_filter}")
        start = time.monotonic()
        with open(os.path.join(folder, program + ".txt"), "w", encoding="utf-8") as out:
            status = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT).returncode
        took = datetime.timedelta(seconds=round(time.monotonic() - start))
        print(f"{program}: {took} (exit {status})", file=sys.stderr)


def main(argv):
    args = list(argv)
    benchmark_filter = None
    if "--filter" in args:
        at = args.index("--filter")
        benchmark_filter = args[at + 1]
        del args[at:at + 2]
    if len(args) == 2 and args[0] == "--from":
        print_table(read_folder(args[1]))
        return
    if len(args) not in (1, 2):
        sys.exit(__doc__)
    folder = args[1] if len(args) == 2 else tempfile.mkdtemp(prefix="kestrow_growth_")
    run(args[0], folder, benchmark_filter)
    print(f"raw outputs in {folder}", file=sys.stderr)
    print_table(read_folder(folder))


if __name__ == "__main__":
    main(sys.argv[1:])
