#!/usr/bin/env python3
"""Enter to the echo of the next key, in kelu's line entry or in vim's insert mode, on an
80 x 25 pseudo-terminal. Usage: enter.py kelu|vim PROGRAM FOLDER [LINES [SEEN_AT]], run
with FOLDER as the document folder (kelu's document and journal, or vim's file and swap
file); SEEN_AT, where the files' sizes are read, is the same folder as seen beneath a
passthrough file system (whose kernel may cache them; default FOLDER).

Types LINES lines (default 61) of 40 to 60 characters, each character once the previous
one's echo came; after a line, waits until the program has been quiet for 20 ms, then
writes Enter and at once the first key of the next line, and times from the Enter to that
key's first appearance in the output. The first keys are accented letters of code page
437 in turn, 32 of them, and the rest of each line is small ASCII words, so a program that
draws its text window again when it scrolls (at most 21 earlier lines) shows no earlier
line's first key that could pass for the echo. kelu puts a line in its 512-byte buffer at
its Enter, so each block it writes to the journal is written in a timed window: the
journal's size, read before the Enter and after the echo, tells which, and its size
before the seal tells how many blocks were written in all. For vim, a change
of its swap file's size or time in the window is noted.

Prints one line per timed Enter: "LINE MS BLOCK SWAP" (BLOCK and SWAP 0 or 1), then
"blocks BLOCKS_IN_WINDOWS BLOCKS_IN_ALL" for kelu."""
import fcntl
import glob
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

kind, program, folder = sys.argv[1:4]
lines_wanted = int(sys.argv[4]) if len(sys.argv) > 4 else 61
seen_at = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else os.path.abspath(folder)
block = 512
markers = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜáóúñÑ"
words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split()


def make_lines(count):
    """Lines of 40 to 60 characters: a marker and small words."""
    lines, w = [], 0
    for k in range(count):
        length = 40 + (k * 7) % 21
        text = markers[k % len(markers)]
        while len(text) < length:
            text += (" " if len(text) > 1 else "") + words[w % len(words)]
            w += 1
        lines.append(text[:length].rstrip())
    return lines


env = dict(os.environ, LC_ALL="C.UTF-8", TERM="xterm")
for name in ("KELU_KDF_OPSLIMIT", "KELU_KDF_MEMLIMIT", "KELU_KDF_LANES"):
    env.pop(name, None)
os.chdir(folder)
argv = [program] if kind == "kelu" else [program, "-u", "NONE", "-N", "bench.txt"]
pid, fd = pty.fork()
if pid == 0:
    os.execve(program, argv, env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
os.kill(pid, signal.SIGWINCH)

seen = b""


def read_some(timeout):
    global seen
    ready, _, _ = select.select([fd], [], [], timeout)
    if not ready:
        return False
    try:
        seen += os.read(fd, 65536)
    except OSError:
        sys.exit(f"{kind} ended")
    return True


def wait_for(text, timeout=20.0):
    global seen
    end = time.monotonic() + timeout
    while text.encode() not in seen:
        if not read_some(max(0.0, end - time.monotonic())):
            sys.exit(f"{kind} did not show {text!r}")
    seen = seen.split(text.encode(), 1)[1]


def quiet(ms):
    while read_some(ms / 1000):
        pass


def type_slowly(text):
    for char in text:
        os.write(fd, char.encode())
        if not read_some(5.0):
            sys.exit(f"{kind} did not echo {char!r}")


def size_of(pattern):
    found = glob.glob(os.path.join(seen_at, pattern))
    if not found:
        return (0, 0)
    st = os.stat(found[0])
    return (st.st_size, st.st_mtime_ns)


if kind == "kelu":
    wait_for("Sem T")
    quiet(200)
    os.write(fd, b"N")
    wait_for("Digite o nome")
    os.write(fd, b"bench\r")
    wait_for("Para terminar")
    # The 3-second hint: a key there would end it and be dropped.
    time.sleep(3.5)
    quiet(200)
    tracked = ".bench.dir.journal"
else:
    wait_for("~")
    quiet(300)
    os.write(fd, b"i")
    wait_for("INSERT")
    quiet(200)
    tracked = ".bench.txt.sw?"

lines = make_lines(lines_wanted)
type_slowly(lines[0])
written_before = size_of(tracked)
in_windows = 0
for number, text in enumerate(lines[1:], start=2):
    quiet(20)
    seen = b""
    key = text[0].encode()
    before = size_of(tracked)
    start = time.perf_counter()
    os.write(fd, b"\r")
    os.write(fd, key)
    while key not in seen:
        if not read_some(10.0):
            sys.exit(f"{kind} did not echo {text[0]!r} after line {number - 1}")
    elapsed = (time.perf_counter() - start) * 1000
    after = size_of(tracked)
    if kind == "kelu":
        grew = int(after[0] > before[0])
        in_windows += grew
        print(f"{number} {elapsed:.3f} {grew} 0")
    else:
        grew = int(after != before)
        print(f"{number} {elapsed:.3f} 0 {grew}")
    type_slowly(text[1:])
quiet(50)

if kind == "kelu":
    chunks = (size_of(tracked)[0] - written_before[0]) // (4 + block + 17)
    print(f"blocks {in_windows} {chunks}")
    os.write(fd, b"\r*PH*\r")
    wait_for("Digite a senha")
    os.write(fd, b"senha\r")
    wait_for("Confirme a senha")
    os.write(fd, b"senha\r")
    wait_for("Pressione qualquer tecla", 60)
    quiet(200)
    os.write(fd, b" ")
    wait_for("Sem T")
    quiet(200)
    os.write(fd, b"\x03")
    wait_for("Hit any key")
else:
    os.write(fd, b"\x1b:q!\r")
end = time.monotonic() + 10
while time.monotonic() < end:
    done, _ = os.waitpid(pid, os.WNOHANG)
    if done:
        break
    try:
        read_some(0.3)
        if kind == "kelu":
            os.write(fd, b"\r")
    except (SystemExit, OSError):
        pass
else:
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    sys.exit(f"{kind} did not end: {seen[-300:]!r}")
if kind == "kelu" and not os.path.exists("bench.dir"):
    sys.exit("kelu left no bench.dir")
