// Aperture macros: statements, variables, expressions and primitives, read
// through the reader's "AM" and "AD" blocks.
#include "GerberTestSupport.h"

#include <algorithm>
#include <cmath>

using gerbertest::ReaderHarness;

namespace {

// Starts inverted, with the minima at 1e300 and the maxima at -1e300, so the first point taken in
// replaces all four values.
struct Extent {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

// Measures x and y and leaves out z, which carries the polarity of a macro polygon and is checked
// separately. An empty list comes back still inverted, so callers first make sure that the
// primitive exists.
Extent ExtentOf(const GerberPointList& points)
{
    Extent e;
    for (const Vec3& p : points) {
        e.minX = std::min(e.minX, p.x);
        e.maxX = std::max(e.maxX, p.x);
        e.minY = std::min(e.minY, p.y);
        e.maxY = std::max(e.maxY, p.y);
    }
    return e;
}

// Defines the macro and one aperture of it, and returns the aperture (null
// when the definition was refused).
const GerberApertureMacro* Instantiate(ReaderHarness& h, const std::string& body, const std::string& parameters,
                                       bool millimetres = true)
{
    const std::string text = std::string(millimetres ? "%MOMM*%\n" : "%MOIN*%\n") + "%AMTEST*" + body + "*%\n"
                             + "%ADD10TEST" + (parameters.empty() ? "" : "," + parameters) + "*%\n";
    if (!h.Read(text))
        return nullptr;
    // The aperture belongs to the harness's reader, so the pointer is good only while that harness
    // lives. The cast also gives null if D10 came out as another kind of aperture.
    return dynamic_cast<const GerberApertureMacro*>(h.reader.Apertures().at(0).get());
}

TEST(GerberMacro, CircleFromParameterInBothUnits)
{
    for (const bool mm : {true, false}) {
        ReaderHarness h;
        // A diameter of 0.8 gives a radius of 0.4 mm, or in inches 0.4 * 25.4 = 10.16 mm. The
        // macro's values are scaled to millimetres like other sizes.
        const GerberApertureMacro* m = Instantiate(h, "1,1,$1,0,0", "0.8", mm);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->primitives.size(), 1u);
        const Extent e = ExtentOf(m->primitives[0]);
        // The polygon's first vertex lies on +X at the radius.
        EXPECT_NEAR(e.maxX, mm ? 0.4 : 10.16, 1e-9);
        // The height gets a wide tolerance because a polygon need not have a vertex exactly at the
        // top and bottom of the circle.
        EXPECT_NEAR(e.maxY - e.minY, mm ? 0.8 : 20.32, 0.02);
        EXPECT_EQ(m->primitives[0][0].z, 1.0);
        EXPECT_EQ(m->dCode, 10);
        EXPECT_EQ(m->GetType(), GerberAperture::Macro);
    }
}

TEST(GerberMacro, VariableDefinitionFeedsLaterStatements)
{
    ReaderHarness h;
    // In a body a small "x" multiplies, so $2 becomes 1 * 0.5 = 0.5, and the circle of that
    // diameter reaches 0.25 on +X.
    const GerberApertureMacro* m = Instantiate(h, "$2=$1x0.5*1,1,$2,0,0", "1");
    ASSERT_NE(m, nullptr);
    const Extent e = ExtentOf(m->primitives.at(0));
    EXPECT_NEAR(e.maxX, 0.25, 1e-9);
}

TEST(GerberMacro, ValuesStayDoubles)
{
    // Results that a six-digit text would lose or write with an exponent.
    struct Case {
        const char* body;
        const char* parameters;
        double width;
    };
    // The widths are worked out inside the macro: 1234.567 * 1000 = 1234567, which six digits
    // would round to 1.23457e+06, and 0.1234567 + 0.0000001 = 0.1234568. The capital "X" in the
    // last parameter list separates $1 from $2 and does not multiply.
    for (const Case c : {Case{"21,1,$1x1000,1,0,0,0", "1234.567", 1234567.0},
                         Case{"21,1,$1x0.00001,1,0,0,0", "1", 1e-5},
                         Case{"21,1,$1+$2,1,0,0,0", "0.1234567X0.0000001", 0.1234568}}) {
        ReaderHarness h;
        const GerberApertureMacro* m = Instantiate(h, c.body, c.parameters);
        ASSERT_NE(m, nullptr) << c.body;
        const Extent e = ExtentOf(m->primitives.at(0));
        EXPECT_NEAR(e.maxX - e.minX, c.width, 1e-12) << c.body;
    }
}

TEST(GerberMacro, CommentOnlyBodyMakesNoPolygons)
{
    ReaderHarness h;
    const GerberApertureMacro* m = Instantiate(h, "0 nothing here*0 still nothing", "");
    // An empty macro still defines its aperture: null would mean a refusal, while here the list of
    // polygons is merely empty.
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->primitives.empty());
}

