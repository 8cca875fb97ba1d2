# KELU: lists the documents (*.dir, any case) of the current folder with their
# sizes and dates. The listing starts below the menu, so it keeps to 19 lines.

shown_max=15

# A name as a line of the screen: control characters become "?".
clean() {
    printf '%s' "$1" | LC_ALL=C tr '\000-\037\177' '?'
}

total=0
for f in *; do
    case $f in
    *.[dD][iI][rR]) [ -f "$f" ] && total=$((total + 1)) ;;
    esac
done

# The rows below the cursor are cleared first: the menu's lower rows are there.
printf '\033[J'
printf ' Documentos nesta pasta: %.54s\n' "$(clean "$(pwd)")"
if [ "$total" -eq 0 ]; then
    printf '   Nenhum documento (*.dir) encontrado.\n'
else
    printf '   %-40s %12s   %s\n' 'Nome' 'Tamanho' 'Data'
    # Up to 16 fit; past that, 15 and a line that says how many more.
    limit=$total
    [ "$total" -gt $((shown_max + 1)) ] && limit=$shown_max
    n=0
    for f in *; do
        case $f in
        *.[dD][iI][rR]) [ -f "$f" ] || continue ;;
        *) continue ;;
        esac
        n=$((n + 1))
        [ "$n" -gt "$limit" ] && break
        size=$(wc -c <"$f" 2>/dev/null) && size="$((size)) bytes" || size='?'
        date=$(date -r "$f" '+%d/%m/%Y %H:%M' 2>/dev/null) || date='?'
        printf '   %-40.40s %12s   %s\n' "$(clean "$f")" "$size" "$date"
    done
    [ "$total" -gt "$limit" ] && printf '   ... e mais %d documento(s).\n' $((total - limit))
fi
printf ' Pressione qualquer tecla para voltar ao menu.'
