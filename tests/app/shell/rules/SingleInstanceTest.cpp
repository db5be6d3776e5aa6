#include "app/shell/rules/SingleInstance.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using SingleInstance::Lock;

TEST(SingleInstance, TheSecondLockFindsTheFirst)
{
    korvtest::TempDir dir;
    {
        Lock first(dir.dir());
        ASSERT_EQ(first.GetState(), Lock::State::Held) << first.GetProblem();
        // flock locks belong to the open file, so a second open in this
        // process meets the first just as another process would.
        Lock second(dir.dir());
        EXPECT_EQ(second.GetState(), Lock::State::HeldByOther);
    }
    Lock again(dir.dir());
    EXPECT_EQ(again.GetState(), Lock::State::Held);
}

TEST(SingleInstance, TheLockGoesWithItsProcess)
{
    korvtest::TempDir dir;
    int toParent[2];
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Lock held(dir.dir());
        const char state = held.GetState() == Lock::State::Held ? 'h' : 'x';
        (void) !::write(toParent[1], &state, 1);
        ::pause(); // until killed
        ::_exit(0);
    }
    char state = 0;
    ASSERT_EQ(::read(toParent[0], &state, 1), 1);
    EXPECT_EQ(state, 'h');
    EXPECT_EQ(Lock(dir.dir()).GetState(), Lock::State::HeldByOther);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(Lock(dir.dir()).GetState(), Lock::State::Held);
    ::close(toParent[0]);
    ::close(toParent[1]);
}

TEST(SingleInstance, AFolderThatCannotHoldTheLockFails)
{
    EXPECT_EQ(Lock(juce::File()).GetState(), Lock::State::Failed);
    korvtest::TempDir dir;
    const juce::File missing = dir.file("not/there");
    const Lock lock(missing);
    EXPECT_EQ(lock.GetState(), Lock::State::Failed);
    EXPECT_TRUE(lock.GetProblem().contains("cannot open"));
}

TEST(SingleInstance, RuntimeFolderIsPrivate)
{
    korvtest::TempDir dir;
    const juce::String saved = juce::String::fromUTF8(std::getenv("XDG_RUNTIME_DIR") != nullptr ? std::getenv("XDG_RUNTIME_DIR") : "");
    ::chmod(dir.dir().getFullPathName().toRawUTF8(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir.dir().getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ(SingleInstance::RuntimeFolder(), dir.dir());

    // Open to others: not used; the fallback is a private folder of ours.
    ::chmod(dir.dir().getFullPathName().toRawUTF8(), 0777);
    const juce::File fallback = SingleInstance::RuntimeFolder();
    EXPECT_NE(fallback, dir.dir());
    struct stat info {};
    ASSERT_EQ(::lstat(fallback.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    if (saved.isEmpty())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", saved.toRawUTF8(), 1);
}
