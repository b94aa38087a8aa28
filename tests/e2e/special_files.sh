#!/usr/bin/env bash
# End-to-end test of the files a Unix file system holds besides question files: the real
# xel binary in tmux opens each through the file dialog or its Type box and must answer as
# it should, without a hang and in bounded memory. The fixtures live in a temporary
# directory that is removed at exit.
# Usage: special_files.sh PATH_TO_XEL [FILTER | --list]
# FILTER (or XEL_CHECKS) runs only the sections whose title it matches, e.g. 'slow file'.
# Prints one line per check, the time and peak memory of the hard cases, and ends with
# "N passed, M failed".
# Checks take their predicates by name (check NAME PREDICATE...), which shellcheck does not
# follow: it would call every predicate unreachable.
# shellcheck disable=SC2317
set -u

# shellcheck source=tests/e2e/harness.sh
source "$(dirname "$0")/harness.sh"
e2e_setup "$@"

# ---- The fixtures ------------------------------------------------------------

FIXTURES=$WORK/files
mkdir "$FIXTURES"
# Readable by the user without root rights that runs the permission case.
chmod 755 "$WORK" "$FIXTURES"
SESSION_DIR=$FIXTURES
LATIN1_NAME=$'caf\xe9.xel' # "café.xel" in Latin-1: not UTF-8
CONTROL_NAME=$'\e[31mred\n.xel' # Esc and a line feed, to be shown as glyphs, never sent

question_file() { printf '%s\r\nFrance : Paris\r\nSpain : Madrid\r\n' "$2" >"$FIXTURES/$1"; }
(
  cd "$FIXTURES" || exit 1
  mkdir x.xel many
  question_file x.xel/inner.xel "Inside a directory named like a file"
  question_file vanish.xel "Removed before it is opened"
  question_file "$LATIN1_NAME" "A name in Latin-1"
  question_file "$CONTROL_NAME" "Control characters in the name"
  question_file noread.xel "Nobody may read this"
  chmod 000 noread.xel
  mkdir locked
  chmod 000 locked
  mkfifo fifo.xel
  ln -s /dev/zero zero.xel
  ln -s /dev/tty tty.xel
  truncate -s 2G sparse.xel
  head -c 65536 "$XEL" >binary.xel
  # Questions holding every byte but the line end and Ctrl-Z.
  {
    printf 'Every byte\r\n'
    for ((line = 1; line <= 8; line++)); do
      printf 'byte line %d : ' "$line"
      for ((byte = 0; byte < 256; byte++)); do
        [ "$byte" = 13 ] || [ "$byte" = 26 ] || printf '%b' "\\x$(printf '%02x' "$byte")"
      done
      printf '\r\n'
    done
  } >bytes.xel
  (cd many && seq -f 'q%05g.xel' 1 10000 | xargs touch)
)
SOCKET_MADE=0
if command -v python3 >/dev/null 2>&1 &&
  python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
    "$FIXTURES/sock.xel" 2>/dev/null; then
  SOCKET_MADE=1
fi

REAL_FIXTURES=$(cd "$FIXTURES" && pwd -P)
DOS_NAME_OF_FIXTURES=$(upper "C:${REAL_FIXTURES//\//\\}")

# ---- Time and memory ---------------------------------------------------------

# A build with the sanitizers starts with their shadow memory: its bound counts from the
# resident memory at start-up.
PEAK_LIMIT_KB=16384
SANITIZED=0
# The runtime is a library of its own: the binary only names its entry point.
grep -q __asan_init "$XEL" && SANITIZED=1

proc_field() { awk -v field="$1:" '$1 == field { print $2 }' "/proc/$(xel_pid)/status" 2>/dev/null; }

# Starts a case: xel's peak resident memory is set back to its present size.
begin_case() {
  echo 5 >"/proc/$(xel_pid)/clear_refs" 2>/dev/null
  CASE_START=$(date +%s%N)
}

