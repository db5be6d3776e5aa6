#!/usr/bin/python3
"""Pairs of copper objects at gaps just above and below a 0.2 mm tool's
diameter, with shapely as the reference of how far apart they are and
whether the tool passes between them.

Run once, by hand, on a Debian machine with python3-shapely installed (the
tests do not need it):

    /usr/bin/python3 make_isolation_gaps.py > isolation_gaps.txt

Each case is a small Gerber text (millimetres, format 4.6); each line of the
output is "<name> <gap mm> <passes 0|1> <gerber text, words separated by
blanks>". The gap is shapely's distance between the two objects, each made
exactly (circles with 256 segments a turn, arcs with 8192, pens swept along their
paths); passes is 1 when the copper grown by the tool's radius (0.1 mm,
round joins) stays two apart areas, so that an isolation path runs between
them. The cases: parallel tracks at several angles, concentric arc tracks
both ways round, round, oval and rectangular pads end to end and corner to
corner, a track end facing the side of another track.
"""
import math

from shapely.affinity import rotate
from shapely.geometry import LineString, Point, Polygon, box
from shapely.ops import unary_union

TOOL = 0.2
SEGMENTS = 64  # per quarter circle
WIDTH = 0.25  # track width


def n(v):
    return str(int(round(v * 1000000)))


def track_shape(points, width):
    return LineString(points).buffer(width / 2, resolution=SEGMENTS)


class Case:
    def __init__(self, name, gap_wanted):
        self.name = name
        self.gap_wanted = gap_wanted
        self.words = ["%FSLAX46Y46*%", "%MOMM*%"]
        self.shapes = []

    def aperture(self, code, text):
        self.words.append("%%ADD%d%s*%%" % (code, text))

    def track(self, code, points, width):
        self.words.append("D%d*" % code)
        self.words.append("G01*")
        self.words.append("X%sY%sD02*" % (n(points[0][0]), n(points[0][1])))
        for x, y in points[1:]:
            self.words.append("X%sY%sD01*" % (n(x), n(y)))
        self.shapes.append(track_shape(points, width))

    def arc(self, code, cx, cy, r, a0, a1, width, clockwise):
        """An arc track from angle a0 to a1 (degrees) about (cx, cy)."""
        sx, sy = cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0))
        ex, ey = cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1))
        self.words.append("D%d*" % code)
        self.words.append("G75*")
        self.words.append("X%sY%sD02*" % (n(sx), n(sy)))
        self.words.append("G0%d*" % (2 if clockwise else 3))
        self.words.append("X%sY%sI%sJ%sD01*" % (n(ex), n(ey), n(cx - sx), n(cy - sy)))
        self.words.append("G01*")
        lo, hi = (a1, a0) if clockwise else (a0, a1)
        if hi < lo:
            hi += 360
        steps = max(2, int((hi - lo) * 8192 / 360))
        pts = [(cx + r * math.cos(math.radians(lo + (hi - lo) * k / steps)),
                cy + r * math.sin(math.radians(lo + (hi - lo) * k / steps))) for k in range(steps + 1)]
        self.shapes.append(track_shape(pts, width))

    def flash(self, code, x, y, shape):
        self.words.append("D%d*" % code)
        self.words.append("X%sY%sD03*" % (n(x), n(y)))
        self.shapes.append(shape)

    def line(self):
        self.words.append("M02*")
        a, b = self.shapes
        gap = a.distance(b)
        grown = unary_union([s.buffer(TOOL / 2, resolution=SEGMENTS) for s in self.shapes])
        passes = 1 if grown.geom_type == "MultiPolygon" and len(grown.geoms) == 2 else 0
        assert abs(gap - self.gap_wanted) < 2e-6, (self.name, gap, self.gap_wanted)
        return "%s %.6f %d %s" % (self.name, gap, passes, " ".join(self.words))


def parallel_tracks(angle, gap):
    c = Case("parallel_%03d_%.4f" % (angle, gap), gap)
    c.aperture(10, "C,%.3f" % WIDTH)
    pitch = WIDTH + gap
    t = math.radians(angle)
    ux, uy = math.cos(t), math.sin(t)
    for k in range(2):
        ox, oy = -uy * pitch * k + 5, ux * pitch * k + 5
        c.track(10, [(ox, oy), (ox + 10 * ux, oy + 10 * uy)], WIDTH)
    return c


