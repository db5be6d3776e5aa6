// Every G-code file under tests/data/converters runs through the headless
// interpreter run of gcode-run without an error.
#include "interpreter/run/HeadlessRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(ConverterGoldenPrograms, EveryProgramRunsThroughTheInterpreter)
{
    const juce::File folder = korvtest::dataDir().getChildFile("converters");
    const auto programs = folder.findChildFiles(juce::File::findFiles, true, "*.gcode");
    ASSERT_FALSE(programs.isEmpty());
    for (const juce::File& program : programs) {
        const Interpreter::HeadlessRunResult run =
            Interpreter::RunProgramHeadless(program, {}, [](const std::string&) {});
        EXPECT_FALSE(run.Failed()) << program.getFileName() << ": " << run.errorText;
        EXPECT_EQ(-1, run.result) << program.getFileName();
        EXPECT_GT(run.recordCount, 0) << program.getFileName();
    }
}
