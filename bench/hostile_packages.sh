#!/usr/bin/env bash
# xel-deck convert on each of the tests' hostile Anki packages (tests/deck/package_fixture.h,
# written by xel_make_hostile_packages: views and virtual tables, computed columns, values
# past the length bound, a reading past its work, zstd bombs and windows, a zip entry lying
# about its size, note-type JSON and templates that explode, many decks), into a folder on a
# memory file system (/dev/shm), under a 6 GB memory cap and a 60-second limit: each one's
# size, exit status, wall-clock time, peak memory (/usr/bin/time's maximum resident set) and
# its files written or its refusal. Exits 1 when one takes 5 seconds or more, or 300 MB or
# more.
#
# Usage: bench/hostile_packages.sh [build folder]   (default: build, where a build makes
#        xel-deck and xel_make_hostile_packages)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
for program in xel-deck xel_make_hostile_packages; do
  if [[ ! -x $build/$program ]]; then
    echo "hostile_packages: $build/$program is not built" >&2
    exit 1
  fi
done
[[ -x /usr/bin/time ]] || "$root/scripts/setup.sh" time

place=/dev/shm
if [[ ! -d $place || ! -w $place || $(stat -f -c %T "$place") != tmpfs ]]; then
  echo "hostile_packages: no memory file system (/dev/shm) to run in" >&2
  exit 1
fi
folder=$(mktemp -d "$place/xel-hostile-packages.XXXXXX")
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/packages"
"$build/xel_make_hostile_packages" "$folder/packages" > "$folder/names"

failed=0
printf '%-30s %9s %6s %8s %10s  %s\n' package bytes status seconds 'peak KB' outcome
while read -r name; do
  rm -rf "$folder/out" && mkdir "$folder/out"
  status=0
  (
    ulimit -v $((6 << 20))
    exec /usr/bin/time -f '%e %M' -o "$folder/time" timeout 60 \
      "$build/xel-deck" convert "$folder/packages/$name" "$folder/out" > "$folder/stdout" \
      2> "$folder/stderr"
  ) || status=$?
  read -r seconds kilobytes < <(tail -n 1 "$folder/time")
  files=$(grep -c '^wrote' "$folder/stdout" || true)
  if ((files > 0)); then
    outcome="$files files, $(grep -c 'warning' "$folder/stderr" || true) warnings"
  else
    outcome=$(grep -h -m 1 'error' "$folder/stderr" || true)
    outcome=${outcome//$folder\/packages\//}
  fi
  printf '%-30s %9s %6s %8s %10s  %s\n' "$name" "$(stat -c %s "$folder/packages/$name")" \
    "$status" "$seconds" "$kilobytes" "${outcome:0:120}"
  if awk -v s="$seconds" -v k="$kilobytes" 'BEGIN { exit !(s >= 5 || k >= 300 * 1024) }'; then
    failed=1
  fi
done < "$folder/names"

if ((failed)); then
  echo "hostile_packages: a package took 5 seconds or 300 MB or more" >&2
  exit 1
fi
