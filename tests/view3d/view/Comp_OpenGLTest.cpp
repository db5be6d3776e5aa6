// The 3D view under Xvfb with Mesa: a fixture program drawn top-down in a
// 200 x 200 window (1 unit = 2 pixels, the origin in the middle), its pixels
// read back from the frame; picking, the completed, selected and hovered
// colours, the first frame, context re-creation, the mouse and bad input.
#include "interpreter/Interp.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "commands/dispatch/Command.h"
#include "interpreter/machine/MachineState.h"
#include "dialogs/reports/ReportFacts.h"
#include "view3d/sim/SimSlider.h"
#include "settings/SettingsData.h"
#include "parts/rules/ViewSettingsTarget.h"
#include "support/gui/GuiTestSupport.h"
#include "view3d/support/PlainViewSettings.h"
#include "view3d/loader/GCodeLoader.h"
#include "view3d/view/Comp_OpenGL.h"
#include "view3d/view/MainWindowView.h"
#include "view3d/view/OpenGL_Context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

using korvtest::gui::PumpUntil;

constexpr int kSize = 200;
constexpr uint32_t kBack = 0xff000000u;
constexpr uint32_t kCompleted = 0xff00ff00u;
constexpr uint32_t kSelected = 0xff0000ffu;
constexpr uint32_t kHover = 0xffff00ffu;

// Lines (0-based): 2 runs along y = -20, 4 along y = 0, 6 along y = 20.
const char* const kProgram = "G21 G90 F1000\n"
                             "G0 X-40 Y-20\n"
                             "G1 X40 Y-20\n"
                             "G1 X40 Y0\n"
                             "G1 X-40 Y0\n"
                             "G1 X-40 Y20\n"
                             "G1 X40 Y20\n"
                             "M30\n";

void WriteProgram(const std::string& text)
{
    ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
    ASSERT_TRUE(write.Granted());
    theProgram.Clear();
    if (!text.empty())
        theProgram.SetText(text.data(), text.size());
    theProgram.BuildLineIndex();
}

// Component row of scene y, column of scene x.
int Row(float y) { return kSize / 2 - static_cast<int>(std::lround(2 * y)); }
int Column(float x) { return kSize / 2 + static_cast<int>(std::lround(2 * x)); }

bool Is(const juce::Colour& c, uint32_t argb)
{
    return (c.getARGB() & 0x00ffffffu) == (argb & 0x00ffffffu);
}

// Whether a pixel of the colour lies within rows row - 2 .. row + 2 of column.
bool ColourNear(const juce::Image& image, int column, int row, uint32_t argb)
{
    for (int r = row - 2; r <= row + 2; ++r)
        if (Is(image.getPixelAt(column, r), argb))
            return true;
    return false;
}

} // namespace

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORV_REQUIRE_DISPLAY();
        SettingsData& s = korvtest::PlainViewSettings();
        s.displayHoover = 1;
        s.displayCompleted = 1;
        s.color3DBack = static_cast<int32_t>(kBack);
        s.color3DToolpathCompleted = static_cast<int32_t>(kCompleted);
        s.color3DToolpathSelected = static_cast<int32_t>(kSelected);
        s.color3DToolpathHover = static_cast<int32_t>(kHover);
        s.color3DThickness = 1.0;
        s.display3DRefresh = 250;
        // Top-down, half height 50 units.
        s.displayCameraAngleX = s.displayCameraAngleY = s.displayCameraAngleZ = 0;
        s.displayCameraPanX = s.displayCameraPanY = 0;
        s.displayCameraFieldOfView = 2.0 * std::atan(50.0 / 10000.0);
    }

    void TearDown() override
    {
        view.reset();
        window.reset();
        loader.reset();
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        theProgram.Clear();
    }

    void Open(const std::string& program)
    {
        WriteProgram(program);
        loader = std::make_unique<GCode_Loader>();
        loader->StartLoading();
        ASSERT_TRUE(loader->WaitUntilIdle(60000));
        view = std::make_unique<Comp_OpenGL>([this] { return loader.get(); });
        view->inputSource = [this](GCode_Loader* l) {
            View3D::FrameInputs in = View3D::FrameInputs::FromProgram(l);
            in.executingLine = executingLine;
            if (adjust)
                adjust(in);
            return in;
        };
        view->selectLine = [this](int line) { selectedByView = line; };
        view->machineMoves = [] { return false; };
        window = std::make_unique<korvtest::gui::TestWindow>(*view, kSize, kSize);
        ASSERT_TRUE(PumpUntil([&] {
            view->RepaintNow();
            return R().framesDrawn.load() > 0 && (loader->Snapshot()->PointCount() == 0 || R().HasToolpath());
        }, 30000)) << "no frame was drawn";
    }

    View3D::OpenGL_Context& R() { return view->Renderer(); }

    juce::Image Frame()
    {
        R().RequestCapture();
        juce::Image image;
        EXPECT_TRUE(PumpUntil([&] { view->RepaintNow(); return R().TakeCapture(image); }, 30000));
        return image;
    }

    void Pick(int x, int y)
    {
        const int before = R().picksDone.load();
        R().RequestPick(x, kSize - y);
        ASSERT_TRUE(PumpUntil([&] { view->RepaintNow(); return R().picksDone.load() > before; }, 30000));
    }

    std::unique_ptr<GCode_Loader> loader;
    std::unique_ptr<Comp_OpenGL> view;
    std::unique_ptr<korvtest::gui::TestWindow> window;
    int executingLine = -1;
    std::function<void(View3D::FrameInputs&)> adjust; // changes the frame's inputs
    int selectedByView = -100;
    Interpreter::SettingsRestorer restorer;
};

