// Placing a mesh in the scene: the vertices of placed.stl against positions
// and normals that numpy computed with rotation matrices
// (tests/data/view3d/mesh/make_fixtures.py), the order of the rotations, the
// combination of global and per-object values, and the normals.
#include "support/TestSupport.h"
#include "view3d/mesh/MeshTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

juce::File Fixture(const char* name)
{
    return korvtest::dataDir().getChildFile("view3d/mesh").getChildFile(name);
}

Mesh::Triangle MakeTriangle(Vec3 a, Vec3 b, Vec3 c, Vec3 n)
{
    Mesh::Triangle t;
    t.vertex[0] = a;
    t.vertex[1] = b;
    t.vertex[2] = c;
    t.normal = n;
    return t;
}

TEST(MeshPlacement, MatchesRotationMatricesComputedOutside)
{
    Mesh::TriangleList triangles;
    ASSERT_EQ(Mesh::LoadStlFile(Fixture("placed.stl"), triangles), "");
    Mesh::Placement p;
    const float offset[3] = {0.5f, -1.25f, 2.0f}, rotation[3] = {0.3f, -0.7f, 1.1f},
                translation[3] = {12.0f, -4.5f, 30.0f};
    for (int i = 0; i < 3; ++i) {
        p.offset[i] = offset[i];
        p.rotation[i] = rotation[i];
        p.translation[i] = translation[i];
    }
    p.scale = 1.75f;
    const Scene::Mesh mesh = Mesh::PlaceMesh(triangles, p);

    juce::StringArray lines;
    lines.addLines(juce::String(korvtest::readFile(Fixture("placed_expected.txt"))));
    std::vector<std::vector<double>> expected;
    for (const juce::String& line : lines) {
        if (line.startsWith("#") || line.trim().isEmpty())
            continue;
        juce::StringArray fields;
        fields.addTokens(line, " ", {});
        std::vector<double> row;
        for (const juce::String& f : fields)
            row.push_back(f.getDoubleValue());
        expected.push_back(row);
    }
    ASSERT_EQ(expected.size(), 9u);
    ASSERT_EQ(mesh.vertices.size(), 9u);
    for (size_t k = 0; k < 9; ++k) {
        const Scene::LitVertex& v = mesh.vertices[k];
        const double got[6] = {v.x, v.y, v.z, v.nx, v.ny, v.nz};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], expected[k][static_cast<size_t>(i)], i < 3 ? 1e-4 : 1e-6) << "vertex " << k << " value " << i;
        EXPECT_EQ(mesh.indices[k], k);
    }
}

TEST(MeshPlacement, RotatesAboutXThenYThenZ)
{
    // A quarter turn about X takes +Y to +Z; then about Y, +Z goes to +X.
    // The other order would leave +Y where the Y turn cannot move it.
    Mesh::Placement p;
    p.rotation[0] = 1.5707964f;
    p.rotation[1] = 1.5707964f;
    const Scene::Vec3f q = Mesh::PlacePoint(p, Vec3{0, 1, 0});
    EXPECT_NEAR(q.x, 1, 1e-6);
    EXPECT_NEAR(q.y, 0, 1e-6);
    EXPECT_NEAR(q.z, 0, 1e-6);
    // Offset before scale, translation last.
    Mesh::Placement s;
    s.offset[0] = 1;
    s.scale = 3;
    s.translation[0] = 10;
    EXPECT_NEAR(Mesh::PlacePoint(s, Vec3{1, 0, 0}).x, 16, 1e-6);
}

TEST(MeshPlacement, GlobalAndObjectValuesCombine)
{
    Mesh::Placement all, object;
    all.scale = 2;
    object.scale = 3;
    all.rotation[2] = 1.5708f;
    object.rotation[2] = 1.5708f;
    all.offset[1] = 1;
    object.offset[1] = 2;
    all.translation[0] = -5;
    object.translation[0] = 7;
    const Mesh::Placement p = Mesh::Combine(all, object);
    EXPECT_FLOAT_EQ(p.scale, 6);
    EXPECT_FLOAT_EQ(p.offset[1], 3);
    EXPECT_FLOAT_EQ(p.translation[0], 2);
    // About 180 degrees about Z: (1, -3, 0) x 6 turned half round, then + (2, 0, 0).
    const Scene::Vec3f q = Mesh::PlacePoint(p, Vec3{1, -6, 0});
    EXPECT_NEAR(q.x, 2 - 6, 1e-3);
    EXPECT_NEAR(q.y, 18, 1e-3);
}

