#!/bin/sh
# Times one seal and one unseal of a 479-line document (about 125 KB) with C and D at
# their default cost, with age in passphrase mode and with gpg --symmetric, in one run;
# given a second build folder (an earlier C and D), with those too.
# Run by hand: sh bench/seal/run.sh [build folder [earlier build folder]]   (default: build)
# Installs age and gnupg with apt-get when they are missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
C="$build/libexec/kelu/C"
D="$build/libexec/kelu/D"
[ -x "$C" ] && [ -x "$D" ] || { echo "C and D not built in $build" >&2; exit 1; }
earlier=""
if [ $# -ge 2 ]; then
  earlier=$(cd "$2" && pwd)
  [ -x "$earlier/libexec/kelu/C" ] && [ -x "$earlier/libexec/kelu/D" ] || { echo "C and D not built in $earlier" >&2; exit 1; }
fi
missing=""
command -v age >/dev/null || missing="$missing age"
command -v gpg >/dev/null || missing="$missing gnupg"
[ -z "$missing" ] || { apt-get update -qq && apt-get install -y -qq $missing >/dev/null; }

work=$(mktemp -d)
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
trap 'gpgconf --kill gpg-agent 2>/dev/null; rm -rf "$work"' EXIT
unset KELU_KDF_OPSLIMIT KELU_KDF_MEMLIMIT KELU_KDF_LANES
cd "$work"
password="bench senha 010198"

python3 "$here/document.py"

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }

# kelu_run C D NAME: seals doc.txt into NAME.dir, opens it again; sets seal, open and kdf.
kelu_run() {
  t0=$(now); printf %s "$password" | "$1" - doc.txt "$3.dir"; t1=$(now)
  printf %s "$password" | "$2" - "$3.dir" "$3.out"; t2=$(now)
  cmp -s doc.txt "$3.out" || { echo "$3: C/D round trip differs" >&2; exit 1; }
  seal=$(ms "$t0" "$t1"); open=$(ms "$t1" "$t2")
  kdf=$(python3 "$here/header.py" "$3.dir")
}
# One untimed seal first: on a virtual machine the first touch of memory left unused for
# a while costs the kernel far more than later ones.
printf %s "$password" | "$C" - doc.txt warmup.dir
kelu_run "$C" "$D" doc
kelu_seal=$seal; kelu_open=$open; kelu_kdf=$kdf
if [ -n "$earlier" ]; then
  kelu_run "$earlier/libexec/kelu/C" "$earlier/libexec/kelu/D" earlier
  earlier_seal=$seal; earlier_open=$open; earlier_kdf=$kdf
fi

export AGE_BENCH_PASSPHRASE="$password"
age_seal=$(python3 "$here/age_pty.py" -p -o doc.age doc.txt)
age_open=$(python3 "$here/age_pty.py" -d -o doc.age.out doc.age)
cmp -s doc.txt doc.age.out || { echo "age round trip differs" >&2; exit 1; }
age_kdf="scrypt, N = 2^$(grep -a -m1 '^-> scrypt' doc.age | awk '{print $4}'), r = 8, p = 1: 1 fill + 1 read of 256 MiB"

# The agent starts and calibrates its S2K count once; that is not part of a seal.
printf %s "$password" | gpg --batch --quiet --pinentry-mode loopback --passphrase-fd 0 \
  --symmetric -o warmup.gpg doc.txt
gpg_flags="--batch --quiet --pinentry-mode loopback --passphrase-fd 0 --no-symkey-cache"
t0=$(now); printf %s "$password" | gpg $gpg_flags --symmetric -o doc.gpg doc.txt; t1=$(now)
printf %s "$password" | gpg $gpg_flags --decrypt -o doc.gpg.out doc.gpg 2>/dev/null; t2=$(now)
cmp -s doc.txt doc.gpg.out || { echo "gpg round trip differs" >&2; exit 1; }
gpg_seal=$(ms "$t0" "$t1"); gpg_open=$(ms "$t1" "$t2")
gpg_kdf=$(printf %s "$password" | gpg $gpg_flags --list-packets doc.gpg 2>/dev/null | awk '
  { gsub(",", "") }
  /symkey enc packet/ { for (i = 1; i <= NF; i++) if ($i == "hash") hash = $(i + 1) }
  /count/ { for (i = 1; i <= NF; i++) if ($i == "count") count = $(i + 1) }
  END { name["2"] = "SHA-1"; name["8"] = "SHA-256"; name["10"] = "SHA-512"
        printf "iterated+salted S2K, %s, %s bytes hashed", name[hash] ? name[hash] : "hash " hash, count }')

echo "document: $(wc -c < doc.txt) bytes, 479 lines of 255 characters"
printf '%-9s %-72s seal %6s ms  unseal %6s ms\n' \
  "C/D" "$kelu_kdf" "$kelu_seal" "$kelu_open" \
  "age" "$age_kdf" "$age_seal" "$age_open" \
  "gpg" "$gpg_kdf" "$gpg_seal" "$gpg_open"
[ -z "$earlier" ] || printf '%-9s %-72s seal %6s ms  unseal %6s ms\n' "C/D before" "$earlier_kdf" "$earlier_seal" "$earlier_open"
ratios() {
  awk -v n="$1" -v ks="$2" -v ko="$3" -v as="$age_seal" -v ao="$age_open" -v gs="$gpg_seal" -v go="$gpg_open" 'BEGIN {
    printf "%s : age   seal %.2f  unseal %.2f\n", n, ks / as, ko / ao
    printf "%s : gpg   seal %.2f  unseal %.2f\n", n, ks / gs, ko / go }'
}
ratios "C/D" "$kelu_seal" "$kelu_open"
[ -z "$earlier" ] || ratios "C/D before" "$earlier_seal" "$earlier_open"
