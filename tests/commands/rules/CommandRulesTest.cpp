// The enable and tick rules over tables of sampled states.
#include "commands/rules/CommandRules.h"
#include "commands/table/CommandIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

enum class Expect { Disabled, Enabled, Untouched };

// Both flags start false, so a rule that sets neither one reads as disabled and unticked unless
// the caller passes other start values.
struct Flags {
    bool enabled = false;
    bool ticked = false;
};

// Applies the rule of id to flags that start as `start`.
Flags Apply(int id, const CommandStateSample& sample, Flags start = {})
{
    const CommandRuleResult rule = EvaluateCommandRule(id, sample, CommandConditions(sample));
    // A flag is copied only when the rule claims it, otherwise the start value shows through. With
    // spindleDirection 0, id 265 started at {false, true} comes back ticked, because the rule
    // leaves that flag alone.
    if (rule.setsEnabled)
        start.enabled = rule.enabled;
    if (rule.setsTicked)
        start.ticked = rule.ticked;
    return start;
}

// The start is {false, false}, so a false result can mean that the rule disabled the command or
// that it left the flag alone. Tests that must tell the two apart read setsEnabled from
// EvaluateCommandRule.
bool Enabled(int id, const CommandStateSample& sample) { return Apply(id, sample).enabled; }

CommandStateSample Disconnected() { return {}; }

// Sets just the three connection and program fields and leaves the rest at the sample's defaults,
// so a test can change the single field it is about.
CommandStateSample ReadyIdle(bool loaded = true)
{
    CommandStateSample s;
    s.connected = true;
    s.firmwareAccepted = true;
    s.loaded = loaded;
    return s;
}

// A run is marked by engineIdle being false; ctrl alone does not do it. The "hard stop ctrl 8"
// scene shows the difference: it sets ctrl but keeps the engine idle.
CommandStateSample Running(int ctrl)
{
    CommandStateSample s = ReadyIdle();
    s.engineIdle = false;
    s.ctrl = ctrl;
    return s;
}

struct Scene {
    const char* name;
    CommandStateSample sample;
};

// ids -> expected enabled per scene, for scenes in the order of Scenes().
struct Row {
    // Ids that share one pattern of results over the scenes. An id whose pattern changes in one
    // scene has to move to a row of its own.
    std::vector<int> ids;
    std::vector<bool> enabled;
};

// The order of this list is the column order of the table in EnabledOverSampledStates. A scene
// inserted in the middle shifts the meaning of the columns after it.
std::vector<Scene> Scenes()
{
    CommandStateSample busy = ReadyIdle();
    busy.busy = true;
    CommandStateSample paused = Running(2);
    // This flag makes the run2 column differ from run0 for ids such as 882, which are disabled in
    // a plain run but enabled in a pause that takes code.
    paused.canRunCodeWhileRunning = true;
    CommandStateSample bufferBusy = ReadyIdle();
    bufferBusy.bufferEmpty = false;
    CommandStateSample noFirmware = ReadyIdle();
    noFirmware.firmwareAccepted = false;
    return {
        {"disconnected", Disconnected()},
        {"ready", ReadyIdle()},
        {"running ctrl 0", Running(0)},
        {"running ctrl 2 (paused, takes code)", paused},
        {"running ctrl 6", Running(6)},
        {"hard stop ctrl 8", [] {
             // Starts from the ready state, so a false in this column comes from ctrl 8 alone: 230
             // is enabled in "ready" and disabled here, while 3 is enabled in both.
             CommandStateSample s = ReadyIdle();
             s.ctrl = 8;
             return s;
         }()},
        {"busy", busy},
        {"buffer not empty", bufferBusy},
        {"firmware not accepted", noFirmware},
    };
}

} // namespace

