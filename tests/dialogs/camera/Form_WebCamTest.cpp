// The camera window over a fake camera: devices, the picture and its
// reticle, zoom, the wheel, the colour samples for "GetColor", and cameras
// that refuse, fail or vanish.
#include "dialogs/camera/CameraFixture.h"

#include "parts/ShellParts.h"
#include "dialogs/camera/CameraParts.h"
#include "interpreter/script/ScriptBindings.h"

#include <atomic>
#include <thread>

namespace {

using namespace cameratest;
using Interpreter::theScriptColorRequest;

constexpr juce::uint32 kWhite = 0xffffffffu;
constexpr juce::uint32 kBlack = 0xff000000u;

TEST_F(CameraTest, ListsTheDevicesAndOpensTheFirstOnceTheLoopRuns)
{
    KORV_REQUIRE_DISPLAY();
    form = std::make_unique<Form_WebCam>(backend);
    EXPECT_FALSE(form->HasCamera());
    EXPECT_EQ(backend->openCount, 0);
    window = std::make_unique<korvtest::gui::TestWindow>(*form, 640, 480);
    korvtest::gui::DrainMessages();
    EXPECT_TRUE(form->HasCamera());
    EXPECT_EQ(backend->openCount, 1);
    EXPECT_EQ(backend->lastIndex, 0);
    EXPECT_EQ(backend->lastLimits.minWidth, 128);
    EXPECT_EQ(backend->lastLimits.maxWidth, 1024);
    EXPECT_EQ(backend->lastLimits.minHeight, 64);
    EXPECT_EQ(backend->lastLimits.maxHeight, 768);
    ASSERT_EQ(form->deviceChoice.getNumItems(), 3);
    EXPECT_EQ(form->deviceChoice.getItemText(0), "---");
    EXPECT_EQ(form->deviceChoice.getItemId(2), 3);
    EXPECT_EQ(form->deviceChoice.getText(), "Fake One");
    EXPECT_EQ(form->zoomChoice.getNumItems(), 6);
    EXPECT_EQ(form->zoomChoice.getSelectedId(), 1);
    EXPECT_EQ(form->zoomChoice.getItemText(5), "10x");
    // The layout of the controls.
    EXPECT_EQ(form->deviceChoice.getBounds(), juce::Rectangle<int>(10, 5, 220, 25));
    EXPECT_EQ(form->colourPicker.getBounds(), juce::Rectangle<int>(560, 5, 70, 25));
    EXPECT_EQ(form->circleSlider.getBounds(), juce::Rectangle<int>(0, 40, 20, 440));

    // The second camera: the first one is closed first.
    const std::shared_ptr<Camera::FakeDevice> first = Device();
    form->deviceChoice.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_FALSE(first->IsStarted());
    EXPECT_EQ(backend->lastIndex, 1);
    EXPECT_TRUE(Device()->IsStarted());
}

TEST_F(CameraTest, WithoutACameraTheChoiceIsEmptyAndTheOverlayFillsTheBand)
{
    KORV_REQUIRE_DISPLAY();
    backend->names.clear();
    Open(400, 340);
    EXPECT_FALSE(form->HasCamera());
    EXPECT_EQ(backend->openCount, 0);
    EXPECT_EQ(form->deviceChoice.getText(), "");
    EXPECT_EQ(form->GetMessage(), "No camera found.");
    // g 1 over the band 400 x 300 from y 40: the crosshair's centre row.
    const juce::Image picture = Picture();
    EXPECT_EQ(At(picture, 240, 190), kWhite); // right arm, 200 + 2 .. 235
    EXPECT_EQ(At(picture, 200, 230), kWhite); // lower arm
    EXPECT_EQ(At(picture, 200, 45), kWhite);  // major tick on the top edge
}

TEST_F(CameraTest, ScaleTenAtHalfSizeDrawsTicksFivePixelsApartEveryFifthLong)
{
    KORV_REQUIRE_DISPLAY();
    Open(660, 280);
    Deliver(Camera::MakeFlatFrame(1280, 480, 0, 0, 0)); // shown at g 0.5 from (10, 40)
    const juce::Image picture = Picture();
    // Row 45 crosses every tick of the top edge (10 long), row 55 only the
    // long ones (20 long); the centre tick is at x 330.
    for (int x = 300; x <= 360; ++x) {
        const bool tick = (x - 330) % 5 == 0;
        const bool longTick = (x - 330) % 25 == 0;
        EXPECT_EQ(At(picture, x, 45), tick ? kWhite : kBlack) << x;
        EXPECT_EQ(At(picture, x, 55), longTick ? kWhite : kBlack) << x;
    }
    // The circle: 100 frame pixels across, 50 in the window.
    EXPECT_EQ(At(picture, 330 + 25, 160), kWhite);
    EXPECT_EQ(At(picture, 330 + 28, 163), kBlack);
}

TEST_F(CameraTest, ZoomFourShowsTheCentralQuarterAndKeepsTheOverlay)
{
    KORV_REQUIRE_DISPLAY();
    Open(660, 280);
    Deliver(GradientFrame(1280, 480));
    const juce::Image whole = Picture();
    form->zoomChoice.setSelectedId(4, juce::sendNotificationSync);
    const juce::Image zoomed = Picture();
    // (25, 163), right of the slider, shows frame pixel (30, 246) unzoomed
    // and (487, 241) zoomed.
    EXPECT_NEAR(whole.getPixelAt(25, 163).getRed(), 30 * 255 / 1279, 2);
    EXPECT_NEAR(whole.getPixelAt(25, 163).getGreen(), 246 * 255 / 479, 2);
    EXPECT_NEAR(zoomed.getPixelAt(25, 163).getRed(), 487 * 255 / 1279, 2);
    EXPECT_NEAR(zoomed.getPixelAt(25, 163).getGreen(), 241 * 255 / 479, 2);
    EXPECT_NEAR(zoomed.getPixelAt(647, 277).getRed(), 799 * 255 / 1279, 2);

    // Over a flat frame the zoom changes no pixel: the circle and ticks keep
    // their unzoomed sizes.
    Deliver(Camera::MakeFlatFrame(1280, 480, 30, 60, 90));
    const juce::Image flatZoomed = Picture();
    form->zoomChoice.setSelectedId(1, juce::sendNotificationSync);
    const juce::Image flatWhole = Picture();
    int differences = 0;
    for (int y = 0; y < flatWhole.getHeight(); ++y)
        for (int x = 30; x < flatWhole.getWidth(); ++x)
            differences += flatWhole.getPixelAt(x, y) != flatZoomed.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(At(flatWhole, 330, 45), kWhite);
}

// Paints until the request has been answered; the script waits on its own
// thread as an interpreter does.
uint32_t RequestWhilePainting(CameraTest& test, juce::Component& form, int x, int y)
{
    std::atomic<uint32_t> answer{1};
    std::thread script([&] { answer = theScriptColorRequest.Request(x, y, 60000); });
    const bool answered = korvtest::gui::PumpUntil([&] {
        if (theScriptColorRequest.IsPending())
            korvtest::gui::Snapshot(form);
        return answer.load() != 1;
    });
    script.join();
    EXPECT_TRUE(answered);
    (void)test;
    return answer.load();
}

TEST_F(CameraTest, SampleAtTheCentreIsThe41By41MeanWithOutsideBlackAndLeavesTheFrameAlone)
{
    KORV_REQUIRE_DISPLAY();
    Open(400, 340);
    theSettings.colorCam = static_cast<int32_t>(kBlack);
    form->myValueChanged(&form->colourPicker, static_cast<int>(kBlack));
    // A white frame of 21 x 21: 441 of the 1681 positions are inside.
    Deliver(Camera::MakeFlatFrame(21, 21, 255, 255, 255));
    const uint32_t level = 255u * 441u / 1681u;
    const uint32_t expected = 0xff000000u | level << 16 | level << 8 | level;
    EXPECT_EQ(RequestWhilePainting(*this, *form, 0, 0), expected);
    ASSERT_TRUE(form->GetOutlinedSample());
    EXPECT_EQ(form->GetOutlinedSample()->centreX, 10);
    EXPECT_EQ(form->GetOutlinedSample()->centreY, 10);
    // The outline is drawn over the picture, not into the frame: the same
    // sample again gives the same colour.
    EXPECT_EQ(RequestWhilePainting(*this, *form, 0, 0), expected);
}

TEST_F(CameraTest, ATimedOutRequestIsWithdrawnAndTheNextAnswersItsOwnPoint)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayCamScale = 1;
    Open(400, 340);
    Deliver(GradientFrame(256, 128)); // red x, green about 2 y
    // Nothing paints while the first request waits: it times out.
    EXPECT_EQ(theScriptColorRequest.Request(-100, 0, 1), 0u);
    EXPECT_FALSE(theScriptColorRequest.IsPending());
    const uint32_t answer = RequestWhilePainting(*this, *form, 50, 0);
    // Centred on frame pixel (178, 64): the mean of red over x 158 .. 198.
    EXPECT_EQ((answer >> 16) & 0xffu, 178u);
    EXPECT_EQ(form->GetOutlinedSample()->centreX, 178);
}

