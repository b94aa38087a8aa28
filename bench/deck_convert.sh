#!/usr/bin/env bash
# xel-deck convert against the shell pipeline that does the least a conversion can,
#   awk -F'\t' '{print $1" : "$2}' | iconv -t CP437//TRANSLIT | sed 's/$/\r/'
# on the same tab-separated deck of 100,000 cards (about 10 MB), in one run, on a memory file
# system (/dev/shm, else a tmpfs), so that it measures the conversion and not the disk's
# syncs. Each is run RUNS times (3) and its best wall-clock time kept. Then the peak memory
# (/usr/bin/time's maximum resident set) of xel-deck on 100,000 and on 1,000,000 cards. Then
# a deck of 100,000 accented cards (German, French and Spanish words, each letter one code
# page 437 has) against its plain twin (the same words without the accents) and the pipeline.
# Exits 1 when xel-deck takes longer than the pipeline on the first deck.
#
# Usage: bench/deck_convert.sh [path/to/xel-deck]   (default: build/xel-deck)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deck=$(realpath "${1:-$root/build/xel-deck}")
runs=${RUNS:-3}
if [[ ! -x $deck ]]; then
  echo "deck_convert: $deck is not built" >&2
  exit 1
fi
[[ -x /usr/bin/time ]] || "$root/scripts/setup.sh" time
command -v iconv > /dev/null || { echo "deck_convert: iconv is not installed" >&2; exit 1; }

folder=
for place in /dev/shm "${XDG_RUNTIME_DIR:-}"; do
  if [[ -n $place && -d $place && -w $place ]] &&
    [[ $(stat -f -c %T "$place") == tmpfs ]]; then
    folder=$(mktemp -d "$place/xel-deck-bench.XXXXXX")
    break
  fi
done
if [[ -z $folder ]]; then
  echo "deck_convert: no memory file system (/dev/shm) to run in" >&2
  exit 1
fi
trap 'rm -rf "$folder"' EXIT
cd "$folder"

# A card of about 100 bytes: words, a number, now and then a letter beyond ASCII.
make_deck() {
  awk -v cards="$1" 'BEGIN {
    for (i = 1; i <= cards; i++) {
      accent = (i % 10 == 0) ? " caf\303\251 \305\223uvre" : " cafe oeuvre"
      printf "question number %d about the river and the mountain%s\tanswer %d: the long way round the hill\n", i, accent, i
    }
  }' > "$2"
}

# Cards of accented words (in UTF-8), or with plain, the same words unaccented.
make_accented_deck() {
  awk -v cards="$1" -v plain="$2" 'BEGIN {
    split("Br\303\274cke Stra\303\237e K\303\266nig \303\251t\303\251 ma\303\256tre gar\303\247on ma\303\261ana coraz\303\263n \303\204pfel Gr\303\266\303\237e", accented, " ")
    split("Brucke Strasse Konig ete maitre garcon manana corazon Apfel Grosse", unaccented, " ")
    for (i = 1; i <= cards; i++) {
      line = "question " i
      for (w = 0; w < 6; w++) line = line " " (plain ? unaccented[(i + w * 3) % 10 + 1] : accented[(i + w * 3) % 10 + 1])
      line = line "\tanswer"
      for (w = 0; w < 5; w++) line = line " " (plain ? unaccented[(i * 7 + w) % 10 + 1] : accented[(i * 7 + w) % 10 + 1])
      print line
    }
  }' > "$3"
}

# The best wall-clock seconds of RUNS runs of the command.
best_time() {
  local best='' start end elapsed
  for ((run = 0; run < runs; run++)); do
    rm -f out*.xel pipeline.xel
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s.%N)
    elapsed=$(echo "$end - $start" | bc -l 2>/dev/null || awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [[ -z $best ]] || awk -v a="$elapsed" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$elapsed
    fi
  done
  printf '%.3f' "$best"
}

pipeline() {
  awk -F'\t' '{print $1" : "$2}' "$1" | iconv -t CP437//TRANSLIT | sed 's/$/\r/' > pipeline.xel
}

convert() {
  "$deck" convert --from tsv "$1" out.xel
}

make_deck 100000 deck.tsv
bytes=$(stat -c %s deck.tsv)
echo "deck: 100000 cards, $bytes bytes, in $folder"
convert deck.tsv > /dev/null 2>&1 || { echo "deck_convert: xel-deck convert failed" >&2; exit 1; }
files=$(find . -maxdepth 1 -name 'out-*.xel' | wc -l)
echo "xel-deck wrote $files files"
ours=$(best_time convert deck.tsv)
theirs=$(best_time pipeline deck.tsv)
echo "xel-deck convert:        $ours s"
echo "awk | iconv | sed:       $theirs s"

peak() {
  rm -f out*.xel
  /usr/bin/time -f %M "$deck" convert --from tsv "$1" out.xel 2>&1 >/dev/null | tail -1
}
echo "peak memory, 100000 cards:  $(peak deck.tsv) KB"
make_deck 1000000 million.tsv
echo "peak memory, 1000000 cards: $(peak million.tsv) KB ($(stat -c %s million.tsv) bytes of tsv)"

make_accented_deck 100000 0 accented.tsv
make_accented_deck 100000 1 plain.tsv
echo "accented deck: 100000 cards, $(stat -c %s accented.tsv) bytes; plain twin $(stat -c %s plain.tsv) bytes"
echo "xel-deck convert, accented: $(best_time convert accented.tsv) s"
echo "xel-deck convert, plain:    $(best_time convert plain.tsv) s"
echo "awk | iconv | sed, accented: $(best_time pipeline accented.tsv) s"

if awk -v a="$ours" -v b="$theirs" 'BEGIN { exit !(a > b) }'; then
  echo "deck_convert: xel-deck convert is slower than the pipeline" >&2
  exit 1
fi