TEST(CommandRules, EnabledOverSampledStates)
{
    const std::vector<Scene> scenes = Scenes();
    // Scenes:             disc  ready run0  run2  run6  ctrl8 busy  buffer nofw
    const std::vector<Row> rows = {
        {{230, 256, 258, 261}, {false, true, false, false, false, false, false, false, false}},
        {{231}, {false, false, true, true, false, false, false, true, false}},
        {{232}, {false, false, true, true, false, false, false, true, false}},
        {{229}, {false, true, true, true, true, true, true, true, true}},
        {{882, 1015, 279 - 1 /* 278 */, 1122}, {false, true, false, true, false, false, false, false, false}},
        {{1022, 1121}, {false, true, false, true, false, false, false, false, false}},
        {{279, 534, 580, 1006, 1011}, {false, true, false, false, false, false, false, false, false}},
        {{1146, 1171, 1197, 1200}, {false, true, false, false, false, false, false, false, true}},
        {{3, 106, 111, 116, 154, 880}, {true, true, false, false, false, true, false, false, true}},
        {{2, 112, 225, 190}, {false, true, false, false, false, true, false, false, true}},
        {{262, 263, 264, 267, 268, 275}, {false, true, true, true, true, false, false, true, false}},
        {{157, 184, 189, 1007, 1136, 1203}, {true, true, true, true, true, true, true, true, true}},
        {{201, 239, 248, 1013, 1143, 234}, {true, true, true, true, true, true, false, true, true}},
        {{1124, 1125}, {true, true, false, false, false, true, false, false, true}},
        {{1126}, {true, true, false, false, false, false, false, false, true}},
        {{208, 211}, {false, true, true, true, true, true, false, true, true}},
    };
    // The scene index picks both the sample and the expected value, and operator[] does not check
    // the range. A new scene therefore needs one more value in each row, or the loop reads past
    // the row's end.
    for (const Row& row : rows)
        for (const int id : row.ids)
            for (size_t scene = 0; scene < scenes.size(); ++scene)
                EXPECT_EQ(Enabled(id, scenes[scene].sample), row.enabled[scene])
                    << "id " << id << " in scene \"" << scenes[scene].name << "\"";
}

TEST(CommandRules, DisconnectedDisablesRunScriptsAndJogs)
{
    const CommandStateSample s = Disconnected();
    for (int id : {229, 230, 231, 232, 882, 1006, 1022, 279, 580})
        EXPECT_FALSE(Enabled(id, s)) << id;
    // Walks the whole block of 55 ids, of which the table above samples four.
    for (int id = 1146; id <= 1200; ++id)
        EXPECT_FALSE(Enabled(id, s)) << id;
    // The counterpart: these commands work without a controller, so a blanket "disconnected means
    // disabled" would fail here.
    for (int id : {3, 106, 107, 108, 109, 110, 111})
        EXPECT_TRUE(Enabled(id, s)) << id;
}

TEST(CommandRules, TicksOfRunControl)
{
    EXPECT_TRUE(Apply(232, Running(2)).ticked);
    EXPECT_TRUE(Apply(232, Running(1)).ticked);
    // At ctrl 1 the command is ticked and disabled together, so the two flags must be decided
    // separately.
    EXPECT_FALSE(Apply(232, Running(1)).enabled);
    EXPECT_FALSE(Apply(232, Running(0)).ticked);
    // The engine stays idle and the connection good, so the tick of 229 and the loss of output and
    // jogging can come from the ctrl value only.
    for (const int ctrl : {8, 9}) {
        CommandStateSample s = ReadyIdle();
        s.ctrl = ctrl;
        EXPECT_TRUE(Apply(229, s).ticked) << ctrl;
        const CommandConditions c(s);
        EXPECT_FALSE(c.canOutput);
        EXPECT_FALSE(c.canJog);
    }
    EXPECT_FALSE(Apply(229, ReadyIdle()).ticked);
}