TEST_F(ViewTest, DrawsTheFixtureProgramWhereItLies)
{
    Open(kProgram);
    ASSERT_TRUE(R().HasToolpath());
    const juce::Image image = Frame();
    ASSERT_EQ(image.getWidth(), kSize);
    // On each feed line something other than the background; far from the
    // path only the background.
    for (float y : {-20.0f, 0.0f, 20.0f}) {
        bool drawn = false;
        for (int r = Row(y) - 1; r <= Row(y) + 1; ++r)
            drawn = drawn || !Is(image.getPixelAt(Column(10), r), kBack);
        EXPECT_TRUE(drawn) << y;
    }
    EXPECT_TRUE(Is(image.getPixelAt(Column(0), Row(10)), kBack));
    EXPECT_TRUE(Is(image.getPixelAt(Column(-45), Row(45)), kBack));
}

// What the view has drawn is its accessible value, which the control
// socket's "ui" reply shows as its text.
TEST_F(ViewTest, ItsAccessibleValueCountsTheFramesItDrew)
{
    Open(kProgram);
    ASSERT_TRUE(PumpUntil([&] { view->RepaintNow(); return R().IsToolpathComplete(); }, 30000));
    juce::AccessibilityHandler* handler = view->getAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->getValueInterface(), nullptr);
    EXPECT_TRUE(handler->getValueInterface()->isReadOnly());
    const int before = R().framesDrawn.load();
    ASSERT_TRUE(PumpUntil([&] { view->RepaintNow(); return R().framesDrawn.load() > before; }, 30000));
    const juce::String text = handler->getValueInterface()->getCurrentValueAsString();
    EXPECT_GE(text.getIntValue(), before + 1) << text;
    EXPECT_TRUE(text.contains(" frames, ")) << text;
    EXPECT_TRUE(text.contains("toolpath complete, ")) << text;
}

TEST_F(ViewTest, PickingReturnsTheLineUnderAPixelAndNoneOnTheBackground)
{
    Open(kProgram);
    Pick(Column(10), Row(0));
    EXPECT_EQ(R().HoveredLine(), 4);
    Pick(Column(-10), Row(20));
    EXPECT_EQ(R().HoveredLine(), 6);
    Pick(Column(0), Row(10));
    EXPECT_EQ(R().HoveredLine(), -1);
    // A pick at x = 0 leaves it as it was.
    Pick(Column(10), Row(-20));
    EXPECT_EQ(R().HoveredLine(), 2);
    R().RequestPick(0, 50);
    const int before = R().picksDone.load();
    ASSERT_TRUE(PumpUntil([&] { view->RepaintNow(); return R().picksDone.load() > before; }, 30000));
    EXPECT_EQ(R().HoveredLine(), 2);
}

TEST_F(ViewTest, CompletedSelectedAndHoveredColoursAppearWhereExpected)
{
    executingLine = 4; // lines before 4 are done
    Open(kProgram);
    loader->SetSelectedLines({7}); // line 6, counted from 1
    Pick(Column(10), Row(0));
    ASSERT_EQ(R().HoveredLine(), 4);
    const juce::Image image = Frame();
    EXPECT_TRUE(ColourNear(image, Column(10), Row(-20), kCompleted)) << "line 2 completed";
    EXPECT_FALSE(ColourNear(image, Column(10), Row(0), kCompleted)) << "line 4 not completed";
    EXPECT_TRUE(ColourNear(image, Column(10), Row(20), kSelected)) << "line 6 selected";
    EXPECT_TRUE(ColourNear(image, Column(10), Row(0), kHover)) << "line 4 hovered";
    EXPECT_FALSE(ColourNear(image, Column(10), Row(20), kHover));
}

