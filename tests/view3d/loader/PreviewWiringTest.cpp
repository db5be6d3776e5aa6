// The preview loader as the main window holds it: theGCodeLoader and the
// system parameters while it lives, the command layer's port over it, the
// program starts that it refuses with its reason until a preview succeeded,
// and the user-defined script that is loaded as the program.
#include "LoaderTestSupport.h"
#include "commands/dispatch/CommandFakes.h"
#include "interpreter/params/StateProviders.h"
#include "support/TestSupport.h"
#include "view3d/loader/MainWindowPreview.h"

#include <gtest/gtest.h>

#include <vector>

using loadertest::kSafetyWaitMs;
using loadertest::WriteProgram;

namespace {

// The hook takes a plain function without a context, so what it records goes to this one shared
// list. The list outlives a test, so the fixture's constructor clears it.
std::vector<juce::String>& Messages()
{
    static std::vector<juce::String> shown;
    return shown;
}

void RecordMessage(const juce::String& title, const juce::String& text)
{
    Messages().push_back(title + ": " + text);
}

// A command object whose preview port is the main window's preview, the
// other ports fakes.
class StartsAndPreview : public ::testing::Test {
protected:
    // The port is swapped after rig.Ports() has filled in the fakes, and before SetPorts hands the
    // set over.
    StartsAndPreview()
    {
        rig.machine.MakeReady();
        command = std::make_unique<Command>(rig.Setup(profile.dir()));
        CommandPorts ports = rig.Ports();
        ports.preview = preview.get();
        command->SetPorts(ports);
        Messages().clear();
        MainFormHooks::SetShowMessage(&RecordMessage);
    }
    // Members are destroyed after this body, command first and preview next. Clearing the hook and
    // ports here leaves neither pointing at something on its way out.
    ~StartsAndPreview() override
    {
        MainFormHooks::SetShowMessage(nullptr);
        command->SetPorts({});
    }

    // A failed ASSERT returns only from this helper, so the calling test goes on. Waiting for idle
    // makes the result of the load final before the test looks at it.
    void Preview(const std::string& text)
    {
        ASSERT_TRUE(WriteProgram(text));
        ASSERT_TRUE(preview->Loader().WaitUntilIdle(kSafetyWaitMs));
    }
    // The first Take drops calls logged earlier, so the returned log holds this command's calls
    // alone. An empty log means that nothing reached the machine.
    commandtest::CallLog Run(int id)
    {
        rig.Take();
        command->Execute(id, nullptr, 0);
        return rig.Take();
    }

    loadertest::LoaderEnvironment environment;
    loadertest::PostRecorder posts;
    korvtest::TempDir profile;
    commandtest::CommandRig rig;
    std::unique_ptr<MainWindowPreview> preview = std::make_unique<MainWindowPreview>();
    std::unique_ptr<Command> command;
};

} // namespace

TEST_F(StartsAndPreview, TheMainWindowsPreviewIsTheLoaderOfTheSystemParameters)
{
    EXPECT_EQ(theGCodeLoader.load(), &preview->Loader());
    Preview("G21 G90 F600\nG0 X3 Y4\nG1 X0 Y0\nM30\n");
    const auto figures = Interpreter::StateProviders::GetPreviewFigures();
    // G0 to (3, 4) is the first move and has no known start, so it adds no length. Only G1 back to
    // the zero point counts: the root of 9 + 16 is 5.
    EXPECT_DOUBLE_EQ(figures.totalLength, 5.0);
    EXPECT_DOUBLE_EQ(figures.maxAll.Y, 4.0);
    EXPECT_EQ(figures.linesRun, 4);
    EXPECT_TRUE(preview->IsLoaded());
    EXPECT_DOUBLE_EQ(preview->GetTotalLength(), 5.0);

    // The ports hold a raw pointer to the preview, so they are emptied before the preview is
    // destroyed.
    command->SetPorts({});
    preview.reset();
    EXPECT_EQ(theGCodeLoader.load(), nullptr);
    EXPECT_EQ(Interpreter::StateProviders::GetPreviewFigures().totalLength, 0.0) << "no loader, no figures";
}

TEST_F(StartsAndPreview, StartsAreRefusedWithThePreviewsReasonUntilAPreviewSucceeded)
{
    const int starts[] = {230, 256, 258, 259, 260, 261};
    for (const int id : starts) {
        Messages().clear();
        EXPECT_TRUE(Run(id).empty()) << id;
        ASSERT_EQ(Messages().size(), 1u) << id;
        EXPECT_EQ(Messages()[0], "Error: No program is loaded") << id;
    }

    // The arc goes from X10 to X20, a chord of 10, but a circle of radius 2 spans at most 4. The
    // preview therefore fails at the third line.
    Preview("G21 G90 F600\nG1 X10\nG2 X20 Y0 R2\nM30\n");
    Messages().clear();
    EXPECT_TRUE(Run(230).empty());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].startsWith("Error: The program preview failed:\n")) << Messages()[0];
    EXPECT_TRUE(Messages()[0].contains("Line (3):\nG2 X20 Y0 R2"));
    EXPECT_EQ(theProgram.GetLineCount(), 4) << "the failed program stays";

    Preview("G21 G90 F600\nG1 X10\nM30\n");
    Messages().clear();
    EXPECT_EQ(Run(230), commandtest::CallLog{"Start()"});
    EXPECT_EQ(Run(256), commandtest::CallLog{"StartLoop()"});
    EXPECT_EQ(Run(261), commandtest::CallLog{"StartFromBookmarkToEnd()"});
    EXPECT_TRUE(Messages().empty());
}

TEST_F(StartsAndPreview, AStartWhileThePreviewIsBeingMadeIsRefused)
{
    theSettings.displayLineLimit = 0;
    theSettings.displayTimeLimit = 0;
    theSettings.displayLoopLimit = 0;
    ASSERT_TRUE(WriteProgram(loadertest::kEndlessProgram));
    // A progress post proves that the preview is under way, so the refusal below cannot be the one
    // for no program.
    ASSERT_TRUE(posts.WaitForFraction());
    EXPECT_TRUE(Run(230).empty());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Error: The program preview is still being made");
    // The program has no end of its own, so without the abort the wait for idle would run into its
    // time limit.
    preview->RequestAbort();
    ASSERT_TRUE(preview->Loader().WaitUntilIdle(kSafetyWaitMs));
    EXPECT_TRUE(preview->StartRefusal().contains("aborted"));
}
