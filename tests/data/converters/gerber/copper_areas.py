#!/usr/bin/python3
"""Area and outline length of the copper of Gerber boards, with shapely.

Run once, by hand, on a Debian machine with python3-shapely installed (the
tests do not need it):

    /usr/bin/python3 copper_areas.py BOARD.gbr ... > copper_areas.txt

Each line of the output is "<file name> <area mm2> <outline length mm>".
The boards of copper_areas.txt are small.gbr, test_pads_inside_pads.gbr,
pic_programmer.gbr, custom_pads_test.gbr and generated_board.gbr, the last
the text of gerberbench::RealSizedBoard(60) (bench/GerberBenchBoard.h).
The copper is built here on its own, without the importer: a small reader
of the RS-274X the boards use (FS, MO, AM with the primitives 1, 4, 5, 20,
21 and $n expressions, AD C/R/O/P and macros, D01/D02/D03, G01/G02/G03 with
G74/G75, G36/G37, LPD/LPC), every object made exactly (circles and arcs with
256 segments a turn, pens swept along segments), dark objects united and
clear ones cut away in file order by shapely.
"""
import math
import re
import sys

from shapely.affinity import rotate, translate
from shapely.geometry import LineString, MultiPoint, Point, Polygon
from shapely.ops import unary_union

SEGMENTS = 64  # shapely's segments per quarter circle


def disc(x, y, d):
    return Point(x, y).buffer(d / 2, resolution=SEGMENTS)


def evaluate(text, params):
    text = text.replace("x", "*").replace("X", "*")
    text = re.sub(r"\$(\d+)", lambda m: "p[%d]" % int(m.group(1)), text)
    p = [0.0] + params + [0.0] * 100
    return float(eval(text, {"__builtins__": {}}, {"p": p}))


def macro_shape(body, params, scale):
    """The macro's primitives combined in order (exposure 1 adds, 0 cuts)."""
    shape = Polygon()
    params = list(params)
    for statement in body:
        statement = statement.strip()
        if not statement or statement.startswith("0"):
            continue
        if statement.startswith("$"):
            left, right = statement.split("=")
            n = int(left[1:])
            while len(params) < n:
                params.append(0.0)
            params[n - 1] = evaluate(right, params)
            continue
        v = [evaluate(piece, params) for piece in statement.split(",")]
        code = int(v[0])
        if code == 1:
            prim = disc(v[3] * scale, v[4] * scale, v[2] * scale)
            if len(v) > 5:
                prim = rotate(prim, v[5], origin=(0, 0))
        elif code == 4:
            n = int(v[2])
            pts = [(v[3 + 2 * i] * scale, v[4 + 2 * i] * scale) for i in range(n + 1)]
            prim = rotate(Polygon(pts).buffer(0), v[3 + 2 * (n + 1)], origin=(0, 0))
        elif code == 5:
            n = int(v[2])
            cx, cy, d = v[3] * scale, v[4] * scale, v[5] * scale
            pts = [(cx + d / 2 * math.cos(2 * math.pi * j / n), cy + d / 2 * math.sin(2 * math.pi * j / n))
                   for j in range(n)]
            prim = rotate(Polygon(pts), v[6], origin=(0, 0))
        elif code in (2, 20):
            line = LineString([(v[3] * scale, v[4] * scale), (v[5] * scale, v[6] * scale)])
            prim = rotate(line.buffer(v[2] * scale / 2, cap_style=2), v[7], origin=(0, 0))
        elif code == 21:
            w, h, cx, cy = v[2] * scale, v[3] * scale, v[4] * scale, v[5] * scale
            prim = rotate(Polygon([(cx - w / 2, cy - h / 2), (cx + w / 2, cy - h / 2), (cx + w / 2, cy + h / 2),
                                   (cx - w / 2, cy + h / 2)]), v[6], origin=(0, 0))
        else:
            raise SystemExit("macro primitive %d not handled" % code)
        shape = shape.union(prim) if int(v[1]) != 0 else shape.difference(prim)
    return shape


class Aperture:
    def __init__(self, kind, values, scale, macro=None):
        self.kind, self.macro = kind, macro
        self.values = [x * scale for x in values] if kind != "P" else values
        self.scale = scale

    def hole(self):
        v = self.values
        first = {"C": 1, "R": 2, "O": 2, "P": 3}.get(self.kind)
        if first is None or len(v) <= first:
            return None
        if self.kind == "P":
            v = [x * self.scale for x in v]
        if len(v) > first + 1:
            w, h = v[first], v[first + 1]
            return Polygon([(-w / 2, -h / 2), (-w / 2, h / 2), (w / 2, h / 2), (w / 2, -h / 2)])
        return disc(0, 0, v[first])

    def flash(self, x, y):
        v = self.values
        if self.kind == "C":
            shape = disc(0, 0, v[0])
        elif self.kind == "R":
            w = v[0]
            h = v[1] if len(v) > 1 else w
            shape = Polygon([(-w / 2, -h / 2), (-w / 2, h / 2), (w / 2, h / 2), (w / 2, -h / 2)])
        elif self.kind == "O":
            w, h = v[0], v[1]
            r = min(w, h) / 2
            if w >= h:
                shape = LineString([(-w / 2 + r, 0), (w / 2 - r, 0)]).buffer(r, resolution=SEGMENTS)
            else:
                shape = LineString([(0, -h / 2 + r), (0, h / 2 - r)]).buffer(r, resolution=SEGMENTS)
        elif self.kind == "P":
            d, n = v[0] * self.scale, int(v[1])
            rot = v[2] if len(v) > 2 else 0.0
            shape = Polygon([(d / 2 * math.cos(math.radians(360.0 * i / n + rot)),
                              d / 2 * math.sin(math.radians(360.0 * i / n + rot))) for i in range(n)])
        else:
            shape = self.macro
        hole = self.hole()
        if hole is not None:
            if self.kind == "P":
                hole = rotate(hole, self.values[2] if len(self.values) > 2 else 0.0, origin=(0, 0))
            shape = shape.difference(hole)
        return translate(shape, x, y)

    def stroke(self, points):
        if len(points) < 2:
            return Polygon()
        if self.kind == "R":
            w = self.values[0]
            h = self.values[1] if len(self.values) > 1 else w
            pieces = []
            for (ax, ay), (bx, by) in zip(points, points[1:]):
                corners = [(px + sx * w / 2, py + sy * h / 2) for px, py in ((ax, ay), (bx, by))
                           for sx in (-1, 1) for sy in (-1, 1)]
                pieces.append(MultiPoint(corners).convex_hull)
            return unary_union(pieces)
        d = self.values[0]
        return LineString(points).buffer(d / 2, resolution=SEGMENTS)


