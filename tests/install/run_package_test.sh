#!/usr/bin/env bash
# Package test: makes the Debian package with `cpack -G DEB` from the build folder's CPack
# configuration, into a temporary folder, and reads it back with dpkg-deb: its fields, its
# stated dependencies, its file list, and the program it unpacks.
# Usage: run_package_test.sh BUILD_DIR SOURCE_DIR
# Prints one line per check and ends with "N passed, M failed"; exits 77 (skipped) where
# dpkg-deb is missing.
set -u

# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"
take_folders "$@"

if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "SKIP: dpkg-deb is not installed (it comes with dpkg), so no Debian package is checked"
  exit 77
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
trap 'exit 130' INT TERM

if cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1; then
  pass "cpack -G DEB succeeds"
else
  fail "cpack -G DEB succeeds"
  sed 's/^/      /' "$WORK/cpack.log"
fi
DEBS=("$WORK"/out/*.deb)
if [ ${#DEBS[@]} -ne 1 ] || [ ! -f "${DEBS[0]}" ]; then
  fail "cpack makes exactly one .deb (found: ${DEBS[*]})"
  finish
fi
DEB=${DEBS[0]}
ARCH=$(dpkg --print-architecture 2>/dev/null || echo amd64)
check "the package file is xel_1.0.0_$ARCH.deb (got $(basename "$DEB"))" \
  test "$(basename "$DEB")" = "xel_1.0.0_$ARCH.deb"

field() { dpkg-deb -f "$DEB" "$1"; }
check "Package: xel" test "$(field Package)" = xel
check "Version: 1.0.0" test "$(field Version)" = 1.0.0
check "Architecture: $ARCH" test "$(field Architecture)" = "$ARCH"
check "Section: education" test "$(field Section)" = education
check "a Maintainer with an address" grep -qE '^.+ <[^ ]+@[^ ]+>$' <<<"$(field Maintainer)"
check "a Description with a summary and a long text" \
  test "$(field Description | head -n 1)" = "full-screen flash-card tester for the terminal" \
  -a "$(field Description | wc -l)" -gt 2
check "no Homepage" test -z "$(field Homepage)"
DEPENDS=$(field Depends)
# The package names of Depends, one a line, without their versions.
depended() { tr ',' '\n' <<<"$DEPENDS" | sed 's/^ *//; s/[ (].*//'; }
for library in libc6 libstdc++6 libtinfo6 libxml2; do
  check "Depends names $library ($DEPENDS)" grep -qxF "$library" <(depended)
done

# The listing, and the files' paths in it.
dpkg-deb -c "$DEB" >"$WORK/listing"
awk '$1 !~ /^d/ { print $6 }' "$WORK/listing" | sort >"$WORK/listed"
{
  echo ./usr/bin/xel
  echo ./usr/bin/xel-deck
  echo ./usr/share/man/man1/xel.1
  echo ./usr/share/man/man1/xel-deck.1
  for example in "$SOURCE"/examples/*.xel; do
    echo "./usr/share/xel/examples/$(basename "$example")"
  done
} | sort >"$WORK/expected"
if cmp -s "$WORK/listed" "$WORK/expected"; then
  pass "dpkg-deb -c lists usr/bin/xel, usr/bin/xel-deck, their manual pages and every example, nothing else"
else
  fail "dpkg-deb -c lists usr/bin/xel, usr/bin/xel-deck, their manual pages and every example, nothing else"
  diff "$WORK/expected" "$WORK/listed" | sed 's/^/      /'
fi
check "usr/bin/xel is listed executable" \
  grep -q '^-rwxr-xr-x root/root .* \./usr/bin/xel$' "$WORK/listing"
check "usr/bin/xel-deck is listed executable" \
  grep -q '^-rwxr-xr-x root/root .* \./usr/bin/xel-deck$' "$WORK/listing"

# The unpacked program is the build's, stripped: it runs and refuses a non-terminal.
dpkg-deb -x "$DEB" "$WORK/root"
check "the unpacked manual page is docs/xel.1" \
  cmp -s "$WORK/root/usr/share/man/man1/xel.1" "$SOURCE/docs/xel.1"
check "the unpacked manual page of xel-deck is docs/xel-deck.1" \
  cmp -s "$WORK/root/usr/share/man/man1/xel-deck.1" "$SOURCE/docs/xel-deck.1"
check "the unpacked xel-deck runs: --version" \
  test "$("$WORK/root/usr/bin/xel-deck" --version)" = "xel-deck 1.0"
"$WORK/root/usr/bin/xel" </dev/null >/dev/null 2>"$WORK/stdin.err"
status=$?
check "the unpacked xel ends with status 1 when input is not a terminal (got $status)" \
  test "$status" = 1
check "the unpacked xel is stripped (smaller than build/xel)" \
  test "$(stat -c %s "$WORK/root/usr/bin/xel")" -lt "$(stat -c %s "$BUILD/xel")"

finish
