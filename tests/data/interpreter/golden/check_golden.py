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


# --- canned cycles: the moves each cycle line should make, from its words -----

class Drill:
    """The expansion of drilling lines, kept apart from the interpreter: the
    stored words of the cycle, the position, and the expected events
    ("rapid"/"feed" with an end X Y Z, "dwell" with seconds, "spindle" with
    a state)."""

    def __init__(self, x, y, z, unit=1.0):
        self.pos = [x, y, z]      # program units
        self.unit = unit
        self.words = {}
        self.events = []

    def reset(self):
        self.words = {}

    def move(self, kind, x=None, y=None, z=None):
        for i, v in enumerate((x, y, z)):
            if v is not None:
                self.pos[i] = v
        self.events.append((kind, tuple(v * self.unit for v in self.pos)))

    def line(self, code, g98=True, incremental=False, spindle=1, **words):
        self.words.update(words)
        w = self.words
        repeats = max(int(round(w.get("L", 1))), 1)
        z0 = self.pos[2]
        r_level = w["R"] + (z0 if incremental else 0.0)
        retract = z0 if (g98 and z0 > r_level) else r_level
        if z0 < retract:
            self.move("rapid", z=r_level)
        for _ in range(repeats):
            if "X" in w or "Y" in w:
                x = w["X"] + (self.pos[0] if incremental else 0.0) if "X" in w else None
                y = w["Y"] + (self.pos[1] if incremental else 0.0) if "Y" in w else None
                self.move("rapid", x=x, y=y)
            if self.pos[2] != r_level:
                self.move("rapid", z=r_level)
            bottom = w["Z"] + (r_level if incremental else 0.0)
            step = abs(w.get("Q", 0.0))
            if code in (73, 83) and step:
                n = 1
                while r_level - n * step > bottom:
                    self.move("feed", z=r_level - n * step)
                    self.move("rapid", z=(r_level - n * step + step / 10) if code == 73 else r_level)
                    n += 1
            self.move("feed", z=bottom)
            if "P" in w and code != 81:
                self.events.append(("dwell", w["P"]))
            if code in (85, 89):
                self.move("feed", z=r_level)
            if code in (86, 88):
                self.events.append(("spindle", 0))
            if code == 86:
                self.move("rapid", z=r_level)
                self.events.append(("spindle", spindle))
            if self.pos[2] != retract:
                self.move("rapid", z=retract)


def compare_events(records, events, what):
    """The records after Begin against the expected events, in order."""
    kinds = {"MoveTraverse": "rapid", "MoveLine": "feed"}
    got = []
    for r in records[1:]:
        if r["type"] in kinds:
            got.append((kinds[r["type"]], tuple(r["end"][:3])))
        elif r["type"] == "Delay":
            got.append(("dwell", r["seconds"]))
        elif r["type"] == "Spindle":
            got.append(("spindle", r["state"]))
    check(len(got) == len(events), "%s: %d events, expected %d" % (what, len(got), len(events)))
    for i, (g, e) in enumerate(zip(got, events)):
        check(g[0] == e[0], "%s event %d: %r, expected %r" % (what, i, g, e))
        if g[0] == e[0] and isinstance(e[1], tuple):
            near_point(g[1], e[1], "%s event %d" % (what, i))
        elif g[0] == e[0]:
            near(g[1], e[1], "%s event %d" % (what, i))


def check_cycles_drill(records, summary):
    d = Drill(0, 0, 0)
    d.events.append(("spindle", 1))                       # M3
    d.move("rapid", 0, 0, 10)
    d.line(81, X=10, Y=10, Z=-5, R=2)
    d.line(81, X=20)                                      # the stored words drill again
    d.line(82, g98=False, X=30, Z=-4, R=1, P=0.5)
    d.move("rapid", z=10)                                 # G0 keeps the words but the
    d.line(85, X=40, Y=10, Z=-3, R=1, P=0.25)             # motion resets them; P came back
    d.line(86, X=50, Z=-6, R=2)                           # P0.25 is still stored
    d.line(89, X=60, Z=-2, R=1, P=1)
    d.line(87, X=70, Z=-2, R=1, P=1.5)
    d.line(88, X=80, Z=-4, R=2, P=2)
    d.events.append(("spindle", 1))                       # M3
    d.move("rapid", z=0)
    d.reset()
    d.line(81, X=90, Z=-5, R=2)                           # from below R: up first, back to R
    d.move("rapid", 0, 0, 10)
    d.reset()
    d.line(81, X=5, Y=5, Z=-1, R=1, L=0)                  # L0 drills once
    d.move("rapid", 0, 0, 10)
    d.reset()
    d.line(81, incremental=True, X=10, Z=-5, R=2, L=3)    # R level 12, bottom 7, X 10 20 30
    compare_events(records, d.events, "cycles_drill")
    for r in of_type(records, "MoveLine"):
        near(r["speed"], 300 / 60, "cycles_drill feed")


