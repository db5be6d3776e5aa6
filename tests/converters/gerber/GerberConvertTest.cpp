// The whole Gerber conversion: program shape, layers, tool report, mirror,
// clearing, failures; and real boards exported by KiCad checked against
// gerbv's rendering and a shapely buffer of the copper.
#include "../ConverterTestSupport.h"
#include "../ImportFileSupport.h"

#include "converters/gerber/Gerber2GCode.h"
#include "converters/gerber/GerberGeometry.h"
#include "interpreter/LineList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

class GerberConvert : public ::testing::Test {
protected:
    GerberConvert()
    {
        options.LoadFromSettings(theSettings);
        options.FileName = temp.file("board.gbr").getFullPathName();
    }

    bool Convert(const std::string& gerber)
    {
        korvtest::writeFile(juce::File(options.FileName), gerber);
        return ConvertGerber(converter, options, program, error);
    }

    std::string Text() { return convtest::ProgramText(program); }

    // The layer as written: the outline layers with their paths in order.
    const ImportLayer* Layer(const char* name)
    {
        converter.MoveOutlinesToLayers();
        return converter.FindLayer(name);
    }

    convtest::DefaultSettings settings;
    korvtest::TempDir temp;
    ImportGerberOptions options;
    Gerber2GCode converter;
    Interpreter::LineListCls program;
    juce::String error;
};

const char* kFlashes = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10R,2X1*%\n%ADD11C,1*%\nD10*\nX100000Y0D03*\nD11*\nX200000Y0D03*\n";

// A file that is no drawing, draws no copper, or is cut off inside a
// parameter or a word, fails, with a reason that names what it is, instead
// of giving an empty or partial program as if it were the whole board.
TEST_F(GerberConvert, AFileThatDrawsNothingOrIsNoGerberFails)
{
    const std::string header = "%FSLAX24Y24*%\n%MOMM*%\n";
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "The Gerber file is empty"},
        {"apertures only", header + "%ADD10C,1*%\nM02*\n", "draws nothing"},
        {"truncated", header + "%ADD10C,1*%\nD10*\nX0", "D; line:5; the last word 'X0' has no '*': the file was cut off"},
        {"unterminated macro", header + "%ADD10C,1*%\n%AMBIG*\n1,1,1.0,0,0*\nD10*\nX0Y0D03*\n",
         "AM; line:4; parameter 'AMBIG' begun here is never closed with '%': the file ends inside it"},
        {"a flash, then a macro never closed",
         header + "%ADD10C,1*%\nD10*\nX0Y0D03*\n%AMBOX*\n21,1,1,1,0,0,0*\nX1000000Y0D03*\nM02*\n",
         "AM; line:6; parameter 'AMBOX' begun here is never closed with '%': the file ends inside it"},
        {"an aperture never closed", header + "%ADD10C,1*\nD10*\nX0Y0D03*\nM02*\n",
         "AD; line:3; parameter 'ADD10C,1' begun here is never closed with '%': the file ends inside it"},
        {"a diameter that is no number", header + "%ADD10C,nan*%\nD10*\nX0Y0D03*\n",
         "AD; line:3; D10 C value 'nan' is not a number"},
        // Objects that add no copper: of an aperture of size 0, clear ones,
        // regions of no area.
        {"pads and a track of size 0", header + "%ADD10C,0*%\n%ADD11R,0X2*%\nD10*\nX0Y0D03*\nX0Y0D02*\nX10000Y0D01*\n"
                                            "D11*\nX0Y50000D03*\nM02*\n",
         "The Gerber file draws no copper: of its 3 objects, 0 are clear (LPC) and 3 have no area"},
        {"clear objects only", header + "%ADD10C,1*%\n%LPC*%\nD10*\nX0Y0D03*\nX0Y0D02*\nX10000Y0D01*\nM02*\n",
         "The Gerber file draws no copper: of its 2 objects, 2 are clear (LPC) and 0 have no area"},
        {"a region of two points and a pad of no size",
         header + "%ADD10C,0*%\nD10*\nX0Y0D03*\nG36*\nX0Y0D02*\nX10000Y0D01*\nG37*\nM02*\n",
         "of its 2 objects, 0 are clear (LPC) and 2 have no area"},
        {"a macro pad of clear primitives only", header + "%AMHOLE*\n1,0,1,0,0*%\n%ADD10HOLE*%\nD10*\nX0Y0D03*\nM02*\n",
         "of its 1 object, 0 are clear (LPC) and 1 has no area"},
        {"random bytes", convtest::RandomBytes(20000, 5), "not a Gerber file: it holds binary data"},
        {"a letter", "hello,\nthis is a letter.\nit has many lines,\nnone of them draws.\neach is a block,\n"
                     "seven of them,\nor eight,\nor nine.\nhere is one more.\n",
         "mostly not Gerber: 9 of its 9 blocks"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Convert(c.bytes)) << c.what;
        EXPECT_THAT(error.toStdString(), ::testing::HasSubstr(c.reason)) << c.what;
    }
}