TEST(CommandRules, CoolantAndSpindleWhileRunning)
{
    CommandStateSample s = Running(0);
    // During a run, a displayed coolant command of 1 blocks 262, and a spindle command of 1 blocks
    // 264 and 265. The values 0 and 2 set further down release 262 and 264.
    s.displayCoolantCmd = 1;
    s.displaySpindleCmd = 1;
    EXPECT_FALSE(Enabled(262, s));
    EXPECT_FALSE(Enabled(264, s));
    EXPECT_FALSE(Enabled(265, s));
    s.displayCoolantCmd = 0;
    s.displaySpindleCmd = 2;
    EXPECT_TRUE(Enabled(262, s));
    EXPECT_TRUE(Enabled(264, s));
    // The same coolant value with an idle engine does not block, so the display values count just
    // while something runs.
    CommandStateSample idle = ReadyIdle();
    idle.displayCoolantCmd = 1;
    EXPECT_TRUE(Enabled(262, idle));
}

TEST(CommandRules, OutputTicksFollowTheOutputWord)
{
    CommandStateSample s = ReadyIdle();
    // Output n is bit n - 1, so the set bits are 0, 2 and 7. Mist on pin 3 reads bit 2 and is
    // ticked; flood on pin 2 reads bit 1 and is not. Ids from 268 read the outputs directly: 268
    // is output 1, 270 is output 3 and 275 is output 8.
    s.outputWord = 0b1000'0101; // outputs 1, 3 and 8
    s.ioOutputMistPin = 3;
    s.ioOutputFloodPin = 2;
    s.ioOutputSpindlePin = 8;
    EXPECT_TRUE(Apply(262, s).ticked);
    EXPECT_FALSE(Apply(263, s).ticked);
    EXPECT_TRUE(Apply(264, s).ticked);
    EXPECT_TRUE(Apply(268, s).ticked);
    EXPECT_FALSE(Apply(269, s).ticked);
    EXPECT_TRUE(Apply(270, s).ticked);
    EXPECT_TRUE(Apply(275, s).ticked);
    // Pin 0 means no output is assigned. With all 32 bits set the tick must still be off, which
    // shows that 0 is not turned into a bit position.
    s.ioOutputMistPin = 0;
    s.outputWord = 0xFFFFFFFF;
    EXPECT_FALSE(Apply(262, s).ticked);
}

TEST(CommandRules, SpindleDirectionTicks)
{
    CommandStateSample s = ReadyIdle();
    s.spindleDirection = 0;
    EXPECT_TRUE(Apply(265, s, {false, true}).ticked); // left as the last command set them
    EXPECT_FALSE(Apply(266, s, {false, false}).ticked);
    s.spindleDirection = 1;
    EXPECT_TRUE(Apply(265, s).ticked);
    // Starts ticked, so the false result proves that the rule cleared the flag instead of leaving
    // it alone.
    EXPECT_FALSE(Apply(266, s, {false, true}).ticked);
    s.spindleDirection = 2;
    EXPECT_FALSE(Apply(265, s, {false, true}).ticked);
    EXPECT_TRUE(Apply(266, s).ticked);
}

TEST(CommandRules, ProgramTransformationTicks)
{
    CommandStateSample s = ReadyIdle();
    s.transformationEnabled = 1;
    s.transformationNotIdentity = true;
    EXPECT_TRUE(Apply(213, s).ticked);
    // The transformation is still not the identity here, so the tick needs the enable setting as
    // well.
    s.transformationEnabled = 0;
    EXPECT_FALSE(Apply(213, s).ticked);
    EXPECT_FALSE(Enabled(219, s));
    s.undoSteps = 1;
    EXPECT_TRUE(Enabled(219, s));
    s.warpEnabled = 1;
    // Two warp points are not enough for the tick although warping is enabled; three are.
    s.warpPoints = 2;
    EXPECT_FALSE(Apply(221, s).ticked);
    s.warpPoints = 3;
    EXPECT_TRUE(Apply(221, s).ticked);
    // Modes 1, 2 and 3 tick 222, 223 and 224 in turn. Mode 0 ticks none of them, and no mode ticks
    // two.
    for (int mode = 0; mode <= 3; ++mode) {
        s.axisCopyMode = mode;
        EXPECT_EQ(Apply(222, s).ticked, mode == 1);
        EXPECT_EQ(Apply(223, s).ticked, mode == 2);
        EXPECT_EQ(Apply(224, s).ticked, mode == 3);
    }
}