def check_cycles_peck(records, summary):
    d = Drill(0, 0, 0)
    d.move("rapid", 0, 0, 5)
    d.line(83, Z=-10, R=1, Q=4)                           # Z -3, back to 1, -7, back, -10
    d.line(73, X=10, Z=-10, R=1, Q=4, P=0.5)              # -3, up to -2.6, -7, -6.6, -10
    d.line(83, X=20, Q=-3)                                # |Q|: -2, -5, -8, then -10
    d.line(83, X=30, Q=20)                                # deeper than the hole: no pecks
    d.line(73, incremental=True, X=5, Z=-3, R=-2, Q=1, L=2)
    compare_events(records, d.events, "cycles_peck")


def check_cycles_inch(records, summary):
    d = Drill(0, 0, 0, unit=INCH)
    d.move("rapid", 0, 0, 1)
    d.line(81, g98=False, X=1, Y=0.5, Z=-0.25, R=0.1)
    d.line(83, g98=False, incremental=True, X=0.5, Z=-0.5, R=0, Q=0.2, L=2)  # Y0.5 still stored
    compare_events(records, d.events, "cycles_inch")
    for r in of_type(records, "MoveLine"):
        near(r["speed"], 10 * INCH / 60, "cycles_inch feed")


def pocket_arcs(c, z_top, radius, tool, depth, per_level, step_over, passes, clockwise):
    """The moves of a spiral pocket: ("feed", end) plunges and ("arc", end,
    centre) half and full circles at each level."""
    r = radius - tool / 2.0
    s = step_over
    moves = []
    d, z = 0.0, z_top
    while True:
        step = -abs(per_level)
        if d + step < -abs(depth):
            step = -abs(depth) - d
        d += step
        z += step
        moves.append(("feed", (c[0], c[1], z), None))
        at = lambda dx: (c[0] + dx, c[1], z)
        moves.append(("arc", at(s), at(s / 2)))
        a = s
        while a < r:
            # half circle to the far side about the centre, then out to the
            # next radius about the point halfway across
            moves.append(("arc", at(-a), at(0)))
            nxt = min(a + s, r)
            moves.append(("arc", at(nxt), at((nxt - a) / 2)))
            a = nxt
        for _ in range(passes if d <= -abs(depth) else 1):
            moves.append(("arc", at(r), at(0)))
        moves.append(("arc", at(0), at(r / 2)))
        if d <= -abs(depth):
            return moves


def check_pocket(records, start_index, expected, what, clockwise):
    m = moves(records)[start_index:start_index + len(expected)]
    check(len(m) == len(expected), "%s: %d moves" % (what, len(m)))
    for i, (rec, (kind, end, centre)) in enumerate(zip(m, expected)):
        tag = "%s move %d" % (what, i)
        near_point(rec["end"], end, tag + " end")
        if kind == "feed":
            check(rec["type"] == "MoveLine", tag + " plunge")
            continue
        check(rec["type"] == "MoveArc", tag + " arc")
        near_point(rec["centre"], centre, tag + " centre")
        full = abs(end[0] - rec["start"][0]) < 1e-9 and abs(end[1] - rec["start"][1]) < 1e-9
        near(rec["angle"], (-1 if clockwise else 1) * (2 * math.pi if full else math.pi), tag + " sweep")
    return start_index + len(expected)


