// Coordinate systems and offsets: selecting a system, the G92, G52, scaling
// and rotation settings, and the G10 writes of the coordinate-system table
// and the tool table. Each change ends in a synchronisation point.
#include "interpreter/exec/CmdCommon.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"

#include <cmath>

namespace Interpreter {

using namespace Cmd;

namespace {

constexpr const char* kSystemMessage = "Coordinate system number is not valid";

// Axes 3 to 5 are the rotary ones. The distinction decides which distance mode, linear or rotary,
// applies to a value.
bool IsLinearAxis(int axis)
{
    return axis < 3 || axis > 5;
}

} // namespace

// Copies the offsets and the rotation of the table entry into the modal state. Later writes to the
// table do not show in these copies, so Cmd_Set_CoordinateSystem calls this again for the active
// system.
int LineExecCls::Cmd_CoordinateSystem(int line, int system)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_CoordinateSystem";
    const CoordinateSystemEntry* const entry = interp->setup.coordinateSystems.Get(system);
    if (entry == nullptr)
        return interp->error.LogError(1, name, true, kSystemMessage);
    ModalState& modal = interp->runtime.modal;
    modal.coordinateSystem = system;
    modal.coordinateSystemOffsets = entry->offsets;
    modal.coordinateSystemRotation = entry->rotation;
    return PassError(*interp, Cmd_StopAndSync(line), name);
}

int LineExecCls::Cmd_WorkOffset(int line, const AxisVector& words, uint8_t cancelForm, uint8_t machineCoordinates)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_WorkOffset";
    RuntimeState& runtime = interp->runtime;
    ModalState& modal = runtime.modal;
    const AxisVector given = LinearToMm(modal, words);
    AxisVector& offsets = modal.workOffsets;

    // In this form the values are the offsets themselves, not a wanted position, and without any
    // values the whole offset is cleared.
    if (cancelForm != 0) {
        if (given.AnySet())
            offsets.SetFrom(given);
        else
            offsets.Zero();
        return PassError(*interp, Cmd_StopAndSync(line), name);
    }

    // The current work position has to be found while the old offsets still apply, because the
    // change below is measured against it.
    AxisVector currentWork;
    int result = interp->utils.ToWork(runtime.machinePosition, currentWork, true);
    if (result != 0)
        return PassError(*interp, result, name);
    AxisVector wanted = given;
    if (machineCoordinates != 0) {
        // G53 G92: the given values are machine coordinates; the offset
        // moves by the distance between here and there in work coordinates.
        AxisVector target = given;
        // Axes without a word take the current machine position, so ToWork gets a complete point
        // to convert.
        target.FillUnset(runtime.machinePosition);
        result = interp->utils.ToWork(target, wanted, true);
        if (result != 0)
            return PassError(*interp, result, name);
    }
    for (int axis = 0; axis < kAxisCount; ++axis) {
        // The offset grows by the difference between the present reading and the wanted one, so
        // the machine stands still while its work position is renamed. At work X 30, G92 X10 adds
        // 20. For a G53 target whose work position is X 60, the same place adds 30 - 60 = -30.
        // Axes without a word keep their offset.
        if (AxisVector::IsSet(given.GetAxis(axis)))
            *offsets.AxisPtr(axis) += currentWork.GetAxis(axis) - wanted.GetAxis(axis);
    }
    return PassError(*interp, Cmd_StopAndSync(line), name);
}

int LineExecCls::Cmd_AxisOffset(int line, const AxisVector& offsets)
{
    ModalState& modal = interp->runtime.modal;
    modal.axisOffsets.SetFrom(LinearToMm(modal, offsets));
    return PassError(*interp, Cmd_StopAndSync(line), "Interpreter::LineExecCls::Cmd_AxisOffset");
}

int LineExecCls::Cmd_AxisScale(int line, const Vec3& centre, const Vec3& factors)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_AxisScale";
    // Work coordinates are found by dividing by the factors: a zero factor
    // would make every later position infinite or NaN.
    if (factors.x == 0.0 || factors.y == 0.0 || factors.z == 0.0)
        return interp->error.LogError(1, name, true, "Scale factor of zero is not valid");
    ModalState& modal = interp->runtime.modal;
    // Factors are plain ratios and are stored as given; only the centre is a length and is
    // converted.
    modal.scaleFactors = factors;
    modal.scaleCentre = LinearToMm(modal, centre);
    return PassError(*interp, Cmd_StopAndSync(line), name);
}

