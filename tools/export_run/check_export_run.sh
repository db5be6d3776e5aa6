#!/usr/bin/env bash
# Checks export-run on a full disk as a user meets it: the export fails with
# exit 1, says why ("No space left on device") and keeps the old file. The
# full disk is a small memory file system in a mount namespace of its own,
# which needs the superuser; elsewhere the check is skipped.
#   check_export_run.sh EXPORT_RUN PROGRAM
set -uo pipefail
tool=$1
program=$2
if [ "$(id -u)" -ne 0 ] || ! command -v unshare > /dev/null; then
  echo "export-run full-disk check skipped: needs the superuser and unshare"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/disk"
cp "$program" "$work/program.gcode"
for format in csv dxf stl; do
  # Mounted only inside the namespace of this one command.
  unshare -m sh -c '
    mount -t tmpfs -o size=64k tmpfs "$1/disk" || exit 77
    printf old > "$1/disk/out"
    head -c 61440 /dev/zero > "$1/disk/filler" 2> /dev/null
    "$2" --format "$3" "$1/program.gcode" "$1/disk/out" 2> "$1/err"
    echo $? > "$1/status"
    cat "$1/disk/out" > "$1/kept"
  ' sh "$work" "$tool" "$format"
  if [ $? -eq 77 ]; then
    echo "export-run full-disk check skipped: no memory file system could be mounted"
    exit 0
  fi
  [ "$(cat "$work/status")" = 1 ] || { echo "FAIL: $format on a full disk: exit status $(cat "$work/status")"; exit 1; }
  grep -q "No space left on device" "$work/err" || { echo "FAIL: $format on a full disk: no reason"; cat "$work/err"; exit 1; }
  [ "$(cat "$work/kept")" = old ] || { echo "FAIL: $format on a full disk: the old file is gone"; exit 1; }
done
echo "export-run full-disk checks passed"
