// Straight moves: rapids, feed lines, spindle-synchronised moves, probe moves
// and the moves to and the storing of the two home positions.
#include "interpreter/exec/CmdCommon.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"
#include "interpreter/exec/Transformation.h"
#include "settings/SettingsData.h"

#include <cmath>

namespace Interpreter {

using namespace Cmd;

namespace {

// An axis that changes by no more than this counts as standing still when the rapid speed is
// chosen.
constexpr double kMoveTolerance = 1e-11;
constexpr double kProbeDrawTolerance = 1e-13;
constexpr double kProbeSearchDistance = 100000.0; // open-ended search of G38.1
constexpr double kProbeDrawDistance = 25.0;       // how far the preview draws a probe move
constexpr int kSegmentSynch = 5;
constexpr int kSegmentProbe = 6;

const char* const kInverseTimeMessage = "Inverse time move without %s word is not valid";

// Rapids of the rotary axes alone have their own speed.
double TraverseSpeedPerMinute(const MotionCmd::MovePayload& move)
{
    bool rotary = false;
    bool other = false;
    // Axes 3 to 5 are the rotary ones. As soon as another axis moves too, or when no axis moves at
    // all, the general rapid speed applies.
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (!(std::fabs(move.delta[axis]) > kMoveTolerance))
            continue;
        if (axis >= 3 && axis <= 5)
            rotary = true;
        else
            other = true;
    }
    return rotary && !other ? theSettings.speedTraverseABC : theSettings.speedTraverse;
}

MotionCmd::Data TraverseRecord(int line, const AxisVector& start, const AxisVector& end)
{
    MotionCmd::Data record = NewRecord(MotionCmd::MoveTraverse, line);
    CopyAxes(record.move.start, start);
    CopyAxes(record.move.end, end);
    // Has to come before the speed is chosen, because TraverseSpeedPerMinute reads the per-axis
    // differences in move.delta.
    record.CalcLength();
    // The settings hold speeds per minute while the record takes them per second: 6000 becomes
    // 100.
    const double speed = TraverseSpeedPerMinute(record.move) / 60.0;
    record.move.speedMode = 0;
    record.move.speed = speed;
    record.move.speedValue = speed;
    return record;
}

void SetMotionMode(ModalState& modal, int code)
{
    // A negative code means that the move must not change the modal motion mode. Cmd_Home_GoTo
    // uses this for its intermediate point.
    if (code >= 0)
        modal.motionMode = code;
}

// Calls the preview callback without testing it, so callers check segmentCallback for null first.
// A false result makes them stop with error code 2.
bool DrawSegment(InterpCls& interp, int line, const AxisVector& point, int kind)
{
    double position[kAxisCount];
    CopyAxes(position, point);
    return interp.segmentCallback(interp.segmentUser, line, position, kind, interp.runtime.modal.feedPerMinute);
}

// After a rapid or feed line has gone out (result 0): the positions move on
// to its end, and the run's first move is flushed so that it does not wait
// behind anything held back.
int FinishMove(LineExecCls& exec, InterpCls& interp, int result, const AxisVector& end, const MoveTarget& target,
               const char* name)
{
    // On failure the positions stay where they were, so the next move still starts from the last
    // point that was reached.
    if (result != 0)
        return PassError(interp, result, name);
    AdvancePositions(interp, end, target.machine, target.work);
    if (interp.runtime.outputOn && interp.runtime.motionCount == 1)
        result = exec.MotionCmd_FlushPending(true);
    return PassError(interp, result, name);
}

} // namespace

// ---------------------------------------------------------------------------
// Rapid and feed lines

