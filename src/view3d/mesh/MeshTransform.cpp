/*
 * Turns the triangles of a mesh file into lit scene vertices under one placement. PlaceMesh builds
 * a single Turn from the rotation and hands it to PlaceWith for each vertex and to TurnNormalWith
 * for each triangle's normal. PlacePoint and PlaceNormal take the same path for one value, but
 * build a Turn on each call. The arithmetic stays in double until ToFloats narrows the result.
 */
#include "view3d/mesh/MeshTransform.h"

#include <cmath>

namespace Mesh {

namespace {

// Holds the six sines and cosines of a rotation, so that a big mesh pays for them once and not per
// vertex.
struct Turn {
    double cx, sx, cy, sy, cz, sz;
    explicit Turn(const float (&r)[3])
        : cx(std::cos(static_cast<double>(r[0]))), sx(std::sin(static_cast<double>(r[0]))),
          cy(std::cos(static_cast<double>(r[1]))), sy(std::sin(static_cast<double>(r[1]))),
          cz(std::cos(static_cast<double>(r[2]))), sz(std::sin(static_cast<double>(r[2])))
    {
    }
    // About X, then Y, then Z.
    Vec3 Apply(const Vec3& s) const
    {
        // A quarter turn about X (cx = 0, sx = 1) takes (0, 1, 0) to y1 = 0, z1 = 1.
        const double y1 = s.y * cx - s.z * sx, z1 = s.y * sx + s.z * cx;
        const double x2 = s.x * cy + z1 * sy, z2 = z1 * cy - s.x * sy;
        const double x3 = x2 * cz - y1 * sz, y3 = x2 * sz + y1 * cz;
        return Vec3{x3, y3, z2};
    }
};

// Length is not tested: a file normal of any finite, non-zero length passes and is scaled later by
// TurnNormalWith.
bool IsDirection(const Vec3& n)
{
    return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) && (n.x != 0 || n.y != 0 || n.z != 0);
}

// Not scaled to unit length here. The corners (0,0,0), (1,0,0), (0,1,0) give (0, 0, 1); swapping
// two corners flips the sign.
Vec3 VertexNormal(const Triangle& t)
{
    const Vec3& a = t.vertex[0];
    const Vec3& b = t.vertex[1];
    const Vec3& c = t.vertex[2];
    const Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z};
    const Vec3 v{c.x - a.x, c.y - a.y, c.z - a.z};
    return Vec3{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

Scene::Vec3f ToFloats(const Vec3& v)
{
    return Scene::Vec3f{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

Vec3 PlaceWith(const Turn& turn, const Placement& p, const Vec3& v)
{
    const double s = p.scale;
    // The offset is in file units and is scaled too: 1 with offset 2 and scale 10 becomes 30, not
    // 12.
    const Vec3 scaled{(v.x + p.offset[0]) * s, (v.y + p.offset[1]) * s, (v.z + p.offset[2]) * s};
    const Vec3 r = turn.Apply(scaled);
    return Vec3{p.translation[0] + r.x, p.translation[1] + r.y, p.translation[2] + r.z};
}

Vec3 TurnNormalWith(const Turn& turn, const Placement& p, const Vec3& n)
{
    // A negative scale mirrors the mesh through the origin, which turns its
    // outside in.
    const double mirror = p.scale < 0 ? -1.0 : 1.0;
    Vec3 r = turn.Apply(Vec3{n.x * mirror, n.y * mirror, n.z * mirror});
    // Very large components can overflow in the cross product or the turn; a zero normal then
    // keeps infinities and NaN out of the vertices.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z))
        return Vec3{0, 0, 0};
    r.Normalize();
    return r;
}

} // namespace

bool Placement::IsFinite() const
{
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(offset[i]) || !std::isfinite(rotation[i]) || !std::isfinite(translation[i]))
            return false;
    return std::isfinite(scale);
}

// Angles are summed per axis, not composed as two rotations. Finite inputs can still overflow a
// float here, so finiteness has to be checked on the result.
Placement Combine(const Placement& all, const Placement& object)
{
    Placement p;
    for (int i = 0; i < 3; ++i) {
        p.offset[i] = all.offset[i] + object.offset[i];
        p.rotation[i] = all.rotation[i] + object.rotation[i];
        p.translation[i] = all.translation[i] + object.translation[i];
    }
    p.scale = object.scale * all.scale;
    return p;
}

Scene::Vec3f PlacePoint(const Placement& placement, const Vec3& v)
{
    return ToFloats(PlaceWith(Turn(placement.rotation), placement, v));
}

Scene::Vec3f PlaceNormal(const Placement& placement, const Vec3& n)
{
    return ToFloats(TurnNormalWith(Turn(placement.rotation), placement, n));
}

Scene::Mesh PlaceMesh(const TriangleList& triangles, const Placement& placement, const std::atomic<bool>* stop)
{
    const Turn turn(placement.rotation);
    Scene::Mesh mesh;
    mesh.vertices.reserve(triangles.size() * 3);
    mesh.indices.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles) {
        // The vertex count grows by 3, so its low 16 bits are zero at 0, 196608, 393216 and so on:
        // the flag is read once per 65536 triangles.
        if ((mesh.vertices.size() & 0xffff) == 0 && stop != nullptr && stop->load(std::memory_order_relaxed))
            return {};
        const Vec3 fileNormal = IsDirection(t.normal) ? t.normal : VertexNormal(t);
        const Scene::Vec3f n = ToFloats(TurnNormalWith(turn, placement, fileNormal));
        for (const Vec3& v : t.vertex) {
            const Scene::Vec3f p = ToFloats(PlaceWith(turn, placement, v));
            // Taken before the push, so the index is that of the vertex about to be added.
            mesh.indices.push_back(static_cast<uint32_t>(mesh.vertices.size()));
            mesh.vertices.push_back(Scene::LitVertex{p.x, p.y, p.z, n.x, n.y, n.z});
        }
    }
    return mesh;
}

} // namespace Mesh
