#!/bin/sh
# Makes the hp2xx readings of the plotter files next to this script.
#
# The plotter files are hp2xx's own test files (Debian package hp2xx,
# /usr/share/doc/hp2xx/hp-tests): acad.hp was written by AutoCAD, win_1.hp
# by a Windows plotter driver (instructions without separators), la.hp,
# colors.hp and mycolors.hp exercise pens, relative plotting, IP and PS.
# wedge.hp is made by hand: edged wedges (EW) of both signs of radius, which
# hp2xx draws as their edges (of a negative sweep it draws only the first
# side, so that case is checked by the unit test instead).
#
# Each <file>.hp2xx.txt holds the strokes as hp2xx draws them in true size
# (hp2xx -t -m nc: millimetres, shifted so that the picture's least corner
# is the origin), one "stroke" line and its "x y" points per stroke.
# Run once with hp2xx installed (apt-get install hp2xx); the test needs only
# the files made here.
set -eu
cd "$(dirname "$0")"
for f in acad.hp colors.hp mycolors.hp la.hp wedge.hp; do
  hp2xx -q -t -n -m nc -f - "$f" 2>/dev/null | awk '
    /^G01 Z-1/ { down = 1; print "stroke"; next }
    /^G01 Z1/  { down = 0; next }
    down && /^G01 X/ { print $3, $5 }
  ' > "$f.hp2xx.txt"
done
