"""kelu on an 80 x 25 pseudo-terminal, for the benchmarks that drive it: the program
started with TERM=xterm-256color and without the test builds' key-cost settings, what it
writes gathered in `seen`, and a wait for a text."""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time


class KeluOnPty:
    def __init__(self, kelu, **settings):
        env = dict(os.environ, TERM="xterm-256color", **settings)
        for name in ("KELU_KDF_OPSLIMIT", "KELU_KDF_MEMLIMIT", "KELU_KDF_LANES"):
            env.pop(name, None)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(kelu, [kelu], env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.kill(self.pid, signal.SIGWINCH)
        self.seen = b""

    def write(self, data):
        os.write(self.fd, data)

    # Adds what kelu writes within the timeout to seen.
    def read_some(self, timeout=0.5):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if ready:
            try:
                self.seen += os.read(self.fd, 65536)
            except OSError:
                sys.exit("kelu ended")

    # Waits until the text shows, and keeps in seen only what came after it.
    def wait_for(self, text, timeout=20.0):
        end = time.monotonic() + timeout
        while text.encode() not in self.seen:
            if time.monotonic() > end:
                sys.exit(f"kelu did not show {text!r}")
            self.read_some(0.5)
        self.seen = self.seen.split(text.encode(), 1)[1]

    # From the main screen, A and the document's name, up to the password's prompt.
    def ask_to_open(self, document):
        self.wait_for("Sem T")
        self.write(b"A")
        self.wait_for("Nome do arquivo")
        self.write(document.encode() + b"\r")
        self.wait_for("Digite a senha")
        time.sleep(0.2)

    def end(self):
        os.kill(self.pid, signal.SIGTERM)
        os.waitpid(self.pid, 0)
