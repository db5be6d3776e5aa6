#!/usr/bin/python3
# Writes the mesh fixtures of tests/view3d/mesh with outside tools, once:
# python3-stl (numpy-stl) for the binary STL files, admesh for the text STL
# and the OFF file, numpy for the expected placement of placed.stl (rotation
# matrices multiplied out, independent of the program's formulas). The
# tests and CI read only the files written here; run this again only to
# change them:  apt-get install python3-stl admesh python3-numpy
import os
import subprocess

import numpy as np
from stl import mesh as stlmesh

here = os.path.dirname(os.path.abspath(__file__))


def path(name):
    return os.path.join(here, name)


def fixed_header(name, text):
    # numpy-stl puts the time into the header; a fixed text keeps the files stable.
    with open(path(name), 'r+b') as f:
        f.write(text.encode('ascii').ljust(80, b' ')[:80])


def save(name, triangles, normals=None, header='korvander mesh fixture'):
    data = np.zeros(len(triangles), dtype=stlmesh.Mesh.dtype)
    m = stlmesh.Mesh(data, calculate_normals=False)
    for i, t in enumerate(triangles):
        m.vectors[i] = np.array(t, dtype=np.float32)
    if normals is None:
        m.update_normals()
        # numpy-stl leaves normals at the cross product's length.
        lengths = np.linalg.norm(m.normals, axis=1)
        m.normals[:] = m.normals / lengths[:, None]
    else:
        m.normals[:] = np.array(normals, dtype=np.float32)
    m.save(path(name), mode=stlmesh.stl.Mode.BINARY, update_normals=False)
    fixed_header(name, header)


def cube(half):
    h = half
    c = [(-h, -h, -h), (h, -h, -h), (h, h, -h), (-h, h, -h), (-h, -h, h), (h, -h, h), (h, h, h), (-h, h, h)]
    # Counter-clockwise seen from outside.
    quads = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (2, 3, 7, 6), (1, 2, 6, 5), (0, 4, 7, 3)]
    tris = []
    for a, b, cc, d in quads:
        tris.append((c[a], c[b], c[cc]))
        tris.append((c[a], c[cc], c[d]))
    return tris


# A 40 mm cube about the origin: 12 facets, unit normals.
save('cube.stl', cube(20.0))
# The same bytes after a header that begins like a text STL.
save('cube_solid_header.stl', cube(20.0), header='solid cube written as binary')
# No facets at all.
save('empty.stl', [])
# Zero normals: the reader must take them from the vertices.
save('zero_normals.stl', cube(20.0), normals=[(0, 0, 0)] * 12)

# Ten facets announced, nine there; and one cut inside a vertex.
with open(path('cube.stl'), 'rb') as f:
    whole = f.read()
nine = bytearray(whole[:84 + 9 * 50])
nine[80:84] = (10).to_bytes(4, 'little')
open(path('truncated_count.stl'), 'wb').write(bytes(nine))
open(path('truncated_vertex.stl'), 'wb').write(whole[:84 + 3 * 50 + 12 + 4 + 2])

# admesh: the cube as a text STL and as OFF; the OFF also under an
# upper-case extension.
subprocess.run(['admesh', '--no-check', '-a', path('cube_ascii.stl'), path('cube.stl')], check=True,
               stdout=subprocess.DEVNULL)
subprocess.run(['admesh', '--write-off=' + path('cube.off'), path('cube.stl')], check=True,
               stdout=subprocess.DEVNULL)
open(path('cube.OFF'), 'wb').write(open(path('cube.off'), 'rb').read())

# OFF files the reader refuses.
open(path('quad.off'), 'w').write('OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n')
open(path('lower_case_keyword.off'), 'w').write('off\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n')

# Placement: three skew triangles, placed with every part of the transform,
# expected positions and normals from rotation matrices.
tris = [((1.5, -2.0, 0.25), (4.0, 1.0, -3.0), (-2.5, 3.5, 1.0)),
        ((10.0, 0.0, 0.0), (0.0, 10.0, 0.0), (0.0, 0.0, 10.0)),
        ((-7.0, 2.0, 5.0), (3.0, -6.0, 2.0), (1.0, 1.0, -8.0))]
save('placed.stl', tris)
placed = stlmesh.Mesh.from_file(path('placed.stl'), calculate_normals=False)

offset = np.array([0.5, -1.25, 2.0])
rotation = np.array([0.3, -0.7, 1.1], dtype=np.float32).astype(np.float64)  # radians, single precision
scale = 1.75
translation = np.array([12.0, -4.5, 30.0])


def rx(a):
    return np.array([[1, 0, 0], [0, np.cos(a), -np.sin(a)], [0, np.sin(a), np.cos(a)]])


def ry(a):
    return np.array([[np.cos(a), 0, np.sin(a)], [0, 1, 0], [-np.sin(a), 0, np.cos(a)]])


def rz(a):
    return np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])


R = rz(rotation[2]) @ ry(rotation[1]) @ rx(rotation[0])
with open(path('placed_expected.txt'), 'w') as out:
    out.write('# placed.stl placed with offset %r rotation %r scale %r translation %r\n'
              % (offset.tolist(), rotation.tolist(), scale, translation.tolist()))
    out.write('# per vertex: x y z nx ny nz (translation + Rz Ry Rx ((v + offset) scale), normal Rz Ry Rx n)\n')
    for k in range(len(tris)):
        n = R @ placed.normals[k].astype(np.float64)
        n = n / np.linalg.norm(n)
        for v in placed.vectors[k].astype(np.float64):
            p = translation + R @ ((v + offset) * scale)
            out.write('%.9g %.9g %.9g %.9g %.9g %.9g\n' % (p[0], p[1], p[2], n[0], n[1], n[2]))
