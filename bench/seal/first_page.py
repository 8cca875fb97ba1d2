#!/usr/bin/env python3
"""Opens a sealed document in kelu on an 80 x 25 pseudo-terminal and prints, in
milliseconds, the time from the Enter after the password to the first page's prompt
("Pressione ENTER") on the terminal (D's key derivation and deciphering, and the page
drawn), then, once the pages are turned to the choice, the time from "R" to the main
screen. Usage: first_page.py KELU CIPHER_DIR DOCUMENT PASSWORD, run in the document's
folder; DOCUMENT is the name without .dir."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kelu_pty import KeluOnPty  # noqa: E402

kelu_path, cipher_dir, document, password = sys.argv[1:5]
kelu = KeluOnPty(kelu_path, KELU_CIPHER_DIR=cipher_dir)

kelu.ask_to_open(document)
kelu.write(password.encode())
time.sleep(0.2)
start = time.perf_counter()
kelu.write(b"\r")
kelu.wait_for("Pressione ENTER")
elapsed = (time.perf_counter() - start) * 1000
# The pages turned until the choice, then "R" back to the main screen.
while b"Retornar" not in kelu.seen:
    kelu.write(b"\r")
    time.sleep(0.05)
    kelu.read_some(0.5)
time.sleep(0.5)
kelu.seen = b""
start = time.perf_counter()
kelu.write(b"R")
kelu.wait_for("Sem T")
returned = (time.perf_counter() - start) * 1000
kelu.end()
print(f"{elapsed:.0f} {returned:.0f}")
