#!/bin/sh
# Idle cost: kelu on its main screen and vim -u NONE, each in tmux at 80 x 25, side by side
# in one tmux server; the CPU ticks (utime + stime from /proc) each uses over 10 s.
# Run by hand: sh bench/terminal/idle.sh [build folder]
. "$(dirname "$0")/common.sh"
command -v tmux >/dev/null || { apt-get update -qq && apt-get install -y -qq tmux >/dev/null; }
socket="kelu-idle-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null; rm -rf "$work"' EXIT
tmux_ new-session -d -x 80 -y 25 -s kelu "exec $kelu"
tmux_ new-session -d -x 80 -y 25 -s vim "exec vim -u NONE"
wait_for() {  # session, text
  for _ in $(seq 100); do
    tmux_ capture-pane -p -t "$1" | grep -q "$2" && return 0
    sleep 0.1
  done
  echo "$1 did not show \"$2\"" >&2; exit 1
}
wait_for kelu "Sem Título"
wait_for vim "VIM - Vi IMproved"
sleep 1
ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
kelu_pid=$(tmux_ display-message -p -t kelu '#{pane_pid}')
vim_pid=$(tmux_ display-message -p -t vim '#{pane_pid}')
k0=$(ticks "$kelu_pid"); v0=$(ticks "$vim_pid")
sleep 10
k1=$(ticks "$kelu_pid"); v1=$(ticks "$vim_pid")
echo "CPU ticks in 10 s idle (1 tick = 1/$(getconf CLK_TCK) s): kelu $((k1 - k0)), vim $((v1 - v0))"