def bent_tracks(gap):
    """Two tracks side by side with a 45 degree bend, as routers draw them."""
    c = Case("bent_%.4f" % gap, gap)
    c.aperture(10, "C,%.3f" % WIDTH)
    pitch = WIDTH + gap
    # The outer track's bend lies on the inner one's bisector, so that both
    # keep the pitch along their straight parts and around the bend.
    d = pitch * math.tan(math.radians(22.5))
    c.track(10, [(0, 0), (5, 0), (10, 5)], WIDTH)
    c.track(10, [(0, pitch), (5 - d, pitch), (10 - pitch / math.sqrt(2), 5 + pitch / math.sqrt(2))], WIDTH)
    return c


def arc_tracks(gap, clockwise):
    c = Case("arcs_%s_%.4f" % ("cw" if clockwise else "ccw", gap), gap)
    c.aperture(10, "C,%.3f" % WIDTH)
    r = 2.0
    for k in range(2):
        radius = r + k * (WIDTH + gap)
        if clockwise:
            c.arc(10, 5, 5, radius, 120, 10, WIDTH, True)
        else:
            c.arc(10, 5, 5, radius, 10, 120, WIDTH, False)
    return c


def round_pads(gap):
    c = Case("round_pads_%.4f" % gap, gap)
    c.aperture(10, "C,1.0")
    for k in range(2):
        x = 3 + k * (1.0 + gap)
        c.flash(10, x, 3, Point(x, 3).buffer(0.5, resolution=SEGMENTS))
    return c


def oval_ends(gap):
    c = Case("oval_ends_%.4f" % gap, gap)
    c.aperture(10, "O,1.0X2.0")
    for k in range(2):
        y = 3 + k * (2.0 + gap)
        shape = LineString([(3, y - 0.5), (3, y + 0.5)]).buffer(0.5, resolution=SEGMENTS)
        c.flash(10, 3, y, shape)
    return c


def rectangle_corners(gap):
    c = Case("rect_corners_%.4f" % gap, gap)
    c.aperture(10, "R,1.0X1.0")
    step = 1.0 + gap / math.sqrt(2)
    for k in range(2):
        x = y = 3 + k * step
        c.flash(10, x, y, box(x - 0.5, y - 0.5, x + 0.5, y + 0.5))
    return c


def rotated_rectangles(gap):
    """Two rotated rectangle pads (outline macros) side by side."""
    c = Case("rotated_rects_%.4f" % gap, gap)
    c.words.append("%AMROT*4,1,4,-0.3,-0.7,0.3,-0.7,0.3,0.7,-0.3,0.7,-0.3,-0.7,30*%")
    c.aperture(10, "ROT")
    t = math.radians(30)
    step = 0.6 + gap
    for k in range(2):
        x, y = 3 + k * step * math.cos(t), 3 + k * step * math.sin(t)
        shape = rotate(box(-0.3, -0.7, 0.3, 0.7), 30, origin=(0, 0))
        from shapely.affinity import translate
        c.flash(10, x, y, translate(shape, x, y))
    return c


def track_end_at_side(gap):
    c = Case("end_at_side_%.4f" % gap, gap)
    c.aperture(10, "C,%.3f" % WIDTH)
    c.track(10, [(0, 0), (10, 0)], WIDTH)
    c.track(10, [(5, WIDTH + gap), (5, 5)], WIDTH)
    return c


def main():
    cases = []
    for gap in (0.203, 0.2005, 0.1995, 0.19):
        for angle in (0, 7, 10, 30, 45, 60, 90, 137, 173):
            cases.append(parallel_tracks(angle, gap))
        cases.append(bent_tracks(gap))
        cases.append(arc_tracks(gap, False))
        cases.append(arc_tracks(gap, True))
        cases.append(round_pads(gap))
        cases.append(oval_ends(gap))
        cases.append(rectangle_corners(gap))
        cases.append(rotated_rectangles(gap))
        cases.append(track_end_at_side(gap))
    for c in cases:
        print(c.line())


if __name__ == "__main__":
    main()
