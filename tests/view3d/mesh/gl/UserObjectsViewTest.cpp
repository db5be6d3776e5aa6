// The user's 3D objects in the real 3D view under Xvfb: a profile whose
// "3dObj.txt" lists the 40 mm cube of tests/data/view3d/mesh, drawn top-down
// in a 200 x 200 window (1 unit = 2 pixels, the origin in the middle), the
// frame read back; shown and hidden, placed, rebuilt with the scene, and a
// broken list that leaves the view drawing.
#include "interpreter/Interp.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "settings/SettingsData.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "view3d/support/PlainViewSettings.h"
#include "view3d/loader/GCodeLoader.h"
#include "view3d/view/Comp_OpenGL.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using korvtest::gui::PumpUntil;

constexpr int kSize = 200;
constexpr uint32_t kBack = 0xff000000u;

// Scene Y points up and image rows count down, hence the minus: y = -18 is row 136, while x = -18
// is column 64.
int Row(float y) { return kSize / 2 - static_cast<int>(std::lround(2 * y)); }
int Column(float x) { return kSize / 2 + static_cast<int>(std::lround(2 * x)); }

bool IsBack(const juce::Colour& c)
{
    // Compares red, green and blue only; the alpha of the captured frame does not matter.
    return (c.getARGB() & 0x00ffffffu) == (kBack & 0x00ffffffu);
}

// Lit in the object's green: green clearly above red and blue.
bool IsGreen(const juce::Colour& c)
{
    // The floor of 30 refuses a green too dark to judge, such as (0, 25, 0), and the margins of 20
    // refuse greys such as (50, 50, 50).
    return c.getGreen() > 30 && c.getGreen() > c.getRed() + 20 && c.getGreen() > c.getBlue() + 20;
}

} // namespace

// Each test writes its list first and then calls Open, which returns once the objects are read.
// Later changes to the list need Rebuild to be seen. Pixels are then checked in a frame read back
// from the view.
class UserObjectsView : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORV_REQUIRE_DISPLAY();
        SettingsData& s = korvtest::PlainViewSettings();
        {
            // The program is emptied so that the objects are what colours the pixels under test.
            // The scope ends before the settings are changed.
            ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
            theProgram.Clear();
            theProgram.BuildLineIndex();
        }
        s.displayObjects = 1;
        s.color3DBack = static_cast<int32_t>(kBack);
        s.displayCameraAngleX = s.displayCameraAngleY = s.displayCameraAngleZ = 0;
        s.displayCameraPanX = s.displayCameraPanY = 0;
        // At a distance of 10000 this angle shows 50 units to each side of the middle, so 100
        // units fill 200 pixels. Being so narrow, it is almost a parallel view: a face 20 units
        // nearer grows by only about 0.2 percent, and edges stay where Row and Column put them.
        s.displayCameraFieldOfView = 2.0 * std::atan(50.0 / 10000.0);
        profile = tmp.dir().getChildFile("Mill");
        ASSERT_TRUE(profile.getChildFile("3dObj").createDirectory());
        ASSERT_TRUE(korvtest::dataDir().getChildFile("view3d/mesh/cube.stl").copyFileTo(
            profile.getChildFile("3dObj/cube.stl")));
        // The view finds the list through these two settings, so together they must name the same
        // folder as profile. The slash is added because getFullPathName gives none at the end.
        SetSettingText(s.profilesFolder, tmp.dir().getFullPathName() + "/");
        SetSettingText(s.profileName, "Mill");
    }

    // The view reaches the loader through the callback given in Open, so it must go first. The
    // resets are explicit because restorer, declared last, is destroyed first, and the view must
    // not be alive by then.
    void TearDown() override
    {
        view.reset();
        window.reset();
        loader.reset();
    }

    void WriteList(const std::string& elements)
    {
        korvtest::writeFile(profile.getChildFile("3dObj.txt"),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Obj3D>" + elements + "</Obj3D>\n");
    }

    void Open()
    {
        loader = std::make_unique<GCode_Loader>();
        view = std::make_unique<Comp_OpenGL>([this] { return loader.get(); });
        view->machineMoves = [] { return false; };
        window = std::make_unique<korvtest::gui::TestWindow>(*view, kSize, kSize);
        WaitForObjects();
    }

    // Repaints on each poll so that frames keep coming while the objects are read. The frame count
    // matters on the first call; after a rebuild it is already above zero and Settled alone makes
    // this wait.
    void WaitForObjects()
    {
        ASSERT_TRUE(PumpUntil([&] {
            view->RepaintNow();
            return R().framesDrawn.load() > 0 && R().GetUserObjects().Settled();
        }, 30000)) << "the objects were not read";
    }

    void Rebuild()
    {
        // Taken before the request, so that a scene built at once still counts as new. The objects
        // are waited for separately afterwards, since a finished scene does not mean that their
        // read is over.
        const int scenes = R().scenesBuilt.load();
        R().RequestSceneRebuild();
        ASSERT_TRUE(PumpUntil([&] { view->RepaintNow(); return R().scenesBuilt.load() > scenes; }, 30000));
        WaitForObjects();
    }

    View3D::OpenGL_Context& R() { return view->Renderer(); }

    // EXPECT and not ASSERT, as ASSERT cannot be used in a function that returns a value. After a
    // timeout the image is null and the failure is already recorded.
    juce::Image Frame()
    {
        R().RequestCapture();
        juce::Image image;
        EXPECT_TRUE(PumpUntil([&] { view->RepaintNow(); return R().TakeCapture(image); }, 30000));
        return image;
    }

    korvtest::TempDir tmp;
    juce::File profile;
    std::unique_ptr<GCode_Loader> loader;
    std::unique_ptr<Comp_OpenGL> view;
    std::unique_ptr<korvtest::gui::TestWindow> window;
    Interpreter::SettingsRestorer restorer;
};

