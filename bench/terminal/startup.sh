#!/bin/sh
# Start-up: launch to the first complete screen on an 80 x 25 pseudo-terminal, kelu to its
# main screen and vim -u NONE -N to its first screen, alternately, 11 times each; the
# medians and their ratio. Run by hand: sh bench/terminal/startup.sh [build folder]
. "$(dirname "$0")/common.sh"
runs=11
for _ in $(seq $runs); do
  "$pty_bench" startup 1 "Sem Título" -- "$kelu" >>"$work/kelu.ms"
  "$pty_bench" startup 1 "VIM - Vi IMproved" -- vim -u NONE -N >>"$work/vim.ms"
done
median() { sort -n "$1" | sed -n "$(( (runs + 1) / 2 ))p"; }
k=$(median "$work/kelu.ms"); v=$(median "$work/vim.ms")
echo "kelu ms: $(sort -n "$work/kelu.ms" | tr '\n' ' ')"
echo "vim ms:  $(sort -n "$work/vim.ms" | tr '\n' ' ')"
echo "median: kelu $k ms, vim $v ms, ratio kelu/vim $(awk "BEGIN{printf \"%.2f\", $k / $v}")"
