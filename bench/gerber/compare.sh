#!/bin/bash
# Times a whole Gerber import (import-run --kind gerber, the default profile)
# against gerbv's RS-274X export (gerbv -x rs274x -o /dev/null, an outside
# reference, run only to compare) on every RS-274X file of gerbv's example
# set: the process CPU time (user + system) of each, the best of RUNS runs
# taken in turns, and their ratio. Files without a format statement (%FS)
# are drill or RS-274D files and are left out.
#
#   bench/gerber/compare.sh [--instructions] [IMPORT_RUN] [RUNS]
#
# IMPORT_RUN defaults to build/bin/import-run of this checkout, RUNS to 5.
# GERBV_EXPORT names gerbv's export format (default rs274x, its cheapest:
# read and written again; png, pdf, svg or ps draw the whole image).
# CPU=n pins both programs to processor n (taskset); EXAMPLES names another
# folder of boards (default /usr/share/doc/gerbv/examples). The CPU time
# comes from perf stat's task-clock where perf may count, else from
# /usr/bin/time (10 ms steps). With --instructions each program runs once
# under callgrind instead and the instructions it executed are compared
# (slow: about fifty times the run). FLASHES=n adds the generated board of
# n small flashes (make_many_flashes.py, the benchmark's many-flash board)
# and tells the peak memory of both programs on it, per flash. Exits 0
# without measuring when gerbv or its examples are not installed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
instructions=0
if [ "${1:-}" = "--instructions" ]; then
    instructions=1
    shift
fi
import_run=${1:-$root/build/bin/import-run}
runs=${2:-5}
examples=${EXAMPLES:-/usr/share/doc/gerbv/examples}
export_format=${GERBV_EXPORT:-rs274x}
export_to=/dev/null
command -v gerbv >/dev/null || { echo "gerbv is not installed: nothing compared"; exit 0; }
[ -d "$examples" ] || { echo "no gerbv examples in $examples: nothing compared"; exit 0; }
[ -x "$import_run" ] || { echo "no import-run at $import_run (build it first)"; exit 1; }
if [ "$instructions" = 1 ]; then
    command -v valgrind >/dev/null || { echo "--instructions needs valgrind"; exit 1; }
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ "$export_format" = rs274x ] || export_to=$work/export.$export_format
generated=
if [ -n "${FLASHES:-}" ]; then
    generated=$work/many_flashes_$FLASHES.gbr
    /usr/bin/python3 "$here/make_many_flashes.py" "$FLASHES" > "$generated"
fi
pin=()
if [ -n "${CPU:-}" ]; then pin=(taskset -c "$CPU"); fi
use_perf=0
if command -v perf >/dev/null && perf stat -x, -e task-clock -o "$work/probe" true 2>/dev/null; then
    use_perf=1
fi

# The CPU milliseconds of one run of the command (its output thrown away).
cpu_ms() {
    if [ "$use_perf" = 1 ]; then
        perf stat -x, -e task-clock -o "$work/stat" "${pin[@]}" "$@" >/dev/null 2>&1 || true
        awk -F, '$3 == "task-clock" { printf "%.1f\n", $1 }' "$work/stat"
    else
        /usr/bin/time -f "%U %S" -o "$work/time" "${pin[@]}" "$@" >/dev/null 2>&1 || true
        awk '{ printf "%.1f\n", 1000 * ($1 + $2) }' "$work/time"
    fi
}

# The instructions the command executed, its children included.
instructions_of() {
    valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$work/cg.%p" "$@" >/dev/null 2>&1 || true
    cat "$work"/cg.* | awk '/^summary:/ { n += $2 } END { print n + 0 }'
    rm -f "$work"/cg.*
}

smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print ((b == "" || a + 0 < b + 0) ? a : b) }'; }

echo "load before: $(uptime)"
if [ "$instructions" = 1 ]; then
    printf "%-48s %14s %14s %7s  %s\n" board import gerbv ratio "(instructions)"
else
    printf "%-48s %10s %10s %7s  %s\n" board import_ms gerbv_ms ratio "(CPU ms, gerbv -x $export_format, best of $runs$([ "$use_perf" = 1 ] && echo ", task-clock"))"
fi
worst=0
worst_board=
while IFS= read -r file; do
    name=${file#"$examples"/}
    if [ "$file" = "$generated" ]; then name="generated: $(basename "$file")"; fi
    "$import_run" --kind gerber "$file" >/dev/null 2>"$work/err" || true
    state=$(awk '/^state /{ print $2 }' "$work/err" | tail -1)
    if [ "$state" != 5 ]; then
        printf "%-48s import failed: %s\n" "$name" "$(tail -1 "$work/err" | cut -c1-70)"
        continue
    fi
    if [ "$instructions" = 1 ]; then
        a=$(instructions_of "$import_run" --kind gerber "$file")
        g=$(instructions_of gerbv -x "$export_format" -o "$export_to" "$file")
    else
        a= g=
        for _ in $(seq "$runs"); do
            a=$(smaller "$(cpu_ms "$import_run" --kind gerber "$file")" "$a")
            g=$(smaller "$(cpu_ms gerbv -x "$export_format" -o "$export_to" "$file")" "$g")
        done
    fi
    ratio=$(awk -v a="$a" -v g="$g" 'BEGIN { printf "%.2f", (g > 0 ? a / g : 0) }')
    if [ "$instructions" = 1 ]; then
        printf "%-48s %14s %14s %7s\n" "$name" "$a" "$g" "$ratio"
    else
        printf "%-48s %10s %10s %7s\n" "$name" "$a" "$g" "$ratio"
    fi
    if awk -v r="$ratio" -v w="$worst" 'BEGIN { exit !(r > w) }'; then
        worst=$ratio
        worst_board=$name
    fi
done < <(grep -rlaZ --exclude='*.txt' --exclude='README*' '%FS' "$examples" | xargs -0 -r -n1 | sort || true
         if [ -n "$generated" ]; then echo "$generated"; fi)
if [ -n "$generated" ]; then
    # Peak resident memory (KB) of one run of each on the generated board.
    peak_kb() { /usr/bin/time -f "%M" -o "$work/peak" "${pin[@]}" "$@" >/dev/null 2>&1 || true; tail -1 "$work/peak"; }
    a=$(peak_kb "$import_run" --kind gerber "$generated")
    g=$(peak_kb gerbv -x "$export_format" -o "$export_to" "$generated")
    awk -v a="$a" -v g="$g" -v n="$FLASHES" 'BEGIN { printf "peak memory, %d flashes: import %.0f MB (%.0f bytes a flash), gerbv %.0f MB (%.0f bytes a flash), ratio %.2f\n", n, a / 1024, a * 1024 / n, g / 1024, g * 1024 / n, (g > 0 ? a / g : 0) }'
fi
echo "largest ratio: $worst ($worst_board)"
echo "load after: $(uptime)"
