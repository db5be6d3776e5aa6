#include "app/shell/rules/SingleInstance.h"

#include "platform/control/ControlSocket.h"
#include "support/ScopedEnvironment.h"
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

TEST(SingleInstance, RuntimeFolderIsTheSocketsPrivateFolder)
{
    korvtest::TempDir dir;
    ::chmod(dir.dir().getFullPathName().toRawUTF8(), 0700);
    const korvtest::ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir.dir().getFullPathName().toRawUTF8());
    const juce::File folder = SingleInstance::RuntimeFolder();
    EXPECT_EQ(folder, dir.dir().getChildFile("korvander"));
    EXPECT_EQ(folder.getChildFile("control.sock").getFullPathName().toStdString(),
              Platform::DefaultControlSocketLocation().path);
    struct stat info {};
    ASSERT_EQ(::lstat(folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

// The holder's record: written while held, read by a later start, replaced
// whole by the next holder; what is not a record reads as unknown.
TEST(SingleInstance, TheHolderRecordsWhereItCanBeReached)
{
    korvtest::TempDir dir;
    const SingleInstance::Holder holder{"/run/user/1000/korvander/control.sock", 4321};
    {
        Lock first(dir.dir());
        ASSERT_EQ(first.GetState(), Lock::State::Held);
        ASSERT_TRUE(first.Record(SingleInstance::FormatHolder(holder)));
        Lock second(dir.dir());
        ASSERT_EQ(second.GetState(), Lock::State::HeldByOther);
        EXPECT_FALSE(second.Record("socket /elsewhere\n"));
        const SingleInstance::Holder read = SingleInstance::ParseHolder(second.ReadRecord());
        EXPECT_EQ(read.socketPath, holder.socketPath);
        EXPECT_EQ(read.processId, holder.processId);
    }
    // Left behind by a program that is gone: the next start holds the lock
    // and writes its own record over the old one.
    Lock next(dir.dir());
    ASSERT_EQ(next.GetState(), Lock::State::Held);
    ASSERT_TRUE(next.Record(SingleInstance::FormatHolder({"/s", 7})));
    EXPECT_EQ(next.ReadRecord(), SingleInstance::FormatHolder({"/s", 7}));

    for (const char* text : {"", "garbage\n\xff\xfe", "process -5\nsocket", "socket\nprocess x"}) {
        const SingleInstance::Holder read = SingleInstance::ParseHolder(juce::String::fromUTF8(text));
        EXPECT_TRUE(read.socketPath.empty()) << text;
        EXPECT_EQ(read.processId, 0) << text;
    }
}

// What stands at the lock file's place and is not a plain file is never
// followed or waited on.
TEST(SingleInstance, ALinkOrAFifoAtTheLockFilesPlaceFails)
{
    korvtest::TempDir dir;
    const juce::File target = dir.file("elsewhere");
    ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), dir.file("Korvander.lock").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ(Lock(dir.dir()).GetState(), Lock::State::Failed);
    EXPECT_FALSE(target.exists());
    ASSERT_EQ(::mkfifo(dir.file("Fifo.lock").getFullPathName().toRawUTF8(), 0600), 0);
    const Lock fifo(dir.dir(), "Fifo.lock");
    EXPECT_EQ(fifo.GetState(), Lock::State::Failed);
    EXPECT_TRUE(fifo.GetProblem().contains("not a plain file")) << fifo.GetProblem();
}