TEST_F(CameraTest, WheelStepsTenOrOneWithShiftAndStaysIn5To500)
{
    KORV_REQUIRE_DISPLAY();
    Open(640, 480);
    juce::Slider& slider = form->circleSlider;
    EXPECT_EQ(slider.getValue(), 100.0);
    window->Wheel(*form, {300, 200}, 0, 0.2f);
    EXPECT_EQ(slider.getValue(), 110.0);
    window->Wheel(*form, {300, 200}, 0, -0.2f, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(slider.getValue(), 109.0);
    window->Wheel(slider, {10, 100}, 0, 0.2f, juce::ModifierKeys::ctrlModifier); // over the slider
    EXPECT_EQ(slider.getValue(), 110.0);
    slider.setValue(497);
    window->Wheel(*form, {300, 200}, 0, 0.2f);
    EXPECT_EQ(slider.getValue(), 500.0);
    slider.setValue(9);
    window->Wheel(*form, {300, 200}, 0, -0.2f);
    EXPECT_EQ(slider.getValue(), 5.0);
    // The same event twice turns it once.
    slider.setValue(100);
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {300.0f, 200.0f}, {}, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, form.get(), form.get(), juce::Time(123456789), {300.0f, 200.0f},
                                 juce::Time(123456789), 1, false);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1;
    form->mouseWheelMove(event, wheel);
    form->mouseWheelMove(event, wheel);
    EXPECT_EQ(slider.getValue(), 110.0);
    // Every paint stores the circle.
    Picture();
    EXPECT_EQ(theSettings.displayCamSld, 110.0);
}

