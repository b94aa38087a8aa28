#!/usr/bin/env bash
# Builds Xel and runs every test: unit, scenario and the real binary in tmux.
#
#   scripts/test.sh                          # the default preset, in build/
#   scripts/test.sh --preset asan            # a preset of CMakePresets.json, in its own folder
#   scripts/test.sh -DXEL_STATIC_RUNTIME=ON  # extra CMake arguments for the preset's folder
#
# Extra CMake arguments come from the command line or from XEL_CMAKE_ARGS (split at blanks).
# They change only the folder of the preset named here, and only until its next configure: a
# preset sets every option of Xel's build, so scripts/run.sh and a later run without them
# build as the preset says. CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL set the jobs
# (default: every processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

preset=default
read -r -a extra_args <<<"${XEL_CMAKE_ARGS:-}"
while [ $# -gt 0 ]; do
  case $1 in
    --preset) preset=$2; shift 2 ;;
    --preset=*) preset=${1#--preset=}; shift ;;
    *) extra_args+=("$1"); shift ;;
  esac
done
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}

"$root/scripts/setup.sh"
cd "$root"
# Every line through fit_lines.sh, so that none is wider than a terminal; the status is that of
# the command itself.
fit() { "$@" 2>&1 | "$root/scripts/fit_lines.sh"; return "${PIPESTATUS[0]}"; }
fit cmake --preset "$preset" "${extra_args[@]}"
fit cmake --build --preset "$preset" -j "$build_jobs"

# ---- The tests, then one line per skipped test with its reason ----------------------------
# The exit status is ctest's; the list comes after the test output, whatever it is.
junit=$(mktemp)
trap 'rm -f "$junit"' EXIT
status=0
fit ctest --preset "$preset" -j "$test_jobs" --output-junit "$junit" || status=$?
if [ -s "$junit" ]; then fit "$root/scripts/skipped_tests.sh" "$junit" || true; fi
exit "$status"
