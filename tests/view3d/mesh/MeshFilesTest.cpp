// The STL and OFF readers on fixtures written by outside tools (numpy-stl,
// admesh; tests/data/view3d/mesh/make_fixtures.py) and on hand-made damage.
#include "support/TestSupport.h"
#include "view3d/mesh/MeshFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

namespace {

using korvtest::TempDir;

juce::File Fixture(const char* name)
{
    return korvtest::dataDir().getChildFile("view3d/mesh").getChildFile(name);
}

// Picks the reader by file name, with the same test that decides it elsewhere. Both readers return
// their error as text, and an empty text means success.
juce::String Load(const juce::File& file, Mesh::TriangleList& triangles)
{
    return Mesh::IsOffFileName(file.getFileName()) ? Mesh::LoadOffFile(file, triangles)
                                                    : Mesh::LoadStlFile(file, triangles);
}

juce::String ReadOffText(const std::string& text, Mesh::TriangleList& triangles)
{
    // The stream does not copy the text, so the text has to outlive it. The size is passed
    // explicitly, and the reader gets no terminating zero to stop at.
    juce::MemoryInputStream in(text.data(), text.size(), false);
    return Mesh::ReadOff(in, triangles);
}

struct FixtureCase {
    const char* file;
    const char* error; // empty: loads
    size_t triangles;  // when it loads
};

// One fixture file per case. The expected message is compared as a whole, so a change of wording
// in a reader shows up here.
class MeshFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(MeshFixture, LoadsOrFailsWithItsMessage)
{
    const FixtureCase& c = GetParam();
    Mesh::TriangleList triangles;
    const juce::String error = Load(Fixture(c.file), triangles);
    EXPECT_EQ(error, juce::String(c.error)) << c.file;
    // The triangle count is compared only after a successful load; what the list holds after an
    // error is left open.
    if (error.isEmpty()) {
        EXPECT_EQ(triangles.size(), c.triangles) << c.file;
    }
}

// The sizes worked out below rest on the binary STL layout: 80 bytes of header, 4 of facet count,
// then 50 per facet. A missing file gives the same short text for both formats, without naming
// either.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, MeshFixture,
    ::testing::Values(FixtureCase{"cube.stl", "", 12},
                      // A binary STL whose header begins like a text one is binary all the same.
                      FixtureCase{"cube_solid_header.stl", "", 12},
                      FixtureCase{"empty.stl", "", 0},
                      FixtureCase{"zero_normals.stl", "", 12},
                      FixtureCase{"truncated_count.stl", "Input file is not a valid STL file (missing normal x-coordinate)", 0},
                      FixtureCase{"truncated_vertex.stl", "Input file is not a valid STL file (missing vertex y-coordinate)", 0},
                      // admesh's text STL read as binary: its facet count is text bytes, and the
                      // bytes run out 11 bytes into facet 68 (3495 = 84 + 68 x 50 + 11).
                      FixtureCase{"cube_ascii.stl", "Input file is not a valid STL file (missing normal z-coordinate)", 0},
                      FixtureCase{"cube.off", "", 12},
                      // Upper-case OFF goes to the STL reader, which runs out of bytes 45 bytes
                      // into facet 5 (379 = 84 + 5 x 50 + 45).
                      FixtureCase{"cube.OFF", "Input file is not a valid STL file (missing vertex z-coordinate)", 0},
                      FixtureCase{"quad.off", "Input file is not a valid OFF file", 0},
                      FixtureCase{"lower_case_keyword.off", "Input file is not a valid OFF file", 0},
                      FixtureCase{"no_such_file.stl", "Input file is not a valid", 0},
                      FixtureCase{"no_such_file.off", "Input file is not a valid", 0}));

TEST(StlReader, ReadsNormalThenVerticesOfEachFacet)
{
    Mesh::TriangleList triangles;
    ASSERT_EQ(Mesh::LoadStlFile(Fixture("cube.stl"), triangles), "");
    // The first facet: the bottom face (-20 .. 20 at z = -20), normal -Z.
    const Mesh::Triangle& t = triangles[0];
    // The vertices run (-20, -20), (-20, 20), (20, ...), which is clockwise seen from above, in
    // agreement with a normal pointing down.
    EXPECT_DOUBLE_EQ(t.normal.z, -1.0);
    EXPECT_DOUBLE_EQ(t.vertex[0].x, -20.0);
    EXPECT_DOUBLE_EQ(t.vertex[0].y, -20.0);
    EXPECT_DOUBLE_EQ(t.vertex[0].z, -20.0);
    EXPECT_DOUBLE_EQ(t.vertex[1].y, 20.0);
    EXPECT_DOUBLE_EQ(t.vertex[2].x, 20.0);
}

