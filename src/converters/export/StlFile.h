#pragma once
// Binary STL, little-endian: 80 zero bytes, the triangle count (unsigned
// 32 bits), then per triangle a zero normal, its three corners (x, y, z as
// 32-bit floats) and a zero attribute count: 84 + 50 N bytes.
#include "converters/export/DelaunayTriangulation.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace StlFile {

inline constexpr int kHeaderSize = 84;
inline constexpr int kTriangleSize = 50;

// Writes the file to out; false when a write failed.
bool WriteBinary(juce::OutputStream& out, const std::vector<StlPoint>& points,
                 const std::vector<DelaunayTriangulation::Triangle>& triangles);

} // namespace StlFile
