// Re-applies a saved modal state. Fields the machine does not see are copied;
// what the machine must know (feed and spindle modes, spindle and coolant,
// coordinate system, offsets, scaling, rotation, compensation, blending)
// goes through the command handlers, so the records that reach that state
// are emitted as if the program had set it.
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"

#include <cmath>

namespace Interpreter {

namespace {

constexpr const char* kRestoreName = "Interpreter::LineExecCls::RestoreModalState";
// Lengths in the modal state are in millimetres, but the command handlers take them as program
// words, so in inch mode a length is divided by this first: 50.8 mm becomes 2.
constexpr double kMmPerInch = 25.4;
// So small that an offset difference of any practical size makes the command run again.
constexpr double kOffsetTolerance = 1e-100;
constexpr double kRotationTolerance = 1e-13;

// NaN marks an unset value and never equals itself. Without the second test, a value unset on both
// sides would count as changed and its command would go out on every restore.
bool SameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool SameVec3(const Vec3& a, const Vec3& b)
{
    return SameValue(a.x, b.x) && SameValue(a.y, b.y) && SameValue(a.z, b.z);
}

} // namespace

// Plain fields are copied first, so the handlers run against the saved units, plane and distance
// modes. After that, each command runs only where the live state still differs from the saved one.
// The first failure returns at once: steps already done stay applied and later ones keep their old
// values.
int LineExecCls::RestoreModalState(const ModalState& saved)
{
    // A reference to the live state, so each comparison below also sees what earlier handlers
    // changed.
    ModalState& modal = interp->runtime.modal;
    const int line = interp->runtime.GetProgramLine();
    // Taken from the saved units, which also become the live units before the first handler runs,
    // so the words and their reading agree.
    const bool inch = saved.units == 1;
    auto toProgramUnits = [inch](double mm) { return inch ? mm / kMmPerInch : mm; };
    auto vecToProgramUnits = [&](const Vec3& v) {
        Vec3 out;
        out.Set(toProgramUnits(v.x), toProgramUnits(v.y), toProgramUnits(v.z));
        return out;
    };
    auto fail = [this](int result) { return interp->error.LogError(result, kRestoreName, false, nullptr); };

    // 1. Fields without commands.
    modal.customScriptsEnabled = saved.customScriptsEnabled;
    modal.units = saved.units;
    modal.plane = saved.plane;
    if (modal.distanceMode != saved.distanceMode) {
        modal.distanceMode = saved.distanceMode;
        modal.rotaryDistanceMode = saved.distanceMode;
    }
    modal.arcDistanceMode = saved.arcDistanceMode;
    modal.rotaryDistanceMode = saved.rotaryDistanceMode;
    modal.polarMode = saved.polarMode;
    modal.cycleReturnMode = saved.cycleReturnMode;
    modal.feedPerMinute = saved.feedPerMinute;
    modal.feedInverseTime = saved.feedInverseTime;
    modal.feedPerRevolution = saved.feedPerRevolution;

    // 2. Feed mode.
    if (modal.feedMode != saved.feedMode) {
        // Set before the call, so the handler runs in the restored mode. When the mode is
        // unchanged, the feeds copied above are enough and no command goes out.
        modal.feedMode = saved.feedMode;
        double feed = saved.feedPerMinute;
        if (saved.feedMode == 1)
            feed = saved.feedInverseTime;
        else if (saved.feedMode == 2)
            feed = saved.feedPerRevolution;
        // An inverse time feed holds no length and stays as it is. The other two do: 254 mm/min
        // goes out as 10 in inch mode.
        if (saved.feedMode != 1)
            feed = toProgramUnits(feed);
        if (const int result = Cmd_FeedSpeed(feed))
            return fail(result);
    }

    // 3. Spindle mode and speed.
    modal.spindleSpeed = saved.spindleSpeed;
    modal.surfaceSpeed = saved.surfaceSpeed;
    modal.maxSpindleSpeed = saved.maxSpindleSpeed;
    if (modal.spindleMode != saved.spindleMode) {
        int result = 0;
        if (saved.spindleMode == 0) {
            result = Cmd_SpindleMode(0, kAxisUnset);
            if (result == 0)
                result = Cmd_SpindleSpeed(line, saved.spindleSpeed);
        } else if (saved.spindleMode == 1) {
            result = Cmd_SpindleMode(1, saved.maxSpindleSpeed);
            // The surface speed is kept in mm/min, while the word is in feet or metres per minute:
            // 60960 becomes 200 in inch mode and 60.96 in metric.
            if (result == 0)
                result = Cmd_SpindleSpeed(line, saved.surfaceSpeed / (inch ? 304.8 : 1000.0));
        }
        if (result != 0)
            return fail(result);
    }

    // 4. Spindle, mist and flood.
    if (modal.spindle != saved.spindle) {
        if (const int result = Cmd_Spindle(line, saved.spindle))
            return fail(result);
    }
    if (modal.mist != saved.mist) {
        if (const int result = Cmd_Mist(line, saved.mist))
            return fail(result);
    }
    if (modal.flood != saved.flood) {
        if (const int result = Cmd_Flood(line, saved.flood))
            return fail(result);
    }

    // 5. Option switches.
    modal.feedOverrideEnabled = saved.feedOverrideEnabled;
    modal.spindleOverrideEnabled = saved.spindleOverrideEnabled;
    modal.pauseEnabled = saved.pauseEnabled;
    modal.thcEnabled = saved.thcEnabled;
    modal.transformationEnabled = saved.transformationEnabled;
    modal.warpEnabled = saved.warpEnabled;
    modal.customScriptsEnabled = saved.customScriptsEnabled;

    // 6. Coordinate system. 7. G92 and tool length offsets stay as they are.
    if (modal.coordinateSystem != saved.coordinateSystem ||
        !modal.coordinateSystemOffsets.IsEqual(saved.coordinateSystemOffsets, kOffsetTolerance) ||
        !(std::fabs(modal.coordinateSystemRotation - saved.coordinateSystemRotation) <= kRotationTolerance)) {
        // The handler gets only the system's number; the saved offsets and rotation just decide
        // whether it runs. The negated test above makes a NaN rotation count as different.
        if (const int result = Cmd_CoordinateSystem(line, saved.coordinateSystem))
            return fail(result);
    }

    // 8. Lathe mode and G52.
    modal.latheDiameterMode = saved.latheDiameterMode;
    if (!modal.axisOffsets.IsEqual(saved.axisOffsets, kOffsetTolerance)) {
        // The conversion works in place, so it needs a copy of the constant saved state.
        AxisVector offsets = saved.axisOffsets;
        if (inch)
            offsets.MmToInch();
        if (const int result = Cmd_AxisOffset(line, offsets))
            return fail(result);
    }

    // 9. Scaling and rotation.
    if (!SameVec3(modal.scaleFactors, saved.scaleFactors) || !SameVec3(modal.scaleCentre, saved.scaleCentre)) {
        // Only the centre is a length. The factors are plain ratios and pass unconverted, as the
        // angle does in the rotation below.
        if (const int result = Cmd_AxisScale(line, vecToProgramUnits(saved.scaleCentre), saved.scaleFactors))
            return fail(result);
    }
    if (!SameValue(modal.rotationAngle, saved.rotationAngle) ||
        !SameVec3(modal.rotationCentre, saved.rotationCentre)) {
        if (const int result = Cmd_AxisRotation(line, vecToProgramUnits(saved.rotationCentre), saved.rotationAngle))
            return fail(result);
    }

    // 10. Cutter compensation and blending.
    if (modal.cutterCompensation != saved.cutterCompensation ||
        !SameValue(modal.cutterCompensationDiameter, saved.cutterCompensationDiameter)) {
        if (const int result =
                Cmd_CutterCompensation(saved.cutterCompensation, toProgramUnits(saved.cutterCompensationDiameter)))
            return fail(result);
    }
    // The merge tolerance is left out on purpose of this test: CanJoinChain reads it from the
    // modal state at each move, so copying it is enough when nothing else differs.
    const bool blendDiffers =
        modal.pathMode != saved.pathMode || !SameValue(modal.blendTolerance, saved.blendTolerance);
    modal.mergeTolerance = saved.mergeTolerance;
    if (blendDiffers) {
        const double merge = std::isnan(saved.mergeTolerance) ? saved.mergeTolerance
                                                              : toProgramUnits(saved.mergeTolerance);
        if (const int result = Cmd_BlendMode(line, saved.pathMode, toProgramUnits(saved.blendTolerance), merge))
            return fail(result);
    }
    return 0;
}

} // namespace Interpreter