TEST(StlReader, EveryMissingValueHasItsMessage)
{
    // Each case reads only a leading part of this one good file, so the cut is the sole damage.
    const std::string whole = korvtest::readFile(Fixture("cube.stl"));
    struct Cut {
        size_t bytes;
        const char* message;
    };
    // A facet's 50 bytes are the normal at 0 to 11, three vertices at 12 to 47 and the attribute
    // count at 48 and 49. Offset 9 cuts into the normal's z at 8 to 11, and offset 44 is the z of
    // the third vertex. With 50 bytes the first facet is complete, but the count still promises
    // 12, so the message is about the second one's normal.
    const Cut cuts[] = {
        {0, "Input file is not a valid STL file"},
        {79, "Input file is not a valid STL file"},
        {82, "Input file is not a valid STL file (missing number of facets)"},
        {84, "Input file is not a valid STL file (missing normal x-coordinate)"},
        {84 + 4, "Input file is not a valid STL file (missing normal y-coordinate)"},
        {84 + 9, "Input file is not a valid STL file (missing normal z-coordinate)"},
        {84 + 12, "Input file is not a valid STL file (missing vertex x-coordinate)"},
        {84 + 16, "Input file is not a valid STL file (missing vertex y-coordinate)"},
        {84 + 20, "Input file is not a valid STL file (missing vertex z-coordinate)"},
        {84 + 24, "Input file is not a valid STL file (missing vertex x-coordinate)"},
        {84 + 44, "Input file is not a valid STL file (missing vertex z-coordinate)"},
        {84 + 48, "Input file is not a valid STL file (missing attribute byte count)"},
        {84 + 49, "Input file is not a valid STL file (missing attribute byte count)"},
        {84 + 50, "Input file is not a valid STL file (missing normal x-coordinate)"},
    };
    for (const Cut& cut : cuts) {
        // The length argument does the cutting; the bytes after it stay in memory but out of the
        // stream's reach.
        juce::MemoryInputStream in(whole.data(), cut.bytes, false);
        Mesh::TriangleList triangles;
        EXPECT_EQ(Mesh::ReadStl(in, triangles), cut.message) << cut.bytes << " bytes";
    }
}

TEST(StlReader, HostileCountsAndValuesGiveAnErrorWithoutTakingMemory)
{
    std::string bytes = korvtest::readFile(Fixture("cube.stl"));
    // A count of four billion over 12 facets: the list holds no more than the bytes.
    bytes[80] = bytes[81] = bytes[82] = bytes[83] = '\xff';
    {
        juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
        Mesh::TriangleList triangles;
        // The 12 real facets are read, and the bytes run out at the start of the thirteenth.
        EXPECT_EQ(Mesh::ReadStl(in, triangles), "Input file is not a valid STL file (missing normal x-coordinate)");
        // Capacity and not size is checked, because room reserved from the stated count would not
        // show in the size.
        EXPECT_LE(triangles.capacity(), 12u);
    }
    // A NaN coordinate.
    bytes = korvtest::readFile(Fixture("cube.stl"));
    // The float 0x7fc00000, a NaN, with its low byte first as the file stores it.
    const unsigned char nan[4] = {0x00, 0x00, 0xc0, 0x7f};
    // Facet 5, counted from 0, starts at 84 + 250 = 334. Offset 16 in it, after 12 bytes of normal
    // and 4 of x, is the y of its first vertex.
    bytes.replace(84 + 50 * 5 + 16, 4, reinterpret_cast<const char*>(nan), 4);
    juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
    Mesh::TriangleList triangles;
    EXPECT_EQ(Mesh::ReadStl(in, triangles), "Input file is not a valid STL file (a value is not a finite number)");
}

