# shellcheck shell=bash
# The harness of every script that runs the real xel binary (tests/e2e/*.sh and the install
# and package tests): one pass/fail counter with the closing line "N passed, M failed", the
# sections a run can be narrowed to, tmux sessions, the screen and its colours read back, the
# start-up preamble and the screens every script looks for. Sourcing it only defines; a
# script then calls
#   e2e_setup "$@"   the end-to-end scripts: PATH_TO_XEL [FILTER], a tmux server and WORK
#   harness_work     a temporary directory WORK only (removed at exit, with the tmux server)
#   harness_tmux     WORK and a tmux server of its own
# A session starts in SESSION_DIR (examples/ unless the script sets another).

HARNESS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
EXAMPLES=$(cd "$HARNESS_DIR/../../examples" && pwd)
SESSION_DIR=$EXAMPLES

# ---- The counter --------------------------------------------------------------

PASSED=0
FAILED=0
TARGET=
SCREEN=()
ATTR=()

pass() {
  PASSED=$((PASSED + 1))
  echo "PASS: $1"
}

# A failure names the check, and shows the session's modes, its screen and, when the check
# read them, its colours.
fail() {
  FAILED=$((FAILED + 1))
  echo "FAIL: $1"
  if [ -n "$TARGET" ] && [ -n "${SOCKET:-}" ] && tm has-session -t "$TARGET" 2>/dev/null; then
    echo "      modes: $(modes)"
    echo "      screen of $TARGET:"
    local i
    for i in "${!SCREEN[@]}"; do
      printf '      %2d|%s|\n' $((i + 1)) "${SCREEN[i]}"
    done
    if [ "${#ATTR[@]}" -gt 0 ]; then
      echo "      attributes (background and foreground per cell):"
      local r c map
      for ((r = 1; r <= 25; r++)); do
        map=
        for ((c = 1; c <= 80; c++)); do
          map+=$(printf '%-2s' "$(attr_at "$r" "$c")")
        done
        printf '      %2d|%s|\n' "$r" "$map"
      done
    fi
  fi
}

# verify NAME COMMAND...: passes when the command succeeds, tried once (check, below, polls
# the screen).
verify() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

# Prints the closing line and ends with status 0 when every check passed. A filter that
# matched no section ends with status 2 and the list of sections.
finish() {
  if [ "$FILTER" = --list ]; then exit 0; fi
  if [ -n "$FILTER" ] && [ "$SECTIONS_RUN" -eq 0 ]; then
    echo "no section matches \"$FILTER\"; the sections are:" >&2
    printf '  %s\n' "${SECTIONS[@]}" >&2
    exit 2
  fi
  echo "$PASSED passed, $FAILED failed"
  exit $((FAILED == 0 ? 0 : 1))
}

# ---- Sections -----------------------------------------------------------------

# A script's checks come in sections, each with an Xel of its own, so that one runs without
# the others: the filter (the argument after PATH_TO_XEL, or XEL_CHECKS) is an extended
# regular expression, case ignored, matched against the sections' titles; "--list" lists
# them. The checks inside a section are steps of one session, so they run together.
FILTER=${XEL_CHECKS:-}
SECTIONS=()
SECTIONS_RUN=0

# section TITLE COMMAND...: runs the command when the filter lets the title through.
section() {
  local title=$1
  shift
  SECTIONS+=("$title")
  if [ "$FILTER" = --list ]; then
    echo "$title"
    return 0
  fi
  if [ -n "$FILTER" ] && ! grep -Eiq -- "$FILTER" <<<"$title"; then return 0; fi
  SECTIONS_RUN=$((SECTIONS_RUN + 1))
  echo "---- $title"
  LAST_CHECK_PASSED=1
  STEPS=50
  "$@"
  TARGET=
}

# ---- Set-up -------------------------------------------------------------------

cleanup() {
  [ -z "${SOCKET:-}" ] || tmux -L "$SOCKET" kill-server >/dev/null 2>&1
  [ -z "${WORK:-}" ] || rm -rf "$WORK"
}

