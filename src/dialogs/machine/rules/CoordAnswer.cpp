/*
 * Turns a copy source into nine display values, and the dialog's answer into named parameters.
 * ValuesOf picks the values of a source, converts them to work coordinates where the source calls
 * for it, and gives up if an axis is unset. Write goes the other way, from display units back to
 * stored ones. Both index the axes 0 to 8 in the order of kAxisLetters.
 */
#include "dialogs/machine/rules/CoordAnswer.h"

#include "dialogs/transform/rules/DisplayUnits.h"
#include "interpreter/Interp.h"

namespace CoordAnswer {

namespace {

constexpr const char* kAxisLetters = "xyzabcuvw";

// Indexed by source number minus kFirstSource, so the order must follow the Source enum.
const char* const kSourceKeys[] = {
    "DlgCoord/Zero",           "DlgCoord/Absolute Position", "DlgCoord/Work Position", "DlgCoord/Work Offset",
    "DlgCoord/G-Code Extents", "DlgCoord/G-Code Center",     "DlgCoord/G-Code Line",
};

std::optional<AxisVector> ToWork(const AxisVector& machine, const Interpreter::UtilsCls& utils)
{
    AxisVector work;
    // Starts unset so that an axis the conversion does not write is caught by the AllSet check in
    // ValuesOf.
    work.SetUnset();
    utils.ToWork(machine, work, true);
    return work;
}

std::optional<AxisVector> MachineValues(int source, const Inputs& inputs, const Interpreter::UtilsCls& utils)
{
    switch (source) {
    case kZero: return AxisVector{}.Zero();
    case kAbsolutePosition: return inputs.machine;
    case kWorkPosition: return ToWork(inputs.machine, utils);
    case kWorkOffset: return inputs.workOffset;
    case kProgramExtents:
        if (!inputs.hasPreview)
            return std::nullopt;
        return ToWork(inputs.extentMin, utils);
    case kProgramCenter: {
        if (!inputs.hasPreview)
            return std::nullopt;
        // Both corners are converted before averaging: work X values of -10 and 30 give 10. ToWork
        // always returns a value, so the results are used without a check.
        const std::optional<AxisVector> a = ToWork(inputs.extentMin, utils);
        const std::optional<AxisVector> b = ToWork(inputs.extentMax, utils);
        AxisVector mid;
        for (int axis = 0; axis < 9; ++axis)
            *mid.AxisPtr(axis) = (a->GetAxis(axis) + b->GetAxis(axis)) / 2.0;
        return mid;
    }
    case kProgramLine:
        if (!inputs.hasPreview)
            return std::nullopt;
        // Passed on without conversion, unlike the extents.
        return inputs.line;
    default: return std::nullopt;
    }
}

} // namespace

const char* SourceKey(int source)
{
    if (source < kFirstSource || source > kLastSource)
        return nullptr;
    return kSourceKeys[source - kFirstSource];
}

std::string ValueParameter(int axis)
{
    return std::string("_coord_") + kAxisLetters[axis] + "_dlg";
}

std::string EnableParameter(int axis)
{
    return std::string("_coord_") + kAxisLetters[axis] + "_en_dlg";
}

bool IsOffered(int source, const Inputs& inputs)
{
    if (source >= kZero && source <= kWorkOffset)
        return true;
    if (source == kProgramExtents || source == kProgramCenter)
        return inputs.hasPreview;
    if (source == kProgramLine)
        return inputs.hasPreview && inputs.line.AllSet();
    return false;
}

std::optional<Values> ValuesOf(int source, const Inputs& inputs, const Interpreter::UtilsCls& utils, bool inch)
{
    const std::optional<AxisVector> values = MachineValues(source, inputs, utils);
    if (!values || !values->AllSet())
        return std::nullopt;
    Values shown{};
    for (int axis = 0; axis < 9; ++axis) {
        const double v = values->GetAxis(axis);
        // Linear axes follow the unit setting, so 25.4 on X shows as 1 with inch set; the others
        // pass through unchanged.
        shown[static_cast<size_t>(axis)] = DisplayUnits::IsLinearAxis(axis) ? DisplayUnits::ToDisplay(v, inch) : v;
    }
    return shown;
}

// An unticked axis gets its value written too, so a reader has to look at the enable parameter to
// know whether the axis was chosen.
void Write(Interpreter::NamedParamMap& parameters, const Values& shown, const Ticks& ticks, bool inch)
{
    for (int axis = 0; axis < 9; ++axis) {
        const double v = shown[static_cast<size_t>(axis)];
        parameters.Set(ValueParameter(axis), DisplayUnits::IsLinearAxis(axis) ? DisplayUnits::FromDisplay(v, inch) : v);
    }
    for (int axis = 0; axis < 9; ++axis)
        parameters.Set(EnableParameter(axis), ticks[static_cast<size_t>(axis)] ? 1.0 : 0.0);
}

} // namespace CoordAnswer
