// The user's runtime folder, where the single-instance lock and the control
// socket live: the runtime directory first, else a folder of this user in
// the temporary folder that nobody else can take first.
#include "platform/control/RuntimeFolder.h"

#include "platform/control/ControlSocket.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

using korvtest::ScopedEnvironment;

namespace {

constexpr uid_t kOtherUser = 65534; // nobody

std::string Own() { return "korvander-" + std::to_string(::geteuid()); }

mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

bool IsOwnFolder(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// A temporary folder of the test's own as TMPDIR, without a runtime
// directory.
struct TemporaryOnly {
    korvtest::TempDir temp;
    std::string base = temp.dir().getFullPathName().toStdString();
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", nullptr};
    ScopedEnvironment temporary{"TMPDIR", base.c_str()};
    std::string Named() const { return base + "/" + Own(); }
};

// The ways the usual name can be taken before the program starts: what
// another user can put there without this user's say (a link, a file, and,
// made as root, a folder of another user).
enum class Squat { Link, File, ForeignFolder };

bool SquatName(const TemporaryOnly& folder, Squat how)
{
    const std::string named = folder.Named();
    switch (how) {
        case Squat::Link:
            return ::symlink(folder.base.c_str(), named.c_str()) == 0;
        case Squat::File:
            return juce::File(named).replaceWithText("taken");
        case Squat::ForeignFolder:
            return ::mkdir(named.c_str(), 0777) == 0 && ::chown(named.c_str(), kOtherUser, kOtherUser) == 0;
    }
    return false;
}

} // namespace

TEST(RuntimeFolder, ThePrivateRuntimeDirectoryComesFirst)
{
    korvtest::TempDir runtime;
    const std::string path = runtime.dir().getFullPathName().toStdString();
    ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
    ScopedEnvironment variable("XDG_RUNTIME_DIR", (path + "/").c_str());
    EXPECT_EQ(Platform::FindRuntimeFolder(), path + "/korvander");
    EXPECT_EQ(Platform::DefaultControlSocketLocation().path, path + "/korvander/control.sock");
    std::string error;
    EXPECT_EQ(Platform::PrepareRuntimeFolder(error), path + "/korvander") << error;
    EXPECT_EQ(ModeOf(path + "/korvander"), 0700u);
}

// A runtime directory that is not absolute, missing, or one others may add
// entries to is not used: the folder is in the temporary folder.
TEST(RuntimeFolder, AnUnusableRuntimeDirectoryIsPassedOver)
{
    korvtest::TempDir runtime;
    const std::string open = runtime.dir().getFullPathName().toStdString();
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    korvtest::TempDir temp;
    const std::string base = temp.dir().getFullPathName().toStdString();
    ScopedEnvironment temporary("TMPDIR", base.c_str());
    for (const std::string& value : {std::string("relative/runtime"), std::string("/no/such/runtime"), open}) {
        ScopedEnvironment variable("XDG_RUNTIME_DIR", value.c_str());
        EXPECT_EQ(Platform::FindRuntimeFolder(), base + "/" + Own()) << value;
    }
    ScopedEnvironment none("XDG_RUNTIME_DIR", nullptr);
    {
        ScopedEnvironment unset("TMPDIR", nullptr);
        EXPECT_EQ(Platform::DefaultControlSocketLocation().folder.rfind("/tmp/" + Own(), 0), 0u);
    }
    std::string error;
    EXPECT_EQ(Platform::PrepareRuntimeFolder(error), base + "/" + Own()) << error;
    EXPECT_EQ(ModeOf(base + "/" + Own()), 0700u);
    EXPECT_EQ(Platform::FindRuntimeFolder(), base + "/" + Own());
}

// The usual name taken first by something that is not this user's folder:
// the program makes a folder of a name nobody knew beforehand, says why,
// and clients and later starts find that one, also once the name is free
// again.
TEST(RuntimeFolder, ANameTakenFirstByAnotherUserLeadsToAFreshPrivateFolder)
{
    for (const Squat how : {Squat::Link, Squat::File, Squat::ForeignFolder}) {
        if (how == Squat::ForeignFolder && ::geteuid() != 0)
            continue; // a folder of another user needs root to make
        TemporaryOnly folder;
        ASSERT_TRUE(SquatName(folder, how));
        EXPECT_EQ(Platform::FindRuntimeFolder(), folder.Named()); // what a client names before any program ran

        std::string error, note;
        const std::string chosen = Platform::PrepareRuntimeFolder(error, &note);
        ASSERT_FALSE(chosen.empty()) << error;
        EXPECT_EQ(chosen.rfind(folder.Named() + "-", 0), 0u) << chosen;
        EXPECT_EQ(chosen.size(), folder.Named().size() + 7);
        EXPECT_TRUE(IsOwnFolder(chosen));
        EXPECT_EQ(ModeOf(chosen), 0700u);
        EXPECT_NE(note.find(folder.Named()), std::string::npos) << note;
        EXPECT_NE(note.find(chosen), std::string::npos) << note;

        EXPECT_EQ(Platform::FindRuntimeFolder(), chosen);
        EXPECT_EQ(Platform::DefaultControlSocketLocation().path, chosen + "/control.sock");
        EXPECT_EQ(Platform::PrepareRuntimeFolder(error), chosen);
        // The squatter leaves: the folder stays the one a running program uses.
        ASSERT_TRUE(::unlink(folder.Named().c_str()) == 0 || ::rmdir(folder.Named().c_str()) == 0);
        EXPECT_EQ(Platform::FindRuntimeFolder(), chosen);
        EXPECT_EQ(Platform::PrepareRuntimeFolder(error), chosen);
    }
}

// Of several folders of this user's own, the first by name is taken by
// everyone; look-alikes that are links, of another length, or another
// user's are not.
TEST(RuntimeFolder, OfSeveralFreshFoldersTheFirstByNameIsTaken)
{
    TemporaryOnly folder;
    ASSERT_TRUE(SquatName(folder, Squat::File));
    const std::string named = folder.Named();
    ASSERT_EQ(::mkdir((named + "-bbbbbb").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((named + "-Cccccc").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((named + "-aaaaa").c_str(), 0700), 0);   // too short
    ASSERT_EQ(::mkdir((named + "-aaaaaaa").c_str(), 0700), 0); // too long
    ASSERT_EQ(::mkdir((named + "-a.aaaa").c_str(), 0700), 0);  // not what mkdtemp makes
    ASSERT_EQ(::symlink((named + "-bbbbbb").c_str(), (named + "-000000").c_str()), 0);
    EXPECT_EQ(Platform::FindRuntimeFolder(), named + "-Cccccc");
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir((named + "-111111").c_str(), 0700), 0);
        ASSERT_EQ(::chown((named + "-111111").c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_EQ(Platform::FindRuntimeFolder(), named + "-Cccccc");
    }
    std::string error;
    EXPECT_EQ(Platform::PrepareRuntimeFolder(error), named + "-Cccccc") << error;
}

TEST(RuntimeFolder, ATemporaryFolderThatHoldsNothingOfOursCannotBeUsedSaysWhy)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into any folder";
    korvtest::TempDir temp;
    const std::string base = temp.dir().getFullPathName().toStdString();
    ASSERT_EQ(::chmod(base.c_str(), 0500), 0);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnvironment temporary("TMPDIR", base.c_str());
    std::string error;
    EXPECT_EQ(Platform::PrepareRuntimeFolder(error), "");
    EXPECT_NE(error.find("cannot create " + base + "/" + Own()), std::string::npos) << error;
    ::chmod(base.c_str(), 0700);
}
