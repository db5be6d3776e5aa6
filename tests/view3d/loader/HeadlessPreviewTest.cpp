// The preview-run path with the inputs users get wrong: files of gigabytes,
// NaN words, huge coordinates, loops without end; its JSON line; and the
// figures the interpreter's system parameters read from the loader.
#include "LoaderTestSupport.h"
#include "support/TestSupport.h"
#include "view3d/loader/ExtentsBox.h"
#include "view3d/loader/HeadlessPreview.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes the text to a file in a temporary folder and previews that file. The folder is a local of
// this call, so callers must take what they need from the returned result, not from the file.
// Without an options argument the run uses the default limits.
HeadlessPreviewResult PreviewText(const std::string& text, HeadlessPreviewOptions options = {})
{
    korvtest::TempDir dir;
    const juce::File program = dir.file("program.gcode");
    korvtest::writeFile(program, text);
    return RunPreviewHeadless(program, options);
}

} // namespace

TEST(HeadlessPreview, AFileOfGigabytesIsRefusedAtOnceWithTheReason)
{
    korvtest::TempDir dir;
    const juce::File huge = dir.file("huge.gcode");
    const int fd = ::open(huge.getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // The cast must come before the shift: 3 << 30 is 3,221,225,472, which overflows a 32-bit int.
    ASSERT_EQ(::ftruncate(fd, int64_t(3) << 30), 0) << "a sparse file takes no room";
    ::close(fd);
    const HeadlessPreviewResult result = RunPreviewHeadless(huge, {});
    // The refusal shows twice, as a file that was not loaded and as a failed outcome, and
    // theProgram must be left with no lines.
    EXPECT_FALSE(result.fileLoaded);
    EXPECT_EQ(result.outcome, PreviewOutcome::Failed);
    EXPECT_TRUE(result.errorText.startsWith("Unable to open file: ")) << result.errorText;
    EXPECT_EQ(theProgram.GetLineCount(), 0);
}

TEST(HeadlessPreview, NaNWordsEndInADefinedState)
{
    // A parameter that is not a number leaves the axis where it is.
    HeadlessPreviewResult result = PreviewText("G21 G90 F100\n#1=[sqrt[-1]]\nG1 X#1 Y2\nM30\n");
    ASSERT_TRUE(result.Succeeded()) << result.errorText;
    // Exact comparison also catches a leaked NaN, which equals nothing, itself included. X stays
    // at 0 while the Y word of the same block still moves to 2.
    EXPECT_EQ(result.toolpath->Figures().maxAll.X, 0.0);
    EXPECT_EQ(result.toolpath->Figures().maxAll.Y, 2.0);
    // A division by zero is the interpreter's error, with its line.
    result = PreviewText("G21 G90 F100\nG1 X[0/0]\nM30\n");
    EXPECT_EQ(result.outcome, PreviewOutcome::Failed);
    EXPECT_TRUE(result.errorText.contains("\n\nLine (2):\nG1 X[0/0]")) << result.errorText;
}

TEST(HeadlessPreview, HugeCoordinatesPreviewButGetNoExtentsBox)
{
    const HeadlessPreviewResult result =
        PreviewText("G21 G90 F100\nG1 X1000000000000000000000000000000 Y-1000000000000000000000000000000\nM30\n");
    ASSERT_TRUE(result.Succeeded()) << result.errorText;
    const ToolpathFigures& f = result.toolpath->Figures();
    // The figure must keep double precision: 1e30 passed through a float comes back as a slightly
    // different number and would fail here.
    EXPECT_EQ(f.maxAll.X, 1e30);
    const double origin[9] = {};
    ExtentsBox box;
    EXPECT_FALSE(MakeExtentsBox(f.minAll, f.maxAll, 0, origin, box));
    // The only move is a feed move, so the feed extents are just as huge and must be refused too.
    EXPECT_FALSE(MakeExtentsBox(f.minFeed, f.maxFeed, 0, origin, box));
}

TEST(HeadlessPreview, ALoopWithoutEndStopsAtTheLoopOrTheLineLimit)
{
    const std::string endless = loadertest::kEndlessProgram;
    HeadlessPreviewOptions options;
    options.loopLimit = 100;
    HeadlessPreviewResult result = PreviewText(endless, options);
    ASSERT_TRUE(result.Succeeded()) << result.errorText;
    // Cutting the loop counts as success, not as an error; the cut is reported in loopsCut, and
    // the time estimate is then 0.
    EXPECT_EQ(result.toolpath->Figures().loopsCut, 1);
    EXPECT_EQ(result.estimatedTime, 0.0);

    // Zero switches the loop limit off, so that the line limit is what ends the run.
    options.loopLimit = 0;
    options.lineLimit = 1000;
    result = PreviewText(endless, options);
    ASSERT_TRUE(result.Succeeded()) << result.errorText;
    EXPECT_TRUE(result.toolpath->Figures().limitStopped);
    // Executed lines are counted on every turn of the loop, which is how a program of 9 lines
    // reaches 1000.
    EXPECT_EQ(result.toolpath->Figures().linesExecuted, 1000);
}

TEST(HeadlessPreview, TheJsonLineNamesWhatThePreviewHolds)
{
    const HeadlessPreviewResult result = PreviewText("G21 G90 F600\nG0 X3 Y4\nG1 X6 Y8\nM30\n");
    ASSERT_TRUE(result.Succeeded());
    // Parsing the line back, instead of comparing text, also proves that it is valid JSON.
    const juce::var json = juce::JSON::parse(juce::String(result.Json()));
    EXPECT_EQ(static_cast<int>(json["points"]), 3);
    EXPECT_EQ(static_cast<int>(json["lines"]), 4);
    EXPECT_EQ(static_cast<int>(json["runs"]), 3) << "M30 shows the move before it";
    EXPECT_EQ(json["result"].toString(), "loaded");
    EXPECT_EQ(json["error"].toString(), "");
    EXPECT_EQ(static_cast<double>(json["max"][1]), 8.0);
    // From X3 Y4 to X6 Y8 is 3 by 4, so the feed move is 5 long.
    EXPECT_EQ(static_cast<double>(json["feed_length"]), 5.0);
    EXPECT_EQ(static_cast<double>(json["traverse_length"]), 0.0) << "the first move has no known start";
    EXPECT_GT(static_cast<double>(json["store_bytes"]), 0.0);
    EXPECT_FALSE(static_cast<bool>(json["limit_stopped"]));
    // These keys are checked for presence only; a value such as load_seconds differs from run to
    // run.
    for (const char* key : {"min", "total_length", "estimated_time", "load_seconds", "stop_line", "loops_cut",
                            "lines_executed"})
        EXPECT_TRUE(json.hasProperty(key)) << key;

    // An arc of radius 1 spans at most 2, so it cannot reach X10 from X0. A failed run must still
    // give a complete JSON line, with the error text intact and no points.
    const HeadlessPreviewResult failed = PreviewText("G2 X10 R1\n");
    const juce::var failedJson = juce::JSON::parse(juce::String(failed.Json()));
    EXPECT_EQ(failedJson["result"].toString(), "failed");
    EXPECT_EQ(failedJson["error"].toString(), failed.errorText);
    EXPECT_EQ(static_cast<int>(failedJson["points"]), 0);
}

TEST(HeadlessPreview, SystemParametersReadTheLoadersFigures)
{
    loadertest::LoaderEnvironment environment;
    // Set after the environment, whose constructor loads default settings and sets the correction
    // to 1. The limit of 3 ends the preview after the move to X12 Y0.
    theSettings.displayLineLimit = 3;
    theSettings.displayRunTimeCorrection = 2.0;
    GCode_Loader loader;
    // Registered before the program is written, because that write asks for a preview when it
    // ends.
    SetTheGCodeLoader(&loader);
    ASSERT_TRUE(loadertest::WriteProgram("G21 G90 G94 F600\nG0 X6 Y8\nG0 X12 Y0\nG0 X0 Y0\nM30\n"));
    ASSERT_TRUE(loader.WaitUntilIdle(loadertest::kSafetyWaitMs));
    ASSERT_TRUE(loader.IsLoaded());
    Interpreter::NamedParamMap& params = theInterp.runtime.systemParams;
    // The whole program's 5 lines, whereas _linecount below gives the 3 that were run.
    EXPECT_EQ(params.Get("_file_linecount"), 5.0);
    EXPECT_EQ(params.Get("_file_max_x"), 12.0);
    EXPECT_EQ(params.Get("_file_maxtrav_y"), 8.0);
    // Only X6 Y8 to X12 Y0 counts, 6 by 8 and so 10 long: the first move has no known start, and
    // the move back to X0 lies beyond the limit.
    EXPECT_EQ(params.Get("_file_totallen"), 10.0);
    EXPECT_EQ(params.Get("_file_linelimit"), 3.0);
    EXPECT_EQ(params.Get("_linecount"), 3.0);
    // 1 s previewed over 3 of 5 lines, with the correction.
    EXPECT_DOUBLE_EQ(params.Get("_file_totaltime"), 2.0 * 1.0 * 5 / 3);
    EXPECT_DOUBLE_EQ(params.Get("_file_totaltime"), loader.GetEstimatedTime());
    // The loader is a local, so it must be unregistered before it is destroyed. Without a loader
    // the figures read 0.
    SetTheGCodeLoader(nullptr);
    EXPECT_EQ(params.Get("_file_max_x"), 0.0);
}
