#!/usr/bin/env bash
# End to end: a deck written with a Unix editor (LF line ends, UTF-8) does not load; xel-deck
# check says why, xel-deck convert makes a question file of it (in the classic code page 437
# form), and Xel, in tmux, opens that file and runs a sequential single-answer test of it to
# its Scores window. Then a Cyrillic TSV converted in the default UTF-8 form shows its
# questions in Xel as they are.
# Usage: deck_e2e.sh PATH_TO_XEL [FILTER | --list]; xel-deck is the one beside xel unless
# XEL_DECK names another. Ends with "N passed, M failed".
# Checks take their predicates by name (check NAME PREDICATE...), which shellcheck does not
# follow: it would call every predicate unreachable.
# shellcheck disable=SC2317
set -u

# shellcheck source=tests/e2e/harness.sh
source "$(dirname "$0")/harness.sh"
e2e_setup "$@"
DECK=${XEL_DECK:-$(dirname "$XEL")/xel-deck}
if [ ! -x "$DECK" ]; then
  echo "$0: $DECK is missing (cmake --build build --target xel-deck)" >&2
  exit 2
fi

# The maker of Anki packages for the package section: beside xel-deck unless named.
MAKE_PACKAGE=$(realpath -m "${XEL_MAKE_PACKAGE:-$(dirname "$DECK")/xel_make_package}")

SESSION_DIR=$WORK/deck
mkdir "$SESSION_DIR"
cd "$SESSION_DIR" || exit 2
printf '%s\n' "Capitales d'Europe" 'France : Paris' 'Écosse : Édimbourg' 'Allemagne : Berlin' \
  'Cœur : heart' >capitales.txt
cp capitales.txt original.txt

# Every line of the question file ends in CR LF.
crlf_only() {
  local lines crlf
  lines=$(tr -cd '\n' <capitales.xel | wc -c)
  crlf=$(grep -c $'\r$' capitales.xel)
  [ "$lines" = 5 ] && [ "$crlf" = 5 ] && [ "$(tr -cd '\r' <capitales.xel | wc -c)" = 5 ]
}

deck_checks() {
  local status
  "$DECK" check capitales.txt >check.out 2>check.err
  status=$?
  verify "check of the LF-only deck: exit status 1 (got $status)" test "$status" = 1
  verify "check: standard output says it does not load" \
    test "$(cat check.out)" = "capitales.txt: does not load"
  verify "check: the reason, LF line ends, with the fix" \
    grep -q '^capitales.txt: error: its lines end in a line feed only.*run xel-deck convert' \
    check.err

  "$DECK" convert --from xel --encoding cp437 capitales.txt capitales.xel >convert.out \
    2>convert.err
  status=$?
  verify "convert: exit status 0 (got $status)" test "$status" = 0
  verify "convert: the summary on standard output" \
    test "$(cat convert.out)" = "wrote capitales.xel: 4 cards (1 changed, 0 dropped)"
  verify "convert: the changed card reported with its input line" \
    grep -q "^capitales.txt:5: warning: .*'œ'" convert.err
  verify "convert: the input is left as it was" cmp -s capitales.txt original.txt
  verify "convert: 5 lines, each ending in CR LF" crlf_only

  "$DECK" check capitales.xel >check2.out 2>check2.err
  status=$?
  verify "check of the converted file: exit status 0 (got $status)" test "$status" = 0
  verify "check: it loads, 4 questions, with its title" \
    test "$(cat check2.out)" = "capitales.xel: loads: 4 questions, title \"Capitales d'Europe\""
  verify "check: no finding" test ! -s check2.err
}
section "xel-deck: an LF-only deck checked, converted and checked again" deck_checks

loaded() { status_shows "$(upper "$SESSION_DIR/capitales.xel")" && is_at 1 5 "File"; }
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

xel_checks() {
  [ -e capitales.xel ] ||
    "$DECK" convert --from xel --encoding cp437 capitales.txt capitales.xel >/dev/null 2>&1
  start_xel deck "deck"
  # Enter closes the About box; File / Open test; the Type box takes the full path.
  keys Enter Enter Enter t
  sleep 0.3
  tm send-keys -t "$TARGET" -l "$SESSION_DIR/capitales.xel"
  keys Enter
  then_check "xel: the converted file opens through the Type box; the status line names it" loaded
  # Test / Single answer - Sequential.
  keys Right Enter Down Enter
  local q right=0 wrong=0
  for ((q = 1; q <= 4; q++)); do
    then_check "single answer: question $q of 4, ${QUESTIONS[q - 1]}" question_shown "$q"
    keys Enter
    then_check "single answer: its answer, ${ANSWERS[q - 1]}" answer_shown "$q"
    # Knew the odd ones (k), did not know the even ones (Enter on the focused button).
    if ((q % 2)); then
      keys k
      right=$((right + 1))
    else
      keys Enter
      wrong=$((wrong + 1))
    fi
  done
  then_check "the Scores window: 4 questions, $right right, $wrong wrong, every one tested" \
    scores_are "$right" "$wrong"
  keys Enter
  then_check "Ok closes the Scores window onto the desktop" loaded
  keys M-x Enter
  then_check "Alt-X and Yes end Xel with status 0" status_is 0
}
section "xel: the converted deck opened and answered in a sequential test" xel_checks

