#!/bin/bash
# Times gcode-run against LinuxCNC's stand-alone interpreter rs274 (an outside
# reference, run only to compare) on the while loop of sine, cosine and modulo
# (tests/data/interpreter/loops), on a generated CAM program of plain moves
# and on any further programs named, whole process, wall and CPU (user +
# system) as the kernel accounts it, the median of RUNS runs each; checks
# that the loop's move ends agree.
#
#   bench/rs274/compare.sh [GCODE_RUN] [RUNS] [PROGRAM...]
#
# GCODE_RUN defaults to build/bin/gcode-run of this checkout, RUNS to 5;
# further programs (LinuxCNC's stellabee1.ngc, say) are timed the same way.
# rs274 is taken from the PATH (Debian's linuxcnc-uspace installs it in
# /usr/bin); without it the comparison fails. Both programs write their
# output to /dev/null, or with KORV_COMPARE_OUTPUT=file to a regular file
# each (rs274 then spends much of its time in the system writing). Prefix it
# with taskset to keep it off cores others use.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
gcode_run=${1:-$root/build/bin/gcode-run}
runs=${2:-5}
shift $(( $# < 2 ? $# : 2 ))
extra=("$@")
loop=$root/tests/data/interpreter/loops/sincos_mod_while.gcode
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rs274=$(command -v rs274) || { echo "rs274 is not on the PATH (Debian: apt-get install linuxcnc-uspace)"; exit 1; }
for program in "${extra[@]}"; do
    [ -f "$program" ] || { echo "no program $program"; exit 1; }
done
output=/dev/null
if [ "${KORV_COMPARE_OUTPUT:-}" = file ]; then output=$work/output; fi
python3 "$here/make_cam_program.py" 400000 > "$work/cam.ngc"

# "wall cpu" of one run of the command, its output to the file given first:
# the CPU time (user + system) of the process in microseconds from the
# kernel's accounting (/usr/bin/time rounds to 10 ms, too coarse here).
timed() {
    local out=$1; shift
    python3 - "$out" "$@" <<'PY'
import resource, subprocess, sys, time
# What the children waited for so far used (Python's own start-up may
# have some) does not count: the difference across the one run.
def cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime
with open(sys.argv[1], "wb") as out:
    before = cpu()
    start = time.monotonic()
    subprocess.run(sys.argv[2:], stdout=out, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
print("%.4f %.4f" % (wall, cpu() - before))
PY
}

# The middle value of a column of numbers.
median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

echo "rs274: $rs274; output to $output; load before: $(uptime)"
for program in "$loop" "$work/cam.ngc" "${extra[@]}"; do
    name=$(basename "$program")
    # The two run in turns, so that both meet the same load; the ratios are
    # taken run by run.
    : > "$work/runs"
    for _ in $(seq "$runs"); do
        read -r rw rc < <(timed "$output" "$rs274" -g "$program")
        read -r gw gc < <(timed "$output" "$gcode_run" "$program")
        echo "$rw $rc $gw $gc" | awk '{ printf "%s %s %s %s %.2f %.2f\n", $1, $2, $3, $4, $1 / $3, $2 / $4 }' >> "$work/runs"
    done
    col() { cut -d' ' -f"$1" "$work/runs" | median; }
    printf "%-24s rs274 wall %7.4f s cpu %7.4f s | gcode-run wall %7.4f s cpu %7.4f s | rs274/gcode-run wall %5.1fx cpu %5.1fx (medians of %d)\n" \
        "$name" "$(col 1)" "$(col 2)" "$(col 3)" "$(col 4)" "$(col 5)" "$(col 6)" "$runs"
    if [ "$program" = "$loop" ]; then
        "$rs274" -g "$program" > "$work/rs274.out" 2>/dev/null
        "$gcode_run" "$program" > "$work/gcode-run.out"
        python3 - "$work/rs274.out" "$work/gcode-run.out" <<'PY'
import json, re, sys
rs = [tuple(float(v) for v in m.group(1).split(',')[:3])
      for m in re.finditer(r'STRAIGHT_FEED\(([^)]*)\)', open(sys.argv[1]).read())]
ours = [tuple(r['end'][:3]) for r in map(json.loads, open(sys.argv[2])) if r.get('type') == 'MoveLine']
worst = max(max(abs(a - b) for a, b in zip(p, q)) for p, q in zip(rs, ours)) if rs else float('inf')
ok = len(rs) == len(ours) and worst <= 5.001e-5  # rs274 prints four decimals
print("  moves: rs274 %d, gcode-run %d, largest difference of an end %.6f mm: %s"
      % (len(rs), len(ours), worst, "agree" if ok else "DIFFER"))
sys.exit(0 if ok else 1)
PY
    fi
done
rm -f "$work/output"
echo "load after: $(uptime)"
