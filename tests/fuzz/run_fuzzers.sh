#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang++, in build-fuzz/ or $XEL_FUZZ_BUILD) and
# runs each from its seeds in tests/fuzz/<target>/, which it never writes to.
#
#   tests/fuzz/run_fuzzers.sh                       # CI: 20000 runs each
#   tests/fuzz/run_fuzzers.sh -max_total_time=600   # longer, ten minutes each
#   tests/fuzz/run_fuzzers.sh -runs=10000000 -fork=4 key_decoder
#
# Arguments that start with '-' go to libFuzzer; others name targets (default: all). New
# inputs collect in <build>/fuzz-corpus/<target>/; a failing input is saved in
# <build>/fuzz-failures/ and ends the script with status 1. Keep it as a regression case by
# copying it to tests/fuzz/<target>/regression-<what it found>.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${XEL_FUZZ_BUILD:-$root/build-fuzz}

options=()
targets=()
for argument in "$@"; do
  if [[ $argument == -* ]]; then options+=("$argument"); else targets+=("$argument"); fi
done
[[ " ${options[*]-} " == *" -runs="* || " ${options[*]-} " == *" -max_total_time="* ]] ||
  options+=(-runs=20000)
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in "$root"/tests/fuzz/*/; do targets+=("$(basename "$seeds")"); done
fi

"$root/scripts/setup.sh" --fuzz
cd "$root"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target xel_fuzzers -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

mkdir -p "$build/fuzz-failures"
status=0
for target in "${targets[@]}"; do
  binary=$build/xel_fuzz_$target
  if [ ! -x "$binary" ]; then
    echo "no fuzz target $target (add it to CMakeLists.txt with xel_fuzz_target)" >&2
    exit 1
  fi
  corpus=$build/fuzz-corpus/$target
  mkdir -p "$corpus"
  log=$build/fuzz-$target.log
  echo "== $target: ${options[*]}"
  if "$binary" "${options[@]}" -artifact_prefix="$build/fuzz-failures/$target-" \
    -print_final_stats=1 "$corpus" "$root/tests/fuzz/$target" >"$log" 2>&1; then
    grep -E 'DONE|stat::number_of_executed_units' "$log" | tail -2
  else
    status=1
    tail -40 "$log"
    echo "== $target FAILED; the input is in $build/fuzz-failures/ (log: $log)" >&2
  fi
done
exit $status
