#!/usr/bin/env bash
# Builds Xel and xel-deck (the default preset, in build/) and starts Xel among the sample
# question files, so that the file dialog opens on them. No option of another script reaches
# this build: the preset sets every option of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

"$root/scripts/setup.sh"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target xel xel-deck

cd "$root/examples"
exec "$root/build/xel"