int LineExecCls::Cmd_MoveRapid(int line, int code, const AxisVector& words, double polarDistance,
                               double polarAngle, uint8_t machineCoordinates)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_MoveRapid";
    RuntimeState& runtime = interp->runtime;
    SetMotionMode(runtime.modal, code);
    MoveTarget target;
    int result = CalcMoveTarget(*interp, words, polarDistance, polarAngle, machineCoordinates != 0, target);
    if (result != 0)
        return PassError(*interp, result, name);

    // Two end points are carried on from here. The move itself runs from syncPosition to the
    // warp-corrected end, while the uncorrected target is handed to FinishMove beside it, because
    // later targets and the splitting of warped lines start from the uncorrected position.
    const AxisVector end = WarpCorrected(*interp, target.machine);
    MotionCmd::Data record = TraverseRecord(line, runtime.syncPosition, end);
    return FinishMove(*this, *interp, MotionCmd_Process(record), end, target, name);
}

// Sends one straight feed move, or a chain of short ones where a warp applies. NaN in speed or F
// means that the value was not given.
int LineExecCls::Cmd_MoveLine(int line, int code, const AxisVector& words, double polarDistance,
                              double polarAngle, uint8_t machineCoordinates, double speed, double F)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_MoveLine";
    RuntimeState& runtime = interp->runtime;
    // Inverse time needs an F on every such line unless the caller supplies a speed. The test
    // comes before SetMotionMode, so a refused line leaves the motion mode unchanged.
    if (std::isnan(speed) && runtime.modal.feedMode == 1 && std::isnan(F))
        return interp->error.LogError(1, name, true, kInverseTimeMessage, "F");
    SetMotionMode(runtime.modal, code);
    MoveTarget target;
    int result = CalcMoveTarget(*interp, words, polarDistance, polarAngle, machineCoordinates != 0, target);
    if (result != 0)
        return PassError(*interp, result, name);

    AxisVector end = target.machine;
    if (!WarpApplies(*interp)) {
        result = MotionCmd_MoveLine(line, runtime.syncPosition, end, speed, F);
    } else {
        // Pieces follow the warped surface; an inverse-time F keeps the
        // time of the whole move.
        PointArray points;
        // Split between the uncorrected points, machinePosition and the target. The pieces
        // themselves are then chained from syncPosition, where the previous move really ended.
        interp->transformation.SplitMove(points, runtime.machinePosition, target.machine, theSettings.transWarpRes);
        // An inverse-time F of 2 asks for half a minute. Split into 4 pieces, each gets F 8 and
        // takes an eighth of a minute, so the sum is again half a minute. An F that was not given
        // stays NaN.
        const double pieceF = F * points.Count();
        AxisVector from = runtime.syncPosition;
        // The loop ends at the first piece that fails, and from moves on only after a piece was
        // accepted, so the pieces join without gaps.
        for (int i = 0; i < points.Count() && result == 0; ++i) {
            result = MotionCmd_MoveLine(line, from, points[i], speed, pieceF);
            if (result == 0)
                from = points[i];
        }
        end = from;
    }
    return FinishMove(*this, *interp, result, end, target, name);
}

// ---------------------------------------------------------------------------
// Spindle-synchronised moves

