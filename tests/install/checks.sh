# shellcheck shell=bash
# What the install and package tests share beyond the harness of the end-to-end scripts
# (tests/e2e/harness.sh, which this sources: the counter, verify, finish, the tmux sessions).

# shellcheck source=tests/e2e/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/harness.sh"

# take_folders BUILD_DIR SOURCE_DIR: the two folders as absolute paths in BUILD and SOURCE, or
# the usage and status 2.
# shellcheck disable=SC2034  # BUILD and SOURCE are read by the test that sources this file
take_folders() {
  if [ $# -ne 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
    echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2
    exit 2
  fi
  BUILD=$(cd "$1" && pwd)
  SOURCE=$(cd "$2" && pwd)
}

# ---- What an install holds ---------------------------------------------------------------

# The programs in bin/; each manual page of docs/ (NAME.SECTION) is installed compressed.
PROGRAMS=(xel xel-deck)
manual_pages() { printf '%s\n' "$SOURCE"/docs/*.[1-9]; }

# The files an install holds below its prefix, sorted.
expected_files() {
  {
    local program page example
    for program in "${PROGRAMS[@]}"; do echo "bin/$program"; done
    while read -r page; do
      echo "share/man/man${page##*.}/$(basename "$page").gz"
    done < <(manual_pages)
    echo share/doc/xel/copyright
    echo share/doc/xel/changelog.gz
    for example in "$SOURCE"/examples/*.xel; do
      echo "share/xel/examples/$(basename "$example")"
    done
  } | sort
}

# The manual pages below ROOT decompress to docs/, the examples are the source files.
same_as_source() {
  local root=$1 page example
  while read -r page; do
    gzip -dc "$root/share/man/man${page##*.}/$(basename "$page").gz" | cmp -s - "$page" || return 1
  done < <(manual_pages)
  for example in "$SOURCE"/examples/*.xel; do
    cmp -s "$root/share/xel/examples/$(basename "$example")" "$example" || return 1
  done
}

# FILE is compressed as gzip -9n writes it: no file name (flag bit 3), no time stamp (bytes
# 4 to 7), the slowest compression (extra flags 2).
gzip_9n() {
  local -a header
  read -r -a header < <(od -An -tu1 -N10 "$1")
  [ "${header[0]}" = 31 ] && [ "${header[1]}" = 139 ] && [ $((header[3] & 8)) = 0 ] &&
    [ "${header[4]}${header[5]}${header[6]}${header[7]}" = 0000 ] && [ "${header[8]}" = 2 ] &&
    gzip -t "$1"
}

# FILE is the licence in Debian's machine-readable form: its Format line, one Files paragraph
# for every file under the copyright of LICENSE, and LICENSE's terms word for word.
dep5_copyright() {
  local file=$1 terms
  [ "$(head -n 1 "$file")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] || return 1
  grep -qx 'Files: \*' "$file" && grep -qx 'Copyright: 2026 The Xel developers' "$file" &&
    grep -qx 'License: Expat' "$file" || return 1
  grep -qx 'Copyright (c) 2026 The Xel developers' "$SOURCE/LICENSE" || return 1
  # The paragraph that gives the licence's text: its continuation lines, " ." a blank line.
  terms=$(awk '/^License: Expat$/ { n++; next } n == 2 && /^ / { print }' "$file" |
    sed 's/^ //; s/^\.$//')
  [ "$terms" = "$(sed '1,/^Copyright/d' "$SOURCE/LICENSE" | sed '1{/^$/d}')" ]
}

# FILE is a Debian changelog of this version with its trailer, compressed with gzip -9n.
debian_changelog() {
  local text
  gzip_9n "$1" && text=$(gzip -dc "$1") || return 1
  [[ $(head -n 1 <<<"$text") =~ ^xel\ \(1\.0\.0\)\ [a-z]+\;\ urgency=[a-z]+$ ]] &&
    grep -qE '^ -- .+ <[^ ]+@[^ ]+>  [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} ' <<<"$text"
}
