#!/usr/bin/env python3
"""Checks the key numbers of the golden record files against geometry worked
out here, from the programs' words alone: where each move starts and ends,
arc centres from the centre words or from the radius (the two circles of the
radius through both ends), radii, swept angles with their extra turns, helix
rises, inch conversion and feed speeds. The golden files are the exact output
of gcode-run and are compared byte for byte by the interpreter tests; this
script makes sure the numbers in them are right in the first place.

Usage: check_golden.py GOLDEN_FOLDER      exit status 0 when every check holds
"""
import json
import math
import os
import sys

TOL = 2e-6          # the records carry six decimals
TWO_PI = 2 * math.pi
INCH = 25.4
FAILURES = []


def load(folder, name):
    with open(os.path.join(folder, name + ".jsonl"), encoding="utf-8") as f:
        lines = [json.loads(line) for line in f if line.strip()]
    summary = lines[-1]["summary"]
    return lines[:-1], summary


def check(condition, what):
    if not condition:
        FAILURES.append(what)


def near(actual, expected, what, tol=TOL):
    ok = actual is not None and abs(actual - expected) <= tol
    check(ok, "%s: %r, expected %r" % (what, actual, expected))


def near_point(actual, expected, what, tol=TOL):
    for i, e in enumerate(expected):
        if e is not None:
            near(actual[i], e, "%s[%d]" % (what, i), tol)


def of_type(records, *types):
    return [r for r in records if r["type"] in types]


def moves(records):
    return of_type(records, "MoveTraverse", "MoveLine", "MoveArc")


def pos(x=0.0, y=0.0, z=0.0, a=0.0, b=0.0, c=0.0, u=0.0, v=0.0, w=0.0):
    return [x, y, z, a, b, c, u, v, w]


# --- plane geometry, in the plane's own two coordinates -------------------

def radius_centre(s, e, r, clockwise):
    """Centre of the arc of radius |r| from s to e: on the chord's bisector,
    sqrt(r^2 - (chord/2)^2) away from its middle; a positive r takes the
    short arc, whose centre lies right of the chord for a clockwise arc."""
    dx, dy = e[0] - s[0], e[1] - s[1]
    chord = math.hypot(dx, dy)
    half = min(chord / 2, abs(r))
    k = math.sqrt(max(r * r - half * half, 0.0))
    left = (-dy / chord, dx / chord)
    side = -1.0 if clockwise else 1.0
    if r < 0:
        side = -side
    return ((s[0] + e[0]) / 2 + side * k * left[0], (s[1] + e[1]) / 2 + side * k * left[1])


def sweep(s, e, c, clockwise, turns=1):
    """Signed angle from s to e about c: clockwise in [-2pi, 0), else in
    (0, 2pi]; equal ends make a full turn; turns above one add whole turns."""
    d = math.atan2(e[1] - c[1], e[0] - c[0]) - math.atan2(s[1] - c[1], s[0] - c[0])
    if clockwise:
        while d >= -1e-12:
            d -= TWO_PI
        d -= (turns - 1) * TWO_PI
    else:
        while d <= 1e-12:
            d += TWO_PI
        d += (turns - 1) * TWO_PI
    return d


def check_arc(rec, what, start, end, centre, clockwise, plane=0, turns=1, normal_index=2):
    """An arc record against start, end and centre (machine X Y Z)."""
    first, second = [(0, 1), (1, 2), (2, 0)][plane]
    s = (start[first], start[second])
    e = (end[first], end[second])
    c = (centre[first], centre[second])
    near_point(rec["start"], start, what + " start")
    near_point(rec["end"], end, what + " end")
    near_point(rec["centre"], centre, what + " centre", 1e-5)
    near(rec["radius"], math.hypot(s[0] - c[0], s[1] - c[1]), what + " radius")
    near(rec["angle"], sweep(s, e, c, clockwise, turns), what + " angle")
    check(rec["plane"] == -plane, "%s plane %r" % (what, rec["plane"]))


# --- the golden programs ---------------------------------------------------

def check_moves(records, summary):
    m = moves(records)
    check(len(m) == 7, "moves: %d moves" % len(m))
    rapid = 2400 / 60   # default speedTraverse and speedTraverseABC, per second
    near_point(m[0]["end"], pos(10, 5, 2), "moves G0")
    near(m[0]["speed"], rapid, "moves rapid speed")
    near_point(m[1]["end"], pos(10, 5, -1), "moves plunge")
    near(m[1]["speed"], 600 / 60, "moves feed speed")
    # X20 and X30 are collinear: one line from X10 to X30
    near_point(m[2]["start"], pos(10, 5, -1), "moves merged start")
    near_point(m[2]["end"], pos(30, 5, -1), "moves merged end")
    near_point(m[3]["end"], pos(30, 10, -1), "moves Y10")
    near_point(m[4]["end"], pos(25, 5, -1), "moves incremental")
    near_point(m[5]["end"], pos(25, 5, -1, 90), "moves A90")
    near(m[5]["speed"], rapid, "moves rotary rapid")
    near_point(m[6]["end"], pos(0, 0, 5, 0), "moves back")
    check(summary["result"] == -1, "moves result")


