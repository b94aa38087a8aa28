#!/usr/bin/env bash
# Copies standard input to standard output with no line wider than a terminal (80 columns, or
# the first argument), line by line as it comes. CTest's result and start lines, which it pads
# to its longest test name, stay one line each: a name too long for it loses its middle to
# "...", the status and time stay whole (the full names are in Testing/Temporary/LastTest.log
# and in the list of failed tests). Every other long line is wrapped, never inside a
# UTF-8 character. Usage: some-command 2>&1 | fit_lines.sh [COLUMNS]
set -euo pipefail
width=${1:-80}
LC_ALL=C exec awk -v width="$width" '
  # The name cut to `room` bytes: its start and, after "...", its end (where the parameters of
  # a test case are).
  function cut(name, room,    head) {
    if (length(name) <= room) return name
    head = int((room - 3) * 2 / 5)
    return substr(name, 1, head) "..." substr(name, length(name) - (room - 3 - head) + 1)
  }
  # A continuation byte of UTF-8 (10xxxxxx).
  function continues(byte) { return byte >= "\200" && byte < "\300" }
  function wrap(line,    end) {
    while (length(line) > width) {
      end = width
      while (end > 1 && continues(substr(line, end + 1, 1))) --end
      print substr(line, 1, end)
      line = substr(line, end + 1)
    }
    print line
  }
  {
    line = $0
    gsub(/\t/, "        ", line)  # as wide as a tab can be
    if (length(line) <= width) {
      print line
    } else if (match(line, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* \./)) {
      # "  1/9 Test #1: NAME ......   Passed    0.01 sec" as "  1/9 NAME ... Passed 0.01 sec":
      # the number is on the line that started the test.
      count = line
      sub(/ Test.*/, " ", count)
      name = line
      sub(/^[^:]*: /, "", name)
      status = substr(name, index(name, " .") + 1)
      name = substr(name, 1, index(name, " .") - 1)
      sub(/^[ .]*/, "", status)
      gsub(/  +/, " ", status)
      room = width - length(count) - length(status) - 3
      name = cut(name, room)
      dots = sprintf("%*s", room - length(name) + 1, "")
      gsub(/ /, ".", dots)
      if (room < 12) wrap(line); else print count name " " dots " " status
    } else if (match(line, /^ *Start +[0-9]+: /)) {
      print substr(line, 1, RLENGTH) cut(substr(line, RLENGTH + 1), width - RLENGTH)
    } else {
      wrap(line)
    }
    fflush()
  }
'
