#!/usr/bin/env bash
# Idle cost of Xel at its menu bar: CPU time and wake-ups of the xel process over ten seconds
# in a detached 80 x 25 tmux session. Targets: at most 2 wake-ups a second, under 0.1% of one
# core. Exits 1 when a target is missed.
#
# Usage: bench/idle_cpu.sh [path/to/xel]   (default: build/xel)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
xel=$(realpath "${1:-$root/build/xel}")
seconds=10
if [[ ! -x $xel ]]; then
  echo "idle_cpu: $xel is not built" >&2
  exit 1
fi
command -v tmux > /dev/null || { echo "idle_cpu: tmux is not installed" >&2; exit 1; }

socket="xel-idle-$$"
session() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'session kill-server 2> /dev/null || true' EXIT

session new-session -d -x 80 -y 25 "exec '$xel'"
sleep 0.5
pid=$(session display -p '#{pane_pid}')
[[ -r /proc/$pid/stat ]] || { echo "idle_cpu: xel did not start" >&2; exit 1; }
session send-keys Enter  # closes the About box shown at start-up
sleep 1

# utime + stime in clock ticks; the name field "(xel)" has no spaces, so fields count plainly.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Nanoseconds on the CPU, a finer reading of the same.
cpu_nanoseconds() { awk '{ print $1 }' "/proc/$pid/schedstat" 2> /dev/null || echo 0; }
switches() {
  awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { sum += $2 } END { print sum }' \
    "/proc/$pid/status"
}
now() { date +%s.%N; }

ticks0=$(cpu_ticks) nanos0=$(cpu_nanoseconds) switches0=$(switches) start=$(now)
sleep "$seconds"
ticks1=$(cpu_ticks) nanos1=$(cpu_nanoseconds) switches1=$(switches) end=$(now)

hz=$(getconf CLK_TCK)
awk -v t0="$ticks0" -v t1="$ticks1" -v n0="$nanos0" -v n1="$nanos1" -v s0="$switches0" \
  -v s1="$switches1" -v start="$start" -v end="$end" -v hz="$hz" '
  BEGIN {
    elapsed = end - start
    cpu = (t1 - t0) / hz / elapsed * 100
    fine = (n1 - n0) / 1e9 / elapsed * 100
    wakeups = (s1 - s0) / elapsed
    printf "elapsed %.1f s\n", elapsed
    printf "cpu %.3f %% of one core (utime+stime), %.4f %% (schedstat)\n", cpu, fine
    printf "wake-ups %.2f per second\n", wakeups
    missed = (wakeups > 2 || cpu >= 0.1 || (n1 > 0 && fine >= 0.1))
    print missed ? "over target" : "within target"
    exit missed
  }'
