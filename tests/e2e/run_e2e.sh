#!/usr/bin/env bash
# End-to-end test: runs the real xel binary in a detached tmux session of
# 80 x 25 cells, types keys and mouse reports into it and reads the screen
# and the terminal's modes back.
# Usage: run_e2e.sh PATH_TO_XEL [FILTER | --list]
# FILTER (or XEL_CHECKS) runs only the sections whose title it matches, e.g. 'file dialog'.
# Prints one line per check and ends with "N passed, M failed".
# Checks take their predicates by name (check NAME PREDICATE...), which shellcheck does not
# follow: it would call every predicate unreachable.
# shellcheck disable=SC2317
set -u

# shellcheck source=tests/e2e/harness.sh
source "$(dirname "$0")/harness.sh"
e2e_setup "$@"

# ---- What the screens look like ---------------------------------------------

rows_blank() {
  local r
  for ((r = $1; r <= $2; r++)); do
    row_is "$r" "$BLANK" || return 1
  done
}

about_on_blank_screen() {
  about_box_shown &&
    is_at 1 1 "$(printf '%71s' '')" && is_at 1 80 " " && clock_shown &&
    rows_blank 2 6 && rows_blank $((ABOUT_BOTTOM + 2)) 25
}

file_menu_open() {
  is_at 2 3 "┌" && is_at 2 17 "┐" &&
    is_at 3 5 "Open test" && is_at 4 5 "Browse file" &&
    is_at 5 3 "├─────────────┤" &&
    is_at 6 5 "Quit   AltX" &&
    is_at 7 3 "└" && is_at 7 17 "┘"
}

test_menu_open() {
  is_at 2 11 "┌" && is_at 2 42 "┐" &&
    is_at 3 13 "Single answer - Random" &&
    is_at 4 13 "Single answer - Sequential" &&
    is_at 5 13 "Single answer - Revision" &&
    is_at 6 11 "├──────────────────────────────┤" &&
    is_at 7 13 "Multiple choice - Random" &&
    is_at 8 13 "Multiple choice - Sequential" &&
    is_at 9 13 "Multiple choice - Revision" &&
    is_at 10 11 "└" && is_at 10 42 "┘"
}

file_menu_gone() { is_at 3 1 "░░░░░░░░░░" && is_at 7 1 "░░░░░░░░░░"; }

scores_menu_open() {
  is_at 2 19 "┌" && is_at 2 36 "┐" &&
    is_at 3 21 "Display scores" && is_at 4 21 "Reset scores" &&
    is_at 5 19 "└" && is_at 5 36 "┘"
}

scores_window_shown() {
  row_has 3 " Display Scores " && screen_has "You scored in the last test:" &&
    screen_has "Time taken: 0 minutes 0 seconds" && screen_has "► Ok ◄"
}

HELP_LINE_1="The file format of Xel files is very simple!"
HELP_LINE_3="Using any text editor such as Notepad, Edit, NE etc, create a file"
HELP_LINE_16="To reset scores to nil, reload the same file again"

# Help: 70 columns of text from column 6, rows 4 to 19 (16 rows of 20 lines).
help_shown() {
  is_at 3 38 " Help " && is_at 4 6 "$HELP_LINE_1" && is_at 19 6 "$HELP_LINE_16" &&
    [ "$(modes | cut -d, -f1-3)" = "75,3,1" ]
}

help_scrolled_by_one() {
  is_at 3 38 " Help " && is_at 4 6 "$(printf '%70s' '')" && is_at 5 6 "$HELP_LINE_3" &&
    is_at 18 6 "$HELP_LINE_16" && ! screen_has "$HELP_LINE_1" &&
    [ "$(modes | cut -d, -f1-3)" = "75,18,1" ]
}

# The quit box: frame rows 7 to 14, columns 24 to 57; "Yes" has the focus.
quit_box_shown() {
  is_at 7 24 "╔[■]" && is_at 7 57 "╗" &&
    is_at 9 37 "Quit Xel" &&
    is_at 10 26 "Are you sure you want to exit?" &&
    is_at 12 24 "╟" && is_at 12 57 "╢" &&
    is_at 13 35 " No " && is_at 13 41 "►Yes◄" &&
    is_at 14 24 "╚" && is_at 14 57 "╝"
}

no_quit_box() { desktop_shown && ! screen_has "Quit Xel"; }

