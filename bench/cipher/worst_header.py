#!/usr/bin/env python3
"""The worst a crafted file can make D spend: a header at the dearest key cost D accepts
(the highest C writes, src/base/sealed/key_costs.h), with a last chunk that cannot open, so that
D derives the key and then refuses the file (status 3). For each case it prints D's wall
time and its peak resident memory.

Run by hand: python3 bench/cipher/worst_header.py [build folder] (default build)."""
import os
import resource
import struct
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
d = os.path.join(build, "libexec", "kelu", "D")
if not os.access(d, os.X_OK):
    sys.exit(f"D not built in {build}")

GIB = 1 << 30
PASSES = 10


def crafted(version, passes, memory, lanes):
    head = b"KELUSEAL" + bytes([version]) + struct.pack("<I", passes) + struct.pack("<Q", memory)
    if version >= 2:
        # The lanes (version 3: and code page 437), salt, secretstream header, then an
        # empty last chunk (17 bytes).
        code_page = struct.pack("<H", 437) if version == 3 else b""
        return head + bytes([lanes]) + code_page + os.urandom(16 + 24) + os.urandom(17)
    # Version 1: salt, nonce, then the 16-byte tag of an empty text.
    return head + os.urandom(16 + 24) + os.urandom(16)


def run(path):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    done = subprocess.run([d, "-", path, path + ".out"], input=b"x", stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    # ru_maxrss of the children is the largest of any of them: each case runs in its own
    # process below, so it is this D's.
    return done.returncode, wall, after.ru_maxrss, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime


cases = [
    ("version 3, 4 lanes", 3, 4),
    ("version 2, 1 lane", 2, 1),
    ("version 2, 4 lanes", 2, 4),
    ("version 2, 64 lanes", 2, 64),
    ("version 1 (1 lane)", 1, 1),
]
if len(sys.argv) > 2 and sys.argv[2] == "--one":
    # The child run of one case, so that ru_maxrss is its own.
    _, _, _, version, lanes = sys.argv
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "crafted.dir")
        with open(path, "wb") as f:
            f.write(crafted(int(version), PASSES, GIB, int(lanes)))
        status, wall, rss, cpu = run(path)
        print(f"{status} {wall:.2f} {rss} {cpu:.2f}")
    sys.exit(0)

print(f"D: {d}; {os.cpu_count()} cores; {PASSES} passes over 1 GiB")
for what, version, lanes in cases:
    out = subprocess.run([sys.executable, __file__, build, "--one", str(version), str(lanes)],
                         capture_output=True, text=True, check=True).stdout.split()
    status, wall, rss, cpu = int(out[0]), float(out[1]), int(out[2]), float(out[3])
    print(f"{what:22} status {status}  wall {wall:6.2f} s  cpu {cpu:6.2f} s  peak memory {rss / 1024:7.0f} MiB")
