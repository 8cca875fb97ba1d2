#!/usr/bin/env python3
"""Opens a document in kelu on an 80 x 25 pseudo-terminal, turns its pages to the
choice, returns with "R" (which seals a document found plain) and prints kelu's peak
resident memory (VmHWM, KiB) at the choice and back on the main screen. Usage:
kelu_rss.py KELU DOCUMENT PASSWORD, run in the document's folder; DOCUMENT is the name
without .dir. The password is typed a second time when kelu asks for it (a document
found plain)."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kelu_pty import KeluOnPty  # noqa: E402

kelu_path, document, password = sys.argv[1:4]
kelu = KeluOnPty(kelu_path)


def peak_kib():
    with open(f"/proc/{kelu.pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


kelu.ask_to_open(document)
kelu.write(password.encode() + b"\r")
# A document found plain asks for the password again; a sealed one shows its first page.
end = time.monotonic() + 300
while b"Confirme a senha" not in kelu.seen and b"Pressione ENTER" not in kelu.seen:
    if time.monotonic() > end:
        sys.exit("kelu showed neither the confirmation nor a page")
    kelu.read_some()
if b"Confirme a senha" in kelu.seen:
    time.sleep(0.2)
    kelu.write(password.encode() + b"\r")
while b"Retornar" not in kelu.seen:
    if b"Pressione ENTER" in kelu.seen:
        kelu.seen = kelu.seen.split(b"Pressione ENTER", 1)[1]
        kelu.write(b"\r")
    kelu.read_some()
at_choice = peak_kib()
kelu.write(b"R")
kelu.wait_for("Sem T", timeout=300)
after_return = peak_kib()
print(f"{document}: peak RSS at the choice {at_choice} KiB, after the return {after_return} KiB")
kelu.end()
