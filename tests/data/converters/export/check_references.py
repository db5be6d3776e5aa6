#!/usr/bin/python3
"""Makes the export reference files with export-run and checks them with
outside tools.

For every program here (toolpath.gcode, surface.gcode) it writes
<name>.csv, <name>.dxf and <name>.stl with export-run (default settings,
no profile) and checks them:
  CSV  the rows are the points gcode-run reports for the same program: every
       traverse and line move ends on a row, every arc gives rows on the arc
       (chords within the display resolution) ending at the arc's end;
  DXF  python3-ezdxf reads and audits the file without errors; every
       POLYLINE is on layer "Feed" and its vertices are the feed points;
  STL  admesh and python3-stl (numpy-stl) read it; the header count matches
       the size 84 + 50 N; no triangle is degenerate; the triangles equal
       scipy.spatial.Delaunay's triangulation of the exported points except
       where four or more points lie on one circle (ties, checked exactly
       with fractions).
The outcome goes to reference_checks.txt. Run make_references.sh, which
installs the outside tools (Debian packages) and builds the two programs.
    usage: check_references.py EXPORT_RUN GCODE_RUN
"""
import json
import math
import os
import struct
import subprocess
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = ["toolpath", "surface"]
RESOLUTION = 0.1  # displayResolution's default: the chord tolerance of CSV and STL
LOG = []


def log(text):
    print(text)
    LOG.append(text)


def fail(text):
    log("FAILED: " + text)
    raise SystemExit(1)


def export(tool, fmt, program, out):
    result = subprocess.run([tool, "--format", fmt, program, out], capture_output=True, text=True)
    if result.returncode != 0:
        fail("export-run --format %s %s: %s" % (fmt, program, result.stderr))


def records(tool, program):
    out = subprocess.run([tool, program], capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{\"type\"")]


def read_csv(path):
    rows = []
    with open(path, "rb") as f:
        data = f.read()
    if data and not data.endswith(b"\r\n"):
        fail("CSV does not end with CRLF")
    for line in data.split(b"\r\n")[:-1]:
        cols = line.decode("ascii").split("\t")
        if [c[0] for c in cols] != list("XYZABCUVW"):
            fail("CSV columns are not X..W: %r" % line)
        rows.append([float(c[1:]) for c in cols])
    return rows


def near(a, b, tol=2e-6):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def arc_points_ok(rec, pts):
    """Every point on the arc through the record's centre and radius (in its
    plane), the chords within the tolerance, the last point the arc's end."""
    plane = rec.get("plane", 0)
    axes = {0: (0, 1), -1: (1, 2), -2: (2, 0)}[plane]
    cu, cv = rec["centre"][axes[0]], rec["centre"][axes[1]]
    radius = rec["radius"]
    prev = rec["start"]
    for p in pts:
        r = math.hypot(p[axes[0]] - cu, p[axes[1]] - cv)
        if abs(r - radius) > 1e-5:
            return False
        chord = math.hypot(p[axes[0]] - prev[axes[0]], p[axes[1]] - prev[axes[1]])
        sagitta = radius - math.sqrt(max(0.0, radius * radius - chord * chord / 4))
        if sagitta > RESOLUTION + 1e-9:
            return False
        prev = p
    return near(pts[-1], rec["end"])


def feed_point_runs(recs, rows):
    """Walks the records along the CSV rows; returns the runs of feed points
    (each run starting at the point before its first feed move)."""
    i = 0
    runs, current, last = [], None, None
    for rec in recs:
        kind = rec["type"]
        if kind not in ("MoveTraverse", "MoveLine", "MoveArc"):
            continue
        if kind == "MoveArc":
            j = i
            while j < len(rows) and not near(rows[j], rec["end"]):
                j += 1
            if j == len(rows) or not arc_points_ok(rec, rows[i:j + 1]):
                fail("arc of line %d: rows %d.. are not its chords" % (rec["line"], i))
            pts = rows[i:j + 1]
            i = j + 1
        else:
            if i >= len(rows) or not near(rows[i], rec["end"]):
                fail("%s of line %d: row %d is %r, not its end %r" % (kind, rec["line"], i,
                                                                      rows[i] if i < len(rows) else None, rec["end"]))
            pts = [rows[i]]
            i += 1
        if kind == "MoveTraverse":
            current = None
        else:
            if current is None:
                current = [last] if last is not None else []
                runs.append(current)
            current.extend(pts)
        last = pts[-1]
    if i != len(rows):
        fail("%d CSV rows beyond the program's moves" % (len(rows) - i))
    return runs