// Only the centre is converted to millimetres; the angle does not depend on the length unit.
int LineExecCls::Cmd_AxisRotation(int line, const Vec3& centre, double angle)
{
    ModalState& modal = interp->runtime.modal;
    modal.rotationAngle = angle;
    modal.rotationCentre = LinearToMm(modal, centre);
    return PassError(*interp, Cmd_StopAndSync(line), "Interpreter::LineExecCls::Cmd_AxisRotation");
}

int LineExecCls::Cmd_Set_CoordinateSystem(int line, int system, const AxisVector& values, double rotation)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_Set_CoordinateSystem";
    InterpSetup& setup = interp->setup;
    CoordinateSystemEntry* const entry = setup.coordinateSystems.Get(system);
    if (entry == nullptr)
        return interp->error.LogError(1, name, true, kSystemMessage);
    // An entry number of -1 marks a free entry, which takes the number of the system below. Any
    // other number that differs from the requested one is refused before something is written.
    if (entry->number != -1 && entry->number != system)
        return interp->error.LogError(1, name, true, "Unexpected");

    const ModalState& modal = interp->runtime.modal;
    const AxisVector given = LinearToMm(modal, values);
    const bool linearIncremental = modal.distanceMode == 1;
    const bool rotaryIncremental = modal.rotaryDistanceMode == 1;
    entry->number = system;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const double v = given.GetAxis(axis);
        if (!AxisVector::IsSet(v))
            continue;
        // In incremental mode a value adds to the stored one: 10 with a given 2 becomes 12, in
        // absolute mode 2. Linear and rotary axes each follow their own distance mode, so one call
        // can add to X and replace A.
        const bool add = IsLinearAxis(axis) ? linearIncremental : rotaryIncremental;
        double& stored = *entry->offsets.AxisPtr(axis);
        stored = add ? stored + v : v;
    }
    // The rotation follows the linear distance mode, not the rotary one.
    if (AxisVector::IsSet(rotation))
        entry->rotation = linearIncremental ? entry->rotation + rotation : rotation;
    setup.coordinateSystemsChanged = 1;

    // The active system is selected again so that its new values apply.
    const int result = system == modal.coordinateSystem ? Cmd_CoordinateSystem(line, system) : Cmd_StopAndSync(line);
    return PassError(*interp, result, name);
}

int LineExecCls::Cmd_Set_ToolTable(int line, int tool, const AxisVector& offsets, double diameter, double I,
                                   double J)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_Set_ToolTable";
    InterpSetup& setup = interp->setup;
    ToolRecord* const entry = setup.toolTable.Get(tool);
    if (entry == nullptr)
        return interp->error.LogError(1, name, true, "Tool number is not valid");
    // As in the coordinate-system table, -1 marks a free entry and a different number is refused
    // before anything is written.
    if (entry->number != -1 && entry->number != tool)
        return interp->error.LogError(1, name, true, "Unexpected");

    ModalState& modal = interp->runtime.modal;
    entry->number = tool;
    entry->offsets.SetFrom(LinearToMm(modal, offsets));
    if (AxisVector::IsSet(diameter))
        entry->D = LengthToMm(modal, diameter);
    if (AxisVector::IsSet(I))
        entry->I = I;
    if (AxisVector::IsSet(J))
        entry->J = J;
    setup.toolTableChanged = 1;

    // The modal state holds copies of the diameter and offsets, so they are refreshed once the
    // entry is complete. The current and the selected tool are tested separately because the same
    // tool can be both.
    if (tool == modal.currentTool) {
        modal.currentToolDiameter = entry->D;
        modal.currentToolOffsets = entry->offsets;
    }
    if (tool == modal.selectedTool) {
        modal.selectedToolDiameter = entry->D;
        modal.selectedToolOffsets = entry->offsets;
    }
    return PassError(*interp, Cmd_StopAndSync(line), name);
}

} // namespace Interpreter
