#!/usr/bin/env python3
"""Time-optimal traversals of a few small paths, solved as optimisation
problems with SciPy, as the reference times for the interpolator bench's
time-optimal traversal (tests/support/TimeOptimalSolve.h).

The discretised problem: samples s_i along the path, at each the axes'
derivatives q'(s_i), q''(s_i); the state x_i = (ds/dt)^2; over a step the
path acceleration u_i = (x_{i+1} - x_i) / (2 (s_{i+1} - s_i)) is constant and
at sample i every axis keeps |q'_j u_i + q''_j x_i| <= A_j; x_i <= cap_i
(feed, axis speeds); rest at both ends. A corner is a step of length 0
between two samples at the same place; one that turns an axis by more than
half its speed (the right angle here) is passed at rest.
The time is sum 2 ds / (sqrt x_i + sqrt x_{i+1}).

Each path is solved by HiGHS as a linear programme maximising sum x_i (the
largest profile, the fastest where the admissible profiles have a greatest
one), then the time itself (convex in x) is minimised by SLSQP from there
(where no profile is largest, one a little lower at a sample may be a little
faster after it). That the result minimises the time is checked by its
optimality conditions: the time's gradient must be a nonnegative
combination of the active limits' normals, found by nonnegative least
squares. Writes oracle.txt beside this script:
  path <name> <nodes> <fastest time> <time of the largest profile> <optimality residual, relative>
  x <name> <node> <x_i of the largest profile>
Run: python3 topp_oracle.py (needs python3-numpy, python3-scipy).
"""
import math
import os

import numpy as np
from scipy.optimize import linprog, minimize, nnls

SPEED = [100, 100, 50, 100, 100, 100, 100, 100, 40]
ACCEL = [500, 500, 250, 500, 500, 500, 500, 500, 150]
DT = 0.001


class Node:
    def __init__(self, s, d1, d2, feed, jump=False):
        self.s = s
        self.d1 = list(d1) + [0.0] * (9 - len(d1))
        self.d2 = list(d2) + [0.0] * (9 - len(d2))
        self.jump = jump
        cap = feed * feed
        for j in range(9):
            if abs(self.d1[j]) > 1e-9:
                cap = min(cap, SPEED[j] ** 2 / self.d1[j] ** 2)
        self.cap = cap


def corner():
    """Along X for 10 mm, then along Y for 10 mm: 200 steps each, 60 mm/s;
    a right-angle corner is passed at rest."""
    nodes = [Node(i * 0.05, [1, 0, 0], [0, 0, 0], 60) for i in range(201)]
    nodes[-1].jump = True
    nodes[-1].cap = 0.0
    nodes += [Node(10 + i * 0.05, [0, 1, 0], [0, 0, 0], 60) for i in range(201)]
    nodes[201].cap = 0.0
    return nodes


def arc():
    """Half a circle of radius 5 in XY, 300 steps, 100 mm/s."""
    r, n = 5.0, 300
    total = math.pi * r
    nodes = []
    for i in range(n + 1):
        s = total * i / n
        t = s / r
        nodes.append(Node(s, [-math.sin(t), math.cos(t), 0], [-math.cos(t) / r, -math.sin(t) / r, 0], 100))
    return nodes


def helix():
    """One and a half turns of radius 2 rising 10 mm a turn, 300 steps, 100 mm/s."""
    r, rise, n = 2.0, 10.0 / (2 * math.pi), 300
    l = math.sqrt(r * r + rise * rise)
    total = 3 * math.pi * l
    nodes = []
    for i in range(n + 1):
        s = total * i / n
        f = s / l
        nodes.append(Node(s, [-r * math.sin(f) / l, r * math.cos(f) / l, rise / l],
                          [-r * math.cos(f) / l ** 2, -r * math.sin(f) / l ** 2, 0], 100))
    return nodes


def coupled():
    """Half a circle of radius 4 in XZ from Z -4 to Z 4 with U = 0.3 X and
    W = 0.8 Z, 300 steps, 100 mm/s."""
    r, n = 4.0, 300
    total = math.pi * r
    nodes = []
    for i in range(n + 1):
        s = total * i / n
        t = s / r - math.pi / 2
        dx, dz = -math.sin(t), math.cos(t)
        ddx, ddz = -math.cos(t) / r, -math.sin(t) / r
        nodes.append(Node(s, [dx, 0, dz, 0, 0, 0, 0.3 * dx, 0, 0.8 * dz],
                          [ddx, 0, ddz, 0, 0, 0, 0.3 * ddx, 0, 0.8 * ddz], 100))
    return nodes


