#!/usr/bin/env python3
"""kelu --find over 64 documents of 479 lines under one password, at the default key
cost, beside the same 64 opened one at a time by D in a loop. Usage:
    find_bench.py BUILD_FOLDER [DOCUMENTS]
BUILD_FOLDER holds bin/kelu, libexec/kelu/C and libexec/kelu/D (a build with
-DKELU_FAULT_HOOKS=OFF). Prints the figures of bench/README.md."""
import concurrent.futures
import fcntl
import os
import pty
import resource
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

build = os.path.abspath(sys.argv[1])
count = int(sys.argv[2]) if len(sys.argv) > 2 else 64
kelu, c, d = build + "/bin/kelu", build + "/libexec/kelu/C", build + "/libexec/kelu/D"
password = b"duas palavras"
env = {k: v for k, v in os.environ.items() if not k.startswith("KELU_")}
env["TERM"] = "xterm"


def filter_run(command, data, out=subprocess.PIPE):
    r, w = os.pipe()
    os.write(w, password)
    os.close(w)
    run = subprocess.run([command, "--password-fd", str(r)], input=data, stdout=out, pass_fds=(r,), env=env)
    os.close(r)
    return run


def document(k):
    lines = [f'"linha {n} do documento {k:02d}, um texto qualquer de um dia qualquer"' for n in range(1, 480)]
    if k == 40:
        lines[477] = '"a m\x84e de alguem"'  # 860's ã under 437 is ä: folds alike
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                if int(fields[1]) == pid:
                    found.append(int(entry))
            except OSError:
                pass
    return found


folder = tempfile.mkdtemp(prefix="kelu-find-bench.")
os.chdir(folder)
cores = len(os.sched_getaffinity(0))
start = time.perf_counter()
with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, cores // 4)) as pool:
    runs = list(pool.map(lambda k: filter_run(c, document(k)), range(count)))
assert all(run.returncode == 0 for run in runs)
sealed = [run.stdout for run in runs]
for k, data in enumerate(sealed):
    with open(f"{k:02d}.dir", "wb") as f:
        f.write(data)
print(f"sealed {count} documents in {time.perf_counter() - start:.1f} s")

# The loop a user would write by hand: D on each in turn, the text to /dev/null.
before = resource.getrusage(resource.RUSAGE_CHILDREN)
start = time.perf_counter()
for k in range(count):
    with open(f"{k:02d}.dir", "rb") as f:
        assert filter_run(d, f.read(), subprocess.DEVNULL).returncode == 0
loop_wall = time.perf_counter() - start
after = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
limit = cpu / cores

# The search on a pseudo-terminal of 80 x 25.
pid, fd = pty.fork()
if pid == 0:
    os.execve(kelu, [kelu, "--find"], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
seen = b""


def read_until(text, sample=None):
    global seen
    while text not in seen:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                seen += os.read(fd, 65536)
            except OSError:
                sys.exit("kelu ended early")
        if sample:
            sample()


read_until(b"Procurar:")
os.write(fd, b"mae\r")
read_until(b"Digite a senha:")
peak_at_once, peak_kib = 0, 0


def sample():
    global peak_at_once, peak_kib
    ds = children_of(pid)
    peak_at_once = max(peak_at_once, len(ds))
    peak_kib = max(peak_kib, rss_kib(pid) + sum(rss_kib(p) for p in ds))


os.write(fd, password + b"\r")
start = time.perf_counter()
read_until(b"documentos pesquisados", sample)
search_wall = time.perf_counter() - start
found = b"40.dir 478:" in seen
read_until(b"Pressione uma tecla")
os.write(fd, b"x")
_, status = os.waitpid(pid, 0)
shutil.rmtree(folder)

print(f"cores {cores}; D at once at most {peak_at_once}; peak memory (kelu and its D) {peak_kib / 1024:.0f} MiB")
print(f"processor time of the {count} derivations {cpu:.1f} s; machine's limit {limit:.2f} s")
print(f"kelu --find: {search_wall:.2f} s wall = {search_wall / limit:.2f} x the limit; "
      f"found line 478 of 40.dir: {found}; status {os.waitstatus_to_exitcode(status)}")
print(f"D one at a time in a loop: {loop_wall:.2f} s wall = {loop_wall / limit:.2f} x the limit, "
      f"{loop_wall / search_wall:.1f} x the search")
