#!/usr/bin/env python3
"""Checks the golden point streams of motion-run against geometry and timing
worked out here, apart from the program: every printed point lies on the
programmed path (or within the blend tolerance of it), the runs end where the
programs end, no axis goes beyond its speed or acceleration limit, and the
simple runs take the time of their closed-form speed profiles and at most 1.1
times what a time-optimal traversal of the same path takes. On an arc the
centripetal acceleration v^2 / R and the tangential one share each axis's
limit: the ramps on the circle accelerate at least at
sqrt(A^2 - (v^2 / R)^2), what is left at the arc's speed, and at most at
sqrt(A^2 - (u^2 / R)^2) at every speed u on the way, as a time-optimal
traversal does. Usage: check_golden.py FOLDER"""
import json
import math
import sys

CYCLE = 0.001
ACC = 25.0      # default acceleration and deceleration of every axis
RAPID = 40.0    # default axis speed limit (traverse 2400/min = 40/s)


def load(path):
    points, summary = [], None
    with open(path) as f:
        for line in f:
            record = json.loads(line)
            if "summary" in record:
                summary = record["summary"]
            else:
                points.append(record)
    return points, summary


def arc_ramp_acc(speed, radius):
    """The tangential acceleration an axis limit leaves beside the centripetal one."""
    return math.sqrt(ACC * ACC - (speed * speed / radius) ** 2)


def optimal_arc(length, speed, radius, steps=20000):
    """Time of a time-optimal traversal of an arc from and to standstill: the
    ramps accelerate with what the centripetal acceleration leaves at each speed."""
    ramp_time = ramp_length = 0.0
    du = speed / steps
    for k in range(steps):
        u = (k + 0.5) * du
        a = arc_ramp_acc(u, radius)
        ramp_time += du / a
        ramp_length += u * du / a
    return 2 * ramp_time + (length - 2 * ramp_length) / speed


def within_limits(name, summary):
    for i in range(9):
        check(summary["maxAcceleration"][i] <= ACC * 1.01, f"{name}: axis {i} accelerates at {summary['maxAcceleration'][i]}")
        check(summary["maxSpeed"][i] <= RAPID * (1 + 1e-6), f"{name}: axis {i} moves at {summary['maxSpeed'][i]}")


def trapezoid(length, speed, acc=ACC):
    """Time of a move from and to standstill."""
    if speed * speed / acc >= length:
        return 2.0 * math.sqrt(length / acc)
    return length / speed + speed / acc


def distance_to_segment(p, a, b):
    ax, ay = b[0] - a[0], b[1] - a[1]
    t = ((p[0] - a[0]) * ax + (p[1] - a[1]) * ay) / (ax * ax + ay * ay)
    t = max(0.0, min(1.0, t))
    return math.hypot(p[0] - a[0] - t * ax, p[1] - a[1] - t * ay)


def distance_to_path(p, corners):
    return min(distance_to_segment(p, corners[i], corners[i + 1]) for i in range(len(corners) - 1))


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def expect_end(name, summary, end):
    check(summary["state"] == 9, f"{name}: ends in state {summary['state']}")
    for i, value in enumerate(end):
        check(abs(summary["end"][i] - value) < 1e-6, f"{name}: end axis {i} is {summary['end'][i]}, not {value}")


def expect_cycles(name, summary, seconds, slack=3):
    expected = seconds / CYCLE
    check(abs(summary["cycles"] - expected) <= slack,
          f"{name}: {summary['cycles']} cycles, the profile gives {expected:.1f}")


def main(folder):
    for name in ("square_exact", "square_blend", "arc", "helix", "zigzag_backlash1", "zigzag_backlash2"):
        within_limits(name, load(f"{folder}/{name}.jsonl")[1])
    square = [(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]

    points, summary = load(f"{folder}/square_exact.jsonl")
    expect_end("square_exact", summary, [0] * 9)
    expect_cycles("square_exact", summary, 4 * trapezoid(10, 20))
    for p in points:
        check(distance_to_path(p["pos"], square) < 2e-6, f"square_exact: {p['pos'][:2]} off the square")

    points, summary = load(f"{folder}/square_blend.jsonl")
    expect_end("square_blend", summary, [0] * 9)
    check(summary["cycles"] < 4 * trapezoid(10, 20) / CYCLE, "square_blend: not faster than the exact stops")
    for p in points:
        x, y = p["pos"][:2]
        check(-2e-6 <= x <= 10 + 2e-6 and -2e-6 <= y <= 10 + 2e-6, f"square_blend: {x}, {y} outside")
        check(distance_to_path((x, y), square) <= 0.1 + 2e-6, f"square_blend: {x}, {y} beyond the tolerance")

    for name, fall in (("arc", 0.0), ("helix", -5.0)):
        points, summary = load(f"{folder}/{name}.jsonl")
        expect_end(name, summary, [10, 0, fall] + [0] * 6)
        rapid = trapezoid(10, RAPID)
        length = math.hypot(20 * math.pi, fall)
        # The ramps accelerate at least at what is left at the arc's speed
        # and at most at what is left at each speed on the way.
        optimal = rapid + optimal_arc(length, 10, 10)
        constant = rapid + trapezoid(length, 10, arc_ramp_acc(10, 10))
        check(optimal - 3 * CYCLE <= summary["time"] <= constant + 3 * CYCLE,
              f"{name}: {summary['time']} s, between {optimal:.3f} s and {constant:.3f} s expected")
        check(summary["time"] <= 1.1 * optimal, f"{name}: {summary['time']} s against a time-optimal {optimal:.3f} s")
        turned = 0.0
        previous = 0.0
        for p in points:
            x, y, z = p["pos"][:3]
            if p["time"] <= rapid:
                check(abs(y) < 2e-6 and abs(z) < 2e-6, f"{name}: the traverse leaves the X axis at {x}, {y}")
                continue
            check(abs(math.hypot(x, y) - 10) < 2e-6, f"{name}: {x}, {y} off the circle")
            angle = math.atan2(y, x) % (2 * math.pi)
            if angle + 1.0 < previous:
                turned += 2 * math.pi
            previous = angle
            check(abs(z - fall * (turned + angle) / (2 * math.pi)) < 2e-6, f"{name}: {z} off the helix")

    zigzag = [(0, 0), (10, 5), (0, 10), (10, 15), (0, 5), (0, 0)]
    points, summary = load(f"{folder}/zigzag_backlash1.jsonl")
    expect_end("zigzag_backlash1", summary, [0] * 9)
    for p in points:
        check(distance_to_path(p["pos"], zigzag) <= 0.1 + 2e-6, f"zigzag_backlash1: {p['pos'][:2]} off the path")
    points, summary = load(f"{folder}/zigzag_backlash2.jsonl")
    # Both axes last moved negative: the planned positions lie the play below.
    expect_end("zigzag_backlash2", summary, [-0.05, -0.05] + [0] * 7)
    for p in points:
        check(distance_to_path(p["pos"], zigzag) <= 0.1 + 0.05 * math.sqrt(2) + 2e-6,
              f"zigzag_backlash2: {p['pos'][:2]} off the path")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
