// The golden point streams under tests/data/motion/golden: each program run
// with its profile prints what its .jsonl file holds. Numbers are compared
// to the last printed digit, everything else exactly.
#include "motion/interp/run/MotionRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The text split into numbers and the characters between them.
struct Tokens {
    std::vector<double> numbers;
    std::string rest;
};

// Scans once from left to right and puts one '#' in rest for each number taken out, so the layout
// can be compared exactly and the values with a tolerance. For example "line": 3, leaves "line":
// #, in rest and 3 in numbers.
Tokens Tokenise(const std::string& text)
{
    Tokens t;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        // A minus sign belongs to a number if a digit follows it directly; otherwise it stays in
        // rest and is compared as text.
        const bool startsNumber = (c >= '0' && c <= '9') || (c == '-' && i + 1 < text.size() && text[i + 1] >= '0' &&
                                                             text[i + 1] <= '9');
        if (!startsNumber) {
            t.rest += c;
            ++i;
            continue;
        }
        char* end = nullptr;
        t.numbers.push_back(std::strtod(text.c_str() + i, &end));
        t.rest += '#';
        // strtod also takes a fraction and an exponent, so 1.5e-07 is one number. Scanning goes on
        // where it stopped.
        i = static_cast<size_t>(end - text.c_str());
    }
    return t;
}

struct Golden {
    const char* program;
    const char* profile;
    const char* expected;
};

} // namespace

TEST(MotionRunGolden, PointStreamsMatchTheirGoldenFiles)
{
    // The zigzag program appears twice, since the two backlash profiles give different streams for
    // the same moves.
    const Golden goldens[] = {
        { "square_exact.gcode", "profile_plain", "square_exact.jsonl" },
        { "square_blend.gcode", "profile_plain", "square_blend.jsonl" },
        { "arc.gcode", "profile_plain", "arc.jsonl" },
        { "helix.gcode", "profile_plain", "helix.jsonl" },
        { "zigzag_backlash.gcode", "profile_backlash1", "zigzag_backlash1.jsonl" },
        { "zigzag_backlash.gcode", "profile_backlash2", "zigzag_backlash2.jsonl" },
    };
    const juce::File folder = korvtest::dataDir().getChildFile("motion/golden");
    for (const Golden& g : goldens) {
        MotionRun::Options options;
        options.profileFolder = folder.getChildFile(g.profile);
        std::string out;
        const MotionRun::Result result =
            MotionRun::RunFile(folder.getChildFile(g.program), options, [&out](const MotionRun::Point& p) {
                // Keeps the points whose cycle is a multiple of 50. The golden files hold the same
                // selection, so another step needs new files.
                if (p.cycle % 50 == 0)
                    out += MotionRun::PointJson(p) + "\n";
            });
        out += result.SummaryJson() + "\n";
        const std::string expected = korvtest::readFile(folder.getChildFile(g.expected));
        const Tokens got = Tokenise(out);
        const Tokens want = Tokenise(expected);
        // Text first, then the count, then the values: the count check keeps the loop inside
        // want.numbers.
        ASSERT_EQ(got.rest, want.rest) << g.expected;
        ASSERT_EQ(got.numbers.size(), want.numbers.size()) << g.expected;
        for (size_t i = 0; i < got.numbers.size(); ++i)
            ASSERT_NEAR(got.numbers[i], want.numbers[i], 2e-6) << g.expected << " number " << i;
    }
}
