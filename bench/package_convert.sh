#!/usr/bin/env bash
# xel-deck convert on an Anki package of 30,000 notes (basic, basic and reversed, and cloze
# ones in three decks, about 45,000 cards; the collection in its newest, zstd-compressed form)
# made by xel_make_package, on a memory file system (/dev/shm), so that it measures the
# reading and not the disk's syncs: the best wall-clock time of RUNS runs (3) and the peak
# memory (/usr/bin/time's maximum resident set); then the peak memory on a package of
# 300,000 notes. Exits 1 when the 30,000 notes take a second or more.
#
# Usage: bench/package_convert.sh [build folder]   (default: build, where a build makes
#        xel-deck and xel_make_package)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${RUNS:-3}
for program in xel-deck xel_make_package; do
  if [[ ! -x $build/$program ]]; then
    echo "package_convert: $build/$program is not built" >&2
    exit 1
  fi
done
[[ -x /usr/bin/time ]] || "$root/scripts/setup.sh" time

place=/dev/shm
if [[ ! -d $place || ! -w $place || $(stat -f -c %T "$place") != tmpfs ]]; then
  echo "package_convert: no memory file system (/dev/shm) to run in" >&2
  exit 1
fi
folder=$(mktemp -d "$place/xel-package-bench.XXXXXX")
trap 'rm -rf "$folder"' EXIT
cd "$folder"

# Converts the package into a fresh folder; prints "SECONDS KILOBYTES".
convert() {
  rm -rf out && mkdir out
  /usr/bin/time -f '%e %M' -o time.txt "$build/xel-deck" convert "$1" out > /dev/null 2>&1
  cat time.txt
}

"$build/xel_make_package" notes.apkg 30000
best='' memory=''
for ((run = 0; run < runs; run++)); do
  read -r seconds kilobytes < <(convert notes.apkg)
  if [[ -z $best ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
    best=$seconds
  fi
  memory=$kilobytes
done
files=$(find out -name '*.xel' | wc -l)
cards=$(($(cat out/*.xel | wc -l) - files))  # each file's first line is its title
echo "30,000 notes: $cards cards in $files files, ${best} s, peak ${memory} KB"

"$build/xel_make_package" large.apkg 300000
read -r seconds kilobytes < <(convert large.apkg)
echo "300,000 notes ($(du -k large.apkg | cut -f1) KB package): ${seconds} s, peak ${kilobytes} KB"

awk -v a="$best" 'BEGIN { exit !(a < 1) }' || {
  echo "package_convert: 30,000 notes took ${best} s, not under a second" >&2
  exit 1
}
