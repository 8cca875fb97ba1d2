#!/bin/sh
# Bytes to the terminal: what kelu writes for its first main screen, for one character
# typed in line entry and for a page change in the viewer, beside what plain_draw, a plain
# ncursesw program, writes for the same cells: once drawing the final cells in one refresh,
# once drawing the same frames that kelu's output passed through (one refresh each), and
# the latter again with use_default_colors(). The cells are checked to be the same.
# Run by hand: sh bench/terminal/bytes.sh [build folder]
. "$(dirname "$0")/common.sh"
cells="$work/cells"
plain_cells="$work/plain"
mkdir "$cells" "$plain_cells"

# A sealed document of 40 lines, at the default key cost: any build takes it, and the
# bytes counted do not depend on how long the key takes.
i=1; while [ $i -le 40 ]; do printf '"linha %d do documento de teste"\r\n' $i; i=$((i + 1)); done >doc.txt
printf senha | "$work/stage/libexec/kelu/C" - doc.txt doc.dir
rm doc.txt

"$pty_bench" steps "$cells" \
  --step main "" "Sem Título" \
  --step name N "Digite o nome" \
  --step notices 'bench\r' "Para terminar" \
  --step entry " " "" \
  --step typed a "" \
  -- "$kelu" >"$work/kelu-writing"
"$pty_bench" steps "$cells" \
  --step main2 "" "Sem Título" \
  --step name2 A "Nome do arquivo" \
  --step password 'doc\r' "Digite a senha" \
  --step page1 'senha\r' "Pressione ENTER" \
  --step page2 '\r' "linha 33" \
  -- "$kelu" >"$work/kelu-viewer"
kelu_bytes() { awk -v s="$2" '$1 == s {print $2}' "$work/$1"; }

frames() { ls "$cells/$1"-*.cells | tr '\n' ',' | sed 's/,$//'; }
# plain: what plain_draw writes for the second screen given (the first when only one).
plain() {
  "$pty_bench" steps "$plain_cells" --step before "" "" --step after x "" -- "$plain_draw" "$@" >"$work/plain-out"
  awk '$1 == "after" {print $2}' "$work/plain-out"
}
plain_first() {
  "$pty_bench" steps "$plain_cells" --step after "" "" -- "$plain_draw" "$@" >"$work/plain-out"
  awk '$1 == "after" {print $2}' "$work/plain-out"
}
same_cells() { cmp -s "$cells/$1.cells" "$plain_cells/after.cells" || { echo "plain_draw did not draw the cells of $1" >&2; exit 1; }; }

row() {  # what, kelu, one refresh, same frames, same frames with default colours
  printf '| %s | %s | %s (%s) | %s (%s) | %s (%s) |\n' "$1" "$2" \
    "$3" "$(awk "BEGIN{printf \"%.2f\", $2 / $3}")" "$4" "$(awk "BEGIN{printf \"%.2f\", $2 / $4}")" \
    "$5" "$(awk "BEGIN{printf \"%.2f\", $2 / $5}")"
}
echo "| screen | kelu | plain, one refresh (kelu/plain) | plain, same frames | plain, same frames, default colours |"
echo "|---|---|---|---|---|"
one=$(plain_first "$cells/main.cells"); same_cells main
same=$(plain_first "$(frames main)"); same_cells main
dflt=$(plain_first --default-colors "$(frames main)"); same_cells main
row "first main screen" "$(kelu_bytes kelu-writing main)" "$one" "$same" "$dflt"
one=$(plain "$cells/entry.cells" "$cells/typed.cells"); same_cells typed
same=$(plain "$cells/entry.cells" "$(frames typed)"); same_cells typed
dflt=$(plain --default-colors "$cells/entry.cells" "$(frames typed)"); same_cells typed
row "one character typed in line entry" "$(kelu_bytes kelu-writing typed)" "$one" "$same" "$dflt"
one=$(plain "$cells/page1.cells" "$cells/page2.cells"); same_cells page2
same=$(plain "$cells/page1.cells" "$(frames page2)"); same_cells page2
dflt=$(plain --default-colors "$cells/page1.cells" "$(frames page2)"); same_cells page2
row "page change in the viewer ($(ls "$cells"/page2-*.cells | wc -l) frames)" "$(kelu_bytes kelu-viewer page2)" "$one" "$same" "$dflt"
