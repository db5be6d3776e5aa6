// The camera: matrices against hand-computed ones, zoom and drag rules.
#include "view3d/rules/ViewCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Scene;

namespace {

float Element(const Mat4& m, int row, int column)
{
    return m[static_cast<size_t>(column * 4 + row)];
}

void ExpectMatrix(const Mat4& m, const float (&rows)[4][4], float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(Element(m, r, c), rows[r][c], tolerance) << "row " << r << " column " << c;
}

} // namespace

TEST(ViewCamera, LookAtDownTheZAxisIsATranslation)
{
    const float eye[3] = {0, 0, 10000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -10000}, {0, 0, 0, 1}};
    ExpectMatrix(LookAt(eye, target, up), expected);
}

TEST(ViewCamera, LookAtFromTheSide)
{
    // Eye on +X looking at the origin, Z up: screen right is -Y... worked by
    // hand: f = (-1, 0, 0), s = f x up = (0, 1, 0), u = s x f = (0, 0, 1).
    const float eye[3] = {5, 0, 0}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    const float expected[4][4] = {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, -5}, {0, 0, 0, 1}};
    ExpectMatrix(LookAt(eye, target, up), expected);
}

TEST(ViewCamera, OrthoBox)
{
    const float expected[4][4] = {{2.0f / 8, 0, 0, -4.0f / 8},
                                  {0, 2.0f / 4, 0, 0},
                                  {0, 0, -2.0f / 9.9f, -10.1f / 9.9f},
                                  {0, 0, 0, 1}};
    ExpectMatrix(Ortho(-2, 6, -2, 2, 0.1f, 10), expected);
}

TEST(ViewCamera, FrustumIsIdentityForBadPlanes)
{
    EXPECT_EQ(Frustum(-1, 1, -1, 1, 0, 10), Identity());
    EXPECT_EQ(Frustum(-1, 1, -1, 1, 5, 5), Identity());
    EXPECT_NE(Frustum(-1, 1, -1, 1, 1, 10), Identity());
}

TEST(ViewCamera, RotationIsZThenYThenX)
{
    // Rx(90 degrees) turns +Y into +Z; Rz(90) turns +X into +Y.
    const Mat4 rx = RotationXYZ(1.5707964f, 0, 0);
    EXPECT_NEAR(Element(rx, 2, 1), 1.0f, 1e-6);
    const Mat4 rz = RotationXYZ(0, 0, 1.5707964f);
    EXPECT_NEAR(Element(rz, 1, 0), 1.0f, 1e-6);
    // Rz x Rx: +Y goes to +Z first and stays there.
    const Mat4 both = RotationXYZ(1.5707964f, 0, 1.5707964f);
    EXPECT_NEAR(Element(both, 2, 1), 1.0f, 1e-6);
    EXPECT_NEAR(Element(both, 1, 0), 1.0f, 1e-6);
}

TEST(ViewCamera, ProjectionOfTheCameraRecord)
{
    CameraRecord camera;
    camera.fieldOfView = 0.1f;
    camera.width = 800;
    camera.height = 400;
    const float h = std::tan(0.05f) * 10000.0f;
    const Mat4 p = ProjectionMatrix(camera);
    EXPECT_NEAR(Element(p, 0, 0), 1.0f / (2 * h), 1e-7);
    EXPECT_NEAR(Element(p, 1, 1), 1.0f / h, 1e-7);
    // Zero sizes divide by nothing; a field of view near pi stays finite.
    camera.width = camera.height = 0;
    camera.fieldOfView = 3.1415927f;
    for (float v : ProjectionMatrix(camera))
        EXPECT_TRUE(std::isfinite(v));
}

TEST(ViewCamera, ModelViewMovesTheViewCentreToTheMiddle)
{
    CameraRecord camera;
    camera.angle[0] = camera.angle[1] = camera.angle[2] = 0;
    camera.viewCentre[0] = 10, camera.viewCentre[1] = 20, camera.viewCentre[2] = 30;
    camera.panX = 2;
    const Mat4 m = ModelViewMatrix(camera);
    // The centre (10, 20, 30) lands at (-2, 0, -10000).
    const float x = Element(m, 0, 0) * 10 + Element(m, 0, 1) * 20 + Element(m, 0, 2) * 30 + Element(m, 0, 3);
    const float z = Element(m, 2, 0) * 10 + Element(m, 2, 1) * 20 + Element(m, 2, 2) * 30 + Element(m, 2, 3);
    EXPECT_NEAR(x, -2.0f, 1e-3);
    EXPECT_NEAR(z, -10000.0f, 1e-3);
}

