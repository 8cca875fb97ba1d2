#!/bin/sh
# Enter to the echo of the next key, kelu's line entry against vim's insert mode, on the
# local disk and on a disk whose syncs take SYNC_MS (default 20) milliseconds: a FUSE
# passthrough (slow_sync_fs.c, built here against libfuse3) that sleeps in every fsync and
# fdatasync. Each program types the same lines through enter.py in a folder on each disk;
# prints the summary and leaves each run's lines in OUT (default: a fresh folder, named),
# then times the parts of the work a journal block adds, each alone (block_costs.c).
# Run by hand as root: sh bench/journal/enter.sh [build folder [LINES]]
# (default build-installed, 61 lines).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$top/build-installed}" && pwd)
lines=${2:-61}
work=$(mktemp -d)
fs_pid=
finish() {
    if [ -n "$fs_pid" ]; then
        fusermount3 -u "$work/slow" 2>/dev/null || umount "$work/slow" 2>/dev/null || true
        kill "$fs_pid" 2>/dev/null || true
        wait "$fs_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

need() { dpkg -s "$1" >/dev/null 2>&1 || missing="$missing $1"; }
missing=
need vim; need fuse3; need libfuse3-dev; need libkeyutils-dev; need pkg-config; need gcc
if [ -n "$missing" ]; then
    apt-get update -qq && apt-get install -y -qq $missing >/dev/null
fi

cmake --install "$build" --prefix "$work/stage" >/dev/null
kelu="$work/stage/bin/kelu"
[ -x "$kelu" ] || { echo "kelu is not built in $build" >&2; exit 1; }
unset KELU_KDF_OPSLIMIT KELU_KDF_MEMLIMIT KELU_KDF_LANES

gcc -O2 -Wall -Wextra -Werror -o "$work/slow_sync_fs" "$here/slow_sync_fs.c" $(pkg-config --cflags --libs fuse3)
mkdir "$work/local" "$work/backing" "$work/slow"
SYNC_MS=${SYNC_MS:-20} "$work/slow_sync_fs" "$work/backing" "$work/slow" -f &
fs_pid=$!
i=0
until mountpoint -q "$work/slow"; do
    i=$((i + 1)); [ $i -le 50 ] || { echo "the slow disk did not mount" >&2; exit 1; }
    sleep 0.1
done

out=${OUT:-$(mktemp -d /tmp/kelu-enter.XXXXXX)}
echo "nproc $(nproc); local disk: $(df --output=source,fstype "$work/local" | tail -1);" \
    "slow disk: FUSE passthrough, ${SYNC_MS:-20} ms a sync"
printf 'vim settings: %s\n' "$(vim -u NONE -N -es -c 'redir => s | silent set uc? ut? sws? fs? dir? | redir END | put =s | %p | q!' 2>/dev/null |
    tr -s ' \n' ' ')"
for disk in local slow; do
    for program in kelu vim; do
        folder="$work/$disk/$program"
        mkdir "$folder"
        if [ $program = kelu ]; then path=$kelu; else path=$(command -v vim); fi
        seen_at=$folder
        [ $disk = local ] || seen_at="$work/backing/$program"
        python3 "$here/enter.py" $program "$path" "$folder" "$lines" "$seen_at" >"$out/$disk-$program.txt"
    done
done
python3 "$here/summary.py" "$out"
echo "each Enter: $out/{local,slow}-{kelu,vim}.txt"

# The parts of a block's work, each alone, on each disk.
gcc -O2 -Wall -Wextra -Werror -pthread -o "$work/block_costs" "$here/block_costs.c" -lkeyutils
for disk in local slow; do
    echo "block's parts, $disk disk:"
    "$work/block_costs" "$work/$disk"
done
