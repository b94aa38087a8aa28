#!/usr/bin/env bash
# What a signal leaves behind when it ends xel-deck convert: for SIGINT, SIGTERM, SIGHUP and
# SIGKILL sent at several moments of a conversion of CARDS cards (1,500,000: 1,500 parts),
# the hidden temporary files left in the output folder and in TMPDIR, and how many parts are
# in place (all or none is kept when that is 0 or every part). SIGKILL is also sent the moment
# the first part is in place, within the commit's renames; after SIGKILL the next conversion
# into the folder runs, and what is left then is counted too. SIGPIPE: the deck written to
# standard output into `head -c 1`, each run's leftovers in TMPDIR counted.
#
# Usage: bench/deck_signals.sh [path/to/xel-deck] [folder]
#   (default: build/xel-deck, a fresh folder under /tmp). The signal is sent at FRACTIONS of the
#   time one whole conversion takes (default "0.2 0.5 0.8 0.95 0.99": the last ones in the
#   writing of the last parts and the commit). OPEN_FILES bounds the open files (prlimit), so
#   that xel-deck cannot keep its files unnamed and names them as it writes them.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deck=$(realpath "${1:-$root/build/xel-deck}")
cards=${CARDS:-1500000}
fractions=${FRACTIONS:-0.2 0.5 0.8 0.95 0.99}
folder=$(mktemp -d "${2:-/tmp}/xel-deck-signals.XXXXXX")
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/out" "$folder/tmp"

awk -v cards="$cards" 'BEGIN {
  for (i = 1; i <= cards; i++) printf "question number %d about the river\tanswer %d\n", i, i
}' > "$folder/deck.tsv"
parts=$(((cards + 999) / 1000))
echo "deck: $cards cards ($parts parts), output in $folder/out ($(stat -f -c %T "$folder"))"

convert() {
  # A shell's background job ignores SIGINT unless told otherwise; exec, so that the
  # signal reaches xel-deck itself.
  local bound=()
  [[ -z ${OPEN_FILES:-} ]] || bound=(prlimit --nofile="$OPEN_FILES:$OPEN_FILES")
  TMPDIR=$folder/tmp exec env --default-signal "${bound[@]}" "$deck" convert --from tsv \
    "$folder/deck.tsv" "$folder/out/deck.xel" > /dev/null 2>&1
}
start=$(date +%s.%N)
(convert)
whole=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
echo "one whole conversion: $whole s"

# 1,000 cards of 4,000 bytes: far more than a pipe holds.
awk 'BEGIN { long = sprintf("%3990s", ""); gsub(/ /, "x", long)
  for (i = 1; i <= 1000; i++) printf "question %d\t%s\n", i, long }' > "$folder/small.tsv"

leftovers() { find "$folder/out" "$folder/tmp" -name '.xel-deck*' | wc -l; }
placed() { find "$folder/out" -name 'deck*.xel' | wc -l; }
# The next conversion into the folder: it removes (and undoes) what a writer killed outright
# left.
next_run() {
  TMPDIR=$folder/tmp "$deck" convert "$folder/small.tsv" "$folder/out/next.xel" \
    > /dev/null 2>&1 || true
  echo " ($(leftovers) temporary, $(placed)/$parts parts after the next run)"
}

for signal in INT TERM HUP KILL; do
  line="SIG$signal:"
  for fraction in $fractions; do
    rm -rf "${folder:?}/out" "${folder:?}/tmp"
    mkdir "$folder/out" "$folder/tmp"
    delay=$(awk -v a="$whole" -v f="$fraction" 'BEGIN { printf "%.3f", a * f }')
    convert &
    pid=$!
    sleep "$delay"
    kill -s "$signal" "$pid" 2> /dev/null || true
    status=0
    wait "$pid" 2> /dev/null || status=$?
    line+="  at ${delay}s: status $status, $(leftovers) temporary, $(placed)/$parts parts"
    [[ $signal != KILL ]] || line+=$(next_run)
  done
  echo "$line"
done

# SIGKILL the moment the first part is in place: within the renames of the commit.
line="SIGKILL at the first part in place:"
for _ in 1 2 3; do
  rm -rf "${folder:?}/out" "${folder:?}/tmp"
  mkdir "$folder/out" "$folder/tmp"
  convert &
  pid=$!
  first=$folder/out/deck-$(printf "%0${#parts}d" 1).xel
  while [[ ! -e $first ]] && kill -0 "$pid" 2> /dev/null; do :; done
  kill -s KILL "$pid" 2> /dev/null || true
  status=0
  wait "$pid" 2> /dev/null || status=$?
  line+="  status $status, $(leftovers) temporary, $(placed)/$parts parts$(next_run)"
done
echo "$line"

rm -rf "${folder:?}/tmp"
mkdir "$folder/tmp"

statuses=
for _ in 1 2 3 4 5; do
  set +o pipefail
  TMPDIR=$folder/tmp "$deck" convert --from tsv "$folder/small.tsv" - 2> /dev/null | head -c 1 > /dev/null
  statuses+=" ${PIPESTATUS[0]}"
  set -o pipefail
done
echo "SIGPIPE (- | head -c 1, 5 runs): statuses$statuses," \
  "$(find "$folder/tmp" -name '.xel-deck*' | wc -l) temporary files in TMPDIR"
