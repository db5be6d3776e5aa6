// The queries' answers and their exact forms.
#include "commands/text/TextQueries.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using controltest::FakeStatus;

namespace {

// Runs a line through the parser and the query lookup together, so each test covers both. The
// answer keeps its closing newline, and an empty string means the line was no query.
juce::String Ask(FakeStatus& status, const char* line) { return AnswerQuery(ParseTextLine(line), status); }

} // namespace

TEST(TextQueries, NumberForms)
{
    EXPECT_EQ(FormatIntegerAnswer(-1), "-1\n");
    EXPECT_EQ(FormatRealAnswer(2.5), "2.500000\n");
    // Six decimals round this value to zero, but the minus sign stays, as with printf's %f.
    EXPECT_EQ(FormatRealAnswer(-0.0000004), "-0.000000\n");
    EXPECT_EQ(FormatRealAnswer(1234567.1234564), "1234567.123456\n");
    EXPECT_EQ(FormatRealAnswer(std::numeric_limits<double>::quiet_NaN()), "nan\n");
    EXPECT_EQ(FormatRealAnswer(-std::numeric_limits<double>::quiet_NaN()), "-nan\n");
    EXPECT_EQ(FormatRealAnswer(-std::numeric_limits<double>::infinity()), "-inf\n");
    EXPECT_EQ(FormatWordAnswer(5), "00000005\n");
    EXPECT_EQ(FormatWordAnswer(0xDEADBEEFu), "DEADBEEF\n");
    EXPECT_EQ(ReplyTextOf("1.000000\n"), "1.000000");
    // The closing newline is dropped first. 1023 characters are the longest text that comes back;
    // one more gives an empty string, not a shortened one.
    EXPECT_EQ(ReplyTextOf(juce::String::repeatedString("x", 1023) + "\n").length(), 1023);
    EXPECT_EQ(ReplyTextOf(juce::String::repeatedString("x", 1024) + "\n"), ""); // does not fit the buffer
}

TEST(TextQueries, PositionsInMillimetresAndInches)
{
    FakeStatus status;
    // Gives every axis its own whole number of inches, X 1 inch up to W 9 inches, so a mixed-up
    // axis or a missed conversion shows in the answer.
    for (int axis = 0; axis < 9; ++axis)
        status.sample.machine[axis] = 25.4 * (axis + 1);
    status.workOffset = 2.54; // the fake's work position: machine minus this
    EXPECT_EQ(Ask(status, "posmachinex"), "25.400000\n");
    EXPECT_EQ(Ask(status, "posx"), "22.860000\n");
    EXPECT_EQ(Ask(status, "posmachine"),
              "X: 25.400000\nY: 50.800000\nZ: 76.200000\nA: 101.600000\nB: 127.000000\nC: 152.400000\n"
              "U: 177.800000\nV: 203.200000\nW: 228.600000\n");

    // With units 1 the linear axes X, Y, Z, U, V and W are divided by 25.4, while A, B and C stay
    // as they are. The work offset comes off before the conversion: posx is (25.4 - 2.54) / 25.4 =
    // 0.9, and posb is 127 - 2.54 = 124.46.
    status.sample.units = 1;
    EXPECT_EQ(Ask(status, "posmachinex"), "1.000000\n");
    EXPECT_EQ(Ask(status, "posmachinea"), "101.600000\n"); // rotary: never converted
    EXPECT_EQ(Ask(status, "posmachinew"), "9.000000\n");
    EXPECT_EQ(Ask(status, "posx"), "0.900000\n");
    EXPECT_EQ(Ask(status, "posb"), "124.460000\n");
    EXPECT_EQ(Ask(status, "pos"),
              "X: 0.900000\nY: 1.900000\nZ: 2.900000\nA: 99.060000\nB: 124.460000\nC: 149.860000\n"
              "U: 6.900000\nV: 7.900000\nW: 8.900000\n");

    status.sample.machine[0] = std::numeric_limits<double>::quiet_NaN(); // not connected
    EXPECT_EQ(Ask(status, "posmachinex"), "nan\n");
}

