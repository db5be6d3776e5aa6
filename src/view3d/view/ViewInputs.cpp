/*
 * Gathers one frame's view inputs from the global settings, the machine status, the motion engine
 * and the interpreter into a single record returned by value. FromProgram fills it in order:
 * selection, machine position, work offsets, executing line, show flags and colours, then the
 * scene limits, and last the marks, which need the scene's origin. A display number that is not
 * finite is replaced by a fixed value, whereas an unknown machine position stays NaN. The
 * executing line is -1 whenever no completed part is to be shown.
 */
#include "view3d/view/ViewInputs.h"

#include "interpreter/machine/MachineState.h"
#include "interpreter/Interp.h"
#include "motion/engine/MotionEngine.h"
#include "view3d/sim/SimSlider.h"
#include "settings/SettingsData.h"
#include "view3d/loader/GCodeLoader.h"

#include <algorithm>
#include <cmath>

namespace View3D {

namespace {

void CopyAxes(const AxisVector& v, double (&out)[9])
{
    // This order gives each group three neighbouring slots, XYZ from 0, ABC from 3 and UVW from 6,
    // the layout GroupDrawn indexes with 3 * group.
    const double values[9] = {v.X, v.Y, v.Z, v.A, v.B, v.C, v.U, v.V, v.W};
    for (int a = 0; a < 9; ++a)
        out[a] = values[a];
}

// The history, markers and gauges of FromProgram.
void FillSceneMarks(FrameInputs& in)
{
    const SettingsData& s = theSettings;
    in.toolpathHistory = s.displayToolpathHistory != 0;
    in.historyColour = static_cast<uint32_t>(s.color3DToolpathHistory);
    in.positionColour = static_cast<uint32_t>(s.color3DPositionPos);
    in.simColour = static_cast<uint32_t>(s.color3DPositionSim);
    // The finite test comes first because clamp would pass NaN through. A setting of 0.2 gives 1,
    // 35 gives 20, and NaN or infinity gives 1.
    in.handleSize = std::isfinite(s.displayHandleSize) ? static_cast<float>(std::clamp(s.displayHandleSize, 1.0, 20.0)) : 1.0f;
    for (int a = 0; a < 9; ++a)
        in.orientation[a] = std::isfinite(s.displayAxisOrientation[a]) ? static_cast<float>(s.displayAxisOrientation[a]) : 0.0f;
    in.activeTool = theInterp.runtime.modal.currentTool;
    double diameter = 0;
    // Tool 0, tool 301, a failed lookup or a diameter that is not finite leaves the field at its
    // initial 0.
    if (in.activeTool >= 1 && in.activeTool <= 300 && theInterp.utils.GetToolDiameter(in.activeTool, diameter) == 0 &&
        std::isfinite(diameter))
        in.activeToolDiameter = static_cast<float>(diameter);
    double sim[9];
    CopyAxes(Panels::GetSimPosition(), sim);
    in.simVisible = true;
    for (int a = 0; a < 9; ++a) {
        // One axis that is not finite hides the simulated marker for good, since later finite axes
        // cannot turn the flag back on.
        in.simVisible = in.simVisible && std::isfinite(sim[a]);
        in.sim[a] = sim[a] + in.scene.origin[a];
    }
    in.gauges.mask = s.displayGauges;
    for (int a = 0; a < 9; ++a) {
        in.gauges.axisOrder[a] = s.displayAxisOrder[a];
        in.gauges.limitNeg[a] = s.motorLimitNeg[a];
        in.gauges.limitPos[a] = s.motorLimitPos[a];
    }
    in.gaugeColour = static_cast<uint32_t>(s.color3DGauges);
}

} // namespace

int ExecutingLineForCompletedPart()
{
    if (theSettings.displayCompleted == 0)
        return -1;
    // Each global pointer is loaded once into a local, so the null test and the later uses see the
    // same object.
    MachineState* machine = theMachineState.load();
    MotionEngine* engine = theMotionEngine.load();
    if (machine == nullptr || engine == nullptr || !machine->isinit || !machine->versionOk)
        return -1;
    // An idle engine alone does not end the completed part: the controller may still be working
    // through buffered moves, so its buffer must be empty too.
    if (engine->GetState() == 0 && machine->bufferempty)
        return -1;
    return engine->GetRing().GetLineAtIndex(machine->sourceidx);
}

FrameInputs FrameInputs::FromProgram(GCode_Loader* loader)
{
    FrameInputs in;
    in.loader = loader;
    if (loader != nullptr)
        in.selection = loader->GetSelectedLines();
    const SettingsData& s = theSettings;
    if (MachineState* machine = theMachineState.load()) {
        for (int a = 0; a < 9; ++a)
            in.machine[a] = machine->machine[a];
    } else {
        // The array starts as zeros, which would read as a real position at the machine's origin.
        for (double& v : in.machine)
            v = std::nan("");
    }
    CopyAxes(theInterp.runtime.modal.coordinateSystemOffsets, in.workZero);
    in.workZeroRotation = theInterp.runtime.modal.coordinateSystemRotation;
    AxisVector origin{};
    double angle = 0;
    theInterp.utils.GetWorkOrigin(origin, angle);
    CopyAxes(origin, in.workOrigin);
    in.workOriginAngle = angle;
    in.executingLine = ExecutingLineForCompletedPart();

    in.grid = s.displayGrid != 0;
    in.axesLines = s.displayAxesLines != 0;
    in.axesCenter = s.displayAxesCenter != 0;
    in.limits = s.displayLimits != 0;
    in.extents = s.displayExtents != 0;
    in.hover = s.displayHoover != 0;
    in.depthTest = s.displayDepthTest != 0;
    in.multisample = s.displayMultisample != 0;
    in.followPosition = s.displayFollowPosition != 0;
    in.axisLink = s.displayAxisLink != 0;
    for (int a = 0; a < 9; ++a)
        in.axisEnabled[a] = s.displayAxisEnabled[a] != 0;
    in.back = static_cast<uint32_t>(s.color3DBack);
    in.extentsAll = static_cast<uint32_t>(s.color3DExtents);
    in.extentsFeed = static_cast<uint32_t>(s.color3DExtentsFeed);
    in.selected = static_cast<uint32_t>(s.color3DToolpathSelected);
    in.completed = static_cast<uint32_t>(s.color3DToolpathCompleted);
    in.hovered = static_cast<uint32_t>(s.color3DToolpathHover);
    in.wire = static_cast<uint32_t>(s.color3DWire);
    in.wireSkin = static_cast<uint32_t>(s.color3DWireSkin);
    in.thickness = std::isfinite(s.color3DThickness) ? static_cast<float>(s.color3DThickness) : 1.0f;
    in.scene = Scene::SceneLimits::FromSettings();
    // Must follow the assignment of in.scene, whose origin is added to the simulated position.
    FillSceneMarks(in);
    in.userObjects = Mesh::UserObjectInputs::FromSettings();
    return in;
}

} // namespace View3D