def check_cycles_pocket(records, summary):
    m = moves(records)
    near_point(m[0]["end"], pos(50, 50, 5), "pocket start")
    # G12.1 R10 D4 P3 K1 I2 E100 from Z5: levels 4, 3, 2; path radius 8
    i = check_pocket(records, 1, pocket_arcs((50, 50), 5, 10, 4, 3, 1, 2, 1, True), "G12.1", True)
    near_point(m[i]["end"], pos(50, 50, 5), "G12.1 back up")
    # G13.1 X0 Y0 R6 D4 P1 K0.5 E60 H2 Z1: step-over 0.4 D = 1.6, radius 4,
    # levels 0.5 and 0, two finishing circles on the last
    near_point(m[i + 1]["end"], pos(0, 0, 5), "G13.1 centre")
    near_point(m[i + 2]["end"], pos(0, 0, 1), "G13.1 start level")
    i = check_pocket(records, i + 3, pocket_arcs((0, 0), 1, 6, 4, 1, 0.5, 1.6, 2, False), "G13.1", False)
    near_point(m[i]["end"], pos(0, 0, 5), "G13.1 back up")
    # G12.1 X20 R5 D2 P1.5 K1 I1.5 E50 with absolute centre words: levels
    # 4 and 3.5 (the last one shortened), radius 4 reached by a last step of 1
    near_point(m[i + 1]["end"], pos(20, 0, 5), "G12.1 centre")
    i = check_pocket(records, i + 2, pocket_arcs((20, 0), 5, 5, 2, 1.5, 1, 1.5, 1, True), "G12.1 G90.1", True)
    near_point(m[i]["end"], pos(20, 0, 5), "G12.1 G90.1 back up")
    check(i + 1 == len(m), "pocket: %d moves" % len(m))
    plunges = {round(60 * r["speed"], 3) for r in of_type(records, "MoveLine")}
    check(plunges == {100.0, 60.0, 50.0}, "pocket plunge feeds %r" % plunges)
    for r in of_type(records, "MoveArc"):
        near(r["speed"], 300 / 60, "pocket feed")


# --- splines: the end points against the reference curves ---------------------

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import spline_reference  # noqa: E402