TEST(MeshFiles, OnlyRegularFilesOfBoundedSizeAreOpened)
{
    TempDir tmp;
    Mesh::TriangleList triangles;
    // A FIFO would block an ordinary open for ever.
    const juce::File fifo = tmp.file("pipe.stl");
    // Nothing ever writes to this pipe, so a reader that opened it in the usual way would hang the
    // test and not fail it.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ(Mesh::LoadStlFile(fifo, triangles), "Not a regular file");
    // A directory gets the same refusal, this time through the OFF reader.
    EXPECT_EQ(Mesh::LoadOffFile(tmp.dir(), triangles), "Not a regular file");
    // A sparse file beyond the limit is refused before it is read.
    const juce::File big = tmp.file("big.stl");
    {
        // The inner block closes the stream, so the file has its full size on disk before it is
        // loaded.
        juce::FileOutputStream out(big);
        ASSERT_TRUE(out.openedOk());
        // Seeking past the end and writing one byte there gives a size of the limit plus 2,
        // without writing the bytes in between.
        ASSERT_TRUE(out.setPosition(Mesh::kMaxMeshFileBytes + 1));
        out.writeByte(0);
    }
    EXPECT_TRUE(Mesh::LoadStlFile(big, triangles).startsWith("File is too large"));
    EXPECT_TRUE(triangles.empty());
}

TEST(OffReader, FacesAreTrianglesOfTheListedPointsWithUnitNormals)
{
    Mesh::TriangleList triangles;
    // The values also cover an exponent, a plus sign, a fourth vertex that no face uses, and a
    // last number that ends with the text and not with a line break. The edge count of 5 does not
    // match the faces and is not held against them.
    ASSERT_EQ(ReadOffText("OFF\n4 2 5\n0 0 0\n2 0 0\n0 2 0\n1e0 +1 -0.5\n3 0 1 2\n3 0 2 1", triangles), "");
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_DOUBLE_EQ(triangles[0].vertex[1].x, 2.0);
    // The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4), which scaled to unit
    // length gives z = 1. The second face lists the same points in reverse order and so faces
    // down.
    EXPECT_DOUBLE_EQ(triangles[0].normal.z, 1.0); // counter-clockwise seen from +Z
    EXPECT_DOUBLE_EQ(triangles[1].normal.z, -1.0);
    // The second face is 0 2 1, so its last vertex is point 1, at (2, 0, 0).
    EXPECT_DOUBLE_EQ(triangles[1].vertex[2].y, 0.0);
}

TEST(OffReader, DegenerateFaceKeepsAZeroNormal)
{
    Mesh::TriangleList triangles;
    // The three points lie on one line, so the cross product is zero and has no direction.
    // Dividing by its length would give NaN; the face is kept with a zero normal. The text also
    // shows that line breaks carry no meaning.
    ASSERT_EQ(ReadOffText("OFF 3 1 0  0 0 0  1 1 1  2 2 2  3 0 1 2\n", triangles), "");
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0].normal.x, 0.0);
    EXPECT_EQ(triangles[0].normal.y, 0.0);
    EXPECT_EQ(triangles[0].normal.z, 0.0);
}

TEST(OffReader, RefusesWhatTheFormatDoesNotHold)
{
    // Most entries change one thing in a good file, "OFF 3 1 0", three vertices and the face "3 0
    // 1 2". In the entry with a vertex value short, the face's 3 is taken as the last z, and the
    // face then seems to begin with 0 where a 3 is required.
    const char* const bad[] = {
        "",
        "OFF",
        "OFF 3 1",                                          // edge count missing
        "OFF 3 x 0",                                        // count not a number
        "OFF 3.5 1 0 0 0 0 1 0 0 0 1 0 3 0 1 2",            // count not an integer
        "OFF -3 1 0 0 0 0",                                 // negative count
        "OFF 3 -1 0 0 0 0 1 0 0 0 1 0",                     // negative face count
        "OFF 3 1 0 0 0 0 1 0 0 0 1 3 0 1 2",                // a vertex short
        "OFF 3 1 0 0 0 0 1 0 0 0 1 nan 3 0 1 2",            // not finite
        "OFF 3 1 0 0 0 0 1 0 0 0 1 1e999 3 0 1 2",          // beyond a double
        "OFF 3 1 0 0 0 0 1 0 0 0 1 0 3 0 1 3",              // index beyond the vertices
        "OFF 3 1 0 0 0 0 1 0 0 0 1 0 3 0 1 -1",             // negative index
        "OFF 3 1 0 0 0 0 1 0 0 0 1 0 3 0 1",                // index missing
        "OFF 3 1 0 0 0 0 1 0 0 0 1 0 3 0 1 2 255 0 0",      // a colour after the face
        "OFF 3 2 0 0 0 0 1 0 0 0 1 0 3 0 1 2 0.5 3 0 1 2",  // a value between faces
        "OFF 3 1 0 0 0 0 1 0 0 0 1 0 3 0 1 2.0",            // index not an integer
        "# comment\nOFF 3 1 0 0 0 0 1 0 0 0 1 0 3 0 1 2",   // comments are not read
    };
    for (const char* text : bad) {
        Mesh::TriangleList triangles;
        EXPECT_EQ(ReadOffText(text, triangles), "Input file is not a valid OFF file") << text;
    }
}