TEST_F(ViewTest, ADoubleClickSelectsTheHoveredLineOnlyWithHoverOn)
{
    Open(kProgram);
    window->Move(*view, {Column(10), Row(0)});
    ASSERT_TRUE(PumpUntil([&] { return R().HoveredLine() == 4; }, 30000));
    theSettings.displayHoover = 0;
    window->DoubleClick(*view, {Column(10), Row(0)});
    korvtest::gui::DrainMessages();
    EXPECT_EQ(selectedByView, -100);
    theSettings.displayHoover = 1;
    window->DoubleClick(*view, {Column(10), Row(0)});
    korvtest::gui::DrainMessages();
    EXPECT_EQ(selectedByView, 4);
}

// While a right-button drag turns the view, a toolpath that does not fit
// the frame time is drawn thinned (every stride-th point); once the view has
// stood still for a moment a frame draws it whole again.
TEST_F(ViewTest, TurningDrawsTheThinnedToolpathAndStandingStillTheWholeOne)
{
    std::string program = "G21 G90 F1000\nG0 X-40 Y-40\n";
    for (int i = 0; i < 4000; ++i)
        program += std::string("G1 X") + (i % 2 != 0 ? "40" : "-40") + " Y" + std::to_string(-40 + i * 0.02) + "\n";
    Open(program);
    const int whole = loader->Snapshot()->PointCount();
    ASSERT_GT(whole, 4000);
    ASSERT_TRUE(PumpUntil([&] { view->RepaintNow(); return R().IsToolpathComplete(); }, 30000));
    // A renderer this slow fits 50 points into a frame's budget.
    R().FixDrawRateForTesting(1.0);
    auto frameDrawn = [&](const std::function<bool()>& also) {
        const int before = R().framesDrawn.load();
        return PumpUntil([&] { view->RepaintNow(); return R().framesDrawn.load() > before && also(); }, 30000);
    };
    ASSERT_TRUE(frameDrawn([] { return true; }));
    EXPECT_EQ(R().lastStride.load(), 1);
    EXPECT_EQ(R().lastPointsDrawn.load(), whole);

    const auto right = juce::ModifierKeys::rightButtonModifier;
    window->Press(*view, {100, 100}, right);
    const int thinned = R().thinnedFrames.load();
    int x = 100;
    ASSERT_TRUE(PumpUntil([&] {
        window->DragTo(*view, {x = x < 190 ? x + 3 : 100, 100}, right);
        return R().thinnedFrames.load() > thinned;
    }, 30000));
    EXPECT_TRUE(view->IsViewChanging());
    window->Release(*view, {x, 100});
    ASSERT_TRUE(PumpUntil([&] { return !view->IsViewChanging(); }, 30000));
    ASSERT_TRUE(frameDrawn([&] { return R().lastStride.load() == 1; }));
    EXPECT_EQ(R().lastPointsDrawn.load(), whole);
}

// A whole frame of a big toolpath whose camera changes while it draws stops
// (the next frame draws the newer camera), and once the camera stands still
// a frame draws every point.
TEST_F(ViewTest, AWholeFrameStopsForANewerCameraAndTheNextDrawsIt)
{
    // More points than a frame hands over between two looks at the camera.
    std::string program = "G21 G90 F1000\nG0 X-40 Y-40\n";
    for (int i = 0; i < 300000; ++i)
        program += std::string("G1 X") + (i % 2 != 0 ? "40" : "-40") + " Y" + std::to_string(-40 + i * 0.0002) + "\n";
    Open(program);
    const int whole = loader->Snapshot()->PointCount();
    ASSERT_GT(whole, 300000);
    ASSERT_TRUE(PumpUntil([&] { view->RepaintNow(); return R().IsToolpathComplete(); }, 60000));
    Scene::CameraRecord camera = view->GetCamera();
    ASSERT_TRUE(PumpUntil([&] {
        camera.angle[1] += 0.001f;
        view->SetCamera(camera);
        view->RepaintNow();
        return R().abandonedFrames.load() > 0;
    }, 60000));
    EXPECT_FALSE(view->IsViewChanging()) << "whole frames, not thinned ones";
    const int before = R().framesDrawn.load();
    ASSERT_TRUE(PumpUntil([&] {
        view->RepaintNow();
        return R().framesDrawn.load() > before + 1 && R().lastPointsDrawn.load() == whole;
    }, 60000));
    EXPECT_EQ(R().lastStride.load(), 1);
}

