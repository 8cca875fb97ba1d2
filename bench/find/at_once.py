#!/usr/bin/env python3
"""The measurement behind the rule for how many D a search runs at once: 64 documents
sealed at the default key cost, deciphered by D to /dev/null with N at a time for each N
given, the wall time of each N against the machine's limit (the processor time of the
64 derivations divided by the cores). Usage:
    at_once.py BUILD_FOLDER N...
"""
import concurrent.futures
import os
import resource
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1])
c, d = build + "/libexec/kelu/C", build + "/libexec/kelu/D"
env = {k: v for k, v in os.environ.items() if not k.startswith("KELU_")}
count = 64


def run(command, data, out=subprocess.PIPE):
    r, w = os.pipe()
    os.write(w, b"duas palavras")
    os.close(w)
    done = subprocess.run([command, "--password-fd", str(r)], input=data, stdout=out, pass_fds=(r,), env=env)
    os.close(r)
    return done


cores = len(os.sched_getaffinity(0))
with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    sealed = [r.stdout for r in pool.map(lambda k: run(c, b'"linha"\r\n' * 479), range(count))]
for n in [int(a) for a in sys.argv[2:]]:
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=n) as pool:
        assert all(r.returncode == 0 for r in pool.map(lambda s: run(d, s, subprocess.DEVNULL), sealed))
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
    print(f"{n:3d} at once ({4 * n / cores:.1f} lanes a core): {wall:6.2f} s wall, "
          f"processor {cpu:6.1f} s, {wall / (cpu / cores):.2f} x its own limit")
