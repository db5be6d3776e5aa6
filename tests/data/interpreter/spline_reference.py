#!/usr/bin/env python3
"""Reference curves for SplineTest.cpp and the golden checks, worked out apart
from the C++ code: Bezier curves by de Casteljau's construction, NURBS by the
Cox-de Boor recursion over half-open knot spans (the last span closed), and
the control points of every program written down here from its words.

Run: python3 spline_reference.py [OUTPUT_FOLDER]
writes, for every case, NAME.gcode and NAME.curves into the folder (default:
splines/ beside this script). A .curves file holds, per spline line:

    curve LINE PLANE ORDER COUNT SAMPLES
    COUNT lines "x y weight"            the control points (plane axes, mm)
    SAMPLES + 1 lines "x y"             the curve at u = j * U / SAMPLES,
                                        U = COUNT - ORDER + 1, j = 0 .. SAMPLES

LINE is the program line counted from 1, PLANE 0 XY, 1 YZ, 2 ZX; x and y are
the plane's first and second axis (XY: X Y, YZ: Y Z, ZX: Z X).
"""
import os
import sys

SAMPLES = 960  # a multiple of 4 x 3, 4 x 4 and 4 x 5: every sample step of the emission is a table row
INCH = 25.4


# --- evaluation ---------------------------------------------------------------

def de_casteljau(points, t):
    """The Bezier point at t by repeated linear interpolation."""
    p = [tuple(q) for q in points]
    while len(p) > 1:
        p = [((1 - t) * a[0] + t * b[0], (1 - t) * a[1] + t * b[1]) for a, b in zip(p, p[1:])]
    return p[0]


def clamped_knots(count, order):
    """order zeros, 1 .. count - order, then count - order + 1 order times."""
    inner = list(range(1, count - order + 1))
    end = count - order + 1
    return [0] * order + inner + [end] * order


def basis(i, k, u, knots, last_span):
    """Cox-de Boor N(i, k) at u; order 1 spans are half open, except the last
    non-empty span, which also holds its end."""
    if k == 1:
        if knots[i] <= u < knots[i + 1]:
            return 1.0
        return 1.0 if i == last_span and u == knots[i + 1] else 0.0
    value = 0.0
    if knots[i + k - 1] != knots[i]:
        value += (u - knots[i]) / (knots[i + k - 1] - knots[i]) * basis(i, k - 1, u, knots, last_span)
    if knots[i + k] != knots[i + 1]:
        value += (knots[i + k] - u) / (knots[i + k] - knots[i + 1]) * basis(i + 1, k - 1, u, knots, last_span)
    return value


def nurbs_point(points, weights, order, u):
    count = len(points)
    knots = clamped_knots(count, order)
    last_span = count - 1
    n = [basis(i, order, u, knots, last_span) for i in range(count)]
    w = sum(ni * wi for ni, wi in zip(n, weights))
    x = sum(ni * wi * p[0] for ni, wi, p in zip(n, weights, points)) / w
    y = sum(ni * wi * p[1] for ni, wi, p in zip(n, weights, points)) / w
    return x, y


class Curve:
    """One spline line of a program: its control points in the plane."""

    def __init__(self, line, plane, points, weights=None, order=None):
        self.line = line
        self.plane = plane
        self.points = [(float(x), float(y)) for x, y in points]
        self.weights = [float(w) for w in (weights or [1.0] * len(points))]
        self.order = order or len(points)
        self.bezier = weights is None and self.order == len(points)

    def end_parameter(self):
        return len(self.points) - self.order + 1

    def point(self, u):
        if self.bezier:
            return de_casteljau(self.points, u)
        return nurbs_point(self.points, self.weights, self.order, u)

    def samples(self, n=SAMPLES):
        end = self.end_parameter()
        return [(end * j / n,) + self.point(end * j / n) for j in range(n + 1)]


def inch(*values):
    return [v * INCH for v in values]


# --- the programs ---------------------------------------------------------------
# Control points: the start, start + first offset, end + second offset, end
# for G5; start, start + offset, end for G5.1; the start and each G5.2 point
# for a NURBS block.

HEAD = "G21 G90 G17 G94 F600\n"

