// The program-write scope on its own: nesting, the registered reader's stop
// and restart, a reader that does not stop in time, and a writer that has
// to wait for another one.
#include "interpreter/ProgramWrite.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Plays the registered reader: both callbacks get the object back through the user pointer and log
// to calls, so a test can check their order as well as their number.
struct FakeReader {
    bool stops = true;
    std::vector<int> calls; // 1 begin, 100 + then for end

    static bool Begin(void* user, int)
    {
        auto* self = static_cast<FakeReader*>(user);
        self->calls.push_back(1);
        // With stops false the begin is still logged but reports failure, which is how a test gets
        // a refused scope.
        return self->stops;
    }
    static void End(void* user, int then)
    {
        static_cast<FakeReader*>(user)->calls.push_back(100 + then);
    }
};

// Ties the hooks to a block. Declare it after its FakeReader, so that it is destroyed first and
// the hooks are removed while the reader still exists.
struct Installed {
    explicit Installed(FakeReader& reader) : user(&reader)
    {
        ProgramWriteHooks::Install(&FakeReader::Begin, &FakeReader::End, user);
    }
    ~Installed() { ProgramWriteHooks::Remove(user); }
    void* user;
};

} // namespace

TEST(ProgramWrite, WithoutAReaderAScopeIsGranted)
{
    ProgramWriteScope write(ProgramWriteScope::Then::Preview);
    EXPECT_TRUE(write.Granted());
    EXPECT_TRUE(write.Refusal().isEmpty());
}

TEST(ProgramWrite, OnlyTheOutermostScopeStopsAndRestartsTheReader)
{
    FakeReader reader;
    Installed installed(reader);
    {
        ProgramWriteScope outer(ProgramWriteScope::Then::Preview);
        ASSERT_TRUE(outer.Granted());
        {
            ProgramWriteScope inner(ProgramWriteScope::Then::ClearPreview);
            EXPECT_TRUE(inner.Granted());
        }
        // The inner scope has already closed here, so a lone 1 shows that it neither began nor
        // ended the reader.
        EXPECT_EQ(reader.calls, std::vector<int>{1});
        // Replaces the Preview given at construction; the end call below must carry this value,
        // not Preview or the inner scope's ClearPreview.
        outer.SetThen(ProgramWriteScope::Then::Nothing);
    }
    EXPECT_EQ(reader.calls, (std::vector<int>{1, 100 + static_cast<int>(ProgramWriteScope::Then::Nothing)}));
}

TEST(ProgramWrite, AReaderThatDoesNotStopRefusesTheScope)
{
    FakeReader reader;
    reader.stops = false;
    Installed installed(reader);
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Preview, 10);
        EXPECT_FALSE(write.Granted());
        EXPECT_EQ(write.Refusal(), "The program preview did not stop in time");
    }
    EXPECT_EQ(reader.calls, std::vector<int>{1}) << "no end without a begin that succeeded";
    ProgramWriteScope next(ProgramWriteScope::Then::Preview, 10);
    EXPECT_EQ(next.Refusal(), "The program preview did not stop in time") << "the writers' lock was given back";
}

TEST(ProgramWrite, AWriterWaitsForAnotherAndGivesUpAfterItsTimeout)
{
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
    std::thread other([&] {
        // Declared before guard, so it is destroyed after it: the scope stays held until release
        // is seen.
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        std::unique_lock<std::mutex> guard(lock);
        holding = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate covers a notification sent before this wait starts.
        changed.wait(guard, [&] { return holding; });
    }
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing, 20);
        // Not an ASSERT: returning early would destroy a joinable thread and terminate the
        // program.
        EXPECT_FALSE(write.Granted());
        EXPECT_EQ(write.Refusal(), "Another change of the program is still under way");
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    // Once joined, the other thread's scope is gone, so the last one has nobody to wait for.
    other.join();
    ProgramWriteScope write(ProgramWriteScope::Then::Nothing, 20);
    EXPECT_TRUE(write.Granted());
}
