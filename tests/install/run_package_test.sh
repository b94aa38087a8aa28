#!/usr/bin/env bash
# Package test: makes the Debian package with `cpack -G DEB` from the build folder's CPack
# configuration, into a temporary folder, and reads it back with dpkg-deb: its fields, its
# stated dependencies, its file list, the files and the program it unpacks; then lintian must
# find no error and no warning in it (the test installs lintian where missing, as root).
# Usage: run_package_test.sh BUILD_DIR SOURCE_DIR
# Prints one line per check and ends with "N passed, M failed"; exits 77 (skipped) where
# dpkg-deb is missing.
set -u

# shellcheck source=tests/install/checks.sh
. "$(dirname "$0")/checks.sh"
take_folders "$@"

if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "SKIP: dpkg-deb is not installed (it comes with dpkg), so no Debian package is checked"
  exit 77
fi

harness_work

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
verify "the package file is xel_1.0.0_$ARCH.deb (got $(basename "$DEB"))" \
  test "$(basename "$DEB")" = "xel_1.0.0_$ARCH.deb"

field() { dpkg-deb -f "$DEB" "$1"; }
verify "Package: xel" test "$(field Package)" = xel
verify "Version: 1.0.0" test "$(field Version)" = 1.0.0
verify "Architecture: $ARCH" test "$(field Architecture)" = "$ARCH"
verify "Section: education" test "$(field Section)" = education
verify "a Maintainer with an address" grep -qE '^.+ <[^ ]+@[^ ]+>$' <<<"$(field Maintainer)"
verify "a Description with a summary and a long text" \
  test "$(field Description | head -n 1)" = "full-screen flash-card tester for the terminal" \
  -a "$(field Description | wc -l)" -gt 2
verify "no Homepage" test -z "$(field Homepage)"
DEPENDS=$(field Depends)
# The package names of Depends, one a line, without their versions.
depended() { tr ',' '\n' <<<"$DEPENDS" | sed 's/^ *//; s/[ (].*//'; }
for library in libc6 libstdc++6 libtinfo6 libxml2; do
  verify "Depends names $library ($DEPENDS)" grep -qxF "$library" <(depended)
done
# Xel loads utf8proc, and xel-deck libzip, when first needed, so no link names them: Depends
# must.
for library in libutf8proc libzip; do
  verify "Depends names $library ($DEPENDS)" grep -qE "^${library}[0-9]" <(depended)
done

# The long description within 80 columns of the control file, as lintian wants it.
dpkg-deb -f "$DEB" Description | tail -n +2 >"$WORK/description"
verify "every line of the Description within 80 columns" \
  test -z "$(awk 'length($0) + 1 > 80' "$WORK/description")" -a -s "$WORK/description"

# The listing, and the files' paths in it.
dpkg-deb -c "$DEB" >"$WORK/listing"
awk '$1 !~ /^d/ { print $6 }' "$WORK/listing" | sort >"$WORK/listed"
expected_files | sed 's|^|./usr/|' >"$WORK/expected"
if cmp -s "$WORK/listed" "$WORK/expected"; then
  pass "dpkg-deb -c lists usr/bin/xel, usr/bin/xel-deck, the compressed manual pages, copyright, changelog.gz and every example, nothing else"
else
  fail "dpkg-deb -c lists usr/bin/xel, usr/bin/xel-deck, the compressed manual pages, copyright, changelog.gz and every example, nothing else"
  diff "$WORK/expected" "$WORK/listed" | sed 's/^/      /'
fi
verify "usr/bin/xel is listed executable" \
  grep -q '^-rwxr-xr-x root/root .* \./usr/bin/xel$' "$WORK/listing"
verify "every other file is listed rw-r--r-- root/root" \
  test -z "$(awk '$1 !~ /^d/ && $6 !~ /^\.\/usr\/bin\// && ($1 != "-rw-r--r--" || $2 != "root/root")' "$WORK/listing")"
verify "usr/bin/xel-deck is listed executable" \
  grep -q '^-rwxr-xr-x root/root .* \./usr/bin/xel-deck$' "$WORK/listing"

# The unpacked files: the manual page and the examples as in the source, the licence and the
# changelog in Debian's forms, and the program the build's, stripped: it runs and refuses a
# non-terminal.
dpkg-deb -x "$DEB" "$WORK/root"
verify "the unpacked manual pages decompress to docs/; the examples are the source files" \
  same_as_source "$WORK/root/usr"
verify "the manual page is compressed with gzip -9n" gzip_9n "$WORK/root/usr/share/man/man1/xel.1.gz"
verify "usr/share/doc/xel/copyright is LICENSE in the machine-readable form" \
  dep5_copyright "$WORK/root/usr/share/doc/xel/copyright"
verify "usr/share/doc/xel/changelog.gz is a Debian changelog of 1.0.0, gzip -9n" \
  debian_changelog "$WORK/root/usr/share/doc/xel/changelog.gz"
verify "the unpacked xel-deck runs: --version" \
  test "$("$WORK/root/usr/bin/xel-deck" --version)" = "xel-deck 1.0"
"$WORK/root/usr/bin/xel" </dev/null >/dev/null 2>"$WORK/stdin.err"
status=$?
verify "the unpacked xel ends with status 1 when input is not a terminal (got $status)" \
  test "$status" = 1
verify "the unpacked xel is stripped (smaller than build/xel)" \
  test "$(stat -c %s "$WORK/root/usr/bin/xel")" -lt "$(stat -c %s "$BUILD/xel")"

# lintian, Debian's package checker: no error and no warning (its notes, I:, are shown).
if ! command -v lintian >/dev/null 2>&1; then
  "$SOURCE/scripts/setup.sh" lintian >"$WORK/setup.log" 2>&1 || sed 's/^/      /' "$WORK/setup.log"
fi
if command -v lintian >/dev/null 2>&1; then
  lintian --display-info "$DEB" >"$WORK/lintian" 2>&1
  sed 's/^/      lintian: /' "$WORK/lintian"
  verify "lintian reports no error and no warning" \
    test -z "$(grep -E '^[EW]: ' "$WORK/lintian")" -a -z "$(grep -E '^(internal|fatal)' "$WORK/lintian")"
else
  fail "lintian reports no error and no warning: lintian is not installed (apt-get install lintian)"
fi

finish
