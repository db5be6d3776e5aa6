/*
 * Decides from one sampled state whether a command id is enabled and ticked. CommandConditions
 * first condenses the sample into shared conditions, and EvaluateCommandRule then tests the id
 * against groups from top to bottom, the first match giving the result. It reads the conditions
 * for availability and the raw sample mainly for ticks, so both arguments must come from the same
 * sample. No state is kept between calls.
 */
#include "commands/rules/CommandRules.h"

#include "commands/table/CommandIds.h"

#include <initializer_list>

namespace {

// Output numbers count from 1: output 3 tests mask 4. The range check makes a pin setting of 0
// read as off and keeps the shift below 32, beyond which it would be undefined.
bool OutputBitSet(uint32_t word, int outputNumber)
{
    return outputNumber >= 1 && outputNumber <= 32 && (word & (1u << (outputNumber - 1))) != 0;
}

bool InList(int id, std::initializer_list<int> ids)
{
    for (const int listed : ids)
        if (listed == id)
            return true;
    return false;
}

bool InRanges(int id, std::initializer_list<CommandId::Range> ranges)
{
    for (const CommandId::Range& range : ranges)
        if (range.Contains(id))
            return true;
    return false;
}

// Leaves setsTicked false, so the caller can tell "no say about the tick" from "not ticked".
CommandRuleResult Enable(bool enabled)
{
    CommandRuleResult result;
    result.handled = true;
    result.setsEnabled = true;
    result.enabled = enabled;
    return result;
}

CommandRuleResult EnableAndTick(bool enabled, bool ticked)
{
    CommandRuleResult result = Enable(enabled);
    result.setsTicked = true;
    result.ticked = ticked;
    return result;
}

// Handled with neither flag set: the id is known, but its enabled and ticked states stay as they
// are. An id without a rule differs only in handled being false.
CommandRuleResult Unchanged()
{
    CommandRuleResult result;
    result.handled = true;
    return result;
}

// Spindle CW and CCW: their ticks follow the interpreter's spindle direction
// and stay as they are while the spindle is off.
CommandRuleResult SpindleDirectionRule(int id, bool enabled, int direction)
{
    if (direction == 0)
        return Enable(enabled);
    // Any direction other than 0 and 1 ticks 266, so exactly one of the pair is ticked here.
    return EnableAndTick(enabled, id == 265 ? direction == 1 : direction != 1);
}

} // namespace

CommandConditions::CommandConditions(const CommandStateSample& sample)
    : busy(sample.busy),
      loaded(sample.loaded),
      connected(sample.connected),
      ready(sample.Ready()),
      running(sample.Running()),
      ctrl(sample.ctrl)
{
    free = !busy && !running;
    canStart = !busy && ready && !running && loaded && ctrl == 0;
    canStop = !busy && ready && running;
    canOutput = !busy && ready && ctrl < 8;
    idleReady = !busy && ready && ctrl == 0 && !running;
    // The engine's answer counts only while running. With ctrl 3 and a running engine that takes
    // code, this is true although idleReady is false.
    canRunCode = !busy && ready && ctrl < 8 && (!running || sample.canRunCodeWhileRunning);
    // Asks for connected rather than ready, so jogging does not depend on the firmware being
    // accepted.
    canJog = !busy && connected && !running && ctrl == 0;
    canMaintainController = !busy && !running;
}

