#!/usr/bin/python3
"""Checks the isolation layer of small.gcode against small.gbr with shapely
as the outside reference: how far every cut lies from the board's copper.

Run by hand on a Debian machine with python3-shapely installed (the tests do
not need it), after the program was written again:

    /usr/bin/python3 check_small_isolation.py [small.gcode]

The copper is small.gbr's objects drawn exactly (circles and the arc with
1024 segments a quarter turn): two 1.5 mm square pads joined by a 0.4 mm
track with a half-circle arc, a 2 mm round pad with a 0.8 mm hole, a 1.5 by
1 mm rectangle with corners rounded by 0.25 mm (the RoundRect macro), and a
14 by 4 mm region with a clear 2 mm square inside. The cut of a 0.2 mm tool
must keep its radius from the copper at every vertex and along every move
(the union's cleaning may take a tenth of a micrometre), and reach at most
a micrometre beyond it at the vertices. Prints the figures and exits 1 when
a bound is broken.
"""
import math
import sys

from shapely.geometry import LineString, Point, box
from shapely.ops import unary_union

RADIUS = 0.1
REACH = 0.001
CLEAN = 0.0001
RESOLUTION = 1024


def copper():
    pads = [box(1.25, 1.25, 2.75, 2.75), box(11.25, 1.25, 12.75, 2.75)]
    arc = [(9.5 + 2.5 * math.cos(math.pi + math.pi * k / 8192), 2 + 2.5 * math.sin(math.pi + math.pi * k / 8192))
           for k in range(8193)]
    track = LineString([(2, 2), (7, 2)] + arc[1:]).buffer(0.2, resolution=RESOLUTION)
    ring = Point(7, 8).buffer(1.0, resolution=RESOLUTION).difference(Point(7, 8).buffer(0.4, resolution=RESOLUTION))
    macro = box(12 - 0.75, 8 - 0.5, 12 + 0.75, 8 + 0.5).buffer(0.25, resolution=RESOLUTION)
    region = box(0, 11, 14, 15).difference(box(6, 12, 8, 14))
    return unary_union(pads + [track, ring, macro, region])


def isolation_paths(path):
    """The cutting moves of the layer "Isolation" as lists of points."""
    paths, current = [], []
    x = y = None
    inside = False
    for line in open(path):
        line = line.strip()
        if line.startswith(";  Layer:"):
            inside = line == ";  Layer: Isolation"
            continue
        if not inside or line.startswith(";"):
            continue
        words = line.split()
        if not words or words[0] not in ("G00", "G01"):
            continue
        for w in words[1:]:
            if w[0] == "X":
                x = float(w[1:])
            elif w[0] == "Y":
                y = float(w[1:])
        if words[0] == "G00":
            if len(current) > 1:
                paths.append(current)
            current = [(x, y)]
        elif any(w[0] in "XY" for w in words[1:]):
            current.append((x, y))
    if len(current) > 1:
        paths.append(current)
    return paths


def main():
    gcode = sys.argv[1] if len(sys.argv) > 1 else "small.gcode"
    shape = copper()
    paths = isolation_paths(gcode)
    vertex = [shape.distance(Point(p)) for path in paths for p in path]
    along = []
    for path in paths:
        for (ax, ay), (bx, by) in zip(path, path[1:]):
            along += [shape.distance(Point(ax + (bx - ax) * t / 8, ay + (by - ay) * t / 8)) for t in range(1, 8)]
    print("paths %d, vertices %d" % (len(paths), len(vertex)))
    print("vertices: nearest %.7f, farthest %.7f mm from the copper" % (min(vertex), max(vertex)))
    print("along the moves: nearest %.7f mm" % min(along))
    ok = min(vertex) >= RADIUS - CLEAN - 1e-6 and min(along) >= RADIUS - CLEAN - 1e-6 and max(vertex) <= RADIUS + REACH + 1e-6
    print("within the bounds" if ok else "OUT OF BOUNDS")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
