# Sourced by the terminal benchmarks. Installs KELU from the build folder $1 (default:
# build) into a fresh stage, as a user would have it, and builds the two bench tools:
# pty_bench (runs a program on an 80 x 25 pseudo-terminal with libvterm as its terminal)
# and plain_draw (a plain ncursesw program that draws given cells).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/stage" >/dev/null
kelu="$work/stage/bin/kelu"
[ -x "$kelu" ] || { echo "kelu is not built in $build" >&2; exit 1; }
c++ -std=c++20 -O2 -Wall -Wextra "$here/pty_bench.cpp" -o "$work/pty_bench" $(pkg-config --cflags --libs vterm) -lutil
c++ -std=c++20 -O2 -Wall -Wextra "$here/plain_draw.cpp" -o "$work/plain_draw" $(pkg-config --cflags --libs ncursesw)
pty_bench="$work/pty_bench"
plain_draw="$work/plain_draw"
# The program's document folder.
mkdir "$work/documents"
cd "$work/documents"
command -v vim >/dev/null || { apt-get update -qq && apt-get install -y -qq vim >/dev/null; }
