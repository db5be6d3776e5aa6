// The test programs themselves: each runs from any folder (the data comes
// from the checkout it was built from when KORV_TEST_DATA is not set), and a
// window test that finds no display fails where windows are required
// (KORV_REQUIRE_WINDOWS=1, as scripts/test sets), so a run meant to test
// the window cannot pass without having done so.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#if defined(KORV_TEST_COMMANDS_IMPORT) && defined(KORV_TEST_SETTINGS)

namespace {

struct ProgramRun {
    int exitCode = -1;
    juce::String output;
};

// program run by env(1) in folder, with the environment's changes
// ("-u NAME" removes, "NAME=value" sets) and the program's arguments.
ProgramRun RunIn(const juce::File& folder, const juce::StringArray& changes, const juce::String& program,
          const juce::StringArray& arguments = {})
{
    juce::StringArray command{"env", "-C", folder.getFullPathName()};
    command.addArray(changes);
    command.add(program);
    command.addArray(arguments);
    juce::ChildProcess child;
    ProgramRun run;
    if (!child.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = child.readAllProcessOutput();
    if (child.waitForProcessToFinish(300000))
        run.exitCode = static_cast<int>(child.getExitCode());
    return run;
}

} // namespace

TEST(TestPrograms, RunFromAnyFolderWithoutTheirDataVariable)
{
    korvtest::TempDir elsewhere;
    const struct {
        const char* program;
        const char* filter;
    } programs[] = {
        // Its import cases read drawings of tests/data; without a display
        // they skip (the window is not required here) and never crash.
        {KORV_TEST_COMMANDS_IMPORT, "*"},
        {KORV_TEST_SETTINGS, "Translator*:LanguageFile*"},
    };
    for (const auto& p : programs) {
        const ProgramRun run = RunIn(elsewhere.dir(), {"-u", "KORV_TEST_DATA", "-u", "KORV_REQUIRE_WINDOWS"}, p.program,
                              {juce::String("--gtest_filter=") + p.filter});
        EXPECT_EQ(run.exitCode, 0) << p.program << "\n" << run.output;
        EXPECT_TRUE(run.output.contains("[  PASSED  ]")) << p.program << "\n" << run.output;
        EXPECT_FALSE(run.output.contains("[  FAILED  ]")) << p.program << "\n" << run.output;
    }
    // Without a display as well.
    const ProgramRun headless = RunIn(elsewhere.dir(), {"-u", "KORV_TEST_DATA", "-u", "KORV_REQUIRE_WINDOWS", "-u", "DISPLAY"},
                               KORV_TEST_COMMANDS_IMPORT);
    EXPECT_EQ(headless.exitCode, 0) << headless.output;
    EXPECT_TRUE(headless.output.contains("[  PASSED  ]")) << headless.output;
}

TEST(TestPrograms, AWindowTestWithoutADisplayFailsWhereWindowsAreRequired)
{
    korvtest::TempDir elsewhere;
    const juce::String filter = "--gtest_filter=ImportCommandsTest.*";
    const ProgramRun required = RunIn(elsewhere.dir(), {"-u", "DISPLAY", "KORV_REQUIRE_WINDOWS=1"},
                               KORV_TEST_COMMANDS_IMPORT, {filter});
    EXPECT_NE(required.exitCode, 0) << required.output;
    EXPECT_TRUE(required.output.contains("KORV_REQUIRE_WINDOWS=1")) << required.output;
    EXPECT_TRUE(required.output.contains("[  FAILED  ]")) << required.output;

    // Not required: the same cases skip.
    const ProgramRun optional = RunIn(elsewhere.dir(), {"-u", "DISPLAY", "-u", "KORV_REQUIRE_WINDOWS"},
                               KORV_TEST_COMMANDS_IMPORT, {filter});
    EXPECT_EQ(optional.exitCode, 0) << optional.output;
    EXPECT_TRUE(optional.output.contains("[  SKIPPED ]")) << optional.output;
}

#endif