// An id added to an earlier group hides any later rule for it, including its switch case.
CommandRuleResult EvaluateCommandRule(int id, const CommandStateSample& s, const CommandConditions& c)
{
    using CommandId::Range;

    if (InRanges(id, {CommandId::kRecentFiles, CommandId::kLanguages}))
        return Enable(c.free);
    if (InRanges(id, {CommandId::kToolChange, CommandId::kToolSelect}))
        return Enable(c.idleReady);
    if (CommandId::kUserDefined.Contains(id))
        return Enable(c.canRunCode);

    if (InList(id, {2, 187, 225}) || InRanges(id, {Range{190, 198}, Range{205, 207}, Range{112, 115}}))
        return Enable(c.free && c.loaded);
    if (InList(id, {3, 4, 5, 153, 154, 188, 199, 220, 226, 880}) || InRanges(id, {Range{106, 111}, Range{116, 120}, Range{214, 218}}))
        return Enable(c.free);
    // Available in every state, even while busy or running.
    if (InRanges(id, {Range{157, 184}})
        || InList(id, {189, 200, 204, 210, 233, 237, 238, 243, 249, 255, 276, 277, 881, 885, 904, 908, 925, 929, 945,
                       949, 961, 965, 979, 980, 981, 994, 1007, 1012, 1014, 1123, 1127, 1136, 1137, 1203}))
        return Enable(true);
    // These stay available while the machine runs; only the busy state blocks them.
    if (InRanges(id, {Range{201, 203}, Range{239, 242}, Range{244, 248}, Range{250, 254}})
        || InList(id, {1013, 1141, 1142, 1143}))
        return Enable(!c.busy);
    if (InList(id, {1124, 1125}))
        return Enable(c.canMaintainController);
    if (InList(id, {208, 209, 211, 212}))
        return Enable(!c.busy && c.loaded);

    switch (id) {
    case 213: return EnableAndTick(c.free, s.transformationEnabled == 1 && s.transformationNotIdentity);
    case 219: return Enable(c.free && s.undoSteps > 0);
    case 221: return EnableAndTick(c.free, s.warpEnabled == 1 && s.warpPoints >= 3);
    case 222: return EnableAndTick(c.free, s.axisCopyMode == 1);
    case 223: return EnableAndTick(c.free, s.axisCopyMode == 2);
    case 224: return EnableAndTick(c.free, s.axisCopyMode == 3);
    // Does not look at busy or running, so it stays available whenever a controller is connected.
    case 229: return EnableAndTick(c.connected, c.ctrl == 8 || c.ctrl == 9);
    case 230: case 256: case 258: case 259: case 260: case 261: return Enable(c.canStart);
    case 231: return Enable(c.canStop && c.ctrl <= 5);
    // Tick and availability differ: ctrl 0 is enabled and unticked, 1 ticked but disabled, 2 both.
    case 232: return EnableAndTick(c.canStop && (c.ctrl == 0 || c.ctrl == 2), c.ctrl == 1 || c.ctrl == 2);
    case 234: return EnableAndTick(!c.busy, s.singleStepEnabled != 0);
    case 235: return EnableAndTick(!c.busy, s.pauseOptionalEnabled != 0);
    case 236: return EnableAndTick(!c.busy, s.ignoreLimits > 0);
    // A display setting of 1 locks the command while the machine runs; with any other value it
    // stays available then.
    case 262:
        return EnableAndTick(c.canOutput && (s.displayCoolantCmd != 1 || !c.running),
                             s.ioOutputMistPin != 0 && OutputBitSet(s.outputWord, s.ioOutputMistPin));
    case 263:
        return EnableAndTick(c.canOutput && (s.displayCoolantCmd != 1 || !c.running),
                             s.ioOutputFloodPin != 0 && OutputBitSet(s.outputWord, s.ioOutputFloodPin));
    case 264:
        return EnableAndTick(c.canOutput && (s.displaySpindleCmd != 1 || !c.running),
                             s.ioOutputSpindlePin != 0 && OutputBitSet(s.outputWord, s.ioOutputSpindlePin));
    case 265: case 266:
        return SpindleDirectionRule(id, c.canOutput && (s.displaySpindleCmd != 1 || !c.running), s.spindleDirection);
    case 267: return Enable(c.canOutput);
    default: break;
    }
    // The first id of the range maps to output 1, which is bit 0 of the word.
    if (CommandId::kOutputs.Contains(id))
        return EnableAndTick(c.canOutput, OutputBitSet(s.outputWord, id - CommandId::kOutputs.first + 1));

    if (InList(id, {278, 579, 944, 1122})
        || InRanges(id, {Range{882, 884}, Range{886, 898}, Range{901, 903}, Range{905, 907}, Range{909, 924},
                         Range{926, 928}, Range{930, 941}, Range{946, 948}, Range{950, 960}, Range{962, 964},
                         Range{966, 978}, Range{991, 993}, Range{995, 1005}, Range{1015, 1021}}))
        return Enable(c.canRunCode);
    if (InList(id, {899, 900, 942, 943}))
        return Enable(c.canRunCode && s.selectedLinePositionKnown);
    // Id 982 stands for coordinate system 1 and 990 for 9, so at most one is ticked.
    if (id >= 982 && id <= 990)
        return EnableAndTick(c.canRunCode, s.coordinateSystem == id - 981);
    if (id == 1006 || (id >= 1008 && id <= 1011))
        return Enable(c.idleReady);
    if (InList(id, {1126, 1132, 1133}))
        return Enable(c.free && c.ctrl == 0);
    if (id >= 1128 && id <= 1131)
        return Enable(!c.busy && c.connected && !c.running && c.ctrl == 0 && s.controllerType == 258);
    if (id >= 1146 && id <= 1200)
        return Enable(c.canJog);
    if (InList(id, {1, 155, 156, 185, 186, 227, 228, 1134, 1135, 1144}))
        return Unchanged();
    return {};
}
