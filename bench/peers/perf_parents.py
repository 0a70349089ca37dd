#!/usr/bin/env python3
"""Reads `perf script -F comm,ip,sym` output on standard input and, for each
function named on the command line (a part of its name), prints which of the
program's own functions the samples in it came from: the nearest caller
whose name starts with "kestrow::", as a share of all samples. It answers
where the allocator, the copies, the zero fills and the page faults of a
profile are paid for.
    perf script -i OUT.data -F comm,ip,sym --no-inline | perf_parents.py _int_malloc memmove"""
import collections
import re
import sys

TOP = 6
targets = sys.argv[1:]
counts = {t: collections.Counter() for t in targets}
total = 0
stack = []
frame = re.compile(r"\s+[0-9a-f]+\s+(.*?)(\+0x[0-9a-f]+)?\s*$")


def short(name):
    name = name.replace("(anonymous namespace)", "anon")
    while re.search(r"<[^<>]*>", name):
        name = re.sub(r"<[^<>]*>", "", name)
    return re.sub(r"\(.*", "", name)[:110]


def flush():
    global total
    if not stack:
        return
    total += 1
    for t in targets:
        for i, f in enumerate(stack):
            if t in f:
                parent = next((g for g in stack[i + 1:] if g.startswith("kestrow::") and t not in g), None)
                counts[t][short(parent) if parent else "(no own caller: start-up, exit handlers, other threads)"] += 1
                break


for line in sys.stdin:
    if not line.strip():
        flush()
        stack = []
    elif line[0] in " \t":
        m = frame.match(line)
        if m:
            stack.append(m.group(1))
flush()
for t in targets:
    share = 100.0 * sum(counts[t].values()) / max(total, 1)
    print("%s: %.1f%% of the samples" % (t, share))
    for parent, n in counts[t].most_common(TOP):
        print("  %6.2f%%  %s" % (100.0 * n / max(total, 1), parent))
