#pragma once
// Shared by the converter tests: default settings for a test, the text of a
// written program, golden-file comparison, and a run of written G-code
// through a private interpreter that collects the tool path.
#include "core/AxisVector.h"
#include "interpreter/Interp.h"
#include "interpreter/LineList.h"
#include "interpreter/run/HeadlessRun.h"
#include "settings/MySettings.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace convtest {

// Every setting at its default for the life of the object; the record and
// the store are put back afterwards.
class DefaultSettings {
public:
    DefaultSettings() { Interpreter::LoadRunSettings({}); }

private:
    Interpreter::SettingsRestorer restorer;
};

// The lines of a program, each followed by "\n".
inline std::string ProgramText(Interpreter::LineListCls& program)
{
    program.BuildLineIndex();
    std::string text;
    for (int i = 0; i < program.GetLineCount(); ++i) {
        text += std::string(program.GetLineView(i));
        text += "\n";
    }
    return text;
}

inline bool UpdateGoldenWanted()
{
    const char* value = std::getenv("KORV_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

// The first line where two texts differ, for a readable failure.
inline std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    const juce::StringArray e = juce::StringArray::fromLines(juce::String(expected));
    const juce::StringArray a = juce::StringArray::fromLines(juce::String(actual));
    for (int i = 0; i < std::max(e.size(), a.size()); ++i)
        if (e[i] != a[i])
            return "line " + std::to_string(i + 1) + "\n  expected: " + e[i].toStdString() +
                   "\n  actual:   " + a[i].toStdString();
    return "no difference";
}

// Compares text with the golden file (KORV_UPDATE_GOLDEN=1 rewrites it).
inline void ExpectGolden(const juce::File& golden, const std::string& text)
{
    if (UpdateGoldenWanted()) {
        golden.getParentDirectory().createDirectory();
        korvtest::writeFile(golden, text);
    }
    ASSERT_TRUE(golden.existsAsFile()) << golden.getFullPathName();
    const std::string expected = korvtest::readFile(golden);
    EXPECT_EQ(expected, text) << golden.getFileName() << ": " << FirstDifference(expected, text);
}

// One end point the interpreter reported: kind 2 traverse, 3 line, 4 arc chord.
struct PathPoint {
    int line;
    AxisVector position;
    int kind;
    double feed;
};

struct InterpretedProgram {
    int result = 0;            // -1 normal end
    juce::String errorText;
    std::vector<PathPoint> points;
};

// Runs G-code text through a private interpreter (no machine, no profile)
// with the given chord tolerance, collecting every end point.
inline InterpretedProgram Interpret(const std::string& gcode, double chordTolerance = 0.001)
{
    InterpretedProgram out;
    auto text = std::make_unique<Interpreter::LineListCls>();
    text->SetText(gcode.data(), gcode.size());
    text->BuildLineIndex();
    auto interp = std::make_unique<Interpreter::InterpCls>();
    interp->Init(text.get(), nullptr, nullptr);
    interp->setup.PrepareOffMachineRun();
    interp->setup.machinePositions = 0;
    interp->setup.commentCommands = 0;
    interp->setup.runScripts = 0;
    interp->chordTolerance = chordTolerance;
    interp->segmentUser = &out;
    interp->segmentCallback = [](void* user, int line, const double position[kAxisCount], int kind,
                                 double feed) -> bool {
        PathPoint point{line, {}, kind, feed};
        for (int axis = 0; axis < kAxisCount; ++axis)
            *point.position.AxisPtr(axis) = position[axis];
        static_cast<InterpretedProgram*>(user)->points.push_back(point);
        return true;
    };
    out.result = interp->RunToEnd();
    out.errorText = interp->GetErrorText();
    return out;
}

} // namespace convtest
