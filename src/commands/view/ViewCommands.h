#pragma once
// The 3D-view camera commands that need computation (zoom to the position,
// zoom to the program, follow the position, centre the work zero), the reset
// of every window and view setting, and pasting a program from the
// clipboard. Message thread only.
#include "commands/dispatch/Command.h"
#include "commands/files/ProgramFiles.h"

#include <functional>

namespace ViewRules {

struct CameraSettings {
    double rotationX = 0, rotationY = 0, rotationZ = 0;
    double scaleX = 1, scaleY = 1, scaleZ = 1;
    double angleX = 0, angleY = 0;
};
// The settings' view rotation, scale and camera angles (single precision,
// as the view holds them).
CameraSettings CameraFromSettings();

struct ViewPoint {
    double x = 0, y = 0;
};
// The view-plane position of point p (machine coordinates) for a view whose
// origin is origin: the transform of the view's model-view matrix.
ViewPoint Transform(const CameraSettings& camera, const double origin[3], const double p[3]);

// The main window's size for the user area of the first display, centred
// in it.
ScreenArea MainWindowPlacement(const ScreenArea& userArea);

// The first local file of a clipboard text that is a list of file URIs
// (one a line, the file managers' "copy" / "cut" first line allowed); empty
// when the text is not such a list.
juce::String ClipboardFilePath(const juce::String& text);

} // namespace ViewRules

struct ViewCommandsSetup {
    Command* command = nullptr;       // required; its ports give view, window, machine
    ProgramFiles* files = nullptr;    // for the paste; null: paste does nothing
    // The extents of the loaded preview; false without one. Empty: the
    // command object's preview port.
    std::function<bool(PreviewExtents&)> extents;
};

class ViewCommands {
public:
    explicit ViewCommands(ViewCommandsSetup setup);

    void ZoomView();
    void ZoomPart();
    void ToggleFollowPosition();
    void CenterZero();
    void ResetWindows();
    void PasteProgram();

private:
    bool CurrentPoint(double p[3]);
    void SetPan(ViewPort& view, ViewPort::Placement placement, const ViewRules::ViewPoint& pan);
    void SetFieldOfView(ViewPort& view, double radians);
    void Tick(int id, bool ticked);

    Command& command;
    ProgramFiles* files;
    std::function<bool(PreviewExtents&)> extents;
};