def check_arcs_xy(records, summary):
    a = of_type(records, "MoveArc")
    check(len(a) == 7, "arcs_xy: %d arcs" % len(a))
    check_arc(a[0], "G2 I5", pos(0, 0), pos(10, 0), (5, 0, 0), True)
    check_arc(a[1], "G3 I-5", pos(10, 0), pos(0, 0), (5, 0, 0), False)
    c = radius_centre((0, 0), (6, 0), 5, True)
    check_arc(a[2], "G2 R5", pos(0, 0), pos(6, 0), (c[0], c[1], 0), True)
    near(a[2]["angle"], -2 * math.asin(3 / 5), "G2 R5 short arc")
    c = radius_centre((6, 0), (0, 0), -5, True)
    check_arc(a[3], "G2 R-5", pos(6, 0), pos(0, 0), (c[0], c[1], 0), True)
    near(a[3]["angle"], -(TWO_PI - 2 * math.asin(3 / 5)), "G2 R-5 long arc")
    c = radius_centre((0, 0), (6, 0), 5, False)
    check_arc(a[4], "G3 R5", pos(0, 0), pos(6, 0), (c[0], c[1], 0), False)
    check_arc(a[5], "G90.1 G3", pos(6, 0), pos(0, 0), (3, -4, 0), False)
    check_arc(a[6], "G91.1 G2", pos(0, 0), pos(10, 0), (5, 0, 0), True)
    for rec in a:
        near(rec["speed"], 10.0, "arcs_xy speed")


def check_arcs_planes(records, summary):
    a = of_type(records, "MoveArc")
    check(len(a) == 5, "arcs_planes: %d arcs" % len(a))
    check_arc(a[0], "G19 G2", pos(0, 0, 0), pos(0, 10, 0), (0, 5, 0), True, plane=1)
    c = radius_centre((10, 0), (0, 0), 5, False)   # (Y, Z)
    check_arc(a[1], "G19 G3 R5", pos(0, 10, 0), pos(0, 0, 0), (0, c[0], c[1]), False, plane=1)
    check_arc(a[2], "G18 G2", pos(0, 0, 0), pos(0, 0, 10), (0, 0, 5), True, plane=2)
    c = radius_centre((10, 0), (0, 0), 5, False)   # (Z, X)
    check_arc(a[3], "G18 G3 R5", pos(0, 0, 10), pos(0, 0, 0), (c[1], 0, c[0]), False, plane=2)
    c = radius_centre((0, 0), (0, 8), 5, True)     # (Z, X): centre Z3 X4
    near(c[0], 3.0, "G18 R5 centre Z by hand")
    near(c[1], 4.0, "G18 R5 centre X by hand")
    check_arc(a[4], "G18 G2 R5", pos(0, 0, 0), pos(8, 0, 0), (c[1], 0, c[0]), True, plane=2)
    near(a[4]["angle"], -2 * math.asin(4 / 5), "G18 R5 short arc")


def check_helix(records, summary):
    a = of_type(records, "MoveArc")
    check(len(a) == 4, "helix: %d arcs" % len(a))
    check_arc(a[0], "full turn rising -3", pos(10, 0, 0), pos(10, 0, -3), (0, 0, -3), False)
    near(a[0]["angle"], TWO_PI, "helix one turn")
    check_arc(a[1], "P2", pos(10, 0, -3), pos(10, 0, -9), (0, 0, -9), False, turns=2)
    near(a[1]["angle"], 2 * TWO_PI, "helix two turns")
    check_arc(a[2], "G2 P3", pos(10, 0, -9), pos(-10, 0, -10), (0, 0, -10), True, turns=3)
    near(a[2]["angle"], -5 * math.pi, "helix two and a half turns")
    check_arc(a[3], "G2 full", pos(-10, 0, -10), pos(-10, 0, -10), (0, 0, -10), True)
    for rec in a:
        near(rec["radius"], 10.0, "helix radius")
        near(rec["speed"], 500 / 60, "helix speed")