TEST_F(ViewTest, TheFirstFrameAfterContextCreationDrawsNothing)
{
    Open(kProgram);
    EXPECT_GE(R().contextsCreated.load(), 1);
    EXPECT_FALSE(R().firstFrameAfterCreationDrew.load());
    EXPECT_GE(R().scenesBuilt.load(), 1);
    EXPECT_GE(R().framesDrawn.load(), 1);
}

TEST_F(ViewTest, AContextRecreationUploadsTheToolpathAgain)
{
    Open(kProgram);
    const int uploads = R().toolpathUploads.load();
    const int contexts = R().contextsCreated.load();
    R().Detach();
    EXPECT_FALSE(R().HasToolpath());
    R().Attach(*view);
    ASSERT_TRUE(PumpUntil([&] {
        view->RepaintNow();
        return R().contextsCreated.load() > contexts && R().toolpathUploads.load() > uploads;
    }, 30000));
    EXPECT_FALSE(R().firstFrameAfterCreationDrew.load());
    const juce::Image image = Frame();
    bool drawn = false;
    for (int r = Row(0) - 1; r <= Row(0) + 1; ++r)
        drawn = drawn || !Is(image.getPixelAt(Column(10), r), kBack);
    EXPECT_TRUE(drawn);
}

TEST_F(ViewTest, ARequestInsideTheThrottleIntervalGetsOneTrailingFrame)
{
    Open(kProgram);
    // Counted before the request: the render thread may draw the frame
    // before this thread reads the count.
    const int drawn = R().framesDrawn.load();
    view->RepaintNow();
    ASSERT_TRUE(PumpUntil([&] { return R().framesDrawn.load() > drawn; }, 30000));
    // Right after a frame began: not drawn now, but not lost.
    const int after = R().framesDrawn.load();
    view->Redraw();
    view->Redraw();
    ASSERT_TRUE(PumpUntil([&] { return R().framesDrawn.load() > after; }, 30000));
}

TEST_F(ViewTest, WheelAndDragChangeTheCameraAsTheMouseSays)
{
    theSettings.displayCameraFieldOfView = 3.0;
    Open(kProgram);
    window->Wheel(*view, {50, 50}, 0, 1);
    EXPECT_NEAR(view->GetCamera().fieldOfView, 2.727, 1e-3);
    EXPECT_NEAR(theSettings.displayCameraFieldOfView, 2.727, 1e-3);
    for (int i = 0; i < 10; ++i)
        window->Wheel(*view, {50, 50}, 0, -1);
    EXPECT_LT(view->GetCamera().fieldOfView, 3.1415927f);

    window->Press(*view, {50, 50}, juce::ModifierKeys::rightButtonModifier);
    window->DragTo(*view, {60, 70}, juce::ModifierKeys::rightButtonModifier);
    window->Release(*view, {60, 70});
    EXPECT_NEAR(view->GetCamera().angle[0], 0.1f, 1e-4);
    EXPECT_NEAR(view->GetCamera().angle[1], 0.05f, 1e-4);

    const Scene::CameraRecord before = view->GetCamera();
    window->Press(*view, {50, 50}, juce::ModifierKeys::middleButtonModifier);
    window->DragTo(*view, {80, 80}, juce::ModifierKeys::middleButtonModifier);
    window->Release(*view, {80, 80});
    EXPECT_EQ(view->GetCamera().angle[0], before.angle[0]);
    EXPECT_EQ(view->GetCamera().panX, before.panX);
}

TEST_F(ViewTest, TheCommandPortKeepsTheFieldOfViewInsideZeroToPi)
{
    KORV_REQUIRE_DISPLAY();
    MainWindowView panel;
    ViewPort* port = panel.GetPort();
    ASSERT_NE(port, nullptr);
    ViewPort::Camera camera = port->GetCamera();
    for (float fov : {100.0f, 3.1415927f * 1.15f, -1.0f, 0.0f, std::nanf("")}) {
        camera.fieldOfView = fov;
        port->SetCamera(camera);
        const float now = port->GetCamera().fieldOfView;
        EXPECT_GT(now, 0.0f) << fov;
        EXPECT_LT(now, 3.1415927f) << fov;
        EXPECT_FLOAT_EQ(static_cast<float>(theSettings.displayCameraFieldOfView), now);
    }
    EXPECT_EQ(theComp_OpenGL, &panel.View());
}

