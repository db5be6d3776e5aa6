#pragma once
// The camera window and the camera offset dialog in the running program:
// the shell's camera window content over the V4L2 backend, and the dialog
// the command "Set Offset ..." opens.
#include "platform/camera/CameraBackend.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ShellParts {
struct Parts;
}

namespace CameraParts {

// Fills the shell's camera window seam.
void InstallCameraParts(ShellParts::Parts& parts);

// The camera window's content over a backend (the program's: V4L2 on /dev).
std::unique_ptr<juce::Component> MakeCameraWindow(std::shared_ptr<Camera::Backend> backend = nullptr);

// Opens the camera offset dialog in a modal window titled "Korvander Camera
// Offset" (nothing when it is open already). The main form is marked busy
// while it is open; when it ends, the mark is cleared and the commands and
// toolbars are refreshed, then closed (if given) runs with the result.
void ShowCameraOffsetDialog(std::function<void(int result)> closed = nullptr);

} // namespace CameraParts
