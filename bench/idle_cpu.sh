#!/usr/bin/env bash
# Idle cost of Xel: wake-ups, CPU time, system calls and peak memory of the xel process in a
# detached 80 x 25 tmux session, at the menu bar (or, with --saver, while the screen saver
# runs, which starts after 180 s without input). With --compare, dialog(1) is measured the
# same way in the same run, waiting at a menu.
#
# Each program is watched for SECONDS (10) without a tracer (wake-ups = context switches,
# CPU from schedstat and utime+stime, VmHWM), then SECONDS more under `strace -c -f` for the
# system calls (the tracer's own stops would inflate the wake-ups of the first window).
# Targets for xel: at most 1.2 wake-ups a second, under 0.1% of one core, and at most one
# poll and one write a second. Exits 1 when xel misses a target.
#
# Usage: bench/idle_cpu.sh [--saver] [--compare] [path/to/xel]   (default: build/xel)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
saver=0 compare=0
while [[ ${1:-} == --* ]]; do
  case $1 in
    --saver) saver=1 ;;
    --compare) compare=1 ;;
    *) echo "idle_cpu: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
xel=$(realpath "${1:-$root/build/xel}")
seconds=${SECONDS_TO_WATCH:-10}
if [[ ! -x $xel ]]; then
  echo "idle_cpu: $xel is not built" >&2
  exit 1
fi
command -v tmux > /dev/null || { echo "idle_cpu: tmux is not installed" >&2; exit 1; }
if ((compare)) && ! command -v dialog > /dev/null; then
  echo "idle_cpu: dialog is not installed (apt-get install dialog)" >&2
  exit 1
fi
have_strace=0
command -v strace > /dev/null && have_strace=1

socket="xel-idle-$$"
work=$(mktemp -d)
session() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'session kill-server 2> /dev/null || true; rm -rf "$work"' EXIT

export LANG=C.UTF-8 LC_ALL=C.UTF-8
session new-session -d -s xel -x 80 -y 25 "exec '$xel'"
if ((compare)); then
  session new-session -d -s dialog -x 80 -y 25 \
    "exec dialog --menu 'Pick one' 12 40 3 1 one 2 two 3 three"
fi
sleep 0.5
xel_pid=$(session display -p -t xel '#{pane_pid}')
[[ -r /proc/$xel_pid/stat ]] || { echo "idle_cpu: xel did not start" >&2; exit 1; }
session send-keys -t xel Enter  # closes the About box shown at start-up
if ((saver)); then
  echo "waiting 182 s for the screen saver..."
  sleep 182
  if session capture-pane -p -t xel | grep -q 'File'; then
    echo "idle_cpu: the screen saver did not start" >&2
    exit 1
  fi
else
  sleep 1
fi

# utime + stime in clock ticks; the name field "(xel)" has no spaces, so fields count plainly.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Nanoseconds on the CPU, a finer reading of the same.
cpu_nanoseconds() { awk '{ print $1 }' "/proc/$1/schedstat" 2> /dev/null || echo 0; }
# Voluntary context switches: the times the process blocked, i.e. its wake-ups. The
# involuntary ones (a reader of the terminal preempting it after a write) are shown apart.
switches() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$1/status"; }
preemptions() { awk '/^nonvoluntary_ctxt_switches:/ { print $2 }' "/proc/$1/status"; }
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
now() { date +%s.%N; }

# Prints one program's figures; returns 1 when `check` is set and a target is missed.
measure() {
  local name=$1 pid=$2 check=$3
  local ticks0 nanos0 switches0 preempted0 start ticks1 nanos1 switches1 preempted1 end
  ticks0=$(cpu_ticks "$pid") nanos0=$(cpu_nanoseconds "$pid") switches0=$(switches "$pid")
  preempted0=$(preemptions "$pid") start=$(now)
  sleep "$seconds"
  ticks1=$(cpu_ticks "$pid") nanos1=$(cpu_nanoseconds "$pid") switches1=$(switches "$pid")
  preempted1=$(preemptions "$pid") end=$(now)
  local polls=-1 writes=-1 calls=-1
  if ((have_strace)); then
    timeout -s INT "$seconds" strace -c -f -p "$pid" -o "$work/$name.strace" 2> /dev/null || true
    read -r calls polls writes < <(awk '
      $NF == "total" { total = $(NF - 1) + 0 }
      $NF ~ /^(poll|ppoll|select|pselect6|epoll_wait|epoll_pwait)$/ { waits += $(NF - 1) + 0 }
      $NF == "write" || $NF == "writev" { writes += $(NF - 1) + 0 }
      END { print total + 0, waits + 0, writes + 0 }' "$work/$name.strace")
  fi
  local hz
  hz=$(getconf CLK_TCK)
  awk -v name="$name" -v t0="$ticks0" -v t1="$ticks1" -v n0="$nanos0" -v n1="$nanos1" \
    -v s0="$switches0" -v s1="$switches1" -v p0="$preempted0" -v p1="$preempted1" \
    -v start="$start" -v end="$end" -v hz="$hz" \
    -v peak="$(peak_kb "$pid")" -v calls="$calls" -v polls="$polls" -v writes="$writes" \
    -v seconds="$seconds" -v check="$check" '
    BEGIN {
      elapsed = end - start
      cpu = (t1 - t0) / hz / elapsed * 100
      fine = (n1 - n0) / 1e9 / elapsed * 100
      wakeups = (s1 - s0) / elapsed
      printf "%s: %.1f s\n", name, elapsed
      printf "  cpu %.3f %% of one core (utime+stime), %.4f %% (schedstat)\n", cpu, fine
      printf "  wake-ups %.2f per second (%.2f more preemptions a second)\n", wakeups,
        (p1 - p0) / elapsed
      printf "  peak memory (VmHWM) %.1f MB\n", peak / 1024
      if (calls >= 0) {
        printf "  system calls in %d s (strace -c): %d, of them %d waits (poll/select)," \
          " %d writes\n", seconds, calls, polls, writes
      }
      missed = check && (wakeups > 1.2 || cpu >= 0.1 || (n1 > 0 && fine >= 0.1) ||
                         (calls >= 0 && (polls > seconds + 1 || writes > seconds + 1)))
      if (check) print missed ? "  over target" : "  within target"
      exit missed
    }'
}

what=$( ((saver)) && echo "screen saver" || echo "menu bar")
status=0
measure "xel ($what)" "$xel_pid" 1 || status=1
if ((compare)); then
  measure "dialog(1) (menu)" "$(session display -p -t dialog '#{pane_pid}')" 0 || true
fi
exit "$status"
