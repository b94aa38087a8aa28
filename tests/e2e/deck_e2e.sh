#!/usr/bin/env bash
# End to end: a deck written with a Unix editor (LF line ends, UTF-8) does not load; xel-deck
# check says why, xel-deck convert makes a question file of it, and Xel, in tmux, opens that
# file and runs a sequential single-answer test of it to its Scores window.
# Usage: deck_e2e.sh PATH_TO_XEL PATH_TO_XEL_DECK
# Prints one line per check and ends with "N passed, M failed".
set -u

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: $0 PATH_TO_XEL PATH_TO_XEL_DECK" >&2
  exit 2
fi
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed" >&2
  exit 2
fi
XEL=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
DECK=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

# Glyphs are compared as characters: a UTF-8 locale in bash, in tmux and in xel.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX COLORTERM

SOCKET=xel-deck-e2e-$$
WORK=$(mktemp -d)
cleanup() {
  tmux -L "$SOCKET" kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

PASSED=0
FAILED=0
SCREEN=()
BLANK=$(printf '%80s' '')

pass() {
  PASSED=$((PASSED + 1))
  echo "PASS: $1"
}
fail() {
  FAILED=$((FAILED + 1))
  echo "FAIL: $1"
  if [ "${#SCREEN[@]}" -gt 0 ]; then
    local i
    for i in "${!SCREEN[@]}"; do printf '      %2d|%s|\n' $((i + 1)) "${SCREEN[i]}"; done
  fi
}
# A check of a command's result, right away.
expect() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

# ---- The deck and xel-deck ---------------------------------------------------------------

cd "$WORK" || exit 2
printf '%s\n' "Capitales d'Europe" 'France : Paris' 'Écosse : Édimbourg' 'Allemagne : Berlin' \
  'Cœur : heart' >capitales.txt
cp capitales.txt original.txt

"$DECK" check capitales.txt >check.out 2>check.err
status=$?
expect "check of the LF-only deck: exit status 1 (got $status)" test "$status" = 1
expect "check: standard output says it does not load" \
  test "$(cat check.out)" = "capitales.txt: does not load"
expect "check: the reason, LF line ends, with the fix" \
  grep -q '^capitales.txt: error: its lines end in a line feed only.*run xel-deck convert' check.err

"$DECK" convert --from xel capitales.txt capitales.xel >convert.out 2>convert.err
status=$?
expect "convert: exit status 0 (got $status)" test "$status" = 0
expect "convert: the summary on standard output" \
  test "$(cat convert.out)" = "wrote capitales.xel: 4 cards (1 changed, 0 dropped)"
expect "convert: the changed card reported with its input line" \
  grep -q "^capitales.txt:5: warning: .*'œ'" convert.err
expect "convert: the input is left as it was" cmp -s capitales.txt original.txt
# Every line of the question file ends in CR LF.
crlf_only() {
  local lines crlf
  lines=$(tr -cd '\n' <capitales.xel | wc -c)
  crlf=$(grep -c $'\r$' capitales.xel)
  [ "$lines" = 5 ] && [ "$crlf" = 5 ] && [ "$(tr -cd '\r' <capitales.xel | wc -c)" = 5 ]
}
expect "convert: 5 lines, each ending in CR LF" crlf_only

"$DECK" check capitales.xel >check2.out 2>check2.err
status=$?
expect "check of the converted file: exit status 0 (got $status)" test "$status" = 0
expect "check: it loads, 4 questions, with its title" \
  test "$(cat check2.out)" = "capitales.xel: loads: 4 questions, title \"Capitales d'Europe\""
expect "check: no finding" test ! -s check2.err

# ---- Xel opens it in tmux ----------------------------------------------------------------

TARGET=deck
{
  echo "cd $(printf '%q' "$WORK") || exit 1"
  printf '%q\n' "$XEL"
  echo "echo \$? >$(printf '%q' "$WORK/xel.status")"
  echo "sleep 60"
} >run.sh
tm new-session -d -x 80 -y 25 -s "$TARGET" "sh $(printf '%q' "$WORK/run.sh")"
if [ "$(tm display -p -t "$TARGET" '#{window_width}x#{window_height}')" != 80x25 ]; then
  tm resize-window -t "$TARGET" -x 80 -y 25
fi
keys() { tm send-keys -t "$TARGET" "$@"; }

# Reads the pane into SCREEN, each row padded to 80 characters.
capture() {
  local i
  mapfile -t SCREEN < <(tm capture-pane -p -N -t "$TARGET" 2>/dev/null)
  for i in "${!SCREEN[@]}"; do
    [ "${#SCREEN[i]}" -ge 80 ] || SCREEN[i]+=${BLANK:0:80-${#SCREEN[i]}}
  done
}
text_at() {
  local line=${SCREEN[$1 - 1]:-}
  printf '%s' "${line:$2-1:$3}"
}
is_at() { [ "$(text_at "$1" "$2" "${#3}")" = "$3" ]; }
row_has() { [[ ${SCREEN[$1 - 1]:-} == *"$2"* ]]; }
screen_has() {
  local line
  for line in "${SCREEN[@]}"; do [[ $line == *"$1"* ]] && return 0; done
  return 1
}
# Polls the screen until the predicate holds, for at most 5 s (10 s for the first screen).
STEPS=50
wait_until() {
  local i
  for ((i = 0; i < STEPS; i++)); do
    capture
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
REACHED=1
# A screen check; once one fails, the ones after it are not reached.
check() {
  local name=$1
  shift
  if [ "$REACHED" = 0 ]; then
    FAILED=$((FAILED + 1))
    echo "FAIL: $name (not reached: the check before it failed)"
  elif wait_until "$@"; then
    pass "$name"
  else
    fail "$name"
    REACHED=0
  fi
}

about_shown() { screen_has "Xel - the flash-card tester for terminals"; }
upper() { printf '%s' "$1" | tr '[:lower:]' '[:upper:]'; }
loaded() {
  local line=" F1=Help │ $(upper "$WORK")/CAPITALES.XEL"
  [ "${SCREEN[24]:-}" = "$line${BLANK:0:80-${#line}}" ] && is_at 1 5 "File"
}
# The cards as Xel sorts them: by code page 437 bytes, so É (144) after the ASCII letters.
QUESTIONS=("Allemagne" "Coeur" "France" "Écosse")
ANSWERS=("Berlin" "Heart" "Paris" "Édimbourg")
question_shown() {
  row_has 3 " Single Answer Testing " && is_at 6 6 "Question # $1 of 4" &&
    is_at 8 6 "Question: ${QUESTIONS[$1 - 1]}" && row_has 13 "► Ok ◄"
}
answer_shown() {
  is_at 10 6 "Answer: ${ANSWERS[$1 - 1]}" &&
    row_has 13 "Knew this answer   ►Did not know◄   Exit this test"
}
scores_are() {
  row_has 3 " Display Scores " &&
    screen_has "Total questions in database∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙$(printf '%4d' 4)" &&
    screen_has "Questions you got right (including revision)∙∙∙∙$(printf '%4d' "$1")" &&
    screen_has "Questions you got wrong (including revision)∙∙∙∙$(printf '%4d' "$2")" &&
    ! screen_has "All questions were not tested!"
}
xel_status_is() { [ "$(cat "$WORK/xel.status" 2>/dev/null)" = "$1" ]; }

STEPS=100
check "xel starts (About box)" about_shown
STEPS=50
# Enter closes the About box; File / Open test; the Type box takes the full path.
keys Enter Enter Enter t
sleep 0.3
tm send-keys -t "$TARGET" -l "$WORK/capitales.xel"
keys Enter
check "xel: the converted file opens through the Type box; the status line names it" loaded
# Test / Single answer - Sequential.
keys Right Enter Down Enter
check "single answer, sequential: question 1 of 4 is the first in Xel's order" question_shown 1
right=0 wrong=0
for ((q = 1; q <= 4; q++)); do
  check "single answer: question $q, ${QUESTIONS[q - 1]}" question_shown "$q"
  keys Enter
  check "single answer: its answer, ${ANSWERS[q - 1]}" answer_shown "$q"
  # Knew the odd ones (k), did not know the even ones (Enter on the focused button).
  if ((q % 2)); then keys k; right=$((right + 1)); else keys Enter; wrong=$((wrong + 1)); fi
done
check "the Scores window: 4 questions, $right right, $wrong wrong, every one tested" \
  scores_are "$right" "$wrong"
keys Enter
check "Ok closes the Scores window onto the desktop" loaded
keys M-x Enter
check "Alt-X and Yes end Xel with status 0" xel_status_is 0

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