harness_work() {
  WORK=$(mktemp -d)
  trap cleanup EXIT
  trap 'exit 130' INT TERM
}

harness_tmux() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed" >&2
    exit 2
  fi
  # The glyphs are compared as characters, which needs a UTF-8 locale in bash, in tmux and
  # in xel itself.
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  unset TMUX COLORTERM
  SOCKET=xel-e2e-$$
  harness_work
}

tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

# e2e_setup PATH_TO_XEL [FILTER]: XEL, the colour reader SCREEN_CELLS (xel_screen_cells
# beside xel unless XEL_SCREEN_CELLS names it), the tmux server and WORK.
e2e_setup() {
  if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -x "$1" ]; then
    echo "usage: $0 PATH_TO_XEL [FILTER | --list]   (or XEL_CHECKS=FILTER)" >&2
    exit 2
  fi
  XEL=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  [ $# -lt 2 ] || FILTER=$2
  SCREEN_CELLS=${XEL_SCREEN_CELLS:-$(dirname "$XEL")/xel_screen_cells}
  if [ ! -x "$SCREEN_CELLS" ]; then
    echo "$0: $SCREEN_CELLS is missing (cmake --build build --target xel_screen_cells)" >&2
    exit 2
  fi
  harness_tmux
}

STEPS=50 # polls of 0.1 s: a bounded wait of 5 s for every expected screen

SHADE=$(printf '░%.0s' {1..80})
BLANK=$(printf '%80s' '')

# ---- Sessions ---------------------------------------------------------------

# Starts xel in a new session NAME through a launcher that keeps the pane open
# after xel ends, and records the launcher's pid (xel's parent) in WORK/NAME.pid
# and xel's exit status in WORK/NAME.status. A second argument replaces the
# plain start (used for redirections).
start_session() {
  local name=$1 run=${2:-}
  [ -n "$run" ] || run=$(printf '%q' "$XEL")
  rm -f "$WORK/$name.status" "$WORK/$name.pid"
  {
    echo "echo \$\$ >$(printf '%q' "$WORK/$name.pid")"
    echo "cd $(printf '%q' "$SESSION_DIR") || exit 1"
    echo "$run"
    echo "echo \$? >$(printf '%q' "$WORK/$name.status")"
    echo "sleep 60"
  } >"$WORK/$name.sh"
  tm new-session -d -x 80 -y 25 -s "$name" "sh $(printf '%q' "$WORK/$name.sh")"
  TARGET=$name
  local size
  size=$(tm display -p -t "$name" '#{window_width}x#{window_height}')
  if [ "$size" != 80x25 ]; then
    tm resize-window -t "$name" -x 80 -y 25
  fi
}