TEST(CommandRules, OptionsCoordinateSystemsAndSelectedLine)
{
    CommandStateSample s = ReadyIdle();
    s.ignoreLimits = 3;
    s.singleStepEnabled = 1;
    EXPECT_TRUE(Apply(236, s).ticked);
    EXPECT_TRUE(Apply(234, s).ticked);
    EXPECT_FALSE(Apply(235, s).ticked);
    // System 4 must tick 985 and clear the other eight ids in the range, so the ticks act as a
    // radio group.
    s.coordinateSystem = 4;
    for (int id = 982; id <= 990; ++id)
        EXPECT_EQ(Apply(id, s).ticked, id == 985) << id;
    EXPECT_FALSE(Enabled(899, s));
    s.selectedLinePositionKnown = true;
    for (int id : {899, 900, 942, 943})
        EXPECT_TRUE(Enabled(id, s)) << id;
}

TEST(CommandRules, BoardRequestsNeedTheBoard)
{
    CommandStateSample s = ReadyIdle();
    s.controllerType = 1;
    EXPECT_FALSE(Enabled(1128, s));
    s.controllerType = 258;
    for (int id = 1128; id <= 1131; ++id)
        EXPECT_TRUE(Enabled(id, s)) << id;
    // The controller type still fits, so this shows that the idle engine is a second condition.
    s.engineIdle = false;
    EXPECT_FALSE(Enabled(1129, s));
}

TEST(CommandRules, CanRunCodeIsAskedOnlyWhileRunning)
{
    CommandStateSample s = ReadyIdle();
    s.canRunCodeWhileRunning = false; // never asked: idle runs code anyway
    EXPECT_TRUE(CommandConditions(s).canRunCode);
    // The whole sample is replaced, so canRunCodeWhileRunning is back at its default and has to be
    // set again below.
    s = Running(2);
    EXPECT_FALSE(CommandConditions(s).canRunCode);
    s.canRunCodeWhileRunning = true;
    EXPECT_TRUE(CommandConditions(s).canRunCode);
}

TEST(CommandRules, IdsWithoutARule)
{
    const CommandStateSample s = ReadyIdle();
    for (int id : {0, 257, 535, 578, 836, 879, 1138, 1140, 1145, 1201, 1202, 1204, 1205, -1})
        EXPECT_FALSE(EvaluateCommandRule(id, s, CommandConditions(s)).handled) << id;
    for (int id : {1, 155, 156, 185, 186, 227, 228, 1134, 1135, 1144}) {
        // The handled flag separates a rule that deliberately leaves both flags alone from an id
        // that has no rule, which the two sets flags could not do.
        const CommandRuleResult rule = EvaluateCommandRule(id, s, CommandConditions(s));
        EXPECT_TRUE(rule.handled) << id;
        EXPECT_FALSE(rule.setsEnabled) << id;
        EXPECT_FALSE(rule.setsTicked) << id;
    }
    // The show and option ticks follow their settings, never the rules.
    for (int id : {165, 168, 174, 181, 183, 199})
        EXPECT_FALSE(EvaluateCommandRule(id, s, CommandConditions(s)).setsTicked) << id;
    // Every id from 1 to 1204 other than those is handled.
    int unhandled = 0;
    for (int id = 1; id <= CommandId::kLast; ++id)
        if (!EvaluateCommandRule(id, s, CommandConditions(s)).handled)
            ++unhandled;
    // The sum is 96. It changes when an id gains or loses a rule, so the ranges named beside it
    // must be updated together with the number.
    EXPECT_EQ(unhandled, 1 + 44 + 44 + 3 + 1 + 2 + 1); // 257, 535..578, 836..879, 1138..1140, 1145, 1201, 1202, 1204
}