# Ends a case: reports the time since begin_case and the peak memory, and checks the memory
# against its bound.
end_case() {
  local name=$1 elapsed_ms peak
  elapsed_ms=$((($(date +%s%N) - CASE_START) / 1000000))
  peak=$(proc_field VmHWM)
  echo "      ($name: ${elapsed_ms} ms, VmHWM ${peak:-?} kB)"
  if [ -n "$peak" ] && [ "$peak" -le "$PEAK_LIMIT_KB" ]; then
    pass "$name: peak memory ${peak} kB, within ${PEAK_LIMIT_KB} kB"
  else
    fail "$name: peak memory ${peak:-unknown} kB, within ${PEAK_LIMIT_KB} kB"
  fi
}

verdict() {
  if [ "$1" = 0 ]; then pass "$2"; else fail "$2"; fi
}

# Polls every 20 ms, for measured cases.
fine_wait_until() {
  local i
  for ((i = 0; i < STEPS * 5; i++)); do
    capture
    "$@" && return 0
    sleep 0.02
  done
  return 1
}

# ---- What the screens look like ----------------------------------------------

dialog_shown() {
  is_at 4 38 " Open " && is_at 6 9 "╔[■]" && row_has 6 " *.XEL " &&
    row_has 21 "Open◄   Drive    Type    Cancel"
}
# The dialog showing the Unix directory DIR; a pass after the first shows it with the "\"
# that the listing appends.
dialog_in() {
  dialog_shown && {
    is_at 5 9 "$(printf '%-64s' "$(dos_path "$1")")" ||
      is_at 5 9 "$(printf '%-64s' "$(dos_path "$1/")")"
  }
}
dialog_in_fixtures() { dialog_in "$REAL_FIXTURES"; }

# The list shows an entry as written at column 11: "\name" for a directory, " name" for a
# file. The row of ENTRY, or nothing.
list_row() {
  local r
  for ((r = 7; r <= 19; r++)); do
    if is_at "$r" 11 "$1 "; then
      echo "$r"
      return 0
    fi
  done
  return 1
}
listed() { list_row "$1" >/dev/null; }
not_listed() { ! listed "$1"; }

bar_on() { capture_colours && attrs_are "$1" 10 37 20; }

no_message() { ! screen_has "Could not open:" && ! screen_has "File does not exist"; }

# A message box with its title, the name under it and its Ok button.
message_shows() { screen_has " $1 " && screen_has " $2 " && screen_has "► Ok ◄"; }

could_not_open() { message_shows "Could not open:" "$DOS_NAME_OF_FIXTURES\\$(upper "$1")"; }
does_not_exist() { message_shows "File does not exist" "$1"; }

desktop_with() { desktop_shown && status_shows "$1"; }
loaded() { desktop_with "$DOS_NAME_OF_FIXTURES\\$(upper "$1")"; }

# File / Open test by mouse, wherever the pull-down's bar was left.
open_dialog() {
  click 1 5
  wait_until is_at 3 5 "Open test" && click 3 5
}

# Chooses a listed entry by mouse: a click moves the bar to it, a second one opens it. A
# command given after the entry runs between the two.
choose() {
  local entry=$1 between=${2:-} r
  r=$(list_row "$entry") || {
    fail "\"$entry\" is listed to be chosen"
    return 1
  }
  click "$r" 20
  wait_until bar_on "$r" || {
    fail "a click on \"$entry\" moves the bar there"
    return 1
  }
  [ -z "$between" ] || "$between"
  click "$r" 20
}

# Types NAME into the Type box of the open dialog and accepts it.
type_name() {
  keys t
  wait_until screen_has "Enter file name:" || return 1
  tm send-keys -t "$TARGET" -l "$1"
  keys Enter
}

# ---- As root: the listing, the hard files, the Type box ------------------------------