# An Anki package made as the unit tests make theirs (by MAKE_PACKAGE): four notes in two
# decks, each deck its own question files, one per card template of a reversed note type.
geography_loaded() {
  status_shows "$(upper "$SESSION_DIR/decks/Geography (Card 1).xel")" && is_at 1 5 "File"
}
first_of_four() { row_has 3 " Single Answer Testing " && is_at 6 6 "Question # 1 of 4"; }
package_checks() {
  if [ ! -x "$MAKE_PACKAGE" ]; then
    verify "xel_make_package is built ($MAKE_PACKAGE)" false
    return
  fi
  local status
  "$MAKE_PACKAGE" shared.apkg 4 >/dev/null 2>&1
  mkdir decks
  "$DECK" convert shared.apkg decks >package.out 2>package.err
  status=$?
  verify "convert of a package: exit status 0 (got $status)" test "$status" = 0
  verify "convert: each deck a file named after it, each direction of it apart" \
    test "$(cat package.out)" = "wrote decks/Geography (Card 1).xel: 4 cards (0 changed, 0 dropped)
wrote decks/Geography (Card 2).xel: 1 cards (0 changed, 0 dropped)
wrote decks/Languages-French-Verbs.xel: 1 cards (0 changed, 0 dropped)"
  verify "convert: the title is the deck's last name" \
    test "$(head -n 1 decks/Languages-French-Verbs.xel | tr -d '\r')" = "Verbs"
  start_xel package "package"
  keys Enter Enter Enter t
  sleep 0.3
  tm send-keys -t "$TARGET" -l "$SESSION_DIR/decks/Geography (Card 1).xel"
  keys Enter
  then_check "xel: a deck of the package opens; the status line names it" geography_loaded
  keys Right Enter Down Enter
  then_check "single answer: the first of its 4 questions" first_of_four
  keys Escape M-x Enter
  then_check "Alt-X and Yes end Xel with status 0" status_is 0
}
section "xel-deck and xel: an Anki package converted, a deck of it opened in Xel" package_checks

cyrillic_loaded() { status_shows "$(upper "$SESSION_DIR/goroda.xel")" && is_at 1 5 "File"; }
# Sorted by code point: К (U+041A) before М (U+041C).
cyrillic_question() {
  row_has 3 " Single Answer Testing " && row_has 4 "Города Европы" &&
    is_at 6 6 "Question # $1 of 2" && is_at 8 6 "Question: $2"
}

cyrillic_checks() {
  printf '%s\t%s\n' 'Москва' 'Moscow' 'Киев' 'Kyiv' >goroda.tsv
  local status
  "$DECK" convert --title 'Города Европы' goroda.tsv goroda.xel >cyrillic.out 2>cyrillic.err
  status=$?
  verify "convert of a Cyrillic TSV: exit status 0 (got $status)" test "$status" = 0
  verify "convert: nothing changed, nothing dropped" \
    test "$(cat cyrillic.out)" = "wrote goroda.xel: 2 cards (0 changed, 0 dropped)"
  verify "convert: the file holds the Cyrillic in UTF-8" grep -q 'Москва:Moscow' goroda.xel
  "$DECK" check goroda.xel >cyrillic-check.out 2>cyrillic-check.err
  verify "check of it: it loads with its Cyrillic title" \
    test "$(cat cyrillic-check.out)" = 'goroda.xel: loads: 2 questions, title "Города Европы"'
  verify "check: no finding" test ! -s cyrillic-check.err

  start_xel cyrillic "cyrillic"
  keys Enter Enter Enter t
  sleep 0.3
  tm send-keys -t "$TARGET" -l "$SESSION_DIR/goroda.xel"
  keys Enter
  then_check "xel: the Cyrillic file opens through the Type box" cyrillic_loaded
  keys Right Enter Down Enter
  then_check "single answer: question 1 of 2 shows Киев" cyrillic_question 1 "Киев"
  keys Enter k
  then_check "single answer: question 2 of 2 shows Москва" cyrillic_question 2 "Москва"
  keys Enter k
  keys Enter M-x Enter
  then_check "Alt-X and Yes end Xel with status 0" status_is 0
}
section "xel: a Cyrillic deck converted in UTF-8 shows its questions as they are" cyrillic_checks

finish
