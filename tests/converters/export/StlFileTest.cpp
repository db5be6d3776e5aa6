/*
 * Checks the binary STL layout that StlFile::WriteBinary puts into a memory stream. One test
 * compares total size and stored count for several numbers of triangles, the other goes through a
 * single record field by field. Both decode the bytes with Uint32At, on which FloatAt builds, so
 * the fields are read as little-endian whatever the host.
 */
#include "converters/export/StlFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t Uint32At(const juce::MemoryBlock& data, size_t offset)
{
    const auto* bytes = static_cast<const uint8_t*>(data.getData()) + offset;
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

float FloatAt(const juce::MemoryBlock& data, size_t offset)
{
    const uint32_t bits = Uint32At(data, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

TEST(StlFile, SizeIsHeaderPlusFiftyBytesPerTriangle)
{
    const std::vector<StlPoint> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    // No triangles must still give the 84 bytes of header and count; seven give 84 + 350 = 434.
    for (size_t count : {0u, 1u, 2u, 7u}) {
        std::vector<DelaunayTriangulation::Triangle> triangles(count, DelaunayTriangulation::Triangle{0, 2, 1});
        juce::MemoryOutputStream out;
        ASSERT_TRUE(StlFile::WriteBinary(out, points, triangles));
        EXPECT_EQ(out.getDataSize(), 84 + 50 * count);
        EXPECT_EQ(Uint32At(out.getMemoryBlock(), 80), count);
    }
}

TEST(StlFile, RecordsHoldZeroNormalTheCornersInOrderAndZeroAttribute)
{
    const std::vector<StlPoint> points = {{1.5f, -2, 3}, {4, 5, -6.25f}, {7, 8, 9}};
    juce::MemoryOutputStream out;
    ASSERT_TRUE(StlFile::WriteBinary(out, points, {{2, 0, 1}}));
    const juce::MemoryBlock data = out.getMemoryBlock();
    ASSERT_EQ(data.getSize(), 134u);
    for (size_t i = 0; i < 80; ++i)
        EXPECT_EQ(static_cast<const uint8_t*>(data.getData())[i], 0) << i;
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(FloatAt(data, 84 + 4 * k), 0.0f);
    // The indices {2, 0, 1} put the third point first, so sorted or reversed corners would fail
    // here.
    const float expected[9] = {7, 8, 9, 1.5f, -2, 3, 4, 5, -6.25f};
    for (size_t k = 0; k < 9; ++k)
        EXPECT_EQ(FloatAt(data, 96 + 4 * k), expected[k]) << k;
    EXPECT_EQ(static_cast<const uint8_t*>(data.getData())[132], 0);
    EXPECT_EQ(static_cast<const uint8_t*>(data.getData())[133], 0);
}
