#!/usr/bin/python3
"""Reference data of the transformation dialog tests, made once with numpy.

    /usr/bin/python3 tests/data/dialogs/transform/make_fixtures.py

writes matrices.txt (4x4 matrices row by row, "name v0 .. v15") and fits.txt
(point-pair sets with noise and numpy.linalg.lstsq's planar affine fit of
each). Numbers are written with repr, so the C++ tests read exactly the
doubles written here. The C++ tests never run this script.
"""
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def rotation(degrees):
    r = np.deg2rad(degrees)
    m = np.identity(4)
    m[0, 0], m[0, 1] = np.cos(r), -np.sin(r)
    m[1, 0], m[1, 1] = np.sin(r), np.cos(r)
    return m


def translation(x, y, z):
    m = np.identity(4)
    m[0:3, 3] = (x, y, z)
    return m


def write_matrices():
    identity = np.identity(4)
    r30 = rotation(30.0)
    matrices = {
        "mirror_xy": np.diag([-1.0, -1.0, 1.0, 1.0]) @ identity,
        "rotate_180": rotation(180.0) @ identity,
        "rotate_90": rotation(90.0) @ identity,
        "rotate_30_three_times": r30 @ (r30 @ (r30 @ identity)),
        "scale_2_then_half": np.diag([0.5, 0.5, 0.5, 1.0]) @ (np.diag([2.0, 2.0, 2.0, 1.0]) @ identity),
        "shift_one_inch_x": translation(25.4, 0.0, 0.0) @ identity,
        # A rotation by 90 degrees, then a shift of (10, -5, 0), then a
        # mirror in Y: steps compose on the left.
        "rotate_90_shift_mirror_y": np.diag([1.0, -1.0, 1.0, 1.0]) @ (translation(10.0, -5.0, 0.0) @ rotation(90.0)),
    }
    with open(os.path.join(HERE, "matrices.txt"), "w") as out:
        out.write("# name and the 16 elements row by row; made by make_fixtures.py with numpy\n")
        for name, m in matrices.items():
            out.write(name + " " + " ".join(repr(float(v)) for v in m.reshape(16)) + "\n")


def write_fits():
    rng = np.random.default_rng(20260101)
    sizes = [3, 4, 5, 6, 8, 10, 16, 25, 40, 64, 100, 128, 150, 199, 200]
    with open(os.path.join(HERE, "fits.txt"), "w") as out:
        out.write("# fit N, then N lines sourceX sourceY destinationX destinationY (millimetres),\n")
        out.write("# then coef a b c d e f of numpy.linalg.lstsq for x' = a.x + b.y + c, y' = d.x + e.y + f;\n")
        out.write("# made by make_fixtures.py with numpy\n")
        for n in sizes:
            angle = rng.uniform(-np.pi, np.pi)
            scale = rng.uniform(0.5, 2.0, size=2)
            shear = rng.uniform(-0.2, 0.2)
            shift = rng.uniform(-100.0, 100.0, size=2)
            linear = np.array([[np.cos(angle), -np.sin(angle)], [np.sin(angle), np.cos(angle)]]) @ \
                np.array([[scale[0], shear], [0.0, scale[1]]])
            source = rng.uniform(-200.0, 200.0, size=(n, 2))
            destination = source @ linear.T + shift + rng.normal(0.0, 0.05, size=(n, 2))
            design = np.column_stack([source, np.ones(n)])
            coef_x = np.linalg.lstsq(design, destination[:, 0], rcond=None)[0]
            coef_y = np.linalg.lstsq(design, destination[:, 1], rcond=None)[0]
            out.write("fit %d\n" % n)
            for (sx, sy), (dx, dy) in zip(source, destination):
                out.write(" ".join(repr(float(v)) for v in (sx, sy, dx, dy)) + "\n")
            out.write("coef " + " ".join(repr(float(v)) for v in list(coef_x) + list(coef_y)) + "\n")


if __name__ == "__main__":
    write_matrices()
    write_fits()