// A settings apply reaches the view through theViewSettingsTarget while the
// view lives: the model's rotation and scale (non-finite values fall back),
// the scene rebuild and the position timer.
TEST_F(ViewTest, TheSettingsApplyReachesTheViewWhileItLives)
{
    KORV_REQUIRE_DISPLAY();
    ViewSettingsTarget* before = theViewSettingsTarget;
    {
        MainWindowView panel;
        ViewSettingsTarget* target = theViewSettingsTarget;
        ASSERT_NE(target, nullptr);
        ASSERT_NE(target, before);
        const float rotation[3] = {10.0f, std::nanf(""), -30.0f};
        const float scale[3] = {2.0f, 1.5f, INFINITY};
        target->SetRotationAndScale(rotation, scale);
        const Scene::CameraRecord camera = panel.View().Renderer().GetCamera();
        EXPECT_FLOAT_EQ(camera.modelRotation[0], 10.0f);
        EXPECT_FLOAT_EQ(camera.modelRotation[1], 0.0f);
        EXPECT_FLOAT_EQ(camera.modelRotation[2], -30.0f);
        EXPECT_FLOAT_EQ(camera.modelScale[0], 2.0f);
        EXPECT_FLOAT_EQ(camera.modelScale[1], 1.5f);
        EXPECT_FLOAT_EQ(camera.modelScale[2], 1.0f);
        target->RequestSceneRebuild();
        target->RestartPositionTimer(400);
    }
    EXPECT_EQ(theViewSettingsTarget, nullptr);
    theViewSettingsTarget = before;
}

TEST_F(ViewTest, AnEmptyProgramLeavesTheViewEmptyWithAMessage)
{
    Open("G21 G90\nM30\n");
    view->timerCallback();
    EXPECT_EQ(view->GetMessage(), "The program has no moves to show.");
    EXPECT_FALSE(R().HasToolpath());
    const juce::Image image = Frame();
    EXPECT_TRUE(Is(image.getPixelAt(Column(0), Row(40)), kBack));
    // The frame draws the message, white in its box in the middle.
    EXPECT_GT(R().messagesDrawn.load(), 0);
    int lit = 0;
    for (int y = kSize / 2 - 10; y <= kSize / 2 + 10; ++y)
        for (int x = 0; x < kSize; ++x)
            lit += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT(lit, 20) << "the message's letters";
}

TEST_F(ViewTest, AFailedPreviewLeavesTheViewEmptyWithTheError)
{
    Open("G21 G90\nG1 X10 F100\nG1 X[1/0]\nM30\n");
    view->timerCallback();
    ASSERT_EQ(loader->GetOutcome(), PreviewOutcome::Failed) << loader->GetErrorText();
    EXPECT_TRUE(view->GetMessage().startsWith("Preview failed: ")) << view->GetMessage();
    EXPECT_FALSE(R().HasToolpath());
    Frame();
}

TEST_F(ViewTest, HugeCoordinatesDrawWithoutHarm)
{
    Open("G21 G90 F1000\nG1 X1e15 Y-1e15\nG1 X1e30\nG1 X0 Y0\nM30\n");
    Frame();
    view->timerCallback();
    // Either the path is drawn (and picked) or the view says why it is empty.
    if (R().HasToolpath())
        Pick(Column(0), Row(0));
    else
        EXPECT_TRUE(view->GetMessage().isNotEmpty());
    EXPECT_FALSE(loader->GetOutcome() == PreviewOutcome::Loaded && !R().HasToolpath());
}

// On a display without GLX (the test program is run on such a display by a
// CTest entry of its own, with KORV_NO_GL_DISPLAY set) no context ever comes:
// the view stops waiting for one, paints itself and says why it is empty.
// ---- The scene's marks: gauge strip, position markers, tool-path trail.

namespace {

// Whether a pixel within radius of (column, row) satisfies the test.
bool AnyNear(const juce::Image& image, int column, int row, int radius, const std::function<bool(juce::Colour)>& test)
{
    for (int r = row - radius; r <= row + radius; ++r)
        for (int c = column - radius; c <= column + radius; ++c)
            if (c >= 0 && r >= 0 && c < image.getWidth() && r < image.getHeight() && test(image.getPixelAt(c, r)))
                return true;
    return false;
}

bool Yellowish(juce::Colour c)
{
    return c.getRed() > 60 && c.getGreen() > 60 && c.getBlue() < c.getRed() / 2 && std::abs(c.getRed() - c.getGreen()) < 40;
}

bool Reddish(juce::Colour c)
{
    return c.getRed() > 60 && c.getGreen() < c.getRed() * 0.6 && c.getBlue() < c.getRed() / 2;
}

void PlaceMachine(View3D::FrameInputs& in, double x, double y)
{
    for (double& v : in.machine)
        v = 0;
    in.machine[0] = x;
    in.machine[1] = y;
}

} // namespace

