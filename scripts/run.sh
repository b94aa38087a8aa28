#!/usr/bin/env bash
# Builds Xel and starts it among the sample question files, so that the file
# dialog opens on them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$(nproc)" --target xel

cd "$root/examples"
exec "$root/build/xel"
