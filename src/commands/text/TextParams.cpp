/*
 * Reads and writes interpreter parameters for the text protocol. An index of 1 or more selects a
 * numbered parameter; anything else is looked up by name, in the system parameters if it begins
 * with '_' and otherwise in the locals of frame 0. Nothing is locked here, so the caller has to
 * choose the thread.
 */
#include "commands/text/TextParams.h"

#include "core/CodePage.h"
#include "interpreter/Interp.h"

#include <cmath>
#include <string>

namespace {

constexpr double kMmPerInch = 25.4;
constexpr long long kFirstNumbered = 1;

using Interpreter::NamedParam;
using Interpreter::NamedParamMap;

// The name in the interpreter's code page, at most 511 bytes.
std::string CodePageName(const juce::String& name)
{
    // One byte more than the longest name, for the terminator. The returned length sets the size
    // of the string.
    char buffer[Interpreter::kMaxParamNameLength + 1];
    const int length = StringToCodePage(name, buffer);
    return std::string(buffer, static_cast<size_t>(length));
}

bool IsSystemName(const std::string& name) { return !name.empty() && name[0] == '_'; }

NamedParamMap& MapOf(Interpreter::InterpCls& interp, const std::string& name)
{
    return IsSystemName(name) ? interp.runtime.systemParams : interp.runtime.frames[0].locals;
}

bool IsBound(const NamedParam& entry)
{
    return entry.systemId > Interpreter::kSystemIdPlain || entry.boundValue != nullptr;
}

ParamWriteResult Refused(const juce::String& name, const juce::String& why)
{
    return {ParamWriteResult::Outcome::Refused, "param " + name + ": " + why};
}

} // namespace

double ReadControlParameter(Interpreter::InterpCls& interp, const ParamArgument& argument)
{
    // "5" reads numbered[5]. "0" and "-3" are below kFirstNumbered and are treated as names; an
    // index past the last parameter reads as 0.
    if (argument.index >= kFirstNumbered)
        return argument.index <= Interpreter::kMaxNumberedParam ? interp.runtime.numbered[argument.index] : 0.0;
    const std::string name = CodePageName(argument.name);
    if (!IsSystemName(name))
        return interp.runtime.frames[0].locals.Get(name);
    const NamedParam* entry = interp.runtime.systemParams.Find(name);
    if (entry == nullptr)
        return 0.0;
    double value = entry->value;
    // As the G-code reader reads it: stored in millimetres, shown in inches.
    if (interp.runtime.modal.units == 1) {
        // A length of 25.4 reads as 1, while 100 steps per millimetre read as 2540 per inch. Other
        // unit classes are returned as stored.
        if (entry->unitClass == Interpreter::kUnitLength)
            value /= kMmPerInch;
        else if (entry->unitClass == Interpreter::kUnitStepsPerLength)
            value *= kMmPerInch;
    }
    return value;
}

ParamWriteResult WriteControlParameter(Interpreter::InterpCls& interp, const ParamArgument& argument,
                                       bool machineRunning)
{
    // Numbered parameters are written whether or not the machine runs, since this branch returns
    // before that test.
    if (argument.index >= kFirstNumbered) {
        if (argument.index > Interpreter::kMaxNumberedParam)
            return {};
        interp.runtime.numbered[argument.index] = argument.value;
        return {ParamWriteResult::Outcome::Written, {}};
    }
    const std::string name = CodePageName(argument.name);
    const bool system = IsSystemName(name);
    // Needed because LeadingReal also accepts "inf" and "nan" as values.
    if (system && !std::isfinite(argument.value))
        return Refused(argument.name, "a system parameter takes only finite numbers");
    NamedParamMap& map = MapOf(interp, name);
    const NamedParam* entry = map.Find(name);
    // While the machine runs, only an entry that already exists and is not bound may change. When
    // it stands still, a missing name goes on to Set as well.
    if (machineRunning) {
        if (entry == nullptr)
            return Refused(argument.name, "no new parameter is added while the machine runs");
        if (IsBound(*entry))
            return Refused(argument.name, "it is bound to the machine's state and is not written while the machine runs");
    }
    map.Set(name, argument.value);
    return {ParamWriteResult::Outcome::Written, {}};
}
