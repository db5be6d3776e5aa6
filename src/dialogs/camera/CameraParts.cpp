/*
 * Builds the camera window's content and runs the offset dialog as a modal window. Opening the
 * dialog returns at once; the busy mark set there is cleared in the modal callback, which runs
 * when the dialog ends.
 */
#include "dialogs/camera/CameraParts.h"

#include "kit/windows/MyDocumentWindow.h"
#include "parts/ShellParts.h"
#include "commands/dispatch/Command.h"
#include "dialogs/camera/Form_DlgWebCamOffset.h"
#include "dialogs/camera/Form_WebCam.h"
#include "hooks/MainFormHooks.h"
#include "platform/camera/V4l2Camera.h"

namespace CameraParts {

namespace {

juce::Component::SafePointer<MyDocumentWindow>& OpenOffsetWindow()
{
    // Turns null by itself when the window is deleted, so a finished dialog no longer counts as
    // open.
    static juce::Component::SafePointer<MyDocumentWindow> window;
    return window;
}

} // namespace

void InstallCameraParts(ShellParts::Parts& parts)
{
    parts.makeCamera = [] { return MakeCameraWindow(); };
}

std::unique_ptr<juce::Component> MakeCameraWindow(std::shared_ptr<Camera::Backend> backend)
{
    if (backend == nullptr)
        backend = std::make_shared<Camera::V4l2Backend>();
    return std::make_unique<Form_WebCam>(std::move(backend));
}

void ShowCameraOffsetDialog(std::function<void(int result)> closed)
{
    if (MyDocumentWindow* open = OpenOffsetWindow()) {
        open->toFront(true);
        // The closed function of this second call is dropped; only the one given at opening runs.
        return;
    }
    auto* content = new Form_DlgWebCamOffset();
    auto* window = new MyDocumentWindow(content, true, false, 0, 0, true);
    window->setName("Korvander " + content->getName());
    window->setVisible(true);
    OpenOffsetWindow() = window;
    MainFormHooks::SetBusy(true);
    // closed is captured by value because this call has returned long before the callback runs.
    window->enterModalState(true, juce::ModalCallbackFunction::create([closed](int result) {
                                MainFormHooks::SetBusy(false);
                                if (Command* command = theCommand.load())
                                    command->RefreshAll();
                                if (closed)
                                    closed(result);
                            }),
                            false);
}

} // namespace CameraParts