# A page that no longer fits: neither the menu bar nor the desktop's shade,
# but some notice.
small_notice_shown() {
  local line text=
  for line in "${SCREEN[@]}"; do
    [[ $line == *"░░░░░"* || $line == *"Options"* ]] && return 1
    text+=$line
  done
  # The size found and tmux's way out, only that (tmux does not take xterm's request to grow).
  [[ $text == *[![:space:]]* ]] && screen_has "60 x 20." && screen_has "tmux set status off" &&
    ! screen_has "xterm -geometry"
}

# ---- What the colours look like ---------------------------------------------

# Start-up: the blank screen light grey on black (07), the About box's frame
# blue on light grey (71), the focused Ok black on green (20), and the shadow
# dark grey on black (08) beside and under the frame.
about_colours() {
  about_box_shown || return 1
  capture_colours
  attrs_are 3 1 80 07 &&
    attrs_are 7 "$ABOUT_LEFT" 4 71 &&
    attrs_are $((ABOUT_BOTTOM - 1)) "$ABOUT_OK" 6 20 &&
    attrs_are 8 $((ABOUT_RIGHT + 1)) 2 08 &&
    attrs_are $((ABOUT_BOTTOM + 1)) $((ABOUT_LEFT + 2)) $((ABOUT_RIGHT - ABOUT_LEFT + 1)) 08
}

# The desktop black on light grey (70), the selected title File black on
# green (20) over columns 3 to 10, the clock black on light grey.
desktop_colours() {
  desktop_shown || return 1
  capture_colours
  attrs_are 1 1 2 70 && attrs_are 1 3 8 20 && attrs_are 1 11 70 70 &&
    attrs_are 2 1 80 70 && attrs_are 24 1 80 70 && attrs_are 25 1 80 70
}

# The quit box white on red (4F) with "Yes" black on green (20), and its
# shadow dark grey on black (08) over the shade, which stays visible.
quit_box_colours() {
  quit_box_shown || return 1
  capture_colours
  attrs_are 7 24 34 4f && attrs_are 9 37 8 4f && attrs_are 13 35 4 4f &&
    attrs_are 13 41 5 20 &&
    attrs_are 8 58 2 08 && is_at 8 58 "░░" &&
    attrs_are 15 26 34 08 && is_at 15 26 "░░░░░░░░░░"
}

# ---- The checks -------------------------------------------------------------

echo "e2e: $XEL in tmux, working directory $EXAMPLES"