echo "special files: $XEL in tmux, working directory $FIXTURES"
root_checks() {
  start_xel files "special files"
  if [ "$SANITIZED" = 1 ]; then
    PEAK_LIMIT_KB=$(($(proc_field VmRSS) + 16384))
  fi
  keys Enter
  check "the desktop, no file loaded" desktop_with ""
  open_dialog
  then_check "the dialog lists the fixtures' directory" dialog_in_fixtures
  for entry in '\x.xel' '\many' ' vanish.xel' ' sparse.xel' ' binary.xel' ' bytes.xel' ' café.xel'; do
    check_also "listed: \"$entry\"" listed "$entry"
  done
  for entry in fifo.xel zero.xel tty.xel sock.xel; do
    check_also "not listed: \"$entry\" (no regular file)" not_listed " $entry"
  done

  # Removed between the listing and the open: the list is rebuilt without it, with no message.
  remove_vanish() { rm -f "$FIXTURES/vanish.xel"; }
  choose ' vanish.xel' remove_vanish
  vanished() { dialog_in_fixtures && not_listed ' vanish.xel' && listed ' sparse.xel' && no_message; }
  check "vanished file: the dialog stays, rebuilt without it, no message" vanished

  # A directory named like a question file is a directory: the dialog walks into it.
  choose '\x.xel'
  in_x_xel() { dialog_in "$REAL_FIXTURES/x.xel" && listed '\..' && listed ' inner.xel'; }
  check "directory x.xel: chosen from the list, the dialog walks into it" in_x_xel
  choose ' inner.xel'
  then_check "directory x.xel: a file in it loads" loaded 'x.xel\inner.xel'

  # A name that is not UTF-8 shows its bytes as Latin-1 and opens by that form.
  open_dialog
  check "non-UTF-8 name: listed as \"café.xel\"" listed ' café.xel'
  choose ' café.xel'
  then_check "non-UTF-8 name: chosen from the list, it loads" desktop_with "$DOS_NAME_OF_FIXTURES\\CAFÉ.XEL"

  # Control characters in a name show as their code page glyphs; the frame stays whole.
  open_dialog
  check "control characters in a name: listed as \"←[31mred◙.xel\"" listed ' ←[31mred◙.xel'
  frame_whole() {
    local r
    for ((r = 9; r <= 17; r++)); do
      is_at "$r" 9 "║" && is_at "$r" 47 "║" || return 1
    done
}
check_also "control characters in a name: the list's frame is whole" frame_whole
choose ' ←[31mred◙.xel'
then_check "control characters in a name: it loads" desktop_with "$DOS_NAME_OF_FIXTURES\\←[31MRED◙.XEL"

# Binary files: each loads what lines it has or fails, and the program goes on.
open_dialog
check "binary: the dialog again" dialog_in_fixtures
choose ' binary.xel'
binary_answered() { could_not_open binary.xel || loaded binary.xel; }
then_check "binary: the head of an executable fails or loads, no crash" binary_answered
if could_not_open binary.xel; then
  echo "      (binary.xel: Could not open:)"
  keys Enter
else
  echo "      (binary.xel: loaded)"
fi
check "binary: back on the desktop" desktop_shown
open_dialog
check "binary: the dialog once more" dialog_in_fixtures
choose ' bytes.xel'
then_check "binary: lines of every byte value load as questions" loaded bytes.xel
click 1 5
wait_until is_at 4 5 "Browse file" && click 4 5
browse_bytes() { row_has 3 " Every byte " && row_has 4 "Byte line 1 " && row_has 11 "Byte line 8 "; }
then_check "binary: Browse lists the eight questions" browse_bytes
keys End Enter
details_bytes() { screen_has " Byte line 8 " && screen_has "► Ok ◄"; }
then_check "binary: the Details box of one shows" details_bytes
keys Enter Escape
then_check "binary: Ok and Esc close Details and Browse" loaded bytes.xel

# A sparse file of 2 GB without a line end fails, soon and without holding the file.
open_dialog
check "sparse 2 GB: the dialog" dialog_in_fixtures
STEPS=300 # 30 s: a bound on the wait, the time is reported
choose ' sparse.xel' begin_case && fine_wait_until could_not_open sparse.xel
verdict $? "sparse 2 GB: Could not open:"
end_case "sparse 2 GB"
STEPS=50
keys Enter
then_check "sparse 2 GB: Enter closes the message; no file is loaded" desktop_with ""

# A directory of 10,000 files: the dialog lists it at once and scrolls to its end.
open_dialog
check "10,000 files: the dialog" dialog_in_fixtures
in_many() { dialog_in "$REAL_FIXTURES/many" && listed '\..' && listed ' q00001.xel'; }
choose '\many' begin_case && fine_wait_until in_many
verdict $? "10,000 files: the dialog walks into the directory and lists it"
end_case "10,000 files, listing"
begin_case
keys End
at_end() { dialog_in "$REAL_FIXTURES/many" && is_at 19 11 " q10000.xel "; }
fine_wait_until at_end
verdict $? "10,000 files: End shows the last entry"
end_case "10,000 files, End"
check_also "10,000 files: the bar is on the last entry" bar_on 19
keys Home Enter
then_check "10,000 files: \\.. leads back" dialog_in_fixtures

# The Type box: only regular files exist for it.
type_cases=(x.xel fifo.xel zero.xel tty.xel /dev/zero /dev/tty /dev/null)
[ "$SOCKET_MADE" = 1 ] && type_cases+=(sock.xel)
for name in "${type_cases[@]}"; do
  type_name "$name"
  check "Type \"$name\": File does not exist" does_not_exist "$name"
  keys Enter
  then_check "Type \"$name\": Ok goes back to the dialog" dialog_in_fixtures
done
[ "$SOCKET_MADE" = 1 ] || echo "      (no python3 to make a socket: the socket case is left out)"
type_name "café.xel"
then_check "Type \"café.xel\" (UTF-8 typed, Latin-1 on disk): it loads" desktop_with "CAFÉ.XEL"

keys M-x Enter
check "Alt-X and Yes end Xel with status 0" status_is 0
check "the terminal is restored" terminal_restored
tm kill-session -t files
}
section "special files: listing, vanished, directory x.xel, non-UTF-8 and control names, binary, sparse 2 GB, 10,000 files, Type" root_checks

