#!/usr/bin/env bash
# Checks import-run as a user meets it: a program that cannot be written to
# standard output fails the run; a FIFO or a device given as the drawing
# fails at once with exit 1 and a clear reason, whatever its kind.
#   check_import_run.sh IMPORT_RUN POINTS_CSV
set -uo pipefail
tool=$1
points=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$tool" "$points" > "$work/out" 2> "$work/err" || fail "points: exit status"
grep -q '^G01' "$work/out" || fail "points: no program on standard output"
if [ -w /dev/full ]; then
  "$tool" "$points" > /dev/full 2> "$work/err"
  [ $? -eq 1 ] || fail "a program written to a full device: exit status is not 1"
  grep -q "cannot write the program: No space left on device" "$work/err" || fail "a program written to a full device: no reason"
fi

mkfifo "$work/pipe"
for kind in csv dxf hpgl gerber drill; do
  for source in "$work/pipe" /dev/zero; do
    timeout 20 "$tool" --kind "$kind" "$source" > "$work/out" 2> "$work/err"
    status=$?
    [ $status -eq 1 ] || fail "$kind from $source: exit status $status"
    grep -qi 'not a regular file' "$work/err" || fail "$kind from $source: no clear message"
  done
done

echo "import-run checks: $failures failing"
[ $failures -eq 0 ]
