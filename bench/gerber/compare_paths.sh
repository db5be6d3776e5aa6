#!/bin/bash
# Compares the programs two builds of the Gerber import write for every
# RS-274X file of gerbv's example set (files with a format statement, %FS),
# geometrically, with gerber_path_difference (path_difference.cpp): the
# largest distance from either program's paths to the other's, the area
# milled by one program and not the other (and the mean shift of the paths
# it stands for), the area of each program's keep-out (the copper it
# leaves) that the other mills, and the width of the widest place of that
# area (wide_new: where the new program cuts into the old one's keep-out).
# Paths under 0.1 mm, round pinholes of the grown copper, are counted apart
# by the checker and left out. The last lines name the largest of each.
#
#   bench/gerber/compare_paths.sh OLD_IMPORT_RUN [NEW_IMPORT_RUN]
#
# NEW_IMPORT_RUN defaults to build/bin/import-run of this checkout; the
# checker is build/bench/gerber_path_difference (built with the benchmarks).
# TOOL sets the tool diameter (default 0.2 mm, the default profile's
# isolation tool), JOBS how many boards are compared at once (default 1),
# EXAMPLES another folder of boards. Exits 0 without comparing when the
# examples are not installed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
old=${1:?usage: compare_paths.sh OLD_IMPORT_RUN [NEW_IMPORT_RUN]}
new=${2:-$root/build/bin/import-run}
checker=$root/build/bench/gerber_path_difference
examples=${EXAMPLES:-/usr/share/doc/gerbv/examples}
[ -d "$examples" ] || { echo "no gerbv examples in $examples: nothing compared"; exit 0; }
for program in "$old" "$new" "$checker"; do
    [ -x "$program" ] || { echo "no program at $program (build it first)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export old new checker examples work TOOL=${TOOL:-0.2}

# One board: its name, then the distances and areas, or why there are none.
compare_one() {
    file=$1
    name=${file#"$examples"/}
    out=$work/$(echo "$name" | tr '/' '_')
    if ! "$old" --kind gerber "$file" >"$out.old" 2>/dev/null || ! grep -q '^G01' "$out.old"; then
        echo "$name - old import wrote no cuts"
        return
    fi
    "$new" --kind gerber "$file" >"$out.new" 2>/dev/null || true
    "$checker" "$out.old" "$out.new" "$TOOL" >"$out.diff" 2>&1 || true
    awk -v name="$name" '
        /^largest distance/ { a = $6; b = $11 }
        /^milled area/ { one = $13; shift = $19 }
        /^keep-out/ { inOld = $13; inNew = $19 }
        /^widest/ { wideNew = $10; wideOld = $15 }
        END { print name, a, b, one, shift, inOld, inNew, wideNew, wideOld }' "$out.diff"
    rm -f "$out.old" "$out.new" "$out.diff"
}
export -f compare_one

format="%-44s %10s %10s %11s %10s %11s %11s %9s %9s\n"
# shellcheck disable=SC2059
printf "$format" board old_to_new new_to_old milled_once mean_shift new_in_old old_in_new wide_new wide_old
# shellcheck disable=SC2059
printf "$format" "" mm mm mm2 mm mm2 mm2 mm mm
grep -rlaZ --exclude='*.txt' --exclude='README*' '%FS' "$examples" | sort -z |
    xargs -0 -n1 -P "${JOBS:-1}" bash -c 'compare_one "$0"' | sort >"$work/table"
awk -v format="$format" '
    $2 == "-" { printf "%-44s %s\n", $1, substr($0, index($0, $3)); next }
    { printf format, $1, $2, $3, $4, $5, $6, $7, $8, $9 }' "$work/table"
awk '$2 != "-" { for (k = 2; k <= 9; ++k) if ($k + 0 > most[k] + 0) { most[k] = $k; at[k] = $1 } }
     END {
        printf "largest: distance %s mm (%s), %s mm (%s); milled once %s mm2 (%s), mean shift %s mm (%s)\n",
               most[2], at[2], most[3], at[3], most[4], at[4], most[5], at[5]
        printf "largest: keep-out milled %s mm2 (%s), %s mm2 (%s); %s mm wide (%s), %s mm wide (%s)\n",
               most[6], at[6], most[7], at[7], most[8], at[8], most[9], at[9]
     }' "$work/table"
