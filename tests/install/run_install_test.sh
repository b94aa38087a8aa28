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

# The files an install must hold, relative to the prefix, sorted.
expected_files() {
  {
    echo bin/xel
    echo share/man/man1/xel.1
    local example
    for example in "$SOURCE"/examples/*.xel; do
      echo "share/xel/examples/$(basename "$example")"
    done
  } | sort
}

installed_files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }

same_files() {
  local root=$1 example
  cmp -s "$root/share/man/man1/xel.1" "$SOURCE/docs/xel.1" || return 1
  for example in "$SOURCE"/examples/*.xel; do
    cmp -s "$root/share/xel/examples/$(basename "$example")" "$example" || return 1
  done
}

# Checks one installed tree: the file list, the contents, the modes.
check_tree() {
  local what=$1 root=$2
  if [ "$(installed_files "$root")" = "$(expected_files)" ]; then
    pass "$what: holds bin/xel, share/man/man1/xel.1 and share/xel/examples/*.xel, nothing else"
  else
    fail "$what: the installed files differ from the expected ones"
    diff <(expected_files) <(installed_files "$root") | sed 's/^/      /'
  fi
  verify "$what: the manual page and the examples are the source files" same_files "$root"
  verify "$what: bin/xel is executable" test -x "$root/bin/xel"
  verify "$what: the manual page and the examples are not executable" \
    test ! -x "$root/share/man/man1/xel.1" -a ! -x "$root/share/xel/examples/capitals.xel"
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

# ---- The installed program starts ----------------------------------------------------------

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
