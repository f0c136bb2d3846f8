#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Medians of the refresh benchmark's runs (scripts/bench_render.sh): for
each event and path, the window's time absent from the screen and the time
to its final picture, this tree ("after") against the tree before
("before"), with the ratio and the pixels the emulated path's final picture
had wrong."""
import statistics
import sys
from collections import defaultdict

log, before_name = sys.argv[1], sys.argv[2]
rows = defaultdict(lambda: defaultdict(list))
intervals = []
for line in open(log):
    f = line.split()
    if len(f) == 4 and f[1] == "observer":
        intervals.append(float(f[3]))
    if len(f) != 9 or f[3] != "absent":
        continue
    which, event, path = f[0], f[1], f[2]
    rows[(event, path)][which + " absent"].append(float(f[4]))
    rows[(event, path)][which + " final"].append(float(f[6]))
    rows[(event, path)][which + " wrong"].append(int(f[8]))

targets = {"raise": "absent 0, final <= 16", "renew": "absent <= 16, final <= 33", "first": "final <= 33"}
print("whole new copies at 1024 x 768, medians of %d interleaved runs each; before = %s" %
      (len(next(iter(rows.values()))["after final"]) if rows else 0, before_name))
if intervals:
    print("observer: a row of the screen every %.2f ms (median)" % statistics.median(intervals))
print("%-6s %-9s %17s %17s %13s  %s" % ("event", "path", "absent ms b/a", "final ms b/a", "after/before", "worst wrong px b/a; target"))
for (event, path), v in sorted(rows.items(), key=lambda kv: (kv[0][1], kv[0][0])):
    med = {k: statistics.median(x) for k, x in v.items() if k.endswith(("absent", "final"))}
    ratio = med["after final"] / med["before final"] if med.get("before final") else float("nan")
    print("%-6s %-9s %8.1f %8.1f %8.1f %8.1f %13.2f  %d %d; %s" % (
        event, path, med.get("before absent", 0), med["after absent"], med.get("before final", 0),
        med["after final"], ratio, max(v.get("before wrong", [0])), max(v["after wrong"]), targets[event]))
