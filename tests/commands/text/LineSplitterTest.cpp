// Cutting a connection's byte stream into lines: pieces joined, glued lines
// apart, over-long lines dropped whole, half lines held.
#include "commands/text/LineSplitter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// What the splitter produced: each line, and "!" for each over-long line.
struct Collected {
    std::vector<std::string> events;

    void Feed(LineSplitter& splitter, const std::string& bytes)
    {
        splitter.Feed(
            bytes.data(), bytes.size(), [&](const std::string& line) { events.push_back(line); },
            [&] { events.push_back("!"); });
    }
};

// The same cut done plainly on the whole stream: every '\n'-ended piece is a
// line, or "!" when it is longer than the limit; the unfinished rest yields
// nothing except "!" once it is already too long.
std::vector<std::string> Reference(const std::string& stream)
{
    std::vector<std::string> events;
    size_t start = 0;
    for (;;) {
        const size_t newline = stream.find('\n', start);
        const size_t end = newline == std::string::npos ? stream.size() : newline;
        const size_t length = end - start;
        if (length > LineSplitter::kMaxLineBytes)
            events.push_back("!");
        else if (newline != std::string::npos)
            events.push_back(stream.substr(start, length));
        if (newline == std::string::npos)
            return events;
        start = newline + 1;
    }
}

} // namespace

TEST(LineSplitter, PiecesMakeOneLineAndGluedLinesEachTheirOwn)
{
    LineSplitter splitter;
    Collected out;
    out.Feed(splitter, "po");
    out.Feed(splitter, "sx");
    EXPECT_TRUE(out.events.empty()); // no line end yet: nothing runs
    EXPECT_EQ(splitter.Pending(), 4u);
    out.Feed(splitter, "\npos\nspeed\n\nstart");
    EXPECT_EQ(out.events, (std::vector<std::string>{"posx", "pos", "speed", ""}));
    EXPECT_EQ(splitter.Pending(), 5u); // "start" waits for its line end
}

TEST(LineSplitter, TheLimitIs1023BytesBeforeTheLineEnd)
{
    LineSplitter splitter;
    Collected out;
    const std::string longest(1023, 'a');
    out.Feed(splitter, longest + "\n");
    ASSERT_EQ(out.events.size(), 1u);
    EXPECT_EQ(out.events[0], longest);

    out.events.clear();
    out.Feed(splitter, std::string(1024, 'b') + "\nposx\n");
    EXPECT_EQ(out.events, (std::vector<std::string>{"!", "posx"}));
}

TEST(LineSplitter, AnOverLongLineIsDroppedWholeAndReportedOnce)
{
    LineSplitter splitter;
    Collected out;
    // In many pieces, with a keyword as its last part: nothing of it runs.
    for (int i = 0; i < 300; ++i)
        out.Feed(splitter, std::string(100, 'z'));
    EXPECT_TRUE(splitter.IsDiscarding());
    EXPECT_EQ(splitter.Pending(), 0u); // nothing held while dropping
    out.Feed(splitter, "start\n");
    out.Feed(splitter, "stop\n");
    EXPECT_EQ(out.events, (std::vector<std::string>{"!", "stop"}));
}

TEST(LineSplitter, AnyCutOfAStreamGivesTheSameLines)
{
    std::mt19937 random(36);
    for (int round = 0; round < 200; ++round) {
        std::string stream;
        const int pieces = static_cast<int>(random() % 20);
        for (int p = 0; p < pieces; ++p) {
            const size_t length = random() % 4 == 0 ? 1000 + random() % 100 : random() % 30;
            for (size_t i = 0; i < length; ++i)
                stream.push_back(static_cast<char>(random() % 8 == 0 ? '\n' : 'a' + random() % 26));
            stream.push_back('\n');
        }
        LineSplitter splitter;
        Collected out;
        for (size_t at = 0; at < stream.size();) {
            const size_t step = 1 + random() % 700;
            out.Feed(splitter, stream.substr(at, step));
            at += step;
        }
        EXPECT_EQ(out.events, Reference(stream)) << "round " << round;
    }
}