def read_board(path):
    text = open(path, "rb").read().decode("latin-1")
    words = []
    for m in re.finditer(r"%([^%]*)%|([^%*]*)\*", text, re.S):
        if m.group(1) is not None:
            body = m.group(1).replace("\r", "").replace("\n", "")
            if body.startswith("AM"):
                words.append(("AM", body))
            else:
                words += [("P", w) for w in body.split("*") if w]
        elif m.group(2).strip():
            words.append(("W", m.group(2).strip()))
    decimals, scale, macros, apertures = 6, 1.0, {}, {}
    dark, current, mode, quadrant, region = True, None, 1, 75, False
    x = y = 0.0
    ops = []          # (dark, geometry)
    path = None       # points of the track or region being drawn

    def end_path():
        nonlocal path
        if path is not None and len(path) > 1:
            geometry = Polygon(path).buffer(0) if region else current.stroke(path)
            ops.append((dark, geometry))
        path = None

    def number(word, letter):
        m = re.search(letter + r"([+-]?\d+)", word)
        return None if m is None else int(m.group(1)) / 10 ** decimals * scale

    for kind, word in words:
        if kind == "AM":
            name, *body = word[2:].split("*")
            macros[name] = body
            continue
        if kind == "P":
            if word.startswith("FS"):
                decimals = int(re.search(r"X(\d)(\d)", word).group(2))
            elif word.startswith("MO"):
                scale = 25.4 if word.startswith("MOIN") else 1.0
            elif word.startswith("LP"):
                end_path()
                dark = word.startswith("LPD")
            elif word.startswith("AD"):
                m = re.match(r"ADD(\d+)([^,]+),?(.*)", word)
                code, name, rest = int(m.group(1)), m.group(2), m.group(3)
                values = [float(v) for v in rest.split("X") if v] if rest else []
                if name in ("C", "R", "O", "P"):
                    apertures[code] = Aperture(name, values, scale)
                else:
                    apertures[code] = Aperture("M", [], 1.0, macro_shape(macros[name], values, scale))
            continue
        if word.startswith("G04"):
            continue
        m = re.match(r"G0?(\d+)(.*)", word)
        if m:
            g, word = int(m.group(1)), m.group(2)
            if g in (1, 2, 3):
                mode = g
            elif g in (74, 75):
                quadrant = g
            elif g == 36:
                end_path()
                region = True
            elif g == 37:
                end_path()
                region = False
            if not word:
                continue
        if word.startswith("M"):
            continue
        d = re.search(r"D(\d+)", word)
        d = int(d.group(1)) if d else 1
        if d >= 10:
            end_path()
            current = apertures[d]
            continue
        nx, ny = number(word, "X"), number(word, "Y")
        nx = x if nx is None else nx
        ny = y if ny is None else ny
        if d == 1:
            if path is None:
                path = [(x, y)]
            if mode == 1:
                path.append((nx, ny))
            else:
                i, j = number(word, "I") or 0.0, number(word, "J") or 0.0
                if quadrant != 75:
                    raise SystemExit("single-quadrant arcs are not handled here")
                cx, cy = x + i, y + j
                r = math.hypot(i, j)
                a0, a1 = math.atan2(y - cy, x - cx), math.atan2(ny - cy, nx - cx)
                if mode == 2:
                    while a1 >= a0:
                        a1 -= 2 * math.pi
                else:
                    while a1 <= a0:
                        a1 += 2 * math.pi
                steps = max(2, int(abs(a1 - a0) / (2 * math.pi) * 256) + 1)
                path += [(cx + r * math.cos(a0 + (a1 - a0) * k / steps), cy + r * math.sin(a0 + (a1 - a0) * k / steps))
                         for k in range(1, steps)]
                path.append((nx, ny))
        elif d == 2:
            end_path()
        elif d == 3:
            end_path()
            ops.append((dark, current.flash(nx, ny)))
        x, y = nx, ny
    end_path()
    # Runs of one polarity at a time: a clear run cuts the copper drawn so far.
    copper, run, run_dark = Polygon(), [], True
    for op_dark, geometry in ops + [(None, None)]:
        if op_dark != run_dark and run:
            united = unary_union(run)
            copper = copper.union(united) if run_dark else copper.difference(united)
            run = []
        if op_dark is None:
            break
        run_dark = op_dark
        run.append(geometry)
    return copper


def main():
    for path in sys.argv[1:]:
        copper = read_board(path)
        print("%s %.6f %.6f" % (path.split("/")[-1], copper.area, copper.length))


if __name__ == "__main__":
    main()