TEST(MeshPlacement, NormalsTurnWithTheMesh)
{
    // The top face of a cube turned a quarter round X faces -Y: its lit side
    // must face -Y too, or it shades as if it still looked up.
    Mesh::TriangleList triangles = {MakeTriangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1})};
    Mesh::Placement p;
    p.rotation[0] = 1.5707964f;
    const Scene::Mesh mesh = Mesh::PlaceMesh(triangles, p);
    for (const Scene::LitVertex& v : mesh.vertices) {
        EXPECT_NEAR(v.nx, 0, 1e-6);
        EXPECT_NEAR(v.ny, -1, 1e-6);
        EXPECT_NEAR(v.nz, 0, 1e-6);
    }
}

TEST(MeshPlacement, ZeroOrBrokenFileNormalsComeFromTheVertices)
{
    const Vec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
    const Vec3 given[] = {{0, 0, 0}, {NAN, 0, 0}, {0, INFINITY, 0}};
    for (const Vec3& n : given) {
        const Scene::Mesh mesh = Mesh::PlaceMesh({MakeTriangle(a, b, c, n)}, Mesh::Placement());
        for (const Scene::LitVertex& v : mesh.vertices) {
            EXPECT_FLOAT_EQ(v.nx, 0);
            EXPECT_FLOAT_EQ(v.ny, 0);
            EXPECT_FLOAT_EQ(v.nz, 1); // counter-clockwise seen from +Z
        }
    }
    // A file normal that is given stays (at unit length), even against the winding.
    const Scene::Mesh kept = Mesh::PlaceMesh({MakeTriangle(a, b, c, {0, 0, -5})}, Mesh::Placement());
    EXPECT_FLOAT_EQ(kept.vertices[0].nz, -1);
    // A degenerate triangle without a file normal has none.
    const Scene::Mesh flat = Mesh::PlaceMesh({MakeTriangle(a, b, {4, 0, 0}, {0, 0, 0})}, Mesh::Placement());
    EXPECT_FLOAT_EQ(flat.vertices[0].nx, 0);
    EXPECT_FLOAT_EQ(flat.vertices[0].ny, 0);
    EXPECT_FLOAT_EQ(flat.vertices[0].nz, 0);
}

TEST(MeshPlacement, ZeroNormalFixtureGetsTheNormalsOfTheFixtureWithNormals)
{
    Mesh::TriangleList withNormals, withoutNormals;
    ASSERT_EQ(Mesh::LoadStlFile(Fixture("cube.stl"), withNormals), "");
    ASSERT_EQ(Mesh::LoadStlFile(Fixture("zero_normals.stl"), withoutNormals), "");
    Mesh::Placement p;
    p.rotation[1] = 0.4f;
    p.scale = 2;
    const Scene::Mesh a = Mesh::PlaceMesh(withNormals, p), b = Mesh::PlaceMesh(withoutNormals, p);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_NEAR(a.vertices[i].nx, b.vertices[i].nx, 1e-6);
        EXPECT_NEAR(a.vertices[i].ny, b.vertices[i].ny, 1e-6);
        EXPECT_NEAR(a.vertices[i].nz, b.vertices[i].nz, 1e-6);
    }
}

TEST(MeshPlacement, NegativeScaleMirrorsTheNormals)
{
    Mesh::Placement p;
    p.scale = -1;
    const Scene::Mesh mesh = Mesh::PlaceMesh({MakeTriangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1})}, p);
    EXPECT_FLOAT_EQ(mesh.vertices[0].z, -1);
    EXPECT_FLOAT_EQ(mesh.vertices[0].nz, -1);
}

} // namespace
