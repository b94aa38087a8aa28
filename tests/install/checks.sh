# The checks of the install and package tests, sourced by both: one line a check, a count of
# each, and the closing line "N passed, M failed".
# shellcheck shell=bash

PASSED=0
FAILED=0

# take_folders BUILD_DIR SOURCE_DIR: the two folders as absolute paths in BUILD and SOURCE, or
# the usage and status 2.
# shellcheck disable=SC2034  # BUILD and SOURCE are read by the test that sources this file
take_folders() {
  if [ $# -ne 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
    echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2
    exit 2
  fi
  BUILD=$(cd "$1" && pwd)
  SOURCE=$(cd "$2" && pwd)
}

pass() {
  PASSED=$((PASSED + 1))
  echo "PASS: $1"
}

fail() {
  FAILED=$((FAILED + 1))
  echo "FAIL: $1"
}

# check NAME COMMAND...: passes when the command succeeds.
check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

# Prints the closing line and ends with status 0 when every check passed.
finish() {
  echo "$PASSED passed, $FAILED failed"
  exit $((FAILED == 0 ? 0 : 1))
}
