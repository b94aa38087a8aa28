#!/usr/bin/env bash
# Regenerates the pictures of the program's screens, docs/screen-*.png: builds
# xel_screenshots and draws every screen it knows with the code page 437 VGA
# font of Debian's console-data package (installed when missing, as root; else
# the command to run is printed). A PSF font of 8 x 16 glyphs given as the
# argument is used instead.
# Usage: tools/make_screenshots.sh [FONT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# console-data's VGA font; kbd's own name for it on later Debian releases.
fonts=(/usr/share/consolefonts/default8x16.psf.gz /usr/share/consolefonts/default8x16.psfu.gz)

font=${1:-}
if [ -z "$font" ]; then
  for candidate in "${fonts[@]}"; do
    if [ -f "$candidate" ]; then
      font=$candidate
      break
    fi
  done
fi
if [ -z "$font" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The pictures need the VGA console font of console-data. Run:" >&2
    echo "sudo apt-get install -y --no-install-recommends console-data"
    exit 1
  fi
  echo "Installing: console-data"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends console-data </dev/null
  font=${fonts[0]}
fi

"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$(nproc)" --target xel_screenshots
"$root/build/xel_screenshots" "$font" "$root/docs"