# Start-up, keyboard, mouse, help, size and quit in one session.
desktop_checks() {
  start_xel main "start-up"
  check "start-up: About box on a blank screen (frame from row 7, focused Ok)" about_on_blank_screen
  check "start-up: alternate screen, cursor hidden, mouse reporting on" modes_are 3-5 "0,1,1"
  check_also "start-up colours: screen 07, About frame 71, focused Ok 20, shadow 08" about_colours

  keys Enter
  check "Enter closes the About box: File, Test, Scores, Options at columns 5, 13, 21, 31" menu_bar_shown
  check "desktop: rows 2 to 24 are the light shade" rows_shaded 2 24
  check "status line: row 25 is \" F1=Help │ \" and blanks" row_is 25 " F1=Help │ $(printf '%69s' '')"
  check "clock: hh:mm:ss at row 1, columns 72 to 79" clock_shown
  check_also "desktop colours (16 colours): shade, bar and row 25 70, title File 20" desktop_colours

  first_clock=$(text_at 1 72 8)
  clock_moved() { clock_shown && [ "$(text_at 1 72 8)" != "$first_clock" ]; }
  STEPS=30
  check "clock: advances by itself" clock_moved
  STEPS=50

  # The clock shows local time: within a few seconds of date(1).
  clock_is_local_time() {
    clock_shown || return 1
    local shown now diff
    shown=$(text_at 1 72 8)
    shown=$((10#${shown:0:2} * 3600 + 10#${shown:3:2} * 60 + 10#${shown:6:2}))
    now=$(date +%H:%M:%S)
    now=$((10#${now:0:2} * 3600 + 10#${now:3:2} * 60 + 10#${now:6:2}))
    diff=$(((now - shown + 86400) % 86400))
    [ "$diff" -le 3 ] || [ "$diff" -ge $((86400 - 3)) ]
}
check "clock: shows the local time of day" clock_is_local_time

keys Enter
check "menus: Enter opens File (Open test, Browse file, separator, Quit   AltX)" file_menu_open
keys Right
test_menu_and_no_file_menu() { test_menu_open && file_menu_gone; }
then_check "menus: Right closes File and opens Test with its seven items" test_menu_and_no_file_menu
keys Escape
then_check "menus: Esc closes the pull-down" desktop_shown

click 1 22
check "mouse: a click on Scores opens its pull-down" scores_menu_open
click 3 25
then_check "mouse: a click on Display scores opens the Display Scores window" scores_window_shown
keys Enter
then_check "mouse: Enter closes the Display Scores window" desktop_shown

keys F1
check "help: F1 opens Help with its first line, cursor beside the text" help_shown
keys Down
then_check "help: Down scrolls the text by one line" help_scrolled_by_one
keys Escape
then_check "help: Esc closes it" desktop_shown

# A press on Help's down triangle whose release the terminal lost: a key ends the hold and
# is handled (Esc closes Help) instead of the keyboard staying frozen until the next click.
keys F1
check "lost release: F1 opens Help" help_shown
tm send-keys -t "$TARGET" -l $'\e[<0;77;19M'
help_at_its_end() { is_at 4 6 "current directory by Xel tester (one at a time) of 1000 lines each."; }
then_check "lost release: the held press scrolls Help to its end" help_at_its_end
keys Escape
then_check "lost release: Esc ends the hold and closes Help" desktop_shown
keys C-l
then_check "Ctrl-L: the page is still the desktop (the key is not the program's)" desktop_shown

tm resize-window -t "$TARGET" -x 60 -y 20
check "small terminal (60 x 20): a notice instead of the page" small_notice_shown
tm resize-window -t "$TARGET" -x 80 -y 25
page_back() { desktop_shown && row_is 25 " F1=Help │ $(printf '%69s' '')"; }
then_check "back at 80 x 25: the whole page again" page_back

keys M-x
check "quit: Alt-X shows the quit box (Quit Xel, No, focused Yes)" quit_box_shown
check_also "quit box colours: 4F, focused Yes 20, shadow 08 over the shade" quit_box_colours
keys Escape
then_check "quit: Esc closes the box" no_quit_box
check "quit: Xel still runs after Esc" xel_running
keys M-x
check "quit: Alt-X shows the quit box again" quit_box_shown
keys n
then_check "quit: \"n\" closes the box" no_quit_box
check "quit: Xel still runs after No" xel_running
keys M-x
check "quit: Alt-X shows the quit box a third time" quit_box_shown
keys Enter
then_check "quit: Enter on Yes ends Xel" xel_ended
check "quit: exit status 0" status_is 0
check "quit: normal screen, cursor shown, mouse reporting off" terminal_restored
tm kill-session -t main
}
section "start-up, desktop, clock, menus, mouse, help, lost release, Ctrl-L, small terminal, quit" desktop_checks

# Opening files: the file dialog by keyboard and by mouse, Browse with a Details
# box, and "Could not open:" for a file whose lines end in line feeds only.

DOS_EXAMPLES=$(dos_path "$(cd "$EXAMPLES" && pwd -P)")
REAL_EXAMPLES=$(cd "$EXAMPLES" && pwd -P)
DOS_NAME_OF_EXAMPLES="C:${REAL_EXAMPLES//\//\\}"
printf 'Line ends of DOS\r\nFrance : Paris\r\nSpain : Madrid\r\n' >"$WORK/dos.xel"
printf 'Line ends of Unix\nFrance : Paris\nSpain : Madrid\n' >"$WORK/unix.xel"

file_dialog_shown() {
  is_at 4 7 "┌" && is_at 4 38 " Open " && is_at 4 74 "┐" && is_at 23 7 "└" &&
    is_at 5 9 "$(printf '%-64s' "$DOS_EXAMPLES")" &&
    is_at 6 9 "╔[■]" && row_has 6 " *.XEL " && is_at 7 11 '\..' &&
    is_at 8 11 " capitals.xel" && row_has 21 "►Open◄   Drive    Type    Cancel"
}

file_checks() {
  start_xel files "files"
  keys Enter
  check "files: the desktop, no file loaded" status_shows ""
  keys Enter Enter
  then_check "file dialog: Open test lists examples/ (path line, *.XEL, \\.., the files)" file_dialog_shown
  keys Down Enter
  capitals_loaded() { desktop_shown && status_shows "$(upper "$DOS_NAME_OF_EXAMPLES")\\CAPITALS.XEL"; }
  then_check "file dialog by keyboard: Down, Enter loads capitals.xel; the status line names it" capitals_loaded

  keys Enter Down Enter
  browse_shown() {
    row_has 3 " Capitals of Europe " && row_has 4 "Albania " && row_has 21 "►Details◄"
}
then_check "browse: File / Browse file lists the questions under the file's title" browse_shown
keys Down Enter
details_shown() { row_has 9 " Andorra " && row_has 10 " Andorra la vella " && row_has 13 "► Ok ◄"; }
then_check "browse: Details shows the question and its answer" details_shown
keys Enter
details_closed() { browse_shown && ! row_has 10 "Andorra la vella"; }
then_check "browse: Ok closes the Details box over the list" details_closed
keys Escape
then_check "browse: Esc closes the list" capitals_loaded

click 1 5
check "file dialog by mouse: a click on File opens its pull-down" file_menu_open
click 3 5
then_check "file dialog by mouse: a click on Open test shows the dialog" file_dialog_shown
french_row=$(row_of " french.xel")
if [ -n "$french_row" ]; then
  click "$french_row" 20
  french_marked() { capture_colours && attrs_are "$french_row" 10 37 20; }
  check "file dialog by mouse: a click on french.xel moves the bar there" french_marked
  click "$french_row" 20
  french_loaded() { desktop_shown && status_shows "$(upper "$DOS_NAME_OF_EXAMPLES")\\FRENCH.XEL"; }
  then_check "file dialog by mouse: a click on the bar loads french.xel" french_loaded
else
  fail "file dialog by mouse: french.xel is not listed"
fi

# Type: the full Unix path of a file outside examples/, "/" accepted.
keys Enter Home Enter
then_check "file dialog: shown again from the File menu" file_dialog_shown
keys t
type_box_shown() { is_at 8 39 "Open" && is_at 10 9 "Enter file name:" && is_at 11 9 "C:"; }
then_check "file dialog: t opens the Type box pre-filled with the loaded name" type_box_shown
tm send-keys -t "$TARGET" -l "$WORK/dos.xel"
keys Enter
dos_loaded() { desktop_shown && status_shows "$(upper "$WORK")/DOS.XEL"; }
then_check "Type: a full Unix path with CR LF lines loads" dos_loaded

keys Enter Home Enter t
tm send-keys -t "$TARGET" -l "$WORK/unix.xel"
keys Enter
could_not_open() { is_at 9 33 "Could not open:" && row_has 10 " $(upper "$WORK")/UNIX.XEL "; }
then_check "Could not open: for a file with LF-only line ends" could_not_open
keys Enter
then_check "Could not open: the file loaded before is forgotten" status_shows ""
keys Enter Down Enter
browse_needs_file() { is_at 10 33 "No file loaded!"; }
then_check "Could not open: afterwards Browse says No file loaded!" browse_needs_file
keys Enter
keys M-x Enter
then_check "files: Alt-X and Yes end Xel with status 0" status_is 0
tm kill-session -t files
}
section "files: file dialog by keyboard and mouse, browse, Details, Type, Could not open" file_checks

# The tests: a sequential single-answer test of a sample file answered to the
# end by keyboard, a multiple-choice question answered by mouse, and the Scores
# window after each.

# The questions of planets.xel, each "question|answer" as the loader makes them
# (lower case, first letters upper-cased), in the loader's byte order.
planets_questions() {
  tail -n +2 "$EXAMPLES/planets.xel" | tr -d '\r' |
    awk '{ sub(/^ +/, ""); sub(/ +$/, ""); line = tolower($0)
           if (line ~ /^;/ || length(line) < 6 || index(line, ":") < 3) next
           i = index(line, ":"); q = substr(line, 1, i - 1); a = substr(line, i + 1)
           print toupper(substr(q, 1, 1)) substr(q, 2) "|" \
                 (substr(a, 1, 1) == " " ? a : toupper(substr(a, 1, 1)) substr(a, 2)) }' |
    LC_ALL=C sort -t '|' -k 1,1
}
PLANETS=()
PLANET_COUNT=0

# Single-answer window: frame rows 3 to 14, heading on row 6, question on row 8.
question_shown() {
  row_has 3 " Single Answer Testing " && is_at 6 6 "Question # $1 of $PLANET_COUNT" &&
    is_at 8 6 "Question: ${PLANETS[$1 - 1]%%|*}" && row_has 13 "► Ok ◄"
}
answer_shown() {
  is_at 10 6 "Answer: ${PLANETS[$1 - 1]#*|}" &&
    row_has 13 "Knew this answer   ►Did not know◄   Exit this test"
}
# The Scores window: QuestionCount, right and wrong in their fields.
scores_are() {
  row_has 3 " Display Scores " &&
    screen_has "Total questions in database∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙$(printf '%4d' "$1")" &&
    screen_has "Questions you got right (including revision)∙∙∙∙$(printf '%4d' "$2")" &&
    screen_has "Questions you got wrong (including revision)∙∙∙∙$(printf '%4d' "$3")" &&
    screen_has "Time taken:"
}

test_checks() {
  mapfile -t PLANETS < <(planets_questions)
  PLANET_COUNT=${#PLANETS[@]}
  start_xel tests "tests"
  keys Enter Enter Enter t
  tm send-keys -t "$TARGET" -l "$EXAMPLES/planets.xel"
  keys Enter
  planets_loaded() { desktop_shown && status_shows "$(upper "$EXAMPLES")/PLANETS.XEL"; }
  then_check "tests: planets.xel loads through the Type box ($PLANET_COUNT questions)" planets_loaded

  keys Right Enter Down Enter
  sequence_started() { row_is 1 " Testing questions in sequence$(printf '%41s' '')$(text_at 1 72 9)" && question_shown 1; }
  then_check "single answer, sequential: row 1 says so; question 1 of $PLANET_COUNT" sequence_started
  right=0 wrong=0 answered_all=1
  for ((q = 1; q <= PLANET_COUNT; q++)); do
    if ! wait_until question_shown "$q"; then answered_all=0; fail "single answer: question $q shown"; break; fi
    keys Enter
    if ! wait_until answer_shown "$q"; then answered_all=0; fail "single answer: answer $q shown"; break; fi
    # Knew the odd ones (K), did not know the even ones (Enter on the focused "Did not know").
    if ((q % 2)); then keys k; right=$((right + 1)); else keys Enter; wrong=$((wrong + 1)); fi
  done
  [ "$answered_all" = 1 ] && pass "single answer: all $PLANET_COUNT questions asked in order, each answer shown, by keyboard"
  then_check "single answer: the Scores window counts $right right and $wrong wrong" scores_are "$PLANET_COUNT" "$right" "$wrong"
  all_tested() { ! screen_has "All questions were not tested!"; }
  check_also "single answer: every question was tested" all_tested
  keys Enter
  then_check "single answer: Ok closes the Scores window onto the desktop" planets_loaded

  # Multiple choice - Sequential: the bar reopens on Test, its pull-down on the
  # item last chosen (2); Down three times passes the separator to item 6.
  keys Enter Down Down Down Enter
  mc_shown() {
    row_has 3 " Multiple choice answer Testing " && is_at 6 6 "Question # 1 of $PLANET_COUNT" &&
      is_at 8 6 "Question: ${PLANETS[0]%%|*}" && is_at 10 6 "Answers:" &&
      is_at 11 6 "1. " && is_at 15 6 "5. " && row_has 21 "Exit this test"
}
then_check "multiple choice: question 1 with five numbered answers" mc_shown
# Sequences and strings Xel does not know answer nothing, though they hold digits and
# the E of Exit: a malformed mouse report, a clipboard reply, a title. Then Tab moves
# the focus from answer 1 to answer 2, which shows they have been read.
tm send-keys -t "$TARGET" -l $'\e[<-1;-5;-7M\e]52;c;MTIzNDU1Njc=\a\e]0;exit 2\e\\'
keys Tab
mc_untouched() { mc_shown && row_has 21 "►2◄"; }
then_check "multiple choice: unknown sequences and strings answer nothing" mc_untouched
keys BTab
mc_first_focused() { mc_shown && row_has 21 "►1◄"; }
then_check "multiple choice: Shift-Tab gives answer 1 the focus again" mc_first_focused
right_button=0
for ((k = 1; k <= 5; k++)); do
  if is_at $((10 + k)) 6 "$k. ${PLANETS[0]#*|}"; then right_button=$k; fi
done
button_row=$(row 21)
before=${button_row%%"$right_button"*}
button_column=$((${#before} + 1))
if [ "$right_button" -gt 0 ]; then
  # A click gives the button the focus (button 1 has it already); a click on the focused one presses it.
  [ "$right_button" -gt 1 ] && click 21 "$button_column"
  mc_focused() { is_at 21 $((button_column - 1)) "►$right_button◄"; }
  check "multiple choice: a click on answer $right_button gives it the focus" mc_focused
  click 21 "$button_column"
  second_question() { is_at 6 6 "Question # 2 of $PLANET_COUNT"; }
  then_check "multiple choice: a second click chooses it; question 2 follows" second_question
  keys Escape
  then_check "multiple choice: Esc leaves the test; the Scores window counts 1 right, 0 wrong" scores_are "$PLANET_COUNT" 1 0
  not_all_tested() { screen_has "All questions were not tested!"; }
  check_also "multiple choice: not every question was tested" not_all_tested
  keys Enter
  then_check "multiple choice: Ok closes the Scores window onto the desktop" planets_loaded
else
  fail "multiple choice: the right answer of question 1 is not among the five"
fi
keys M-x Enter
then_check "tests: Alt-X and Yes end Xel with status 0" status_is 0
tm kill-session -t tests
}
section "tests: single answer sequential by keyboard, multiple choice by mouse, scores" test_checks

# Text that terminals draw in other widths than code page 437: Hindi (spacing vowel signs),
# old Hangul (medial and final jamo), a hexagram and two ZWJ sequences, as questions in Browse
# and Details and as file names in the file dialog, each list scrolled so that the names pass
# over one another. The cells are counted with wc -L, by the C library's wcwidth as tmux counts.
WIDE_NAMES=('जाना' 'आदमी' 'ᄀᆞᇰ' '䷀' '👨‍👩‍👧‍👦' '🏳️‍🌈')
WIDTHS=$WORK/widths
mkdir -p "$WIDTHS"
{
  printf 'Widths of the world\r\n'
  for i in $(seq -w 1 12); do printf 'filler %s:answer\r\n' "$i"; done
  for name in "${WIDE_NAMES[@]}"; do printf '%s q:%s a\r\n' "$name" "$name"; done
} >"$WIDTHS/widths.xel"
for name in "${WIDE_NAMES[@]}" $(seq -f 'n%02g' 1 12); do
  printf 'T\r\na:b\r\n' >"$WIDTHS/$name.xel"
done

pane_rows() { tm capture-pane -p -N -t "$TARGET" | sed -n "$1,$2p"; }

# True when rows FROM to TO are 80 cells each, each ends in the N cells RIGHT after a piece of
# the window's right border, and a full repaint (Ctrl-L) shows the same rows: no frame moved, no
# cell left stale by the scrolling before.
cells_straight() {
  local from=$1 to=$2 n=$3 right=$4 line before after
  before=$(pane_rows "$from" "$to")
  while IFS= read -r line; do
    [ "$(printf '%s' "$line" | wc -L)" = 80 ] && [ "${line: -n}" = "$right" ] &&
      [[ ${line: -n-1:1} == [║╗╝╢▲▼↑↓│┐┘] ]] || return 1
  done <<<"$before"
  keys C-l
  sleep 0.3
  after=$(pane_rows "$from" "$to")
  [ "$before" = "$after" ]
}
# Each name is on the screen, a ZWJ sequence as its parts (Xel sends no joiner).
all_named() {
  local name
  for name in "${WIDE_NAMES[@]}"; do
    screen_has "${name//$'\u200d'/}" || return 1
  done
}
# Browse's list and Details stand on the shade from column 55; the file dialog's frame ends at
# column 74.
browse_straight() { cells_straight 3 22 26 "${SHADE:0:26}"; }
dialog_straight() { cells_straight 4 23 6 "${SHADE:0:6}"; }
family_hidden() { ! screen_has "${WIDE_NAMES[4]:0:1}"; }
presses() {
  local i
  for ((i = 0; i < $2; i++)); do keys "$1"; done
}

widths_checks() {
  SESSION_DIR=$WIDTHS start_xel widths "widths"
  keys Enter Enter Enter t
  sleep 0.3
  tm send-keys -t "$TARGET" -l "$WIDTHS/widths.xel"
  keys Enter Enter Down Enter
  presses Down 17
  list_down() { all_named && browse_straight; }
  then_check "widths: Browse scrolled down over Hindi, Hangul, a hexagram, ZWJ sequences" list_down
  presses Up 17
  list_up() { screen_has "Filler 01" && family_hidden && browse_straight; }
  then_check "widths: Browse scrolled back up: nothing of them left" list_up
  presses Down 17
  keys Enter
  details_shown() { row_has 10 " ${WIDE_NAMES[4]//$'\u200d'/} a " && browse_straight; }
  then_check "widths: Details of the ZWJ family over the list" details_shown
  keys Enter
  details_gone() { ! screen_has "► Ok ◄" && list_down; }
  then_check "widths: Details closed: the list whole again" details_gone
  keys Escape
  browse_gone() { desktop_shown && ! screen_has "Widths of the world"; }
  then_check "widths: Esc closes Browse" browse_gone
  keys Enter Up Enter
  presses Down 19
  names_down() { all_named && dialog_straight; }
  then_check "widths: the file dialog scrolled down over the names" names_down
  presses Up 19
  names_up() { screen_has "n01.xel" && family_hidden && dialog_straight; }
  then_check "widths: the file dialog scrolled back up: nothing of them left" names_up
  keys Escape
  then_check "widths: Esc closes the file dialog" desktop_shown
  keys M-x Enter
  then_check "widths: Alt-X and Yes end Xel with status 0" status_is 0
  tm kill-session -t widths
}
section "widths: Hindi, Hangul jamo, a hexagram, ZWJ sequences in Browse, Details, file dialog" widths_checks

# Exact colours where the terminal says it has them.
truecolor_checks() {
  start_xel truecolor "24-bit colours" "COLORTERM=truecolor $(printf '%q' "$XEL")"
  keys Enter
  check "24-bit colours: the desktop in the CGA palette" desktop_colours
  keys M-x
  check "24-bit colours: the quit box in the CGA palette" quit_box_colours
  keys Enter
  check "24-bit colours: Enter on Yes ends Xel with status 0" status_is 0
  tm kill-session -t truecolor
}
section "24-bit colours: desktop and quit box in the CGA palette" truecolor_checks

# SIGTERM: the terminal is put back as it was found.
sigterm_checks() {
  start_xel term "SIGTERM"
  pid=$(xel_pid)
  if [ -n "$pid" ]; then
    kill -TERM "$pid"
    check "SIGTERM: Xel ends" xel_ended
    echo "      (exit status after SIGTERM: $(xel_status))"
    check "SIGTERM: normal screen, cursor shown, mouse reporting off" terminal_restored
  else
    fail "SIGTERM: the xel process was not found"
  fi
  tm kill-session -t term
}
section "SIGTERM: the terminal restored" sigterm_checks

# The terminal goes away: xel must end instead of reading nothing forever.
hangup_checks() {
  start_xel hangup "hang-up"
  pid=$(xel_pid)
  if [ -n "$pid" ]; then
    tm kill-pane -t hangup
    xel_gone() { [ ! -e "/proc/$pid" ] || grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null; }
    TARGET=
    check "hang-up: Xel ends when its terminal is closed" xel_gone
  else
    fail "hang-up: the xel process was not found"
  fi
}
section "hang-up: the terminal closed" hangup_checks

# Standard output that is not a terminal, inside a terminal.
stdout_checks() {
  start_session stdout "$(printf '%q' "$XEL") >/dev/null"
  check "stdout not a terminal: Xel ends" xel_ended
  check "stdout not a terminal: exit status 1" status_is 1
  message_on_pane() { [[ "${SCREEN[*]}" == *[![:space:]]* ]]; }
  check "stdout not a terminal: a message on standard error" message_on_pane
  check "stdout not a terminal: the terminal's modes are untouched" modes_are 3-5 "1,0,0"
  tm kill-session -t stdout
}
section "stdout not a terminal" stdout_checks

# Standard input that is not a terminal, outside tmux.
stdin_checks() {
  (cd "$EXAMPLES" && "$XEL" </dev/null >"$WORK/stdin.out" 2>"$WORK/stdin.err")
  status=$?
  if [ "$status" = 1 ]; then pass "stdin not a terminal: exit status 1"; else fail "stdin not a terminal: exit status 1 (got $status)"; fi
  if [ -s "$WORK/stdin.err" ]; then
    pass "stdin not a terminal: a message on standard error ($(head -n 1 "$WORK/stdin.err"))"
  else
    fail "stdin not a terminal: a message on standard error"
  fi
}
section "stdin not a terminal" stdin_checks

finish