def check_circles(records, summary):
    m = moves(records)[1:]   # after the G0
    c = (50, 50)
    # G12 I5: out along +X, the circle clockwise, back to the centre
    near_point(m[0]["end"], pos(55, 50), "G12 lead line")
    check_arc(m[1], "G12 circle", pos(55, 50), pos(55, 50), (50, 50, 0), True)
    near_point(m[2]["end"], pos(50, 50), "G12 back")
    # G13 I0 J4 H1: half circles of radius 2, 4, 4, 2, counter-clockwise
    check_arc(m[3], "G13 lead-in", pos(50, 50), pos(50, 54), (50, 52, 0), False)
    check_arc(m[4], "G13 first half", pos(50, 54), pos(50, 46), (50, 50, 0), False)
    check_arc(m[5], "G13 second half", pos(50, 46), pos(50, 54), (50, 50, 0), False)
    check_arc(m[6], "G13 lead-out", pos(50, 54), pos(50, 50), (50, 52, 0), False)
    # G12 I10 P2 Q4: rings of radius 4, 6, 8, 10 joined by lines along +X
    rest = m[7:]
    expected = []
    for r in (4, 6, 8, 10):
        expected.append(("MoveLine", r))
        expected.append(("MoveArc", r))
    expected.append(("MoveLine", 0))
    check([x["type"] for x in rest] == [t for t, _ in expected], "pocket sequence")
    for rec, (kind, r) in zip(rest, expected):
        near_point(rec["end"], pos(c[0] + r, c[1]), "pocket %s %g" % (kind, r))
        if kind == "MoveArc":
            near(rec["radius"], r, "pocket radius")
            near(rec["angle"], -TWO_PI, "pocket ring")


def check_probes(records, summary):
    probes = of_type(records, "Probe")
    kinds = [(p["kind"], p["input"]) for p in probes]
    check(kinds == [(2, 0), (3, 0), (1, 0), (4, 0), (5, 0), (2, 3)], "probe kinds %r" % kinds)
    lines = of_type(records, "MoveLine")
    check(len(lines) == 6, "probes: %d moves" % len(lines))
    ends = [pos(0, 0, -5), pos(20, 0, 10), pos(-100000, 0, 10), pos(0, 5, 10), pos(0, -5, 10), pos(0, 0, -20)]
    feeds = [100, 200, 200, 200, 200, 200]
    kind_of_line = [2, 3, 1, 4, 5, 2]
    for rec, end, feed, kind in zip(lines, ends, feeds, kind_of_line):
        near_point(rec["start"], pos(0, 0, 10), "probe start")   # probing leaves the position
        near_point(rec["end"], end, "probe end")
        near(rec["speed"], feed / 60, "probe speed")
        check(rec.get("segmentKind") == kind and rec.get("stopAtEnd") == 1 and rec.get("limitMode") == 3
              and rec.get("signalExpected") == 1, "probe flags %r" % rec)
    check(len(of_type(records, "Synchronize")) == 6, "probe stops")


def check_home(records, summary):
    t = of_type(records, "MoveTraverse")
    # home 1 = (10, 20, 30), home 2 = (5, 6, 0); G28 Z15 goes by Z15 and moves
    # Z alone home, G28 moves every axis, G30 X1 goes by X1 and moves X home.
    ends = [pos(10, 20, 30), pos(5, 6, 0), pos(0, 0, 0), pos(0, 0, 15), pos(0, 0, 30), pos(10, 20, 30),
            pos(1, 20, 30), pos(5, 20, 30)]
    check(len(t) == len(ends), "home: %d rapids" % len(t))
    for rec, end in zip(t, ends):
        near_point(rec["end"], end, "home rapid")


def check_coordsys(records, summary):
    t = of_type(records, "MoveTraverse")
    # G55 from the profile is X100 Y50; G56 set to X-20 Y-10 Z5; G54 X set
    # by L20 so that the tool at machine X-20 reads X5 (offset -25); G55
    # turned by 90 degrees takes work (10, 0) to (0, 10) + (100, 50).
    ends = [pos(0, 0, 0), pos(100, 50, 0), pos(-20, -10, 5), pos(-20, 0, 5), pos(100, 60, 5), pos(110, 50, 5)]
    check(len(t) == len(ends), "coordsys: %d rapids" % len(t))
    for rec, end in zip(t, ends):
        near_point(rec["end"], end, "coordsys rapid")


def check_tools(records, summary):
    t = of_type(records, "MoveTraverse")
    ends = [pos(0, 0, -25.5), pos(0, 0, -10), pos(0, 0, 0), pos(0, 0, -2)]
    check(len(t) == len(ends), "tools: %d rapids" % len(t))
    for rec, end in zip(t, ends):
        near_point(rec["end"], end, "tools rapid")


