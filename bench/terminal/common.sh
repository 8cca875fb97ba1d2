# Sourced by the terminal benchmarks. Installs KELU from the build folder $1 (default:
# build) into a fresh stage, as a user would have it, and takes the two bench tools from
# that build (bench/CMakeLists.txt): pty_bench (runs a program on an 80 x 25
# pseudo-terminal with libvterm as its terminal) and plain_draw (a plain ncursesw
# program that draws given cells).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/stage" >/dev/null
kelu="$work/stage/bin/kelu"
[ -x "$kelu" ] || { echo "kelu is not built in $build" >&2; exit 1; }
grep -q '^KELU_BENCH_TOOLS:BOOL=ON' "$build/CMakeCache.txt" ||
  { echo "$build has no bench tools: configure it with -DKELU_TESTS=ON or -DKELU_BENCH_TOOLS=ON" >&2; exit 1; }
cmake --build "$build" --target pty_bench plain_draw >/dev/null
# Every build takes the default key costs; lower ones only a test build does.
unset KELU_KDF_OPSLIMIT KELU_KDF_MEMLIMIT KELU_KDF_LANES
pty_bench="$build/bench/pty_bench"
plain_draw="$build/bench/plain_draw"
# The program's document folder.
mkdir "$work/documents"
cd "$work/documents"
command -v vim >/dev/null || { apt-get update -qq && apt-get install -y -qq vim >/dev/null; }
