#!/usr/bin/env bash
# Start-up of Xel beside dialog(1) in the same run: each is started RUNS times (default 100)
# on a fresh 80 x 25 pseudo-terminal, taking turns, and the time from exec to the first byte
# at the terminal and to the last byte of the first screen is taken (build/xel_first_byte),
# with the CPU time and PSS of the first screen. Beside them the floor
# (build/xel_start_floor): a program linked as Xel is that writes its first byte as soon as
# its terminfo entry is loaded. Prints the quartiles and median of each, then the system
# calls Xel makes before its first byte (strace -f, where installed). dialog is optional:
# without it (apt-get install dialog) it is left out.
#
# Usage: bench/startup.sh [RUNS] [path/to/xel]   (default: 100, build/xel)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-100}
xel=$(realpath "${2:-$root/build/xel}")
[[ -x $xel ]] || { echo "startup: $xel is not built" >&2; exit 1; }
cmake --build "$root/build" --target xel_first_byte xel_start_floor > /dev/null
timer=$root/build/xel_first_byte

export LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color
unset COLORTERM TMUX STY
programs=(xel "$xel")
dialog=
if command -v dialog > /dev/null; then
  dialog="dialog --msgbox Hello 8 30"
  programs+=(dialog "$dialog")
else
  echo "dialog is not installed (apt-get install dialog): Xel alone"
fi
# The floor: a program linked as Xel is (the shared C++ runtime, terminfo) that only loads
# its terminfo entry and writes one byte.
programs+=(floor "$root/build/xel_start_floor")
echo "start-up, $runs runs each, $(nproc) processors:"
"$timer" "$runs" "${programs[@]}"

if command -v strace > /dev/null && command -v script > /dev/null; then
  trace=$(mktemp)
  trap 'rm -f "$trace"' EXIT
  for name in xel dialog; do
    [[ $name == xel ]] && command=$xel || command=$dialog
    [[ -n $command ]] || continue
    timeout 3 script -qc "strace -f -o '$trace' $command" /dev/null < /dev/null > /dev/null 2>&1 ||
      true
    # The calls before the first write to the terminal (a write that holds an Esc).
    count=$(awk '/ write\([0-9]+, "\\33/ { print NR - 1; found = 1; exit } END { if (!found) print "?" }' \
      "$trace")
    echo "$name: $count system calls from exec to the first byte"
  done
fi
