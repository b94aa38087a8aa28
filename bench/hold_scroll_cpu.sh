#!/usr/bin/env bash
# Cost of holding the left button on a scroll triangle: Help is opened in a detached 80 x 25
# tmux session, a press is reported on its down triangle and held for five seconds, then
# released. Prints the CPU share of one core and the wake-ups a second while the button was
# held, and checks that the text scrolled to its end. Exits 1 when the hold took more than 5%
# of a core or the text did not move.
#
# Usage: bench/hold_scroll_cpu.sh [path/to/xel]   (default: build/xel)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
xel=$(realpath "${1:-$root/build/xel}")
seconds=5
[[ -x $xel ]] || { echo "hold_scroll_cpu: $xel is not built" >&2; exit 1; }
command -v tmux > /dev/null || { echo "hold_scroll_cpu: tmux is not installed" >&2; exit 1; }

socket="xel-hold-$$"
session() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'session kill-server 2> /dev/null || true' EXIT

session new-session -d -x 80 -y 25 "exec '$xel'"
sleep 0.5
pid=$(session display -p '#{pane_pid}')
[[ -r /proc/$pid/stat ]] || { echo "hold_scroll_cpu: xel did not start" >&2; exit 1; }
session send-keys Enter  # closes the About box
sleep 0.3
session send-keys F1  # Help: 20 lines in 16 rows, the down triangle on row 19, column 77
sleep 0.5

cpu_nanoseconds() { awk '{ print $1 }' "/proc/$pid/schedstat"; }
switches() {
  awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { sum += $2 } END { print sum }' \
    "/proc/$pid/status"
}
now() { date +%s.%N; }

session send-keys -l $'\e[<0;77;19M'  # press, and hold
nanos0=$(cpu_nanoseconds) switches0=$(switches) start=$(now)
sleep "$seconds"
nanos1=$(cpu_nanoseconds) switches1=$(switches) end=$(now)
session send-keys -l $'\e[<0;77;19m'  # release
sleep 0.3
first_row=$(session capture-pane -p -t 0 | sed -n 4p)

awk -v n0="$nanos0" -v n1="$nanos1" -v s0="$switches0" -v s1="$switches1" \
  -v start="$start" -v end="$end" -v row="$first_row" '
  BEGIN {
    elapsed = end - start
    cpu = (n1 - n0) / 1e9 / elapsed * 100
    printf "held %.1f s: cpu %.3f %% of one core, %.1f wake-ups per second\n", elapsed, cpu,
      (s1 - s0) / elapsed
    scrolled = index(row, "current directory by Xel tester") > 0
    print scrolled ? "the text scrolled to its end" : "the text did not scroll: " row
    exit (cpu >= 5 || !scrolled)
  }'