// Options that make no move of the copper there is make no program: that
// fails with the reason last in the program. One object of copper among
// objects of none is a board.
TEST_F(GerberConvert, OptionsThatMakeNothingOfTheCopperFail)
{
    const std::string header = "%FSLAX24Y24*%\n%MOMM*%\n";
    // Each file by a converter of its own, as each import has.
    const auto convert = [&](const std::string& bytes) {
        korvtest::writeFile(juce::File(options.FileName), bytes);
        Gerber2GCode fresh;
        program.Clear();
        return ConvertGerber(fresh, options, program, error);
    };
    EXPECT_TRUE(convert(header + "%ADD10C,0*%\n%ADD11C,1*%\nD10*\nX0Y0D03*\nD11*\nX50000Y0D03*\nM02*\n")) << error;

    // Options that make nothing of the copper: no isolation, centre lines,
    // marks, drill points or clearing; or centre lines of a board of pads.
    options.CutModeIsolation = false;
    EXPECT_FALSE(convert(kFlashes));
    EXPECT_THAT(error.toStdString(), ::testing::HasSubstr("The import options make nothing of the board"));
    EXPECT_THAT(convtest::ProgramText(program), ::testing::HasSubstr(";ERROR: The import options make nothing"));
    options.CutModeCenterline = true;
    EXPECT_FALSE(convert(kFlashes));
    EXPECT_THAT(error.toStdString(), ::testing::HasSubstr("The import options make nothing of the board"));
    options.MarkPadsCircle = true;
    EXPECT_TRUE(convert(kFlashes)) << error;
}

TEST_F(GerberConvert, ReaderErrorFailsAndKeepsTheComment)
{
    EXPECT_FALSE(Convert("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\nG12*\nX1000Y0D03*\n"));
    EXPECT_EQ(Text(), "%\n;ERROR: G; line:6; unknown code G12\n%\n");
    EXPECT_EQ(error, "ERROR: G; line:6; unknown code G12");
}

TEST_F(GerberConvert, UnreadableFileWritesNothing)
{
    options.FileName = temp.file("missing.gbr").getFullPathName();
    EXPECT_FALSE(ConvertGerber(converter, options, program, error));
    EXPECT_EQ(Text(), "");
}

TEST_F(GerberConvert, OptionsOutOfRangeAreRefusedBeforeTheFileIsRead)
{
    options.CutModePasses = 0;
    EXPECT_FALSE(Convert(kFlashes));
    EXPECT_THAT(error.toStdString(), ::testing::HasSubstr("importGerber_CutModePasses"));
    EXPECT_EQ(Text(), "");
}

