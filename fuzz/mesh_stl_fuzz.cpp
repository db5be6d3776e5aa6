// Mesh files come from the user's profile and may be anything: the binary STL
// reader must never crash or hold more than the bytes can describe, and what
// it accepts places into finite vertices with unit (or zero) normals.
#include "FuzzCheck.h"
#include "view3d/mesh/MeshFiles.h"
#include "view3d/mesh/MeshTransform.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    juce::MemoryInputStream in(data, size, false);
    Mesh::TriangleList triangles;
    const juce::String error = Mesh::ReadStl(in, triangles);
    Check(triangles.empty() || 84 + 50 * triangles.size() <= size);
    if (error.isNotEmpty())
        return 0;
    Check(size >= 84);
    const uint32_t count = static_cast<uint32_t>(data[80]) | static_cast<uint32_t>(data[81]) << 8 |
                           static_cast<uint32_t>(data[82]) << 16 | static_cast<uint32_t>(data[83]) << 24;
    Check(triangles.size() == count);
    Mesh::Placement placement;
    placement.rotation[0] = 0.5f;
    placement.scale = -2;
    const Scene::Mesh mesh = Mesh::PlaceMesh(triangles, placement);
    Check(mesh.vertices.size() == 3 * triangles.size() && mesh.indices.size() == mesh.vertices.size());
    for (const Scene::LitVertex& v : mesh.vertices) {
        const double length = std::sqrt(double(v.nx) * v.nx + double(v.ny) * v.ny + double(v.nz) * v.nz);
        Check(length == 0 || std::fabs(length - 1) < 1e-5);
    }
    return 0;
}