int LineExecCls::Cmd_MoveSynch(int line, int code, const AxisVector& words, double pitch, uint8_t rigidTapping,
                               uint8_t machineCoordinates)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_MoveSynch";
    RuntimeState& runtime = interp->runtime;
    // The pitch is what ties the feed to the spindle, so without it there is no speed to compute.
    // Refused before the motion mode changes.
    if (std::isnan(pitch))
        return interp->error.LogError(1, name, true, "Synchronized move without pitch value is not valid");
    SetMotionMode(runtime.modal, code);
    MoveTarget target;
    int result = CalcMoveTarget(*interp, words, std::nan(""), std::nan(""), machineCoordinates != 0, target);
    if (result != 0)
        return PassError(*interp, result, name);

    const AxisVector end = WarpCorrected(*interp, target.machine);
    MotionCmd::Data record = NewRecord(MotionCmd::MoveLine, line);
    CopyAxes(record.move.start, runtime.syncPosition);
    CopyAxes(record.move.end, end);
    CalcMoveLength(record);
    const double pitchMm = LengthToMm(runtime.modal, pitch);
    const double spindle = interp->utils.GetSyncSpindleSpeed();
    record.move.speedValue = pitchMm;
    // A pitch of 1.5 mm at 600 revolutions per minute gives 1.5 * 600 / 60 = 15 mm per second.
    // Rigid tapping keeps the sign of the spindle speed, so -600 gives -15, while the other
    // synchronised moves use its absolute value.
    if (rigidTapping != 0) {
        record.move.speedMode = 4;
        record.move.speed = pitchMm * spindle / 60.0;
    } else {
        record.move.speedMode = 3;
        record.move.speed = std::fabs(spindle) * pitchMm / 60.0;
    }
    // Never merged: the record releases the chain and goes out itself.
    result = MotionCmd_Process(record);
    if (result != 0)
        return PassError(*interp, result, name);

    // Drawn only after the record was accepted. If the callback refuses, the method returns error
    // 2 although the motion has already been handed on.
    if (interp->segmentCallback != nullptr) {
        bool drawn = DrawSegment(*interp, line, end, kSegmentSynch);
        // A rigid tap returns to where it started.
        if (drawn && rigidTapping != 0)
            drawn = DrawSegment(*interp, line, runtime.machinePosition, kSegmentSynch);
        if (!drawn)
            return PassError(*interp, 2, name);
    }
    // A rigid tap ends where it began, so the stored positions must not move to its end; it is
    // only counted as a motion. The other kind ends at its target and advances the positions.
    if (rigidTapping == 0) {
        AdvancePositions(*interp, end, target.machine, target.work);
    } else if (runtime.outputOn) {
        ++runtime.motionCount;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Probing

int LineExecCls::Cmd_MoveProbe(int line, int code, const AxisVector& words, int kind, int value,
                               uint8_t machineCoordinates, double F)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_MoveProbe";
    RuntimeState& runtime = interp->runtime;
    if (runtime.modal.feedMode == 1 && std::isnan(F))
        return interp->error.LogError(1, name, true, kInverseTimeMessage, "F");
    SetMotionMode(runtime.modal, code);

    // G38.1 searches from here, its words only give the direction.
    const bool search = kind == 1;
    AxisVector noWords;
    noWords.SetUnset();
    MoveTarget target;
    // For a search the target is computed without any words, which makes the current position the
    // base for the distances added below.
    int result = CalcMoveTarget(*interp, search ? noWords : words, std::nan(""), std::nan(""),
                                machineCoordinates != 0, target);
    if (result != 0)
        return PassError(*interp, result, name);

    // The probe record with its kind and input goes out ahead of the move it belongs to. If it
    // fails, the move is not sent.
    MotionCmd::Data probe = NewRecord(MotionCmd::Probe, line);
    probe.probe.probeKind = kind;
    probe.probe.probeInput = value;
    result = MotionCmd_Process(probe);
    if (result != 0)
        return PassError(*interp, result, name);

    AxisVector end = target.machine;
    if (search) {
        for (int axis = 0; axis < kAxisCount; ++axis) {
            const double word = words.GetAxis(axis);
            // Only the sign of a word counts: X1 and X50 both search 100000 in the positive
            // direction, and X1 Y-5 runs at 45 degrees. A word of zero leaves its axis still. The
            // far end of a search gets no warp correction, unlike the end of the other kinds.
            if (AxisVector::IsSet(word) && word != 0.0)
                *end.AxisPtr(axis) += word > 0.0 ? kProbeSearchDistance : -kProbeSearchDistance;
        }
    } else {
        end = WarpCorrected(*interp, end);
    }
    MotionCmd::Data record = NewRecord(MotionCmd::MoveLine, line);
    record.signalExpected = kind >= 1 && kind <= 5 ? 1 : 0;
    record.move.stopAtEnd = 1;
    record.move.segmentKind = kind;
    record.move.limitMode = 3;
    CopyAxes(record.move.start, runtime.syncPosition);
    CopyAxes(record.move.end, end);
    // The length is worked out before the speed is set, since an inverse-time F can become a speed
    // only once the distance is known.
    CalcMoveLength(record);
    result = MotionCmd_MoveLineSetSpeed(record, F);
    if (result == 0)
        result = MotionCmd_Process(record);
    if (result != 0)
        return PassError(*interp, result, name);

    if (interp->segmentCallback != nullptr) {
        // Only the machine finds the contact: the preview draws a short way
        // out along the move and back.
        AxisVector out = runtime.machinePosition;
        for (int axis = 0; axis < kAxisCount; ++axis) {
            // Each moving axis is drawn 25 out by its sign alone, whatever its real distance:
            // differences of +3 and -80 are shown as +25 and -25. The second segment leads back to
            // machinePosition, which has not changed.
            const double difference = record.move.delta[axis];
            if (std::fabs(difference) > kProbeDrawTolerance)
                *out.AxisPtr(axis) += difference > 0.0 ? kProbeDrawDistance : -kProbeDrawDistance;
        }
        if (!DrawSegment(*interp, line, out, kSegmentProbe) ||
            !DrawSegment(*interp, line, runtime.machinePosition, kSegmentProbe))
            return PassError(*interp, 2, name);
    }
    // The contact point is not known here, so the positions are not advanced to the programmed end
    // as after other moves. The stop and synchronisation follows instead, and the probe move is
    // then counted.
    result = Cmd_StopAndSync(line);
    if (result != 0)
        return PassError(*interp, result, name);
    if (runtime.outputOn)
        ++runtime.motionCount;
    return 0;
}

