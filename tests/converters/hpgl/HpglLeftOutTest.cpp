// What a plot file holds beyond strokes, imported as the user imports it:
// wedges and three-point arcs drawn, labels, encoded polylines, curves and
// unknown instructions named with their lines, a file without IN read from
// the plotter's defaults, and garbage refused.
#include "converters/ConverterTestSupport.h"
#include "converters/ImportFileSupport.h"
#include "converters/hpgl/HPGL2GCode.h"

#include <gmock/gmock.h>

#include <cmath>

using ::testing::HasSubstr;

namespace {

struct HpglLeftOut : ::testing::Test {
    convtest::DefaultSettings settings;
    convtest::ImportedFile Import(const std::string& text) { return convtest::ImportText(text, "plot.plt", "hpgl"); }
};

TEST_F(HpglLeftOut, WhatIsNotDrawnIsNamedWithItsLine)
{
    const struct {
        std::string text;
        const char* named;
    } cases[] = {
        {"IN;SP1;PD100,100;\nPE<=_p_pI_p;\nPD200,0;", "line 2: encoded polyline (PE) not drawn"},
        {"IN;SP1;PD100,100;\n\nLBHELLO\x03;PD200,0;", "line 3: label (LB) not drawn"},
        {"IN;SP1;PD100,100;BZ0,0,10,10,20,0,30,30;PD200,0;", "line 1: Bezier curve (BZ) not drawn"},
        {"IN;\nSP1;PD100,100;\nXX5;PD200,0;\nXX;", "line 3 and 1 more: unknown instruction \"XX\" skipped"},
        {"SP1;PD100,100;PD200,0;", "no IN instruction: read from the plotter's defaults"},
    };
    for (const auto& c : cases) {
        const auto r = Import(c.text);
        ASSERT_EQ(5, r.result.state) << c.text << ": " << r.result.error;
        EXPECT_THAT(r.result.warning.toStdString(), HasSubstr(c.named)) << c.text;
        EXPECT_TRUE(r.ProgramHas(std::string(";  - ") + c.named)) << c.text;
        // The strokes around it are drawn, the one after it too.
        EXPECT_TRUE(r.ProgramHas("X5.0")) << c.text << "\n" << r.result.program;
    }
    // An encoded polyline's data are not read as instructions: "PD" inside
    // it draws nothing.
    const auto encoded = Import("IN;SP1;PE<=PDPD;PU0,0;");
    EXPECT_FALSE(encoded.ProgramHas("G01 X")) << encoded.result.program;
}

TEST_F(HpglLeftOut, AThreePointArcRunsThroughItsMiddlePoint)
{
    HPGL2GCode plotter;
    juce::String error;
    ASSERT_TRUE(plotter.ParseHPGLText("IN;SP1;PU0,0;PD;AT400,400,800,0;PU800,0;RT-400,-400,-800,0;", error)) << error;
    ASSERT_EQ(1, plotter.CountPaths()); // the pen was up for the second
    const ImportLayer* layer = plotter.FindLayer("Pen: 1");
    ASSERT_NE(nullptr, layer);
    const auto& v = layer->Paths.front()->Vertices;
    ASSERT_GE(v.size(), 36u); // chords of at most 5 degrees over 180
    bool throughMiddle = false;
    for (const ImportVertex& p : v) {
        EXPECT_NEAR(10.0, std::hypot(p.X - 10.0, p.Y), 1e-9); // centre (400, 0), radius 400 units
        EXPECT_GE(p.Y, -1e-9);                                // the upper half, through (400, 400)
        throughMiddle = throughMiddle || (std::fabs(p.X - 10.0) < 1e-9 && std::fabs(p.Y - 10.0) < 1e-9);
    }
    EXPECT_TRUE(throughMiddle);
    EXPECT_NEAR(0.0, v.front().X, 1e-12);
    EXPECT_NEAR(20.0, v.back().X, 1e-12);
    EXPECT_NEAR(0.0, plotter.Position().x, 1e-12); // back at the start after the relative arc
    // Three points on one line draw a straight line to the end.
    HPGL2GCode straight;
    ASSERT_TRUE(straight.ParseHPGLText("IN;SP1;PU0,0;PD;AT400,0,800,0;", error)) << error;
    ASSERT_EQ(1, straight.CountPaths());
    EXPECT_EQ(2u, straight.FindLayer("Pen: 1")->Paths.front()->Vertices.size());
}

TEST_F(HpglLeftOut, AWedgeOfANegativeSweepRunsClockwise)
{
    HPGL2GCode plotter;
    juce::String error;
    ASSERT_TRUE(plotter.ParseHPGLText("IN;SP1;PU400,400;EW400,90,-90;", error)) << error;
    ASSERT_EQ(1, plotter.CountPaths());
    const auto& v = plotter.FindLayer("Pen: 1")->Paths.front()->Vertices;
    // Centre (10, 10) mm, out to 90 degrees (10, 20), clockwise to 0
    // degrees (20, 10), back to the centre; the pen stays at the centre.
    ASSERT_GE(v.size(), 4u);
    EXPECT_NEAR(10.0, v[0].X, 1e-9);
    EXPECT_NEAR(20.0, v[1].Y, 1e-9);
    for (size_t k = 1; k + 1 < v.size(); ++k) {
        EXPECT_NEAR(10.0, std::hypot(v[k].X - 10.0, v[k].Y - 10.0), 1e-9);
        EXPECT_GE(v[k].X, 10.0 - 1e-9); // the quarter right of the centre
        EXPECT_GE(v[k].Y, 10.0 - 1e-9);
    }
    EXPECT_NEAR(20.0, v[v.size() - 2].X, 1e-9);
    EXPECT_NEAR(10.0, v.back().X, 1e-9);
    EXPECT_NEAR(400.0, plotter.Position().x, 1e-12);
}

TEST_F(HpglLeftOut, GarbageIsAFailedImport)
{
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"random bytes", convtest::RandomBytes(20000, 11), "binary data"},
        {"random bytes after IN", "IN;" + convtest::RandomBytes(20000, 5), "binary data"},
        {"a letter", "Dear reader,\nthis letter holds no plot at all.\n", "no HPGL instructions"},
        {"a stroke before a letter", "IN;SP1;PD100,100;\nDear reader, this letter holds no plot at all but words.\n",
         "The file is mostly not HPGL: 15 of its 23 instructions are no HPGL instruction"},
    };
    for (const auto& c : cases) {
        const auto r = Import(c.bytes);
        EXPECT_EQ(6, r.result.state) << c.what;
        EXPECT_THAT(r.result.error.toStdString(), HasSubstr(c.reason)) << c.what;
    }
    // A plot that draws nothing is no drawing: the reason names it.
    const struct {
        const char* text;
        const char* reason;
    } empty[] = {
        {"IN;SP1;PU100,100;", "draws nothing"},
        {"IN;", "draws nothing"},
        // What it holds but does not draw is named.
        {"IN;SP1;PE<=_p_pI_p;", "draws nothing: no stroke, circle, arc or rectangle with the pen down; left out: "
                                "line 1: encoded polyline (PE) not drawn"},
        {"IN;SP1;LBHELLO\x03;PU;", "draws nothing: no stroke, circle, arc or rectangle with the pen down; left out: "
                                    "line 1: label (LB) not drawn"},
        {"IN;IP0,0,0,0;SC0,100,0,100;SP1;PU0,0;PD10,10;PU;", "SC on line 1 scales onto P1 and P2 that lie on one line"},
        {"IN;SP1;PU0,0;PD1e10,5;PU;", "Line 1: the PD value '1e10' has an exponent"},
        {"IN;SP1;\nPD1e300;PU;", "Line 2: the PD value '1e300' has an exponent"},
        {"IN;SP1;PD99999999999999999999999,1;PU;", "beyond +-1e9 mm"},
    };
    for (const auto& c : empty) {
        const auto r = Import(c.text);
        EXPECT_EQ(6, r.result.state) << c.text;
        EXPECT_THAT(r.result.error.toStdString(), HasSubstr(c.reason)) << c.text;
    }
}

