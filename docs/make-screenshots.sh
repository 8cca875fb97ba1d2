#!/bin/sh
# Makes the pictures of the README (docs/*.png) from the real program: kelu runs in an
# xterm of 80 x 25 on a virtual X display (Xvfb), the keys are typed with xdotool, and
# each screen is taken with ImageMagick's import. Installs the Debian packages it needs.
# KELU=/path/to/bin/kelu takes that program; otherwise one is built in build-screenshots.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/docs"

packages="xvfb xterm xdotool imagemagick fonts-dejavu-core"
missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing:$missing"
  $sudo apt-get update
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
fi
# The Debian paths, so that no other program of the same name is taken.
import=/usr/bin/import

kelu="${KELU:-}"
if [ -z "$kelu" ]; then
  build="$top/build-screenshots"
  cmake -S "$top" -B "$build" -DKELU_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
  kelu="$build/bin/kelu"
fi
kelu=$(cd "$(dirname "$kelu")" && pwd)/$(basename "$kelu")
cipher_c="$(dirname "$kelu")/../libexec/kelu/C"

work=$(mktemp -d "${TMPDIR:-/tmp}/kelu-shots.XXXXXX")
xvfb=""
term=""
finish() {
  if [ -n "$term" ]; then kill "$term" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

# A display number that no X server holds.
number=90
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
DISPLAY=":$number"
export DISPLAY
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
tries=0
until xdpyinfo >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done

# A sample document in the program's plain form (each line between double quotes, CR LF,
# in code page 437), sealed by the program's own C under the password "segredo".
cd "$work"
{
  for line in \
    "Campinas, 1º de janeiro de 1998" \
    "" \
    "Querida Ana," \
    "" \
    "Escrevo para lembrar o que combinamos ontem à noite." \
    "O encontro com o Dr. Matos ficou para terça-feira, às 15 horas," \
    "no escritório da Rua Augusta. Leve os papéis da casa, por favor." \
    "" \
    "Falta ainda:" \
    "   1. o registro do imóvel" \
    "   2. as duas cópias da escritura" \
    "   3. o recibo do sinal" \
    "" \
    "Por enquanto, nem uma palavra a ninguém: só depois de tudo assinado." \
    "" \
    "Um abraço do seu amigo de sempre," \
    "Pedro" \
    "" \
    "P.S.: a chave do cofre está com a Dona Rosa."; do
    printf '"%s"\r\n' "$line"
  done
} | iconv -f UTF-8 -t CP437 >plain
printf '%s' segredo | "$cipher_c" - plain 010198.dir >/dev/null
rm plain

# VGA text colours, in the terminal's order (black, red, green, brown, blue, magenta,
# cyan, light grey, then the bright ones).
set -- -xrm 'XTerm*color0: #000000' -xrm 'XTerm*color1: #AA0000' -xrm 'XTerm*color2: #00AA00' \
  -xrm 'XTerm*color3: #AA5500' -xrm 'XTerm*color4: #0000AA' -xrm 'XTerm*color5: #AA00AA' \
  -xrm 'XTerm*color6: #00AAAA' -xrm 'XTerm*color7: #AAAAAA' -xrm 'XTerm*color8: #555555' \
  -xrm 'XTerm*color9: #FF5555' -xrm 'XTerm*color10: #55FF55' -xrm 'XTerm*color11: #FFFF55' \
  -xrm 'XTerm*color12: #5555FF' -xrm 'XTerm*color13: #FF55FF' -xrm 'XTerm*color14: #55FFFF' \
  -xrm 'XTerm*color15: #FFFFFF'
LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -T kelu-screenshots -geometry 80x25+0+0 -b 0 +sb \
  -fa 'DejaVu Sans Mono' -fs 13 -bg black -fg '#AAAAAA' -tn xterm-256color "$@" \
  -e "$kelu" &
term=$!
window=$(xdotool search --sync --name '^kelu-screenshots$' | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null || true

keys() { xdotool key --delay 60 "$@"; }
text() { xdotool type --delay 60 "$1"; }
shot() { "$import" -window "$window" "$out/$1.png"; echo "made docs/$1.png"; }

sleep 2
shot main-screen

# A new document being typed: N, its name, the two notices, then the lines.
keys n
sleep 0.5
text lembrete
keys Return
sleep 6
text "Ligar para a Dona Rosa às 9h."
keys Return
text "Levar ao cartório: os papéis da casa, as duas cópias"
keys Return
text "da escritura e o recibo do sinal."
keys Return
sleep 0.5
shot new-document
text "*PH*"
keys Return
sleep 0.3
text segredo
keys Return
sleep 0.3
text segredo
keys Return
sleep 4
keys space
sleep 1

# The document: A, its name, the password; the first page fills line by line.
keys a
sleep 0.5
text 010198
keys Return
sleep 0.3
text segredo
keys Return
sleep 5
shot document-page

# The rest of it, then the choice between printing and returning.
keys Return
sleep 2
shot print-or-return
keys r
sleep 4

# Leaving.
keys r
sleep 4
