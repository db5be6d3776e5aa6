#!/usr/bin/env python3
"""Reference values for TransformationTest.cpp, computed independently of the
C++ code: exact rational arithmetic (fractions) for matrix products, inverses
(Gauss-Jordan, not cofactors) and the least-squares fits (normal equations
solved exactly), and a direct transcription of the warp quadrant rule.
Run: python3 transformation_reference.py"""
from fractions import Fraction as F
import math


def mul(a, b):
    return [sum(a[i * 4 + k] * b[k * 4 + j] for k in range(4)) for i in range(4) for j in range(4)]


def inv(m):
    n = 4
    a = [[F(m[i * 4 + j]) for j in range(n)] + [F(int(i == j)) for j in range(n)] for i in range(n)]
    for c in range(n):
        p = next((r for r in range(c, n) if a[r][c] != 0), None)
        if p is None:
            return None
        a[c], a[p] = a[p], a[c]
        pv = a[c][c]
        a[c] = [v / pv for v in a[c]]
        for r in range(n):
            if r != c and a[r][c] != 0:
                f = a[r][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [a[i][n + j] for i in range(n) for j in range(n)]


def affine(a, b, c, d, e, f):
    return [a, b, 0, c, d, e, 0, f, 0, 0, 1, 0, 0, 0, 0, 1]


def fit(src, dst):
    # Solve G * [a b c] = rx and G * [d e f] = ry exactly (Cramer's rule).
    s = [(F(x), F(y), F(1)) for x, y in src]
    G = [[sum(p[i] * p[j] for p in s) for j in range(3)] for i in range(3)]
    rx = [sum(F(t[0]) * p[i] for p, t in zip(s, dst)) for i in range(3)]
    ry = [sum(F(t[1]) * p[i] for p, t in zip(s, dst)) for i in range(3)]

    def det3(m):
        return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))

    D = det3(G)

    def solve(r):
        out = []
        for k in range(3):
            m = [row[:] for row in G]
            for i in range(3):
                m[i][k] = r[i]
            out.append(det3(m) / D)
        return out

    return solve(rx) + solve(ry)


def warp(points, x, y):
    if len(points) < 3:
        return False, 0.0
    best = [None] * 4  # LL, LR, UL, UR
    dist = [None] * 4
    for p in points:
        if p[0] == x and p[1] == y:
            return True, p[2]
        if p[0] <= x and p[1] <= y:
            q = 0
        elif p[0] >= x and p[1] <= y:
            q = 1
        elif p[0] <= x and p[1] >= y:
            q = 2
        else:
            q = 3
        d = math.hypot(p[0] - x, p[1] - y)
        if best[q] is None or d <= dist[q]:
            best[q], dist[q] = p, d
    empty = [q for q in range(4) if best[q] is None]
    row_mate = {0: 1, 1: 0, 2: 3, 3: 2}
    col_mate = {0: 2, 2: 0, 1: 3, 3: 1}
    if len(empty) == 1:
        q = empty[0]
        r, c = row_mate[q], col_mate[q]
        best[q] = best[r] if dist[r] < dist[c] else best[c]
    elif len(empty) == 2:
        if set(empty) in ({0, 3}, {1, 2}):
            return True, 0.0
        share_row = set(empty) in ({0, 1}, {2, 3})
        for q in empty:
            best[q] = best[col_mate[q]] if share_row else best[row_mate[q]]
    elif len(empty) == 3:
        only = next(b for b in best if b is not None)
        best = [only] * 4

    def lerp(a, b):
        if a[0] == b[0]:
            return (a[2] + b[2]) / 2
        return a[2] + (b[2] - a[2]) * (x - a[0]) / (b[0] - a[0])

    lo, up = lerp(best[0], best[1]), lerp(best[2], best[3])
    yl, yu = (best[0][1] + best[1][1]) / 2, (best[2][1] + best[3][1]) / 2
    if yu == yl:
        return True, (lo + up) / 2
    return True, lo + (up - lo) * (y - yl) / (yu - yl)


def show(name, values):
    print(name, ", ".join(repr(float(v)) for v in values))


if __name__ == "__main__":
    A = [2, -1, 0, 3, 1, 4, -2, 0, 0, 5, 1, -3, 2, 0, 1, 1]
    B = [1, 0, 2, -1, 3, 1, 0, 2, -2, 4, 1, 0, 0, -1, 3, 5]
    show("A*B", mul(A, B))
    print("31*inv(A)", [int(v * 31) for v in inv(A)])
    print("448*inv(B)", [int(v * 448) for v in inv(B)])

    # Undo chain: SetMatrix(0,-1,10, 1,0,0) then scale (2,3,1) then the fit of
    # a 30 degree rotation about (0,0) by 3-4-5 numbers.
    M0 = affine(0, -1, 10, 1, 0, 0)
    M1 = mul([2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], M0)
    S = affine(F(4, 5), F(-3, 5), 7, F(3, 5), F(4, 5), -2)
    M2 = mul(S, M1)
    show("M1", M1)
    show("inv(M1)", inv(M1))
    show("M2", M2)
    show("inv(M2)", inv(M2))

    # Least squares: five points, not an exact affine image.
    src = [(0, 0), (10, 0), (0, 10), (10, 10), (5, 5)]
    dst = [(1, 2), (21, 1), (-2, 32), (18, 31), (9, 16.5)]
    show("fit", fit(src, dst))
    src2 = [(0, 0), (1, 0), (0, 1)]
    dst2 = [(1, 1), (2, 1), (1, 2)]
    show("fit exact", fit(src2, dst2))
    show("fit rotation", fit([(0, 0), (5, 0), (0, 5), (5, 5)], [(7, -2), (11, 1), (4, 2), (8, 5)]))

    pts = [(0, 0, 0), (10, 0, 1), (0, 10, 2)]
    grid = [(0, 0, 0.0), (10, 0, 1.0), (0, 10, 2.0), (10, 10, 4.0), (4, 6, 10.0)]
    for name, ps, queries in [
        ("three", pts, [(0, 0), (5, 5), (2, 3), (-1, -1), (20, 5)]),
        ("grid", grid, [(5, 5), (2.5, 7.5), (7, 1), (4, 6), (12, 3), (-3, 12), (10, 5)]),
        ("line", [(0, 0, 1.0), (10, 0, 3.0), (20, 0, 5.0)], [(5, 5), (15, -2)]),
        ("diagonal", [(0, 0, 1.0), (10, 10, 3.0), (-1, -1, 7.0)], [(5, 5)]),
        ("tie", [(2, 3, 1), (3, 2, 7), (8, 2, 0), (2, 8, 0), (8, 8, 0)], [(5, 5)]),
        ("row", [(0, 1, 1), (1, 0, 3), (4, 4, 0)], [(1, 0.5)]),
        ("plane", [(0, 0, 0), (100, 0, 10), (0, 100, 20), (100, 100, 30)], [(6, 10), (50, 0)]),
    ]:
        for qx, qy in queries:
            ok, v = warp(ps, qx, qy)
            print(name, qx, qy, ok, repr(float(v)))
