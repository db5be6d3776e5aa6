#pragma once
// What the camera window tests share: a fake camera backend, the window on
// the desktop at a given size, the settings put back after each test.
#include "dialogs/camera/Form_WebCam.h"
#include "platform/camera/FakeCamera.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace cameratest {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = std::make_unique<SettingsData>(theSettings);
        LoadSettings();
        theSettings.displayCamScale = 10;
        theSettings.displayCamSld = 100;
        theSettings.colorCam = static_cast<int32_t>(0xffffffffu); // white over dark frames
        backend->names = {"Fake One", "Fake Two"};
    }

    void TearDown() override
    {
        window.reset();
        form.reset();
        theSettings = *saved;
    }

    // The window at width x height with its first camera opened.
    Form_WebCam& Open(int width = 660, int height = 280)
    {
        form = std::make_unique<Form_WebCam>(backend);
        window = std::make_unique<korvtest::gui::TestWindow>(*form, width, height);
        korvtest::gui::DrainMessages();
        return *form;
    }

    std::shared_ptr<Camera::FakeDevice> Device() const { return backend->LastDevice(); }

    void Deliver(Camera::FramePtr frame)
    {
        ASSERT_NE(Device(), nullptr);
        ASSERT_TRUE(Device()->Deliver(std::move(frame)));
        korvtest::gui::DrainMessages();
    }

    juce::Image Picture() { return korvtest::gui::Snapshot(*form); }

    static juce::uint32 At(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y).getARGB(); }

    std::shared_ptr<Camera::FakeBackend> backend = std::make_shared<Camera::FakeBackend>();
    std::unique_ptr<Form_WebCam> form;
    std::unique_ptr<korvtest::gui::TestWindow> window;
    std::unique_ptr<SettingsData> saved;
};

// A frame whose red grows with x (0 at the left, 255 at the right) and
// whose green grows with y.
inline Camera::FramePtr GradientFrame(int width, int height)
{
    auto frame = std::make_shared<Camera::Frame>();
    frame->width = width;
    frame->height = height;
    frame->rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &frame->rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            p[2] = 0;
        }
    return frame;
}

} // namespace cameratest
