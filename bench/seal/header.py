#!/usr/bin/env python3
# Prints the key derivation and code page that a sealed file's header records. Versions 2
# and 3 hold the lanes at offset 21, version 3 the code page at 22 (two bytes); version 1
# has one lane and code page 437.
import struct
import sys

with open(sys.argv[1], "rb") as f:
    h = f.read(24)
version = h[8]
passes = struct.unpack("<I", h[9:13])[0]
mib = struct.unpack("<Q", h[13:21])[0] >> 20
lanes = h[21] if version >= 2 else 1
code_page = struct.unpack("<H", h[22:24])[0] if version >= 3 else 437
print("version %d: Argon2id, %d passes x %d MiB, %d lane%s, code page %d"
      % (version, passes, mib, lanes, "s" if lanes > 1 else "", code_page))
