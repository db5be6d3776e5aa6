// Log and probe files that a program names: only inside the profile folder
// or the configured folder.
#include "motion/engine/CommentFilePath.h"

#include "EngineTestSupport.h"
#include "PassThroughInterpolator.h"
#include "settings/SettingsData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Checks on each call that a refusal text comes exactly with an empty path, so the callers need to
// compare only the path.
juce::String Resolve(const juce::String& name, const std::vector<juce::File>& folders)
{
    juce::String refusal;
    const juce::String path = ResolveCommentFilePath(name, folders, refusal);
    EXPECT_EQ(path.isEmpty(), refusal.isNotEmpty()) << name;
    return path;
}

} // namespace

TEST(CommentFilePath, OnlyPlacesInsideTheFoldersAreTaken)
{
    korvtest::TempDir root;
    const juce::File profile = root.dir().getChildFile("profile");
    const juce::File logs = root.dir().getChildFile("logs");
    const juce::File outside = root.dir().getChildFile("outside");
    ASSERT_TRUE(profile.getChildFile("sub").createDirectory());
    ASSERT_TRUE(logs.createDirectory());
    ASSERT_TRUE(outside.createDirectory());
    // The link's target exists, so "away/x.txt" has to be refused for where it leads and not for a
    // missing folder.
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(), profile.getChildFile("away").getFullPathName().toRawUTF8()), 0);
    const std::vector<juce::File> folders{profile, logs};
    const juce::String p = profile.getFullPathName();

    // A relative name lands in the first folder of the list. The file need not exist yet, but its
    // folder must, as "missing/x.txt" below shows.
    EXPECT_EQ(Resolve("run.log", folders), p + "/run.log");
    EXPECT_EQ(Resolve("sub/probe.txt", folders), p + "/sub/probe.txt");
    EXPECT_EQ(Resolve(p + "/sub/x.txt", folders), p + "/sub/x.txt");
    EXPECT_EQ(Resolve(logs.getFullPathName() + "/a.txt", folders), logs.getFullPathName() + "/a.txt");

    // Being inside is not enough: "./run.log" and "sub/" stay within the profile and are refused
    // all the same.
    const juce::String refused[] = {
        "",
        "../outside/x.txt",
        "sub/../../outside/x.txt",
        "./run.log",
        "sub/",
        outside.getFullPathName() + "/x.txt",
        "/etc/passwd",
        "/x.txt",
        p,                           // the folder itself
        p + "x/a.txt",               // a sibling whose name starts the same
        "away/x.txt",                // a link inside that leads out
        "missing/x.txt",             // no such folder
        logs.getFullPathName() + "/../outside/x.txt",
    };
    for (const juce::String& name : refused)
        EXPECT_EQ(Resolve(name, folders), "") << name;
    // With no folders to hold it, even a plain name is refused.
    EXPECT_EQ(Resolve("run.log", {}), "");
}

// A machine run that names files in and out of the profile folder.
class CommentFiles : public enginetest::MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        ASSERT_TRUE(root.dir().getChildFile("P").createDirectory());
        profile = std::make_unique<enginetest::ProfileAt>(root.dir().getChildFile("P"));
        ConnectSimulator();
        StartEngine(new enginetest::PassThroughInterpolator());
    }
    // The base class tears down first, so the profile set up in SetUp stays in place until that is
    // done.
    void TearDown() override
    {
        MachineEnvironment::TearDown();
        profile.reset();
    }

    // Declared before the profile, so the folder is removed only after the object that refers to
    // it is gone.
    korvtest::TempDir root;
    korvtest::TempDir elsewhere;
    std::unique_ptr<enginetest::ProfileAt> profile;
};

TEST_F(CommentFiles, ARunWritesItsLogInTheProfileAndNothingOutside)
{
    const juce::File outside = elsewhere.file("stolen.txt");
    const juce::File link = root.dir().getChildFile("P/link.txt");
    // The link dangles, since its target is never created here; writing through it would make the
    // file appear in the other folder.
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // Run has to succeed although three of the four names are refused. The absolute name and the
    // link both lead to the same outside file, while "../stolen.txt" would land beside P, in the
    // root folder.
    ASSERT_TRUE(Run("(logopen,run.log)\n(log,hello)\n(logclose)\n"
                    "(logopen," + outside.getFullPathName().toStdString() + ")\n(log,out)\n(logclose)\n"
                    "(logopen,../stolen.txt)\n(log,up)\n(logclose)\n"
                    "(probeopen,link.txt)\n(logclose)\nG0 X1\n"));
    ASSERT_TRUE(WaitIdle());
    // The exact match also shows that "out" and "up", logged after refused openings, did not end
    // up in the earlier log.
    EXPECT_EQ(korvtest::readFile(root.dir().getChildFile("P/run.log")), "hello\n");
    EXPECT_FALSE(outside.exists());
    EXPECT_FALSE(root.dir().getChildFile("stolen.txt").exists());
}
