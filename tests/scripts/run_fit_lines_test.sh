#!/usr/bin/env bash
# scripts/fit_lines.sh over what scripts/test.sh passes through it: CTest's result and start
# lines padded to a long test name, its closing line, a long line of UTF-8 text with a tab.
# Nothing comes out wider than 80 columns, a result line keeps its count, the ends of its name
# and its status, the closing line is as CTest prints it, and wrapped text is all there, cut
# between characters. Usage: run_fit_lines_test.sh FIT_LINES_SCRIPT
set -uo pipefail
script=$1
failed=0
check() {  # NAME, then the status of the check ($?)
  if [ "$2" -eq 0 ]; then echo "PASS: $1"; else echo "FAIL: $1"; failed=1; fi
}

name=Decks/ConvertDeckTest.WritesTheCardsAndSaysWhatChanged/tsv_guid_and_note_type_columns
dots=$(printf '%*s' 300 '' | tr ' ' .)
text=$(printf 'Привет, мир; 日本語の文。%.0s' {1..8})
input="        Start 678: $name
678/749 Test #678: $name $dots   Passed    0.01 sec
 12/749 Test  #12: Short.Name $dots***Failed    0.25 sec
100% tests passed, 0 tests failed out of 749
	$text"
output=$(printf '%s\n' "$input" | "$script")
widest=$(printf '%s\n' "$output" | LC_ALL=C.UTF-8 awk '{ gsub(/\t/, "        "); if (length($0) > n) n = length($0) } END { print n }')

[ "$widest" -le 80 ]
check "no line wider than 80 columns ($widest)" $?
result=$(printf '%s\n' "$output" | grep '^678/749 ')
[[ $result == "678/749 Decks/ConvertDeck"*"..."*"note_type_columns "*"Passed 0.01 sec" ]]
check "a result line keeps its count, its name's ends and its status" $?
printf '%s\n' "$output" | grep -qx ' 12/749 Short.Name \.* \*\*\*Failed 0.25 sec'
check "a short name keeps all of it, padded" $?
printf '%s\n' "$output" | grep -q '^        Start 678: Decks/'
check "the start line keeps its number" $?
printf '%s\n' "$output" | grep -qx '100% tests passed, 0 tests failed out of 749'
check "the closing line is as CTest prints it" $?
joined=$(printf '%s\n' "$output" | tail -n +5 | tr -d '\n')
[ "$joined" = "        $text" ] && printf '%s' "$joined" | iconv -f UTF-8 -t UTF-8 >/dev/null
check "wrapped text is whole and valid UTF-8" $?
exit "$failed"