TEST_F(ViewTest, TheGaugeStripIsCopiedIntoTheFrame)
{
    SettingsData& s = theSettings;
    s.displayGauges = 7;
    s.color3DGauges = static_cast<int32_t>(0xffa4a4a4u);
    for (int a = 0; a < 9; ++a) {
        s.displayAxisOrder[a] = a;
        s.motorLimitNeg[a] = -100;
        s.motorLimitPos[a] = 100;
    }
    adjust = [](View3D::FrameInputs& in) { PlaceMachine(in, 0, 100); };
    Open(kProgram);
    const juce::Image image = Frame();
    ASSERT_TRUE(image.isValid());
    EXPECT_GT(R().gaugeStripsDrawn.load(), 0);
    // 200 high: H = 194, bars from y 13 to 197; X at 0 marks rows 104/105,
    // Y at its upper limit rows 12/13.
    EXPECT_TRUE(Is(image.getPixelAt(5, 150), 0xff6d6d6du)) << image.getPixelAt(5, 150).toString();
    EXPECT_TRUE(Is(image.getPixelAt(10, 104), 0xffa4a4a4u)) << image.getPixelAt(10, 104).toString();
    EXPECT_TRUE(Is(image.getPixelAt(10, 105), 0xffa4a4a4u));
    EXPECT_TRUE(Is(image.getPixelAt(23, 13), 0xffa4a4a4u));
    // The fill, half transparent over the black background.
    const juce::Colour fill = image.getPixelAt(10, 150);
    EXPECT_NEAR(fill.getRed(), 0x5b * 127 / 255, 3) << fill.toString();
    // Only three gauges: the strip is transparent beyond them.
    EXPECT_TRUE(Is(image.getPixelAt(60, 150), kBack));

    theSettings.displayGauges = -7; // switched off with the mask kept
    const juce::Image without = Frame();
    EXPECT_TRUE(Is(without.getPixelAt(5, 150), kBack));
}

TEST_F(ViewTest, MarkersStandAtTheMachineAndTheSimulatedPosition)
{
    theSettings.color3DPositionPos = static_cast<int32_t>(0xffffff00u);
    theSettings.color3DPositionSim = static_cast<int32_t>(0xffff4500u);
    adjust = [](View3D::FrameInputs& in) {
        PlaceMachine(in, -30, 10);
        in.simVisible = true;
        for (double& v : in.sim)
            v = 0;
        in.sim[0] = 30;
        in.sim[1] = 10;
    };
    Open(kProgram);
    const juce::Image image = Frame();
    ASSERT_TRUE(image.isValid());
    // Seen from above: the shaft's top, the cone widening to radius 3 (6 pixels).
    EXPECT_TRUE(AnyNear(image, Column(-30), Row(10), 6, Yellowish));
    EXPECT_FALSE(AnyNear(image, Column(-30), Row(10), 6, Reddish));
    EXPECT_TRUE(AnyNear(image, Column(30), Row(10), 6, Reddish));
    EXPECT_FALSE(AnyNear(image, Column(30), Row(10), 6, Yellowish));
    // The "*" mark in the completed colour over each marker.
    EXPECT_TRUE(AnyNear(image, Column(-30), Row(10), 2, [](juce::Colour c) { return Is(c, kCompleted); }));

    // Hidden simulated position, unknown machine position: no marker at all.
    adjust = [](View3D::FrameInputs& in) {
        for (double& v : in.machine)
            v = std::nan("");
        in.simVisible = false;
    };
    const juce::Image none = Frame();
    EXPECT_FALSE(AnyNear(none, Column(-30), Row(10), 6, Yellowish));
    EXPECT_FALSE(AnyNear(none, Column(30), Row(10), 6, Reddish));
}

