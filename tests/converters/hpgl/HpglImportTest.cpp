// The HPGL/PLT importer: plotter state, strokes, circles, arcs, rectangles,
// polygons, scaling and rotation, pen layers, the instructions it reads
// and skips, hostile input, and the program it writes.
#include "converters/ConverterTestSupport.h"
#include "converters/hpgl/HPGL2GCode.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cmath>

using ::testing::HasSubstr;

namespace {

constexpr double kPi = 3.141592653589793;

// The paths handed out by Paths point into the plotter held here, so they stay valid only while
// this Parsed lives.
struct Parsed {
    std::unique_ptr<HPGL2GCode> plotter = std::make_unique<HPGL2GCode>();
    bool ok = false;
    juce::String error;

    // A pen that drew nothing has no layer and gives an empty list, so a test can compare the
    // count without a null check.
    std::vector<const ImportPath*> Paths(int pen) const
    {
        std::vector<const ImportPath*> paths;
        if (const ImportLayer* layer = plotter->FindLayer("Pen: " + juce::String(pen)))
            for (const auto& p : layer->Paths)
                paths.push_back(p.get());
        return paths;
    }
};

struct HpglImport : ::testing::Test {
    convtest::DefaultSettings settings;

    // A failed parse is not asserted here: ok and error go back to the caller, which also lets
    // tests look at the state after refused input.
    static Parsed Parse(const std::string& text)
    {
        Parsed p;
        p.ok = p.plotter->ParseHPGLText(text, p.error);
        return p;
    }

    // x, y and bulge of every vertex.
    static void ExpectPath(const ImportPath* path, const std::vector<std::array<double, 3>>& vertices)
    {
        ASSERT_NE(nullptr, path);
        // The loop below indexes both lists by k, so unequal lengths must end the check here.
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(vertices.size(), path->Vertices.size());
        for (size_t k = 0; k < vertices.size(); ++k) {
            EXPECT_NEAR(vertices[k][0], path->Vertices[k].X, 1e-9) << k;
            EXPECT_NEAR(vertices[k][1], path->Vertices[k].Y, 1e-9) << k;
            EXPECT_NEAR(vertices[k][2], path->Vertices[k].Bulge, 1e-8) << k;
        }
    }
};

TEST_F(HpglImport, ShapesBecomePathsInThePenLayers)
{
    struct Case {
        const char* text;
        int pen;
        std::vector<std::array<double, 3>> vertices; // millimetres
    };
    // A bulge is the tangent of a quarter of the sweep, positive when counter-clockwise: 90
    // degrees give tan(22.5) = 0.414, and the half circles of CI give tan(45) = 1.
    const double b = std::tan(kPi / 8);
    // One plotter unit is 0.025 mm, so 400 units are 10 mm. Each PD segment adds both its ends,
    // which is why a corner stands twice. AA100,0,90 starts left of its centre (2.5, 0) with
    // radius 2.5 and turns from 180 to 270 degrees, ending at (2.5, -2.5). Without SP the strokes
    // belong to pen 0.
    const Case cases[] = {
        {"IN;SP1;PU0,0;PD400,0,400,400;PU;", 1, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}}},
        {"IN;SP2;PD;PU;", 2, {{0, 0, 0}}},
        {"IN;PA1000,1000;CI200;", 0, {{25, 30, 1}, {25, 20, 1}, {25, 30, 0}}},
        {"IN;PA0,0;AA100,0,90;", 0, {{0, 0, b}, {2.5, -2.5, 0}}},
        {"IN;PA0,0;EA100,50;", 0, {{0, 0, 0}, {0, 1.25, 0}, {2.5, 1.25, 0}, {2.5, 0, 0}, {0, 0, 0}}},
        {"IN;RO90;PA0,0;PD100,0;", 0, {{0, 0, 0}, {0, 2.5, 0}}},
        {"IN;PR;PU10,10;PD40,0,0,40;", 0, {{0.25, 0.25, 0}, {1.25, 0.25, 0}, {1.25, 0.25, 0}, {1.25, 1.25, 0}}},
        {"IN;PM0;PA0,0;PD100,0,100,100;PM2;FP;", 0, {{0, 0, 0}, {2.5, 0, 0}, {2.5, 0, 0}, {2.5, 2.5, 0}}},
        // Lower case, blanks and line ends inside a coordinate list.
        {"in;sp3;pu 0 0;pd 400,\r\n0;", 3, {{0, 0, 0}, {10, 0, 0}}},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        ASSERT_TRUE(p.ok) << c.text << p.error;
        const auto paths = p.Paths(c.pen);
        ASSERT_EQ(1u, paths.size()) << c.text;
        ExpectPath(paths[0], c.vertices);
        EXPECT_EQ(c.pen, p.plotter->FindLayer("Pen: " + juce::String(c.pen))->ToolNumber);
    }
}

