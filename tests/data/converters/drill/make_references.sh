#!/bin/sh
# Makes gerbv's reading of the drill files next to this script.
#
# The drill files are gerbv's example files (Debian package gerbv,
# /usr/share/doc/gerbv/examples): hellboard.drl and numpres_plated.drl were
# written by gEDA/PCB (INCH,TZ), ekf_drill0.drl by an EKF CAD system (M72,
# no zero mode stated, so the format is detected from the numbers).
# repeats.drl is made by hand: R repeat codes (the last hole again, shifted
# each time) and a G85 slot, which gerbv keeps as a slot and the list below
# leaves out.
#
# gerbv re-exports each file as a drill file of its own format (INCH,TZ,
# 2:4); <file>.gerbv.txt lists every hole as "x y diameter" in millimetres.
# Run once with gerbv installed; the test needs only the files made here.
set -eu
cd "$(dirname "$0")"
for f in hellboard.drl numpres_plated.drl ekf_drill0.drl repeats.drl; do
  out=$(mktemp)
  gerbv -x drill -o "$out" "$f" 2>/dev/null
  tr -d '\r' < "$out" | awk '
    /^METRIC/ { mm = 1 }
    /^T[0-9]+C/ { t = $0; sub(/C.*/, "", t); d = $0; sub(/.*C/, "", d); dia[t] = d + 0; next }
    /^T[0-9]+$/ { tool = $0; next }
    /G85/ { next }
    /^[XY]/ {
      line = $0
      if (match(line, /X[-+]?[0-9]+/)) x = substr(line, RSTART + 1, RLENGTH - 1) / 10000
      if (match(line, /Y[-+]?[0-9]+/)) y = substr(line, RSTART + 1, RLENGTH - 1) / 10000
      f = mm ? 1 : 25.4
      printf "%.6f %.6f %.6f\n", x * f, y * f, dia[tool] * f
    }
  ' > "$f.gerbv.txt"
  rm -f "$out"
done