TEST_F(GerberConvert, FlashesWithIsolationGiveMitredContoursAndToolReport)
{
    options.CutModePasses = 3;
    ASSERT_TRUE(Convert(kFlashes));
    const std::string text = Text();
    EXPECT_EQ(text.rfind("%\n", 0), 0u);
    EXPECT_NE(text.find(";  Isolation   : Tool: 3; Dia: 0.2000 mm\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(";  MarkPads"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "%\n");
    const ImportLayer* isolation = Layer("Isolation");
    ASSERT_NE(isolation, nullptr);
    // Two pads, three passes at 0.1, 0.18 and 0.26 from the copper.
    ASSERT_EQ(isolation->Paths.size(), 6u);
    std::vector<double> rectangleRight;
    for (const auto& path : isolation->Paths) {
        EXPECT_TRUE(path->Vertices.front().SameAxes(path->Vertices.back()));
        double maxX = -1e300;
        for (const ImportVertex& v : path->Vertices)
            maxX = std::max(maxX, v.X);
        if (maxX < 15)
            rectangleRight.push_back(maxX);
    }
    std::sort(rectangleRight.begin(), rectangleRight.end());
    ASSERT_EQ(rectangleRight.size(), 3u);
    EXPECT_NEAR(rectangleRight[0], 11.1, 2e-6);
    EXPECT_NEAR(rectangleRight[1], 11.18, 2e-6);
    EXPECT_NEAR(rectangleRight[2], 11.26, 2e-6);
}

// The isolation cut of a 0.2 mm tool keeps the tool's radius from the
// copper whichever way a track runs and all round a pad: a 0.25 mm track at
// each angle of the table and round pads of 1 and 0.6 mm, each cut's every
// vertex and points along its every move between r - 1 um and r + 1 um
// from the copper (a round pen drawn as a polygon of chords came up to
// 7.7 um inside at 45 degrees).
TEST_F(GerberConvert, IsolationKeepsTheToolsRadiusFromTheCopperAtEveryAngle)
{
    const double r = options.CutModeToolDiameter / 2;
    ASSERT_DOUBLE_EQ(r, 0.1);
    for (const double degrees : {0.0, 7.0, 30.0, 45.0, 60.0, 90.0, 137.0, 173.0}) {
        SCOPED_TRACE(degrees);
        const double a = degrees * M_PI / 180;
        // Nanometre coordinates, the copper measured from the same.
        const long ex = std::lround(5e6 * std::cos(a)), ey = std::lround(5e6 * std::sin(a));
        korvtest::writeFile(juce::File(options.FileName),
                            "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.25*%\n%ADD11C,1*%\n%ADD12C,0.6*%\nD10*\nX0Y0D02*\nX" +
                                std::to_string(ex) + "Y" + std::to_string(ey) +
                                "D01*\nD11*\nX20000000Y0D03*\nD12*\nX20000000Y5000000D03*\n");
        Gerber2GCode board;
        Interpreter::LineListCls written;
        ASSERT_TRUE(ConvertGerber(board, options, written, error)) << error;
        board.MoveOutlinesToLayers();
        auto fromCopper = [&](double x, double y) {
            const double bx = ex / 1e6, by = ey / 1e6;
            const double t = std::clamp((x * bx + y * by) / (bx * bx + by * by), 0.0, 1.0);
            const double track = std::hypot(x - t * bx, y - t * by) - 0.125;
            const double pad = std::hypot(x - 20, y) - 0.5;
            const double small = std::hypot(x - 20, y - 5) - 0.3;
            return std::min({track, pad, small});
        };
        const ImportLayer* isolation = board.FindLayer("Isolation");
        ASSERT_NE(isolation, nullptr);
        ASSERT_EQ(isolation->Paths.size(), 3u);
        double nearest = 1e300, farthest = -1e300;
        for (const auto& path : isolation->Paths) {
            const auto& v = path->Vertices;
            for (size_t i = 0; i < v.size(); ++i) {
                farthest = std::max(farthest, fromCopper(v[i].X, v[i].Y));
                const ImportVertex& next = v[(i + 1) % v.size()];
                for (int k = 0; k < 8; ++k)
                    nearest = std::min(nearest, fromCopper(v[i].X + (next.X - v[i].X) * k / 8,
                                                           v[i].Y + (next.Y - v[i].Y) * k / 8));
            }
        }
        EXPECT_GE(nearest, r - 0.001);
        EXPECT_LE(farthest, r + 0.001 + 2e-6);
        // In fact within the union's cleaning of the radius.
        EXPECT_GE(nearest, r - kGerberCleanLimit - 2e-6);
    }
}

TEST_F(GerberConvert, MarksDrillsAndMirror)
{
    options.CutModeIsolation = false;
    options.MarkPadsCircle = true;
    options.DrillPadsRectangle = true;
    options.Mirror = true;
    options.PCBSizeX = 100;
    ASSERT_TRUE(Convert(kFlashes));
    const ImportLayer* marks = Layer("MarkPads");
    const ImportLayer* drills = Layer("DrillPads");
    ASSERT_NE(marks, nullptr);
    ASSERT_NE(drills, nullptr);
    ASSERT_EQ(marks->Paths.size(), 1u);
    ASSERT_EQ(drills->Paths.size(), 1u);
    EXPECT_DOUBLE_EQ(marks->Paths[0]->Vertices[0].X, 80.0);
    EXPECT_DOUBLE_EQ(drills->Paths[0]->Vertices[0].X, 90.0);
    const std::string text = Text();
    EXPECT_NE(text.find(";  MarkPads    : Tool: 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find(";  DrillPads   : Tool: 2\n"), std::string::npos);
    // Marks come before drills.
    EXPECT_LT(text.find("X80"), text.find("X90"));
}

// The isolation contours and the clearing's outline are mirrored with the
// rest of the board: every vertex of the mirrored run lies at W - x of one
// of the plain run, and the program's first traverse of the layer goes to
// the first vertex of its first path.
TEST_F(GerberConvert, MirrorMovesTheContoursAndTheClearingOutline)
{
    const std::string board = std::string(kFlashes) + "%ADD12C,0.3*%\nD12*\nX100000Y50000D02*\nX200000Y50000D01*\n";
    auto vertices = [this](const char* name, bool mirrored) {
        std::vector<std::pair<double, double>> points;
        for (const auto& path : Layer(name)->Paths)
            for (const ImportVertex& v : path->Vertices)
                points.emplace_back(mirrored ? 100.0 - v.X : v.X, v.Y);
        std::sort(points.begin(), points.end());
        return points;
    };
    options.ClearCopperEnabled = true;
    options.ClearCopperToolDiameter = 1.0;
    options.PCBSizeX = 100;
    ASSERT_TRUE(Convert(board)) << error;
    const auto plainIsolation = vertices("Isolation", false);
    const auto plainOutline = vertices("ClearCopper", false);
    ASSERT_FALSE(plainIsolation.empty());
    ASSERT_FALSE(plainOutline.empty());

    Gerber2GCode mirroredConverter;
    Interpreter::LineListCls mirroredProgram;
    options.Mirror = true;
    ASSERT_TRUE(ConvertGerber(mirroredConverter, options, mirroredProgram, error)) << error;
    const std::string text = convtest::ProgramText(mirroredProgram);
    mirroredConverter.MoveOutlinesToLayers();
    const ImportLayer* isolation = mirroredConverter.FindLayer("Isolation");
    ASSERT_NE(isolation, nullptr);
    ASSERT_FALSE(isolation->Paths.empty());
    std::vector<std::pair<double, double>> mirroredIsolation, mirroredOutline;
    for (const auto& path : isolation->Paths)
        for (const ImportVertex& v : path->Vertices)
            mirroredIsolation.emplace_back(100.0 - v.X, v.Y);
    for (const auto& path : mirroredConverter.FindLayer("ClearCopper")->Paths)
        for (const ImportVertex& v : path->Vertices)
            mirroredOutline.emplace_back(100.0 - v.X, v.Y);
    std::sort(mirroredIsolation.begin(), mirroredIsolation.end());
    std::sort(mirroredOutline.begin(), mirroredOutline.end());
    ASSERT_EQ(plainIsolation.size(), mirroredIsolation.size());
    for (size_t k = 0; k < plainIsolation.size(); ++k) {
        EXPECT_NEAR(plainIsolation[k].first, mirroredIsolation[k].first, 1e-9) << k;
        EXPECT_EQ(plainIsolation[k].second, mirroredIsolation[k].second) << k;
    }
    ASSERT_EQ(plainOutline.size(), mirroredOutline.size());
    for (size_t k = 0; k < plainOutline.size(); ++k)
        EXPECT_NEAR(plainOutline[k].first, mirroredOutline[k].first, 1e-9) << k;
    const ImportVertex& start = isolation->Paths[0]->Vertices[0];
    char traverse[64];
    std::snprintf(traverse, sizeof traverse, "G00 X%.6f", start.X);
    std::string expected = traverse;
    while (expected.back() == '0' && expected[expected.size() - 2] != '.')
        expected.pop_back();
    const size_t layer = text.find(";  Layer: Isolation");
    ASSERT_NE(layer, std::string::npos);
    EXPECT_EQ(text.find("G00 X", layer), text.find(expected, layer)) << expected;
}

// The finding's file: drawing with aperture D55, never defined, is refused
// at the line that draws.
// Two tracks of a real board's top copper, 0.203 mm apart with a bend, and
// the 0.2 mm tool of the default options: the program cuts between them
// along their whole length, each track in a contour of its own.
TEST_F(GerberConvert, IsolationPassesBetweenTracksJustFartherApartThanTheTool)
{
    ASSERT_TRUE(Convert("%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.25*%\nD10*\n"
                        "X0Y0D02*\nX5000000Y0D01*\nX10000000Y5000000D01*\n"
                        "X0Y453000D02*\nX4812361Y453000D01*\nX9679681Y5320319D01*\n"))
        << error;
    const ImportLayer* isolation = Layer("Isolation");
    ASSERT_NE(isolation, nullptr);
    EXPECT_EQ(isolation->Paths.size(), 2u);
}

TEST_F(GerberConvert, UndefinedApertureFailsNamingTheLine)
{
    EXPECT_FALSE(Convert(korvtest::readFile(korvtest::dataDir().getChildFile("converters/gerber/undefined_aperture.gbr"))));
    EXPECT_EQ(error, "ERROR: Aperture D55 not defined; line:4");
    EXPECT_EQ(Text(), "%\n;ERROR: Aperture D55 not defined; line:4\n%\n");
}

TEST_F(GerberConvert, CenterlineFollowsTracks)
{
    options.CutModeIsolation = false;
    options.CutModeCenterline = true;
    ASSERT_TRUE(Convert("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.3*%\nD10*\nX0Y0D02*\nX100000Y0D01*\nX100000Y50000D01*\n"));
    const ImportLayer* centre = Layer("Centerline");
    ASSERT_NE(centre, nullptr);
    ASSERT_EQ(centre->Paths.size(), 1u);
    EXPECT_EQ(centre->Paths[0]->Vertices.size(), 3u);
    EXPECT_NE(Text().find(";  Centerline  : Tool: 3; Dia: 0.2000 mm"), std::string::npos);
}

TEST_F(GerberConvert, ClearingFillsAroundTheCopperInZigZags)
{
    options.CutModeIsolation = false;
    options.ClearCopperEnabled = true;
    options.ClearCopperToolDiameter = 1.0;
    options.ClearCopperBorder = 2.0;
    ASSERT_TRUE(Convert("%FSLAX24Y24*%\n%MOMM*%\n%ADD10R,4X4*%\nD10*\nX0Y0D03*\n"));
    const ImportLayer* outline = Layer("ClearCopper");
    const ImportLayer* fill = Layer("ClearCopperClean");
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(fill, nullptr);
    // The outline lies at (0.1 + 1) / 2 from the pad.
    ASSERT_EQ(outline->Paths.size(), 1u);
    double top = -1e300;
    for (const ImportVertex& v : outline->Paths[0]->Vertices)
        top = std::max(top, v.Y);
    EXPECT_NEAR(top, 2.55, 2e-6);
    // Rows 0.4 apart, none closer than 0.4 along the row to the outline
    // (round at the corners, 0.55 about them); joined rows make few paths.
    ASSERT_FALSE(fill->Paths.empty());
    EXPECT_LT(fill->Paths.size(), 10u);
    for (const auto& path : fill->Paths)
        for (const ImportVertex& v : path->Vertices) {
            const double above = std::max(std::fabs(v.Y) - 2.0, 0.0);
            if (above < 0.55) {
                const double outline = 2.0 + std::sqrt(0.55 * 0.55 - above * above);
                // The round corners are chords, within the join tolerance of
                // their circle (a little more along a row across them).
                EXPECT_GE(std::fabs(v.X), outline + 0.4 - 2 * GerberJoinTolerance(0.05)) << v.X << " " << v.Y;
            }
            EXPECT_LE(std::fabs(v.X), 2.55 + 2.0 - 0.4 + 2e-6);
        }
    const std::string text = Text();
    EXPECT_NE(text.find(";  ClearCopper : Tool: 4; Dia: 1.0000 mm"), std::string::npos);
}

TEST_F(GerberConvert, TooManyClearingRowsFail)
{
    options.CutModeIsolation = false;
    options.ClearCopperEnabled = true;
    options.ClearCopperToolDiameter = 0.0001;
    EXPECT_FALSE(Convert("%FSLAX24Y24*%\n%MOMM*%\n%ADD10R,4X4*%\nD10*\nX0Y0D03*\nX10000000Y10000000D03*\n"));
    EXPECT_NE(Text().find(";ERROR: ClearCopper"), std::string::npos);
}

// Tracks whose pen hulls would keep the union busy for minutes end the
// conversion with a reason of their own.
TEST_F(GerberConvert, TracksTooComplexForTheOutlineFailWithAReason)
{
    theSettings.curveTolerance = 0.0001;
    std::string text = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,50*%\nD10*\nG75*\nX100000Y0D02*\n";
    for (int i = 0; i < 70; ++i)
        text += "G03X100000Y0I-" + std::to_string(100000 - 100 * i) + "J0D01*\n";
    EXPECT_FALSE(Convert(text));
    EXPECT_NE(Text().find(";ERROR: Outline too complex; offset "), std::string::npos) << Text();
}

TEST_F(GerberConvert, HostileFilesEndWithAClearMessage)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Each names the line, the text refused and why.
    for (const Case c : {Case{"%MOMM*%\n%ADD10C,99999999999*%\n", ";ERROR: AD; line:2"},
                         Case{"%MOMM*%\n%AMD*1,1,$1/0,0,0*%\n%ADD10D,1*%\n",
                              ";ERROR: Macro definition; line:3; macro 'D': statement '1,1,$1/0,0,0': a value is no number"},
                         Case{"%MOMM*%\n%FSLAX66Y66*%\nX9999999999999999999999Y0D02*\n",
                              ";ERROR: D; line:3; X value '9999999999999999999999' beyond +-1e+07 mm"},
                         Case{"%MOMM*%\n%ADD10C,1*%\nD10*\nG75*\nX0Y0D02*\nG02X0Y0I0J0D01*\n%SRX100000Y100000I1J1*%\nG99*\n",
                              ";ERROR: SR; line:7; 'SRX100000Y100000I1J1': X100000 by Y100000 copies, more than 1000000"},
                         Case{"%MOMM*%\n%ADD10C,1*%\nD10*\nG75*\nX0Y0D02*\nG02X0Y0I0J0D01*\n%SRX2Y2I1J1*%\nG99*\n",
                              ";ERROR: G; line:8"}}) {
        Gerber2GCode fresh;
        Interpreter::LineListCls out;
        korvtest::writeFile(juce::File(options.FileName), c.text);
        EXPECT_FALSE(ConvertGerber(fresh, options, out, error)) << c.text;
        const std::string text = convtest::ProgramText(out);
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
    }
}

// Whether going from s to e about c in the given direction turns by at most
// 90 degrees.
bool QuarterTurn(double sx, double sy, double ex, double ey, double cx, double cy, bool clockwise)
{
    double turn = std::atan2(ey - cy, ex - cx) - std::atan2(sy - cy, sx - cx);
    if (clockwise)
        turn = -turn;
    turn = std::fmod(turn + 4 * M_PI, 2 * M_PI);
    return turn <= M_PI / 2 + 1e-3;
}

// Single-quadrant arcs of every direction and quadrant (arcs_g74.gbr) drawn
// as centre lines: each lies on the circle of the centre gerbv takes
// (arcs_g74.gerbv.txt), and turns by at most 90 degrees. gerbv picks its
// centre by the direction of the move, which fails for an arc crossing an
// axis of its circle (9 of the 20: gerbv's centre is then not equally far
// from both ends); there the centre is the one of the four that is and that
// makes a turn of at most 90 degrees.
TEST_F(GerberConvert, SingleQuadrantArcsLieOnTheirCircles)
{
    options.CutModeIsolation = false;
    options.CutModeCenterline = true;
    theSettings.curveTolerance = 0.01;
    ASSERT_TRUE(Convert(korvtest::readFile(korvtest::dataDir().getChildFile("converters/gerber/arcs_g74.gbr"))));
    const ImportLayer* centre = Layer("Centerline");
    ASSERT_NE(centre, nullptr);
    std::istringstream in(korvtest::readFile(korvtest::dataDir().getChildFile("converters/gerber/arcs_g74.gerbv.txt")));
    std::string command;
    double sx, sy, ex, ey, gx, gy;
    int arcs = 0, gerbvRight = 0;
    while (in >> command >> sx >> sy >> ex >> ey >> gx >> gy) {
        const bool clockwise = command == "G02";
        ++arcs;
        // gerbv's export rounds to 0.0254 um steps of inches: 10 um.
        const double slack = 0.02;
        double cx = gx, cy = gy;
        if (std::fabs(std::hypot(sx - gx, sy - gy) - std::hypot(ex - gx, ey - gy)) < slack &&
            QuarterTurn(sx, sy, ex, ey, gx, gy, clockwise)) {
            ++gerbvRight;
        } else {
            const double i = std::fabs(gx - sx), j = std::fabs(gy - sy);
            int found = 0;
            for (const double si : {1.0, -1.0})
                for (const double sj : {1.0, -1.0})
                    if (std::fabs(std::hypot(i, j) - std::hypot(ex - sx - si * i, ey - sy - sj * j)) < slack &&
                        QuarterTurn(sx, sy, ex, ey, sx + si * i, sy + sj * j, clockwise)) {
                        cx = sx + si * i;
                        cy = sy + sj * j;
                        ++found;
                    }
            ASSERT_EQ(found, 1) << sx << " " << sy;
        }
        const ImportPath* arc = nullptr;
        for (const auto& path : centre->Paths) {
            const ImportVertex& a = path->Vertices.front();
            const ImportVertex& b = path->Vertices.back();
            if ((std::hypot(a.X - sx, a.Y - sy) < slack && std::hypot(b.X - ex, b.Y - ey) < slack) ||
                (std::hypot(a.X - ex, a.Y - ey) < slack && std::hypot(b.X - sx, b.Y - sy) < slack))
                arc = path.get();
        }
        ASSERT_NE(arc, nullptr) << sx << " " << sy;
        ASSERT_GT(arc->Vertices.size(), 4u);
        const double r = std::hypot(sx - cx, sy - cy);
        const double startAngle = std::atan2(sy - cy, sx - cx);
        for (const ImportVertex& v : arc->Vertices) {
            EXPECT_NEAR(std::hypot(v.X - cx, v.Y - cy), r, slack) << sx << " " << sy;
            const double turn = std::remainder(std::atan2(v.Y - cy, v.X - cx) - startAngle, 2 * M_PI);
            EXPECT_LE(std::fabs(turn), M_PI / 2 + 0.01) << sx << " " << sy;
        }
    }
    EXPECT_EQ(arcs, 20);
    EXPECT_EQ(gerbvRight, 11);
}

// ---------------------------------------------------------------------------
// Real boards

juce::File BoardFile(const std::string& board, const std::string& suffix)
{
    return korvtest::dataDir().getChildFile("converters/gerber/" + board + suffix);
}

struct Raster {
    int cols = 0, rows = 0;
    double x0 = 0, y0 = 0, pixelsPerMm = 10;
    std::vector<unsigned char> bits;  // one byte a pixel, 1 copper

    bool At(int c, int r) const { return bits[static_cast<size_t>(r) * cols + c] != 0; }
};

Raster ReadWindow(const std::string& board)
{
    Raster raster;
    std::istringstream in(korvtest::readFile(BoardFile(board, ".window")));
    in >> raster.x0 >> raster.y0 >> raster.cols >> raster.rows >> raster.pixelsPerMm;
    return raster;
}

Raster ReadPbm(const std::string& board, const char* suffix)
{
    Raster raster = ReadWindow(board);
    const std::string data = korvtest::readFile(BoardFile(board, suffix));
    std::istringstream in(data);
    std::string magic;
    int cols = 0, rows = 0;
    in >> magic >> cols >> rows;
    in.get();
    EXPECT_EQ(magic, "P4");
    EXPECT_EQ(cols, raster.cols);
    EXPECT_EQ(rows, raster.rows);
    const size_t rowBytes = static_cast<size_t>(cols + 7) / 8;
    const size_t start = static_cast<size_t>(in.tellg());
    raster.bits.assign(static_cast<size_t>(cols) * rows, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const unsigned char byte = static_cast<unsigned char>(data.at(start + r * rowBytes + c / 8));
            raster.bits[static_cast<size_t>(r) * cols + c] = (byte >> (7 - c % 8)) & 1;
        }
    return raster;
}

// Even-odd scan conversion of the polygons at the pixel centres of the window.
Raster Rasterise(const ClipperLib::Paths& polygons, const Raster& window)
{
    Raster raster = window;
    raster.bits.assign(static_cast<size_t>(raster.cols) * raster.rows, 0);
    std::vector<double> crossings;
    for (int r = 0; r < raster.rows; ++r) {
        const double y = raster.y0 + (raster.rows - r - 0.5) / raster.pixelsPerMm;
        crossings.clear();
        for (const auto& polygon : polygons)
            for (size_t i = 0; i < polygon.size(); ++i) {
                const auto& a = polygon[i];
                const auto& b = polygon[(i + 1) % polygon.size()];
                const double ay = a.Y / kGerberIntScale, by = b.Y / kGerberIntScale;
                if ((ay <= y) != (by <= y))
                    crossings.push_back(a.X / kGerberIntScale
                                        + (y - ay) / (by - ay) * (b.X - a.X) / kGerberIntScale);
            }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const int from = static_cast<int>(std::ceil((crossings[k] - raster.x0) * raster.pixelsPerMm - 0.5));
            const int to = static_cast<int>(std::floor((crossings[k + 1] - raster.x0) * raster.pixelsPerMm - 0.5));
            for (int c = std::max(0, from); c <= std::min(raster.cols - 1, to); ++c)
                raster.bits[static_cast<size_t>(r) * raster.cols + c] = 1;
        }
    }
    return raster;
}

// Pixels that differ from the reference, not counting those next to an edge
// of the reference (where the renderers may sample a pixel either way).
double DifferentFraction(const Raster& ours, const Raster& reference)
{
    size_t differ = 0;
    for (int r = 0; r < ours.rows; ++r)
        for (int c = 0; c < ours.cols; ++c) {
            if (ours.At(c, r) == reference.At(c, r))
                continue;
            bool nearEdge = false;
            for (int dr = -1; dr <= 1 && !nearEdge; ++dr)
                for (int dc = -1; dc <= 1 && !nearEdge; ++dc) {
                    const int rr = std::clamp(r + dr, 0, ours.rows - 1), cc = std::clamp(c + dc, 0, ours.cols - 1);
                    nearEdge = reference.At(cc, rr) != reference.At(c, r);
                }
            differ += !nearEdge;
        }
    return static_cast<double>(differ) / (static_cast<double>(ours.cols) * ours.rows);
}

ClipperLib::Paths ReadRings(const std::string& board, const char* suffix)
{
    ClipperLib::Paths rings;
    std::istringstream in(korvtest::readFile(BoardFile(board, suffix)));
    std::string word;
    int count = 0;
    while (in >> word >> count) {
        ClipperLib::Path ring;
        for (int i = 0; i < count; ++i) {
            double x = 0, y = 0;
            in >> x >> y;
            ring.emplace_back(GerberToInt(x), GerberToInt(y));
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

// Even-odd membership over all rings.
bool Inside(const ClipperLib::Paths& rings, const ClipperLib::IntPoint& p)
{
    bool inside = false;
    for (const auto& ring : rings)
        if (ClipperLib::PointInPolygon(p, ring) == 1)
            inside = !inside;
    return inside;
}

class GerberBoard : public GerberConvert, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        theSettings.curveTolerance = 0.01;
        options.FileName = BoardFile(GetParam(), ".gbr").getFullPathName();
        options.CutModeToolDiameter = 0.2;
        options.CutModePasses = 1;
    }
};

TEST_P(GerberBoard, ReadsWithoutErrorsAndCopperMatchesTheReferences)
{
    std::vector<std::string> comments;
    GerberReader reader([&comments](const std::string& c) { comments.push_back(c); }, 0.01);
    reader.Reset();
    GerberBlockFeeder feeder(reader);
    ASSERT_TRUE(feeder.Feed(korvtest::readFile(BoardFile(GetParam(), ".gbr"))));
    ASSERT_TRUE(feeder.Finish());
    for (const std::string& c : comments)
        EXPECT_EQ(c.find(";ERROR"), std::string::npos) << c;
    EXPECT_TRUE(reader.FirstError().empty());

    ClipperLib::Paths copper;
    ASSERT_TRUE(BuildGerberCopper(reader.Objects(), {}, 0.0, 0.01, copper));
    const Raster ours = Rasterise(copper, ReadWindow(GetParam()));
    // gerbv 2.9.6 renders custom_pads_test wrongly (its large outline
    // macros), so that board has no raster reference.
    if (std::string(GetParam()) != "custom_pads_test") {
        EXPECT_LT(DifferentFraction(ours, ReadPbm(GetParam(), ".gerbv.pbm")), 0.001);
    }
}

TEST_P(GerberBoard, IsolationKeepsTheToolRadiusFromTheCopper)
{
    ASSERT_TRUE(ConvertGerber(converter, options, program, error));
    EXPECT_EQ(Text().find(";ERROR"), std::string::npos);
    const ImportLayer* isolation = Layer("Isolation");
    ASSERT_NE(isolation, nullptr);
    ASSERT_FALSE(isolation->Paths.empty());
    // The keepout file holds the copper grown with mitred corners; opened by
    // its own growth (shrunk and grown again with round corners) it is the
    // copper grown as a round tool reaches, the corners round.
    ClipperLib::Paths keepout = ReadRings(GetParam(), ".keepout.txt");
    ClipperLib::SimplifyPolygons(keepout, ClipperLib::pftEvenOdd);
    for (const double by : {-0.085, 0.085}) {
        ClipperLib::ClipperOffset opening(2.0, 0.0005 * kGerberIntScale);
        opening.AddPaths(keepout, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        opening.Execute(keepout, by * kGerberIntScale);
    }
    const ClipperLib::Paths reach = ReadRings(GetParam(), ".reach.txt");
    size_t vertices = 0, outsideReach = 0;
    for (const auto& path : isolation->Paths)
        for (const ImportVertex& v : path->Vertices) {
            const ClipperLib::IntPoint p(GerberToInt(v.X), GerberToInt(v.Y));
            ++vertices;
            EXPECT_FALSE(Inside(keepout, p)) << v.X << " " << v.Y;
            outsideReach += !Inside(reach, p);
        }
    // The corners are round: hardly a vertex reaches further out than the
    // radius and the margin.
    EXPECT_LE(outsideReach, std::max<size_t>(8, vertices / 1000)) << vertices;
}

// The copper of each board at a fine chord tolerance covers the area that
// shapely gives for the same objects built on their own (copper_areas.py,
// copper_areas.txt): inscribed chords and the thinning take off at most a
// quarter of the outline length times the tolerance.
TEST(GerberCopperArea, MatchesTheShapelyReference)
{
    std::istringstream in(korvtest::readFile(BoardFile("copper_areas", ".txt")));
    std::string name;
    double area = 0, length = 0;
    int boards = 0;
    while (in >> name >> area >> length) {
        ++boards;
        const double tolerance = 0.002;
        GerberReader reader(nullptr, tolerance);
        reader.Reset();
        GerberBlockFeeder feeder(reader);
        ASSERT_TRUE(feeder.Feed(korvtest::readFile(korvtest::dataDir().getChildFile("converters/gerber/" + name))));
        ASSERT_TRUE(feeder.Finish()) << name;
        ClipperLib::Paths copper;
        ASSERT_TRUE(BuildGerberCopper(reader.Objects(), {}, 0.0, tolerance, copper)) << name;
        double ours = 0;
        for (const auto& polygon : copper)
            ours += ClipperLib::Area(polygon) / (kGerberIntScale * kGerberIntScale);
        EXPECT_LE(ours, area + 1e-5 * area) << name;
        EXPECT_GE(ours, area - 0.25 * tolerance * length) << name;
    }
    EXPECT_EQ(boards, 5);
}

INSTANTIATE_TEST_SUITE_P(KiCad, GerberBoard,
                         ::testing::Values("pic_programmer", "custom_pads_test", "test_pads_inside_pads"));

} // namespace
