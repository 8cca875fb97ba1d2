#!/usr/bin/env python3
"""Runs age with its arguments on a pseudo-terminal, answers every passphrase prompt with
the passphrase given in AGE_BENCH_PASSPHRASE, and prints the wall time in milliseconds.
age reads a passphrase only from a terminal, so a pipe will not do."""
import os
import pty
import sys
import time

passphrase = os.environ["AGE_BENCH_PASSPHRASE"].encode() + b"\n"
start = time.perf_counter()
pid, fd = pty.fork()
if pid == 0:
    os.execvp("age", ["age"] + sys.argv[1:])
seen = b""
while True:
    try:
        chunk = os.read(fd, 1024)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
    # One answer per prompt: "Enter passphrase...:" and "Confirm passphrase:".
    while b"passphrase" in seen and b":" in seen.split(b"passphrase", 1)[1]:
        seen = seen.split(b"passphrase", 1)[1].split(b":", 1)[1]
        os.write(fd, passphrase)
_, status = os.waitpid(pid, 0)
elapsed = (time.perf_counter() - start) * 1000
if os.waitstatus_to_exitcode(status) != 0:
    sys.exit("age failed")
print(f"{elapsed:.0f}")