// ---------------------------------------------------------------------------
// Home positions

int LineExecCls::Cmd_Home_GoTo(int line, int home, const AxisVector& words, uint8_t machineCoordinates)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_Home_GoTo";
    RuntimeState& runtime = interp->runtime;
    ModalState& modal = runtime.modal;
    // With words the move goes through that point first, and then only the axes that were named go
    // home. Without words all axes go home directly.
    const bool viaPoint = words.AnySet();
    if (viaPoint) {
        // The code -1 keeps the modal motion mode, so a home move does not change what a following
        // line of bare axis words does.
        const int result = Cmd_MoveRapid(line, -1, words, std::nan(""), std::nan(""), machineCoordinates);
        if (result != 0)
            return PassError(*interp, result, name);
    }

    AxisVector homeWords;
    homeWords.SetUnset();
    const AxisVector* const stored = home == 1 ? &modal.home1 : home == 2 ? &modal.home2 : nullptr;
    if (stored != nullptr) {
        for (int axis = 0; axis < kAxisCount; ++axis) {
            if (!viaPoint || AxisVector::IsSet(words.GetAxis(axis)))
                *homeWords.AxisPtr(axis) = stored->GetAxis(axis);
        }
    }
    // The target computation takes program units.
    if (IsInch(modal)) {
        for (double* v : {&homeWords.X, &homeWords.Y, &homeWords.Z, &homeWords.U, &homeWords.V, &homeWords.W})
            *v /= kMmPerInch;
    }
    MoveTarget target;
    int result = CalcMoveTarget(*interp, homeWords, std::nan(""), std::nan(""), true, target, 0, 0);
    if (result != 0)
        return PassError(*interp, result, name);

    // The end is used without warp correction, so the same point serves as the end of the move and
    // as the machine target.
    MotionCmd::Data record = TraverseRecord(line, runtime.syncPosition, target.machine);
    result = MotionCmd_Process(record);
    if (result != 0)
        return PassError(*interp, result, name);
    AdvancePositions(*interp, target.machine, target.machine, target.work);
    return 0;
}

// Stores a home position in millimetres, from the words or, without any, from the whole current
// machine position. A home number other than 1 or 2 changes nothing and still returns success. No
// record is sent.
int LineExecCls::Cmd_Home_Set(int home, const AxisVector& words)
{
    RuntimeState& runtime = interp->runtime;
    ModalState& modal = runtime.modal;
    AxisVector* const stored = home == 1 ? &modal.home1 : home == 2 ? &modal.home2 : nullptr;
    if (stored == nullptr)
        return 0;
    if (words.AnySet())
        stored->SetFrom(LinearToMm(modal, words));
    else
        *stored = runtime.machinePosition;
    return 0;
}

} // namespace Interpreter
