# KELU: looks for documents (*.dir, any case) on every disk of this machine that
# the user can read, a page at a time, and waits for Enter before it ends.
# Folders given as arguments are searched in place of the disks.

page_lines=20

# The answers come from the terminal; the results come through a pipe.
exec 3<&0

# The mount points of the real file systems: virtual, network and image file
# systems are left out, and so is everything below /proc, /sys, /dev and /run.
disks() {
    if [ ! -r /proc/self/mounts ]; then
        printf '%s\n' /
        return
    fi
    while read -r source point type rest; do
        case $type in
        proc | sysfs | devtmpfs | devpts | tmpfs | ramfs | cgroup | cgroup2 | securityfs | \
            pstore | debugfs | tracefs | configfs | fusectl | mqueue | hugetlbfs | bpf | \
            autofs | binfmt_misc | efivarfs | rpc_pipefs | nsfs | selinuxfs | squashfs | \
            nfs | nfs4 | cifs | smb3 | smbfs | 9p | fuse.* | iso9660 | udf) continue ;;
        esac
        point=$(printf '%b' "$point")  # blanks in a mount point come as \040
        case $point in
        /proc | /proc/* | /sys | /sys/* | /dev | /dev/* | /run | /run/*) continue ;;
        esac
        printf '%s\n' "$point"
    done </proc/self/mounts
}

if [ $# -eq 0 ]; then
    set --
    list=$(disks | sort -u)
    old_ifs=$IFS
    IFS='
'
    for point in $list; do set -- "$@" "$point"; done
    IFS=$old_ifs
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kelu-list2.XXXXXX") || exit 1
mkfifo "$work/found" || { rmdir "$work"; exit 1; }
finder=
finish() {
    [ -n "$finder" ] && kill "$finder" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

# -xdev keeps each search on the file system of its starting point.
find "$@" -xdev -type f -iname '*.dir' -print <&- 2>/dev/null >"$work/found" &
finder=$!

# A page as lines of the screen: control characters become "?", and a path too long
# for one row keeps its end.
show() {
    printf '%s' "$1" | LC_ALL=C tr '\000-\011\013-\037\177' '?' |
        awk '{ if (length($0) > 78) $0 = "..." substr($0, length($0) - 74); print "  " $0 }'
}

# Asks to go on; false when the user stops.
more() {
    printf ' -- Pressione ENTER para continuar (S e ENTER para parar) -- '
    read -r answer <&3 || return 1
    case $answer in [sS]*) return 1 ;; esac
    return 0
}

printf '\033[J'  # the menu's lower rows go
printf ' Procurando documentos (*.dir) em todos os discos. Aguarde...\n'
total=0
count=0
page=
stopped=
while IFS= read -r path; do
    total=$((total + 1))
    count=$((count + 1))
    page="$page$path
"
    if [ "$count" -eq "$page_lines" ]; then
        show "$page"
        page=
        count=0
        more || { stopped=yes; break; }
    fi
done <"$work/found"
[ -n "$page" ] && show "$page"

if [ -n "$stopped" ]; then
    printf ' Busca interrompida: %d documento(s) mostrado(s).\n' "$total"
else
    finder=
    printf ' Busca terminada: %d documento(s) encontrado(s).\n' "$total"
fi
printf ' Pressione ENTER para voltar ao menu. '
read -r answer <&3
exit 0
