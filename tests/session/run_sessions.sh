#!/usr/bin/env bash
# Runs the random session test with other seeds and longer streams, several at once.
#
#   tests/session/run_sessions.sh [first-seed] [seeds] [events]      # defaults: 1 8 1000000
#
# Each failure prints its seed and the event it came after; replay it alone with
#   XEL_SESSION_SEED=<seed> XEL_SESSION_EVENTS=<events> build/xel_tests --gtest_filter='RandomSession*'
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
first=${1:-1}
count=${2:-8}
events=${3:-1000000}
tests=${XEL_TESTS:-$root/build/xel_tests}
[ -x "$tests" ] || { echo "build first: cmake --build build (no $tests)" >&2; exit 1; }

jobs=${XEL_SESSION_JOBS:-4}
one_seed() {
  local seed=$1 log=/tmp/xel-session-$1.log
  if XEL_SESSION_SEED=$seed XEL_SESSION_EVENTS=$events "$tests" --gtest_filter='RandomSession*' \
    >"$log" 2>&1; then
    echo "seed $seed: passed"
  else
    echo "seed $seed: FAILED (log: $log)"
    grep -E 'seed [0-9]+, after event' "$log" | head -1
    return 1
  fi
}

failed=0
for ((seed = first; seed < first + count; seed++)); do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
  one_seed "$seed" &
done
for job in $(jobs -p); do wait "$job" || failed=1; done
exit $failed
