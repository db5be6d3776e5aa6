// The Gerber reader: blocks, format and modes, operations, arcs, apertures
// and the comment lines of deprecated, unsupported and faulty blocks.
#include "GerberTestSupport.h"

#include "converters/gerber/GerberText.h"

#include <cmath>

using gerbertest::ReaderHarness;

namespace {

// The expected x and y are in millimetres, whatever units the text uses.
struct PointCase {
    const char* name;
    const char* text;
    double x, y;
};

class GerberFlashPosition : public ::testing::TestWithParam<PointCase> {};

TEST_P(GerberFlashPosition, FlashLandsAt)
{
    // Flashes need an aperture; its size does not matter here.
    ReaderHarness h;
    // The aperture comes before the case's own text, so its size is read in the reader's starting
    // units. The format and unit blocks under test then act on the flash alone.
    ASSERT_TRUE(h.Read(std::string("%ADD10C,1*%\nD10*\n") + GetParam().text));
    ASSERT_EQ(h.reader.Objects().size(), 1u);
    const GerberObject& flash = h.Object(0);
    EXPECT_EQ(flash.kind, GerberObject::Flash);
    ASSERT_EQ(flash.points.size(), 1u);
    EXPECT_NEAR(flash.points[0].x, GetParam().x, 1e-9);
    EXPECT_NEAR(flash.points[0].y, GetParam().y, 1e-9);
    EXPECT_TRUE(h.comments.empty());
}

// In format 2.4 the number is divided by 10^4, so X15000 is 1.5, or 1.5 * 25.4 = 38.1 mm in
// inches. With trailing zeros left out, X15 is first padded to six digits, 150000, which gives 15.
// A decimal point does not stop the division: 1.5 becomes 0.00015. With no format given, 2.3 holds
// and 1500 is 1.5. Incremental moves add up: (1, 1) and then (0.5, -0.5) end at (1.5, 0.5).
INSTANTIATE_TEST_SUITE_P(Formats, GerberFlashPosition,
    ::testing::Values(
        PointCase{"MillimetresLeading", "%FSLAX24Y24*%\n%MOMM*%\nX15000Y-25000D03*\n", 1.5, -2.5},
        // Inch coordinates use exactly 25.4, as the sizes do.
        PointCase{"InchesLeading", "%FSLAX24Y24*%\n%MOIN*%\nX15000Y-25000D03*\n", 38.1, -63.5},
        PointCase{"InchesG70", "%FSLAX24Y24*%\nG70*\nX10000Y10000D03*\n", 25.4, 25.4},
        PointCase{"TrailingPadded", "%FSTAX24Y24*%\n%MOMM*%\nX15Y-15D03*\n", 15.0, -15.0},
        PointCase{"PointStillDivided", "%FSLAX24Y24*%\n%MOMM*%\nX1.5Y0D03*\n", 0.00015, 0.0},
        PointCase{"DefaultFormat23", "%MOMM*%\nX1500Y-500D03*\n", 1.5, -0.5},
        PointCase{"Incremental", "%FSLIX24Y24*%\n%MOMM*%\nX10000Y10000D02*\nX5000Y-5000D03*\n", 1.5, 0.5},
        PointCase{"G91Incremental", "%FSLAX24Y24*%\n%MOMM*%\nG91*\nX10000D02*\nX10000D03*\n", 2.0, 0.0},
        PointCase{"MissingAxisKeepsLast", "%FSLAX24Y24*%\n%MOMM*%\nX10000Y20000D02*\nX30000D03*\n", 3.0, 2.0},
        PointCase{"GPrefixedBlock", "%FSLAX24Y24*%\n%MOMM*%\nG01X10000Y20000D03*\n", 1.0, 2.0},
        // The end of the file ends a last word that lacks its "*" (unless
        // it holds coordinates, which may be cut off); blanks after the
        // last word are nothing.
        PointCase{"M02WithoutStar", "%FSLAX24Y24*%\n%MOMM*%\nX15000Y-25000D03*\nM02", 1.5, -2.5},
        PointCase{"TrailingBlanks", "%FSLAX24Y24*%\n%MOMM*%\nX15000Y-25000D03*\nM02*\n \t\r\n\n", 1.5, -2.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GerberReader, RepeatedDCodeDrawsAgainAndApertureSelectEndsTrack)
{
    ReaderHarness h;
    // The third coordinate word has no D code and so draws again with D01, which gives the first
    // track its third point. Selecting D10 anew closes that track even though the aperture stays
    // the same.
    ASSERT_TRUE(h.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\n"
                       "X0Y0D02*\nX10000Y0D01*\nX10000Y10000*\n"
                       "D10*\nX0Y10000D01*\n"));
    ASSERT_EQ(h.reader.Objects().size(), 2u);
    const GerberObject& first = h.Object(0);
    EXPECT_EQ(first.kind, GerberObject::Track);
    ASSERT_EQ(first.points.size(), 3u);
    EXPECT_DOUBLE_EQ(first.points[2].y, 1.0);
    ASSERT_NE(first.aperture, nullptr);
    EXPECT_EQ(first.aperture->dCode, 10);
    const GerberObject& second = h.Object(1);
    ASSERT_EQ(second.points.size(), 2u);
    // The second track starts where the first one stopped, since selecting an aperture does not
    // move the current point.
    EXPECT_DOUBLE_EQ(second.points[0].x, 1.0);
    EXPECT_DOUBLE_EQ(second.points[0].y, 1.0);
}

TEST(GerberReader, ZeroLengthLinearDrawAddsNoPoint)
{
    ReaderHarness h;
    // The draw from (0, 0) to (0, 0) adds nothing, so the track holds just its start and (1, 0).
    ASSERT_TRUE(h.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX0Y0D02*\nX0Y0D01*\nX10000Y0D01*\n"));
    ASSERT_EQ(h.reader.Objects().size(), 1u);
    EXPECT_EQ(h.Object(0).points.size(), 2u);
}

TEST(GerberReader, FullCircleInMultiQuadrantNothingInSingleQuadrant)
{
    // The start and end points are the same, and I-10000 puts the centre at (0, 0). What such an
    // arc means depends on the quadrant mode, which each run sets before this text.
    const char* body = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX10000Y0D02*\nG02X10000Y0I-10000J0D01*\n";
    ReaderHarness multi;
    ASSERT_TRUE(multi.Read(std::string("G75*\n") + body));
    ASSERT_EQ(multi.reader.Objects().size(), 1u);
    const GerberPointList& circle = multi.Object(0).points;
    ASSERT_EQ(circle.size(), 36u);
    for (const Vec3& p : circle)
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9);
    // Clockwise: the second point lies below the start.
    EXPECT_LT(circle[1].y, 0.0);
    // Compared without the loose tolerance used above, because the arc must finish on the
    // coordinate as written and not on a computed point near it.
    EXPECT_DOUBLE_EQ(circle.back().x, 1.0);

    ReaderHarness single;
    ASSERT_TRUE(single.Read(std::string("G74*\n") + body));
    ASSERT_EQ(single.reader.Objects().size(), 1u);
    // In single-quadrant mode equal ends mean an angle of zero, so the object exists but holds
    // only its start point.
    EXPECT_EQ(single.Object(0).points.size(), 1u);
}

TEST(GerberReader, SingleQuadrantSignsFollowTheMove)
{
    // A counter-clockwise quarter from (1, 0) to (0, 1) about the origin,
    // written with unsigned offsets as single-quadrant files do.
    ReaderHarness h(0.0);
    // Without a sign, I10000 allows a centre at (0, 0) or at (2, 0). Only (0, 0) is as far from
    // the end point (0, 1) as from the start, so the reader has to choose that one.
    ASSERT_TRUE(h.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nG74*\nX10000Y0D02*\nG03X0Y10000I10000J0D01*\n"));
    const GerberPointList& arc = h.Object(0).points;
    ASSERT_GT(arc.size(), 3u);
    for (const Vec3& p : arc) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9);
        // Both signs are checked to show that the arc stays within the first quadrant; the long
        // way round would also keep a radius of 1.
        EXPECT_GE(p.x, -1e-9);
        EXPECT_GE(p.y, -1e-9);
    }
}

TEST(GerberReader, ArcPointsFollowTheChordTolerance)
{
    struct Case {
        double tolerance;
        size_t points;
    };
    // A half circle of radius 1: one point per started 10 degrees (18
    // segments) with no tolerance; a fine tolerance asks for more.
    for (const Case c : {Case{0.0, 18}, Case{2.0, 2}, Case{0.0001, 222}}) {
        ReaderHarness h(c.tolerance);
        ASSERT_TRUE(h.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nG75*\nX10000Y0D02*\nG03X-10000Y0I-10000J0D01*\n"));
        EXPECT_EQ(h.Object(0).points.size(), c.points) << c.tolerance;
    }
}

TEST(GerberReader, PointCountsAreCapped)
{
    // A kilometre-sized full circle at the finest tolerance.
    ReaderHarness h(0.0001);
    // In format 4.6 the coordinate is 100000 mm, which still lies within the range the reader
    // accepts, so the cap on points is what is tested and not a refused value.
    ASSERT_TRUE(h.Read("%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nG75*\nX100000000000Y0D02*\n"
                       "G02X100000000000Y0I-100000000000J0D01*\n"));
    // The one extra point leaves room for the start of the track, which is there before the arc
    // adds its own.
    EXPECT_LE(h.Object(0).points.size(), static_cast<size_t>(kGerberMaxArcPoints) + 1);

    // A circle of a kilometre at the finest tolerance gets the most
    // vertices there are.
    EXPECT_EQ(GerberCircleVertexCount(1e6, 1e-9), kGerberMaxCircleVertices);

    // The points of one file are bounded: full circles of 1024 points each,
    // more of them than the file may hold.
    std::string many = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nG75*\n";
    // The division gives the number of full arcs that fit in one file, and ten more push the total
    // past the limit whatever the remainder was.
    const size_t circles = kGerberMaxPoints / kGerberMaxArcPoints + 10;
    for (size_t i = 0; i < circles; ++i)
        many += "X100000000000Y0D02*\nG02X100000000000Y0I-100000000000J0D01*\n";
    ReaderHarness full(0.0001);
    // Unlike a single arc, which is thinned out to its cap, a file with too many points fails as a
    // whole.
    EXPECT_FALSE(full.Read(many));
    ASSERT_FALSE(full.comments.empty());
    EXPECT_EQ(full.comments.back().rfind(";ERROR: Too many points", 0), 0u) << full.comments.back();
}

TEST(GerberReader, StandardApertures)
{
    ReaderHarness h;
    // One size for R makes a square, and a hole may be given by one value or two. The values of P
    // are the outer diameter, the vertex count and the rotation, in that order.
    ASSERT_TRUE(h.Read("%MOMM*%\n%ADD10C,0.5*%\n%ADD11R,1*%\n%ADD12R,2X1X0.5X0.25*%\n%ADD13O,2X1X0.4*%\n"
                       "%ADD14P,1X6X30*%\n%ADD15C,1X0.3*%\n"));
    const GerberApertureList& a = h.reader.Apertures();
    ASSERT_EQ(a.size(), 6u);
    // Casting to a reference throws when the type is wrong, so each of these casts also checks
    // which kind of aperture was made.
    const auto& circle = dynamic_cast<const GerberApertureCircle&>(*a[0]);
    EXPECT_EQ(circle.dCode, 10);
    EXPECT_DOUBLE_EQ(circle.diameter, 0.5);
    const auto& square = dynamic_cast<const GerberApertureRectangle&>(*a[1]);
    EXPECT_DOUBLE_EQ(square.sizeX, 1.0);
    EXPECT_DOUBLE_EQ(square.sizeY, 1.0);
    const auto& rect = dynamic_cast<const GerberApertureRectangle&>(*a[2]);
    EXPECT_DOUBLE_EQ(rect.sizeY, 1.0);
    EXPECT_DOUBLE_EQ(rect.hole.holeX, 0.5);
    EXPECT_DOUBLE_EQ(rect.hole.holeY, 0.25);
    const auto& oval = dynamic_cast<const GerberApertureOval&>(*a[3]);
    EXPECT_DOUBLE_EQ(oval.sizeX, 2.0);
    EXPECT_DOUBLE_EQ(oval.hole.holeX, 0.4);
    const auto& poly = dynamic_cast<const GerberAperturePoly&>(*a[4]);
    EXPECT_EQ(poly.vertexCount, 6);
    EXPECT_DOUBLE_EQ(poly.rotation, 30.0);
    EXPECT_EQ(a[4]->GetType(), GerberAperture::Polygon);
    EXPECT_EQ(a[5]->GetType(), GerberAperture::Circle);

    // Sizes are stored in millimetres once read: 0.5 inch is 12.7 and 1 inch is 25.4.
    ReaderHarness inches;
    ASSERT_TRUE(inches.Read("%MOIN*%\n%ADD10C,0.5*%\n%ADD11P,1X5X0*%\n"));
    EXPECT_DOUBLE_EQ(dynamic_cast<const GerberApertureCircle&>(*inches.reader.Apertures()[0]).diameter, 12.7);
    EXPECT_DOUBLE_EQ(dynamic_cast<const GerberAperturePoly&>(*inches.reader.Apertures()[1]).outerDiameter, 25.4);
}

// The block is written out with its own "%" and "*", or without them, since some cases depend on
// their absence.
struct RefusedCase {
    const char* name;
    const char* block;
};

class GerberRefusedAperture : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(GerberRefusedAperture, WritesErrorAndStops)
{
    ReaderHarness h;
    EXPECT_FALSE(h.Read(std::string("%MOMM*%\n") + GetParam().block + "\n%ADD20C,1*%\n"));
    ASSERT_FALSE(h.comments.empty());
    EXPECT_EQ(h.comments.back().rfind(";ERROR: AD; line:2", 0), 0u) << h.comments.back();
    // The first error kept is the first comment written. For a missing macro that is the line with
    // the reason and not the closing AD line, so front and back can differ.
    EXPECT_EQ(h.reader.FirstError(), h.comments.front());
    for (const auto& aperture : h.reader.Apertures())
        EXPECT_NE(aperture->dCode, 20);
}

// O needs both sizes, while R takes one and makes a square. Two vertices are below the least count
// of three for P. A name that is no standard type is looked up among the macros, so NOPE fails as
// a missing macro.
INSTANTIATE_TEST_SUITE_P(Definitions, GerberRefusedAperture,
    ::testing::Values(RefusedCase{"OvalOneValue", "%ADD12O,1*%"}, RefusedCase{"PolyTwoVertices", "%ADD13P,1X2*%"},
                      RefusedCase{"NoComma", "%ADD14C*%"}, RefusedCase{"CommaLast", "ADD14C,"},
                      RefusedCase{"NotADD", "%ADE10C,1*%"}, RefusedCase{"TooShort", "%ADD1*%"},
                      RefusedCase{"NoNameEnd", "ADD10C"},
                      RefusedCase{"HugeDigits", "%ADD10C,99999999999999*%"},
                      RefusedCase{"MacroMissing", "%ADD10NOPE,1*%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GerberReader, MissingMacroWritesBothComments)
{
    ReaderHarness h;
    // The reason is written first and the refused block second; the order is part of what is
    // compared.
    EXPECT_FALSE(h.Read("%ADD10NOPE,1*%\n"));
    EXPECT_EQ(h.comments, (std::vector<std::string>{
                              ";ERROR: Macro missing; line:1; no macro 'NOPE' is defined before it", ";ERROR: AD; line:1"}));
}

// There are two separate outcomes: a comment line for the output, and a report of what the drawing
// lost. A block may cause both, just one or neither.
struct CommentCase {
    const char* name;
    const char* block;
    const char* comment;  // null: no comment
    const char* leftOut;  // null: nothing reported as left out
};

class GerberParameterComment : public ::testing::TestWithParam<CommentCase> {};

TEST_P(GerberParameterComment, ReadingGoesOn)
{
    ReaderHarness h;
    ASSERT_TRUE(h.Read(std::string("%MOMM*%\n%ADD10C,1*%\n") + GetParam().block + "\nD10*\nX1000Y1000D03*\n"));
    // The null test must come first, because a std::string may not be built from a null pointer.
    // The front() in the failure message is evaluated only when the check fails, so an empty list
    // does no harm.
    if (GetParam().comment == nullptr)
        EXPECT_TRUE(h.comments.empty()) << h.comments.front();
    else
        EXPECT_EQ(h.comments, std::vector<std::string>{GetParam().comment});
    if (GetParam().leftOut == nullptr)
        EXPECT_TRUE(h.leftOut.empty()) << h.leftOut.front();
    else
        EXPECT_EQ(h.leftOut, std::vector<std::string>{GetParam().leftOut});
    // The following objects are read once, with their polarity.
    ASSERT_EQ(h.reader.Objects().size(), 1u);
    // The flash stays dark after IPNEG too: the image polarity is reported as left out and is not
    // applied to the objects.
    EXPECT_FALSE(h.Object(0).clear);
}

// A block that states the default, such as a rotation of 0, a scale of 1 or AXBY, changes nothing
// and stays silent. PF writes a comment but reports nothing as left out. An unknown code is quoted
// in the report up to 24 characters and then cut with "...".
INSTANTIATE_TEST_SUITE_P(Blocks, GerberParameterComment,
    ::testing::Values(
        CommentCase{"ImageNegative", "%IPNEG*%", ";Unsupported & deprecated code IP; line:3",
                    "negative image polarity (IP) left out; line:3"},
        CommentCase{"ImagePositive", "%IPPOS*%", nullptr, nullptr},
        CommentCase{"AxisSelectSwapped", "%ASAYBX*%", ";Unsupported & deprecated code AS; line:3",
                    "axis select (AS) left out; line:3"},
        CommentCase{"AxisSelectPlain", "%ASAXBY*%", nullptr, nullptr},
        CommentCase{"ImageRotation", "%IR90*%", ";Unsupported & deprecated code IR; line:3",
                    "image rotation (IR) left out; line:3"},
        CommentCase{"ImageRotationZero", "%IR0*%", nullptr, nullptr},
        CommentCase{"Mirror", "%MIA1B0*%", ";Unsupported & deprecated code MI; line:3",
                    "mirror image (MI) left out; line:3"},
        CommentCase{"MirrorOff", "%MIA0B0*%", nullptr, nullptr},
        CommentCase{"Offset", "%OFA0.1B0*%", ";Unsupported & deprecated code OF; line:3",
                    "image offset (OF) left out; line:3"},
        CommentCase{"OffsetZero", "%OFA0B0*%", nullptr, nullptr},
        CommentCase{"Scale", "%SFA2B1*%", ";Unsupported & deprecated code SF; line:3",
                    "scale factor (SF) left out; line:3"},
        CommentCase{"ScaleOne", "%SFA1B1*%", nullptr, nullptr},
        CommentCase{"Justify", "%IJALBL*%", nullptr, nullptr},
        CommentCase{"JustifyOther", "%IJACBC*%", ";Unsupported & deprecated code IJ; line:3",
                    "image justify (IJ) left out; line:3"},
        CommentCase{"ImageOffset", "%IOA1B1*%", ";Unsupported & deprecated code IO; line:3",
                    "image offset (IO) left out; line:3"},
        CommentCase{"PlotFilm", "%PFfilm*%", ";Unsupported & deprecated code PF; line:3", nullptr},
        CommentCase{"KnockOut", "%KOC*%", ";Unsupported & deprecated code KO; line:3", "knock-out (KO) left out; line:3"},
        CommentCase{"ImageName", "%INboard*%", nullptr, nullptr},
        CommentCase{"LayerName", "%LNtop*%", nullptr, nullptr},
        CommentCase{"Attribute", "%TF.FileFunction,Copper,L1,Top*%", nullptr, nullptr},
        CommentCase{"Comment", "G04 anything at all*", nullptr, nullptr},
        CommentCase{"CommentShortCode", "G4 anything*", nullptr, nullptr},
        CommentCase{"UnknownCode", "QZ12*", ";Unsupported & deprecated code QZ; line:3",
                    "unknown code QZ12 (QZ) left out; line:3"},
        CommentCase{"UnknownLongCode", "QZ123456789012345678901234567890*", ";Unsupported & deprecated code QZ; line:3",
                    "unknown code QZ1234567890123456789012... (QZ) left out; line:3"}),
    [](const auto& info) { return std::string(info.param.name); });

// A step and repeat block is copied out: X by Y copies, I and J apart (in
// the file's units), at the next SR, at M02 or at the end of the file.
TEST(GerberReader, StepAndRepeatCopiesTheBlock)
{
    // The three ends are the closing SR, M02 and the bare end of the file. M02 closes the block,
    // yet the pad written after it is still read.
    for (const std::string end : {"%SR*%\n", "M02*\n", ""}) {
        ReaderHarness h;
        // A pad before the block, a pad and a track in it, and (unless the
        // block runs to the end of the file) a pad after it.
        ASSERT_TRUE(h.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\n%SRX3Y2I5J4*%\n"
                           "X10000Y0D03*\nX10000Y0D02*\nX20000Y0D01*\n" +
                           end + (end.empty() ? "" : "X0Y50000D03*\n")));
        EXPECT_TRUE(h.comments.empty());
        EXPECT_TRUE(h.leftOut.empty());
        // Three by two copies of a pad and a track make 12 objects, the pad before the block makes
        // 13 and the pad after it 14.
        ASSERT_EQ(h.reader.Objects().size(), end.empty() ? 13u : 14u) << end;
        std::vector<std::pair<double, double>> pads;
        for (const auto& o : h.reader.Objects())
            if (o->kind == GerberObject::Flash)
                pads.emplace_back(o->points[0].x, o->points[0].y);
        EXPECT_EQ(pads[0], std::make_pair(0.0, 0.0));
        EXPECT_EQ(pads[1], std::make_pair(1.0, 0.0));
        // The pad before the block is skipped and the rest sorted, so the test does not depend on
        // the order in which the copies are made. Steps of 5 and 4 put them at x = 1, 6 and 11 and
        // at y = 0 and 4.
        std::vector<std::pair<double, double>> copies(pads.begin() + 1, pads.end());
        std::sort(copies.begin(), copies.end());
        std::vector<std::pair<double, double>> expected{{1.0, 0.0}, {1.0, 4.0}, {6.0, 0.0},
                                                        {6.0, 4.0}, {11.0, 0.0}, {11.0, 4.0}};
        // The pad after the block lies at (0, 5) and sorts to the front, as its x is the smallest.
        if (!end.empty())
            expected.insert(expected.begin(), {0.0, 5.0});
        EXPECT_EQ(copies, expected) << end;
    }
    // Inch steps, and a block too large to copy out.
    ReaderHarness inches;
    // The step of I1 is in the file's units, so the second copy lies one inch, 25.4 mm, away.
    ASSERT_TRUE(inches.Read("%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.01*%\nD10*\n%SRX2Y1I1J0*%\nX0Y0D03*\n%SR*%\n"));
    ASSERT_EQ(inches.reader.Objects().size(), 2u);
    EXPECT_NEAR(inches.Object(1).points[0].x, 25.4, 1e-9);
    // A few bytes repeated a million times make no million objects: the
    // copies hold at most 64 points for each byte read (and 100000).
    ReaderHarness tiny;
    EXPECT_FALSE(tiny.Read("%MOMM*%\n%ADD10C,1*%\nD10*\n%SRX1000Y1000I1J1*%\nX0Y0D03*\n%SR*%\n"));
    ASSERT_EQ(tiny.comments.size(), 1u);
    EXPECT_EQ(tiny.comments[0].rfind(";ERROR: SR; line:6; X1000 by Y1000 copies of 1 points, more than 100000 points", 0),
              0u)
        << tiny.comments[0];
    ReaderHarness huge;
    EXPECT_FALSE(huge.Read("%MOMM*%\n%ADD10C,1*%\nD10*\n%SRX100000Y100000I1J1*%\n"));
    EXPECT_EQ(huge.comments, std::vector<std::string>{
                                 ";ERROR: SR; line:4; 'SRX100000Y100000I1J1': X100000 by Y100000 copies, more than 1000000"});
}

// The comment is compared in full, so a change to the wording of a message has to be made here as
// well.
struct ErrorCase {
    const char* name;
    const char* block;
    const char* comment;
};

class GerberBlockError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(GerberBlockError, StopsReading)
{
    ReaderHarness h;
    EXPECT_FALSE(h.Read(std::string("%MOMM*%\n%ADD10C,1*%\nD10*\n") + GetParam().block + "\nX1000Y1000D03*\n"));
    EXPECT_EQ(h.comments, std::vector<std::string>{GetParam().comment});
    EXPECT_TRUE(h.reader.Objects().empty());
}

INSTANTIATE_TEST_SUITE_P(Blocks, GerberBlockError,
    ::testing::Values(ErrorCase{"UnknownG", "G12*", ";ERROR: G; line:4; unknown code G12"},
                      ErrorCase{"GWithoutNumber", "GX*", ";ERROR: G; line:4; 'GX' has no G number"},
                      ErrorCase{"Units", "%MOFT*%", ";ERROR: MO; line:4; 'MOFT' is neither MOIN nor MOMM"},
                      ErrorCase{"Polarity", "%LPX*%", ";ERROR: LP; line:4; 'LPX' is neither LPD nor LPC"},
                      ErrorCase{"ImagePolarity", "%IPX*%", ";ERROR: IP; line:4; 'IPX' is neither IPPOS nor IPNEG"},
                      ErrorCase{"HugeCoordinate", "X99999999999999999999Y0D02*",
                                ";ERROR: D; line:4; X value '99999999999999999999' beyond +-1e+07 mm"},
                      ErrorCase{"Exponent", "X1e300Y0D02*", ";ERROR: D; line:4; X value '1e300' is not a coordinate"},
                      ErrorCase{"NaN", "X0YnanD02*", ";ERROR: D; line:4; Y value 'nan' is not a coordinate"},
                      ErrorCase{"ExponentI", "G75*G02X0Y0I1e5J0D01*",
                                ";ERROR: D; line:4; I value '1e5' is not a coordinate"},
                      // Values out of the format's range name the line and
                      // the value: a format of 0 to 6 digits each and at
                      // least one, polygons of 3 to 12 vertices, steps and
                      // counts that are numbers.
                      ErrorCase{"FormatTooLong", "%FSLAX99Y99*%",
                                ";ERROR: FS; line:4; 'FSLAX99Y99': the format X99 has more than 6 integer or "
                                "decimal digits"},
                      ErrorCase{"FormatSeven", "%FSLAX27Y27*%",
                                ";ERROR: FS; line:4; 'FSLAX27Y27': the format X27 has more than 6 integer or "
                                "decimal digits"},
                      ErrorCase{"FormatOfNoDigits", "%FSLAX00Y00*%",
                                ";ERROR: FS; line:4; 'FSLAX00Y00': the format X00 has no digits"},
                      ErrorCase{"FormatOfOneDigit", "%FSLAX24Y4*%",
                                ";ERROR: FS; line:4; 'FSLAX24Y4': the format Y4 is not two digits (integer and "
                                "decimal)"},
                      ErrorCase{"PolygonOfABillionVertices", "%ADD11P,1X1000000000*%",
                                ";ERROR: AD; line:4; D11 P vertex count '1000000000' is not a whole number from 3 "
                                "to 12"},
                      ErrorCase{"PolygonOfThirteenVertices", "%ADD11P,1X13*%",
                                ";ERROR: AD; line:4; D11 P vertex count '13' is not a whole number from 3 to 12"},
                      ErrorCase{"PolygonOfHalfAVertex", "%ADD11P,1X4.5*%",
                                ";ERROR: AD; line:4; D11 P vertex count '4.5' is not a whole number from 3 to 12"},
                      ErrorCase{"StepThatIsNoNumber", "%SRX3Y1InanJ0*%",
                                ";ERROR: SR; line:4; 'SRX3Y1InanJ0': I value 'nan' is not a number"},
                      ErrorCase{"StepWithAnExponent", "%SRX3Y1I1J1e300*%",
                                ";ERROR: SR; line:4; 'SRX3Y1I1J1e300': J value '1e300' is not a number"},
                      ErrorCase{"CountThatIsNoNumber", "%SRXY2I1J1*%",
                                ";ERROR: SR; line:4; 'SRXY2I1J1': X value '' is not a number"},
                      ErrorCase{"CountOfAFraction", "%SRX2.5Y1I1J0*%",
                                ";ERROR: SR; line:4; 'SRX2.5Y1I1J0': X value '2.5' is no whole number of copies"},
                      // A parameter the file ends in would swallow the
                      // words after it: the error names the line it began on.
                      ErrorCase{"UnclosedMacro", "%AMBOX*\n21,1,1,1,0,0,0*",
                                ";ERROR: AM; line:4; parameter 'AMBOX' begun here is never closed with '%': "
                                "the file ends inside it"},
                      ErrorCase{"UnclosedAperture", "%ADD11C,1*",
                                ";ERROR: AD; line:4; parameter 'ADD11C,1' begun here is never closed with '%': "
                                "the file ends inside it"},
                      ErrorCase{"UnclosedStepAndRepeat", "%SRX2Y2I1J1*",
                                ";ERROR: SR; line:4; parameter 'SRX2Y2I1J1' begun here is never closed with '%': "
                                "the file ends inside it"},
                      ErrorCase{"UnclosedWithoutCode", "% 12*",
                                ";ERROR: %; line:4; parameter '12' begun here is never closed with '%': "
                                "the file ends inside it"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is a stream of words: line breaks mean nothing, a parameter
// block may hold several parameters and run over lines, a "%" inside a
// word is a character of it, and bytes fed one at a time read as the whole.
TEST(GerberReader, WordsAndParametersWhateverTheLines)
{
    // The "%" in the G04 comment opens no parameter. One pair of "%" holds both FS and MO, the
    // value of D10 is split by a line break and blanks, and the macro's statement runs over two
    // lines.
    const std::string text = "G04 100% done*%FSLAX24Y24*MOMM*%%ADD10C,\r\n  1*%D10*X10000Y0D03*%AMT*\n1,1,\n"
                             "0.5,0,0*%%ADD11T*%D11*X20000Y0D03*";
    ReaderHarness whole;
    ASSERT_TRUE(whole.Read(text));
    EXPECT_TRUE(whole.comments.empty());
    ASSERT_EQ(whole.reader.Objects().size(), 2u);
    EXPECT_DOUBLE_EQ(whole.Object(0).points[0].x, 1.0);  // millimetres: MOMM after FS was read
    ASSERT_EQ(whole.reader.Apertures().size(), 2u);
    EXPECT_DOUBLE_EQ(static_cast<const GerberApertureCircle&>(*whole.reader.Apertures()[0]).diameter, 1.0);
    ReaderHarness bytes;
    GerberBlockFeeder feeder(bytes.reader);
    // Each view points at the loop's own character and is good for that one call, so the feeder
    // has to keep what it needs of an unfinished word itself.
    for (const char c : text)
        ASSERT_TRUE(feeder.Feed(std::string_view(&c, 1)));
    // Feeding alone cannot tell that the text is over; Finish marks the end, and what is still
    // open is settled there.
    ASSERT_TRUE(feeder.Finish());
    ASSERT_EQ(bytes.reader.Objects().size(), 2u);
    EXPECT_DOUBLE_EQ(bytes.Object(1).points[0].x, 2.0);
    // Errors name the line on which the block ended.
    ReaderHarness lines;
    EXPECT_FALSE(lines.Read("%MOMM*%\n%ADD10C,1*%\nD10*X0Y0D03*\n\nG12*\n"));
    EXPECT_EQ(lines.comments, std::vector<std::string>{";ERROR: G; line:5; unknown code G12"});
}

// A file whose words end in "*" and whose last word of coordinates does not
// was cut off inside that word: it fails, naming the line and the word. A
// last word that loses nothing of the drawing (M02, a comment), and files
// that end no word in "*", are read as they stand.
TEST(GerberReader, ALastCoordinateWordWithoutItsStarWasCutOff)
{
    const std::string start = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX10000Y10000D03*\n";
    // A coordinate word that was cut off can still look whole: X20000Y2 may have been Y20000. Such
    // a word is therefore refused even when it ends in a D code, and so is a lone D1. Blank lines
    // after it change neither the verdict nor the line named. In the last case the words outside
    // the parameters carry no "*" at all, so its absence says nothing about a cut.
    const struct {
        std::string text;
        const char* error; // null: read
    } cases[] = {
        {start + "X20000Y2", ";ERROR: D; line:6; the last word 'X20000Y2' has no '*': the file was cut off inside it"},
        {start + "X20000Y2\n\n", ";ERROR: D; line:6; the last word 'X20000Y2' has no '*': the file was cut off inside it"},
        {start + "G01X2", ";ERROR: D; line:6; the last word 'G01X2' has no '*': the file was cut off inside it"},
        {start + "X15000Y-25000D03",
         ";ERROR: D; line:6; the last word 'X15000Y-25000D03' has no '*': the file was cut off inside it"},
        {start + "D1", ";ERROR: D; line:6; the last word 'D1' has no '*': the file was cut off inside it"},
        {start + "X20000Y2\nM02*\n", nullptr},
        {start + "M02", nullptr},
        {start + "G04 the end", nullptr},
        {start + "M02*" + std::string(64, '\0'), nullptr}, // padded after its end
        {"%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,1*%\nD10\nX10000Y10000D03\nX20000Y20000D03", nullptr},
    };
    for (const auto& c : cases) {
        ReaderHarness h;
        const bool read = h.Read(c.text);
        // Reading must succeed exactly when no error is expected, so a case fails in either
        // direction.
        EXPECT_EQ(c.error == nullptr, read) << c.text;
        if (c.error != nullptr) {
            EXPECT_EQ(h.reader.FirstError(), c.error) << c.text;
        }
    }
    // The file of words without "*" flashes both of its pads.
    ReaderHarness bare;
    // Here the line breaks end the words, and the last one is ended by the end of the file.
    // Counting two pads shows that neither was dropped.
    ASSERT_TRUE(bare.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,1*%\nD10\nX10000Y10000D03\nX20000Y20000D03"));
    EXPECT_EQ(bare.reader.Objects().size(), 2u);
}

TEST(GerberReader, ErrorEndsTheRestOfTheLine)
{
    ReaderHarness h;
    // The flash before G12 on the same line is kept. The one after it, and the one on the next
    // line, are not read.
    EXPECT_FALSE(h.Read("%MOMM*%\n%ADD10C,1*%\nD10*X0Y0D03*G12*X1000Y0D03*\nX2000Y0D03*\n"));
    EXPECT_EQ(h.reader.Objects().size(), 1u);
}

TEST(GerberReader, RegionEndsAtG37)
{
    ReaderHarness h;
    // The move gives the contour its first point and the three draws add the others, four in all,
    // with the last one back at the start.
    ASSERT_TRUE(h.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nG36*\nX0Y0D02*\nX10000Y0D01*\nX10000Y10000D01*\n"
                       "X0Y0D01*\nG37*\nX20000Y0D01*\n"));
    ASSERT_EQ(h.reader.Objects().size(), 2u);
    EXPECT_EQ(h.Object(0).kind, GerberObject::Region);
    EXPECT_EQ(h.Object(0).points.size(), 4u);
    // The draw after G37 starts a track at the region's last point.
    const GerberObject& track = h.Object(1);
    EXPECT_EQ(track.kind, GerberObject::Track);
    ASSERT_EQ(track.points.size(), 2u);
    EXPECT_DOUBLE_EQ(track.points[0].x, 0.0);
    EXPECT_DOUBLE_EQ(track.points[1].x, 2.0);
}

TEST(GerberReader, RegionContoursSplitAtD02AndTrackEndsAtG36)
{
    ReaderHarness h;
    // G36 closes the open track at two points. Inside the region the D02 move ends one contour and
    // starts the next, so a single G36 and G37 pair yields two region objects, the second one
    // starting at the move's target (5, 5).
    ASSERT_TRUE(h.Read("%MOMM*%\n%ADD10C,0.2*%\nD10*\nX0Y0D02*\nX1000Y0D01*\nG36*\nX2000Y0D01*\nX2000Y1000D01*\n"
                       "X5000Y5000D02*\nX6000Y5000D01*\nX6000Y6000D01*\nG37*\n"));
    ASSERT_EQ(h.reader.Objects().size(), 3u);
    EXPECT_EQ(h.Object(0).kind, GerberObject::Track);
    EXPECT_EQ(h.Object(0).points.size(), 2u);
    EXPECT_EQ(h.Object(1).kind, GerberObject::Region);
    EXPECT_EQ(h.Object(2).kind, GerberObject::Region);
    EXPECT_DOUBLE_EQ(h.Object(2).points[0].x, 5.0);
}

TEST(GerberReader, Polarity)
{
    ReaderHarness h;
    // The polarity is stored with each object as it is made, so the later LPD does not change the
    // first pad.
    ASSERT_TRUE(h.Read("%MOMM*%\n%ADD10C,1*%\nD10*\n%LPC*%\nX1000Y0D03*\n%LPD*%\nX2000Y0D03*\n"));
    ASSERT_EQ(h.reader.Objects().size(), 2u);
    EXPECT_TRUE(h.Object(0).clear);
    EXPECT_FALSE(h.Object(1).clear);
}

// Drawing or flashing with an aperture that was never defined, or before
// any was selected, is refused at that line; a region needs none.
TEST(GerberReader, UndefinedApertureIsRefusedAtItsUse)
{
    struct Case {
        const char* text;
        const char* comment;
    };
    for (const Case c : {Case{"%MOMM*%\nX0Y0D03*\n", ";ERROR: No aperture selected; line:2"},
                         Case{"%MOMM*%\nX0Y0D02*\nX1000Y0D01*\n", ";ERROR: No aperture selected; line:3"},
                         Case{"%MOMM*%\n%ADD10C,1*%\nD99*\nX0Y0D03*\n", ";ERROR: Aperture D99 not defined; line:4"},
                         Case{"%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\nD9999999999999999999999999999999*\nX0Y0D01*\n",
                              ";ERROR: Aperture D999999999999999999999999... not defined; line:6"}}) {
        ReaderHarness h;
        EXPECT_FALSE(h.Read(c.text)) << c.text;
        EXPECT_EQ(h.comments, std::vector<std::string>{c.comment});
    }
    // No aperture is defined or selected here at all, yet the region is read, as a filled contour
    // has no line width.
    ReaderHarness region;
    EXPECT_TRUE(region.Read("%MOMM*%\nG36*\nX0Y0D02*\nX1000Y0D01*\nX0Y1000D01*\nG37*\n"));
    EXPECT_EQ(region.reader.Objects().size(), 1u);
}

TEST(GerberReader, FirstApertureOfADCodeIsSelected)
{
    ReaderHarness h;
    // D10 is defined twice, with diameters 1 and 2; the flash refers to the first.
    ASSERT_TRUE(h.Read("%MOMM*%\n%ADD10C,1*%\n%ADD10C,2*%\nD10*\nX0Y0D03*\n"));
    EXPECT_DOUBLE_EQ(dynamic_cast<const GerberApertureCircle&>(*h.Object(0).aperture).diameter, 1.0);
}

TEST(GerberReader, ParameterBlockEndsTheCurrentTrack)
{
    ReaderHarness h;
    // The LPD block sets the polarity that already holds, and still the draw after it goes into a
    // second track.
    ASSERT_TRUE(h.Read("%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D02*\nX1000Y0D01*\n%LPD*%\nX2000Y0D01*\n"));
    EXPECT_EQ(h.reader.Objects().size(), 2u);
}

TEST(GerberReader, ResetClearsEverything)
{
    ReaderHarness h;
    ASSERT_TRUE(h.Read("%MOMM*%\n%AMC*1,1,1,0,0*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\n"));
    // The macros, the apertures and the objects go together, along with the units and the format.
    // The same reader can then take a new text from the start.
    h.reader.Reset();
    EXPECT_TRUE(h.reader.Objects().empty());
    EXPECT_TRUE(h.reader.Apertures().empty());
    EXPECT_TRUE(h.reader.MacroDefinitions().empty());
    // Inches and format 2.3 again.
    ASSERT_TRUE(h.Read("%ADD10C,1*%\nD10*\nX1000Y0D03*\n"));
    // Neither units nor format are given in the second text: X1000 in format 2.3 is 1, and one
    // inch is 25.4 mm.
    EXPECT_DOUBLE_EQ(h.Object(0).points[0].x, 25.4);
}

TEST(GerberText, NumbersAndLetters)
{
    int value = 0, next = 0;
    // The result is the position after the letter, where its value starts: Y stands at 3, so 4
    // comes back. A letter with nothing behind it counts as not found, and a start of -1 gives -1
    // again, so a failed search can be passed on to the next.
    EXPECT_EQ(FindGerberLetter("X12Y3", 'Y', 0), 4);
    EXPECT_EQ(FindGerberLetter("X12Y", 'Y', 0), -1);
    EXPECT_EQ(FindGerberLetter("X12Y3", 'Y', -1), -1);
    EXPECT_TRUE(ParseGerberInt("D10*", 1, value, next));
    EXPECT_EQ(value, 10);
    EXPECT_EQ(next, 3);
    // Having no digits is not a failure and yields 0; only a start outside the text is, and that
    // sets next to -1.
    EXPECT_TRUE(ParseGerberInt("Dx", 1, value, next));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(ParseGerberInt("D", 5, value, next));
    EXPECT_EQ(next, -1);
    // A number too large for an int stops at the largest int and does not wrap round.
    EXPECT_TRUE(ParseGerberInt("D99999999999", 1, value, next));
    EXPECT_EQ(value, 2147483647);
    double number = 0;
    // The third argument is the width to pad to: 15 becomes 150000 with six digits, and the sign
    // does not count as one. A width of 0 adds nothing.
    EXPECT_TRUE(ParseGerberNumber("X-15Y", 1, 6, number, next));
    EXPECT_DOUBLE_EQ(number, -150000.0);
    EXPECT_EQ(next, 4);
    // The blank inside the number is passed over, so "1 5" reads as 15.
    EXPECT_TRUE(ParseGerberNumber("X1 5", 1, 0, number, next));
    EXPECT_DOUBLE_EQ(number, 15.0);
    EXPECT_FALSE(ParseGerberDouble("", 0, number, next));
}

} // namespace