CASES = {
    # The curve (0,0) (2,2) (8,2) (10,0); the second line starts with the
    # reflection of the first one's second offset (-2, 2): (2, -2).
    "cubic_xy": (
        HEAD + "G0 X0 Y0 Z0\nG5 X10 Y0 I2 J2 P-2 Q2\nG5 X20 Y0 P-2 Q-2\nM30\n",
        [Curve(3, 0, [(0, 0), (2, 2), (8, 2), (10, 0)]),
         Curve(4, 0, [(10, 0), (12, -2), (18, -2), (20, 0)])]),
    # Long curves, where sixteen biarcs alone would stray too far, and a
    # curve with a loop.
    "cubic_large": (
        HEAD + "G0 X0 Y0 Z1\nG5 X200 Y100 I150 J0 P-150 Q0\nG5 X0 Y0 I-300 J300 P300 Q300\nM30\n",
        [Curve(3, 0, [(0, 0), (150, 0), (50, 100), (200, 100)]),
         Curve(4, 0, [(200, 100), (-100, 400), (300, 300), (0, 0)])]),
    # YZ: J K first, Q R second; X stays at 5.
    "cubic_yz": (
        HEAD + "G19 G0 X5 Y0 Z0\nG5 Y10 Z5 J2 K3 Q-1 R2\nM30\n",
        [Curve(3, 1, [(0, 0), (2, 3), (9, 7), (10, 5)])]),
    # ZX: K I first, R P second, in (Z, X); Y stays at 3.
    "cubic_zx": (
        HEAD + "G18 G0 X0 Y3 Z0\nG5 Z10 X5 K3 I0 R-3 P2\nM30\n",
        [Curve(3, 2, [(0, 0), (3, 0), (7, 7), (10, 5)])]),
    "quadratic": (
        HEAD + "G0 X0 Y0\nG5.1 X10 Y10 I10 J0\nG5.1 X20 Y0 I0 J-10\nM30\n",
        [Curve(3, 0, [(0, 0), (10, 0), (10, 10)]),
         Curve(4, 0, [(10, 10), (10, 0), (20, 0)])]),
    # Three blocks: order 3 with weights; order 4 from L4; a first line
    # without a weight (every weight 1).
    "nurbs": (
        HEAD + "G0 X0 Y0\n"
        "G5.2 X10 Y0 P1 L3\nX10 Y10 P2\nX0 Y10 P0.5\nX0 Y20 P1\nG5.3\n"
        "G5.2 X10 Y30 P1 L4\nX20 Y20 P3\nX30 Y30 P1\nX40 Y20 P1\nG5.3\n"
        "G5.2 X50 Y30\nX60 Y10 P1\nX70 Y20 P1\nG5.3\nM30\n",
        [Curve(7, 0, [(0, 0), (10, 0), (10, 10), (0, 10), (0, 20)], [1, 1, 2, 0.5, 1], 3),
         Curve(12, 0, [(0, 20), (10, 30), (20, 20), (30, 30), (40, 20)], [1, 1, 3, 1, 1], 4),
         Curve(16, 0, [(40, 20), (50, 30), (60, 10), (70, 20)], [1, 1, 1, 1], 3)]),
    # Inch words: the millimetre curve of the same words times 25.4.
    "inch": (
        "G20 G90 G17 G94 F20\nG0 X0 Y0\nG5 X1 Y0 I0.2 J0.2 P-0.2 Q0.2\nM30\n",
        [Curve(3, 0, [inch(0, 0), inch(0.2, 0.2), inch(0.8, 0.2), inch(1, 0)])]),
    # Incremental target words, absolute arc centres.
    "incremental": (
        HEAD + "G0 X5 Y5\nG91 G90.1 G5 X10 Y0 I2 J2 P-2 Q2\nG90 G91.1\nM30\n",
        [Curve(3, 0, [(5, 5), (7, 7), (13, 7), (15, 5)])]),
    # Control points on one line: straight moves only.
    "collinear": (
        HEAD + "G0 X0 Y0\nG5 X10 Y0 I2 J0 P-2 Q0\nM30\n",
        [Curve(3, 0, [(0, 0), (2, 0), (8, 0), (10, 0)])]),
    # A closed curve: the end is the start.
    "closed": (
        HEAD + "G0 X0 Y0\nG5 X0 Y0 I10 J10 P-10 Q10\nM30\n",
        [Curve(3, 0, [(0, 0), (10, 10), (-10, 10), (0, 0)])]),
    # A curve that crosses itself with a cusp-like turn.
    "cusp": (
        HEAD + "G0 X0 Y0\nG5 X10 Y0 I10 J5 P-10 Q5\nM30\n",
        [Curve(3, 0, [(0, 0), (10, 5), (0, 5), (10, 0)])]),
}


def write_case(folder, name, program, curves):
    with open(os.path.join(folder, name + ".gcode"), "w", encoding="ascii", newline="\n") as f:
        f.write(program)
    with open(os.path.join(folder, name + ".curves"), "w", encoding="ascii", newline="\n") as f:
        for c in curves:
            samples = c.samples()
            f.write("curve %d %d %d %d %d\n" % (c.line, c.plane, c.order, len(c.points), len(samples) - 1))
            for (x, y), w in zip(c.points, c.weights):
                f.write("%.17g %.17g %.17g\n" % (x, y, w))
            for u, x, y in samples:
                f.write("%.12g %.12g\n" % (x, y))


def self_check():
    """A few values small enough to follow by hand."""
    # Midpoint of (0,0) (2,2) (8,2) (10,0): (0 + 3*2 + 3*8 + 10) / 8, (3*2 + 3*2) / 8.
    x, y = de_casteljau([(0, 0), (2, 2), (8, 2), (10, 0)], 0.5)
    assert abs(x - 5) < 1e-15 and abs(y - 1.5) < 1e-15
    # A NURBS with equal weights and order = count is the Bezier curve.
    pts = [(0, 0), (2, 2), (8, 2), (10, 0)]
    for t in (0.0, 0.3, 0.7, 1.0):
        a = nurbs_point(pts, [1, 1, 1, 1], 4, t)
        b = de_casteljau(pts, t)
        assert abs(a[0] - b[0]) < 1e-12 and abs(a[1] - b[1]) < 1e-12
    # A quadratic with middle weight 1/sqrt(2) over a right angle is a
    # quarter circle.
    q = nurbs_point([(1, 0), (1, 1), (0, 1)], [1, 2 ** -0.5, 1], 3, 0.37)
    assert abs(q[0] ** 2 + q[1] ** 2 - 1) < 1e-12
    assert clamped_knots(5, 3) == [0, 0, 0, 1, 2, 3, 3, 3]


def main():
    self_check()
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "splines")
    os.makedirs(folder, exist_ok=True)
    for name, (program, curves) in sorted(CASES.items()):
        write_case(folder, name, program, curves)
    print("%d cases written to %s" % (len(CASES), folder))


if __name__ == "__main__":
    main()
