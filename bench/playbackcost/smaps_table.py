#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""RSS and PSS of a process per mapping, from /proc/PID/smaps.

usage: smaps_table.py SMAPS... [--against SMAPS...] [--top N] [--min KIB]

Each SMAPS is a saved copy of a /proc/PID/smaps (playback_cost.py saves one
per launch into KAVIO_COST_SMAPS=FOLDER) or a live /proc/PID/smaps. Mappings
are grouped by what they hold: a library or other file by its file name (all
its segments together), the heap, thread stacks (anonymous mappings of a
megabyte or more above a small guard page: glibc's thread stacks, also those
it keeps for reuse after their thread ended), malloc's other arenas and
other anonymous memory. With several files the table shows each group's median
over them; with --against a second set is shown beside the first with the
difference (the first set is "before", the second "after").
"""

import argparse
import os
import re
import statistics
import sys

HEAD = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S{4}) \S+ \S+ \d+\s*(.*)$")


def groups_of(path):
    """{group: [rss KiB, pss KiB]} of one smaps file."""
    out = {}
    maps = []  # (start, end, perms, name, rss, pss)
    with open(path) as f:
        for line in f:
            m = HEAD.match(line)
            if m:
                maps.append([int(m.group(1), 16), int(m.group(2), 16), m.group(3), m.group(4).strip(), 0, 0])
                continue
            if not maps:
                continue
            if line.startswith("Rss:"):
                maps[-1][4] = int(line.split()[1])
            elif line.startswith("Pss:"):
                maps[-1][5] = int(line.split()[1])
    for i, (start, end, perms, name, rss, pss) in enumerate(maps):
        if name == "[heap]":
            key = "[heap]"
        elif name.startswith("[stack"):
            key = "[main stack]"
        elif name.startswith("["):
            key = name
        elif name:
            key = os.path.basename(name)
            if key.endswith(" (deleted)"):
                key = key[:-10]
        else:
            # An anonymous mapping right after a no-access one of its own kind
            # is a thread stack (glibc puts the guard page below it) or a
            # malloc arena (its reserve is no-access above it).
            before = maps[i - 1] if i else None
            after = maps[i + 1] if i + 1 < len(maps) else None
            if before and before[2] == "---p" and not before[3] and before[1] == start and \
                    before[1] - before[0] <= 64 << 10 and end - start >= 1 << 20:
                key = "(thread stacks)"
            elif after and after[2] == "---p" and not after[3] and after[0] == end and \
                    (after[1] - start) == 64 << 20:
                key = "(malloc arenas)"
            else:
                key = "(anonymous)"
        g = out.setdefault(key, [0, 0])
        g[0] += rss
        g[1] += pss
    return out


def medians(paths):
    sets = [groups_of(p) for p in paths]
    keys = set().union(*sets)
    table = {}
    for k in keys:
        table[k] = (statistics.median(s.get(k, [0, 0])[0] for s in sets),
                    statistics.median(s.get(k, [0, 0])[1] for s in sets))
    total = (statistics.median(sum(v[0] for v in s.values()) for s in sets),
             statistics.median(sum(v[1] for v in s.values()) for s in sets))
    return table, total


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("smaps", nargs="+")
    ap.add_argument("--against", nargs="+", default=[])
    ap.add_argument("--top", type=int, default=30)
    ap.add_argument("--min", type=float, default=64, help="leave out groups under this many KiB (all sets)")
    a = ap.parse_args()
    first, total1 = medians(a.smaps)
    if not a.against:
        rows = sorted(first.items(), key=lambda kv: -kv[1][0])
        print(f"{'mapping':40} {'RSS KiB':>9} {'PSS KiB':>9}")
        for k, (r, p) in rows[:a.top]:
            if r >= a.min:
                print(f"{k[:40]:40} {r:9.0f} {p:9.0f}")
        print(f"{'total':40} {total1[0]:9.0f} {total1[1]:9.0f}   ({total1[0] / 1024:.2f} MiB RSS,"
              f" {total1[1] / 1024:.2f} MiB PSS; medians of {len(a.smaps)})")
        return 0
    second, total2 = medians(a.against)
    keys = set(first) | set(second)
    rows = sorted(keys, key=lambda k: -max(first.get(k, (0, 0))[0], second.get(k, (0, 0))[0]))
    print(f"{'mapping':40} {'RSS before':>10} {'after':>9} {'diff':>8}   {'PSS before':>10} {'after':>9} {'diff':>8}")
    for k in rows[:a.top]:
        r1, p1 = first.get(k, (0, 0))
        r2, p2 = second.get(k, (0, 0))
        if max(r1, r2) < a.min and abs(r2 - r1) < a.min:
            continue
        print(f"{k[:40]:40} {r1:10.0f} {r2:9.0f} {r2 - r1:+8.0f}   {p1:10.0f} {p2:9.0f} {p2 - p1:+8.0f}")
    print(f"{'total':40} {total1[0]:10.0f} {total2[0]:9.0f} {total2[0] - total1[0]:+8.0f}   "
          f"{total1[1]:10.0f} {total2[1]:9.0f} {total2[1] - total1[1]:+8.0f}")
    print(f"(KiB, medians of {len(a.smaps)} and {len(a.against)} files; RSS {total1[0] / 1024:.2f} -> "
          f"{total2[0] / 1024:.2f} MiB)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
