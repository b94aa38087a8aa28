#!/usr/bin/env bash
# Prints one line per skipped test of a CTest JUnit report (ctest --output-junit FILE), with
# its reason: the "skipped: ..." line a script prints before it exits with the skip code, or
# the message of a GoogleTest GTEST_SKIP(), or else what CTest says. Prints "no test was
# skipped" when none was. Usage: skipped_tests.sh JUNIT_FILE
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 JUNIT_FILE" >&2; exit 2; }
[ -r "$1" ] || { echo "$0: cannot read $1" >&2; exit 2; }
awk '
  function unescape(text) {
    gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
    gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text)
    return text
  }
  function attribute(line, key,    rest) {
    rest = line
    if (!sub(".*" key "=\"", "", rest)) return ""
    sub(/".*/, "", rest)
    return unescape(rest)
  }
  /<testcase / { name = attribute($0, "name"); skipped = 0; reason = ""; after_skip = 0; next }
  /<skipped/ { skipped = 1; message = attribute($0, "message"); next }
  /<\/testcase>/ {
    if (skipped) {
      ++count
      printf "skipped: %s: %s\n", name, reason != "" ? reason : message
    }
    skipped = 0
    next
  }
  skipped {
    line = $0
    sub(/^[ \t]*<system-out>/, "", line)
    sub(/<\/system-out>.*$/, "", line)
    line = unescape(line)
    if (reason == "" && after_skip && line != "") reason = line
    after_skip = 0
    if (reason == "" && line ~ /^skipped: /) reason = substr(line, 10)
    if (line ~ /: Skipped$/) after_skip = 1
  }
  END { if (count == 0) print "no test was skipped" }
' "$1"