def linear_rows(nodes):
    """The smooth steps' limits as G x <= h; corners whose jump bounds a
    single speed as caps (both right-angle corners here); None when a
    corner couples the two speeds."""
    n = len(nodes)
    rows, rhs = [], []
    caps = [nd.cap for nd in nodes]
    for i in range(n - 1):
        a, b = nodes[i], nodes[i + 1]
        if a.jump:
            for j in range(9):
                qa, qb = b.d1[j], a.d1[j]
                room = ACCEL[j] * DT
                if qa != 0 and qb != 0:
                    return None
                if qb != 0:
                    caps[i] = min(caps[i], (room / qb) ** 2)
                if qa != 0:
                    caps[i + 1] = min(caps[i + 1], (room / qa) ** 2)
            continue
        ds = b.s - a.s
        for j in range(9):
            if a.d1[j] == 0 and a.d2[j] == 0:
                continue
            row = np.zeros(n)
            # q' (x_{i+1} - x_i) / (2 ds) + q'' x_i
            row[i + 1] += a.d1[j] / (2 * ds)
            row[i] += -a.d1[j] / (2 * ds) + a.d2[j]
            rows.append(row)
            rhs.append(ACCEL[j])
            rows.append(-row)
            rhs.append(ACCEL[j])
    return np.array(rows), np.array(rhs), caps


def time_of(nodes, x):
    t = 0.0
    for i in range(len(nodes) - 1):
        if nodes[i].jump:
            continue
        v = math.sqrt(max(x[i], 0)) + math.sqrt(max(x[i + 1], 0))
        if v > 0:
            t += 2 * (nodes[i + 1].s - nodes[i].s) / v
    return t


def solve_lp(nodes):
    G, h, caps = linear_rows(nodes)
    n = len(nodes)
    bounds = [(0, c) for c in caps]
    bounds[0] = bounds[-1] = (0, 0)
    res = linprog(-np.ones(n), A_ub=G, b_ub=h, bounds=bounds, method="highs")
    assert res.status == 0, res.message
    return res.x


def time_gradient(nodes, x):
    n = len(nodes)
    g = np.zeros(n)
    for i in range(n - 1):
        if nodes[i].jump:
            continue
        a, b = math.sqrt(x[i]), math.sqrt(x[i + 1])
        d = -2 * (nodes[i + 1].s - nodes[i].s) / (a + b) ** 2
        if a > 0:
            g[i] += d / (2 * a)
        if b > 0:
            g[i + 1] += d / (2 * b)
    return g


def optimality_residual(nodes, x):
    """The profile minimises the time (convex in x) where the time's
    gradient is a nonnegative combination of the active limits' normals
    (Karush-Kuhn-Tucker): the multipliers found by nonnegative least
    squares, and how much of the gradient they leave (relative)."""
    G, h, caps = linear_rows(nodes)
    n = len(nodes)
    free = np.arange(1, n - 1)
    g = time_gradient(nodes, x)[free]
    scale_rows = np.maximum(np.abs(h), 1.0)
    active = (G @ x - h) > -1e-7 * scale_rows
    columns = [G[active][:, free].T]
    upper = np.array([x[i] >= caps[i] * (1 - 1e-9) for i in free])
    lower = np.array([x[i] <= 1e-12 for i in free])
    eye = np.eye(len(free))
    if upper.any():
        columns.append(eye[:, upper])
    if lower.any():
        columns.append(-eye[:, lower])
    M = np.hstack(columns)
    _, residual = nnls(M, -g, maxiter=50 * M.shape[1])
    return residual / np.linalg.norm(g)


def solve_time(nodes, lp):
    """The time itself minimised by SLSQP, from the LP's profile: where the
    admissible profiles have no greatest one, a profile a little lower at
    one sample may reach higher at the next."""
    n = len(nodes)
    G, h, caps = linear_rows(nodes)
    scale = max(caps)
    free = slice(1, n - 1)
    Gf = G[:, free] * scale

    def full(y):
        x = np.zeros(n)
        x[free] = y * scale
        return x

    def objective(y):
        x = full(np.maximum(y, 0))
        return time_of(nodes, x), time_gradient(nodes, x)[free] * scale

    constraints = [{"type": "ineq", "fun": lambda y: h - Gf @ y, "jac": lambda y: -Gf}]
    bounds = [(min(1e-12, caps[i]) / scale, caps[i] / scale) for i in range(1, n - 1)]
    res = minimize(objective, lp[free] / scale, jac=True, method="SLSQP", bounds=bounds,
                   constraints=constraints, options={"maxiter": 300, "ftol": 1e-15})
    x = full(res.x)
    assert np.max(G @ x - h) < 1e-6 * max(ACCEL)
    return x if time_of(nodes, x) < time_of(nodes, lp) else lp


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = []
    for name, build in (("corner", corner), ("arc", arc), ("helix", helix), ("coupled", coupled)):
        nodes = build()
        lp = solve_lp(nodes)
        t_lp = time_of(nodes, lp)
        best = solve_time(nodes, lp)
        t_best = time_of(nodes, best)
        residual = optimality_residual(nodes, best)
        print(f"{name}: {len(nodes)} nodes, largest profile {t_lp:.9f} s, fastest {t_best:.9f} s, "
              f"optimality residual {residual:.2e}")
        lines.append(f"path {name} {len(nodes)} {t_best:.12g} {t_lp:.12g} {residual:.3g}")
        n = len(nodes)
        for i in (n // 8, n // 4, n // 2 - 1, n // 2, 3 * n // 4, n - 2):
            lines.append(f"x {name} {i} {lp[i]:.12g}")
    with open(os.path.join(here, "oracle.txt"), "w") as f:
        f.write("# Written by topp_oracle.py: path <name> <nodes> <fastest time> <time of the largest profile> "
                "<optimality residual>; x <name> <node> <x_i of the largest profile>\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