TEST_F(CameraTest, NoneClosesTheCameraAndKeepsTheLastFrameShownAndSampled)
{
    KORV_REQUIRE_DISPLAY();
    Open(400, 340);
    Deliver(Camera::MakeFlatFrame(400, 300, 200, 0, 0));
    form->deviceChoice.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FALSE(form->HasCamera());
    EXPECT_EQ(Device(), nullptr); // the window deleted it
    EXPECT_TRUE(form->GetMessage().isEmpty());
    EXPECT_EQ(Picture().getPixelAt(100, 100).getRed(), 200);
    // No frame comes any more; the window still answers.
    std::atomic<uint32_t> answer{1};
    std::thread script([&] { answer = theScriptColorRequest.Request(0, 0, 60000); });
    EXPECT_TRUE(korvtest::gui::PumpUntil([&] { return answer.load() != 1; }));
    script.join();
    EXPECT_EQ(answer.load(), 0xffc80000u);
}

TEST_F(CameraTest, ARefusingDeviceShowsItsReasonAndKeepsTheName)
{
    KORV_REQUIRE_DISPLAY();
    backend->refusals[0] = "/dev/video0 is not a video capture device.";
    Open(640, 480);
    EXPECT_FALSE(form->HasCamera());
    EXPECT_EQ(form->GetMessage(), "/dev/video0 is not a video capture device.");
    EXPECT_EQ(form->deviceChoice.getText(), "Fake One");
    // A camera that went away between the listing and the choice.
    backend->names.resize(1);
    form->deviceChoice.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(form->GetMessage(), "The camera is no longer there: Fake Two");
    // The message is drawn: the picture band is not the background alone.
    EXPECT_GT(korvtest::gui::CountColours(Picture().getClippedImage({30, 40, 300, 40})), 2);
}

