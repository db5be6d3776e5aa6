#!/usr/bin/env bash
# Checks gcode-run as a user meets it: standard output holds only the JSON
# records and the summary, whatever the program's scripts print; loops run to
# their end unless --loop-limit asks otherwise; a FIFO or a folder given as
# the program fails at once with exit 1; values that are no number, negative
# dwells, bare O-word keywords and writes of read-only names fail at their
# line with the reason, an error inside a sub names the sub's line and the
# call; merged moves before a failing line go out; UTF-8 comments read as
# their characters.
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

# Values and lines the interpreter must refuse rather than run in some other
# way: exit 1, the reason on standard error, and no move of the line.
refused() {
  local name=$1 program=$2 reason=$3 line=$4
  printf '%b' "$program" > "$work/$name.gcode"
  "$tool" "$work/$name.gcode" > "$work/out" 2> "$work/err"
  local status=$?
  [ $status -eq 1 ] || fail "$name: exit status $status"
  [[ "$(cat "$work/err")" == *"$reason"* ]] || fail "$name: no message '$reason'"
  grep -q "\"line\":$line,\"start\"" "$work/out" && fail "$name: line $line moved"
}
refused nan_arc 'G0 X5 Y5\nG2 X[sqrt[-1]] Y5 I2.5 J0 F100\nM2\n' 'Value of X word is not a finite number' 2
refused nan_parameter '#1=sqrt[-1]\nG1 X1 Y#1 F100\nM2\n' 'Value of Y word is not a finite number' 2
refused nan_g10 'G10 L2 P1 X[sqrt[-1]]\nG0 X1\nM2\n' 'Value of X word is not a finite number' 2
refused nan_g92 'G92 X[sqrt[-1]]\nG0 X1\nM2\n' 'Value of X word is not a finite number' 2
refused huge_number "G1 X1$(printf '0%.0s' $(seq 309)) F100\nM2\n" "Invalid number '1000000" 1
refused negative_dwell 'G4 P-1\nG0 X1\nM2\n' 'Dwell time must not be negative' 2
refused endsub_number 'o1 sub\nG0 X1\nendsub\no1 call\nM2\n' "O-word 'endsub' without O-number" 4
refused read_only '#<_x>=10\nG0 X1\nM2\n' "Parameter is read-only '_x'" 2
refused sub_line 'o1 sub\nG0 X1\nG0 X[1/0]\no1 endsub\no1 call\nM2\n' \
  "$(printf "Line (3) in sub '1':\nG0 X[1/0]\nCalled from line (5)")" 6
# Moves merged before the failing line go out, then the End record.
printf '%b' 'G64 P0.01 Q0.01\nG1 X1 F100\nG1 X2\nG1 X3\nG1 X4 Y[1/0\nM2\n' > "$work/merged.gcode"
"$tool" "$work/merged.gcode" > "$work/out" 2> /dev/null
grep -q '"end":\[3.0,0.0,' "$work/out" || fail "merged.gcode: the moves before the failing line are lost"
# UTF-8 comments read as their characters.
printf '(print, \303\274=1)\nM2\n' > "$work/utf8.gcode"
"$tool" "$work/utf8.gcode" > "$work/out" 2> /dev/null
grep -qF "$(printf '"text":" \303\274=1"')" "$work/out" || fail "utf8.gcode: the comment does not read as UTF-8"

echo "gcode-run checks: $failures failing"
[ $failures -eq 0 ]
