#!/usr/bin/env bash
# Time of `xel-deck check` on a question file of 1000 questions (about 70 KB), as the mean of
# RUNS runs of the program, beside the mean of as many runs of /bin/true (the cost of starting
# any process here). Uses hyperfine when it is installed.
# Usage: bench/deck_check_speed.sh [PATH_TO_XEL_DECK] [RUNS]
set -euo pipefail
deck=${1:-build/xel-deck}
runs=${2:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  printf 'A thousand questions\r\n'
  for ((n = 1; n <= 1000; n++)); do
    printf 'What is question number %d of this deck : the answer to question %d\r\n' "$n" "$n"
  done
} >"$work/thousand.xel"
"$deck" check "$work/thousand.xel"
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine -N --warmup 20 --runs "$runs" "$deck check $work/thousand.xel" /bin/true
  exit 0
fi
mean_ms() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / $runs / 1000000" | bc
}
for ((i = 0; i < 20; i++)); do "$deck" check "$work/thousand.xel" >/dev/null; done
echo "xel-deck check, 1000 questions: $(mean_ms "$deck" check "$work/thousand.xel") ms a run"
echo "/bin/true:                      $(mean_ms /bin/true) ms a run"
