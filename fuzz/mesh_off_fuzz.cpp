// OFF files come from the user's profile and may be anything: the reader must
// never crash, never allocate for counts the bytes cannot hold, and accept
// only finite vertices, triangles with indices in range and unit (or zero)
// normals.
#include "FuzzCheck.h"
#include "view3d/mesh/MeshFiles.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    juce::MemoryInputStream in(data, size, false);
    Mesh::TriangleList triangles;
    const juce::String error = Mesh::ReadOff(in, triangles);
    // Four tokens of at least two bytes each per face.
    Check(triangles.size() * 8 <= size + 1);
    if (error.isNotEmpty())
        return 0;
    for (const Mesh::Triangle& t : triangles) {
        for (const Vec3& v : t.vertex)
            Check(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        const Vec3& n = t.normal;
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        Check(length == 0 || std::fabs(length - 1) < 1e-9);
    }
    return 0;
}