TEST(GerberMacro, RotationTurnsAboutTheMacroOrigin)
{
    struct Case {
        const char* body;
        double cx, cy;
    };
    // The shape's offset turns with it. A circle at (1, 0) turned by 90 degrees lands at (0, 1)
    // and not back at (1, 0). Code 22 is placed by its lower left corner, so its centre (1.1, 0.1)
    // goes to (-1.1, -0.1) at 180 degrees. The line from (1, 0) to (2, 0) has its middle at 1.5.
    for (const Case c : {Case{"1,1,0.2,1,0,90", 0.0, 1.0}, Case{"21,1,0.2,0.2,1,0,90", 0.0, 1.0},
                         Case{"22,1,0.2,0.2,1,0,180", -1.1, -0.1}, Case{"5,1,4,1,0,0.2,90", 0.0, 1.0},
                         Case{"20,1,0.2,1,0,2,0,90", 0.0, 1.5}}) {
        ReaderHarness h;
        const GerberApertureMacro* m = Instantiate(h, c.body, "");
        ASSERT_NE(m, nullptr) << c.body;
        const Extent e = ExtentOf(m->primitives.at(0));
        EXPECT_NEAR((e.minX + e.maxX) / 2, c.cx, 1e-9) << c.body;
        EXPECT_NEAR((e.minY + e.maxY) / 2, c.cy, 1e-9) << c.body;
    }
}

TEST(GerberMacro, OutlineAndExposure)
{
    ReaderHarness h;
    // An outline of count 3 lists four points, since the start is repeated at the end, and then
    // the rotation. Exposure 0 makes the second outline clear, which shows as z = -1.
    const GerberApertureMacro* m = Instantiate(h, "4,1,3,0,0,1,0,1,1,0,0,0*4,0,3,0.2,0.2,0.4,0.2,0.4,0.4,0.2,0.2,0", "");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->primitives.size(), 2u);
    EXPECT_EQ(m->primitives[0].size(), 4u);
    EXPECT_EQ(m->primitives[0].back().z, 1.0);
    EXPECT_EQ(m->primitives[1].back().z, -1.0);
}

TEST(GerberMacro, MoireMakesAlternatingDiscsAndCross)
{
    ReaderHarness h;
    // Three rings make six discs, a dark one and a smaller clear one for each ring, and the cross
    // adds two bars: 3 * 2 + 2 = 8. Later polygons cover earlier ones, so their order matters.
    const GerberApertureMacro* m = Instantiate(h, "6,0,0,2,0.1,0.1,3,0.05,2.2,0", "");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->primitives.size(), 8u);
    double expectedRadius = 1.0;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(m->primitives[i][0].z, i % 2 == 0 ? 1.0 : -1.0);
        EXPECT_NEAR(ExtentOf(m->primitives[i]).maxX, expectedRadius, 1e-9);
        // Ring thickness and gap are both 0.1 here, so the radius falls by the same step from disc
        // to disc: 1.0, 0.9, 0.8 down to 0.5.
        expectedRadius -= 0.1;
    }
    EXPECT_NEAR(ExtentOf(m->primitives[6]).maxY, 1.1, 1e-9);
    EXPECT_NEAR(ExtentOf(m->primitives[7]).maxX, 1.1, 1e-9);
}

