#!/usr/bin/env bash
# xel-deck convert on each of the tests' hostile inputs: the Anki packages of
# tests/deck/package_fixture.h (written by xel_make_hostile_packages: views and virtual tables,
# computed columns, values past the length bound, a reading past its work, zstd bombs and
# windows, a zip entry lying about its size, note-type JSON and templates that explode, many
# decks) and the spreadsheets of tests/deck/sheet_fixture.h (written by
# xel_make_hostile_sheets: repeated cells and rows, shared strings used again and again, rows
# past a sheet's last). Each is converted into a folder on a memory file system (/dev/shm),
# under a 6 GB memory cap and a 60-second limit, and its size, exit status, wall-clock time,
# peak memory (/usr/bin/time's maximum resident set) and outcome are printed: the files
# written and the last one's summary line, or the refusal. Exits 1 when one takes 5 seconds
# or more, or 300 MB or more.
#
# Usage: bench/hostile_inputs.sh [build folder] [packages|sheets]   (default: build, both
#        kinds; the build makes xel-deck and the two xel_make_hostile_* programs)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
kinds=${2:-packages sheets}
for program in xel-deck xel_make_hostile_packages xel_make_hostile_sheets; do
  if [[ ! -x $build/$program ]]; then
    echo "hostile_inputs: $build/$program is not built" >&2
    exit 1
  fi
done
[[ -x /usr/bin/time ]] || "$root/scripts/setup.sh" time

place=/dev/shm
if [[ ! -d $place || ! -w $place || $(stat -f -c %T "$place") != tmpfs ]]; then
  echo "hostile_inputs: no memory file system (/dev/shm) to run in" >&2
  exit 1
fi
folder=$(mktemp -d "$place/xel-hostile-inputs.XXXXXX")
trap 'rm -rf "$folder"' EXIT

failed=0
printf '%-34s %9s %6s %8s %10s  %s\n' input bytes status seconds 'peak KB' outcome
for kind in $kinds; do
  mkdir "$folder/$kind"
  "$build/xel_make_hostile_$kind" "$folder/$kind" > "$folder/names"
  # A package's decks are files of a folder; a sheet is one deck, written as one file.
  output=$folder/out
  [[ $kind == packages ]] || output=$folder/out/deck.xel
  while read -r name; do
    rm -rf "$folder/out" && mkdir "$folder/out"
    status=0
    (
      ulimit -v $((6 << 20))
      exec /usr/bin/time -f '%e %M' -o "$folder/time" timeout 60 \
        "$build/xel-deck" convert "$folder/$kind/$name" "$output" > "$folder/stdout" \
        2> "$folder/stderr"
    ) || status=$?
    read -r seconds kilobytes < <(tail -n 1 "$folder/time")
    files=$(grep -c '^wrote' "$folder/stdout" || true)
    if ((files > 0)); then
      # The last file's line: its dropped cards include the rows that were not read.
      outcome="$files files; $(grep -h '^wrote' "$folder/stdout" | tail -n 1)"
    else
      outcome=$(grep -h -m 1 'error' "$folder/stderr" || true)
    fi
    outcome=${outcome//$folder\//}
    printf '%-34s %9s %6s %8s %10s  %s\n' "$kind/$name" "$(stat -c %s "$folder/$kind/$name")" \
      "$status" "$seconds" "$kilobytes" "${outcome:0:120}"
    if awk -v s="$seconds" -v k="$kilobytes" 'BEGIN { exit !(s >= 5 || k >= 300 * 1024) }'; then
      failed=1
    fi
  done < "$folder/names"
done

if ((failed)); then
  echo "hostile_inputs: an input took 5 seconds or 300 MB or more" >&2
  exit 1
fi
