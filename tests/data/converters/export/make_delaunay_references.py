#!/usr/bin/python3
"""Point sets and their Delaunay triangulation by scipy.spatial.Delaunay (Qhull).

Writes delaunay/<name>.points (one point "x y z" per line, float32 values
that read back exactly) and delaunay/<name>.scipy (one triangle per line, the
indices of its corners in the point list). The unit test
DelaunayTriangulation.MatchesScipyExceptForCocircularTies triangulates the
same points and compares. Needs python3-scipy (Debian); run once:
    /usr/bin/python3 tests/data/converters/export/make_delaunay_references.py
"""
import math
import os

import numpy as np
from scipy.spatial import Delaunay

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "delaunay")


def f32(values):
    return np.asarray(values, dtype=np.float32)


def random_set():
    rng = np.random.default_rng(3)
    return f32(rng.uniform(-40, 60, size=(600, 3)))


def float_grid():
    # a raster of 0.1 mm steps: every cell's corners lie on one circle
    pts = [(np.float32(i) * np.float32(0.1) + np.float32(12.5),
            np.float32(j) * np.float32(0.1) - np.float32(3),
            np.float32((i * j) % 5) * np.float32(-0.1)) for j in range(20) for i in range(30)]
    return f32(pts)


def arcs_and_centre():
    # chord ends of arcs of a few radii around a centre, as a pocket makes
    pts = [(0.0, 0.0, -1.0)]
    for radius in (2.0, 5.0, 9.5):
        steps = int(math.ceil(2 * math.pi * radius / 0.7))
        for k in range(steps):
            a = 2 * math.pi * k / steps
            pts.append((radius * math.cos(a), radius * math.sin(a), -radius / 10))
    return f32(pts)


def raster_rows():
    # rows of points at fixed heights with random x: long collinear runs
    rng = np.random.default_rng(5)
    pts = []
    for row in range(15):
        for x in np.unique(rng.uniform(0, 80, size=40).astype(np.float32)):
            pts.append((x, np.float32(row) * np.float32(0.5), -np.float32(row % 3)))
    return f32(pts)


SETS = {
    "random": random_set,
    "float_grid": float_grid,
    "arcs": arcs_and_centre,
    "raster": raster_rows,
}


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, make in SETS.items():
        pts = make()
        # distinct XY only, so that both sides triangulate the same set
        _, first = np.unique(pts[:, :2], axis=0, return_index=True)
        pts = pts[np.sort(first)]
        tri = Delaunay(pts[:, :2].astype(np.float64))
        with open(os.path.join(HERE, name + ".points"), "w") as out:
            for p in pts:
                out.write("%.9g %.9g %.9g\n" % (p[0], p[1], p[2]))
        with open(os.path.join(HERE, name + ".scipy"), "w") as out:
            for s in tri.simplices:
                out.write("%d %d %d\n" % tuple(s))
        print(name, len(pts), "points", len(tri.simplices), "triangles")


if __name__ == "__main__":
    main()
