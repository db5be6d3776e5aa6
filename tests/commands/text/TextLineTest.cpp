// What one protocol line asks for: exact, case-sensitive keywords, prefix
// arguments without their quotes, "gcode " splitting and "param " forms.
#include "commands/text/TextLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks the parser of protocol lines against tables of input and expected result, with no socket,
// environment or machine involved. ParseTextLine turns a line into a keyword, an index and an
// argument. The argument of "gcode " then goes on to GCodeArgumentToProgram and that of "param "
// to ParseParamArgument, so those tests follow the same two steps. LeadingInteger, LeadingReal and
// LineExpectsReply are called directly with raw text. The tests share no state and can run in any
// order.
struct KeywordCase {
    const char* line;
    TextKeyword keyword;
    int index;
};

} // namespace

TEST(TextLine, EveryKeywordAndItsIndex)
{
    // Axis, input, limit and output indices count from 0, so "input8" gives 7 and "posc" gives 5,
    // but "aux4" keeps its own number 4. After the eight plain jog bits come "joga2" as 8, "joga1"
    // as 9 and "jogs" as 10, with 2 before 1. Only the limits have a ninth bit.
    const KeywordCase cases[] = {
        {"estop", TextKeyword::EStop, 0},        {"estop off", TextKeyword::EStopOff, 0},
        {"start", TextKeyword::Start, 0},        {"stop", TextKeyword::Stop, 0},
        {"pause", TextKeyword::Pause, 0},        {"isestop", TextKeyword::IsEStop, 0},
        {"ispause", TextKeyword::IsPause, 0},    {"close", TextKeyword::Close, 0},
        {"exit", TextKeyword::Exit, 0},          {"show", TextKeyword::Show, 0},
        {"hide", TextKeyword::Hide, 0},          {"posmachine", TextKeyword::PosMachine, 0},
        {"pos", TextKeyword::Pos, 0},            {"posmachinex", TextKeyword::PosMachineAxis, 0},
        {"posmachinea", TextKeyword::PosMachineAxis, 3}, {"posmachinew", TextKeyword::PosMachineAxis, 8},
        {"posx", TextKeyword::PosAxis, 0},       {"posc", TextKeyword::PosAxis, 5},
        {"posw", TextKeyword::PosAxis, 8},       {"speed", TextKeyword::Speed, 0},
        {"accel", TextKeyword::Accel, 0},        {"spindle", TextKeyword::Spindle, 0},
        {"input", TextKeyword::Input, 0},        {"input1", TextKeyword::InputBit, 0},
        {"input8", TextKeyword::InputBit, 7},    {"jog", TextKeyword::Jog, 0},
        {"jog1", TextKeyword::JogBit, 0},        {"jog8", TextKeyword::JogBit, 7},
        {"joga2", TextKeyword::JogBit, 8},       {"joga1", TextKeyword::JogBit, 9},
        {"jogs", TextKeyword::JogBit, 10},       {"jogpot", TextKeyword::JogPot, 0},
        {"limit", TextKeyword::Limit, 0},        {"limit1", TextKeyword::LimitBit, 0},
        {"limit8", TextKeyword::LimitBit, 7},    {"limit9", TextKeyword::LimitBit, 8},
        {"output", TextKeyword::Output, 0},      {"output1", TextKeyword::OutputBit, 0},
        {"output8", TextKeyword::OutputBit, 7},  {"aux1", TextKeyword::Aux, 1},
        {"aux4", TextKeyword::Aux, 4},           {"buffer", TextKeyword::Buffer, 0},
        {"bufferpercent", TextKeyword::BufferPercent, 0}, {"linecount", TextKeyword::LineCount, 0},
        {"line", TextKeyword::Line, 0},
    };
    // Several keywords begin with another one, as "pos", "posx" and "posmachinex" do, so a parser
    // that settled for the first matching beginning would fail here.
    for (const KeywordCase& c : cases) {
        const TextRequest request = ParseTextLine(c.line);
        EXPECT_EQ(request.keyword, c.keyword) << c.line;
        EXPECT_EQ(request.index, c.index) << c.line;
    }
}

