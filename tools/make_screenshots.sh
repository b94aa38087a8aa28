#!/usr/bin/env bash
# Regenerates the pictures of the program's screens, docs/screen-*.png: builds
# xel_screenshots and draws every screen it knows with the code page 437 VGA
# font of Debian's console-data package, and the characters beyond it with GNU
# Unifont's (Debian's unifont), which scripts/setup.sh installs when missing. A
# PSF font of 8 x 16 glyphs given as the argument is used instead of the VGA's.
# Usage: tools/make_screenshots.sh [FONT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
font=${1:-/usr/share/consolefonts/default8x16.psf.gz}
(cd "$root" && cmake --preset default >/dev/null &&
  cmake --build --preset default -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target xel_screenshots)
"$root/build/xel_screenshots" --unifont /usr/share/unifont/unifont.hex "$font" "$root/docs"
