// What a drill file uses beyond holes of defined tools, imported as the user
// imports it: repeats expanded, undefined tools and garbage refused with the
// reason, and slots, routing and the like named with their lines.
#include "converters/ConverterTestSupport.h"
#include "converters/ImportFileSupport.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

const std::string kHeader = "M48\nMETRIC,TZ\nT1C0.800\nT2C1.000\n%\n";

struct DrillLeftOut : ::testing::Test {
    convtest::DefaultSettings settings;
    convtest::ImportedFile Import(const std::string& text) { return convtest::ImportText(text, "board.drl", "drill"); }
};

TEST_F(DrillLeftOut, AnUndefinedToolIsRefusedAtTheLineWhereItDrills)
{
    const HeadlessImportResult fixture =
        RunImportHeadless(korvtest::dataDir().getChildFile("converters/drill/undefined_tool.drl"), "drill", {}, 0);
    EXPECT_EQ(6, fixture.state);
    EXPECT_THAT(fixture.error.toStdString(), HasSubstr("Line 8: tool T99 drills a hole but is not defined"));

    const auto noTool = Import(kHeader + "T1\nX1.0Y1.0\nT0\nX2.0Y2.0\nM30\n");
    EXPECT_EQ(6, noTool.result.state);
    EXPECT_THAT(noTool.result.error.toStdString(), HasSubstr("Line 9: a hole with no tool selected"));

    // A file that defines no tool at all (its sizes kept elsewhere) drills
    // every hole and says that the diameters are unknown.
    const auto bare = Import("T1\nX1.0Y1.0\nT2\nX2.0Y2.0\nM30\n");
    ASSERT_EQ(5, bare.result.state) << bare.result.error;
    EXPECT_THAT(bare.result.warning.toStdString(), HasSubstr("no tool of the file has a diameter"));
}

TEST_F(DrillLeftOut, WhatIsNotDrilledIsNamedWithItsLine)
{
    const struct {
        const char* body;
        const char* named;
    } cases[] = {
        {"T1\nX1.0Y1.0\nX2.0Y1.0G85X5.0Y1.0\n", "line 8: G85 slot not drilled"},
        {"T1\nX1.0Y1.0\nG00X2.0Y2.0\nM15\nG01X5.0Y2.0\nX6.0Y3.0\nM16\nG05\n", "line 8 and 4 more: routing not cut"},
        {"T1\nX1.0Y1.0\nG93X1.0Y1.0\n", "line 8: zero set (G93) not applied"},
        {"T1\nX1.0Y1.0\nM97,ABC\n", "line 8: canned text not drilled"},
        {"T1\nM25\nX1.0Y1.0\nM01\nM02X5.0Y0.0\n", "line 7 and 1 more: pattern repeat not drilled"},
        {"T1\nX1.0Y1.0\nM70\n", "line 8: axis swap or mirror not applied"},
        {"T1\nR3X1.0\nX1.0Y1.0\n", "line 7: repeat without a hole before it not drilled"},
        {"T1\nX1.0Y1.0\nR40000\n", "line 8: repeat without an offset not drilled"},
    };
    for (const auto& c : cases) {
        const auto r = Import(kHeader + c.body + "M30\n");
        ASSERT_EQ(5, r.result.state) << c.body << r.result.error;
        EXPECT_THAT(r.result.warning.toStdString(), HasSubstr(c.named)) << c.body;
        EXPECT_TRUE(r.LogHas(c.named)) << c.body;
        EXPECT_TRUE(r.ProgramHas(std::string(";  - ") + c.named)) << c.body << r.result.program;
        // The holes around it are drilled: (1, 1) at least.
        EXPECT_TRUE(r.ProgramHas("G00 X1.0 Y1.0")) << c.body << r.result.program;
    }
    // Routed moves are not drilled: no hole at (5, 2) or (6, 3).
    const auto routed = Import(kHeader + "T1\nX1.0Y1.0\nG00X2.0Y2.0\nM15\nG01X5.0Y2.0\nX6.0Y3.0\nM16\nG05\nX7.0Y7.0\nM30\n");
    EXPECT_FALSE(routed.ProgramHas("X6.0 Y3.0")) << routed.result.program;
    EXPECT_TRUE(routed.ProgramHas("X7.0 Y7.0")) << routed.result.program;
}

TEST_F(DrillLeftOut, RepeatsAndIncrementalCoordinatesAreDrilled)
{
    const auto r = Import(kHeader + "T1\nX10.0Y10.0\nR2X2.5\nG91\nX1.0Y1.0\nX1.0\nG90\nX0.0Y0.0\nM30\n");
    ASSERT_EQ(5, r.result.state) << r.result.error;
    EXPECT_TRUE(r.result.warning.isEmpty()) << r.result.warning;
    for (const char* hole : {"X10.0 Y10.0", "X12.5", "X15.0", "X16.0 Y11.0", "X17.0", "X0.0 Y0.0"})
        EXPECT_TRUE(r.ProgramHas(hole)) << hole << "\n" << r.result.program;
    // A repeat beyond the hole limit is refused before it is expanded.
    const auto huge = Import(kHeader + "T1\nX1.0Y1.0\nR999999999X0.001\nM30\n");
    EXPECT_EQ(6, huge.result.state);
    EXPECT_THAT(huge.result.error.toStdString(), HasSubstr("more than 5000000 holes"));
}

TEST_F(DrillLeftOut, GarbageIsAFailedImport)
{
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"random bytes", convtest::RandomBytes(20000, 7), "binary data"},
        {"random bytes with lines of X", "X1Y1\n" + convtest::RandomBytes(5000, 3) + "\nX2Y2\n", "binary data"},
        {"a text that is no drill file", "Hello,\nthis is a letter.\n", "no Excellon drill data"},
    };
    for (const auto& c : cases) {
        const auto r = Import(c.bytes);
        EXPECT_EQ(6, r.result.state) << c.what;
        EXPECT_THAT(r.result.error.toStdString(), HasSubstr(c.reason)) << c.what;
    }
    // A valid file without holes drills nothing: that fails too.
    const auto empty = Import(kHeader + "M30\n");
    EXPECT_EQ(6, empty.result.state);
    EXPECT_THAT(empty.result.error.toStdString(), HasSubstr("drills no hole"));
}

} // namespace
