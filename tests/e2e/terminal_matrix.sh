#!/usr/bin/env bash
# The real xel binary under many terminal descriptions, each with a UTF-8 locale and with
# LANG=C: the desktop, a pull-down, a dialog and a click, and the terminal given back at exit.
# tmux does the drawing whatever TERM says, so the checks read what tmux shows: the glyphs or
# their line-drawing and ASCII stand-ins, where each stands, the colours sent, and the modes
# left at exit. Terminals that terminfo lacks, or that cannot place the cursor, must end xel
# with a message and status 1 before anything is drawn.
# Usage: terminal_matrix.sh PATH_TO_XEL [FILTER | --list]
# FILTER (or XEL_CHECKS) runs only the sections whose title it matches, e.g. 'vt220' or
# 'xterm.* C$'. Ends with "N passed, M failed".
# Checks take their predicates by name (check NAME PREDICATE...), which shellcheck does not
# follow: it would call every predicate unreachable.
# shellcheck disable=SC2317
set -u

# shellcheck source=tests/e2e/harness.sh
source "$(dirname "$0")/harness.sh"
e2e_setup "$@" # a UTF-8 locale for bash and tmux; xel gets its own below

# with_environment NAME ENVIRONMENT: the command that starts xel in session NAME with the
# environment given (env(1)'s arguments), its standard error kept in WORK/NAME.err.
with_environment() {
  printf 'env %s %q 2>%q' "$2" "$XEL" "$WORK/$1.err"
}

# ---- What the screens look like ------------------------------------------------

SHADES=(░ a '#' ':') # the desktop's shade, its line-drawing letter, ASCII stand-ins
CORNER=(┌ l +)       # the single frame's upper left corner
DOUBLE=(╔ l +)       # the double frame's

# The menu bar, the clock, and rows 2 to 24 the same glyph in every cell, one of the shade's
# forms.
any_desktop_shown() {
  menu_bar_shown && clock_shown || return 1
  cell_in 2 1 "${SHADES[@]}" || return 1
  local glyph r
  glyph=$(text_at 2 1 1)
  for ((r = 2; r <= 24; r++)); do
    [ "${SCREEN[r - 1]:-}" = "$(printf "$glyph%.0s" {1..80})" ] || return 1
  done
}
any_about_shown() { screen_has "Enjoy the learning" && screen_has "Ok" && cell_in 7 15 "${DOUBLE[@]}"; }
STARTED=any_about_shown
any_file_menu_open() {
  cell_in 2 3 "${CORNER[@]}" && is_at 3 5 "Open test" && is_at 4 5 "Browse file" &&
    is_at 6 5 "Quit   AltX"
}
any_scores_menu_open() { cell_in 2 19 "${CORNER[@]}" && is_at 3 21 "Display scores"; }
help_shown() { is_at 3 38 " Help " && is_at 4 6 "The file format of Xel files is very simple!"; }
quit_box_shown() { screen_has "Are you sure you want to exit?"; }
# The colours the pane shows, read through xel_screen_cells: none at all for a terminal
# without colours, and then the highlighted item (row 3) must still stand out from the one
# below it; some background colour for the others.
colours_right() {
  capture_colours || return 1
  local i
  if [ "$1" = none ]; then
    for i in "${!ATTR[@]}"; do
      [ "${ATTR[i]:0:2}" = -- ] || return 1
    done
    [ "${ATTR[*]:160:80}" != "${ATTR[*]:240:80}" ]
  else
    for i in "${!ATTR[@]}"; do
      [ "${ATTR[i]:0:1}" = - ] || return 0
    done
    return 1
  fi
}
restored() { status_is 0 && modes_are 3-6 "1,0,0,0"; }
untouched() {
  status_is 1 && modes_are 4-5 "0,0" && [ -z "$(printf '%s' "${SCREEN[*]}" | tr -d ' ')" ]
}

# ---- The matrix --------------------------------------------------------------------

run_terminal() {
  local term=$1 locale=$2 extra=$3 colours=$4 mouse name session=$1-${2/./-}
  name="$term $locale"
  start_xel "$session" "$name" \
    "$(with_environment "$session" "TERM=$term LANG=$locale LC_ALL=$locale $extra")"
  mouse=0
  infocmp -1 "$term" 2>/dev/null | grep -q 'kmous=' && mouse=1
  keys Enter
  check "$name: desktop" any_desktop_shown
  check "$name: alternate screen, mouse $mouse" modes_are 4-5 "1,$mouse"
  keys Enter
  check "$name: File pull-down" any_file_menu_open
  check "$name: colours ($colours)" colours_right "$colours"
  keys Escape
  check "$name: pull-down closed" any_desktop_shown
  keys F1
  check "$name: Help dialog" help_shown
  keys Escape
  check "$name: Help closed" any_desktop_shown
  click 1 22
  if [ "$mouse" = 1 ]; then
    check "$name: click on Scores opens its pull-down" any_scores_menu_open
    keys Escape
  else
    sleep 0.3
  fi
  check "$name: desktop after the click" any_desktop_shown
  keys M-x
  check "$name: quit box" quit_box_shown
  keys Enter
  check "$name: exit with status 0, terminal restored" restored
  tm kill-session -t "$TARGET"
}

for locale in C.UTF-8 C; do
  section "tmux-256color $locale" run_terminal tmux-256color "$locale" "" some
  section "screen $locale" run_terminal screen "$locale" "" some
  section "screen-256color $locale" run_terminal screen-256color "$locale" "" some
  section "xterm-256color $locale, COLORTERM=truecolor" run_terminal xterm-256color "$locale" \
    "COLORTERM=truecolor" some
  section "xterm $locale" run_terminal xterm "$locale" "" some
  section "linux $locale" run_terminal linux "$locale" "" some
  section "vt220 $locale" run_terminal vt220 "$locale" "" none
done

# Terminals that terminfo lacks or that cannot place the cursor, and no TERM at all.
refused() {
  local name=$1 environment=$2 message=$3
  start_session "$name" "$(with_environment "$name" "$environment")"
  check "$name: ends with status 1 before drawing" untouched
  verify "$name: message on standard error" grep -q "^xel: $message" "$WORK/$name.err"
  tm kill-session -t "$name"
}
refused_checks() {
  refused no-such-terminal TERM=no-such-terminal ".*no-such-terminal"
  # An entry that terminfo lacks (kitty, foot, alacritty without theirs): the two ways out.
  verify "no-such-terminal: message names ncurses-term and TERM=xterm-256color" \
    grep -q "ncurses-term.*TERM=xterm-256color" "$WORK/no-such-terminal.err"
  refused dumb TERM=dumb ".*dumb"
  refused no-term "-u TERM" "TERM is not set"
}
section "unknown terminals: no-such-terminal, dumb, no TERM" refused_checks

finish
