#!/usr/bin/env bash
# Checks gcode-run as a user meets it: standard output holds only the JSON
# records and the summary, whatever the program's scripts print; loops run to
# their end unless --loop-limit asks otherwise; a FIFO or a folder given as
# the program fails at once with exit 1.
#   check_gcode_run.sh GCODE_RUN
set -uo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf '%s\n' 'G0 X1' '!Print("printed by the script");' '!Debug("debugged by the script");' 'G0 X2' 'M30' \
  > "$work/print.gcode"
"$tool" "$work/print.gcode" > "$work/out" 2> "$work/err"
[ $? -eq 0 ] || fail "print.gcode: exit status"
grep -qv '^{' "$work/out" && fail "print.gcode: standard output holds more than records"
grep -q 'printed by the script' "$work/err" || fail "print.gcode: Print text not on standard error"
grep -q 'debugged by the script' "$work/err" || fail "print.gcode: Debug text not on standard error"
tail -n 1 "$work/out" | grep -q '"summary"' || fail "print.gcode: no summary at the end"

printf '%s\n' '#1=0' 'o1 while [#1 lt 150]' '#1=[#1+1]' 'G0 X[#1]' 'o1 endwhile' 'M30' > "$work/loop.gcode"
"$tool" "$work/loop.gcode" > "$work/out" 2> "$work/err" || fail "loop.gcode: exit status"
tail -n 1 "$work/out" | grep -q '"loops_cut": 0' || fail "loop.gcode: a loop was cut without --loop-limit"
grep -q '"end":\[150.0,' "$work/out" || fail "loop.gcode: the loop did not run 150 times"
"$tool" --loop-limit 100 "$work/loop.gcode" > "$work/out" 2> "$work/err" || fail "loop.gcode: exit status with a limit"
tail -n 1 "$work/out" | grep -q '"loops_cut": 1' || fail "loop.gcode: the cut loop is not counted"
"$tool" --loop-limit 0 "$work/loop.gcode" > /dev/null 2>&1
[ $? -eq 2 ] || fail "--loop-limit 0 is not refused as a bad argument"

mkfifo "$work/pipe.gcode"
timeout 20 "$tool" "$work/pipe.gcode" > "$work/out" 2> "$work/err"
status=$?
[ $status -eq 1 ] || fail "a FIFO as the program: exit status $status"
grep -q 'Not a regular file' "$work/err" || fail "a FIFO as the program: no clear message"
timeout 20 "$tool" "$work" > /dev/null 2> "$work/err"
[ $? -eq 1 ] || fail "a folder as the program is not refused"

echo "gcode-run checks: $failures failing"
[ $failures -eq 0 ]
