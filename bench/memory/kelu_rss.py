#!/usr/bin/env python3
"""Opens a document in kelu on an 80 x 25 pseudo-terminal, turns its pages to the
choice, returns with "R" (which seals a document found plain) and prints kelu's peak
resident memory (VmHWM, KiB) at the choice and back on the main screen. Usage:
kelu_rss.py KELU DOCUMENT PASSWORD, run in the document's folder; DOCUMENT is the name
without .dir. The password is typed a second time when kelu asks for it (a document
found plain)."""
import fcntl
import os
import pty
import signal
import struct
import sys
import termios
import time

kelu, document, password = sys.argv[1:4]
env = dict(os.environ, TERM="xterm-256color")
for name in ("KELU_KDF_OPSLIMIT", "KELU_KDF_MEMLIMIT", "KELU_KDF_LANES", "KELU_CIPHER_DIR"):
    env.pop(name, None)
pid, fd = pty.fork()
if pid == 0:
    os.execve(kelu, [kelu], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
os.kill(pid, signal.SIGWINCH)

seen = b""


def read_some(timeout):
    global seen
    import select
    ready, _, _ = select.select([fd], [], [], timeout)
    if ready:
        try:
            seen += os.read(fd, 65536)
        except OSError:
            sys.exit("kelu ended")


def wait_for(text, timeout=300.0):
    global seen
    end = time.monotonic() + timeout
    while text.encode() not in seen:
        if time.monotonic() > end:
            sys.exit(f"kelu did not show {text!r}")
        read_some(0.5)
    seen = seen.split(text.encode(), 1)[1]


def peak_kib():
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


wait_for("Sem T")
os.write(fd, b"A")
wait_for("Nome do arquivo")
os.write(fd, document.encode() + b"\r")
wait_for("Digite a senha")
time.sleep(0.2)
os.write(fd, password.encode() + b"\r")
# A document found plain asks for the password again; a sealed one shows its first page.
end = time.monotonic() + 300
while b"Confirme a senha" not in seen and b"Pressione ENTER" not in seen:
    if time.monotonic() > end:
        sys.exit("kelu showed neither the confirmation nor a page")
    read_some(0.5)
if b"Confirme a senha" in seen:
    time.sleep(0.2)
    os.write(fd, password.encode() + b"\r")
while b"Retornar" not in seen:
    if b"Pressione ENTER" in seen:
        seen = seen.split(b"Pressione ENTER", 1)[1]
        os.write(fd, b"\r")
    read_some(0.5)
at_choice = peak_kib()
os.write(fd, b"R")
wait_for("Sem T")
after_return = peak_kib()
print(f"{document}: peak RSS at the choice {at_choice} KiB, after the return {after_return} KiB")
os.write(fd, b"S")
time.sleep(0.5)
os.kill(pid, signal.SIGTERM)
os.waitpid(pid, 0)
