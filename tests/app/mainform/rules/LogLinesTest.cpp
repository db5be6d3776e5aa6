/*
 * Checks the bounded log and the queue that feeds it from other threads. LogLines drops its oldest
 * line when full, and PendingLogLines gathers posts until Take empties it, telling one poster to
 * ask for the delivery.
 */
#include "app/mainform/rules/LogLines.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(LogLines, KeepsTheNewestTenThousand)
{
    LogLines log;
    for (int i = 0; i < 10000; ++i)
        EXPECT_FALSE(log.Append(juce::String(i)));
    EXPECT_EQ(log.Size(), 10000);
    EXPECT_TRUE(log.Append("10000"));
    EXPECT_TRUE(log.Append("10001"));
    EXPECT_EQ(log.Size(), 10000);
    // 10002 lines went in, so "0" and "1" are gone.
    EXPECT_EQ(log[0], "2");
    EXPECT_EQ(log[9999], "10001");
    EXPECT_EQ(log.ToArray().size(), 10000);
    log.Clear();
    EXPECT_EQ(log.Size(), 0);
}

TEST(LogLines, AnEmptyTextIsABlankLine)
{
    LogLines log;
    log.Append("");
    EXPECT_EQ(log.Size(), 1);
    EXPECT_EQ(log[0], "");
}

TEST(LogLines, PostsFromManyThreadsAskForOneDeliveryAtATime)
{
    PendingLogLines pending(1000);
    std::atomic<int> asked{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pending, &asked, t] {
            for (int i = 0; i < 500; ++i)
                if (pending.Add(juce::String(t) + ":" + juce::String(i)))
                    ++asked;
        });
    for (std::thread& thread : threads)
        thread.join();
    // Add returns true only for the first post since the last Take.
    EXPECT_EQ(asked.load(), 1);
    int dropped = -1;
    const juce::StringArray lines = pending.Take(dropped);
    EXPECT_EQ(lines.size(), 1000);
    // 4 threads of 500 posts make 2000, twice the limit of 1000.
    EXPECT_EQ(dropped, 1000);
    // The next post asks again.
    EXPECT_TRUE(pending.Add("after"));
    EXPECT_FALSE(pending.Add("after 2"));
    EXPECT_EQ(pending.Take(dropped).size(), 2);
    EXPECT_EQ(dropped, 0);
}
