#!/usr/bin/env bash
# Install test: installs the build into temporary prefixes (with --prefix alone and with
# DESTDIR), checks that exactly the program, the manual page and the sample question files
# arrive where a Unix system keeps them, and that the installed program starts: it refuses
# input that is not a terminal, and in tmux it shows the About box and quits with status 0.
# Usage: run_install_test.sh BUILD_DIR SOURCE_DIR
# Prints one line per check and ends with "N passed, M failed".
# Checks take their predicates by name (check NAME PREDICATE...), which shellcheck does not
# follow: it would call every predicate unreachable.
# shellcheck disable=SC2317
set -u

# shellcheck source=tests/install/checks.sh
. "$(dirname "$0")/checks.sh"
take_folders "$@"
unset DESTDIR
harness_tmux

installed_files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }

# Checks one installed tree: the file list, the contents, the modes.
check_tree() {
  local what=$1 root=$2
  if [ "$(installed_files "$root")" = "$(expected_files)" ]; then
    pass "$what: holds bin/xel, bin/xel-deck, their manual pages (.gz), share/doc/xel/{copyright,changelog.gz} and share/xel/examples/*.xel, nothing else"
  else
    fail "$what: the installed files differ from the expected ones"
    diff <(expected_files) <(installed_files "$root") | sed 's/^/      /'
  fi
  verify "$what: the manual pages decompress to docs/; the examples are the source files" \
    same_as_source "$root"
  verify "$what: the manual page is compressed with gzip -9n" \
    gzip_9n "$root/share/man/man1/xel.1.gz"
  verify "$what: share/doc/xel/copyright is LICENSE in the machine-readable form" \
    dep5_copyright "$root/share/doc/xel/copyright"
  verify "$what: share/doc/xel/changelog.gz is a Debian changelog, gzip -9n" \
    debian_changelog "$root/share/doc/xel/changelog.gz"
  verify "$what: bin/xel is executable" test -x "$root/bin/xel"
  verify "$what: bin/xel-deck is executable" test -x "$root/bin/xel-deck"
  verify "$what: the manual page and the examples are not executable" \
    test ! -x "$root/share/man/man1/xel.1.gz" -a ! -x "$root/share/xel/examples/capitals.xel" \
    -a ! -x "$root/share/doc/xel/copyright"
}

# ---- Install with --prefix alone, and with DESTDIR -----------------------------------------

PREFIX=$WORK/prefix
if cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1; then
  pass "cmake --install --prefix succeeds"
else
  fail "cmake --install --prefix succeeds"
  sed 's/^/      /' "$WORK/install.log"
fi
check_tree "--prefix" "$PREFIX"

if DESTDIR=$WORK/stage cmake --install "$BUILD" --prefix /opt/xel >"$WORK/stage.log" 2>&1; then
  pass "DESTDIR=... cmake --install --prefix /opt/xel succeeds"
else
  fail "DESTDIR=... cmake --install --prefix /opt/xel succeeds"
  sed 's/^/      /' "$WORK/stage.log"
fi
check_tree "DESTDIR + /opt/xel" "$WORK/stage/opt/xel"
verify "DESTDIR: nothing is installed outside DESTDIR/opt/xel" \
  test "$(ls -A "$WORK/stage")" = opt -a "$(ls -A "$WORK/stage/opt")" = xel

XEL=$PREFIX/bin/xel
EXAMPLES=$PREFIX/share/xel/examples

# ---- The installed programs start ----------------------------------------------------------

check "installed xel-deck: --version says xel-deck 1.0" \
  test "$("$PREFIX/bin/xel-deck" --version)" = "xel-deck 1.0"
check "installed xel-deck: every sample file loads" \
  "$PREFIX/bin/xel-deck" check "$EXAMPLES"/*.xel

(cd "$EXAMPLES" && "$XEL" </dev/null >"$WORK/stdin.out" 2>"$WORK/stdin.err")
status=$?
verify "installed xel: input that is not a terminal ends it with status 1 (got $status)" \
  test "$status" = 1
verify "installed xel: ... and a message on standard error" test -s "$WORK/stdin.err"

SESSION_DIR=$EXAMPLES
start_xel install "installed xel in tmux"
check_also "installed xel in tmux: the About box names Xel" \
  screen_has "Xel - the flash-card tester for terminals"
keys Enter
check "installed xel in tmux: Enter shows the desktop" desktop_shown
keys M-x
check "installed xel in tmux: Alt-X asks to quit" screen_has "Are you sure you want to exit?"
keys Enter
check "installed xel in tmux: Yes ends it with status 0" status_is 0

finish
