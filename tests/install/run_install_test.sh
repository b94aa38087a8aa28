#!/usr/bin/env bash
# Install test: installs the build into temporary prefixes (with --prefix alone and with
# DESTDIR), checks that exactly the program, the manual page and the sample question files
# arrive where a Unix system keeps them, and that the installed program starts: it refuses
# input that is not a terminal, and in tmux it shows the About box and quits with status 0.
# Usage: run_install_test.sh BUILD_DIR SOURCE_DIR
# Prints one line per check and ends with "N passed, M failed".
set -u

# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"
take_folders "$@"

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX COLORTERM DESTDIR

WORK=$(mktemp -d)
SOCKET=xel-install-$$
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The files an install must hold, relative to the prefix, sorted.
expected_files() {
  {
    echo bin/xel
    echo bin/xel-deck
    echo share/man/man1/xel.1
    echo share/man/man1/xel-deck.1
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
  cmp -s "$root/share/man/man1/xel-deck.1" "$SOURCE/docs/xel-deck.1" || return 1
  for example in "$SOURCE"/examples/*.xel; do
    cmp -s "$root/share/xel/examples/$(basename "$example")" "$example" || return 1
  done
}

# Checks one installed tree: the file list, the contents, the modes.
check_tree() {
  local what=$1 root=$2
  if [ "$(installed_files "$root")" = "$(expected_files)" ]; then
    pass "$what: holds bin/xel, bin/xel-deck, their manual pages and share/xel/examples/*.xel, nothing else"
  else
    fail "$what: the installed files differ from the expected ones"
    diff <(expected_files) <(installed_files "$root") | sed 's/^/      /'
  fi
  check "$what: the manual page and the examples are the source files" same_files "$root"
  check "$what: bin/xel is executable" test -x "$root/bin/xel"
  check "$what: bin/xel-deck is executable" test -x "$root/bin/xel-deck"
  check "$what: the manual page and the examples are not executable" \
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
check "DESTDIR: nothing is installed outside DESTDIR/opt/xel" \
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
check "installed xel: input that is not a terminal ends it with status 1 (got $status)" \
  test "$status" = 1
check "installed xel: ... and a message on standard error" test -s "$WORK/stdin.err"

if ! command -v tmux >/dev/null 2>&1; then
  fail "installed xel in tmux: tmux is not installed"
else
  {
    echo "cd $(printf '%q' "$EXAMPLES") || exit 1"
    printf '%q\n' "$XEL"
    echo "echo \$? >$(printf '%q' "$WORK/status")"
    echo "sleep 60"
  } >"$WORK/run.sh"
  tm new-session -d -x 80 -y 25 -s install "sh $(printf '%q' "$WORK/run.sh")"
  if [ "$(tm display -p -t install '#{window_width}x#{window_height}')" != 80x25 ]; then
    tm resize-window -t install -x 80 -y 25
  fi

  # Polls the pane for at most 5 s until it shows the text.
  pane_shows() {
    local i
    for ((i = 0; i < 50; i++)); do
      tm capture-pane -p -t install 2>/dev/null | grep -qF -- "$1" && return 0
      sleep 0.1
    done
    return 1
  }
  status_file_is() {
    local i
    for ((i = 0; i < 50; i++)); do
      [ "$(cat "$WORK/status" 2>/dev/null)" = "$1" ] && return 0
      sleep 0.1
    done
    return 1
  }

  check "installed xel in tmux: the About box appears" \
    pane_shows "Xel - the flash-card tester for terminals"
  tm send-keys -t install Enter
  check "installed xel in tmux: Enter shows the desktop's menu bar" pane_shows "Options"
  tm send-keys -t install M-x
  check "installed xel in tmux: Alt-X asks to quit" pane_shows "Are you sure you want to exit?"
  tm send-keys -t install Enter
  check "installed xel in tmux: Yes ends it with status 0" status_file_is 0
fi

finish
