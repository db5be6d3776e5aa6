#!/usr/bin/env bash
# scripts/fuzz on a target that fails: the run fails, the input that made it
# fail stays in the artifacts folder, and the log carries it in base64.
#   keeps-input.sh <folder holding crash_fuzz>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
targets=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "keeps-input: $*"; cat "$scratch/log"; exit 1; }

KORV_JOBS=1 KORV_FUZZ_DIR="$targets" KORV_FUZZ_ARTIFACTS="$scratch/found" \
  "$here/../../scripts/fuzz" 120 > "$scratch/log" 2>&1
status=$?
[ "$status" != 0 ] || fail "scripts/fuzz passed on a failing target"
grep -q "fuzz: crash_fuzz FAILED" "$scratch/log" || fail "the failure is not named"
kept=("$scratch/found/crash_fuzz"/crash-*)
[ -f "${kept[0]}" ] || fail "no input kept in $scratch/found/crash_fuzz"
[ "$(head -c 1 "${kept[0]}")" = K ] || fail "the kept input is not the failing one"
# The base64 text between the two lines that frame it decodes to the kept input.
sed -n '/input kept in .*base64:$/,/^fuzz: end of /{/^fuzz: /d;p}' "$scratch/log" | base64 -d > "$scratch/decoded" ||
  fail "the log's base64 does not decode"
cmp -s "$scratch/decoded" "${kept[0]}" || fail "the log's base64 is not the kept input"
echo "keeps-input: passed (kept $(basename "${kept[0]}"))"
