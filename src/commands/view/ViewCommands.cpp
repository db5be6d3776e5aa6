/*
 * Computes camera placement for the 3D view, resets the window and view settings, and turns
 * clipboard text into a loaded program. The ViewRules functions do the arithmetic and text checks
 * and touch no window; the ViewCommands methods fetch the ports, call those rules and apply the
 * result. Pan and field of view go through SetPan and SetFieldOfView, which write the setting and
 * the view together so that both hold the same value. Ports are asked for at each call and may be
 * null, in which case the settings are still changed where a command has any of its own.
 */
#include "commands/view/ViewCommands.h"

#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

#include <cmath>

namespace ViewRules {

namespace {

// Rounds to single precision and back, so that computations here use the very value a float in the
// view would hold.
double AsFloat(double v) { return static_cast<double>(static_cast<float>(v)); }

} // namespace

CameraSettings CameraFromSettings()
{
    const SettingsData& s = theSettings;
    CameraSettings c;
    c.rotationX = AsFloat(s.displayCameraRotationX);
    c.rotationY = AsFloat(s.displayCameraRotationY);
    c.rotationZ = AsFloat(s.displayCameraRotationZ);
    c.scaleX = AsFloat(s.displayCameraScaleX);
    c.scaleY = AsFloat(s.displayCameraScaleY);
    c.scaleZ = AsFloat(s.displayCameraScaleZ);
    c.angleX = AsFloat(s.displayCameraAngleX);
    c.angleY = AsFloat(s.displayCameraAngleY);
    return c;
}

// The steps are rotation about X, Y and Z, then scaling, then the camera tilt about X and Y;
// changing their order changes the picture. Depth is dropped, and y5 is final because a turn about
// Y leaves y alone. The pan is not included. With no rotation and scale 1, origin (10, 0, 0) and
// point (15, 2, 0) give (5, 2).
ViewPoint Transform(const CameraSettings& c, const double origin[3], const double p[3])
{
    const double x = p[0] - origin[0], y = p[1] - origin[1], z = p[2] - origin[2];
    const double y1 = y * std::cos(c.rotationX) - z * std::sin(c.rotationX);
    const double z1 = y * std::sin(c.rotationX) + z * std::cos(c.rotationX);
    const double x2 = x * std::cos(c.rotationY) + z1 * std::sin(c.rotationY);
    const double z2 = z1 * std::cos(c.rotationY) - x * std::sin(c.rotationY);
    const double x3 = x2 * std::cos(c.rotationZ) - y1 * std::sin(c.rotationZ);
    const double y3 = x2 * std::sin(c.rotationZ) + y1 * std::cos(c.rotationZ);
    const double x4 = x3 * c.scaleX, y4 = y3 * c.scaleY, z4 = z2 * c.scaleZ;
    const double y5 = y4 * std::cos(c.angleX) - z4 * std::sin(c.angleX);
    const double z5 = y4 * std::sin(c.angleX) + z4 * std::cos(c.angleX);
    const double x6 = x4 * std::cos(c.angleY) + z5 * std::sin(c.angleY);
    return {x6, y5};
}

// The limits are exclusive and the height decides first; the width matters only above 1000. An
// area of 1920 x 1040 at (0, 0) gives 900 x 680 at (510, 180). The area's own x and y are added so
// that the window stays centred when the area does not start at 0.
ScreenArea MainWindowPlacement(const ScreenArea& area)
{
    int width = 600, height = 400;
    if (area.height > 1000) {
        width = area.width > 1920 ? 1280 : 900;
        height = area.width > 1920 ? 720 : 680;
    } else if (area.height > 600) {
        width = 800;
        height = 600;
    } else if (area.height > 480) {
        width = 640;
        height = 480;
    }
    return {area.x + area.width / 2 - width / 2, area.y + area.height / 2 - height / 2, width, height};
}

juce::String ClipboardFilePath(const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines(text.trim());
    lines.trim();
    lines.removeEmptyStrings();
    // Only the first line may be this word, and it is matched in lower case exactly; anywhere else
    // it makes the text no list.
    if (!lines.isEmpty() && (lines[0] == "copy" || lines[0] == "cut"))
        lines.remove(0);
    if (lines.isEmpty())
        return {};
    // Every line is checked before any is used, so a program that merely contains a file URI
    // somewhere is still taken as program text.
    for (const juce::String& line : lines)
        if (!line.startsWithIgnoreCase("file://") && !line.startsWithChar('#'))
            return {};
    // Lines with '#' are comments in a URI list and are passed over; a text of nothing but such
    // lines ends in the empty result below.
    for (const juce::String& line : lines) {
        if (line.startsWithChar('#'))
            continue;
        const juce::URL url(line);
        if (!url.isLocalFile())
            return {};
        return url.getLocalFile().getFullPathName();
    }
    return {};
}

} // namespace ViewRules