TEST(OffReader, CountsTheFileCannotHoldAreRefusedBeforeAnyAllocation)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // The first text is too short for a million vertices. Two billion faces exceed the limit of
    // 4000000. In the third, 9 x 10^18 still fits a signed 64-bit number and is refused as too
    // many, with the triangle text although it is the vertex count. The last count is too big for
    // 64 bits and does not read as a number at all.
    const Case cases[] = {
        {"OFF 1000000 1 0\n0 0 0\n", "Input file is not a valid OFF file"},
        {"OFF 3 2000000000 0 0 0 0 1 0 0 0 1 0", "Mesh file has too many triangles (more than 4000000)"},
        {"OFF 9000000000000000000 1 0", "Mesh file has too many triangles (more than 4000000)"},
        {"OFF 99999999999999999999 1 0", "Input file is not a valid OFF file"},
    };
    for (const Case& c : cases) {
        Mesh::TriangleList triangles;
        EXPECT_EQ(ReadOffText(c.text, triangles), c.error) << c.text;
        // A capacity of 0 shows that no room was reserved before the refusal; an empty list alone
        // would not prove it.
        EXPECT_EQ(triangles.capacity(), 0u) << c.text;
    }
}

TEST(OffReader, AnOverlongTokenIsRefused)
{
    Mesh::TriangleList triangles;
    // The last z is a well-formed number, 0.000...1, in a token of 1003 characters. Everything
    // around it is valid, so only the token's length can cause the refusal.
    const std::string text = "OFF 3 1 0 0 0 0 1 0 0 0 1 0." + std::string(1000, '0') + "1 3 0 1 2";
    EXPECT_EQ(ReadOffText(text, triangles), "Input file is not a valid OFF file");
}

TEST(MeshReaders, ChosenByACaseSensitiveOffExtension)
{
    EXPECT_TRUE(Mesh::IsOffFileName("part.off"));
    EXPECT_TRUE(Mesh::IsOffFileName("a.b.off"));
    EXPECT_FALSE(Mesh::IsOffFileName("part.OFF"));
    EXPECT_FALSE(Mesh::IsOffFileName("part.Off"));
    EXPECT_FALSE(Mesh::IsOffFileName("part.stl"));
    // The name without a dot has no extension, and in the next one only the last extension counts.
    EXPECT_FALSE(Mesh::IsOffFileName("off"));
    EXPECT_FALSE(Mesh::IsOffFileName("part.off.stl"));
}

TEST(MeshReaders, AStopFlagEndsALongRead)
{
    // The text is a complete file of 20000 vertices and no faces, so without the flag it would
    // have no reason to end in an error. Its length also leaves room for a reader that looks at
    // the flag only now and then.
    std::string text = "OFF 20000 0 0\n";
    for (int i = 0; i < 20000; ++i)
        text += "1 2 3\n";
    // Set before the read begins, so the outcome does not depend on timing. The reader returns its
    // own stop text, which lets a caller tell a stop from a damaged file.
    const std::atomic<bool> stop{true};
    juce::MemoryInputStream in(text.data(), text.size(), false);
    Mesh::TriangleList triangles;
    EXPECT_EQ(Mesh::ReadOff(in, triangles, &stop), Mesh::kStoppedText);
}

} // namespace
