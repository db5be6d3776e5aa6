#pragma once
// How a user object's mesh is placed in the scene, and the lit vertices of a
// placed mesh. A vertex v becomes
//     translation + Rz(Ry(Rx((v + offset) x scale)))
// with the right-handed rotations about X, then Y, then Z (radians, single
// precision), computed in double precision and stored as floats. Normals
// turn with the mesh (a negative scale mirrors them too); a triangle whose
// file gives no normal (zero, or not a finite direction) gets the normal of
// its vertices in file order, (b - a) x (c - a). Stored normals are unit
// length, or zero for a degenerate triangle without a file normal.
#include "view3d/mesh/MeshFiles.h"
#include "view3d/rules/SceneGeometry.h"

namespace Mesh {

struct Placement {
    float offset[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0}; // radians about X, Y, Z
    float scale = 1;
    float translation[3] = {0, 0, 0};

    // Every value a finite number.
    bool IsFinite() const;
};

// The placement of one object under the placement of all: offsets,
// rotations and translations added per axis, scales multiplied.
Placement Combine(const Placement& all, const Placement& object);

Scene::Vec3f PlacePoint(const Placement& placement, const Vec3& v);
// The direction n turned as the placement turns the mesh, at unit length.
Scene::Vec3f PlaceNormal(const Placement& placement, const Vec3& n);

// Three lit vertices per triangle in record order and the indices 0, 1, 2 ...
// A set stop flag ends it early with an empty mesh.
Scene::Mesh PlaceMesh(const TriangleList& triangles, const Placement& placement,
                      const std::atomic<bool>* stop = nullptr);

} // namespace Mesh
