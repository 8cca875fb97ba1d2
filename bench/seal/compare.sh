#!/bin/sh
# C and D of this build beside those of an earlier one, in one run: the seal of a 479-line
# document (wall time, kernel time and page faults of C, after one untimed seal), its
# unseal, the time from the password's Enter to the drawn first page in kelu, and the
# peak memory of C and D on a 100 MB plain file. Each at the default cost of its build.
# Run by hand: sh bench/seal/compare.sh NEW_BUILD OLD_BUILD
# where OLD_BUILD is, for instance, the main commit before version 2 of the sealed form:
#   git archive COMMIT | tar -x -C /tmp/kelu-old && cmake -S /tmp/kelu-old -B /tmp/kelu-old/build \
#     && cmake --build /tmp/kelu-old/build -j8
set -eu
here=$(cd "$(dirname "$0")" && pwd)
new=$(cd "$1" && pwd)
old=$(cd "$2" && pwd)
for build in "$new" "$old"; do
  [ -x "$build/libexec/kelu/C" ] && [ -x "$build/libexec/kelu/D" ] && [ -x "$build/bin/kelu" ] ||
    { echo "C, D or kelu not built in $build" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset KELU_KDF_OPSLIMIT KELU_KDF_MEMLIMIT KELU_KDF_LANES
cd "$work"
password="bench 010198"

python3 "$here/document.py"

# timed NAME COMMAND...: runs it with the password on standard input and keeps
# "wall_s kernel_s minor_faults peak_rss_kib" in NAME.
timed() {
  name=$1
  shift
  printf %s "$password" | /usr/bin/time -o "$name" -f "%e %S %R %M" "$@"
}
field() { awk -v k="$2" '{print $k}' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The small document first: a freshly written 100 MB file in the page cache makes the
# kernel's next large allocations slower (it reclaims and compacts for them).
for side in new old; do
  eval build=\$$side
  # One untimed seal first: on a virtual machine the first touch of memory left unused
  # for a while costs the kernel far more than later ones (up to 0.8 s for 512 MiB here).
  timed warmup "$build/libexec/kelu/C" - doc.txt warmup.dir
  timed "$side.seal" "$build/libexec/kelu/C" - doc.txt "$side.dir"
  timed "$side.open" "$build/libexec/kelu/D" - "$side.dir" "$side.out"
  cmp -s doc.txt "$side.out" || { echo "$side: round trip differs" >&2; exit 1; }
  mkdir "$side.folder"
  cp "$side.dir" "$side.folder/doc.dir"
  (cd "$side.folder" && python3 "$here/first_page.py" "$build/bin/kelu" "$build/libexec/kelu" doc "$password") \
    >"$side.page"
done

python3 - <<'PY'
# 100 MB of lines of 255 characters, none the same as the one before.
with open("big.txt", "w", newline="") as big:
    n = 0
    while big.tell() < 100_000_000:
        big.write('"' + "".join(chr(33 + (n * 13 + i * 7) % 94) for i in range(255)).replace('"', "'") + '"\r\n')
        n += 1
PY
for side in new old; do
  eval build=\$$side
  timed "$side.bigseal" "$build/libexec/kelu/C" - big.txt "$side.big.dir"
  timed "$side.bigopen" "$build/libexec/kelu/D" - "$side.big.dir" "$side.big.out"
  cmp -s big.txt "$side.big.out" || { echo "$side: 100 MB round trip differs" >&2; exit 1; }
  rm -f "$side.big.dir" "$side.big.out"
done
kdf() { python3 "$here/header.py" "$1"; }
echo "new: $(kdf new.dir)"
echo "old: $(kdf old.dir)"
echo "| figure | new | old | new / old |"
echo "|---|---|---|---|"
row() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }
row "C, 479 lines: wall s" "$(field new.seal 1)" "$(field old.seal 1)"
row "C, 479 lines: kernel s" "$(field new.seal 2)" "$(field old.seal 2)"
row "C, 479 lines: page faults" "$(field new.seal 3)" "$(field old.seal 3)"
row "D, 479 lines: wall s" "$(field new.open 1)" "$(field old.open 1)"
row "Enter to the drawn first page: ms" "$(field new.page 1)" "$(field old.page 1)"
row "R after a view to the main screen: ms" "$(field new.page 2)" "$(field old.page 2)"
row "C, 100 MB: peak RSS MiB" "$(($(field new.bigseal 4) / 1024))" "$(($(field old.bigseal 4) / 1024))"
row "D, 100 MB: peak RSS MiB" "$(($(field new.bigopen 4) / 1024))" "$(($(field old.bigopen 4) / 1024))"
row "C, 100 MB: wall s" "$(field new.bigseal 1)" "$(field old.bigseal 1)"
row "D, 100 MB: wall s" "$(field new.bigopen 1)" "$(field old.bigopen 1)"