TEST_F(UserObjectsView, DrawsTheCubeInItsColourWhereItLies)
{
    WriteList("<count>1</count><file0>cube.stl</file0><color0>0xff00ff00</color0>");
    Open();
    EXPECT_EQ(R().GetUserObjects().ObjectCount(), 1);
    const juce::Image image = Frame();
    // The cube spans -20 to 20, which is pixels 60 to 140 both ways. (18, -18) lies just inside a
    // corner at pixel (136, 136), and x = 25 is column 150, just outside.
    EXPECT_TRUE(IsGreen(image.getPixelAt(Column(0), Row(0))));
    EXPECT_TRUE(IsGreen(image.getPixelAt(Column(18), Row(-18))));
    EXPECT_TRUE(IsBack(image.getPixelAt(Column(25), Row(0))));
    EXPECT_TRUE(IsBack(image.getPixelAt(Column(-45), Row(45))));
}

TEST_F(UserObjectsView, HiddenWithoutDisplayObjects)
{
    WriteList("<count>1</count><file0>cube.stl</file0><color0>0xff00ff00</color0>");
    // Set before Open so that no frame is drawn with the objects on. The list is still read, as
    // the count of 1 shows: the setting governs the drawing, not the loading.
    theSettings.displayObjects = 0;
    Open();
    EXPECT_EQ(R().GetUserObjects().ObjectCount(), 1);
    EXPECT_TRUE(IsBack(Frame().getPixelAt(Column(0), Row(0))));
}

TEST_F(UserObjectsView, PlacementMovesAndTurnsTheCube)
{
    // Moved 30 along X and turned 45 degrees about Z: a square on its corner
    // about (30, 0), reaching 28.3 from there along X and Y. Unturned it would
    // span x 10 to 50.
    WriteList("<count>1</count><file0>cube.stl</file0><color0>0xff00ff00</color0>"
              "<translatex>10</translatex><translatex0>20</translatex0><rotatez0>0.7853982</rotatez0>");
    Open();
    const juce::Image image = Frame();
    EXPECT_TRUE(IsGreen(image.getPixelAt(Column(30), Row(0))));
    // These points tell the turned cube from the unturned one. (5, 0) and (30, 25) lie only in the
    // turned square. (48, 18) lies only in the unturned one: it is 18 + 18 = 36 from the centre
    // along the axes, more than the 28.3 the turned square reaches.
    EXPECT_TRUE(IsGreen(image.getPixelAt(Column(5), Row(0))));
    EXPECT_TRUE(IsGreen(image.getPixelAt(Column(30), Row(25))));
    EXPECT_TRUE(IsBack(image.getPixelAt(Column(30 + 18), Row(18))));
    EXPECT_TRUE(IsBack(image.getPixelAt(Column(-5), Row(0))));
}

