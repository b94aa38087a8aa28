#!/usr/bin/env bash
# The real xel binary under many terminal descriptions, each with a UTF-8 locale and with
# LANG=C: the desktop, a pull-down, a dialog and a click, and the terminal given back at exit.
# tmux does the drawing whatever TERM says, so the checks read what tmux shows: the glyphs or
# their line-drawing and ASCII stand-ins, where each stands, the colours sent, and the modes
# left at exit. Terminals that terminfo lacks, or that cannot place the cursor, must end xel
# with a message and status 1 before anything is drawn.
# Usage: terminal_matrix.sh PATH_TO_XEL. Ends with "N passed, M failed".
set -u

if [ $# -ne 1 ] || [ ! -x "$1" ] || ! command -v tmux >/dev/null 2>&1; then
  echo "usage: $0 PATH_TO_XEL (needs tmux)" >&2
  exit 2
fi
XEL=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
EXAMPLES=$(cd "$(dirname "$0")/../../examples" && pwd)
export LANG=C.UTF-8 LC_ALL=C.UTF-8 # for bash and tmux; xel gets its own below
unset TMUX COLORTERM

SOCKET=xel-matrix-$$
WORK=$(mktemp -d)
trap 'tmux -L "$SOCKET" kill-server >/dev/null 2>&1; rm -rf "$WORK"' EXIT
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

PASSED=0 FAILED=0 NAME= SCREEN=()
pass() { PASSED=$((PASSED + 1)); }
fail() {
  FAILED=$((FAILED + 1))
  echo "FAIL: $NAME: $1"
  local i
  for i in "${!SCREEN[@]}"; do printf '      %2d|%s|\n' $((i + 1)) "${SCREEN[i]}"; done
}

capture() { mapfile -t SCREEN < <(tm capture-pane -p -t "$NAME" 2>/dev/null); }
text_at() { local line=${SCREEN[$1 - 1]:-}; printf '%s' "${line:$2-1:$3}"; }
is_at() { [ "$(text_at "$1" "$2" "${#3}")" = "$3" ]; }
# The cell at ROW, COL is one of the glyphs given (the glyph and its stand-ins).
cell_in() {
  local cell glyph
  cell=$(text_at "$1" "$2" 1)
  shift 2
  for glyph in "$@"; do [ "$cell" = "$glyph" ] && return 0; done
  return 1
}
screen_has() {
  local line
  for line in "${SCREEN[@]}"; do [[ $line == *"$1"* ]] && return 0; done
  return 1
}
modes() {
  tm display -p -t "$NAME" '#{cursor_flag},#{alternate_on},#{mouse_any_flag},#{keypad_cursor_flag}'
}
wait_until() {
  local i
  for ((i = 0; i < 50; i++)); do
    capture
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
check() {
  local what=$1
  shift
  if wait_until "$@"; then pass; else fail "$what"; fi
}

start() {
  local name=$1 environment=$2
  NAME=$name
  rm -f "$WORK/$name.status"
  printf 'cd %q || exit 1\nenv %s %q 2>%q\necho $? >%q\nsleep 60\n' "$EXAMPLES" "$environment" \
    "$XEL" "$WORK/$name.err" "$WORK/$name.status" >"$WORK/$name.sh"
  tm new-session -d -x 80 -y 25 -s "$name" "sh $WORK/$name.sh"
}
status_is() { [ "$(cat "$WORK/$NAME.status" 2>/dev/null)" = "$1" ]; }
keys() { tm send-keys -t "$NAME" "$@"; }
click() {
  keys -l $'\e'"[<0;$2;$1M"
  keys -l $'\e'"[<0;$2;$1m"
}

# ---- What the screens look like ------------------------------------------------

SHADE=(░ a '#' ':') # the desktop's shade, its line-drawing letter, ASCII stand-ins
CORNER=(┌ l +)      # the single frame's upper left corner
DOUBLE=(╔ l +)      # the double frame's

menu_bar_shown() {
  is_at 1 5 File && is_at 1 13 Test && is_at 1 21 Scores && is_at 1 31 Options &&
    [[ $(text_at 1 72 8) =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]]
}
# Rows 2 to 24 are the same glyph, one of the shade's forms, in every cell.
desktop_shown() {
  menu_bar_shown || return 1
  cell_in 2 1 "${SHADE[@]}" || return 1
  local glyph r
  glyph=$(text_at 2 1 1)
  for ((r = 2; r <= 24; r++)); do
    [ "${SCREEN[r - 1]:-}" = "$(printf "$glyph%.0s" {1..80})" ] || return 1
  done
}
about_shown() { screen_has "Enjoy the learning" && screen_has "Ok" && cell_in 7 15 "${DOUBLE[@]}"; }
file_menu_open() {
  cell_in 2 3 "${CORNER[@]}" && is_at 3 5 "Open test" && is_at 4 5 "Browse file" &&
    is_at 6 5 "Quit   AltX"
}
scores_menu_open() { cell_in 2 19 "${CORNER[@]}" && is_at 3 21 "Display scores"; }
help_shown() { is_at 3 38 " Help " && is_at 4 6 "The file format of Xel files is very simple!"; }
quit_box_shown() { screen_has "Are you sure you want to exit?"; }
# The colours tmux was sent: none at all for a terminal without colours, and then the
# highlighted item must still stand out (reverse video) from the one below it.
colours_right() {
  local page
  page=$(tm capture-pane -p -e -t "$NAME")
  if [ "$1" = none ]; then
    ! grep -qE $'\e''\[([0-9]+;)*(3[0-7]|4[0-7]|9[0-7]|38|48)(;[0-9]+)*m' <<<"$page" || return 1
    [ "$(sed -n 3p <<<"$page" | grep -o $'\e''\[[0-9;]*m' | tr -d '\n')" != \
      "$(sed -n 4p <<<"$page" | grep -o $'\e''\[[0-9;]*m' | tr -d '\n')" ]
  else
    grep -qE $'\e''\[([0-9]+;)*(4[0-7]|48)(;[0-9]+)*m' <<<"$page"
  fi
}
restored() { status_is 0 && [ "$(modes)" = "1,0,0,0" ]; }
untouched() {
  status_is 1 && [ "$(modes | cut -d, -f2-3)" = "0,0" ] && [ -z "$(printf '%s' "${SCREEN[*]}" | tr -d ' ')" ]
}

# ---- The matrix --------------------------------------------------------------------

run_terminal() {
  local term=$1 locale=$2 extra=$3 colours=$4 mouse
  start "$term-${locale/./-}" "TERM=$term LANG=$locale LC_ALL=$locale $extra"
  mouse=0
  infocmp -1 "$term" 2>/dev/null | grep -q 'kmous=' && mouse=1
  check "About box on start-up" about_shown
  keys Enter
  check "desktop" desktop_shown
  [ "$(modes | cut -d, -f2-3)" = "1,$mouse" ] && pass || fail "alternate screen, mouse $mouse"
  keys Enter
  check "File pull-down" file_menu_open
  check "colours ($colours)" colours_right "$colours"
  keys Escape
  check "pull-down closed" desktop_shown
  keys F1
  check "Help dialog" help_shown
  keys Escape
  check "Help closed" desktop_shown
  click 1 22
  if [ $mouse = 1 ]; then
    check "click on Scores opens its pull-down" scores_menu_open
    keys Escape
  else
    sleep 0.3
  fi
  check "desktop after the click" desktop_shown
  keys M-x
  check "quit box" quit_box_shown
  keys Enter
  check "exit with status 0, terminal restored" restored
  tm kill-session -t "$NAME"
}

for locale in C.UTF-8 C; do
  run_terminal tmux-256color "$locale" "" some
  run_terminal screen "$locale" "" some
  run_terminal screen-256color "$locale" "" some
  run_terminal xterm-256color "$locale" "COLORTERM=truecolor" some
  run_terminal xterm "$locale" "" some
  run_terminal linux "$locale" "" some
  run_terminal vt220 "$locale" "" none
done

for term in no-such-terminal dumb; do
  start "$term" "TERM=$term"
  check "ends with status 1 before drawing" untouched
  grep -q "^xel: .*$term" "$WORK/$NAME.err" && pass || fail "message on standard error"
  tm kill-session -t "$NAME"
done
# An entry that terminfo lacks (kitty, foot, alacritty without theirs): the two ways out.
NAME=no-such-terminal
grep -q "ncurses-term.*TERM=xterm-256color" "$WORK/$NAME.err" && pass ||
  fail "message names ncurses-term and TERM=xterm-256color: $(cat "$WORK/$NAME.err")"
start no-term "-u TERM"
check "ends with status 1 before drawing" untouched
grep -q "^xel: TERM is not set" "$WORK/$NAME.err" && pass || fail "message on standard error"

echo "terminal matrix: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
