#!/usr/bin/env bash
# The pictures' scripts still reach the screens they are named after: xel_screenshots runs
# every one and fails when a page lacks the text its picture is meant to show. Skipped (77)
# without console-data's font or Unifont's glyphs (scripts/setup.sh installs both).
# Usage: run_screenshots_test.sh XEL_SCREENSHOTS
set -euo pipefail
font=/usr/share/consolefonts/default8x16.psf.gz
if [ ! -r "$font" ]; then
  echo "skipped: $font is missing (scripts/setup.sh installs console-data)"
  exit 77
fi
unifont=/usr/share/unifont/unifont.hex
if [ ! -r "$unifont" ]; then
  echo "skipped: $unifont is missing (scripts/setup.sh installs unifont)"
  exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$1" --unifont "$unifont" "$font" "$out"