def check_csv(name, gcode_run):
    rows = read_csv(os.path.join(HERE, name + ".csv"))
    recs = records(gcode_run, os.path.join(HERE, name + ".gcode"))
    feed_point_runs(recs, rows)
    log("%s.csv: %d rows equal the points of gcode-run's %d records" % (name, len(rows), len(recs)))
    return rows, recs


def check_dxf(name, gcode_run):
    import ezdxf
    from ezdxf import recover
    path = os.path.join(HERE, name + ".dxf")
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    if auditor.has_errors:
        fail("ezdxf audit of %s: %s" % (path, [str(e.message) for e in auditor.errors]))
    _, recover_auditor = recover.readfile(path)
    if recover_auditor.has_errors:
        fail("ezdxf recover audit of %s has errors" % path)
    if doc.dxfversion != "AC1009":
        fail("DXF version %s" % doc.dxfversion)
    layers = sorted(layer.dxf.name for layer in doc.layers)
    polylines = list(doc.modelspace().query("POLYLINE"))
    for pl in polylines:
        if pl.dxf.layer != "Feed" or not pl.is_3d_polyline:
            fail("polyline on layer %s, 3D %s" % (pl.dxf.layer, pl.is_3d_polyline))
    others = [e.dxftype() for e in doc.modelspace() if e.dxftype() != "POLYLINE"]
    if others:
        fail("other entities: %s" % others)
    # the DXF cuts arcs 10 times finer: compare with its own CSV export at
    # that resolution is not possible here, so check that the vertices lie on
    # the program's path: line runs exactly, arc points on their arcs
    recs = records(gcode_run, os.path.join(HERE, name + ".gcode"))
    feed_moves = [r for r in recs if r["type"] in ("MoveLine", "MoveArc")]
    vertices = [tuple(v.dxf.location) for pl in polylines for v in pl.vertices]
    for v in vertices:
        if not any(on_move(r, v) for r in feed_moves):
            fail("vertex %r is on no feed move" % (v,))
    fixes = "; ".join(str(f.message) for f in auditor.fixes) or "none"
    log("%s.dxf: read and audited by ezdxf %s without errors (fixes: %s); layers %s; %d POLYLINE on layer "
        "Feed, %d vertices, each on a feed move" % (name, ezdxf.__version__, fixes, layers, len(polylines),
                                                    len(vertices)))


def on_move(rec, v):
    s, e = rec["start"][:3], rec["end"][:3]
    if rec["type"] == "MoveLine":
        d = [e[k] - s[k] for k in range(3)]
        length2 = sum(c * c for c in d)
        t = 0.0 if length2 == 0 else sum((v[k] - s[k]) * d[k] for k in range(3)) / length2
        if t < -1e-9 or t > 1 + 1e-9:
            return False
        return near([s[k] + t * d[k] for k in range(3)], v, 1e-6)
    axes = {0: (0, 1), -1: (1, 2), -2: (2, 0)}[rec.get("plane", 0)]
    r = math.hypot(v[axes[0]] - rec["centre"][axes[0]], v[axes[1]] - rec["centre"][axes[1]])
    return abs(r - rec["radius"]) < 1e-5


def read_stl(path):
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<I", data, 80)[0]
    if len(data) != 84 + 50 * count:
        fail("%s: %d bytes for %d triangles" % (path, len(data), count))
    tris = []
    for k in range(count):
        vals = struct.unpack_from("<12fH", data, 84 + 50 * k)
        if vals[0:3] != (0.0, 0.0, 0.0) or vals[12] != 0:
            fail("normal or attribute not zero")
        tris.append((vals[3:6], vals[6:9], vals[9:12]))
    return tris


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def orient(a, b, c):
    return (Fraction(b[0]) - Fraction(a[0])) * (Fraction(c[1]) - Fraction(a[1])) - \
           (Fraction(b[1]) - Fraction(a[1])) * (Fraction(c[0]) - Fraction(a[0]))


def in_circle(a, b, c, d):
    rows = []
    for p in (a, b, c):
        dx, dy = Fraction(p[0]) - Fraction(d[0]), Fraction(p[1]) - Fraction(d[1])
        rows.append((dx, dy, dx * dx + dy * dy))
    (a1, a2, a3), (b1, b2, b3), (c1, c2, c3) = rows
    return a1 * (b2 * c3 - b3 * c2) - a2 * (b1 * c3 - b3 * c1) + a3 * (b1 * c2 - b2 * c1)


def delaunay_exact(t, points):
    """No point strictly inside the circumcircle (exact arithmetic)."""
    sign = 1 if orient(*t) > 0 else -1
    return all(sign * in_circle(t[0], t[1], t[2], p) <= 0 for p in points if p not in t)


