#!/usr/bin/env python3
"""Summarises the runs of enter.py that enter.sh leaves in a folder (DISK-PROGRAM.txt):
per disk, the median, 95th percentile (nearest rank) and maximum of Enter to the next
echo, for kelu and vim, over every timed line, over the lines where kelu wrote a journal
block (the same lines in vim's run) and over the others; then kelu over vim.
Usage: summary.py FOLDER"""
import math
import os
import statistics
import sys

folder = sys.argv[1]


def read(name):
    times, blocks, swaps, counts = {}, set(), set(), None
    with open(os.path.join(folder, name)) as f:
        for line in f:
            fields = line.split()
            if fields[0] == "blocks":
                counts = (int(fields[1]), int(fields[2]))
                continue
            number = int(fields[0])
            times[number] = float(fields[1])
            if fields[2] == "1":
                blocks.add(number)
            if fields[3] == "1":
                swaps.add(number)
    return times, blocks, swaps, counts


def figures(values):
    ordered = sorted(values)
    p95 = ordered[max(0, math.ceil(0.95 * len(ordered)) - 1)]
    return statistics.median(ordered), p95, ordered[-1]


print("| disk | lines | n | kelu median | kelu p95 | kelu max | vim median | vim p95 | vim max |"
      " kelu/vim median | p95 | max |")
print("|---|---|---|---|---|---|---|---|---|---|---|---|")
notes = []
for disk in ("local", "slow"):
    kelu, blocks, _, counts = read(f"{disk}-kelu.txt")
    vim, _, swaps, _ = read(f"{disk}-vim.txt")
    if counts and counts[0] != counts[1]:
        notes.append(f"{disk}: kelu wrote {counts[1]} blocks, {counts[0]} of them in a timed window")
    notes.append(f"{disk}: kelu wrote a block at lines {sorted(blocks)}; "
                 f"vim's swap file changed in the window of lines {sorted(swaps)}")
    for label, chosen in (("all", sorted(kelu)), ("block", sorted(blocks)),
                          ("no block", sorted(set(kelu) - blocks))):
        if not chosen:
            continue
        k = figures([kelu[n] for n in chosen])
        v = figures([vim[n] for n in chosen])
        cells = [f"{x:.3f} ms" for x in k + v] + [f"{a / b:.2f}" for a, b in zip(k, v)]
        print(f"| {disk} | {label} | {len(chosen)} | " + " | ".join(cells) + " |")
print()
for note in notes:
    print(note)