TEST_F(CameraTest, DamagedFramesAndAVanishedCameraLeaveAMessageAndTheLastGoodFrame)
{
    KORV_REQUIRE_DISPLAY();
    Open(400, 340);
    Deliver(Camera::MakeFlatFrame(400, 300, 0, 0, 180));
    ASSERT_TRUE(Device()->Fail("Fake One: the JPEG frame is damaged: Premature end of JPEG file", false));
    korvtest::gui::DrainMessages();
    EXPECT_EQ(form->GetMessage(), "Fake One: the JPEG frame is damaged: Premature end of JPEG file");
    Deliver(Camera::MakeFlatFrame(400, 300, 0, 0, 190));
    EXPECT_TRUE(form->GetMessage().isEmpty());
    ASSERT_TRUE(Device()->Fail("Fake One stopped delivering pictures (No such device)", true));
    korvtest::gui::DrainMessages();
    EXPECT_EQ(form->GetMessage(), "Fake One stopped delivering pictures (No such device)");
    EXPECT_EQ(Picture().getPixelAt(213, 247).getBlue(), 190);
}

TEST_F(CameraTest, FramesFromACaptureThreadWhileTheWindowPaintsAndCloses)
{
    KORV_REQUIRE_DISPLAY();
    Open(400, 340);
    const std::shared_ptr<Camera::FakeDevice> device = Device();
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        for (int i = 0; !stop; ++i)
            if (device->Deliver(Camera::MakeFlatFrame(320, 240, static_cast<uint8_t>(i), 0, 0)))
                ++delivered;
    });
    EXPECT_TRUE(korvtest::gui::PumpUntil([&] {
        korvtest::gui::Snapshot(*form);
        return delivered.load() > 200;
    }));
    // The window goes while frames still arrive: its device stops first.
    window.reset();
    form.reset();
    const int after = delivered.load();
    stop = true;
    capture.join();
    EXPECT_FALSE(device->IsStarted());
    EXPECT_LE(delivered.load(), after + 1);
}

TEST_F(CameraTest, TheColourPickerSetsTheOverlayAndTheSetting)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.colorCam = static_cast<int32_t>(0xff123456u);
    Open(400, 340);
    EXPECT_EQ(form->GetOverlayColour(), 0xff123456u);
    EXPECT_EQ(form->colourPicker.GetColour().getARGB(), 0xff123456u);
    form->myValueChanged(&form->colourPicker, static_cast<int>(0xff00ff00u));
    EXPECT_EQ(static_cast<juce::uint32>(theSettings.colorCam), 0xff00ff00u);
    EXPECT_EQ(At(Picture(), 200, 45), 0xff00ff00u);
}

} // namespace

namespace {

TEST_F(CameraTest, TheShellsCameraWindowIsThisWindowOverTheSystemsCameras)
{
    KORV_REQUIRE_DISPLAY();
    ShellParts::Parts parts;
    CameraParts::InstallCameraParts(parts);
    ASSERT_TRUE(parts.makeCamera);
    std::unique_ptr<juce::Component> content = parts.makeCamera();
    auto* camera = dynamic_cast<Form_WebCam*>(content.get());
    ASSERT_NE(camera, nullptr);
    korvtest::gui::TestWindow shown(*camera, 640, 480);
    korvtest::gui::DrainMessages();
    // This machine's /dev: either a camera opened, or a message says why not.
    EXPECT_TRUE(camera->HasCamera() || camera->GetMessage().isNotEmpty());
}

} // namespace