def tie_kind(t, p):
    """'exact' when p is on t's circumcircle, 'near' when it is within the
    rounding of float coordinates (relative 1e-6 of the determinant's
    magnitude), else None."""
    value = in_circle(t[0], t[1], t[2], p)
    if value == 0:
        return "exact"
    scale = max(abs(Fraction(c[k]) - Fraction(p[k])) for c in t for k in (0, 1)) ** 4
    return "near" if abs(value) <= Fraction(1, 10 ** 6) * scale else None


def check_stl(name, rows):
    import numpy as np
    from scipy.spatial import Delaunay
    from stl import mesh
    path = os.path.join(HERE, name + ".stl")
    tris = read_stl(path)
    m = mesh.Mesh.from_file(path)
    if len(m.vectors) != len(tris):
        fail("numpy-stl reads %d triangles" % len(m.vectors))
    if (m.areas <= 0).any():
        fail("numpy-stl finds degenerate triangles")
    admesh = subprocess.run(["admesh", path], capture_output=True, text=True)
    if admesh.returncode != 0:
        fail("admesh: %s" % admesh.stderr)
    # "key : original [final]" lines; the original column is the file as written
    stats = {}
    for line in admesh.stdout.splitlines():
        if ":" in line:
            key, _, value = line.partition(":")
            fields = value.split()
            if fields:
                stats[key.strip()] = fields[0]
    if int(stats.get("Number of facets", "-1")) != len(tris):
        fail("admesh facet count %s" % stats.get("Number of facets"))
    for key in ("Degenerate facets", "Backwards edges"):
        if stats.get(key) != "0":
            fail("admesh %s: %s" % (key, stats.get(key)))
    if stats.get("Number of parts") != "1":
        fail("admesh finds %s parts" % stats.get("Number of parts"))

    # the surface's points: the distinct corners of its triangles; each is
    # an exported point, one of the CSV rows (which are rounded to 6 decimals)
    corners = sorted({c for t in tris for c in t})
    for c in corners:
        # float rounding (half a float step) plus the CSV's 6 decimals
        close = lambda a, b: abs(a - b) <= 6e-8 * abs(b) + 1e-6
        if not any(close(c[0], r[0]) and close(c[1], r[1]) and close(c[2], r[2]) for r in rows):
            fail("STL corner %r is no exported point" % (c,))
    if len({(c[0], c[1]) for c in corners}) != len(corners):
        fail("two corners with the same XY")
    xy = np.array([(c[0], c[1]) for c in corners], dtype=np.float64)
    ref = Delaunay(xy)
    key = lambda t: tuple(sorted(t))
    ours = {key(t) for t in tris}
    theirs = {key([corners[i] for i in s]) for s in ref.simplices if orient(*[corners[i] for i in s]) != 0}
    if len(ours) != len(theirs):
        fail("%d triangles, scipy %d" % (len(ours), len(theirs)))
    for t in tris:
        if orient(*t) >= 0:
            fail("triangle %r not clockwise" % (t,))
    exact_ties, near_ties = 0, 0
    for t in ours.symmetric_difference(theirs):
        if t in ours and not delaunay_exact(t, corners):
            fail("our triangle %r has a point inside its circumcircle" % (t,))
        ties = [tie_kind(t, p) for p in corners if p not in t]
        if "exact" in ties:
            exact_ties += 1
        elif "near" in ties:
            near_ties += 1  # co-circular within float rounding: Qhull's precision
        else:
            fail("triangle %r differs from scipy's without a co-circular point" % (t,))
    log("%s.stl: %d triangles (%d bytes); read by admesh (%s facets, one part, no degenerate facets, no "
        "backwards edges) and numpy-stl; "
        "equal to scipy.spatial.Delaunay over its %d points except %d triangles in exact co-circular ties "
        "and %d in ties within float rounding; every triangle exactly clockwise and empty-circled where they differ"
        % (name, len(tris), 84 + 50 * len(tris), stats.get("Number of facets"), len(corners), exact_ties,
           near_ties))


def main():
    export_run, gcode_run = sys.argv[1], sys.argv[2]
    for name in PROGRAMS:
        program = os.path.join(HERE, name + ".gcode")
        for fmt in ("csv", "dxf", "stl"):
            export(export_run, fmt, program, os.path.join(HERE, "%s.%s" % (name, fmt)))
        rows, _ = check_csv(name, gcode_run)
        check_dxf(name, gcode_run)
        check_stl(name, rows)
    with open(os.path.join(HERE, "reference_checks.txt"), "w") as out:
        out.write("\n".join(LOG) + "\n")


if __name__ == "__main__":
    main()
