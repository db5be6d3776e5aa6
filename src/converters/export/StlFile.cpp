/*
 * Serialises a triangulated surface by filling one fixed-size byte record for the header and one
 * per triangle, each handed to the stream in a single write.
 */
#include "converters/export/StlFile.h"

#include <cstdint>
#include <cstring>

namespace StlFile {

namespace {

// Shifting makes the byte order independent of the host: 258 is stored as 2, 1, 0, 0.
void PutUint32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

void PutFloat(uint8_t* at, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutUint32(at, bits);
}

void PutCorner(uint8_t* at, const StlPoint& p)
{
    PutFloat(at, p.x);
    PutFloat(at + 4, p.y);
    PutFloat(at + 8, p.z);
}

} // namespace

// The corner indices are used unchecked, so each must lie within points.
bool WriteBinary(juce::OutputStream& out, const std::vector<StlPoint>& points,
                 const std::vector<DelaunayTriangulation::Triangle>& triangles)
{
    uint8_t header[kHeaderSize] = {};
    PutUint32(header + 80, static_cast<uint32_t>(triangles.size()));
    if (!out.write(header, sizeof header))
        return false;
    for (const DelaunayTriangulation::Triangle& t : triangles) {
        uint8_t record[kTriangleSize] = {}; // normal and attribute stay zero
        // The normal takes bytes 0 to 11, the corners 12 to 47, the attribute the last two.
        PutCorner(record + 12, points[static_cast<size_t>(t.a)]);
        PutCorner(record + 24, points[static_cast<size_t>(t.b)]);
        PutCorner(record + 36, points[static_cast<size_t>(t.c)]);
        if (!out.write(record, sizeof record))
            return false;
    }
    return true;
}

} // namespace StlFile