TEST_F(ViewTest, TheActiveToolLabelsAndSizesTheMachineMarkers)
{
    int tool = 5;
    float diameter = 6;
    adjust = [&](View3D::FrameInputs& in) {
        PlaceMachine(in, 0, 0);
        in.activeTool = tool;
        in.activeToolDiameter = diameter;
    };
    Open(kProgram);
    Frame();
    const View3D::PositionMarker* marker = R().MachineMarker(0);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Shape().ToolShown(), 5);
    EXPECT_EQ(marker->Shape().Label(), "5");
    EXPECT_FLOAT_EQ(marker->Shape().Shaft().far, 3.0f);
    EXPECT_FLOAT_EQ(marker->Shape().LabelSize(), 3.0f);
    EXPECT_EQ(marker->LabelColour(), 0xff000000u); // over the yellow marker
    EXPECT_EQ(R().SimMarker(0)->Shape().ToolShown(), -1); // the simulated ones show no tool
    const int builds = marker->Builds();
    Frame();
    EXPECT_EQ(marker->Builds(), builds); // the same tool: nothing rebuilt

    tool = 7;
    diameter = 0;
    Frame();
    EXPECT_EQ(marker->Shape().Label(), "7");
    EXPECT_FLOAT_EQ(marker->Shape().Shaft().base, 0.5f); // the widening cone
    EXPECT_FLOAT_EQ(marker->Shape().Shaft().far, 3.0f);
    tool = 0;
    Frame();
    EXPECT_EQ(marker->Shape().Label(), "");
}

TEST_F(ViewTest, TheTrailIsDrawnNewestFirstAndTheViewPortClearsIt)
{
    theSettings.displayToolpathHistory = 1;
    theSettings.color3DToolpathHistory = static_cast<int32_t>(0xff00ffffu);
    Open(kProgram);
    Scene::ToolpathHistory& history = view->History();
    EXPECT_EQ(history.SlotCount(), 8192);
    const double origin[9] = {};
    for (int x = -40; x <= 40; x += 2) {
        const double p[9] = {double(x), 35, 0, 0, 0, 0, 0, 0, 0};
        history.AddPosition(p, origin);
    }
    const juce::Image image = Frame();
    EXPECT_TRUE(ColourNear(image, Column(0), Row(35), 0xff00ffffu));
    EXPECT_TRUE(ColourNear(image, Column(-35), Row(35), 0xff00ffffu));
    ASSERT_NE(R().Strips(), nullptr);
    EXPECT_EQ(R().Strips()->PointCount(0), 41);

    view->ResetToolpathHistory(); // what the View command reaches through MainWindowView
    const juce::Image cleared = Frame();
    EXPECT_FALSE(ColourNear(cleared, Column(0), Row(35), 0xff00ffffu));
    EXPECT_EQ(R().Strips()->PointCount(0), 0);
    EXPECT_EQ(history.SlotCount(), 8192);

    // Switched off, positions are still recorded but not drawn.
    history.AddPosition({0, 35, 0, 0, 0, 0, 0, 0, 0}, origin);
    history.AddPosition({10, 35, 0, 0, 0, 0, 0, 0, 0}, origin);
    theSettings.displayToolpathHistory = 0;
    EXPECT_FALSE(ColourNear(Frame(), Column(5), Row(35), 0xff00ffffu));
}

TEST_F(ViewTest, TheMainWindowPortReachesTheHistoryAndTheReports)
{
    MainWindowView panel;
    ViewPort* port = panel.GetPort();
    const double p[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0}, origin[9] = {};
    panel.View().History().AddPosition(p, origin);
    ASSERT_EQ(panel.View().History().Size(), 1);
    port->ResetToolpathHistory();
    EXPECT_EQ(panel.View().History().Size(), 0);
    EXPECT_EQ(panel.View().History().SlotCount(), 8192);

    ViewPort::Placement placement = port->GetPlacement();
    EXPECT_FLOAT_EQ(placement.distance, 10000.0f);
    placement.panX = 12.5f;
    placement.panY = -3.0f;
    port->SetPlacement(placement);
    EXPECT_FLOAT_EQ(port->GetPlacement().panX, 12.5f);
    EXPECT_FLOAT_EQ(port->GetPlacement().panY, -3.0f);

    Panels::SetSimPosition(AxisVector{}.SetUnset());
    double x = 0, y = 0, z = 0;
    EXPECT_FALSE(port->GetSimulationMarker(x, y, z));
    AxisVector sim{};
    sim.Zero();
    sim.X = 4;
    theSettings.displayAxisOrigin[0] = 100;
    Panels::SetSimPosition(sim);
    EXPECT_TRUE(port->GetSimulationMarker(x, y, z));
    EXPECT_DOUBLE_EQ(x, 104.0);
    Panels::SetSimPosition(AxisVector{}.SetUnset());
}

