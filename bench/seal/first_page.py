#!/usr/bin/env python3
"""Opens a sealed document in kelu on an 80 x 25 pseudo-terminal and prints, in
milliseconds, the time from the Enter after the password to the first page's prompt
("Pressione ENTER") on the terminal (D's key derivation and deciphering, and the page
drawn), then, once the pages are turned to the choice, the time from "R" to the main
screen. Usage: first_page.py KELU CIPHER_DIR DOCUMENT PASSWORD, run in the document's
folder; DOCUMENT is the name without .dir."""
import fcntl
import os
import pty
import signal
import struct
import sys
import termios
import time

kelu, cipher_dir, document, password = sys.argv[1:5]
env = dict(os.environ, TERM="xterm-256color", KELU_CIPHER_DIR=cipher_dir)
for name in ("KELU_KDF_OPSLIMIT", "KELU_KDF_MEMLIMIT", "KELU_KDF_LANES"):
    env.pop(name, None)
pid, fd = pty.fork()
if pid == 0:
    os.execve(kelu, [kelu], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
os.kill(pid, signal.SIGWINCH)

seen = b""


def wait_for(text, timeout=20.0):
    global seen
    end = time.monotonic() + timeout
    while text.encode() not in seen:
        if time.monotonic() > end:
            sys.exit(f"kelu did not show {text!r}")
        try:
            seen += os.read(fd, 65536)
        except OSError:
            sys.exit("kelu ended")
    seen = seen.split(text.encode(), 1)[1]


wait_for("Sem T")
os.write(fd, b"A")
wait_for("Nome do arquivo")
os.write(fd, document.encode() + b"\r")
wait_for("Digite a senha")
time.sleep(0.2)
os.write(fd, password.encode())
time.sleep(0.2)
start = time.perf_counter()
os.write(fd, b"\r")
wait_for("Pressione ENTER")
elapsed = (time.perf_counter() - start) * 1000
# The pages turned until the choice, then "R" back to the main screen.
while b"Retornar" not in seen:
    os.write(fd, b"\r")
    time.sleep(0.05)
    try:
        seen += os.read(fd, 65536)
    except OSError:
        sys.exit("kelu ended")
time.sleep(0.5)
seen = b""
start = time.perf_counter()
os.write(fd, b"R")
wait_for("Sem T")
returned = (time.perf_counter() - start) * 1000
os.kill(pid, signal.SIGTERM)
os.waitpid(pid, 0)
print(f"{elapsed:.0f} {returned:.0f}")
