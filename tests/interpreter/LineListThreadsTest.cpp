// The line index under threads: a build asked to stop, and lines read
// without the lock while the index is being built.
#include "interpreter/LineList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using Interpreter::LineListCls;

namespace {

std::string numberedLine(int n)
{
    return "N" + std::to_string(n) + " G1 X" + std::to_string(n % 977) + (n % 5 == 0 ? "\r" : "");
}

std::string numberedText(int lines)
{
    std::string text;
    for (int n = 0; n < lines; ++n)
        text += numberedLine(n) + "\n";
    return text;
}

std::string expectedLine(int n)
{
    std::string line = numberedLine(n);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

class IndexThread : public juce::Thread {
public:
    IndexThread(LineListCls& store, bool stopFirst) : juce::Thread("index"), list(store), stopBeforeBuild(stopFirst) {}

    void run() override
    {
        if (stopBeforeBuild)
            signalThreadShouldExit();
        result.store(list.BuildLineIndex());
    }

    std::atomic<int> result{INT_MIN};

private:
    LineListCls& list;
    bool stopBeforeBuild;
};

} // namespace

TEST(LineListThreads, StopBeforeTheFirstLineIndexesNothing)
{
    LineListCls list;
    const std::string text = numberedText(1000);
    list.SetText(text.data(), text.size());
    IndexThread thread(list, true);
    ASSERT_TRUE(thread.startThread());
    ASSERT_TRUE(thread.waitForThreadToExit(-1));
    EXPECT_EQ(thread.result.load(), 0);
    EXPECT_EQ(list.GetLineCount(), 0);
    // The same text indexes in full on a thread that was not asked to stop.
    EXPECT_EQ(list.BuildLineIndex(), 1000);
}

TEST(LineListThreads, StopDuringTheBuildKeepsThePartialIndex)
{
    const int total = 3000000;
    const std::string text = numberedText(total);
    // The stop is asked for once the build has indexed some lines; should a
    // build ever finish first, it is simply tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        LineListCls list;
        list.SetText(text.data(), text.size());
        IndexThread thread(list, false);
        ASSERT_TRUE(thread.startThread());
        while (list.GetLineCount() < 1000 && thread.result.load() == INT_MIN)
            std::this_thread::yield();
        thread.signalThreadShouldExit();
        ASSERT_TRUE(thread.waitForThreadToExit(-1));
        const int result = thread.result.load();
        if (result == total)
            continue;
        ASSERT_LT(result, 0);
        EXPECT_EQ(list.GetLineCount(), -result);
        for (int n : {0, 999, -result - 1}) {
            char buffer[64];
            ASSERT_GE(list.GetLine(n, buffer), 0) << n;
            EXPECT_EQ(std::string(buffer), expectedLine(n));
        }
        return;
    }
    ADD_FAILURE() << "every build finished before the stop was seen";
}

TEST(LineListThreads, ReaderDuringIndexBuilds)
{
    // A reader thread reads lines without the lock while the writer appends
    // lines and rebuilds the index: every read gives either "no such line" or
    // exactly the right text, and nothing touches freed memory.
    const int loaded = 200000;
    const int appendedPerRound = 5000;
    const int rounds = 6;
    const int total = loaded + appendedPerRound * rounds;
    LineListCls list;
    const std::string text = numberedText(loaded);
    list.SetText(text.data(), text.size());

    std::atomic<bool> done{false};
    std::atomic<long> goodReads{0};
    std::atomic<long> wrongReads{0};
    std::thread reader([&] {
        std::mt19937 random(5);
        char buffer[512];
        while (!done.load()) {
            const int n = static_cast<int>(random() % total);
            const int length = list.GetLine(n, buffer);
            if (length < 0)
                continue;
            if (std::string(buffer, static_cast<size_t>(length)) == expectedLine(n))
                goodReads.fetch_add(1);
            else
                wrongReads.fetch_add(1);
        }
    });

    int next = loaded;
    for (int round = 0; round < rounds; ++round) {
        EXPECT_EQ(list.BuildLineIndex(), next);
        for (int i = 0; i < appendedPerRound; ++i, ++next) {
            const std::string line = numberedLine(next);
            list.AddLine(static_cast<int>(line.size()), line.data());
        }
    }
    EXPECT_EQ(list.BuildLineIndex(), total);
    // Let the reader see the finished index before it stops.
    const long before = goodReads.load();
    while (goodReads.load() < before + 1000)
        std::this_thread::yield();
    done.store(true);
    reader.join();

    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_GT(goodReads.load(), 0);
}
