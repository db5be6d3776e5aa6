#pragma once
// Small helpers shared by the command handlers: records as every handler
// starts them, unit conversion of incoming lengths, copying between axis
// vectors and record arrays, and passing an error on with a trace entry.
#include "core/AxisVector.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/ModalState.h"
#include "interpreter/record/MotionCmd.h"

namespace Interpreter {
namespace Cmd {

inline constexpr double kMmPerInch = 25.4;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDegToRad = kPi / 180.0;

// A zero-filled record of the type for the program line.
inline MotionCmd::Data NewRecord(MotionCmd::Type type, int line)
{
    MotionCmd::Data record;
    record.type = type;
    record.line = line;
    return record;
}

inline bool IsInch(const ModalState& modal)
{
    return modal.units == 1;
}

// X Y Z U V W times 25.4 in inch mode; A B C (degrees) never.
inline AxisVector LinearToMm(const ModalState& modal, AxisVector v)
{
    if (IsInch(modal)) {
        for (double* c : {&v.X, &v.Y, &v.Z, &v.U, &v.V, &v.W})
            *c *= kMmPerInch;
    }
    return v;
}

inline Vec3 LinearToMm(const ModalState& modal, Vec3 v)
{
    if (IsInch(modal)) {
        v.x *= kMmPerInch;
        v.y *= kMmPerInch;
        v.z *= kMmPerInch;
    }
    return v;
}

inline double LengthToMm(const ModalState& modal, double value)
{
    return IsInch(modal) ? value * kMmPerInch : value;
}

inline void CopyAxes(double (&destination)[kAxisCount], const AxisVector& source)
{
    for (int i = 0; i < kAxisCount; ++i)
        destination[i] = source.GetAxis(i);
}

inline AxisVector AxesOf(const double (&source)[kAxisCount])
{
    AxisVector v;
    for (int i = 0; i < kAxisCount; ++i)
        *v.AxisPtr(i) = source[i];
    return v;
}

// 0 stays 0; any other result gets the function's trace entry.
inline int PassError(InterpCls& interp, int result, const char* functionName)
{
    return result == 0 ? 0 : interp.error.LogError(result, functionName, false, nullptr);
}

// Where a move goes: the target words (millimetres, unset where no word),
// the machine target and the work target.
struct MoveTarget {
    AxisVector words;
    AxisVector machine;
    AxisVector work;
};

// The target of a move from the current machine and work positions, its
// axis words and polar words, with the program transformation applied.
inline int CalcMoveTarget(InterpCls& interp, const AxisVector& words, double polarDistance, double polarAngle,
                          bool machineCoordinates, MoveTarget& out, int distanceMode = -1,
                          int rotaryDistanceMode = -1)
{
    const RuntimeState& runtime = interp.runtime;
    double radius = polarDistance;
    return interp.utils.CalcTargetPosition(runtime.machinePosition, runtime.workPosition, words, polarAngle, radius,
                                           out.words, out.machine, out.work, machineCoordinates, true, distanceMode,
                                           rotaryDistanceMode);
}

// The warp raises the Z of moves of the loaded program while it is on and
// holds enough points.
inline bool WarpApplies(const InterpCls& interp)
{
    return !interp.runtime.textIsNotProgram && interp.runtime.modal.warpEnabled == 1 &&
           interp.transformation.warpPoints.Count() > 2;
}

// The machine point with the warp's Z offset added when the warp applies.
inline AxisVector WarpCorrected(const InterpCls& interp, AxisVector machine)
{
    if (WarpApplies(interp)) {
        double offset = 0.0;
        interp.transformation.GetWarpOffset(machine.X, machine.Y, offset);
        machine.Z += offset;
    }
    return machine;
}

// After an emitted move: where the record ended (warp included), the
// programmed machine point and its work coordinates.
inline void AdvancePositions(InterpCls& interp, const AxisVector& sync, const AxisVector& machine,
                             const AxisVector& work)
{
    RuntimeState& runtime = interp.runtime;
    runtime.syncPosition = sync;
    runtime.machinePosition = machine;
    runtime.workPosition = work;
    if (runtime.outputOn)
        ++runtime.motionCount;
}

} // namespace Cmd
} // namespace Interpreter