# The pid of the process whose parent is $1, found through /proc so that
# nothing beyond the kernel's own files is needed.
child_pid() {
  local parent=$1 stat line rest fields
  [ -n "$parent" ] || return 1
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    rest=${line##*) }
    read -r -a fields <<<"$rest"
    if [ "${fields[1]:-}" = "$parent" ]; then
      echo "${stat//[^0-9]/}"
      return 0
    fi
  done
  return 1
}

# The pid of xel in the current session.
xel_pid() { child_pid "$(cat "$WORK/$TARGET.pid" 2>/dev/null)"; }

xel_status() { cat "$WORK/$TARGET.status" 2>/dev/null; }
xel_running() { [ ! -e "$WORK/$TARGET.status" ]; }
xel_ended() { [ -s "$WORK/$TARGET.status" ]; }
status_is() { [ "$(xel_status)" = "$1" ]; }

# ---- Reading the screen -----------------------------------------------------

# Reads the pane into SCREEN, one string of 80 characters per row. tmux drops
# blanks that were never written or are in the default colours even with -N,
# so every row is padded back to the full width.
capture() {
  local i
  ATTR=()
  mapfile -t SCREEN < <(tm capture-pane -p -N -t "$TARGET" 2>/dev/null)
  for i in "${!SCREEN[@]}"; do
    if [ "${#SCREEN[i]}" -lt 80 ]; then
      SCREEN[i]+=${BLANK:0:80-${#SCREEN[i]}}
    fi
  done
}

# The cursor's column and row (from 0), whether it is shown, the alternate screen, mouse
# reporting and the application cursor keys, separated by commas.
modes() {
  tm display -p -t "$TARGET" \
    '#{cursor_x},#{cursor_y},#{cursor_flag},#{alternate_on},#{mouse_any_flag},#{keypad_cursor_flag}' \
    2>/dev/null
}

row() { printf '%s' "${SCREEN[$1 - 1]:-}"; }

# The LEN characters at ROW, COL (both 1-based).
text_at() {
  local line=${SCREEN[$1 - 1]:-}
  printf '%s' "${line:$2-1:$3}"
}

is_at() { [ "$(text_at "$1" "$2" "${#3}")" = "$3" ]; }
row_is() { [ "${SCREEN[$1 - 1]:-}" = "$2" ]; }
row_has() { [[ ${SCREEN[$1 - 1]:-} == *"$2"* ]]; }

screen_has() {
  local line
  for line in "${SCREEN[@]}"; do
    [[ $line == *"$1"* ]] && return 0
  done
  return 1
}

# Polls the screen until the predicate holds, for at most STEPS tenths of a second.
wait_until() {
  local i
  for ((i = 0; i < STEPS; i++)); do
    capture
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

LAST_CHECK_PASSED=1
check() {
  local name=$1
  shift
  if wait_until "$@"; then
    pass "$name"
    LAST_CHECK_PASSED=1
  else
    fail "$name"
    LAST_CHECK_PASSED=0
  fi
}

# A check that leaves the chain of then_check alone, for details (colours) of
# a screen whose own check comes before it.
check_also() {
  local chain=$LAST_CHECK_PASSED
  check "$@"
  LAST_CHECK_PASSED=$chain
}

# A check that is only meaningful when the one before it passed (closing a
# window that never opened proves nothing), so it fails as not reached.
then_check() {
  if [ "$LAST_CHECK_PASSED" = 1 ]; then
    check "$@"
  else
    FAILED=$((FAILED + 1))
    echo "FAIL: $1 (not reached: the check before it failed)"
  fi
}

keys() { tm send-keys -t "$TARGET" "$@"; }

# A left-button press and release on the cell ROW, COL as SGR mouse reports.
click() {
  tm send-keys -t "$TARGET" -l $'\e'"[<0;$2;$1M"
  tm send-keys -t "$TARGET" -l $'\e'"[<0;$2;$1m"
}

# ---- Screens every script looks for -----------------------------------------

rows_shaded() {
  local r
  for ((r = $1; r <= $2; r++)); do
    row_is "$r" "$SHADE" || return 1
  done
}

menu_bar_shown() {
  is_at 1 5 File && is_at 1 13 Test && is_at 1 21 Scores && is_at 1 31 Options
}

desktop_shown() { menu_bar_shown && rows_shaded 2 24; }

CLOCK_RE='^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$'
clock_shown() { [[ $(text_at 1 72 8) =~ $CLOCK_RE ]]; }

# The cell at ROW, COL is one of the glyphs given (a glyph and its stand-ins).
cell_in() {
  local cell glyph
  cell=$(text_at "$1" "$2" 1)
  shift 2
  for glyph in "$@"; do [ "$cell" = "$glyph" ] && return 0; done
  return 1
}

# The About box: a double frame whose top line is on row 7, with the close box,
# a separator two rows above the bottom line and the focused " Ok " between.
# Its corners and the Ok button's column are left in ABOUT_LEFT, ABOUT_RIGHT,
# ABOUT_BOTTOM and ABOUT_OK.
ABOUT_LEFT=0 ABOUT_RIGHT=0 ABOUT_BOTTOM=0 ABOUT_OK=0
about_box_shown() {
  local top before r
  ABOUT_BOTTOM=0
  top=$(row 7)
  [[ $top == *"╔[■]"* && $top == *"╗"* ]] || return 1
  before=${top%%╔*}
  ABOUT_LEFT=$((${#before} + 1))
  before=${top%%╗*}
  ABOUT_RIGHT=$((${#before} + 1))
  for ((r = 8; r <= 22; r++)); do
    if is_at "$r" "$ABOUT_LEFT" "╚" && is_at "$r" "$ABOUT_RIGHT" "╝"; then
      ABOUT_BOTTOM=$r
      break
    fi
  done
  [ "$ABOUT_BOTTOM" -gt 10 ] || return 1
  is_at $((ABOUT_BOTTOM - 2)) "$ABOUT_LEFT" "╟" &&
    is_at $((ABOUT_BOTTOM - 2)) "$ABOUT_RIGHT" "╢" &&
    row_has $((ABOUT_BOTTOM - 1)) "► Ok ◄" || return 1
  before=$(row $((ABOUT_BOTTOM - 1)))
  before=${before%%► Ok ◄*}
  # shellcheck disable=SC2034 # read by the scripts that source this file
  ABOUT_OK=$((${#before} + 1))
}

# ---- The start-up preamble ---------------------------------------------------

# start_xel NAME LABEL [RUN]: starts xel in a new session as start_session does and checks
# "LABEL: xel starts (About box)" through the predicate STARTED (about_box_shown unless the
# script sets another), with a longer wait: a first start of a sanitizer build can be slow.
STARTED=about_box_shown
start_xel() {
  local name=$1 label=$2 run=${3:-} steps=$STEPS
  start_session "$name" "$run"
  STEPS=100
  check "$label: xel starts (About box)" "$STARTED"
  STEPS=$steps
}

# ---- Reading the colours ----------------------------------------------------

# Reads the pane's colours into ATTR, one PC attribute per cell (index (row - 1) * 80 +
# column - 1): two hex digits, background then foreground, "70" being black on light grey;
# "-" for the terminal's default colour, "?" for one outside the PC's sixteen; then "b",
# "k", "r" for a bold no colour takes, blink and reverse video. xel_screen_cells decodes the
# capture with the unit tests' virtual terminal (see tests/e2e/screen_cells.h); it fails, and
# so does the check, on a sequence it does not know.
capture_colours() {
  local rows
  local -a cells
  ATTR=()
  rows=$(tm capture-pane -p -e -N -t "$TARGET" 2>/dev/null | "$SCREEN_CELLS") || return 1
  while read -r -a cells; do
    ATTR+=("${cells[@]}")
  done <<<"$rows"
}

attr_at() { printf '%s' "${ATTR[($1 - 1) * 80 + $2 - 1]:-}"; }

# True when the LEN cells from ROW, COL all have the attribute WANT.
attrs_are() {
  local r=$1 c=$2 n=$3 want=$4 i
  for ((i = 0; i < n; i++)); do
    [ "$(attr_at "$r" $((c + i)))" = "$want" ] || return 1
  done
}

# ---- Modes, places and names ------------------------------------------------

modes_are() { [ "$(modes | cut -d, -f"$1")" = "$2" ]; }
terminal_restored() { modes_are 3-5 "1,0,0"; }

# The row (1-25) of the first line that holds the text, or nothing.
row_of() {
  local i
  for i in "${!SCREEN[@]}"; do
    if [[ ${SCREEN[i]} == *"$1"* ]]; then
      echo $((i + 1))
      return 0
    fi
  done
  return 1
}

# A Unix directory as the dialog names it: drive C: is the root, "\" between
# names; a path longer than the 64 cells of its line keeps its end.
dos_path() {
  local path="C:${1//\//\\}"
  [ "${#path}" -le 64 ] || path="...${path: -61}"
  printf '%s' "$path"
}
upper() { printf '%s' "$1" | tr '[:lower:]' '[:upper:]'; }

# The status line: " F1=Help │ ", the text, blanks.
status_shows() {
  local line=" F1=Help │ $1"
  row_is 25 "$line${BLANK:0:80-${#line}}"
}
