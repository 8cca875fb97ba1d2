#!/bin/sh
# kelu's peak resident memory opening a 1 GB plain file of short lines, against a plain
# and a sealed document of 479 lines. Usage: sh bench/memory/run.sh [build folder]
# (default build-bench, a release build). Installs the build into a fresh stage and runs
# the installed kelu at the default key cost in a fresh folder. Needs about 2 GB of disk
# for the stage (the big file and its seal).
set -eu
build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kelu-rss.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$top/$build" --prefix "$work/stage" > /dev/null
unset KELU_KDF_OPSLIMIT KELU_KDF_MEMLIMIT KELU_KDF_LANES KELU_CIPHER_DIR
# The installed C and D, found beside the installed kelu.
mkdir "$work/docs"
cd "$work/docs"
python3 - <<'PY'
line = b'"uma linha curta"\r\n'
block = line * 65536
with open("big.dir", "wb") as out:
    while out.tell() < 1 << 30:
        out.write(block)
with open("p479.dir", "wb") as out:
    out.write(line * 479)
PY
cp p479.dir s479.plain
printf 'senha\n' | "$work/stage/libexec/kelu/C" --password-stdin s479.plain s479.dir > /dev/null 2>&1 ||
    { echo "C did not seal the 479 lines" >&2; exit 1; }
rm s479.plain
ls -l big.dir p479.dir s479.dir
for document in s479 p479 big; do
    python3 "$here/kelu_rss.py" "$work/stage/bin/kelu" "$document" senha
done
# The big file was sealed whole on the return: D gives back every byte.
printf 'senha\n' | "$work/stage/libexec/kelu/D" --password-stdin big.dir big.out > /dev/null 2>&1
python3 - <<'PY'
line = b'"uma linha curta"\r\n'
block = line * 65536
with open("big.out", "rb") as got:
    size = 0
    while True:
        part = got.read(len(block))
        if not part:
            break
        assert part == block[: len(part)], "the seal differs"
        size += len(part)
print(f"big.dir sealed and given back whole: {size} bytes")
PY