TEST_F(HpglImport, PlotterState)
{
    EXPECT_EQ(100, Parse("IN;PU 100,200;").plotter->Position().x);
    EXPECT_EQ(200, Parse("IN;PU 100,200;").plotter->Position().y);
    const Parsed scaled = Parse("IN;SC0,100,0,100;");
    // Millimetres per user unit: 48 inches are 1219.2 mm, divided by 100 user units. The 36 inch
    // side gives 914.4 / 100 = 9.144.
    EXPECT_NEAR(12.192, scaled.plotter->ScaleX(), 1e-12);
    EXPECT_NEAR(9.144, scaled.plotter->ScaleY(), 1e-12);
    // With type 2 the second and fourth values are plotter units per user unit, not upper bounds:
    // 2 * 0.025 = 0.05.
    EXPECT_NEAR(0.05, Parse("IN;SC0,2,0,2,2;").plotter->ScaleX(), 1e-15);
    const Parsed unit = Parse("IN;SC5,1,7,1,2;");
    EXPECT_EQ(5, unit.plotter->P1().x);
    EXPECT_EQ(7, unit.plotter->P1().y);
    EXPECT_EQ(0.025, unit.plotter->ScaleX());
    // The first length is the shorter one here, and the plot is turned by 90 degrees.
    EXPECT_EQ(90, Parse("IN;PS1016,2032;").plotter->Rotation());
    const Parsed arc = Parse("IN;PA0,0;AA100,0,90;");
    // An arc leaves the pen at its end point, in plotter units.
    EXPECT_NEAR(100, arc.plotter->Position().x, 1e-9);
    EXPECT_NEAR(-100, arc.plotter->Position().y, 1e-9);
    EXPECT_EQ(0.025, Parse("IN;SC0,100,0,100;SC;").plotter->ScaleX()); // scaling off
    EXPECT_EQ(0.025, Parse("IN;SC0,100,0,100;DF;").plotter->ScaleX());
}

TEST_F(HpglImport, WithoutINTheFileIsReadFromThePlotterDefaults)
{
    // A plotter draws such a file; the import does too, and says so.
    const Parsed p = Parse("SP1;PU0,0;PD400,0,400,400;PU;");
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(1, p.plotter->CountPaths());
    ASSERT_FALSE(p.plotter->Messages().empty());
    EXPECT_EQ(juce::String("no IN instruction: read from the plotter's defaults"), p.plotter->Messages().front());
    // With an IN further on, what stands before it (a printer job's header)
    // is not read.
    const Parsed later = Parse("@PJL ENTER LANGUAGE=HPGL2\nPD100,100;IN;SP1;PD400,0;");
    // The PD100,100 ahead of IN would have made a second path.
    EXPECT_EQ(1, later.plotter->CountPaths());
    // The streamed front() is evaluated only when the expectation fails, that is when there is a
    // message to show.
    EXPECT_TRUE(later.plotter->Messages().empty()) << later.plotter->Messages().front();
}