TEST(ViewCamera, WheelStepsStayInsideZeroToPi)
{
    EXPECT_NEAR(WheelFieldOfView(3.0f, 1.0f), 2.727f, 1e-3);
    EXPECT_NEAR(WheelFieldOfView(1.0f, -1.0f), 1.1f, 1e-6);
    EXPECT_FLOAT_EQ(WheelFieldOfView(1.0f, 0.0f), 1.0f);
    float fov = 3.0f;
    for (int i = 0; i < 20; ++i) {
        fov = WheelFieldOfView(fov, -1.0f);
        EXPECT_LT(fov, 3.1415927f);
        EXPECT_GT(fov, 0.0f);
    }
    fov = 1e-3f;
    for (int i = 0; i < 500; ++i)
        fov = WheelFieldOfView(fov, 1.0f);
    EXPECT_GT(fov, 0.0f);
    EXPECT_FLOAT_EQ(ClampFieldOfView(std::numeric_limits<float>::quiet_NaN()), kDefaultFieldOfView);
    EXPECT_LT(ClampFieldOfView(std::numeric_limits<float>::infinity()), 3.1415927f);
    EXPECT_GT(ClampFieldOfView(-2.0f), 0.0f);
}

TEST(ViewCamera, DragTurnsWithTheRightButtonAndPansWithTheLeft)
{
    CameraRecord camera;
    camera.angle[0] = camera.angle[1] = 0;
    ASSERT_TRUE(ApplyDrag(camera, kRightButton, false, 10, -20, 400, 300));
    EXPECT_FLOAT_EQ(camera.angle[0], -0.1f);
    EXPECT_FLOAT_EQ(camera.angle[1], 0.05f);

    CameraRecord pan;
    pan.width = 400, pan.height = 200;
    ASSERT_TRUE(ApplyDrag(pan, kLeftButton, false, 4, 2, 400, 200));
    const float h = 2.0f * std::tan(pan.fieldOfView / 2) * 10000.0f;
    EXPECT_NEAR(pan.panX, -4 * (h / 400) * 2.0f, 1e-3);
    EXPECT_NEAR(pan.panY, 2 * (h / 200), 1e-3);

    CameraRecord still;
    EXPECT_FALSE(ApplyDrag(still, kMiddleButton, false, 5, 5, 100, 100));
    EXPECT_FALSE(ApplyDrag(still, kLeftButton, true, 5, 5, 100, 100));
    EXPECT_FALSE(ApplyDrag(still, kLeftButton | kRightButton, false, 5, 5, 100, 100));
    EXPECT_FLOAT_EQ(still.panX, 0.0f);
    // A component of no size pans by finite amounts.
    EXPECT_TRUE(ApplyDrag(still, kLeftButton, false, 5, 5, 0, 0));
    EXPECT_TRUE(std::isfinite(still.panX) && std::isfinite(still.panY));
}

// The picking pass leaves out what cannot lie under the pixel: a box whose
// projected corners, widened by the margin, miss it. Under the identity a
// box of +-0.1 covers pixels 45 .. 55 of a 100 x 100 viewport.
TEST(PickCulling, ABoxMissesOnlyPixelsOutsideItsProjectionAndMargin)
{
    const Mat4 identity = Identity();
    const float low[3] = {-0.1f, -0.1f, -0.1f}, high[3] = {0.1f, 0.1f, 0.1f};
    const struct {
        float x, y, margin;
        bool covered;
    } cases[] = {
        {50, 50, 0, true}, {45, 55, 0, true}, {44, 50, 0, false}, {50, 56, 0, false},
        {57, 50, 3, true}, {57, 50, 1, false}, {80, 80, 5, false}, {10, 50, 40, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoxMayCoverPixel(identity, identity, low, high, c.x, c.y, 100, 100, c.margin), c.covered)
            << c.x << " " << c.y << " " << c.margin;
    // The view's own matrices: the work zero lies where the view centre is.
    CameraRecord camera;
    camera.width = 200, camera.height = 100;
    const float zero[3] = {0, 0, 0};
    EXPECT_TRUE(BoxMayCoverPixel(ProjectionMatrix(camera), ModelViewMatrix(camera), zero, zero, 100, 50, 200, 100, 1));
    EXPECT_FALSE(BoxMayCoverPixel(ProjectionMatrix(camera), ModelViewMatrix(camera), zero, zero, 150, 50, 200, 100, 1));
    // Not a number, or a corner behind the eye of a perspective: kept.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[3] = {nan, 0, 0};
    EXPECT_TRUE(BoxMayCoverPixel(identity, identity, bad, high, 80, 80, 100, 100, 0));
    const Mat4 frustum = Frustum(-1, 1, -1, 1, 1, 100);
    const float behind[3] = {5, 5, 5}, further[3] = {6, 6, 6};
    EXPECT_TRUE(BoxMayCoverPixel(frustum, identity, behind, further, 1, 1, 100, 100, 0));
}
