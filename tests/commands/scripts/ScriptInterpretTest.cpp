// Every built-in text, every default M-code script and every example reads
// and runs to its end in an interpreter without a machine, with a sensor,
// limit switches and homing configured (so that the measuring and homing
// texts take their working branches).
#include "DialogAnswers.h"

#include "commands/scripts/BuiltInScripts.h"

#include "interpreter/Interp.h"
#include "interpreter/reader/DialogRequest.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/record/MotionCmd.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

struct Outcome {
    int result = 0;
    juce::String error;
    int records = 0;
    int probes = 0;
    int distanceMode = 0; // at the end
};

bool CountRecord(void* user, const MotionCmd::Data* record)
{
    auto* run = static_cast<Outcome*>(user);
    ++run->records;
    if (record->type == MotionCmd::Probe)
        ++run->probes;
    return true;
}

class ScriptInterpret : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = std::make_unique<SettingsData>(theSettings);
        LoadSettings();
        theSettings.refSensorPin[0] = 3;
        for (int axis = 0; axis < 3; ++axis) {
            theSettings.homeOrder[axis] = axis == 2 ? 1 : 2; // Z first, then X and Y
            theSettings.homeDir[axis] = axis == 2 ? 1 : -1;
            theSettings.refLimitNegPin[axis] = 1 + axis;
            theSettings.refLimitPosPin[axis] = 4 + axis;
        }
    }
    void TearDown() override { theSettings = *saved; }

    // values: the dialog's answers by parameter name; without them every
    // value takes its default.
    Outcome Interpret(const juce::String& text, std::map<std::string, double> values = {})
    {
        auto lines = std::make_unique<Interpreter::LineListCls>();
        const std::string bytes = text.toStdString();
        lines->SetText(bytes.data(), bytes.size());
        lines->BuildLineIndex();
        auto interp = std::make_unique<Interpreter::InterpCls>();
        Outcome run;
        const juce::String prepared = Interpreter::PrepareHeadlessInterp(*interp, lines.get(), juce::File(), 0);
        EXPECT_TRUE(prepared.isEmpty()) << prepared;
        if (!values.empty()) {
            interp->setup.showDialogs = 1;
            scripttest::AnswerValueDialogs(values);
        }
        interp->motionUser = &run;
        interp->motionCallback = &CountRecord;
        run.result = interp->RunToEnd();
        run.error = interp->GetErrorText();
        run.distanceMode = interp->runtime.modal.distanceMode;
        SetGCodeDialogOpener({});
        return run;
    }

    std::unique_ptr<SettingsData> saved;
};

TEST_F(ScriptInterpret, EveryBuiltInTextRunsToItsEnd)
{
    for (const int id : BuiltInScripts::CommandsWithText()) {
        const Outcome run = Interpret(BuiltInScripts::CommandText(id));
        EXPECT_EQ(run.result, -1) << id << ": " << run.error;
        EXPECT_TRUE(run.error.isEmpty()) << id << ": " << run.error;
    }
}

TEST_F(ScriptInterpret, TheProbingTextsProbe)
{
    struct Case {
        int id;
        int probes;
    };
    for (const Case c : {Case{941, 1}, Case{978, 1}, Case{1006, 3}, Case{1008, 4}, Case{1009, 4}, Case{1010, 4}}) {
        const Outcome run = Interpret(BuiltInScripts::CommandText(c.id));
        EXPECT_EQ(run.result, -1) << c.id << ": " << run.error;
        EXPECT_EQ(run.probes, c.probes) << c.id;
    }
    // Without a sensor nothing is probed.
    theSettings.refSensorPin[0] = 0;
    for (const int id : {941, 978, 1008, 1009, 1010, 1011})
        EXPECT_EQ(Interpret(BuiltInScripts::CommandText(id)).probes, 0) << id;
}

TEST_F(ScriptInterpret, TheDefaultMScriptsAndTheExamplesRunToTheirEnd)
{
    for (int n = 2; n <= 6; ++n) {
        const Outcome run = Interpret(BuiltInScripts::DefaultMScriptText(n));
        EXPECT_EQ(run.result, -1) << "M" << n << ": " << run.error;
    }
    for (const BuiltInScripts::Example& example : BuiltInScripts::UserDefinedExamples()) {
        const Outcome run = Interpret(example.text);
        EXPECT_EQ(run.result, -1) << example.name << ": " << run.error;
        EXPECT_GT(run.records, 3) << example.name;
    }
}

} // namespace

TEST_F(ScriptInterpret, TheMeasuringTextsRestoreTheModalStateTheyFound)
{
    // Incremental mode before the script: the texts switch to absolute and
    // must hand incremental back, also where they end early ("ERROR").
    for (const int id : {941, 978, 1006, 1008, 1009, 1010, 1011}) {
        const Outcome run = Interpret("G91\n" + BuiltInScripts::CommandText(id));
        EXPECT_EQ(run.result, -1) << id << ": " << run.error;
        EXPECT_EQ(run.distanceMode, 1) << id;
    }
}

TEST_F(ScriptInterpret, MeasureSurfaceRefusesAStepThatNeverEnds)
{
    const juce::String text = BuiltInScripts::MeasureSurfaceText();
    // 10 by 5 in steps of 5: three points a row, two rows.
    Outcome run = Interpret(text, {{"_measure_surface-size_x", 10}, {"_measure_surface-size_y", 5},
                                   {"_measure_surface-step", 5}});
    EXPECT_EQ(run.result, -1) << run.error;
    EXPECT_EQ(run.probes, 1 + 6);
    for (const double step : {0.0, -2.0}) {
        run = Interpret(text, {{"_measure_surface-step", step}});
        EXPECT_EQ(run.result, -1) << run.error;
        EXPECT_EQ(run.probes, 0) << step;
    }
    // A step larger than the Y size probes one row, a step equal to it two.
    run = Interpret(text, {{"_measure_surface-size_x", 0}, {"_measure_surface-size_y", 5}, {"_measure_surface-step", 6}});
    EXPECT_EQ(run.probes, 1 + 1);
    run = Interpret(text, {{"_measure_surface-size_x", 0}, {"_measure_surface-size_y", 5}, {"_measure_surface-step", 5}});
    EXPECT_EQ(run.probes, 1 + 2);
}
