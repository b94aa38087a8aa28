#!/usr/bin/env bash
# scripts/skipped_tests.sh over a CTest JUnit report of every kind of test: a script that exits
# with the skip code after its "skipped: ..." line, a GoogleTest GTEST_SKIP() with XML escapes
# in its message, a skip without a reason, a pass and a failure. Only the skipped ones are
# listed, each with its reason, in the report's order; a report without skips says so.
# Usage: run_skipped_tests_test.sh SKIPPED_TESTS_SCRIPT
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

cat >"$work/report.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="5" failures="1" disabled="0" skipped="3" hostname="" time="0">
	<testcase name="screenshots" classname="screenshots" time="0.005" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>skipped: /usr/share/consolefonts/default8x16.psf.gz is missing (apt-get install console-data)
</system-out>
	</testcase>
	<testcase name="QuestionFileTest.HolesOfASparseFileArePassedOverNotRead" classname="QuestionFileTest.HolesOfASparseFileArePassedOverNotRead" time="0.01" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>Running main() from ./googletest/src/gtest_main.cc
[ RUN      ] QuestionFileTest.HolesOfASparseFileArePassedOverNotRead
/src/tests/core/question_file_test.cpp:324: Skipped
the file system takes no file of &quot;two&quot; terabytes &amp; &lt;more&gt;

[  SKIPPED ] QuestionFileTest.HolesOfASparseFileArePassedOverNotRead (0 ms)
</system-out>
	</testcase>
	<testcase name="passes" classname="passes" time="0.01" status="run">
		<system-out>skipped: this line of a test that ran is no reason
</system-out>
	</testcase>
	<testcase name="quiet" classname="quiet" time="0.01" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out></system-out>
	</testcase>
	<testcase name="fails" classname="fails" time="0.01" status="fail">
		<failure message=""/>
		<system-out>skipped: nor this one
</system-out>
	</testcase>
</testsuite>
XML
expected='skipped: screenshots: /usr/share/consolefonts/default8x16.psf.gz is missing (apt-get install console-data)
skipped: QuestionFileTest.HolesOfASparseFileArePassedOverNotRead: the file system takes no file of "two" terabytes & <more>
skipped: quiet: SKIP_RETURN_CODE=77'
if actual=$("$script" "$work/report.xml") && [ "$actual" = "$expected" ]; then
  echo "PASS: one line per skipped test, with its reason"
else
  printf 'FAIL: the skipped tests listed as\n%s\ninstead of\n%s\n' "$actual" "$expected"
  failed=1
fi

sed -e '/<skipped/d' -e 's/status="notrun"/status="run"/' "$work/report.xml" >"$work/none.xml"
if actual=$("$script" "$work/none.xml") && [ "$actual" = "no test was skipped" ]; then
  echo "PASS: a report without skips says so"
else
  echo "FAIL: a report without skips gave: $actual"
  failed=1
fi

if "$script" "$work/missing.xml" >/dev/null 2>&1; then
  echo "FAIL: a missing report is not an error"
  failed=1
else
  echo "PASS: a missing report is an error"
fi
exit $failed