TEST(TextLine, KeywordsMatchOnlyTheWholeExactLine)
{
    // Nothing is trimmed: a blank at either end or a carriage return before the line end makes the
    // keyword unknown. Numbers just outside a range, such as "input0" or "aux5", are unknown too
    // and are not clamped. "open", "gcode", "mdi" and "param" need their following blank to count
    // as prefixes.
    const char* const ignored[] = {
        "START", "Start", " start", "start ", "start\r", "posx\r", "pos x", "input0", "input9", "limit0",
        "limit10", "output9", "aux0", "aux5", "jog9", "joga3", "estop on", "estopoff", "estop  off", "posq",
        "open", "gcode", "mdi", "param", "Param 100", "OPEN /x", "", "/start", "-start", "profile start",
        "PROFILEx", "Profile", "unknown",
    };
    for (const char* line : ignored)
        EXPECT_EQ(ParseTextLine(line).keyword, TextKeyword::None) << '"' << line << '"';
}

TEST(TextLine, ProfileOptionsAndEmptyLinesAreIgnored)
{
    EXPECT_TRUE(IsProfileOptionOrEmpty(""));
    EXPECT_TRUE(IsProfileOptionOrEmpty("/P mill"));
    EXPECT_TRUE(IsProfileOptionOrEmpty("-Pmill"));
    // The profile word is compared without case, unlike the keywords.
    EXPECT_TRUE(IsProfileOptionOrEmpty("ProFile mill"));
    // The option sign has to be the very first character, so a leading blank makes this an
    // ordinary line.
    EXPECT_FALSE(IsProfileOptionOrEmpty(" /P"));
    EXPECT_FALSE(IsProfileOptionOrEmpty("start"));
}

TEST(TextLine, PrefixArgumentsLoseTheirQuotesButKeepTheirBlanks)
{
    TextRequest open = ParseTextLine("open \"/tmp/my file.gcode\"");
    EXPECT_EQ(open.keyword, TextKeyword::Open);
    EXPECT_EQ(open.argument, "/tmp/my file.gcode");
    // Just one blank belongs to the prefix; the second one is already part of the argument.
    EXPECT_EQ(ParseTextLine("open  x ").argument, " x ");
    // Whole runs of quotes go from both ends, three in front and two behind here, while the quote
    // between a and b stays.
    EXPECT_EQ(ParseTextLine("open \"\"\"a\"b\"\"").argument, "a\"b");
    EXPECT_EQ(ParseTextLine("mdi G0 X1").argument, "G0 X1");
    // The blank completes the prefix, so this is an MDI line with an empty argument, whereas "mdi"
    // alone is no keyword.
    EXPECT_EQ(ParseTextLine("mdi ").keyword, TextKeyword::Mdi);
    EXPECT_EQ(ParseTextLine("param _x").argument, "_x");
}

TEST(TextLine, GCodeArgumentSplitsAtBarsAndBackslashes)
{
    const TextRequest plain = ParseTextLine("gcode G0 X1|G1 X2\\G1 Y3");
    EXPECT_EQ(plain.keyword, TextKeyword::GCode);
    EXPECT_EQ(GCodeArgumentToProgram(plain.argument), "G0 X1\nG1 X2\nG1 Y3");
    // ParseTextLine takes the outer quotes off before the split, so they can't end up in the first
    // and last program line.
    const TextRequest quoted = ParseTextLine("gcode \"G0 X1|G1 X2\\G1 Y3\"");
    EXPECT_EQ(GCodeArgumentToProgram(quoted.argument), "G0 X1\nG1 X2\nG1 Y3");
    EXPECT_EQ(GCodeArgumentToProgram("a||b|"), "a\n\nb\n"); // empty pieces kept
}

