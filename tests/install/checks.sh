# The checks of the install and package tests, sourced by both: one line a check, a count of
# each, and the closing line "N passed, M failed".
# shellcheck shell=bash

PASSED=0
FAILED=0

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
