#!/usr/bin/env bash
# xel-deck convert on each of the tests' hostile spreadsheets (tests/deck/sheet_fixture.h,
# written by xel_make_hostile_sheets: repeated cells and rows, shared strings used again and
# again, rows past a sheet's last), on a memory file system (/dev/shm), under a 6 GB memory
# cap and a 60-second limit: each one's size, exit status, wall-clock time, peak memory
# (/usr/bin/time's maximum resident set) and its last file's summary line. Exits 1 when one takes 5 seconds or
# more, or 300 MB or more.
#
# Usage: bench/hostile_sheets.sh [build folder]   (default: build, where a build makes
#        xel-deck and xel_make_hostile_sheets)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
for program in xel-deck xel_make_hostile_sheets; do
  if [[ ! -x $build/$program ]]; then
    echo "hostile_sheets: $build/$program is not built" >&2
    exit 1
  fi
done
[[ -x /usr/bin/time ]] || "$root/scripts/setup.sh" time

place=/dev/shm
if [[ ! -d $place || ! -w $place || $(stat -f -c %T "$place") != tmpfs ]]; then
  echo "hostile_sheets: no memory file system (/dev/shm) to run in" >&2
  exit 1
fi
folder=$(mktemp -d "$place/xel-hostile-sheets.XXXXXX")
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/sheets"
"$build/xel_make_hostile_sheets" "$folder/sheets" > "$folder/names"

failed=0
printf '%-28s %9s %6s %8s %10s  %s\n' sheet bytes status seconds 'peak KB' summary
while read -r name; do
  rm -rf "$folder/out" && mkdir "$folder/out"
  status=0
  (
    ulimit -v $((6 << 20))
    exec /usr/bin/time -f '%e %M' -o "$folder/time" timeout 60 \
      "$build/xel-deck" convert "$folder/sheets/$name" "$folder/out/deck.xel" > "$folder/stdout" \
      2> "$folder/stderr"
  ) || status=$?
  read -r seconds kilobytes < <(tail -n 1 "$folder/time")
  # The last file's line: its dropped cards include the rows that were not read.
  summary=$(grep -h '^wrote' "$folder/stdout" | tail -n 1 || true)
  [[ -n $summary ]] || summary=$(grep -h -m 1 'error' "$folder/stderr" || true)
  printf '%-28s %9s %6s %8s %10s  %s\n' "$name" "$(stat -c %s "$folder/sheets/$name")" \
    "$status" "$seconds" "$kilobytes" "${summary//$folder\//}"
  if awk -v s="$seconds" -v k="$kilobytes" 'BEGIN { exit !(s >= 5 || k >= 300 * 1024) }'; then
    failed=1
  fi
done < "$folder/names"

if ((failed)); then
  echo "hostile_sheets: a sheet took 5 seconds or 300 MB or more" >&2
  exit 1
fi