TEST(TextQueries, SpeedAccelerationAndSpindle)
{
    FakeStatus status;
    // Speed is answered per minute: 10 * 60 = 600, or 600 / 25.4 = 23.622047 in inches.
    // Acceleration is not scaled by time, only by the unit: 254 / 25.4 = 10.
    status.sample.speed = 10.0; // mm/s
    status.sample.accel = 254.0;
    EXPECT_EQ(Ask(status, "speed"), "600.000000\n");
    EXPECT_EQ(Ask(status, "accel"), "254.000000\n");
    status.sample.units = 1;
    EXPECT_EQ(Ask(status, "speed"), "23.622047\n");
    EXPECT_EQ(Ask(status, "accel"), "10.000000\n");

    status.sample.spindleAsSet = -1200.0;
    status.sample.spindleIndexRpm = 1180.0;
    status.sample.spindleEncoderRpm = 1190.0;
    status.sample.spindleEncoderDirection = -1;
    // The display mode picks the source: 0 the set speed, 1 the index reading, 2 the encoder
    // reading times its direction (1190 * -1). An unknown mode such as 7 falls back to the set
    // speed.
    const std::pair<int, const char*> modes[] = {{0, "-1200.000000\n"}, {1, "1180.000000\n"},
                                                 {2, "-1190.000000\n"}, {7, "-1200.000000\n"}};
    for (const auto& [mode, answer] : modes) {
        status.sample.spindleDisplay = mode;
        EXPECT_EQ(Ask(status, "spindle"), answer) << mode;
    }
}

TEST(TextQueries, WordsAndBits)
{
    FakeStatus status;
    // Query numbers count from 1 and bits from 0, so 0x5 (bits 0 and 2) answers 1 for input1 and
    // input3 and 0 for input2.
    status.sample.input = 0x5;
    status.sample.jog = 0x0700 | 0x80; // A2, A1, S and jog input 8
    status.sample.limit = 0x180;       // limits 8 and 9
    status.sample.output = 0x80000001u;
    status.sample.jogPot = 65535;
    status.sample.aux[0] = 1;
    // Above 32767, so a signed 16-bit reading would come out negative. The query number is one
    // above the array index: aux4 reads aux[3].
    status.sample.aux[3] = 40000;
    EXPECT_EQ(Ask(status, "input"), "00000005\n");
    EXPECT_EQ(Ask(status, "input1"), "1\n");
    EXPECT_EQ(Ask(status, "input2"), "0\n");
    EXPECT_EQ(Ask(status, "input3"), "1\n");
    EXPECT_EQ(Ask(status, "jog"), "00000780\n");
    EXPECT_EQ(Ask(status, "jog8"), "1\n");
    EXPECT_EQ(Ask(status, "jog7"), "0\n");
    EXPECT_EQ(Ask(status, "joga2"), "1\n");
    EXPECT_EQ(Ask(status, "joga1"), "1\n");
    EXPECT_EQ(Ask(status, "jogs"), "1\n");
    // Both bits were set before, so swapped names would have passed; with bit 9 alone the two
    // answers must differ.
    status.sample.jog = 0x0200;
    EXPECT_EQ(Ask(status, "joga1"), "1\n"); // bit 9
    EXPECT_EQ(Ask(status, "joga2"), "0\n"); // bit 8
    EXPECT_EQ(Ask(status, "limit8"), "1\n");
    EXPECT_EQ(Ask(status, "limit9"), "1\n");
    EXPECT_EQ(Ask(status, "limit7"), "0\n");
    EXPECT_EQ(Ask(status, "output"), "80000001\n");
    EXPECT_EQ(Ask(status, "output1"), "1\n");
    EXPECT_EQ(Ask(status, "output8"), "0\n");
    EXPECT_EQ(Ask(status, "jogpot"), "65535\n");
    EXPECT_EQ(Ask(status, "aux1"), "1\n");
    EXPECT_EQ(Ask(status, "aux4"), "40000\n");
}

TEST(TextQueries, EngineBufferAndProgram)
{
    FakeStatus status;
    // Each answer pair is isestop, then ispause. Words 8 and 9 count as an emergency stop, 1 and 2
    // as a pause, and 0, 3 and 7 as neither.
    const std::pair<int, const char*> ctrl[] = {{0, "0 0"}, {1, "0 1"}, {2, "0 1"}, {3, "0 0"},
                                                {7, "0 0"}, {8, "1 0"}, {9, "1 0"}};
    for (const auto& [word, answers] : ctrl) {
        status.sample.ctrl = word;
        EXPECT_EQ((Ask(status, "isestop") + Ask(status, "ispause")).replace("\n", " ").trim(), answers) << word;
    }
    status.sample.bufferFree = 511;
    // The utilisation is answered as the stored fraction, not multiplied by 100.
    status.sample.bufferUtilisation = 0.25;
    status.lineCount = 42;
    status.line = 17;
    EXPECT_EQ(Ask(status, "buffer"), "511\n");
    EXPECT_EQ(Ask(status, "bufferpercent"), "0.250000\n");
    EXPECT_EQ(Ask(status, "linecount"), "42\n");
    EXPECT_EQ(status.lineAsked, 0);
    EXPECT_EQ(Ask(status, "line"), "17\n");
    EXPECT_EQ(status.lineAsked, 1); // only "line" touches the ring
    EXPECT_EQ(Ask(status, "start"), ""); // no query
}
