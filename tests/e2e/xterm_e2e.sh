#!/usr/bin/env bash
# Xel in Debian's xterm under Xvfb, beside the tmux tests: the small-terminal path as a user
# meets it. A stock xterm (allowWindowOps false) ignores the request to grow and so does
# `resize -s 25 80`: the notice is shown, and its advice works (the window made larger as a
# drag does, or an xterm started with -geometry 80x25). With allowWindowOps true an 80 x 24
# xterm grows to 80 x 25 and is 80 x 24 again after Xel; a size the user chose meanwhile is
# kept. Skipped (77) when Xvfb, xterm, xwininfo or xdotool is missing (scripts/setup.sh
# installs them).
# Usage: xterm_e2e.sh PATH_TO_XEL. Ends with "N passed, M failed".
set -u
xel=$(realpath "$1")
for tool in Xvfb xterm xwininfo xdotool; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: $tool is missing (scripts/setup.sh installs xvfb, xterm, x11-utils, xdotool)"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb=
cleanup() {
  local file
  for file in "$work"/*.xterm; do [ -e "$file" ] && kill "$(cat "$file")" 2> /dev/null; done
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A display of its own: Xvfb picks a free number and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"
  exit 1
fi
DISPLAY=:$(cat "$work/display")
export DISPLAY
# The display named is not always taking connections yet: waited for, and a display that never
# answers fails at once with the server's log rather than in every xterm after it.
for _ in $(seq 50); do xwininfo -root > /dev/null 2>&1 && break; sleep 0.1; done
if ! xwininfo -root > /dev/null 2>&1; then
  echo "FAIL: Xvfb's display $DISPLAY does not answer: $(cat "$work/xvfb.log")"
  exit 1
fi
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX STY COLORTERM

xterm_options=()
about="the flash-card tester"  # a line of the About box that start-up shows
passed=0 failed=0
check() {  # NAME, then the status of the check ($?)
  if [ "$2" -eq 0 ]; then
    echo "PASS: $1"
    passed=$((passed + 1))
  else
    echo "FAIL: $1"
    failed=$((failed + 1))
  fi
}

# Starts xterm NAME (with xterm_options) with the window operations allowed or not (true /
# false), the geometry and the command; its output is logged to $work/NAME.log, the command's pid kept in NAME.pid.
# -hold keeps the window after the command, to be measured.
start_xterm() {
  local name=$1 window_ops=$2 geometry=$3
  shift 3
  # shellcheck disable=SC2016 # the inner shell expands them
  xterm "${xterm_options[@]}" -xrm "XTerm*allowWindowOps: $window_ops" -geometry "$geometry" -hold \
    -l -lf "$work/$name.log" -e sh -c 'echo $$ > "$0"; exec "$@"' "$work/$name.pid" "$@" &
  echo $! > "$work/$name.xterm"
  local window=
  for _ in $(seq 50); do
    window=$(xdotool search --pid "$(cat "$work/$name.xterm")" 2> /dev/null | head -n 1)
    [ -n "$window" ] && [ -s "$work/$name.pid" ] && break
    sleep 0.1
  done
  echo "$window" > "$work/$name.window"
}
# The size of xterm NAME in cells, as COLUMNSxROWS.
size_of() {
  xwininfo -id "$(cat "$work/$1.window")" | awk '/-geometry/ { sub(/[-+].*/, "", $2); print $2 }'
}
# Waits up to two seconds for xterm NAME to have the size.
has_size() {
  local _
  for _ in $(seq 20); do
    [ "$(size_of "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
# What xterm NAME was sent contains the text, its control sequences left out (Xel moves the
# cursor to each run of changed cells, and past each character beyond code page 437).
was_sent() {
  tr -d '\000' < "$work/$1.log" | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | grep -qF "$2"
}
sent_since() {  # NAME BYTES TEXT: TEXT was sent to xterm NAME after its first BYTES, within 2 s
  local _
  for _ in $(seq 20); do
    tail -c +$(($2 + 1)) "$work/$1.log" | tr -d '\000' | grep -qF "$3" && return 0
    sleep 0.1
  done
  return 1
}
# Resizes xterm NAME to COLUMNS ROWS as a drag of its edge does (the window, in whole cells).
drag_to() { xdotool windowsize --usehints "$(cat "$work/$1.window")" "$2" "$3"; }
# Ends the program in xterm NAME with SIGTERM and waits for it to end (held by -hold, xterm
# leaves it a zombie).
end_in() {
  local pid _
  pid=$(cat "$work/$1.pid")
  kill -TERM "$pid" 2> /dev/null
  for _ in $(seq 30); do
    [[ $(awk '{ print $3 }' "/proc/$pid/stat" 2> /dev/null) == [ZX]* ]] && return 0
    [ -e "/proc/$pid" ] || return 0
    sleep 0.1
  done
  return 1
}
close_xterm() { kill "$(cat "$work/$1.xterm")" 2> /dev/null; rm -f "$work/$1.xterm"; }

# ---- A stock xterm -------------------------------------------------------------------------
start_xterm stock false 80x24 "$xel"
sleep 1.5
has_size stock 80x24
check "a stock xterm stays 80 x 24 when Xel asks it to grow" $?
sent_since stock 0 "Xel needs a terminal of at least 80 x 25" && was_sent stock "80 x 24." &&
  was_sent stock "dragging" && was_sent stock "xterm -geometry 80x25" && ! was_sent stock "tmux"
check "the notice names the size and xterm's advice, which works there" $?
before=$(wc -c < "$work/stock.log")
drag_to stock 80 25
has_size stock 80x25 && sent_since stock "$before" "$about"
check "made larger by a drag, the window shows the page" $?
end_in stock
check "Xel ends on SIGTERM" $?
sleep 0.3
has_size stock 80x25
check "its size is left as the user made it" $?
close_xterm stock

start_xterm resize false 80x24 sh -c 'resize -s 25 80 > /dev/null 2>&1; sleep 5'
sleep 2
has_size resize 80x24
check "resize -s 25 80 leaves a stock xterm at 80 x 24 (why the notice does not advise it)" $?
close_xterm resize

start_xterm large false 80x25 "$xel"
sleep 1.5
sent_since large 0 "$about" && ! was_sent large "Xel needs a terminal"
check "xterm -geometry 80x25 shows the page at once" $?
end_in large
close_xterm large

# ---- Window operations allowed -------------------------------------------------------------
start_xterm grows true 80x24 "$xel"
has_size grows 80x25
check "with allowWindowOps an 80 x 24 xterm grows to 80 x 25" $?
sleep 0.5
sent_since grows 0 "$about" && ! was_sent grows "Xel needs a terminal"
check "and shows the page, not the notice" $?
end_in grows && has_size grows 80x24
check "and is 80 x 24 again once Xel has ended" $?
close_xterm grows

start_xterm chosen true 80x24 "$xel"
has_size chosen 80x25 && sleep 0.5 && drag_to chosen 100 30 && has_size chosen 100x30
check "the grown window made larger by the user" $?
end_in chosen && sleep 0.5 && has_size chosen 100x30
check "keeps the user's size after Xel" $?
close_xterm chosen

# Keys as the user types them, to the focused xterm.
keys_to() {
  local name=$1 key
  shift
  xdotool windowfocus --sync "$(cat "$work/$name.window")" 2> /dev/null
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.3
  done
  sleep 0.7
}

# ---- A Devanagari deck ---------------------------------------------------------------------
# Browse of a Hindi deck: its spacing vowel signs take a cell each in xterm's table (the C
# library's), and so in Xel's, so that every letter stays on the screen: the screen Xel's output
# leaves, read with those widths (xel_screen_cells --text), holds each word whole.
screen_cells=${XEL_SCREEN_CELLS:-$(dirname "$xel")/xel_screen_cells}
if [ ! -x "$screen_cells" ]; then
  echo "not checked: the Devanagari deck (needs xel_screen_cells beside xel or XEL_SCREEN_CELLS)"
else
  mkdir "$work/hindi"
  printf '%s\r\n' 'भाषा' 'जाना:to go' 'आदमी:man' 'किताब:book' > "$work/hindi/hindi.xel"
  cd "$work/hindi" || exit 1
  start_xterm hindi false 80x25 "$xel"
  sleep 1.5
  keys_to hindi Return Return Return Down Return Return Down Return
  # Tried for up to three seconds, as the screen may still be on its way.
  hindi_shown() {
    local screen _
    for _ in $(seq 10); do
      screen=$("$screen_cells" --text < "$work/hindi.log") &&
        grep -qF "║ जाना " <<< "$screen" && grep -qF "║ आदमी " <<< "$screen" &&
        grep -qF "║ किताब " <<< "$screen" && grep -qF " भाषा " <<< "$screen" && return 0
      sleep 0.3
    done
    echo "$screen"
    return 1
  }
  hindi_shown
  check "Browse of a Devanagari deck: each word whole, its vowel signs in cells of their own" $?
  end_in hindi
  close_xterm hindi
  cd "$work" || exit 1
fi

# ---- The Japanese sample deck, by screenshot -------------------------------------------------
# Browse and a single-answer question in a UTF-8 xterm drawing with GNU Unifont: every cell
# that Xel's output leaves holding a character shows ink in the window's picture, every blank
# cell none, and each double-width character is Unifont's glyph for it (xel_shot_cells); the
# Japanese characters are among them.
deck=$(dirname "$0")/../../examples/japanese.xel
shot_cells=${XEL_SHOT_CELLS:+$(realpath "$XEL_SHOT_CELLS")}
if [ ! -r "$deck" ] || [ ! -x "$shot_cells" ] || ! command -v xwd > /dev/null ||
  ! fc-list 2> /dev/null | grep -q "unifont.otf" || [ ! -r /usr/share/unifont/unifont.hex ]; then
  echo "not checked: the Japanese deck by screenshot (needs examples/japanese.xel, xwd of" \
    "x11-apps, unifont, fonts-unifont and XEL_SHOT_CELLS)"
else
  mkdir "$work/deck"
  cp "$deck" "$work/deck/"
  # Takes xterm NAME's picture and checks it against what Xel sent, with at least WIDE
  # double-width characters among the cells, each Unifont's glyph; the report in NAME.cells.
  # Tried for up to three seconds, as the screen may still be on its way.
  cells_inked() {
    local _
    for _ in $(seq 10); do
      xwd -nobdrs -silent -id "$(cat "$work/$1.window")" > "$work/$1.xwd" &&
        "$shot_cells" --unifont /usr/share/unifont/unifont.hex "$work/$1.xwd" "$work/$1.log" \
          > "$work/$1.cells" 2> /dev/null &&
        [ "$(sed -n "s/.* \([0-9]*\) of them Unifont's glyphs.*/\1/p" "$work/$1.cells")" -ge "$2" ] &&
        return 0
      sleep 0.3
    done
    cat "$work/$1.cells"
    return 1
  }
  # With XEL_KEEP_SHOTS=DIR, the picture last checked is kept there as DIR/NAME.png.
  keep_shot() {
    [ -n "${XEL_KEEP_SHOTS:-}" ] && command -v xwdtopnm > /dev/null && command -v pnmtopng > /dev/null &&
      mkdir -p "$XEL_KEEP_SHOTS" &&
      xwdtopnm "$work/japanese.xwd" 2> /dev/null | pnmtopng > "$XEL_KEEP_SHOTS/$1.png" 2> /dev/null
    return 0
  }
  cd "$work/deck" || exit 1
  xterm_options=(-fa 'Unifont:pixelsize=16:antialias=false')
  start_xterm japanese false 80x25 "$xel"
  sleep 1.5
  keys_to japanese Return Return Return Down Return Return Down Return
  cells_inked japanese 20 && was_sent japanese "日本語の言葉" && was_sent japanese "新しい (new)"
  check "Browse of the Japanese deck: every character Xel drew is in the picture" $?
  keep_shot xterm-browse-japanese
  keys_to japanese Escape Right Return Down Return
  cells_inked japanese 2 && was_sent japanese "Question"
  check "a single-answer question of it: the same" $?
  keep_shot xterm-single-answer-japanese
  end_in japanese
  close_xterm japanese
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