// setup.command is dereferenced at once and must not be null. The Command is held by reference and
// has to outlive this object.
ViewCommands::ViewCommands(ViewCommandsSetup setup)
    : command(*setup.command), files(setup.files), extents(std::move(setup.extents))
{
    if (!extents)
        extents = [&command = command](PreviewExtents& out) {
            PreviewPort* preview = command.GetPorts().preview;
            return preview != nullptr && preview->GetExtents(out);
        };
}

// The simulation marker wins over the real machine position. Otherwise an axis without a known
// value counts as 0, so p is always filled with usable numbers and the result is always true.
bool ViewCommands::CurrentPoint(double p[3])
{
    ViewPort* view = command.GetPorts().view;
    if (view != nullptr && view->GetSimulationMarker(p[0], p[1], p[2]))
        return true;
    MachinePort* machine = command.GetPorts().machine;
    const AxisVector position = machine != nullptr ? machine->GetMachinePosition() : AxisVector{};
    p[0] = AxisVector::IsSet(position.X) ? position.X : 0.0;
    p[1] = AxisVector::IsSet(position.Y) ? position.Y : 0.0;
    p[2] = AxisVector::IsSet(position.Z) ? position.Z : 0.0;
    return true;
}

// The placement comes by value with whatever origin the caller has put in it, and the whole of it
// is sent to the view; only the pan goes to the settings here. The pan is narrowed to float first
// and the setting is taken from that, so the two cannot differ by rounding.
void ViewCommands::SetPan(ViewPort& view, ViewPort::Placement placement, const ViewRules::ViewPoint& pan)
{
    placement.panX = static_cast<float>(pan.x);
    placement.panY = static_cast<float>(pan.y);
    theSettings.displayCameraPanX = static_cast<double>(placement.panX);
    theSettings.displayCameraPanY = static_cast<double>(placement.panY);
    view.SetPlacement(placement);
}

void ViewCommands::SetFieldOfView(ViewPort& view, double radians)
{
    ViewPort::Camera camera = view.GetCamera();
    camera.fieldOfView = static_cast<float>(radians);
    theSettings.displayCameraFieldOfView = static_cast<double>(camera.fieldOfView);
    view.SetCamera(camera);
}

// Changes the entry's mark only, and an id without an entry is passed over; the callers run
// RefreshAll afterwards.
void ViewCommands::Tick(int id, bool ticked)
{
    if (CommandEntry* entry = command.GetEntry(id))
        entry->ticked = ticked;
}

// Pans to the current point and sets a fixed zoom, leaving the view's origin as it is.
void ViewCommands::ZoomView()
{
    ViewPort* view = command.GetPorts().view;
    if (view == nullptr)
        return;
    double p[3];
    CurrentPoint(p);
    const ViewPort::Placement placement = view->GetPlacement();
    const double origin[3] = {placement.originX, placement.originY, placement.originZ};
    SetPan(*view, placement, ViewRules::Transform(ViewRules::CameraFromSettings(), origin, p));
    const float distance = std::abs(view->GetPlacement().distance);
    // At distance zero the division has no meaning, so the field of view is kept. Otherwise the
    // angle spans 20 units to each side at 1.2 times the distance: distance 100 gives 2 * atan(20
    // / 120), about 0.33 radians.
    if (distance > 0.0f)
        SetFieldOfView(*view, 2.0 * std::atan(20.0 / (1.2 * distance)));
    view->Redraw();
}