TEST_F(UserObjectsView, TheSceneRebuildReadsTheListAgain)
{
    WriteList("<count>1</count><file0>cube.stl</file0><color0>0xff00ff00</color0>");
    Open();
    ASSERT_TRUE(IsGreen(Frame().getPixelAt(Column(0), Row(0))));
    // Moved by -30 the cube spans y from -50 to -10, so y = 15, covered before, must now show the
    // background.
    WriteList("<count>1</count><file0>cube.stl</file0><color0>0xff00ff00</color0><translatey0>-30</translatey0>");
    Rebuild();
    const juce::Image image = Frame();
    EXPECT_TRUE(IsBack(image.getPixelAt(Column(0), Row(15))));
    EXPECT_TRUE(IsGreen(image.getPixelAt(Column(0), Row(-30))));
    // The mesh file stays in the folder; the count alone makes the object disappear.
    WriteList("<count>0</count>");
    Rebuild();
    EXPECT_EQ(R().GetUserObjects().ObjectCount(), 0);
    EXPECT_TRUE(IsBack(Frame().getPixelAt(Column(0), Row(-30))));
}

TEST_F(UserObjectsView, BrokenListsAndMeshesLeaveTheViewDrawing)
{
    korvtest::writeFile(profile.getChildFile("3dObj/broken.stl"), std::string(90, 'x'));
    korvtest::writeFile(profile.getChildFile("3dObj/huge.off"), "OFF 2000000000 2000000000 0\n");
    WriteList("<count>2147483647</count><scale>1e999</scale><file0>broken.stl</file0><file1>huge.off</file1>"
              "<file2>/dev/zero</file2><file3>../../../etc/passwd</file3>");
    Open();
    EXPECT_EQ(R().GetUserObjects().ObjectCount(), 0);
    // Read before the capture, so that the comparison below proves that a new frame was drawn with
    // the bad list in place.
    const int frames = R().framesDrawn.load();
    EXPECT_TRUE(IsBack(Frame().getPixelAt(Column(0), Row(0))));
    EXPECT_GT(R().framesDrawn.load(), frames);
    // Cut off in the middle of an element, so this time the list itself cannot be parsed, and it
    // is met by a view that is already running.
    korvtest::writeFile(profile.getChildFile("3dObj.txt"), "<Obj3D><count>");
    Rebuild();
    EXPECT_EQ(R().GetUserObjects().ObjectCount(), 0);
}

TEST_F(UserObjectsView, ATurnedCubeShadesLikeTheUnturnedOne)
{
    // Half a turn about X brings the bottom face up. With its normal turned
    // too it faces the light as the top face did; with the file's normal it
    // would face away and be lit as from behind.
    WriteList("<count>1</count><file0>cube.stl</file0><color0>0xff00ff00</color0>");
    Open();
    const juce::Colour unturned = Frame().getPixelAt(Column(0), Row(0));
    WriteList("<count>1</count><file0>cube.stl</file0><color0>0xff00ff00</color0><rotatex0>3.1415927</rotatex0>");
    Rebuild();
    const juce::Colour turned = Frame().getPixelAt(Column(0), Row(0));
    // Without this, two background pixels would match each other and the comparison would pass
    // with no cube in sight. The cube covers the middle in both frames, since half a turn about X
    // only swaps y with -y in its outline.
    ASSERT_TRUE(IsGreen(unturned));
    EXPECT_NEAR(turned.getGreen(), unturned.getGreen(), 3);
    EXPECT_NEAR(turned.getRed(), unturned.getRed(), 3);
}