// The computer report reads the GL texts of the view's scene set-up while
// the view lives, and none after it.
TEST_F(ViewTest, TheComputerReportShowsTheViewsOpenGlWhileItLives)
{
    {
        MainWindowView panel;
        korvtest::gui::TestWindow shown(panel.View(), kSize, kSize);
        ASSERT_TRUE(PumpUntil([&] {
            panel.View().RepaintNow();
            return panel.View().Renderer().scenesBuilt.load() > 0;
        }, 30000));
        const Reports::ComputerFacts facts = Reports::GatherComputerFacts();
        EXPECT_TRUE(facts.glVersion.isNotEmpty());
        EXPECT_TRUE(facts.glRenderer.isNotEmpty());
        EXPECT_TRUE(facts.glExtensions.isNotEmpty());
    }
    EXPECT_TRUE(Reports::GatherComputerFacts().glVersion.isEmpty());
}

// The View command "toggle the trail" through the real view port: off
// clears the history, on again shows an empty trail that fills anew.
TEST_F(ViewTest, TheViewCommandSwitchingTheTrailOffAndOnClearsIt)
{
    MainWindowView panel;
    CommandSetup setup;
    setup.profileFolder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    setup.callAfterDelay = [](int, std::function<void()>) {};
    Command command(setup);
    CommandPorts ports;
    ports.view = panel.GetPort();
    command.SetPorts(ports);
    Scene::ToolpathHistory& history = panel.View().History();
    const double origin[9] = {};
    for (int i = 0; i < 10; ++i) {
        const double p[9] = {double(i), 0, 0, 0, 0, 0, 0, 0, 0};
        history.AddPosition(p, origin);
    }
    theSettings.displayToolpathHistory = 1;
    command.Execute(173); // off
    EXPECT_EQ(theSettings.displayToolpathHistory, 0);
    EXPECT_EQ(history.Size(), 0);
    const double p[9] = {5, 0, 0, 0, 0, 0, 0, 0, 0};
    history.AddPosition(p, origin);
    command.Execute(173); // on: nothing cleared, the trail goes on
    EXPECT_EQ(theSettings.displayToolpathHistory, 1);
    EXPECT_EQ(history.Size(), 1);
    EXPECT_EQ(history.SlotCount(), 8192);
}

// The position timer feeds the trail from the machine position, once per move.
TEST_F(ViewTest, ThePositionTimerRecordsEveryMoveOfTheMachine)
{
    Open(kProgram);
    MachineState state;
    MachineState* before = theMachineState.exchange(&state);
    for (int a = 0; a < 9; ++a)
        state.machine[a] = 0;
    theSettings.displayAxisOrigin[1] = 5;
    view->timerCallback(); // the first reading (the work position may count as moved)
    view->History().Reset(8192);
    state.machine[0] = 1.5;
    view->timerCallback();
    view->timerCallback(); // no move: nothing added
    state.machine[0] = 2.5;
    state.machine[4] = std::nan(""); // an unknown axis: not a move
    view->timerCallback();
    theMachineState.store(before);
    const std::vector<float> strip = view->History().CopyStrip(0);
    ASSERT_EQ(strip.size(), 3u);
    EXPECT_FLOAT_EQ(strip[0], 1.5f);
    EXPECT_FLOAT_EQ(strip[1], 5.0f); // plus the display origin
}

TEST(ViewWithoutGl, NoContextLeavesTheViewEmptyWithAMessage)
{
    if (std::getenv("KORV_NO_GL_DISPLAY") == nullptr || !korvtest::gui::HasDisplay())
        GTEST_SKIP() << "runs on a display without GLX only";
    WriteProgram(kProgram);
    auto loader = std::make_unique<GCode_Loader>();
    loader->StartLoading();
    ASSERT_TRUE(loader->WaitUntilIdle(60000));
    auto view = std::make_unique<Comp_OpenGL>([&loader] { return loader.get(); });
    view->machineMoves = [] { return false; };
    {
        korvtest::gui::TestWindow window(*view, kSize, kSize);
        for (int tick = 0; tick < 60 && view->GetMessage().isEmpty(); ++tick) {
            view->timerCallback();
            korvtest::gui::DrainMessages();
        }
        EXPECT_EQ(view->GetMessage(), "OpenGL is not available here: the 3D view cannot be drawn.");
        EXPECT_FALSE(view->Renderer().HasContext());
        EXPECT_EQ(view->Renderer().framesDrawn.load(), 0);
        view->RepaintNow();
        korvtest::gui::DrainMessages();
    }
    view.reset();
    loader.reset();
    ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
    theProgram.Clear();
}
