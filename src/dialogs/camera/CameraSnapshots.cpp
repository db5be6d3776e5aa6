// The camera window and the camera offset dialog as tools/ui-snapshot draws
// them: the window over a fake camera that delivers one synthetic frame
// (and over no camera at all), the dialog over the profile's offsets.
#include "kit/snapshot/SnapshotPage.h"
#include "dialogs/camera/CameraParts.h"
#include "dialogs/camera/Form_DlgWebCamOffset.h"
#include "dialogs/camera/Form_WebCam.h"
#include "platform/camera/FakeCamera.h"
#include "settings/SettingsData.h"

namespace UiSnapshot {

namespace {

std::shared_ptr<Camera::FakeBackend> FakeWithPattern()
{
    auto backend = std::make_shared<Camera::FakeBackend>();
    backend->names = {"Fake Camera (synthetic frames)", "Second Fake"};
    backend->firstFrame = Camera::MakeTestPattern(800, 600);
    return backend;
}

std::unique_ptr<juce::Component> SizedCamera(std::shared_ptr<Camera::Backend> backend, const Context& context)
{
    auto window = CameraParts::MakeCameraWindow(std::move(backend));
    window->setSize(context.width > 0 ? context.width : 640, context.height > 0 ? context.height : 480);
    return window;
}

} // namespace

std::unique_ptr<juce::Component> MakeCameraWindowPage(const Context& context)
{
    theSettings.displayCamScale = 10;
    theSettings.displayCamSld = 100;
    theSettings.colorCam = static_cast<int32_t>(0xffffff00u);
    return SizedCamera(FakeWithPattern(), context);
}

std::unique_ptr<juce::Component> MakeCameraWithoutDevicePage(const Context& context)
{
    return SizedCamera(std::make_shared<Camera::FakeBackend>(), context);
}

std::unique_ptr<juce::Component> MakeCameraOffsetDialog(const Context&)
{
    return std::make_unique<Form_DlgWebCamOffset>();
}

} // namespace UiSnapshot
