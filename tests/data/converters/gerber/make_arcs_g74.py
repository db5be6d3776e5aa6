#!/usr/bin/python3
"""Makes arcs_g74.gbr, single-quadrant (G74) arcs of every direction and
quadrant, and arcs_g74.gerbv.txt, the centre gerbv takes for each.

Run once, by hand, where gerbv is installed (the tests do not need it):

    /usr/bin/python3 make_arcs_g74.py

gerbv's RS-274X export writes every arc in multi-quadrant form with signed
I and J, that is with the centre it chose. arcs_g74.gerbv.txt holds one arc
a line: "command start_x start_y end_x end_y centre_x centre_y" (G02
clockwise, G03 counter-clockwise; millimetres).
gerbv 2.9.6 picks the centre from the direction of the move alone, which
is right for an arc inside one quadrant of its circle and wrong for one that
crosses an axis of it (its drawn arc then misses the end point).
"""
import math
import re
import subprocess
import tempfile

# (command, centre x, centre y, radius, start angle, end angle), degrees
ARCS = [("G03", 0, 0, 10, 0, 90), ("G02", 50, 0, 10, 120, 45), ("G03", 50, 40, 10, 45, 120),
        ("G02", 0, 40, 10, 80, 10), ("G03", 100, 0, 10, 260, 330), ("G02", 100, 40, 10, 30, -40),
        ("G03", 150, 0, 10, 150, 230), ("G02", 150, 40, 10, 200, 130), ("G02", 200, 0, 7, 95, 10),
        ("G03", 200, 40, 7, -85, 0), ("G03", 250, 0, 12, 180, 260), ("G02", 250, 40, 12, -10, -95),
        ("G02", 300, 0, 10, 135, 45), ("G03", 300, 40, 10, 45, 135), ("G02", 350, 0, 10, 315, 225),
        ("G03", 350, 40, 10, 225, 315), ("G02", 400, 0, 10, 45, -45), ("G03", 400, 40, 10, 135, 225),
        ("G03", 450, 0, 5, 10, 40), ("G02", 450, 40, 5, 250, 190)]


def word(value):
    return "%d" % round(value * 1e6)


def main():
    lines = ["%FSLAX46Y46*%", "%MOMM*%", "%ADD10C,0.1*%", "D10*", "G74*"]
    for command, cx, cy, r, a0, a1 in ARCS:
        sx, sy = cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0))
        ex, ey = cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1))
        lines.append("G01X%sY%sD02*" % (word(sx), word(sy)))
        lines.append("%sX%sY%sI%sJ%sD01*" % (command, word(ex), word(ey), word(abs(cx - sx)), word(abs(cy - sy))))
    lines.append("M02*")
    open("arcs_g74.gbr", "w").write("\n".join(lines) + "\n")
    with tempfile.NamedTemporaryFile(suffix=".gbr") as out:
        subprocess.run(["gerbv", "--export=rs274x", "--output=" + out.name, "arcs_g74.gbr"], check=True)
        exported = open(out.name).read()
    rows, start, commands = [], None, iter(arc[0] for arc in ARCS)
    for m in re.finditer(r"G0([123])X(-?\d+)Y(-?\d+)(?:I(-?\d+)J(-?\d+))?D0(\d)", exported):
        x, y = int(m.group(2)) * 25.4e-6, int(m.group(3)) * 25.4e-6   # gerbv writes inches, 3.6
        if m.group(6) == "2":
            start = (x, y)
        else:
            i, j = int(m.group(4)) * 25.4e-6, int(m.group(5)) * 25.4e-6
            rows.append("%s %.6f %.6f %.6f %.6f %.6f %.6f" % (next(commands), start[0], start[1], x, y, start[0] + i,
                                                              start[1] + j))
    open("arcs_g74.gerbv.txt", "w").write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