// Values that no field holds fail, naming the line, the instruction and the
// value: an exponent is not HPGL ("CI1e300" would otherwise draw a circle of
// radius 1), a number beyond a double would be 0, a pen beyond an int
// another pen.
TEST_F(HpglLeftOut, ValuesNoFieldHoldsFailNamingTheLineAndTheValue)
{
    const std::string beyond = "1" + std::string(400, '0');
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"IN;SP1;PU100,100;\nCI1e300;", "Line 2: the CI value '1e300' has an exponent"},
        {"IN;SP1;PU100,100;CI2.5E-3;", "Line 1: the CI value '2.5E-3' has an exponent"},
        {"IN;SP1;PA0,0;AA100,0,1e300;", "Line 1: the AA value '1e300' has an exponent"},
        {"IN;SP1;PU0,0;\n\nPD" + beyond + ",0;", "Line 3: the PD value '1000000000000000000000000000000000000000..."},
        {"IN;SP1;PU0,0;CI" + beyond + ";", "is too large for a number"},
        {"IN;SP99999999999999;PD100,100;", "Line 1: the SP value '99999999999999' is beyond the pen numbers"},
    };
    for (const auto& c : cases) {
        const auto r = Import(c.text);
        EXPECT_EQ(6, r.result.state) << c.text;
        EXPECT_THAT(r.result.error.toStdString(), HasSubstr(c.reason)) << c.text;
    }
    // A mnemonic right after a number is no exponent: EA draws a rectangle.
    const auto rectangle = Import("IN;SP1;PA100,100EA200,200;");
    ASSERT_EQ(5, rectangle.result.state) << rectangle.result.error;
    EXPECT_TRUE(rectangle.ProgramHas("X5.0")) << rectangle.result.program;
}

// The page size does not move P1 and P2, so that SC without IP scales onto
// the 48 x 36 inch page of IN: the plot keeps that placement, and the
// messages name both, as they name the other items the import leaves out.
TEST_F(HpglLeftOut, PageSizeAndScalingAreNamed)
{
    const auto r = Import("IN;\nPS20320,15240;\nSC0,100,0,100;SP1;PU0,0;PD100,0,100,100;PU;");
    ASSERT_EQ(5, r.result.state) << r.result.error;
    EXPECT_THAT(r.result.warning.toStdString(), HasSubstr("line 2: page size (PS) not used to place the plot"));
    EXPECT_THAT(r.result.warning.toStdString(), HasSubstr("line 3: scaling (SC) onto the 48 x 36 inch page of IN"));
    EXPECT_TRUE(r.ProgramHas(";  - line 2: page size (PS)")) << r.result.program;
    // 100 user units span P1 to P2 of the 48 inch page: 1219.2 mm.
    EXPECT_TRUE(r.ProgramHas("X1219.2")) << r.result.program;
    // With IP setting P1 and P2 the scaling is the file's own: no message.
    const auto placed = Import("IN;IP0,0,4064,4064;SC0,100,0,100;SP1;PU0,0;PD100,0;PU;");
    ASSERT_EQ(5, placed.result.state) << placed.result.error;
    EXPECT_THAT(placed.result.warning.toStdString(), ::testing::Not(HasSubstr("scaling (SC)")));
    EXPECT_TRUE(placed.ProgramHas("X101.6")) << placed.result.program;
}

} // namespace
