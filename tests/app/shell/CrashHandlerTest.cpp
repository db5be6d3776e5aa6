#include "app/shell/Entry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

// A fatal signal on a worker thread prints the report and ends the process
// at once (no hang, whatever the other threads do).
TEST(CrashHandler, ACrashInAWorkerPrintsItsReportAndEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Entry::InstallCrashHandler();
            std::thread worker([] { std::raise(SIGSEGV); });
            worker.join();
        },
        "CrashHandler:\n(.|\n)*ended by signal 11 after a crash");
}

TEST(CrashHandler, AnAbortIsReportedToo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Entry::InstallCrashHandler();
            std::thread worker([] { std::abort(); });
            worker.join();
        },
        "CrashHandler:");
}
