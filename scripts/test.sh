#!/usr/bin/env bash
# Builds Xel and runs every test: unit, scenario and the real binary in tmux.
# Extra CMake arguments come from the command line or from XEL_CMAKE_ARGS
# (split at blanks), e.g. XEL_CMAKE_ARGS=-DXEL_WERROR=ON scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

read -r -a extra_args <<<"${XEL_CMAKE_ARGS:-}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra_args[@]}" "$@"
cmake --build "$root/build" -j "$(nproc)"

# ---- The tests, then one line per skipped test with its reason ----------------------------
# The exit status is ctest's; the list comes after the test output, whatever it is.
junit="$root/build/ctest-junit.xml"
rm -f "$junit"
status=0
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" --output-junit "$junit" ||
  status=$?
if [ -r "$junit" ]; then "$root/scripts/skipped_tests.sh" "$junit" || true; fi
exit "$status"