TEST(GerberMacro, MoireRingsAreBounded)
{
    ReaderHarness h;
    // Rings of 0.0000001 come out as no polygons despite the huge count, and the cross of zero
    // size adds none either.
    const GerberApertureMacro* m = Instantiate(h, "6,0,0,2,0.0000001,0.0000001,9999999,0,0,0", "");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->primitives.empty());
    ReaderHarness many;
    // A million rings are asked for, but the count stops at the limit, with two discs for each
    // ring kept.
    m = Instantiate(many, "6,0,0,2,0.001,0.001,1000000,0,0,0", "");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->primitives.size(), static_cast<size_t>(2 * kGerberMaxMoireRings));
}

TEST(GerberMacro, Thermal)
{
    ReaderHarness h;
    // The four polygons are the outer disc, the clear inner disc and two bars for the gaps. The
    // bars reach 1.025, a little past the outer radius of 1, so that they cut right through the
    // ring's edge.
    const GerberApertureMacro* m = Instantiate(h, "7,0,0,2,1,0.2,0", "");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->primitives.size(), 4u);
    EXPECT_EQ(m->primitives[0][0].z, 1.0);
    EXPECT_EQ(m->primitives[1][0].z, -1.0);
    EXPECT_NEAR(ExtentOf(m->primitives[2]).maxY, 1.025, 1e-9);
    EXPECT_NEAR(ExtentOf(m->primitives[3]).maxX, 1.025, 1e-9);

    ReaderHarness wide;
    // With a gap of 1.5 the corners where the bars cross lie about 1.06 from the centre, outside
    // the radius of 1, so nothing of the ring would remain.
    m = Instantiate(wide, "7,0,0,2,1,1.5,0", "");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->primitives.empty());
}

TEST(GerberMacro, SkippedStatements)
{
    // Unknown codes and wrong piece counts add nothing without fault; each
    // is named, with the line of the aperture, as left out.
    ReaderHarness h;
    const GerberApertureMacro* m = Instantiate(h, "3,1,2*1,1,1*2,1,1,0,0,1,1*21,1,1,1,0,0*5,1,2,0,0,1,0", "");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->primitives.empty());
    EXPECT_EQ(h.leftOut, (std::vector<std::string>{"primitive 3 of macro TEST (code not built) left out; line:3",
                                                   "primitive 1 of macro TEST (wrong number of values) left out; line:3",
                                                   "primitive 2 of macro TEST (wrong number of values) left out; line:3",
                                                   "primitive 21 of macro TEST (wrong number of values) left out; line:3",
                                                   "primitive 5 of macro TEST (fewer than 3 vertices) left out; line:3"}));
}

// The name becomes part of the test's name, so it may hold only letters and digits.
struct FaultCase {
    const char* name;
    const char* body;
    const char* parameters;
};

class GerberMacroFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(GerberMacroFault, RefusesTheDefinition)
{
    ReaderHarness h;
    EXPECT_EQ(Instantiate(h, GetParam().body, GetParam().parameters), nullptr);
    // The comment names the macro and why its definition was refused.
    ASSERT_EQ(h.comments.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(h.comments[0].rfind(";ERROR: Macro definition; line:3; macro '", 0), 0u) << h.comments[0];
    EXPECT_GT(h.comments[0].size(), std::string(";ERROR: Macro definition; line:3; macro 'M': ").size())
        << h.comments[0];
    // The macro's own comment comes first with the reason; the AD comment follows it and only
    // marks the block that failed.
    EXPECT_EQ(h.comments[1], ";ERROR: AD; line:3");
    EXPECT_TRUE(h.reader.Apertures().empty());
}

// These refuse the whole aperture, unlike the statements that are merely skipped. A circle with
// too few values is left out, for instance, but an outline that lacks its rotation is a fault.
INSTANTIATE_TEST_SUITE_P(Statements, GerberMacroFault,
    ::testing::Values(FaultCase{"EmptyStatement", "1,1,1,0,0**1,1,1,0,0", ""},
                      FaultCase{"NotAStatement", "circle", ""},
                      FaultCase{"ExponentParameter", "1,1,$1,0,0", "1.5e-3"},
                      FaultCase{"UndefinedParameter", "1,1,$3,0,0", "1"},
                      FaultCase{"DivisionByZero", "1,1,$1/0,0,0", "1"},
                      FaultCase{"BadExpression", "1,1,(2+3,0,0", ""},
                      FaultCase{"OutlineWithoutRotation", "4,1,3,0,0,1,0,1,1,0,0", ""},
                      FaultCase{"OutlineNegativeCount", "4,1,-2,0,0,0", ""},
                      FaultCase{"OutlineTooMany", "4,1,20000,0,0,0", ""},
                      FaultCase{"ExposureNotInteger", "1,0.5,1,0,0", ""},
                      FaultCase{"HugeValue", "1,1,1e7x1e7,0,0", ""},
                      FaultCase{"VariableZero", "$0=1", ""},
                      FaultCase{"VariableTooHigh", "$100000000=1", ""},
                      FaultCase{"VariableTwoEquals", "$1=1=2", ""},
                      FaultCase{"VariableBadValue", "$1=(2", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GerberMacro, SecondDefinitionOfANameIsIgnored)
{
    ReaderHarness h;
    // The second body would give a radius of 2.5; 0.5 shows that the first definition was kept.
    ASSERT_TRUE(h.Read("%MOMM*%\n%AMA*1,1,1,0,0*%\n%AMA*1,1,5,0,0*%\n%ADD10A*%\n"));
    ASSERT_EQ(h.reader.MacroDefinitions().size(), 1u);
    const auto& m = dynamic_cast<const GerberApertureMacro&>(*h.reader.Apertures().at(0));
    EXPECT_NEAR(ExtentOf(m.primitives.at(0)).maxX, 0.5, 1e-9);
}

TEST(GerberMacro, MultiLineDefinitionAsWritten)
{
    // The rounded rectangle as board exporters write it, one statement a line.
    ReaderHarness h;
    ASSERT_TRUE(h.Read("%MOMM*%\n%AMRoundRect*\n0 Rectangle with rounded corners*\n0 $1 Rounding radius*\n"
                       "4,1,4,$2,$3,$4,$5,$6,$7,$8,$9,$2,$3,0*\n1,1,$1+$1,$2,$3*\n1,1,$1+$1,$4,$5*\n"
                       "1,1,$1+$1,$6,$7*\n1,1,$1+$1,$8,$9*\n20,1,$1+$1,$2,$3,$4,$5,0*\n20,1,$1+$1,$4,$5,$6,$7,0*\n"
                       "20,1,$1+$1,$6,$7,$8,$9,0*\n20,1,$1+$1,$8,$9,$2,$3,0*%\n"
                       "%ADD10RoundRect,0.25X-0.75X-0.5X0.75X-0.5X0.75X0.5X-0.75X0.5*%\n"));
    EXPECT_TRUE(h.comments.empty());
    const auto& m = dynamic_cast<const GerberApertureMacro&>(*h.reader.Apertures().at(0));
    // One outline, four corner circles and four edge lines make nine polygons; the two comment
    // statements add none. The corners lie at 0.75 and the radius is 0.25, so the pad ends at 1.0.
    ASSERT_EQ(m.primitives.size(), 9u);
    // Only x is merged; the y values keep their starting values and must not be read.
    Extent all;
    for (const GerberPointList& p : m.primitives) {
        const Extent e = ExtentOf(p);
        all.minX = std::min(all.minX, e.minX);
        all.maxX = std::max(all.maxX, e.maxX);
    }
    EXPECT_NEAR(all.minX, -1.0, 1e-9);
    EXPECT_NEAR(all.maxX, 1.0, 1e-9);
}

} // namespace
