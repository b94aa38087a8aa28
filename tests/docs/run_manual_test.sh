#!/usr/bin/env bash
# The manual page formats without a warning, as `man` shows it in a UTF-8 and in a plain ASCII
# locale (groff -ww: every warning), and passes mandoc's lint where mandoc is installed.
# Skipped (77) without groff (Debian: groff-base, which scripts/setup.sh installs).
# Usage: run_manual_test.sh MANUAL_PAGE
set -uo pipefail
page=$1
if ! command -v groff >/dev/null 2>&1; then
  echo "skipped: groff is missing (apt-get install groff-base)"
  exit 77
fi
failed=0
for device in utf8 ascii; do
  if ! warnings=$(groff -ww -z -man -T"$device" "$page" 2>&1) || [ -n "$warnings" ]; then
    echo "FAIL: groff -T$device: ${warnings:-exit status not 0}"
    failed=1
  else
    echo "PASS: groff -ww -T$device"
  fi
done
if command -v mandoc >/dev/null 2>&1; then
  if lint=$(mandoc -Tlint "$page" 2>&1) && [ -z "$lint" ]; then
    echo "PASS: mandoc -Tlint"
  else
    echo "FAIL: mandoc -Tlint: $lint"
    failed=1
  fi
else
  echo "mandoc is not installed: its lint is left out"
fi
exit "$failed"
