#!/bin/sh
# Peak memory (maximum resident set, by /usr/bin/time) of C and of D in the filter form
# kelu runs it in, at 1 KB, 1 MB, 100 MB and 1 GB, for each outcome of D, beside age with
# a passphrase; and the wall time of D and of age -d at each size. At the default key
# cost of the build, so run it on one configured with -DKELU_FAULT_HOOKS=OFF, which takes
# no other: sh bench/cipher/memory.sh [BUILD] (default build-installed). age and time are
# installed with apt-get when missing. One run of each.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-installed}" && pwd)
C=$build/libexec/kelu/C
D=$build/libexec/kelu/D
for package in age time; do
  command -v "$package" >/dev/null 2>&1 || [ -x /usr/bin/$package ] || apt-get install -y "$package" >/dev/null
done
work=$(mktemp -d /var/tmp/kelu-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT
unset KELU_KDF_OPSLIMIT KELU_KDF_MEMLIMIT KELU_KDF_LANES
cd "$work"
printf %s "bench 010198" >password
printf %s "not the one" >wrong
export AGE_BENCH_PASSPHRASE="bench 010198"

# peak FILE COMMAND...: the peak memory in MiB and the wall time in seconds, "MiB s", in FILE.
peak() {
  out=$1
  shift
  /usr/bin/time -o "$out.time" -f "%M %e" "$@" || true
  # The last line: time puts "Command exited with non-zero status N" before it.
  tail -n 1 "$out.time" | awk '{ printf "%.0f %.2f\n", $1 / 1024, $2 }' >"$out"
}
mib() { awk '{ print $1 }' "$1"; }
secs() { awk '{ print $2 }' "$1"; }

# Lines of 72 characters, each unlike the one before, to the size asked.
python3 - <<'PY'
block = bytearray()
n = 0
while len(block) < 1 << 20:
    block += ("".join(chr(33 + (n * 13 + i * 7) % 94) for i in range(70)) + "\r\n").encode()
    n += 1
for name, size in (("1KB", 1000), ("1MB", 10**6), ("100MB", 10**8), ("1GB", 10**9)):
    with open(name + ".txt", "wb") as f:
        left = size
        while left > 0:
            f.write(block[: min(left, len(block))])
            left -= min(left, len(block))
PY

echo "| input | C | D opened | D wrong password | D wrong password, from a pipe | D damaged at the end | D plain | age -p | age -d | D opened: s | age -d: s |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for size in 1KB 1MB 100MB 1GB; do
  peak c "$C" --password-fd 3 3<password <$size.txt >$size.dir
  "$D" --password-fd 3 3<password <$size.dir >$size.out
  cmp -s $size.txt $size.out || { echo "$size: the round trip differs" >&2; exit 1; }
  rm -f $size.out
  # Timed to /dev/null, as age -d is.
  peak d_open "$D" --password-fd 3 3<password <$size.dir >/dev/null
  peak d_wrong "$D" --password-fd 3 3<wrong <$size.dir >/dev/null
  peak d_pipe sh -c "cat $size.dir | '$D' --password-fd 3 3<wrong >/dev/null"
  cp $size.dir damaged.dir
  python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(-1, 2); b = f.read(1); f.seek(-1, 2); f.write(bytes([b[0] ^ 1]))' damaged.dir
  peak d_damaged "$D" --password-fd 3 3<password <damaged.dir >/dev/null
  rm -f damaged.dir
  peak d_plain "$D" --password-fd 3 3<password <$size.txt >/dev/null
  peak age_seal python3 "$here/../seal/age_pty.py" -p -o $size.age $size.txt >/dev/null
  peak age_open python3 "$here/../seal/age_pty.py" -d -o /dev/null $size.age >/dev/null
  rm -f $size.age $size.dir
  echo "| $size | $(mib c) MiB | $(mib d_open) MiB | $(mib d_wrong) MiB | $(mib d_pipe) MiB | $(mib d_damaged) MiB | $(mib d_plain) MiB | $(mib age_seal) MiB | $(mib age_open) MiB | $(secs d_open) | $(secs age_open) |"
done
