#!/usr/bin/env bash
# Checks preview-run as a user meets it: one JSON line on standard output for
# a program that previews, a failed preview with the interpreter's error and
# exit 1, bad arguments with exit 2, and a file of gigabytes, a FIFO and a
# folder refused at once with a clear message.
#   check_preview_run.sh PREVIEW_RUN SOURCE_ROOT
set -uo pipefail
tool=$1
root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$tool" "$root/samples/sample.gcode" > "$work/out" 2> "$work/err"
[ $? -eq 0 ] || fail "sample.gcode: exit status"
[ "$(wc -l < "$work/out")" -eq 1 ] || fail "sample.gcode: not exactly one line on standard output"
grep -q '"result": "loaded"' "$work/out" || fail "sample.gcode: not loaded"
grep -q '"points": [1-9]' "$work/out" || fail "sample.gcode: no points"

printf '%s\n' 'G21 G90 G94 F600' 'G0 X0 Y0' 'G1 X10' 'G1 Y10' 'G0 X0 Y0' 'M30' > "$work/square.gcode"
"$tool" "$work/square.gcode" > "$work/out" 2> "$work/err" || fail "square.gcode: exit status"
grep -q '"points": 6,' "$work/out" || fail "square.gcode: points (4 ends, 2 repeated starts)"
grep -q '"feed_length": 20.0,' "$work/out" || fail "square.gcode: feed length"
grep -q '"max": \[10.0,10.0,0.0' "$work/out" || fail "square.gcode: extents"

"$tool" "$root/tests/data/interpreter/golden/error_arc_radius.gcode" > "$work/out" 2> "$work/err"
[ $? -eq 1 ] || fail "error_arc_radius.gcode: exit status"
grep -q '"result": "failed"' "$work/out" || fail "error_arc_radius.gcode: not failed"
grep -q 'Line (' "$work/err" || fail "error_arc_radius.gcode: no error text with its line"

"$tool" --units furlong "$work/square.gcode" > /dev/null 2>&1
[ $? -eq 2 ] || fail "bad units are not refused as a bad argument"
"$tool" > /dev/null 2>&1
[ $? -eq 2 ] || fail "a missing file argument is not refused"

# Sparse: takes no room, but is larger than any program may be.
truncate -s 3G "$work/huge.gcode"
timeout 60 "$tool" "$work/huge.gcode" > "$work/out" 2> "$work/err"
status=$?
[ $status -eq 1 ] || fail "a file of 3 GB: exit status $status"
grep -q 'Unable to open file' "$work/err" || fail "a file of 3 GB: no clear message"

mkfifo "$work/pipe.gcode"
timeout 20 "$tool" "$work/pipe.gcode" > "$work/out" 2> "$work/err"
status=$?
[ $status -eq 1 ] || fail "a FIFO as the program: exit status $status"
grep -q 'Not a regular file' "$work/err" || fail "a FIFO as the program: no clear message"
timeout 20 "$tool" "$work" > /dev/null 2> "$work/err"
[ $? -eq 1 ] || fail "a folder as the program is not refused"

echo "preview-run checks: $failures failing"
[ $failures -eq 0 ]