// Centres on the middle of the feed moves but takes the size from the extents of all moves, so the
// two can come from different boxes.
void ViewCommands::ZoomPart()
{
    ViewPort* view = command.GetPorts().view;
    if (view == nullptr)
        return;
    PreviewExtents box;
    extents(box); // without a preview: all zero, the fallbacks below
    double centre[3];
    for (int i = 0; i < 3; ++i)
        centre[i] = (box.feedMin[i] + box.feedMax[i]) * 0.5;
    // Twice the larger of the X and Y spans; Z does not count. A box of 100 x 60 gives 200, and at
    // distance 100 the angle is 2 * atan(100 / 120), about 1.39 radians.
    float size = static_cast<float>(2.0 * std::max(box.allMax[0] - box.allMin[0], box.allMax[1] - box.allMin[1]));
    // Written as a negated comparison so that NaN also takes the fallback, which a plain "less
    // than" would let through. The first fallback is the X travel plus a fifth: limits of -300 and
    // 0 give 360.
    if (!(size >= 0.01f))
        size = static_cast<float>((theSettings.motionLimitPos[0] - theSettings.motionLimitNeg[0]) * 1.2);
    if (!(size >= 0.01f))
        size = 50.0f;
    const ViewPort::Placement placement = view->GetPlacement();
    const double origin[3] = {placement.originX, placement.originY, placement.originZ};
    SetPan(*view, placement, ViewRules::Transform(ViewRules::CameraFromSettings(), origin, centre));
    const float distance = std::abs(placement.distance);
    if (distance > 0.0f)
        SetFieldOfView(*view, 2.0 * std::atan(0.5 * static_cast<double>(size) / (1.2 * distance)));
    view->Redraw();
}

// Switching on moves the origin to the current point; switching off moves it back to machine zero
// without a jump in the picture. The setting and the tick change even when there is no view.
void ViewCommands::ToggleFollowPosition()
{
    theSettings.displayFollowPosition = theSettings.displayFollowPosition == 0 ? 1 : 0;
    if (ViewPort* view = command.GetPorts().view) {
        ViewPort::Placement placement = view->GetPlacement();
        const ViewRules::CameraSettings camera = ViewRules::CameraFromSettings();
        if (theSettings.displayFollowPosition != 0) {
            double p[3];
            CurrentPoint(p);
            placement.originX = p[0];
            placement.originY = p[1];
            placement.originZ = p[2];
            // With the origin on the point itself, a pan of zero puts that point in the middle.
            SetPan(*view, placement, {0.0, 0.0});
        } else {
            const double oldOrigin[3] = {placement.originX, placement.originY, placement.originZ};
            const double zero[3] = {0.0, 0.0, 0.0};
            // The transform is linear, so moving the origin to zero shifts every point by the
            // transform of the old origin. Adding that shift to the pan cancels it: unrotated at
            // scale 1, an old origin of X 10 with pan 1 becomes origin 0 with pan 11.
            const ViewRules::ViewPoint shift = ViewRules::Transform(camera, zero, oldOrigin);
            const ViewRules::ViewPoint pan{shift.x + placement.panX, shift.y + placement.panY};
            placement.originX = placement.originY = placement.originZ = 0.0;
            SetPan(*view, placement, pan);
        }
        view->Redraw();
    }
    Tick(165, theSettings.displayFollowPosition != 0);
    command.RefreshAll();
}

// Following is switched off first, since the origin is now fixed at the converted work position.
// The old pan is discarded here, unlike when following is toggled off.
void ViewCommands::CenterZero()
{
    theSettings.displayFollowPosition = 0;
    if (ViewPort* view = command.GetPorts().view) {
        AxisVector work{}, machine{};
        theInterp.utils.ToMachine(work, machine, true);
        ViewPort::Placement placement = view->GetPlacement();
        placement.originX = machine.X;
        placement.originY = machine.Y;
        placement.originZ = machine.Z;
        SetPan(*view, placement, {0.0, 0.0});
        view->Redraw();
    }
    Tick(165, false);
    command.RefreshAll();
}

