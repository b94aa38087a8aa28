#!/usr/bin/env bash
# A random single-answer test of 200 questions on the real terminal machine, answered to the
# end by this script in a detached 80 x 25 tmux session: wall time, CPU time of xel, and the
# longest wait from a grade to the next question on the screen. Each draw that repeats an
# answered question waits for the next timer tick, so the waits grow towards the end; the CPU
# time shows that they sleep.
#
# Usage: bench/random_test_run.sh [path/to/xel] [questions]   (defaults: build/xel, 200)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
xel=$(realpath "${1:-$root/build/xel}")
count=${2:-200}
[[ -x $xel ]] || { echo "random_test_run: $xel is not built" >&2; exit 1; }
command -v tmux >/dev/null || { echo "random_test_run: tmux is not installed" >&2; exit 1; }

work=$(mktemp -d)
socket="xel-random-$$"
session() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'session kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# Questions "Question 001" .. with CR LF line ends.
{
  printf 'Random test of %d questions\r\n' "$count"
  for ((i = 1; i <= count; i++)); do printf 'Question %03d : answer %d\r\n' "$i" "$i"; done
} >"$work/quiz.xel"

export LANG=C.UTF-8 LC_ALL=C.UTF-8
session new-session -d -x 80 -y 25 "exec '$xel'"
pid=$(session display -p '#{pane_pid}')
screen() { session capture-pane -p; }
wait_for() {  # a fixed text on the screen, for at most 30 s
  local i
  for ((i = 0; i < 3000; i++)); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.01
  done
  echo "random_test_run: timed out waiting for: $1" >&2
  exit 1
}
now() { date +%s.%N; }

wait_for "Ok"
session send-keys Enter                   # the About box
session send-keys Enter Enter t           # File, Open test, Type
session send-keys -l "$work/quiz.xel"
session send-keys Enter
wait_for "QUIZ.XEL"
session send-keys Right Enter Enter       # Test, Single answer - Random
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
ticks0=$(cpu_ticks) start=$(now)
longest=0 longest_at=0 previous=""
for ((answered = 1; answered <= count; answered++)); do
  asked=$(now)
  # The next question: a heading that differs from the one just graded.
  while :; do
    heading=$(screen | grep -o 'Question # *[0-9]* of' || true)
    [[ -n $heading && $heading != "$previous" ]] && break
    sleep 0.005
  done
  waited=$(awk -v a="$asked" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
  if awk -v w="$waited" -v l="$longest" 'BEGIN { exit !(w > l) }'; then
    longest=$waited longest_at=$answered
  fi
  previous=$heading
  session send-keys Enter                 # show the answer
  wait_for "Knew this answer"
  session send-keys k                     # knew it
done
wait_for "Display Scores"
end=$(now) ticks1=$(cpu_ticks)
hz=$(getconf CLK_TCK)
awk -v s="$start" -v e="$end" -v t0="$ticks0" -v t1="$ticks1" -v hz="$hz" -v n="$count" \
  -v l="$longest" -v at="$longest_at" 'BEGIN {
    printf "questions %d\n", n
    printf "wall time %.1f s\n", e - s
    printf "cpu time of xel %.2f s (%.2f %% of the wall time)\n", (t1 - t0) / hz, (t1 - t0) / hz / (e - s) * 100
    printf "longest wait for one question %.2f s (question %d of the run)\n", l, at
  }'
