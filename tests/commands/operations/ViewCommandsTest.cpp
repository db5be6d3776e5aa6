// The view, window and paste commands through the dispatcher.
#include "OperationsRig.h"

#include <cmath>

namespace opstest {
namespace {

class ViewCommandsTest : public OperationsRig {
protected:
    void Adjust(ProgramOperationsSetup& setup) override
    {
        // Hands out the fixture's box at the time of the call, so a test can change it between two
        // commands.
        setup.extents = [this](PreviewExtents& out) {
            out = box;
            return true;
        };
    }
    void SetUp() override
    {
        OperationsRig::SetUp();
        view.placement.distance = 100.0f;
        // No turn, no tilt and a scale of 1 make the camera transform leave X and Y alone, so the
        // tests can compare the pan directly with machine coordinates.
        for (double* v : {&theSettings.displayCameraRotationX, &theSettings.displayCameraRotationY,
                          &theSettings.displayCameraRotationZ, &theSettings.displayCameraAngleX,
                          &theSettings.displayCameraAngleY})
            *v = 0.0;
        theSettings.displayCameraScaleX = theSettings.displayCameraScaleY = theSettings.displayCameraScaleZ = 1.0;
    }
    void TearDown() override
    {
        // The interpreter state is global and outlives the fixture. Work offsets left in it would
        // shift the zero for later tests.
        theInterp.runtime.modal.workOffsets = AxisVector{};
        OperationsRig::TearDown();
    }
    PreviewExtents box;
};

TEST_F(ViewCommandsTest, ZoomPositionPansToTheMachinePositionOrTheMarker)
{
    rig.machine.position = AxisVector{10, 20, 0, 0, 0, 0, 0, 0, 0};
    command->Execute(163);
    EXPECT_FLOAT_EQ(10.0f, view.placement.panX);
    EXPECT_FLOAT_EQ(20.0f, view.placement.panY);
    // The pan has to reach both the live view and the stored settings.
    EXPECT_DOUBLE_EQ(10.0, theSettings.displayCameraPanX);
    EXPECT_DOUBLE_EQ(20.0, theSettings.displayCameraPanY);
    EXPECT_FLOAT_EQ(static_cast<float>(2.0 * std::atan(20.0 / 120.0)), view.camera.fieldOfView);

    // The machine still stands at 10, 20, so the new pan shows that a visible marker takes
    // precedence over the machine position.
    view.markerShown = true;
    view.marker[0] = -3;
    view.marker[1] = 4;
    command->Execute(163);
    EXPECT_FLOAT_EQ(-3.0f, view.placement.panX);
    EXPECT_FLOAT_EQ(4.0f, view.placement.panY);
}

TEST_F(ViewCommandsTest, TheCameraTransformTurnsScalesAndTilts)
{
    ViewRules::CameraSettings camera;
    // The origin is subtracted first, leaving 3 - 1 = 2 along X. The quarter turn then puts that
    // length on Y, which gives 0, 2.
    camera.rotationZ = M_PI / 2; // X onto Y
    const double origin[3] = {1, 0, 0}, p[3] = {3, 0, 0};
    const ViewRules::ViewPoint turned = ViewRules::Transform(camera, origin, p);
    EXPECT_NEAR(0.0, turned.x, 1e-12);
    EXPECT_NEAR(2.0, turned.y, 1e-12);

    ViewRules::CameraSettings tilted;
    // Scaling comes before the tilt: Y becomes 1 * 2 = 2 and the quarter tilt turns it into depth,
    // while Z 5 arrives on screen as Y -5. The scale of Y therefore leaves no trace in the result.
    tilted.scaleY = 2;
    tilted.angleX = M_PI / 2; // Z onto -Y
    const double zero[3] = {0, 0, 0}, q[3] = {0, 1, 5};
    const ViewRules::ViewPoint seen = ViewRules::Transform(tilted, zero, q);
    EXPECT_NEAR(0.0, seen.x, 1e-12);
    EXPECT_NEAR(-5.0, seen.y, 1e-12);
}

TEST_F(ViewCommandsTest, FollowOnThenOffKeepsThePointAtTheCentre)
{
    // Tilts of -30 degrees on both axes let the height of 5 contribute to the screen position.
    // Without them a lost Z would go unnoticed.
    theSettings.displayCameraAngleX = -0.5235988;
    theSettings.displayCameraAngleY = -0.5235988;
    rig.machine.position = AxisVector{10, 20, 5, 0, 0, 0, 0, 0, 0};
    command->Execute(165);
    EXPECT_EQ(1, theSettings.displayFollowPosition);
    EXPECT_TRUE(command->GetEntry(165)->ticked.load());
    // While following, the machine position itself is the origin, so a pan of 0 puts it at the
    // centre.
    EXPECT_DOUBLE_EQ(10.0, view.placement.originX);
    EXPECT_DOUBLE_EQ(5.0, view.placement.originZ);
    EXPECT_FLOAT_EQ(0.0f, view.placement.panX);

    command->Execute(165);
    EXPECT_EQ(0, theSettings.displayFollowPosition);
    EXPECT_FALSE(command->GetEntry(165)->ticked.load());
    EXPECT_DOUBLE_EQ(0.0, view.placement.originX);
    const double zero[3] = {0, 0, 0}, point[3] = {10, 20, 5};
    // Switching off moves the origin back to 0, which alone would make the picture jump. The pan
    // takes over the projected offset of the same point, so that point stays at the centre.
    const ViewRules::ViewPoint expected = ViewRules::Transform(ViewRules::CameraFromSettings(), zero, point);
    EXPECT_FLOAT_EQ(static_cast<float>(expected.x), view.placement.panX);
    EXPECT_FLOAT_EQ(static_cast<float>(expected.y), view.placement.panY);
    // Guards the comparison above, which would also hold if both sides were 0.
    EXPECT_NE(0.0f, view.placement.panY);
}

TEST_F(ViewCommandsTest, CenterZeroLooksAtTheWorkZero)
{
    // Following and a pan are set beforehand, so the zeros below prove that the command clears
    // them.
    theSettings.displayFollowPosition = 1;
    view.placement.panX = 7;
    theInterp.runtime.modal.workOffsets = AxisVector{100, 50, 0, 0, 0, 0, 0, 0, 0};
    command->Execute(166);
    EXPECT_DOUBLE_EQ(100.0, view.placement.originX);
    EXPECT_DOUBLE_EQ(50.0, view.placement.originY);
    EXPECT_DOUBLE_EQ(0.0, view.placement.originZ);
    EXPECT_FLOAT_EQ(0.0f, view.placement.panX);
    EXPECT_EQ(0, theSettings.displayFollowPosition);
    EXPECT_FALSE(command->GetEntry(165)->ticked.load());
}

TEST_F(ViewCommandsTest, ZoomPartFramesTheProgramOrFallsBackToTheTravel)
{
    // The feed box decides the centre: (0 + 20) / 2 = 10 and (0 + 10) / 2 = 5. The larger box,
    // which begins at X -5, would have put the X centre at 7.5.
    box.feedMin[0] = 0;
    box.feedMax[0] = 20;
    box.feedMax[1] = 10;
    box.allMin[0] = -5;
    box.allMax[0] = 20;
    box.allMax[1] = 10;
    command->Execute(164);
    EXPECT_FLOAT_EQ(10.0f, view.placement.panX);
    EXPECT_FLOAT_EQ(5.0f, view.placement.panY);
    EXPECT_FLOAT_EQ(static_cast<float>(2.0 * std::atan(25.0 / 120.0)), view.camera.fieldOfView);

    box = PreviewExtents{}; // a single point: 1.2 times the X travel
    // The travel is 290 - (-10) = 300, times 1.2 is 360. Half of that over 120 is 1.5, an angle of
    // about 1.97 radians.
    theSettings.motionLimitNeg[0] = -10;
    theSettings.motionLimitPos[0] = 290;
    command->Execute(164);
    EXPECT_FLOAT_EQ(static_cast<float>(2.0 * std::atan(0.5 * 360.0 / 120.0)), view.camera.fieldOfView);

    // Without any travel there is no size to derive either, and the angle comes out the same as
    // for the small program above.
    theSettings.motionLimitPos[0] = theSettings.motionLimitNeg[0];
    command->Execute(164);
    EXPECT_FLOAT_EQ(static_cast<float>(2.0 * std::atan(25.0 / 120.0)), view.camera.fieldOfView);
}

// Without extents of its own, Zoom Part frames what the command object's
// preview port reports of the loaded preview.
class ZoomPartOfThePreview : public ViewCommandsTest {
protected:
    // Leaves the extents callback unset, so the fixture's box plays no part in this test.
    void Adjust(ProgramOperationsSetup&) override {}
};

TEST_F(ZoomPartOfThePreview, FramesTheProgramThePreviewPortReports)
{
    // Local on purpose of the comparison: it is filled from the port and hides the fixture's
    // member of the same name.
    PreviewExtents box;
    EXPECT_FALSE(preview->GetExtents(box)); // nothing loaded
    operations->Files().OpenGCodeFile(Write("part.nc", "G1 X20 Y10 F100\n").getFullPathName());
    ASSERT_TRUE(Loaded());
    ASSERT_TRUE(preview->GetExtents(box));
    EXPECT_DOUBLE_EQ(20.0, box.feedMax[0]);
    EXPECT_DOUBLE_EQ(10.0, box.feedMax[1]);
    command->Execute(164);
    EXPECT_FLOAT_EQ(static_cast<float>((box.feedMin[0] + box.feedMax[0]) / 2), view.placement.panX);
    EXPECT_FLOAT_EQ(static_cast<float>((box.feedMin[1] + box.feedMax[1]) / 2), view.placement.panY);
}

TEST_F(ViewCommandsTest, ResetWindowsSizesTheWindowForTheDisplay)
{
    // The size depends on the usable area and the window is centred in it, offset included. For
    // the area at 100, 30 with 1280 x 1000, a window of 800 x 600 lands at 100 + 480 / 2 = 340 and
    // 30 + 400 / 2 = 230.
    const struct {
        ScreenArea area;
        ScreenArea expected;
    } cases[] = {
        {{0, 0, 1920, 1040}, {510, 180, 900, 680}},
        {{0, 0, 2560, 1400}, {640, 340, 1280, 720}},
        {{100, 30, 1280, 1000}, {340, 230, 800, 600}},
        {{0, 0, 1024, 600}, {192, 60, 640, 480}},
        {{0, 0, 800, 480}, {100, 40, 600, 400}},
    };
    for (const auto& c : cases) {
        window.userArea = c.area;
        // Set to another value in each pass, so that the 260 below must have been written by this
        // very command.
        theSettings.displayBar1 = 100;
        command->Execute(184);
        EXPECT_EQ(c.expected, window.placed) << c.area.width << "x" << c.area.height;
        EXPECT_EQ(c.expected.x, theSettings.displayX);
        EXPECT_EQ(c.expected.y, theSettings.displayY);
        EXPECT_EQ(c.expected.width, theSettings.displayW);
        EXPECT_EQ(c.expected.height, theSettings.displayH);
        EXPECT_EQ(260, window.splitSize);
        EXPECT_EQ(3, window.splitBar);
        EXPECT_EQ(260, theSettings.displayBar1);
    }
}

TEST_F(ViewCommandsTest, ResetWindowsPutsTheViewFlagsAndPanelsBack)
{
    // These start away from their defaults, so that each check below can only pass if the command
    // wrote the value.
    theSettings.displayGrid = 0;
    theSettings.displayDepthTest = 1;
    theSettings.displayGauges = -7;
    theSettings.displayPanel3D = 0;
    theSettings.displayLogW = 10;
    theSettings.displayFollowPosition = 1;
    view.placement.originX = 4;
    view.placement.panX = 3;
    window.hasDisplay = false; // no display: the window stays where it is
    theSettings.displayW = 1234;
    rig.Take();
    command->Execute(184);
    // Only the window geometry is skipped without a display; the flags, panels and camera are
    // still reset.
    EXPECT_EQ(1234, theSettings.displayW);
    EXPECT_EQ(1, theSettings.displayGrid);
    EXPECT_EQ(0, theSettings.displayDepthTest);
    EXPECT_EQ(7, theSettings.displayGauges);
    EXPECT_TRUE(command->GetEntry(174)->ticked.load());
    EXPECT_FALSE(command->GetEntry(177)->ticked.load());
    EXPECT_EQ(0, theSettings.displayFollowPosition);
    EXPECT_EQ(1, theSettings.displayPanel3D);
    EXPECT_EQ(542, theSettings.displayLogW);
    EXPECT_EQ(-1, theSettings.displayDlgX);
    // This setting holds the float constant widened to double, while the perspective angle below
    // holds the full double value. The two differ after about seven digits, so the cast is needed
    // for the comparison to hold.
    EXPECT_DOUBLE_EQ(static_cast<double>(-0.5235988f), theSettings.displayCameraAngleX);
    EXPECT_DOUBLE_EQ(-0.5235987755982988, theSettings.displayCameraPerspectiveY);
    EXPECT_FLOAT_EQ(-0.5235988f, view.camera.angleY);
    EXPECT_DOUBLE_EQ(0.0, view.placement.originX);
    EXPECT_FLOAT_EQ(0.0f, view.placement.panX);
    const commandtest::CallLog calls = rig.Take();
    for (const char* call : {"SetPositionPanelVisible(true)", "Set3DPanelVisible(true)", "SetGCodePanelVisible(true)"})
        EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), call)) << call;
}

TEST_F(ViewCommandsTest, ClipboardFileLists)
{
    // The path is decoded as well as stripped of its scheme: %20 becomes a space.
    EXPECT_STR("/tmp/a b.nc", ViewRules::ClipboardFilePath("file:///tmp/a%20b.nc"));
    // The leading "copy" line is skipped and the first of several files wins.
    EXPECT_STR("/tmp/x.nc", ViewRules::ClipboardFilePath("copy\nfile:///tmp/x.nc\nfile:///tmp/y.nc\n"));
    EXPECT_STR("/tmp/x.nc", ViewRules::ClipboardFilePath("# comment\r\nfile:///tmp/x.nc\r\n"));
    // Ordinary text ahead of the address means that this is not a file list, so pasted G-code that
    // mentions a file is not taken for one.
    EXPECT_STR("", ViewRules::ClipboardFilePath("G0 X1\nfile:///tmp/x.nc"));
    EXPECT_STR("", ViewRules::ClipboardFilePath("http://example.org/x.nc"));
    EXPECT_STR("", ViewRules::ClipboardFilePath("G0 X1"));
    EXPECT_STR("", ViewRules::ClipboardFilePath(""));
}

} // namespace
} // namespace opstest