// Settings are written whether or not the view and window exist; the main window's bounds are the
// exception, as they need the display's area. Afterwards the ticks of the touched commands agree
// with their settings.
void ViewCommands::ResetWindows()
{
    SettingsData& s = theSettings;
    // Minus 30 degrees in radians, -pi / 6. The camera angles below use the float form of the same
    // angle, so that the settings equal what the view is given.
    const double sixth = -0.5235987755982988;
    s.displayCameraPerspectiveX = sixth;
    s.displayCameraPerspectiveY = sixth;
    const float angle = -0.5235988f;
    s.displayCameraAngleX = static_cast<double>(angle);
    s.displayCameraAngleY = static_cast<double>(angle);
    s.displayCameraAngleZ = 0.0;
    const CommandPorts& ports = command.GetPorts();
    if (ViewPort* view = ports.view) {
        // The camera is read, changed and written back, so the fields not named here, such as the
        // field of view, keep their values.
        ViewPort::Camera camera = view->GetCamera();
        camera.angleX = angle;
        camera.angleY = angle;
        camera.angleZ = 0.0f;
        view->SetCamera(camera);
        ViewPort::Placement placement = view->GetPlacement();
        placement.originX = placement.originY = placement.originZ = 0.0;
        SetPan(*view, placement, {0.0, 0.0});
    } else {
        // SetPan needs a view, so without one the stored pan is cleared directly.
        s.displayCameraPanX = s.displayCameraPanY = 0.0;
    }
    // Each row ties a setting to its reset value and to the command whose tick shows it, so a new
    // display flag needs only a new row.
    const struct {
        int32_t* setting;
        int32_t value;
        int id;
    } flags[] = {
        {&s.displayFollowPosition, 0, 165}, {&s.displayGrid, 1, 168},       {&s.displayAxesLines, 1, 169},
        {&s.displayAxesCenter, 1, 170},     {&s.displayGauges, 7, 174},     {&s.displayLimits, 1, 171},
        {&s.displayExtents, 1, 172},        {&s.displayToolpathHistory, 1, 173}, {&s.displayHoover, 1, 175},
        {&s.displayCompleted, 1, 176},      {&s.displayDepthTest, 0, 177},  {&s.displayMultisample, 1, 178},
        {&s.displayObjects, 1, 179},
    };
    for (const auto& flag : flags) {
        *flag.setting = flag.value;
        // Any positive value counts as ticked, so the gauges' 7 gives a tick just as a 1 does.
        Tick(flag.id, flag.value > 0);
    }
    if (ports.view != nullptr)
        ports.view->Redraw();

    s.displayState = 0;
    MainWindowPort* window = ports.window;
    ScreenArea area;
    // Without a window or a known display area the stored bounds and panel splits stay as they
    // were, as there is nothing to compute a placement from.
    if (window != nullptr && window->GetMainDisplayUserArea(area)) {
        const ScreenArea bounds = ViewRules::MainWindowPlacement(area);
        s.displayX = bounds.x;
        s.displayY = bounds.y;
        s.displayW = bounds.width;
        s.displayH = bounds.height;
        window->PlaceMainWindow(bounds);
        window->ResetPanelSplits(260, 3);
        s.displayBar1 = 260;
        s.displayBar2 = 260;
    }
    s.displayDlgX = s.displayDlgY = -1;
    s.displayLogX = s.displayLogY = -1;
    s.displayLogW = 542;
    s.displayLogH = 480;
    s.displayCamX = s.displayCamY = -1;
    s.displayCamW = 480;
    s.displayCamH = 310;

    // For each of the three panels the setting, the panel and the tick change together; without a
    // window the setting and the tick still do.
    s.displayPanelPos = 1;
    if (window != nullptr)
        window->SetPositionPanelVisible(true);
    Tick(181, true);
    command.RefreshAll();
    s.displayPanel3D = 1;
    if (window != nullptr)
        window->Set3DPanelVisible(true);
    Tick(182, true);
    s.displayPanelGCode = 1;
    if (window != nullptr)
        window->SetGCodePanelVisible(true);
    Tick(183, true);
    command.RefreshAll();
}

// Text that is a list of files opens the first of them; any other text is loaded as the program
// itself. Nothing happens while the machine runs, without a ProgramFiles object or with an empty
// clipboard.
void ViewCommands::PasteProgram()
{
    if (command.IsMachineRunning() || files == nullptr)
        return;
    MainWindowPort* window = command.GetPorts().window;
    if (window == nullptr)
        return;
    const juce::String text = window->GetClipboardText();
    if (text.isEmpty())
        return;
    const juce::String path = ViewRules::ClipboardFilePath(text);
    // Once the text is known to be a file list it never reaches LoadProgramLines, otherwise the
    // URIs would be loaded as program lines.
    if (path.isNotEmpty()) {
        // A copied folder, or a file that is gone, is nothing to paste.
        if (juce::File(path).existsAsFile())
            files->OpenOrImport(path);
        return;
    }
    files->LoadProgramLines(text);
}
