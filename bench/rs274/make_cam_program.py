#!/usr/bin/env python3
# A CAM-like 3D finishing program of about N lines (no loops): passes of short
# G1 steps along a wavy surface, corner arcs between passes, comments.
import math, sys
n = int(sys.argv[1])
out = ["%", "(PROGRAM: SURFACE FINISH)", "(TOOL 3: 6MM BALL)", "G21 G90 G17 G94 G40 G49 G80", "T3 M6", "S12000 M3", "G0 Z15.", "G0 X0. Y0."]
y = 0.0
p = 0
while len(out) < n:
    out += ["(PASS %d)" % p, "G0 Z5.", "G1 Z0.5 F300."]
    fwd = p % 2 == 0
    for s in range(401):
        x = s * 0.25 if fwd else 100.0 - s * 0.25
        z = -1.0 + 0.8 * math.sin(x * 0.07 + y * 0.05)
        if s == 0:
            out.append("G1 X%.3f Y%.3f Z%.4f F1500." % (x, y, z))
        elif s % 3 == 0:
            out.append("X%.3f Z%.4f" % (x, z))
        else:
            out.append("G1 X%.3f Y%.3f Z%.4f" % (x, y, z))
    nxt = y + 0.5
    out.append("%s X%.3f Y%.3f I0. J0.25" % ("G3" if fwd else "G2", 100.0 if fwd else 0.0, nxt))
    y = nxt
    p += 1
out += ["G0 Z15.", "M5", "M2", "%"]
print("\n".join(out))