def check_g92(records, summary):
    t = of_type(records, "MoveTraverse")
    ends = [pos(100), pos(110), pos(115), pos(10), pos(50)]
    check(len(t) == len(ends), "g92: %d rapids" % len(t))
    for rec, end in zip(t, ends):
        near_point(rec["end"], end, "g92 rapid")
    # G10 L9 X0 Y2.5 writes the machine position of X and Y (mask bits 0, 1)
    sp = of_type(records, "SetPosition")
    check(len(sp) == 1 and sp[0]["mask"] == 3, "g92 set position %r" % sp)
    near_point(sp[0]["position"], pos(0, 2.5), "g92 set position values")


def check_units(records, summary):
    m = moves(records)
    near_point(m[0]["end"], pos(1 * INCH, 2 * INCH), "inch rapid")
    near_point(m[1]["end"], pos(2 * INCH, 2 * INCH), "inch line")
    near(m[1]["speed"], 20 * INCH / 60, "inch feed")
    check_arc(m[2], "inch arc", pos(2 * INCH, 2 * INCH), pos(3 * INCH, 2 * INCH), (2.5 * INCH, 2 * INCH, 0), True)
    near(m[2]["radius"], 0.5 * INCH, "inch radius")
    near_point(m[3]["end"], pos(10, 2 * INCH), "mm again")


def check_feedmodes(records, summary):
    lines = of_type(records, "MoveLine")
    near(lines[0]["speed"], 50 * 2 / 60, "inverse time speed: 50 mm in half a minute")
    check(lines[0]["speedMode"] == 1, "inverse time mode")
    near(lines[0]["speedValue"], 2, "inverse time F")
    near(lines[1]["speed"], 10, "per minute")
    near(lines[2]["speed"], 1000 * 0.5 / 60, "per revolution at the programmed 1000 rpm")


def check_spindle_coolant(records, summary):
    s = [(r["state"], r["rpm"]) for r in of_type(records, "Spindle")]
    check(s == [(1, 1000), (1, 2000), (-1, 2000), (0, 2000)], "spindle records %r" % s)
    mist = [r["on"] for r in of_type(records, "CoolantMist")]
    flood = [r["on"] for r in of_type(records, "CoolantFlood")]
    check(mist == [1, 0] and flood == [1, 0], "coolant %r %r" % (mist, flood))
    out = [(r["pin"], r["value"]) for r in of_type(records, "Output")]
    check(out == [(0, 5), (2, 0)], "outputs %r" % out)
    pwm = of_type(records, "OutputPWM")[0]
    check((pwm["pin"], pwm["frequency"], pwm["duty"]) == (1, 1000, 25), "pwm %r" % pwm)
    near(of_type(records, "Delay")[0]["seconds"], 1.5, "dwell")
    check([r["optional"] for r in of_type(records, "Pause")] == [0, 1], "pauses")


def check_program_end(records, summary):
    check([r["type"] for r in records][-3:] == ["MoveLine", "MoveLine", "End"], "end order")
    near_point(records[-2]["end"], pos(20, 5), "last line before the end")
    check(all(r.get("end", [0])[0] != 99 for r in records), "nothing after M2")
    check(summary["result"] == -1, "normal end")


def check_errors(records, summary):
    check(summary["result"] == 1, "error result")
    check(records[-1]["type"] == "End", "an End record after the error")


CHECKS = {
    "moves": check_moves,
    "arcs_xy": check_arcs_xy,
    "arcs_planes": check_arcs_planes,
    "helix": check_helix,
    "circles": check_circles,
    "probes": check_probes,
    "home": check_home,
    "coordsys": check_coordsys,
    "tools": check_tools,
    "g92": check_g92,
    "units": check_units,
    "feedmodes": check_feedmodes,
    "spindle_coolant": check_spindle_coolant,
    "program_end": check_program_end,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    names = sorted(f[:-6] for f in os.listdir(folder) if f.endswith(".gcode"))
    for name in names:
        records, summary = load(folder, name)
        check(summary["records"] == len(records), "%s: summary count" % name)
        check(records and records[0]["type"] == "Begin", "%s: begins with Begin" % name)
        if name.startswith("error_"):
            check_errors(records, summary)
        elif name in CHECKS:
            CHECKS[name](records, summary)
        else:
            FAILURES.append("%s: no check written for this golden program" % name)
    for failure in FAILURES:
        print("FAIL", failure)
    print("%d golden programs, %d failures" % (len(names), len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