TEST(TextLine, ParamForms)
{
    struct Case {
        const char* argument;
        ParamArgument::Form form;
        const char* name;
        long long index;
        double value;
    };
    // The index is the leading integer of the name, or 0 when it has none: " 12abc = 7" gives the
    // trimmed name "12abc", index 12 and value 7. A missing or unreadable value still makes a
    // write, of 0. A second "=" or an empty name makes the form invalid.
    const Case cases[] = {
        {"100", ParamArgument::Form::Read, "100", 100, 0},
        {"100=2.5", ParamArgument::Form::Write, "100", 100, 2.5},
        {" 12abc = 7", ParamArgument::Form::Write, "12abc", 12, 7},
        {"_x", ParamArgument::Form::Read, "_x", 0, 0},
        {"-3", ParamArgument::Form::Read, "-3", -3, 0},
        {"a=", ParamArgument::Form::Write, "a", 0, 0},
        {"a=x", ParamArgument::Form::Write, "a", 0, 0},
        {"a=1=2", ParamArgument::Form::Invalid, "a", 0, 0},
        {"=5", ParamArgument::Form::Invalid, "", 0, 0},
        {"  ", ParamArgument::Form::Invalid, "", 0, 0},
        {"", ParamArgument::Form::Invalid, "", 0, 0},
    };
    for (const Case& c : cases) {
        const ParamArgument parsed = ParseParamArgument(c.argument);
        EXPECT_EQ(parsed.form, c.form) << c.argument;
        // The other fields of an invalid argument are left unchecked, so the name, index and value
        // in those rows carry no promise.
        if (parsed.form == ParamArgument::Form::Invalid)
            continue;
        EXPECT_EQ(parsed.name, c.name) << c.argument;
        EXPECT_EQ(parsed.index, c.index) << c.argument;
        EXPECT_EQ(parsed.value, c.value) << c.argument;
    }
}

TEST(TextLine, NumbersReadAsTheCLibraryReadsThem)
{
    EXPECT_EQ(LeadingInteger("12abc"), 12);
    EXPECT_EQ(LeadingInteger(" +7"), 7);
    EXPECT_EQ(LeadingInteger("-3"), -3);
    EXPECT_EQ(LeadingInteger("abc"), 0);
    // Too many digits stop at the limit of the type. If they wrapped around, a huge parameter
    // number could land on an existing parameter.
    EXPECT_EQ(LeadingInteger("99999999999999999999999"), std::numeric_limits<long long>::max());
    EXPECT_EQ(LeadingInteger("-99999999999999999999999"), std::numeric_limits<long long>::min());

    EXPECT_EQ(LeadingReal("  2.5mm"), 2.5);
    EXPECT_EQ(LeadingReal("+4"), 4.0);
    EXPECT_EQ(LeadingReal("-1e3"), -1000.0);
    EXPECT_EQ(LeadingReal("x1"), 0.0);
    // Only one sign is accepted; a second one leaves no number to read, which gives 0.
    EXPECT_EQ(LeadingReal("+-1"), 0.0);
    EXPECT_EQ(LeadingReal(""), 0.0);
    EXPECT_TRUE(std::isinf(LeadingReal("inf")));
    // Overflow and the words "inf" and "nan" come through as non-finite values. The parser doesn't
    // filter them, so code that needs finite numbers must check for itself, as
    // WriteControlParameter does for system parameters.
    EXPECT_TRUE(std::isinf(LeadingReal("1e999")));
    EXPECT_TRUE(std::isnan(LeadingReal("nan")));
    EXPECT_TRUE(std::isnan(LeadingReal(" NaN")));
}

// This tells queries and parameter reads apart from the rest, not whether any text comes back:
// ProcessText also acknowledges "start" and parameter writes.
TEST(TextLine, RepliesAreExpectedForQueriesAndReadsOnly)
{
    EXPECT_TRUE(LineExpectsReply("posx"));
    EXPECT_TRUE(LineExpectsReply("param 100"));
    EXPECT_FALSE(LineExpectsReply("param 100=1"));
    EXPECT_FALSE(LineExpectsReply("param a=1=2"));
    EXPECT_FALSE(LineExpectsReply("start"));
    EXPECT_FALSE(LineExpectsReply("mdi G0"));
    EXPECT_FALSE(LineExpectsReply("POSX"));
}