# A file that takes minutes to read: /proc/self/pagemap, 8 bytes for every page of the
# address space, with no holes to pass over. The notice names it while it loads; one ending
# signal ends Xel within a second and a half, although the busy loader does not get to it.
slow_checks() {
  if [ -r /proc/self/pagemap ]; then
    start_xel slow "slow file"
    keys Enter
    open_dialog
    then_check "slow file: the dialog" dialog_in_fixtures
    type_name /proc/self/pagemap
    notice_shown() { screen_has "║ /PROC/SELF/PAGEMAP ║" && ! screen_has "Enter file name:"; }
    then_check "slow file: the notice names the file while it loads" notice_shown
    pid=$(xel_pid)
    if [ -n "$pid" ]; then
      kill -TERM "$pid"
      STEPS=15
      check "slow file: one SIGTERM ends Xel in the middle of the load" xel_ended
      STEPS=50
      check "slow file: ended by the SIGTERM (status 143)" status_is 143
      check "slow file: the terminal is restored" terminal_restored
    else
      fail "slow file: the xel process was not found"
    fi
    tm kill-session -t slow
  else
    echo "SKIP: slow file: /proc/self/pagemap cannot be read here"
  fi
}
section "slow file: /proc/self/pagemap ended by SIGTERM" slow_checks

# ---- Without root rights: a file without read permission -----------------------

# Root may read every file; the case needs a user without that right.
noread_checks() {
  as_user=
  if [ "$(id -u)" != 0 ]; then
    as_user=$(printf '%q' "$XEL")
  elif command -v setpriv >/dev/null 2>&1; then
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups $(printf '%q' "$XEL")"
  fi
  if [ -n "$as_user" ]; then
    start_xel noread "no read permission (a user without root rights)" "$as_user"
    keys Enter
    open_dialog
    then_check "no read permission: the file is listed" listed ' noread.xel'
    choose ' noread.xel'
    then_check "no read permission: Could not open:" could_not_open noread.xel
    keys Enter
    open_dialog
    type_name noread.xel
    then_check "no read permission: typed, Could not open:" message_shows "Could not open:" NOREAD.XEL
    keys Enter
    open_dialog
    then_check "no read permission: a directory that cannot be read is listed" listed '\locked'
    choose '\locked'
    in_locked() { dialog_in "$REAL_FIXTURES/locked" && listed '\..' && ! listed ' noread.xel'; }
    then_check "no read permission: in a directory that cannot be read, only \\.. is listed" in_locked
    keys Enter
    then_check "no read permission: \\.. leads back" dialog_in_fixtures
    keys Escape M-x Enter
    check "no read permission: Alt-X and Yes end Xel with status 0" status_is 0
    tm kill-session -t noread
  else
    echo "SKIP: no read permission: running as root without setpriv, no user to run xel as"
  fi
}
section "no read permission: a file and a directory that cannot be read" noread_checks

finish
