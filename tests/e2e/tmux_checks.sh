# shellcheck shell=bash
# Helpers of the tmux end-to-end scripts, sourced by each with its arguments:
#   source "$(dirname "$0")/tmux_checks.sh" "$@"
# Takes the path of the xel binary, sets up a tmux server of its own and a temporary
# directory WORK (both removed at exit), and gives the sessions, the screen reading and
# the checks, which count into PASSED and FAILED.
# A session starts in SESSION_DIR (examples/ unless the script sets another).

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 PATH_TO_XEL" >&2
  exit 2
fi
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed" >&2
  exit 2
fi

XEL=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
EXAMPLES=$(cd "$(dirname "$0")/../../examples" && pwd)
SESSION_DIR=$EXAMPLES

# The glyphs are compared as characters, which needs a UTF-8 locale in bash,
# in tmux and in xel itself.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX COLORTERM

SOCKET=xel-e2e-$$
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
TARGET=
SCREEN=()
STEPS=50 # polls of 0.1 s: a bounded wait of 5 s for every expected screen

SHADE=$(printf '░%.0s' {1..80})
BLANK=$(printf '%80s' '')

pass() {
  PASSED=$((PASSED + 1))
  echo "PASS: $1"
}

fail() {
  FAILED=$((FAILED + 1))
  echo "FAIL: $1"
  if [ -n "$TARGET" ] && tm has-session -t "$TARGET" 2>/dev/null; then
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
    read -r line <"$stat" 2>/dev/null || continue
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

modes() {
  tm display -p -t "$TARGET" \
    '#{cursor_x},#{cursor_y},#{cursor_flag},#{alternate_on},#{mouse_any_flag}' 2>/dev/null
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
  ABOUT_OK=$((${#before} + 1))
}

# ---- Reading the colours ----------------------------------------------------

# Reads the pane's colours into ATTR, one PC attribute per cell (index
# (row - 1) * 80 + column - 1) as two hex digits, background then foreground:
# "70" is black on light grey. A terminal default colour shows as "-", a
# colour outside the PC's sixteen as "?". The terminal's colours are taken
# back to PC colours the way Xel maps them: ANSI order swaps red and blue,
# the bright foregrounds are 90-97 (or bold), exact colours the CGA palette.
ATTR=()
capture_colours() {
  local line part params text fg=- bg=- bold=0 r=0 c i code
  local -a parts codes
  ATTR=()
  while IFS= read -r line; do
    r=$((r + 1))
    c=0
    IFS=$'\e' read -r -a parts <<<"$line"
    for i in "${!parts[@]}"; do
      part=${parts[i]}
      if [ "$i" -gt 0 ]; then
        [[ $part =~ ^\[([0-9\;]*)m(.*)$ ]] || continue
        params=${BASH_REMATCH[1]}
        part=${BASH_REMATCH[2]}
        IFS=';' read -r -a codes <<<"${params:-0}"
        local k=0
        while [ "$k" -lt "${#codes[@]}" ]; do
          code=$((10#${codes[k]:-0}))
          case $code in
            0) fg=- bg=- bold=0 ;;
            1) bold=1 ;;
            22) bold=0 ;;
            3[0-7]) fg=$(ansi_to_pc $((code - 30))) ;;
            9[0-7]) fg=$(ansi_to_pc $((code - 90 + 8))) ;;
            39) fg=- ;;
            4[0-7]) bg=$(ansi_to_pc $((code - 40))) ;;
            10[0-7]) bg=$(ansi_to_pc $((code - 100 + 8))) ;;
            49) bg=- ;;
            38 | 48)
              local value=?
              if [ "${codes[k + 1]:-}" = 5 ]; then
                [ "$((10#${codes[k + 2]:-99}))" -lt 16 ] && value=$(ansi_to_pc $((10#${codes[k + 2]})))
                k=$((k + 2))
              elif [ "${codes[k + 1]:-}" = 2 ]; then
                value=$(rgb_to_pc "${codes[k + 2]:-},${codes[k + 3]:-},${codes[k + 4]:-}")
                k=$((k + 4))
              fi
              if [ "$code" = 38 ]; then fg=$value; else bg=$value; fi
              ;;
          esac
          k=$((k + 1))
        done
      fi
      text=$part
      local shown=$fg
      if [ "$bold" = 1 ] && [[ $fg == [0-7] ]]; then shown=$(printf '%x' $((fg + 8))); fi
      local n
      for ((n = 0; n < ${#text} && c < 80; n++)); do
        ATTR[(r - 1) * 80 + c]=$bg$shown
        c=$((c + 1))
      done
    done
  done < <(tm capture-pane -p -e -N -t "$TARGET" 2>/dev/null)
}

# ANSI colour number (0-15) to PC colour number, as a hex digit.
ansi_to_pc() {
  local a=$1 base
  base=$(((a & 2) | ((a & 1) << 2) | ((a & 4) >> 2)))
  printf '%x' $((base | (a & 8)))
}

rgb_to_pc() {
  case $1 in
    0,0,0) echo 0 ;; 0,0,170) echo 1 ;; 0,170,0) echo 2 ;; 0,170,170) echo 3 ;;
    170,0,0) echo 4 ;; 170,0,170) echo 5 ;; 170,85,0) echo 6 ;; 170,170,170) echo 7 ;;
    85,85,85) echo 8 ;; 85,85,255) echo 9 ;; 85,255,85) echo a ;; 85,255,255) echo b ;;
    255,85,85) echo c ;; 255,85,255) echo d ;; 255,255,85) echo e ;; 255,255,255) echo f ;;
    *) echo '?' ;;
  esac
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