TEST_F(HpglImport, UnknownInstructionsSkipOnlyThemselves)
{
    struct Case {
        const char* text;
        int pen;
        size_t paths;
    };
    // A C++ hex escape swallows every hex digit after it: \x03 ends properly before the S of SP1,
    // but would not before a mnemonic such as CI or EA. In the last row the two wedges are paths
    // of their own, so the PD after them starts a fourth.
    const Case cases[] = {
        {"IN;XX;SP1;PD100,100;", 1, 1},
        {"IN;XX1,2,3SP1;PD100,100;", 1, 1},    // up to the next mnemonic
        {"IN;\nXX;\nSP1;PD100,100;", 1, 1},
        {"IN;LBtext;with;SP1;PD100,100;", 1, 1},  // a label ends at ';'
        {"IN;LBa\x03SP1;PD100,100;", 1, 1},       // ... or at ETX
        {"IN;DT*;LBab*SP2;PD100,100;", 2, 1},     // ... or at the DT terminator
        {"IN;LT2,4;SP1;PD100,100;", 1, 1},
        {"IN;SP1;PD100,100;EW10,0,90;WG1,0,360;FT3;PD200,0;", 1, 4}, // the wedges' edges drawn
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(c.paths, p.Paths(c.pen).size()) << c.text;
    }
}

TEST_F(HpglImport, HostileValuesAreBounded)
{
    const auto start = std::chrono::steady_clock::now();
    // Huge angles are reduced into one turn.
    const Parsed arc = Parse("IN;PA0,0;AA100,0,999999999999999999999;PM0;AA100,0,-9999999999999999;PM2;");
    EXPECT_TRUE(arc.ok) << arc.error;
    const Parsed flat = Parse("IN;SC0,0,0,100;PD100,100;");
    EXPECT_EQ(0.025, flat.plotter->ScaleX()); // SC with equal bounds is refused
    EXPECT_THAT(flat.plotter->Messages().at(0).toStdString(), HasSubstr("equal bounds"));
    // Coordinates out of range do not fail the parse; they are reported in messages that name the
    // 1e9 limit.
    const Parsed far = Parse("IN;SP1;PD99999999999999999999999,1;PD1,1;CI999999999999999999999999;PU0,0;PD10,10;");
    EXPECT_TRUE(far.ok) << far.error;
    for (const juce::String& m : far.plotter->Messages())
        EXPECT_THAT(m.toStdString(), HasSubstr("1e9"));
    // The largest int is still a valid pen number.
    EXPECT_EQ(2147483647, Parse("IN;SP2147483647;RO99999999999999999999;RO99999999999999999999;PD1,1,2,2;").plotter->Pen());
    // A one-line plot of megabytes.
    std::string big = "IN;SP1;PD";
    for (int k = 0; k < 200000; ++k)
        big += std::to_string(k % 1000) + "," + std::to_string(k % 777) + ",";
    // The list now ends in a comma, which must not count as another coordinate.
    big += ";";
    const Parsed line = Parse(big);
    ASSERT_TRUE(line.ok) << line.error;
    EXPECT_EQ(1u, line.Paths(1).size());
    // Two vertices for each of the 200000 points, even the first, whose segment from the origin to
    // 0,0 has no length.
    EXPECT_EQ(400000u, line.Paths(1)[0]->Vertices.size());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)); // bounded, not a speed goal
}

TEST_F(HpglImport, PensAreWrittenInTheirOrder)
{
    Interpreter::LineListCls program;
    ImportCADOptions options;
    options.LoadFromSettings(theSettings);
    juce::String error;
    // The pens are used in the order 10, 2, 1 and must come out by number; sorted as text, 10
    // would precede 2.
    ASSERT_TRUE(ConvertHPGLText("IN;SP10;PD100,0;PU;SP2;PD0,100;PU;SP1;PD100,100;", options, program, error)) << error;
    const std::string text = convtest::ProgramText(program);
    // The line end in the search text keeps "Pen: 1" from matching "Pen: 10".
    const size_t one = text.find("Layer: Pen: 1\n"), two = text.find("Layer: Pen: 2\n"), ten = text.find("Layer: Pen: 10\n");
    // npos is the largest size_t, so once ten is found, the two comparisons below also prove that
    // one and two were found.
    ASSERT_NE(std::string::npos, ten);
    EXPECT_LT(one, two);
    EXPECT_LT(two, ten);
    const convtest::InterpretedProgram run = convtest::Interpret(text);
    EXPECT_EQ(-1, run.result) << run.errorText;
}

} // namespace