def check_spline_line(records, line, curve, what, tolerance=0.05):
    """The moves of one program line (counted from 1) against the curve: 8 x
    count moves, the sample points exactly on the curve, the joints near it,
    and nothing moving but the plane's axes."""
    m = [r for r in moves(records) if r["line"] == line]
    count = len(curve.points)
    check(len(m) == 8 * count, "%s: %d moves, expected %d" % (what, len(m), 8 * count))
    first, second = curve.plane % 3, (curve.plane + 1) % 3
    dense = [curve.point(curve.end_parameter() * j / 4000) for j in range(4001)]
    for i, rec in enumerate(m):
        end = (rec["end"][first], rec["end"][second])
        if i % 2 == 1:
            u = curve.end_parameter() * (i // 2 + 1) / (4 * count)
            near_point(end, curve.point(u), "%s sample %d" % (what, i // 2 + 1))
        else:
            gap = min(math.hypot(end[0] - p[0], end[1] - p[1]) for p in dense)
            check(gap <= tolerance, "%s joint %d: %g from the curve" % (what, i // 2, gap))
        for axis in range(9):
            if axis not in (first, second):
                near(rec["end"][axis], m[0]["start"][axis], "%s axis %d stays" % (what, axis))


def check_spline_cubic(records, summary):
    C = spline_reference.Curve
    check_spline_line(records, 4, C(3, 0, [(0, 0), (2, 2), (8, 2), (10, 0)]), "G5")
    check_spline_line(records, 5, C(4, 0, [(10, 0), (12, -2), (18, -2), (20, 0)]), "G5 continued")
    check_spline_line(records, 6, C(5, 1, [(0, 0), (2, 3), (9, 7), (10, 5)]), "G19 G5")
    for r in moves(records)[1:]:
        near(r["speed"], 10.0, "spline feed")
    check(of_type(records, "MoveArc")[-1]["plane"] == -1, "G19 arcs in the YZ plane")


def check_spline_nurbs(records, summary):
    C = spline_reference.Curve
    check_spline_line(records, 6, C(6, 0, [(0, 0), (10, 0), (10, 10)], [1, 1, 2], 3), "G5.2 block")
    check_spline_line(records, 7, C(7, 0, [(10, 10), (10, 0), (0, 0)]), "G5.1")


def check_errors(records, summary):
    check(summary["result"] == 1, "error result")
    check(records[-1]["type"] == "End", "an End record after the error")


# --- O-word programs: the moves their control flow must produce, worked out
# here by running the same arithmetic in Python ------------------------------

def move_ends(records):
    return [r["end"][:3] for r in moves(records)]


def check_ends(records, expected, what):
    got = move_ends(records)
    check(len(got) == len(expected), "%s: %d moves, expected %d" % (what, len(got), len(expected)))
    for i, (g, e) in enumerate(zip(got, expected)):
        near_point(g, e, "%s move %d" % (what, i))


def polar(r, degrees):
    a = math.radians(degrees)
    return r * math.cos(a), r * math.sin(a)


class Tracker:
    """The tool position through a program's moves; a move to where the
    tool already is gives no record, as the interpreter drops it."""

    def __init__(self):
        self.at = [0.0, 0.0, 0.0]
        self.ends = []

    def go(self, x=None, y=None, z=None):
        new = [self.at[0] if x is None else x, self.at[1] if y is None else y, self.at[2] if z is None else z]
        if any(abs(a - b) > 1e-9 for a, b in zip(new, self.at)):
            self.ends.append(list(new))
        self.at = new


def check_oword_subs(records, summary):
    t = Tracker()

    def ring(radius, corners):
        k = 0
        while k <= corners:                      # one corner call per pass, back to the first
            t.go(*polar(radius, 360.0 * k / corners))
            k += 1
        return k                                 # endsub [#3]

    t.go(10, 0, 0)
    t.go(z=ring(10, 6))                          # G0 Z[#0]: seven passes
    inner = ring(5, 4)
    t.go(z=inner)                                # inside the square sub
    t.go(z=inner * 10)                           # the square's return value
    t.go(3, 4)                                   # #1 and #2 came back after every call
    check_ends(records, t.ends, "oword_subs")
    check(summary["result"] == -1, "oword_subs: normal end")


def check_oword_loops(records, summary):
    t = Tracker()
    n10 = 0
    while True:                                  # do ... while [#10 lt 3]
        n10 += 1
        t.go(z=n10)
        if not n10 < 3:
            break
    n11 = 0
    for _ in range(4):                           # repeat [4]
        n11 += 2
        t.go(x=n11)
    n12 = 0
    while True:                                  # continue at 2, break above 4
        n12 += 1
        if n12 == 2:
            continue
        if n12 > 4:
            break
        t.go(y=n12)
    t.go(z=math.sqrt(n10 * 12))                  # repeat [1]: once
    for k in range(24):                          # the spiral
        x, y = polar(10 + k * 0.5, k * 15)
        t.go(x, y)
    check_ends(records, t.ends, "oword_loops")
    check(summary["result"] == -1, "oword_loops: normal end")


def check_oword_numbered(records, summary):
    t = Tracker()
    n100 = 0
    for _ in range(3):                           # M98 P100 L3
        n100 += 1
        t.go(x=n100 * 10)
    t.go(y=n100)
    t.go(z=7)                                    # M99 P30: G0 X-1 is passed over
    t.go(4 * 6, 5)                               # G65 X4 Y5 Z6: X[#24*#26] Y[#25]
    t.go(0, 0, 0)                                # #24..#26 restored after the call
    check_ends(records, t.ends, "oword_numbered")


def check_oword_scripts(records, summary):
    t = Tracker()
    t.go(z=50)                                   # the M6 script, its own M6 built in
    t.go(z=10)
    t.go(x=10)                                   # the rest of the line, once
    t.go(1 * 10, 2 * 10, 3)                      # M100 P1 Q2 R3
    for x, depth in ((5, -2), (15, -3)):         # drill.sub
        t.go(x=x)
        t.go(z=depth)
        t.go(z=5)
    t.go(z=3)                                    # the drill's return value
    t.go(x=0)                                    # after M57 P0 the tool change has no moves
    check_ends(records, t.ends, "oword_scripts")
    tool_lines = [r["line"] for r in of_type(records, "Marker")]
    check(tool_lines.count(9) == 2, "oword_scripts: built-in tool change of line 9 %r" % tool_lines)


def check_error_oword_depth(records, summary):
    z = [r["end"][2] for r in moves(records)]
    check(z == [-float(k) for k in range(1, 101)], "error_oword_depth: one move per level, 100 levels")

def check_script_lines(records, summary):
    t = Tracker()
    points, radius = 5, 20
    for k in range(points + 1):                  # the block's GCode.Add lines, after the block
        a = k * 4 * math.pi / points
        t.go(radius * math.cos(a), radius * math.sin(a))
    t.go(z=radius / 4)                           # the one-line script reads the block's global
    t.go(0, 0)
    check_ends(records, t.ends, "script_lines")
    check(summary["result"] == -1, "script_lines: normal end")


# --- Programs of mended faults: the numbers worked out from the words -------

def check_polar_g16(records, summary):
    t = Tracker()
    t.go(5, 5)
    dx, dy = polar(10, 90)                       # G91 G16 X10 Y90: distance 10 at 90 degrees
    t.go(5 + dx, 5 + dy)
    t.go(*polar(10, 45))                         # G90 G16 X10 Y45
    t.go(*polar(10, 180))                        # the arc ends at distance 10, 180 degrees
    t.go(3, 4)                                   # G15: plain words again
    check_ends(records, t.ends, "polar_g16")
    arc = of_type(records, "MoveArc")
    check(len(arc) == 1, "polar_g16: one arc")
    if arc:
        near(arc[0]["radius"], 10.0, "polar_g16: arc radius", 1e-6)
        near_point(arc[0]["centre"], [0.0, 0.0, 0.0], "polar_g16: arc centre", 1e-6)


def check_home_set_words(records, summary):
    t = Tracker()
    t.go(8, 2)
    home1 = list(t.at)                           # G28.1 X1 stores where the tool stands ...
    t.go(x=1)                                    # ... and X1 is the line's own move
    home2 = list(t.at)                           # G30.1
    t.go(20, 20)
    t.go(*home1)                                 # G28
    t.go(*home2)                                 # G30
    check_ends(records, t.ends, "home_set_words")


def check_g10_l20_rotated(records, summary):
    # System 1 turned by R = 90 degrees; at machine (0, 0) L20 makes the
    # point read X10, so its offset O satisfies (0, 0) = O + rot(90) (10, y).
    def rot90(x, y):
        return -y, x
    work_y = 0.0
    ox, oy = -rot90(10, work_y)[0], -rot90(10, work_y)[1]
    ends = [[0, 0, 0]]                           # G54 G0 X0 Y0: a rapid that stays put
    t = Tracker()
    for wx, wy in ((10, work_y), (12, work_y), (12, 3)):
        rx, ry = rot90(wx, wy)
        t.go(ox + rx, oy + ry)                   # G1 X10 stays where it is: no move
    check_ends(records, ends + t.ends, "g10_l20_rotated")


def check_system_names(records, summary):
    t = Tracker()
    t.go(x=3)
    t.go(y=3)                                    # Y[#<_x>]
    t.go(z=3 + 3)                                # Z[#<_y> + #<_x>]
    check_ends(records, t.ends, "system_names")


def check_byte_order_mark(records, summary):
    check_ends(records, [[4, 2, 0]], "byte_order_mark")
    check(summary["result"] == -1, "byte_order_mark: normal end")


def check_loop_no_limit(records, summary):
    t = Tracker()
    for k in range(1, 151):
        t.go(x=k)
    t.go(y=150)
    check_ends(records, t.ends, "loop_no_limit")
    check(summary["loops_cut"] == 0, "loop_no_limit: no loop cut")


def check_script_inch(records, summary):
    t = Tracker()
    t.go(0.5 * INCH, 0.5 * INCH)
    t.go(1 * INCH, 2 * INCH)                     # home 1 set to 1 and 2 inches, by script and by line
    check_ends(records, t.ends, "script_inch")


def check_refused_before_running(records, summary):
    check(records == [], "refused by the pre-pass: no record at all")


def check_nothing_after_the_error(last_line):
    def checker(records, summary):
        late = [r for r in moves(records) if r["line"] >= last_line]
        check(late == [], "no move from line %d on" % last_line)
    return checker


def check_comment_utf8(records, summary):
    comments = of_type(records, "Comment")
    check([(c["kind"], c["text"]) for c in comments] == [(3, " \u00fc=1"), (1, "Temp\u00e9rature 20\u00b0C")],
          "comment_utf8: the comments read as the UTF-8 characters they spell")


def check_error_nan_arc_end(records, summary):
    # The arc whose X is sqrt[-1] is refused: only the rapid to (5, 5) before it.
    check_ends(records, [pos(5, 5)[:3]], "error_nan_arc_end")
    check_nothing_after_the_error(4)(records, summary)


def check_error_number_too_large(records, summary):
    check_ends(records, [pos(2)[:3]], "error_number_too_large")
    check_nothing_after_the_error(4)(records, summary)


def check_error_merged_before_failure(records, summary):
    # G1 X1 is the run's first move and goes out at once; X2, X3 and X4 lie
    # on one line and merge into one move from X1 to X4 (line 6) that goes
    # out before the End record of the error at line 7.
    lines = moves(records)
    check([(m["line"], m["start"][0], m["end"][0]) for m in lines] == [(3, 0.0, 1.0), (6, 1.0, 4.0)],
          "error_merged_before_failure: X0->X1, then X1->X4 merged")
    near(lines[-1]["speed"], 600 / 60.0, "error_merged_before_failure speed")
    check_nothing_after_the_error(7)(records, summary)


def check_error_negative_dwell(records, summary):
    check_ends(records, [pos(1)[:3]], "error_negative_dwell")
    delays = of_type(records, "Delay")
    check([(d["line"], d["seconds"]) for d in delays] == [(4, 0.0)], "error_negative_dwell: only G4 P0 dwells")
    check_nothing_after_the_error(5)(records, summary)


def check_error_sub_line(records, summary):
    # o<edge> moves to X#1, then Y#1/#2: [2] [4] gives X2 and Y0.5; [3] [0]
    # gives X3 and fails at its Y. The records carry the calling lines.
    t = Tracker()
    t.go(2)
    t.go(y=2 / 4.0)
    t.go(3)
    check_ends(records, t.ends, "error_sub_line")
    check([m["line"] for m in moves(records)] == [7, 7, 8], "error_sub_line: lines of the calls")


def check_error_read_only_name(records, summary):
    check_ends(records, [pos(1)[:3]], "error_read_only_name")
    check_nothing_after_the_error(4)(records, summary)


CHECKS = {
    "comment_utf8": check_comment_utf8,
    "polar_g16": check_polar_g16,
    "home_set_words": check_home_set_words,
    "g10_l20_rotated": check_g10_l20_rotated,
    "system_names": check_system_names,
    "byte_order_mark": check_byte_order_mark,
    "loop_no_limit": check_loop_no_limit,
    "script_inch": check_script_inch,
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
    "oword_subs": check_oword_subs,
    "oword_loops": check_oword_loops,
    "oword_numbered": check_oword_numbered,
    "oword_scripts": check_oword_scripts,
    "cycles_drill": check_cycles_drill,
    "cycles_peck": check_cycles_peck,
    "cycles_inch": check_cycles_inch,
    "cycles_pocket": check_cycles_pocket,
    "spline_cubic": check_spline_cubic,
    "spline_nurbs": check_spline_nurbs,
    "script_lines": check_script_lines,
}

# Error programs whose records are checked beyond the common error checks.
ERROR_CHECKS = {
    "error_line_too_long": check_refused_before_running,
    "error_nul_hidden_word": check_refused_before_running,
    "error_script_block_open": check_nothing_after_the_error(4),
    "error_nurbs_block_open": check_nothing_after_the_error(4),
    "error_tool_number_range": check_nothing_after_the_error(4),
    "error_tool_offset_number": check_nothing_after_the_error(4),
    "error_arc_turns": check_nothing_after_the_error(4),
    "error_oword_depth": check_error_oword_depth,
    "error_endsub_without_number": check_refused_before_running,
    "error_nan_arc_end": check_error_nan_arc_end,
    "error_number_too_large": check_error_number_too_large,
    "error_merged_before_failure": check_error_merged_before_failure,
    "error_negative_dwell": check_error_negative_dwell,
    "error_sub_line": check_error_sub_line,
    "error_read_only_name": check_error_read_only_name,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    names = sorted(f[:-6] for f in os.listdir(folder) if f.endswith(".gcode"))
    for name in names:
        records, summary = load(folder, name)
        check(summary["records"] == len(records), "%s: summary count" % name)
        refused = ERROR_CHECKS.get(name) is check_refused_before_running
        check(refused or (records and records[0]["type"] == "Begin"), "%s: begins with Begin" % name)
        if refused:
            check(summary["result"] == 1, "%s: error result" % name)
            check_refused_before_running(records, summary)
        elif name.startswith("error_"):
            check_errors(records, summary)
            if name in ERROR_CHECKS:
                ERROR_CHECKS[name](records, summary)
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
