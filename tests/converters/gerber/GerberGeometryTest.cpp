// Copper geometry: object polygons, the union with clear objects, offsets,
// convex hulls and the clearing rows.
#include "GerberTestSupport.h"
#include "../ConverterTestSupport.h"

#include "converters/gerber/GerberGeometry.h"
#include "core/PathThinning.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using gerbertest::ReaderHarness;
using ClipperLib::Paths;

namespace {

struct Box {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

Box BoxOf(const Paths& paths)
{
    Box b;
    for (const auto& path : paths)
        for (const auto& p : path) {
            b.minX = std::min(b.minX, p.X / kGerberIntScale);
            b.maxX = std::max(b.maxX, p.X / kGerberIntScale);
            b.minY = std::min(b.minY, p.Y / kGerberIntScale);
            b.maxY = std::max(b.maxY, p.Y / kGerberIntScale);
        }
    return b;
}

Paths Copper(ReaderHarness& h, const std::string& text, double offset, GerberCopperSelection selection = {})
{
    EXPECT_TRUE(h.Read(text));
    Paths copper;
    EXPECT_TRUE(BuildGerberCopper(h.reader.Objects(), selection, offset, h.reader.CurveTolerance(), copper));
    return copper;
}

const char* kHeader = "%FSLAX24Y24*%\n%MOMM*%\n";

// The contour keeps the offset from the pad everywhere and no more: its
// corners are round, as the set of points at the offset from a corner is,
// so that a contour never reaches out towards a neighbour further than the
// tool's radius.
TEST(GerberGeometry, IsolationOffsetsOfARectanglePadAreRound)
{
    // A 2 x 1 pad grown by the offsets of three passes of a 0.2 tool.
    for (const double offset : {0.1, 0.18, 0.26}) {
        ReaderHarness h;
        const Paths copper = Copper(h, std::string(kHeader) + "%ADD10R,2X1*%\nD10*\nX0Y0D03*\n", offset);
        ASSERT_EQ(copper.size(), 1u);
        EXPECT_GT(copper[0].size(), 8u);
        const Box b = BoxOf(copper);
        EXPECT_NEAR(b.maxX, 1.0 + offset, 2e-6);
        EXPECT_NEAR(b.minY, -0.5 - offset, 2e-6);
        for (const auto& p : copper[0]) {
            const double dx = std::max(std::fabs(p.X / kGerberIntScale) - 1.0, 0.0);
            const double dy = std::max(std::fabs(p.Y / kGerberIntScale) - 0.5, 0.0);
            EXPECT_NEAR(std::hypot(dx, dy), offset, GerberJoinTolerance(0.05) + 2e-6);
        }
    }
}

TEST(GerberGeometry, RoundPadGrowsByTheOffset)
{
    ReaderHarness h;
    const Paths copper = Copper(h, std::string(kHeader) + "%ADD10C,1*%\nD10*\nX10000Y0D03*\n", 0.1);
    ASSERT_EQ(copper.size(), 1u);
    for (const auto& p : copper[0]) {
        const double r = std::hypot(p.X / kGerberIntScale - 1.0, p.Y / kGerberIntScale);
        EXPECT_GE(r, 0.6 - 0.05 - 1e-6);  // the chord tolerance of the pad polygon
        EXPECT_LE(r, 0.62);
    }
}

TEST(GerberGeometry, PadWithHoleGivesAnInnerRing)
{
    ReaderHarness h;
    const Paths copper = Copper(h, std::string(kHeader) + "%ADD10C,2X1*%\nD10*\nX0Y0D03*\n", 0.1);
    ASSERT_EQ(copper.size(), 2u);
    const auto& hole = ClipperLib::Orientation(copper[0]) ? copper[1] : copper[0];
    EXPECT_FALSE(ClipperLib::Orientation(hole));
    const Box b = BoxOf(Paths{hole});
    // The hole's polygon holds the whole round hole (its corners reach out
    // to r / cos(pi / N), 0.513 for the 14 corners of this hole) and is
    // shrunk by 0.1.
    EXPECT_NEAR(b.maxX, 0.4, 0.015);
    EXPECT_GE(b.maxX, 0.4 - 1e-6);

    GerberCopperSelection noHoles;
    noHoles.usePadsWithHoles = false;
    ReaderHarness solid;
    EXPECT_EQ(Copper(solid, std::string(kHeader) + "%ADD10C,2X1*%\nD10*\nX0Y0D03*\n", 0.1, noHoles).size(), 1u);
}

TEST(GerberGeometry, ClearRegionInsideDarkRegionMakesAHole)
{
    const std::string dark = "G36*\nX0Y0D02*\nX100000Y0D01*\nX100000Y100000D01*\nX0Y100000D01*\nX0Y0D01*\nG37*\n";
    const std::string clear = "%LPC*%\nG36*\nX40000Y40000D02*\nX60000Y40000D01*\nX60000Y60000D01*\nX40000Y60000D01*\n"
                              "X40000Y40000D01*\nG37*\n%LPD*%\n";
    ReaderHarness after;
    const Paths holed = Copper(after, kHeader + dark + clear, 0.0);
    ASSERT_EQ(holed.size(), 2u);
    EXPECT_NEAR(std::fabs(ClipperLib::Area(holed[0]) + ClipperLib::Area(holed[1])) / 1e12, 100.0 - 4.0, 1e-6);

    // Grown for isolation, the hole shrinks by the offset as the outline grows.
    ReaderHarness grown;
    const Paths contour = Copper(grown, kHeader + dark + clear, 0.1);
    ASSERT_EQ(contour.size(), 2u);
    const auto& hole = ClipperLib::Orientation(contour[0]) ? contour[1] : contour[0];
    const Box inner = BoxOf(Paths{hole});
    EXPECT_NEAR(inner.minX, 4.1, 2e-6);
    EXPECT_NEAR(inner.maxY, 5.9, 2e-6);
    EXPECT_NEAR(BoxOf(contour).maxX, 10.1, 2e-6);

    // Clear copper drawn before any dark copper removes nothing.
    ReaderHarness before;
    const Paths whole = Copper(before, kHeader + clear + dark, 0.0);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NEAR(std::fabs(ClipperLib::Area(whole[0])) / 1e12, 100.0, 1e-6);
}

TEST(GerberGeometry, TrackIsTheHullOfItsPenAlongEverySegment)
{
    ReaderHarness h;
    const Paths copper =
        Copper(h, std::string(kHeader) + "%ADD10R,1X0.5*%\nD10*\nX0Y0D02*\nX100000Y0D01*\nX100000Y50000D01*\n", 0.0);
    ASSERT_EQ(copper.size(), 1u);
    const Box b = BoxOf(copper);
    EXPECT_NEAR(b.minX, -0.5, 2e-6);
    EXPECT_NEAR(b.maxX, 10.5, 2e-6);
    EXPECT_NEAR(b.minY, -0.25, 2e-6);
    EXPECT_NEAR(b.maxY, 5.25, 2e-6);
    // An L of two 1 x 0.5 swept rectangles: 10.5 x 0.5 plus 1 x 5.
    EXPECT_NEAR(std::fabs(ClipperLib::Area(copper[0])) / 1e12, 11 * 0.5 + 5 * 1.0, 1e-5);
}

TEST(GerberGeometry, SelectionLeavesObjectsOut)
{
    const std::string text = std::string(kHeader) + "%ADD10C,1*%\nD10*\nX0Y0D03*\nX50000Y0D02*\nX90000Y0D01*\n"
                             "G36*\nX0Y50000D02*\nX10000Y50000D01*\nX10000Y60000D01*\nX0Y50000D01*\nG37*\n";
    struct Case {
        bool pads, tracks, polygons;
        size_t count;
    };
    for (const Case c : {Case{true, true, true, 3}, Case{false, true, true, 2}, Case{true, false, true, 2},
                         Case{true, true, false, 2}, Case{false, false, false, 0}}) {
        GerberCopperSelection s;
        s.usePads = c.pads;
        s.useTracks = c.tracks;
        s.usePolygons = c.polygons;
        ReaderHarness h;
        EXPECT_EQ(Copper(h, text, 0.0, s).size(), c.count);
    }
}

TEST(GerberGeometry, MacroPadCombinesPrimitivesInOrder)
{
    // A thermal: a ring cut by a cross of gaps gives four copper pieces.
    ReaderHarness h;
    const Paths copper = Copper(h, std::string(kHeader) + "%AMT*7,0,0,2,1,0.2,0*%\n%ADD10T*%\nD10*\nX0Y0D03*\n", 0.0);
    EXPECT_EQ(copper.size(), 4u);
}

// The copper built object after object in file order, each dark object
// united with everything so far and each clear one cut from it: what the
// file means, computed the slow way.
Paths SequentialCopper(const GerberObjectList& objects, double offset, double tolerance)
{
    Paths copper;
    for (const auto& object : objects) {
        const double o = object->clear ? -offset : offset;
        Paths polygons;
        if (object->kind == GerberObject::Flash) {
            const Vec3& at = object->points[0];
            polygons = GerberTranslate(GerberFlashShape(*object->aperture, object->clear, offset, tolerance, true),
                                       GerberToInt(at.x), GerberToInt(at.y));
        } else if (object->kind == GerberObject::Track) {
            GetTrackPolygons(*object, o, tolerance, polygons);
        } else {
            GetRegionPolygons(*object, o, tolerance, polygons);
        }
        ClipperLib::Clipper c;
        c.AddPaths(copper, ClipperLib::ptSubject, true);
        c.AddPaths(polygons, ClipperLib::ptClip, true);
        c.Execute(object->clear ? ClipperLib::ctDifference : ClipperLib::ctUnion, copper, ClipperLib::pftEvenOdd,
                  ClipperLib::pftEvenOdd);
    }
    return copper;
}

double AreaOf(const Paths& paths)
{
    double area = 0;
    for (const auto& p : paths)
        area += ClipperLib::Area(p);
    return area / 1e12;
}

size_t VertexCount(const std::vector<Paths>& pieces)
{
    size_t vertices = 0;
    for (const Paths& piece : pieces)
        for (const auto& ring : piece)
            vertices += ring.size();
    return vertices;
}

// The length of all rings' sides (mm).
double OutlineLength(const Paths& paths)
{
    double length = 0;
    for (const auto& path : paths)
        for (size_t i = 0; i < path.size(); ++i) {
            const auto& a = path[i];
            const auto& b = path[(i + 1) % path.size()];
            length += std::hypot(static_cast<double>(b.X - a.X), static_cast<double>(b.Y - a.Y));
        }
    return length / kGerberIntScale;
}

// GerberUnite of the pieces covers what one union of all of them at once
// covers (at least minArea mm2): the same area, nothing but rounding (below
// tolerance mm2) in one and not the other, and an outline as long (an
// outline left twice, once each way, would add to the length but not to
// the area).
void ExpectTheCopperOfOneUnion(const std::vector<Paths>& pieces, double minArea, double tolerance)
{
    Paths all;
    for (const Paths& piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    Paths reference;
    ClipperLib::Clipper once;
    once.AddPaths(all, ClipperLib::ptSubject, true);
    once.Execute(ClipperLib::ctUnion, reference, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    const Paths united = GerberUnite(pieces);
    const double area = AreaOf(reference);
    ASSERT_GT(area, minArea);
    EXPECT_NEAR(AreaOf(united), area, tolerance);
    ClipperLib::Clipper c;
    c.AddPaths(united, ClipperLib::ptSubject, true);
    c.AddPaths(reference, ClipperLib::ptClip, true);
    Paths differ;
    c.Execute(ClipperLib::ctXor, differ, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    EXPECT_LT(AreaOf(differ), tolerance);
    const double length = OutlineLength(reference);
    EXPECT_NEAR(OutlineLength(united), length, 1e-6 * length);
}

// The copper of a round pen whose centre runs along `line` (fine steps),
// of radius `reach`: no vertex lies further from the line than the reach,
// and the copper covers what the true pen sweeps but for the chords of its
// round sides (a quarter of the curve tolerance along the outline). Grown
// (the pen's radius and an offset), the copper holds the true sweep whole
// and no vertex lies nearer to the line than the reach or further than the
// reach and GerberGrowTolerance (none of its sides further inside than
// the union's cleaning takes them, kGerberCleanLimit).
void ExpectTheSweepOfARoundPen(const Paths& copper, const ClipperLib::Path& line, double reach, double tolerance,
                               bool grown = false)
{
    ASSERT_FALSE(copper.empty());
    // Only the steps whose box lies within the reach of a point can be
    // nearer than the reach.
    const double near = (reach + 1e-3) * kGerberIntScale;
    std::vector<Box> steps(line.size());
    for (size_t i = 1; i < line.size(); ++i) {
        steps[i].minX = std::min(line[i - 1].X, line[i].X) - near;
        steps[i].maxX = std::max(line[i - 1].X, line[i].X) + near;
        steps[i].minY = std::min(line[i - 1].Y, line[i].Y) - near;
        steps[i].maxY = std::max(line[i - 1].Y, line[i].Y) + near;
    }
    for (const auto& ring : copper)
        for (const auto& p : ring) {
            double nearest = 1e300;
            for (size_t i = 1; i < line.size(); ++i) {
                if (p.X < steps[i].minX || p.X > steps[i].maxX || p.Y < steps[i].minY || p.Y > steps[i].maxY)
                    continue;
                const double ax = static_cast<double>(line[i - 1].X), ay = static_cast<double>(line[i - 1].Y);
                const double dx = static_cast<double>(line[i].X) - ax, dy = static_cast<double>(line[i].Y) - ay;
                const double t = std::clamp(((p.X - ax) * dx + (p.Y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                nearest = std::min(nearest, std::hypot(ax + t * dx - p.X, ay + t * dy - p.Y));
            }
            const double beyond = grown ? GerberGrowTolerance(tolerance) : 0.0;
            EXPECT_LE(nearest / kGerberIntScale, reach + beyond + 2e-6) << p.X << " " << p.Y;
            if (grown) {
                EXPECT_GE(nearest / kGerberIntScale, reach - 2e-6) << p.X << " " << p.Y;
            }
        }
    // The true sweep, united from the sweeps of short pieces of the line
    // (one offset of a line that winds tighter than the pen crosses itself
    // without end).
    Paths pieces;
    for (size_t first = 0; first + 1 < line.size(); first += 100) {
        ClipperLib::ClipperOffset pen(2.0, 1e-4 * kGerberIntScale);
        pen.AddPath(ClipperLib::Path(line.begin() + first, line.begin() + std::min(line.size(), first + 101)),
                    ClipperLib::jtRound, ClipperLib::etOpenRound);
        Paths piece;
        pen.Execute(piece, reach * kGerberIntScale);
        pieces.insert(pieces.end(), piece.begin(), piece.end());
    }
    Paths sweep;
    ClipperLib::Clipper all;
    all.AddPaths(pieces, ClipperLib::ptSubject, true);
    all.Execute(ClipperLib::ctUnion, sweep, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    ClipperLib::Clipper c;
    c.AddPaths(copper, ClipperLib::ptSubject, true);
    c.AddPaths(sweep, ClipperLib::ptClip, true);
    Paths missing;
    c.Execute(grown ? ClipperLib::ctIntersection : ClipperLib::ctXor, missing, ClipperLib::pftNonZero,
              ClipperLib::pftNonZero);
    if (!grown) {
        EXPECT_LT(AreaOf(missing), 0.25 * tolerance * OutlineLength(sweep));
        return;
    }
    // Grown: the true sweep (its reference chords a tenth of a micrometre
    // inside it) lies within the copper, but for the vertices that the
    // union's cleaning drops (at most kGerberCleanLimit inside).
    EXPECT_NEAR(AreaOf(missing), AreaOf(sweep), kGerberCleanLimit * OutlineLength(sweep));
}

// A round pen along a straight segment and two arcs, one far wider than
// the pen and one so tight that the grown pen reaches over its centre, at
// no offset and grown: the copper reaches nowhere further from the centre
// line than the pen's radius and the offset, and covers what the true pen
// sweeps but for the chords of its round sides; grown, it holds the sweep
// and lies within a micrometre of it.
TEST(GerberGeometry, ARoundPenAlongArcsKeepsWithinItsSweep)
{
    const double tolerance = 0.01;
    const double radius = 0.2;
    const std::string text = std::string(kHeader) + "%ADD10C,0.4*%\nD10*\nG75*\nX0Y0D02*\nX50000Y0D01*\n"
                             "G03X100000Y0I25000J0D01*\nG02X105000Y0I2500J0D01*\n";
    // The centre line in fine steps.
    ClipperLib::Path line;
    auto along = [&line](double x, double y) { line.emplace_back(GerberToInt(x), GerberToInt(y)); };
    for (int k = 0; k <= 5000; ++k)
        along(k * 0.001, 0.0);
    for (int k = 1; k <= 4000; ++k)
        along(7.5 - 2.5 * std::cos(M_PI * k / 4000), -2.5 * std::sin(M_PI * k / 4000));
    for (int k = 1; k <= 500; ++k)
        along(10.25 - 0.25 * std::cos(M_PI * k / 500), 0.25 * std::sin(M_PI * k / 500));
    for (const double offset : {0.0, 0.1}) {
        SCOPED_TRACE(offset);
        ReaderHarness h(tolerance);
        ExpectTheSweepOfARoundPen(Copper(h, text, offset), line, radius + offset, tolerance, offset > 0.0);
    }
}

// A track that winds as board traces do, straight runs joined by half
// turns of 1 mm radius both ways round, a tight bend and a full circle:
// its many parts (runs, arc sectors and their caps) go into the copper's
// union as they are, and the copper is still what the round pen sweeps.
// With 40 turns the parts hold more vertices than a track whose parts lie
// over one another may give loose; following the track, they meet only
// their neighbours and are given loose all the same.
TEST(GerberGeometry, AWindingRoundTrackOfManyArcsKeepsWithinItsSweep)
{
    const double tolerance = 0.01;
    for (const int turns : {6, 40}) {
        SCOPED_TRACE(turns);
        std::string text = std::string(kHeader) + "%ADD10C,0.4*%\nD10*\nG75*\nX0Y0D02*\n";
        ClipperLib::Path line;
        auto along = [&line](double x, double y) { line.emplace_back(GerberToInt(x), GerberToInt(y)); };
        auto straight = [&](double x0, double y0, double x1, double y1) {
            for (int k = 1; k <= 100; ++k)
                along(x0 + (x1 - x0) * k / 100, y0 + (y1 - y0) * k / 100);
        };
        auto arc = [&](double cx, double cy, double r, double from, double sweep) {
            for (int k = 1; k <= 2000; ++k)
                along(cx + r * std::cos(from + sweep * k / 2000), cy + r * std::sin(from + sweep * k / 2000));
        };
        along(0, 0);
        double y = 0;
        for (int turn = 0; turn < turns; ++turn) {
            // Out along y, half a turn up, back: 5 mm runs, 1 mm turns.
            const bool out = turn % 2 == 0;
            const double x0 = out ? 0.0 : 5.0, x1 = out ? 5.0 : 0.0;
            text += "G01*\nX" + std::to_string(static_cast<int>(x1 * 10000)) + "Y" + std::to_string(static_cast<int>(y * 10000)) + "D01*\n";
            straight(x0, y, x1, y);
            text += std::string(out ? "G03" : "G02") + "X" + std::to_string(static_cast<int>(x1 * 10000)) + "Y" +
                    std::to_string(static_cast<int>((y + 2) * 10000)) + "I0J10000D01*\n";
            arc(x1, y + 1, 1.0, -M_PI / 2, out ? M_PI : -M_PI);
            y += 2;
        }
        // A bend tighter than the pen, then a whole circle.
        const std::string endY = std::to_string(static_cast<int>(y * 10000));
        text += "G03X3000Y" + endY + "I1500J0D01*\nG02X3000Y" + endY + "I5000J0D01*\n";
        arc(0.15, y, 0.15, M_PI, M_PI);
        arc(0.8, y, 0.5, M_PI, -2 * M_PI);
        for (const double offset : {0.0, 0.1}) {
            SCOPED_TRACE(offset);
            ReaderHarness h(tolerance);
            ExpectTheSweepOfARoundPen(Copper(h, text, offset), line, 0.2 + offset, tolerance, offset > 0.0);
        }
    }
}

// Pads, a macro pad, tracks and a region with clear objects between them:
// the united copper covers the same area as the object-by-object union, and
// the difference of the two is empty but for slivers along the edges.
TEST(GerberGeometry, UnionByAreaMatchesObjectByObject)
{
    std::string text = std::string(kHeader) + "%AMT*7,0,0,2,1,0.2,0*%\n%ADD10C,1*%\n%ADD11R,0.8X0.8*%\n"
                       "%ADD12T*%\n%ADD13C,0.3X0.2*%\n%ADD14C,0.25*%\n";
    text += "G36*\nX0Y-20000D02*\nX300000Y-20000D01*\nX300000Y-60000D01*\nX0Y-60000D01*\nX0Y-20000D01*\nG37*\n";
    for (int i = 0; i < 60; ++i) {
        text += (i % 3 == 0 ? "D10*\n" : i % 3 == 1 ? "D11*\n" : "D12*\n");
        text += "X" + std::to_string(i * 7000) + "Y" + std::to_string((i % 5) * 6000) + "D03*\n";
        if (i % 10 == 9)
            text += "%LPC*%\nX" + std::to_string(i * 7000) + "Y0D03*\nX" + std::to_string(i * 5000) +
                    "Y-40000D03*\n%LPD*%\n";
        if (i % 7 == 3)
            text += "D13*\nX" + std::to_string(i * 5000) + "Y-30000D03*\n";
    }
    text += "D14*\nG75*\nX0Y0D02*\nX400000Y30000D01*\nG03X420000Y50000I0J20000D01*\nG01*\nX0Y-70000D01*\n";
    text += "%LPC*%\nG36*\nX100000Y-30000D02*\nX200000Y-30000D01*\nX200000Y-50000D01*\nX100000Y-30000D01*\nG37*\n%LPD*%\n";
    text += "D10*\nX150000Y-35000D03*\n";
    ReaderHarness h;
    ASSERT_TRUE(h.Read(text));
    for (const double offset : {0.0, 0.1}) {
        Paths copper;
        ASSERT_TRUE(BuildGerberCopper(h.reader.Objects(), {}, offset, 0.01, copper));
        // Thinned by the chord tolerance as the copper is (grown copper
        // is not thinned).
        Paths reference = SequentialCopper(h.reader.Objects(), offset, 0.01);
        if (offset == 0.0)
            ThinPaths(reference, 0.01 * kGerberIntScale);
        const double area = AreaOf(reference);
        ASSERT_GT(area, 100.0);
        EXPECT_NEAR(AreaOf(copper), area, 1e-4 * area) << offset;
        for (const auto type : {ClipperLib::ctDifference, ClipperLib::ctXor}) {
            ClipperLib::Clipper c;
            c.AddPaths(copper, ClipperLib::ptSubject, true);
            c.AddPaths(reference, ClipperLib::ptClip, true);
            Paths differ;
            c.Execute(type, differ, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            EXPECT_LT(AreaOf(differ), 1e-4 * area) << offset;
        }
    }
}

// Pieces that meet in every way the union has to find, scattered so that
// many lie close: convex pads, bent strips and zigzag tracks (not convex,
// their hulls holding much that they do not touch), frames with their
// openings, and pads inside a strip's bend, inside a frame's copper and
// inside its opening. The union, which unites apart the groups whose
// boxes meet no other's and a large group in strips, covers exactly what one
// union of all pieces at once covers, but for the rounding of crossings to
// whole units (a piece left out or counted twice is 0.005 mm2 or more).
TEST(GerberGeometry, UnitingApartWhatSharesNoPointGivesTheUnionOfAll)
{
    using ClipperLib::IntPoint;
    using ClipperLib::Path;
    uint32_t state = 53;
    auto next = [&state](int range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<ClipperLib::cInt>((state >> 8) % static_cast<uint32_t>(range));
    };
    auto rectangle = [](ClipperLib::cInt x0, ClipperLib::cInt y0, ClipperLib::cInt x1, ClipperLib::cInt y1) {
        return Path{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    };
    std::vector<Paths> pieces;
    for (int i = 0; i < 1200; ++i) {
        const ClipperLib::cInt x = next(50) * 500000, y = next(50) * 500000;
        const ClipperLib::cInt w = 200000 + next(6) * 150000, t = 150000 + next(3) * 100000;
        switch (i % 6) {
        case 0: {
            // A round pad of 48 sides.
            Path pad;
            for (int k = 0; k < 48; ++k)
                pad.push_back({x + static_cast<ClipperLib::cInt>(w / 2 * std::cos(k * M_PI / 24)),
                               y + static_cast<ClipperLib::cInt>(w / 2 * std::sin(k * M_PI / 24))});
            pieces.push_back({pad});
            break;
        }
        case 1: {
            // A track zigzagging up and to the right or the left, 4 to 7
            // steps.
            Path line{{x, y}};
            const ClipperLib::cInt right = i % 12 == 1 ? 1 : -1;
            for (ClipperLib::cInt k = 1, steps = 4 + next(4); k <= steps; ++k)
                line.push_back({x + right * k * 3 * w / 2, y + (k % 2) * 2 * w + k * w / 3});
            ClipperLib::ClipperOffset pen(2.0, static_cast<double>(t) / 50);
            pen.AddPath(line, ClipperLib::jtRound, ClipperLib::etOpenRound);
            Paths track;
            pen.Execute(track, static_cast<double>(t) / 2);
            pieces.push_back(track);
            break;
        }
        case 2: {
            // An L of arms 4 w long, bent at (x, y), with a pad in its bend
            // every second time.
            const ClipperLib::cInt l = 4 * w;
            pieces.push_back({Path{{x, y}, {x + l, y}, {x + l, y + t}, {x + t, y + t}, {x + t, y + l}, {x, y + l}}});
            if (i % 10 == 2)
                pieces.push_back({rectangle(x + 2 * t, y + 2 * t, x + 3 * t, y + 3 * t)});
            break;
        }
        default: {
            // A frame 6 w wide with a pad inside its opening or on its copper.
            const ClipperLib::cInt f = 6 * w;
            Path hole = rectangle(x + t, y + t, x + f - t, y + f - t);
            std::reverse(hole.begin(), hole.end());
            pieces.push_back({rectangle(x, y, x + f, y + f), hole});
            const ClipperLib::cInt at = i % 2 == 0 ? 2 * t : t / 4;
            pieces.push_back({rectangle(x + at, y + at, x + at + t / 2, y + at + t / 2)});
            break;
        }
        }
    }
    // Enough outline for the union to be made in strips.
    ASSERT_GT(VertexCount(pieces), 25000u);
    ExpectTheCopperOfOneUnion(pieces, 100.0, 1e-4);
}

// A long outline (a comb of 160 teeth with stepped tops, one ring of
// 26 000 vertices, so that the union is made in strips) with pads all
// along it: overlapping a tooth, sharing a tooth's
// side, touching a tooth's corner with one corner, inside a tooth, and in
// the gaps between teeth without touching them (their boxes meeting the
// comb's parts). The union covers exactly what one union of all pieces at
// once covers: a pad taken apart wrongly would be counted twice or cut a
// tooth short.
TEST(GerberGeometry, PadsAlongALongOutlineMeetItWhereTheyTouchIt)
{
    using ClipperLib::cInt;
    using ClipperLib::Path;
    auto rectangle = [](cInt x0, cInt y0, cInt x1, cInt y1) { return Path{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; };
    // Each tooth's top rises in 80 steps to its right corner, 80 000 units
    // above its left one.
    constexpr cInt kPitch = 400000, kTooth = 200000, kLength = 1000000, kStep = 2500, kRise = 1000;
    constexpr cInt kTop = kLength + kTooth / kStep * kRise;
    constexpr int kTeeth = 160;
    Path comb{{0, 0}};
    for (int i = 0; i < kTeeth; ++i) {
        const cInt x = i * kPitch;
        comb.push_back({x, kLength});
        for (cInt j = 1; j <= kTooth / kStep; ++j) {
            comb.push_back({x + j * kStep, kLength + (j - 1) * kRise});
            comb.push_back({x + j * kStep, kLength + j * kRise});
        }
        comb.push_back({x + kTooth, 0});
        comb.push_back({x + kPitch, 0});
    }
    comb.back() = {comb.back().X, -kTooth};
    comb.push_back({0, -kTooth});
    ASSERT_GT(comb.size(), 25000u);
    // Counter-clockwise, as the union takes its pieces.
    std::reverse(comb.begin(), comb.end());
    std::vector<Paths> pieces{{comb}};
    for (int i = 0; i < kTeeth; ++i) {
        const cInt x = i * kPitch;
        switch (i % 5) {
        case 0: pieces.push_back({rectangle(x + 100000, kLength - 50000, x + 300000, kLength + 100000)}); break;
        case 1: pieces.push_back({rectangle(x + kTooth, 500000, x + 300000, 600000)}); break;
        case 2: pieces.push_back({Path{{x + kTooth, kTop}, {x + 300000, kTop + 100000}, {x + kTooth, kTop + 200000},
                                       {x + 100000, kTop + 100000}}}); break;
        case 3: pieces.push_back({rectangle(x + 50000, 300000, x + 150000, 400000)}); break;
        default: pieces.push_back({rectangle(x + 250000, 300000, x + 350000, 400000)}); break;
        }
    }
    // Whole units everywhere: the two agree but for the rounding of the
    // sums (a pad counted twice is 0.01 mm2).
    ExpectTheCopperOfOneUnion(pieces, 30.0, 1e-6);
}

// A union large enough to be made in strips side by side: a pour over the
// whole width with rows of holes, pads in the holes, across their edges and
// on the pour, tracks from the pads out over the pour's edge, and upright
// bars. All on a grid of 0.1 mm, so that the lines where the strips meet
// (at the centres of pieces) run along the bars' sides, through the pads'
// corners and the holes' sides. The union covers exactly what one union of
// all pieces at once covers, its outline as long: copper on both sides of a
// line where two strips meet is joined, and nothing of the line is left.
TEST(GerberGeometry, AUnionInStripsJoinsThemWhereverCopperCrosses)
{
    using ClipperLib::cInt;
    using ClipperLib::Path;
    constexpr cInt kGrid = 100000;
    auto rectangle = [](cInt x0, cInt y0, cInt x1, cInt y1) { return Path{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; };
    auto round = [](cInt x, cInt y, cInt r, int sides) {
        Path pad;
        for (int k = 0; k < sides; ++k)
            pad.push_back({x + static_cast<cInt>(std::llround(r * std::cos(2 * M_PI * k / sides))),
                           y + static_cast<cInt>(std::llround(r * std::sin(2 * M_PI * k / sides)))});
        return pad;
    };
    constexpr int kColumns = 120, kRows = 20;
    constexpr cInt kPitch = 10 * kGrid;
    Paths pour{rectangle(0, 0, kColumns * kPitch, kRows * kPitch)};
    std::vector<Paths> pieces;
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            const cInt x = column * kPitch + kPitch / 2, y = row * kPitch + kPitch / 2;
            const int kind = (column * 7 + row * 3) % 5;
            // The pour's hole, square or round, clockwise.
            Path hole = kind == 4 ? round(x, y, 3 * kGrid, 48) : rectangle(x - 3 * kGrid, y - 3 * kGrid, x + 3 * kGrid, y + 3 * kGrid);
            if (ClipperLib::Orientation(hole))
                std::reverse(hole.begin(), hole.end());
            pour.push_back(hole);
            switch (kind) {
            case 0: pieces.push_back({round(x, y, 2 * kGrid, 64)}); break;             // inside the hole
            case 1: pieces.push_back({rectangle(x - kGrid, y - kGrid, x + 4 * kGrid, y + kGrid)}); break; // over its side
            case 2: pieces.push_back({rectangle(x - 3 * kGrid, y - kGrid, x - 2 * kGrid, y + kGrid)}); break; // on its side
            case 3: pieces.push_back({rectangle(x + 3 * kGrid, y + 3 * kGrid, x + 4 * kGrid, y + 4 * kGrid)}); break; // at its corner
            default: break;
            }
            if (row == 0 || row == kRows - 1) {
                // A track from the hole's middle out over the pour's edge.
                ClipperLib::ClipperOffset pen(2.0, kGrid / 50.0);
                pen.AddPath(Path{{x, y}, {x + kGrid, row == 0 ? -2 * kGrid : y + 6 * kGrid}, {x + 3 * kGrid, row == 0 ? -4 * kGrid : y + 9 * kGrid}},
                            ClipperLib::jtRound, ClipperLib::etOpenRound);
                Paths track;
                pen.Execute(track, kGrid / 2.0);
                pieces.push_back(track);
            }
        }
        // An upright bar over the pour's rows on every fifth column line.
        if (column % 5 == 0)
            pieces.push_back({rectangle(column * kPitch - kGrid, -3 * kGrid, column * kPitch + kGrid, kRows * kPitch / 2)});
    }
    pieces.push_back(pour);
    // Enough for several strips.
    ASSERT_GT(VertexCount(pieces), 60000u);
    ExpectTheCopperOfOneUnion(pieces, 1000.0, 1e-6);
}

// Tracks of one aperture, round, rectangular and polygonal, straight and
// along arcs, far apart: the copper of the board holds each track's copper
// as the track alone gives it, whatever the tracks drawn with that pen
// before it.
TEST(GerberGeometry, TracksSharingAPenGiveEachTheCopperOfTheTrackAlone)
{
    const std::string apertures = std::string(kHeader) + "%ADD10C,0.5*%\n%ADD11R,0.4X0.3*%\n%ADD12P,0.6X6*%\nG75*\n";
    std::string text = apertures;
    std::vector<std::string> tracks;
    for (int k = 0; k < 3; ++k) {
        for (int copy = 0; copy < 2; ++copy) {
            const int x = (k * 2 + copy) * 100000;
            const int r = 20000 + copy * 5000;
            tracks.push_back("D1" + std::to_string(k) + "*\nX" + std::to_string(x) + "Y0D02*\nX" +
                             std::to_string(x + 20000) + "Y0D01*\nG03X" + std::to_string(x + 20000 + r) + "Y" +
                             std::to_string(r) + "I0J" + std::to_string(r) + "D01*\nG01*\nX" +
                             std::to_string(x + 20000 + r) + "Y60000D01*\n");
            text += tracks.back();
        }
    }
    for (const double offset : {0.0, 0.1}) {
        ReaderHarness h(0.01);
        Paths copper = Copper(h, text, offset);
        Paths alone;
        for (const std::string& track : tracks) {
            ReaderHarness one(0.01);
            ASSERT_TRUE(one.Read(apertures + track));
            ASSERT_EQ(one.reader.Objects().size(), 1u);
            Paths polygons;
            GetTrackPolygons(*one.reader.Objects()[0], offset, 0.01, polygons);
            ThinPaths(polygons, 0.01 * kGerberIntScale);
            alone.insert(alone.end(), polygons.begin(), polygons.end());
        }
        ASSERT_EQ(copper.size(), alone.size()) << offset;
        auto ringLess = [](const ClipperLib::Path& a, const ClipperLib::Path& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
                return p.X < q.X || (p.X == q.X && p.Y < q.Y);
            });
        };
        std::sort(copper.begin(), copper.end(), ringLess);
        std::sort(alone.begin(), alone.end(), ringLess);
        EXPECT_TRUE(copper == alone) << offset;
    }
}

// Going back and forth over segments already drawn (a file that retraces
// its tracks) covers the same copper as drawing them once.
TEST(GerberGeometry, ARetracedTrackGivesTheCopperOfTheTrackDrawnOnce)
{
    const std::string pen = std::string(kHeader) + "%ADD10C,0.4*%\nD10*\nG75*\n";
    const std::string circle = "G03X50000Y0I10000J0D01*\nG01*\n";
    const std::string once = "X0Y0D02*\nX50000Y0D01*\n" + circle + "X0Y30000D01*\n";
    // Back along the last line, round the circle and along the line again.
    const std::string retraced = once + "X50000Y0D01*\n" + circle + "X0Y30000D01*\n";
    for (const double offset : {0.0, 0.2}) {
        ReaderHarness single;
        ReaderHarness again;
        const Paths expected = Copper(single, pen + once, offset);
        const Paths copper = Copper(again, pen + retraced, offset);
        ASSERT_FALSE(expected.empty());
        EXPECT_NEAR(AreaOf(copper), AreaOf(expected), 1e-9 * AreaOf(expected)) << offset;
        ClipperLib::Clipper c;
        c.AddPaths(copper, ClipperLib::ptSubject, true);
        c.AddPaths(expected, ClipperLib::ptClip, true);
        Paths differ;
        c.Execute(ClipperLib::ctXor, differ, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        EXPECT_LT(AreaOf(differ), 1e-9) << offset;
    }
}

// The work of the tracks is their segments times their pens' vertices;
// copper needing more than the limit is refused at once.
TEST(GerberGeometry, TrackWorkCountsSegmentsTimesPenVerticesAndBoundsTheCopper)
{
    ReaderHarness h;
    const double tolerance = h.reader.CurveTolerance();
    // Two segments (the first drawn again backwards), a flash, and one
    // segment under another pen.
    ASSERT_TRUE(h.Read(std::string(kHeader) + "%ADD10C,1*%\n%ADD11C,0.2*%\nD10*\nX0Y0D02*\nX10000Y0D01*\n"
                                              "X10000Y10000D01*\nX10000Y0D01*\nX0Y0D01*\nX0Y0D03*\nD11*\n"
                                              "X20000Y0D01*\n"));
    // A round pen counts the vertices of the pen that sweeps grown copper
    // where that has more.
    auto pen = [tolerance](double r) {
        return std::max(GerberCircleVertexCount(r, tolerance), GerberCoverVertexCount(r, GerberGrowTolerance(tolerance)));
    };
    const double expected = 2.0 * pen(0.5) + 1.0 * pen(0.1);
    EXPECT_EQ(GerberTrackWork(h.reader.Objects(), {}, tolerance), expected);
    GerberCopperSelection noTracks;
    noTracks.useTracks = false;
    EXPECT_EQ(GerberTrackWork(h.reader.Objects(), noTracks, tolerance), 0.0);

    // A 50 mm pen of 1024 vertices round 70 circles of 1024 points each.
    ReaderHarness fine(0.0001);
    std::string text = std::string(kHeader) + "%ADD10C,50*%\nD10*\nG75*\nX100000Y0D02*\n";
    for (int i = 0; i < 70; ++i)
        text += "G03X100000Y0I-" + std::to_string(100000 - 100 * i) + "J0D01*\n";
    ASSERT_TRUE(fine.Read(text));
    EXPECT_GT(GerberTrackWork(fine.reader.Objects(), {}, 0.0001), kGerberMaxTrackWork);
    Paths copper{{ClipperLib::IntPoint(0, 0)}};
    EXPECT_FALSE(BuildGerberCopper(fine.reader.Objects(), {}, 0.1, 0.0001, copper));
    EXPECT_TRUE(copper.empty());
    EXPECT_TRUE(BuildGerberCopper(fine.reader.Objects(), noTracks, 0.1, 0.0001, copper));

    // The same circle drawn 70 times is the work of drawing it once.
    const std::string start = std::string(kHeader) + "%ADD10C,50*%\nD10*\nG75*\nX100000Y0D02*\n";
    const std::string circle = "G03X100000Y0I-100000J0D01*\n";
    std::string again = start;
    for (int i = 0; i < 70; ++i)
        again += circle;
    ReaderHarness one(0.0001);
    ReaderHarness many(0.0001);
    ASSERT_TRUE(one.Read(start + circle));
    ASSERT_TRUE(many.Read(again));
    EXPECT_EQ(GerberTrackWork(many.reader.Objects(), {}, 0.0001), GerberTrackWork(one.reader.Objects(), {}, 0.0001));
}

TEST(GerberGeometry, ConvexHulls)
{
    using ClipperLib::IntPoint;
    ClipperLib::Path sorted{IntPoint(0, 0), IntPoint(0, 10), IntPoint(2, 5), IntPoint(5, -1), IntPoint(5, 3),
                            IntPoint(10, 0), IntPoint(10, 10)};
    ClipperLib::Path melkman, chain;
    ASSERT_TRUE(ConvexHullMelkman(sorted, melkman));
    ASSERT_TRUE(ConvexHullMonotoneChain(sorted, chain));
    EXPECT_EQ(melkman.size(), 5u);
    EXPECT_EQ(chain.size(), 5u);
    EXPECT_DOUBLE_EQ(ClipperLib::Area(melkman), ClipperLib::Area(chain));
    EXPECT_GT(ClipperLib::Area(melkman), 0.0);

    ClipperLib::Path two{IntPoint(0, 0), IntPoint(3, 0)};
    EXPECT_FALSE(ConvexHullMelkman(two, melkman));
    EXPECT_TRUE(ConvexHullMonotoneChain(two, chain));
    EXPECT_EQ(chain.size(), 2u);
    ClipperLib::Path line{IntPoint(0, 0), IntPoint(1, 1), IntPoint(2, 2)};
    EXPECT_FALSE(ConvexHullMelkman(line, melkman));
}

TEST(GerberGeometry, ClearingRowsKeepTheInsetFromTheOutline)
{
    const std::vector<GerberPointList> square{
        {Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{10, 10, 0}, Vec3{0, 10, 0}, Vec3{0, 0, 0}}};
    const GerberClearingResult r = GerberClearCopperRows(square, 1.0, 2.0);
    ASSERT_TRUE(r.made);
    // Rows 0.4 apart from y = -2 to 12; cuts end 0.4 from the border lines
    // and from the square's sides.
    std::vector<double> rows;
    for (const GerberPointList& path : r.paths) {
        for (size_t i = 0; i + 1 < path.size(); i += 2) {
            const Vec3& a = path[i];
            const Vec3& b = path[i + 1];
            EXPECT_DOUBLE_EQ(a.y, b.y);
            rows.push_back(a.y);
            const double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
            EXPECT_GE(left, -1.6 - 1e-9);
            EXPECT_LE(right, 11.6 + 1e-9);
            if (a.y > 0 && a.y <= 10) {
                EXPECT_TRUE(right <= -0.4 + 1e-9 || left >= 10.4 - 1e-9) << a.y;
            }
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    EXPECT_EQ(rows.size(), 36u);
    EXPECT_NEAR(rows[1] - rows[0], 0.4, 1e-9);
    EXPECT_NEAR(rows.front(), -2.0, 1e-9);

    // Narrow spans are dropped: a 0.85 wide gap less the two insets.
    const std::vector<GerberPointList> two{
        {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 0}},
        {Vec3{1.85, 0, 0}, Vec3{3, 0, 0}, Vec3{3, 1, 0}, Vec3{1.85, 1, 0}, Vec3{1.85, 0, 0}}};
    const GerberClearingResult narrow = GerberClearCopperRows(two, 1.0, 0.0);
    for (const GerberPointList& path : narrow.paths)
        for (const Vec3& p : path)
            EXPECT_FALSE(p.x > 1.0 && p.x < 1.85 && p.y > 0 && p.y < 1) << p.x << " " << p.y;
}

TEST(GerberGeometry, ClearingRowsAreBounded)
{
    const std::vector<GerberPointList> square{{Vec3{0, 0, 0}, Vec3{1000, 0, 0}, Vec3{1000, 1000, 0}, Vec3{0, 0, 0}}};
    const GerberClearingResult r = GerberClearCopperRows(square, 0.0001, 0.0);
    EXPECT_FALSE(r.made);
    EXPECT_TRUE(r.tooManyRows);
    EXPECT_TRUE(r.paths.empty());
}

TEST(GerberGeometry, ClosedPathsInMillimetres)
{
    const Paths polygons{{ClipperLib::IntPoint(0, 0), ClipperLib::IntPoint(1000000, 0), ClipperLib::IntPoint(0, 2000000)}};
    const std::vector<GerberPointList> paths = GerberPolygonsToPaths(polygons);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].size(), 4u);
    EXPECT_DOUBLE_EQ(paths[0][2].y, 2.0);
    EXPECT_DOUBLE_EQ(paths[0][3].x, 0.0);
}

} // namespace

namespace {

struct GapCase {
    std::string name;
    double gap = 0;
    bool passes = false;
    std::string text;
};

// isolation_gaps.txt (make_isolation_gaps.py, with shapely): pairs of copper
// objects at gaps just above and below 0.2 mm.
std::vector<GapCase> GapCases()
{
    std::istringstream in(korvtest::readFile(korvtest::dataDir().getChildFile("converters/gerber/isolation_gaps.txt")));
    std::vector<GapCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        GapCase c;
        int passes = 0;
        words >> c.name >> c.gap >> passes;
        c.passes = passes == 1;
        for (std::string word; words >> word;)
            c.text += word + "\n";
        cases.push_back(c);
    }
    return cases;
}

// Copper areas: outer rings (holes wind the other way).
size_t Areas(const Paths& copper)
{
    return static_cast<size_t>(std::count_if(copper.begin(), copper.end(),
                                             [](const ClipperLib::Path& p) { return ClipperLib::Orientation(p); }));
}

} // namespace

// Two copper objects grown by a 0.2 mm tool's radius stay two areas, so
// that an isolation path runs between them, wherever shapely finds them at
// least the tool's diameter apart (0.2005 mm): parallel tracks at any angle,
// bent and curved tracks, round, oval and rectangular pads end to end and
// corner to corner, a track's end before another's side. Below the
// diameter (0.1995 and 0.19 mm) the grown areas join, so that no path cuts
// the gap. At every chord tolerance: grown copper holds the true shapes
// grown and reaches at most a micrometre beyond.
TEST(GerberGeometry, AToolPassesBetweenCopperWhereverTheGapIsItsDiameter)
{
    const std::vector<GapCase> cases = GapCases();
    ASSERT_EQ(cases.size(), 68u);
    for (const double tolerance : {0.05, 0.01, 0.002}) {
        for (const GapCase& c : cases) {
            ReaderHarness h(tolerance);
            const Paths copper = Copper(h, c.text, 0.1);
            EXPECT_EQ(Areas(copper), c.passes ? 2u : 1u) << c.name << " gap " << c.gap << " tolerance " << tolerance;
        }
    }
}

// A region whose contour runs out along a line and back (a needle or slit,
// no area) fills nothing there: grown for isolation it has no spike standing
// off it. A mitred corner at a sharp vertex made one, up to ten times the
// offset long.
TEST(GerberGeometry, ANeedleOfARegionGrowsNoSpike)
{
    ReaderHarness h;
    const std::string text = std::string(kHeader) +
                             "G36*\nX0Y0D02*\nX10000Y0D01*\nX10000Y10000D01*\nX10000Y16600D01*\nX10000Y10000D01*\n"
                             "X5000Y10000D01*\nX0Y10000D01*\nX0Y0D01*\nG37*\n";
    for (const double offset : {0.0, 0.1}) {
        const Paths copper = Copper(h, text, offset);
        ASSERT_EQ(Areas(copper), 1u);
        const Box b = BoxOf(copper);
        EXPECT_NEAR(b.maxY, 1.0 + offset, 1e-5) << offset;
        EXPECT_NEAR(b.maxX, 1.0 + offset, 1e-5) << offset;
        h.reader.Reset();
    }
}

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;

// The area in one of the polygon sets and not the other (mm2).
double XorArea(const Paths& a, const Paths& b)
{
    ClipperLib::Clipper c;
    c.AddPaths(a, ClipperLib::ptSubject, true);
    c.AddPaths(b, ClipperLib::ptClip, true);
    Paths differ;
    c.Execute(ClipperLib::ctXor, differ, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return AreaOf(differ);
}

// The hull of a pen's copies at a and b.
Path HullAt(const Path& pen, const IntPoint& a, const IntPoint& b)
{
    Path ends;
    for (const IntPoint& p : pen) {
        ends.emplace_back(p.X + a.X, p.Y + a.Y);
        ends.emplace_back(p.X + b.X, p.Y + b.Y);
    }
    std::sort(ends.begin(), ends.end(), [](const IntPoint& p, const IntPoint& q) { return p.X < q.X || (p.X == q.X && p.Y < q.Y); });
    Path hull;
    EXPECT_TRUE(ConvexHullMonotoneChain(ends, hull));
    return hull;
}

// The track of the pen through the points (mm), in file units of 0.1 um.
std::string TrackThrough(const std::vector<std::pair<double, double>>& points)
{
    std::string text;
    for (size_t i = 0; i < points.size(); ++i)
        text += "X" + std::to_string(std::lround(points[i].first * 10000)) + "Y" +
                std::to_string(std::lround(points[i].second * 10000)) + (i == 0 ? "D02*\n" : "D01*\n");
    return text;
}

} // namespace

// Objects drawn again add nothing: 500 copies of one short track under a
// large pen, of a flash and of a region give the copper of each drawn once
// (and are left out of the union, where hundreds of outlines lying exactly
// over one another took the polygon library minutes); a dark object drawn
// again after a clear one is kept, since it gives back what the clear one
// took.
TEST(GerberGeometry, ObjectsDrawnAgainGiveTheCopperOfOneAndAfterAClearOneAreKept)
{
    const std::string head = std::string(kHeader) + "%ADD10C,2.54*%\n%ADD11C,1*%\n";
    const std::string track = "D10*\nX25Y254D02*\nX152Y0D01*\n";
    const std::string flash = "D11*\nX50000Y0D03*\n";
    const std::string region = "G36*\nX0Y50000D02*\nX30000Y50000D01*\nX30000Y80000D01*\nX0Y50000D01*\nG37*\n";
    std::string many = head;
    for (int i = 0; i < 500; ++i)
        many += track + flash + region;
    for (const double offset : {0.0, 0.1}) {
        ReaderHarness once;
        ReaderHarness again;
        const Paths expected = Copper(once, head + track + flash + region, offset);
        const Paths copper = Copper(again, many, offset);
        ASSERT_EQ(again.reader.Objects().size(), 1500u);
        EXPECT_EQ(Areas(copper), Areas(expected)) << offset;
        EXPECT_LT(XorArea(copper, expected), 1e-9) << offset;
    }
    // A clear flash over the pad, then the pad again: the pad is whole.
    ReaderHarness cut;
    const Paths whole = Copper(cut, head + flash + "%LPC*%\n" + flash + "%LPD*%\n" + flash, 0.1);
    ReaderHarness pad;
    EXPECT_LT(XorArea(whole, Copper(pad, head + flash, 0.1)), 1e-9);
    EXPECT_FALSE(whole.empty());
}

// A round pen along straight segments, the outline of each run made at
// once: bends both ways, sharp and gentle, turns back onto itself, steps
// shorter than the pen, a closed loop and a star that crosses itself. The
// copper is the union of the hulls of the (grown) pen polygon at both ends
// of every segment, but for the rounding of corners to whole units: the
// outer side of a bend runs round the pen, the inner side stops where the
// two sides meet, and the loop's and the star's holes stay open. Grown,
// the pen is the true circle: the sides lie at its radius from the
// segments, the round parts' corners at most a micrometre beyond it.
TEST(GerberGeometry, ARoundPenAlongSegmentsCoversTheHullsOfItsPenAtEveryStep)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
    };
    std::vector<Case> cases{
        {"zigzag", {{0, 0}, {4, 0.3}, {0.5, 0.9}, {4.5, 1.5}, {1, 2.6}, {5, 2.8}}},
        {"straight on", {{0, 0}, {1, 0}, {2.5, 0}, {4, 0}}},
        {"hairpin", {{0, 0}, {5, 0}, {0, 0.05}}},
        {"back along itself", {{0, 0}, {5, 0}, {2, 0}, {2, 3}}},
        {"closed square", {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}},
        {"star", {{0, 0}, {4, 3}, {8, 0}, {0, 2}, {8, 2}, {0, 0}}},
    };
    // Gentle bends of steps shorter than the pen (40 steps round a 3 mm
    // circle) and sharp ones of steps too short for the corners they cut
    // (a tight spiral).
    Case circle{"short steps round", {}};
    Case spiral{"spiral", {}};
    for (int k = 0; k <= 40; ++k)
        circle.points.emplace_back(3 * std::cos(2 * M_PI * k / 40), 3 * std::sin(2 * M_PI * k / 40));
    for (int k = 0; k <= 30; ++k)
        spiral.points.emplace_back((0.5 + 0.05 * k) * std::cos(0.9 * k), (0.5 + 0.05 * k) * std::sin(0.9 * k));
    cases.push_back(circle);
    cases.push_back(spiral);
    const double tolerance = 0.01;
    for (const double offset : {0.0, 0.1}) {
        GerberPointList circlePoints;
        AppendGerberCircle(circlePoints, 0.5 + offset, tolerance, 0.0, 0.0, 0.0);
        const Path pen = GerberToPath(circlePoints, 0.0, 0.0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " offset " + std::to_string(offset));
            Paths hulls;
            for (size_t i = 1; i < c.points.size(); ++i) {
                auto at = [](const std::pair<double, double>& p) {
                    return IntPoint(GerberToInt(std::lround(p.first * 10000) / 10000.0),
                                    GerberToInt(std::lround(p.second * 10000) / 10000.0));
                };
                hulls.push_back(HullAt(pen, at(c.points[i - 1]), at(c.points[i])));
            }
            Paths reference;
            ClipperLib::Clipper once;
            once.AddPaths(hulls, ClipperLib::ptSubject, true);
            once.Execute(ClipperLib::ctUnion, reference, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            const double length = OutlineLength(reference);

            // The track alone, and the copper of a board of just that track.
            ReaderHarness h(tolerance);
            ASSERT_TRUE(h.Read(std::string(kHeader) + "%ADD10C,1*%\nD10*\n" + TrackThrough(c.points)));
            ASSERT_EQ(h.reader.Objects().size(), 1u);
            Paths track;
            GetTrackPolygons(*h.reader.Objects()[0], offset, tolerance, track);
            Paths copper;
            ASSERT_TRUE(BuildGerberCopper(h.reader.Objects(), {}, offset, tolerance, copper));
            EXPECT_EQ(Areas(copper), Areas(reference));
            EXPECT_EQ(copper.size(), reference.size());
            if (offset > 0.0) {
                // Grown: the sides at the offset, the round parts' corners
                // within a micrometre beyond it, holding the true sweep.
                ClipperLib::Path line;
                for (const auto& p : c.points)
                    line.emplace_back(GerberToInt(std::lround(p.first * 10000) / 10000.0),
                                      GerberToInt(std::lround(p.second * 10000) / 10000.0));
                ExpectTheSweepOfARoundPen(track, line, 0.5 + offset, tolerance, true);
                ExpectTheSweepOfARoundPen(copper, line, 0.5 + offset, tolerance, true);
                continue;
            }
            EXPECT_LT(XorArea(track, reference), 1e-4 * length);
            // Thinned by the chord tolerance as the board's copper is.
            EXPECT_LT(XorArea(copper, reference), tolerance * length);
            EXPECT_NEAR(AreaOf(copper), AreaOf(reference), 0.5 * tolerance * length);
        }
    }
}

// A pen of straight sides (a rectangle, a pentagon, a turned hexagon, an
// oval's stadium) along a segment in every direction, along the axes and
// diagonals: a dark track is the hull of the pen at
// both ends, grown by the offset with round corners (never nearer than the
// offset, never further out than a micrometre beyond it; a pen that draws
// as a circle sweeps the true circle grown); a clear one is the hull shrunk
// by the offset, which is exact for a convex outline.
TEST(GerberGeometry, APenAlongASegmentSweepsTheHullOfItsEnds)
{
    const double tolerance = 0.01;
    const std::vector<std::string> apertures{"R,1X0.4", "P,1X5", "P,0.8X6X15", "O,1X0.5"};
    std::vector<std::pair<double, double>> ends;
    for (int k = 0; k < 16; ++k)
        ends.emplace_back(std::lround(3e4 * std::cos(M_PI * k / 8)) / 1e4, std::lround(3e4 * std::sin(M_PI * k / 8)) / 1e4);
    for (const std::string& aperture : apertures) {
        for (const auto& end : ends) {
            for (const bool clear : {false, true}) {
                if (clear && aperture[0] != 'R')
                    continue; // clear polygon pens are widened to hold their true circle
                for (const double offset : {0.0, 0.1}) {
                    SCOPED_TRACE(aperture + " to " + std::to_string(end.first) + "," + std::to_string(end.second) +
                                 (clear ? " clear" : " dark") + " offset " + std::to_string(offset));
                    ReaderHarness h(tolerance);
                    ASSERT_TRUE(h.Read(std::string(kHeader) + "%ADD10" + aperture + "*%\nD10*\n" +
                                       (clear ? "%LPC*%\n" : "") + TrackThrough({{0, 0}, end})));
                    const GerberObject& object = *h.reader.Objects().at(0);
                    GerberPointList outline;
                    ASSERT_TRUE(object.aperture->GetStrokeOutline(outline, tolerance));
                    Path pen = GerberToPath(outline, 0.0, 0.0);
                    Paths hull{HullAt(pen, IntPoint(0, 0), IntPoint(GerberToInt(end.first), GerberToInt(end.second)))};
                    Paths track;
                    GetTrackPolygons(object, clear ? -offset : offset, tolerance, track);
                    ASSERT_FALSE(track.empty());
                    if (clear) {
                        ClipperLib::ClipperOffset shrink(100.0);
                        shrink.AddPaths(hull, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
                        Paths shrunk;
                        shrink.Execute(shrunk, -offset * kGerberIntScale);
                        EXPECT_LT(XorArea(track, shrunk), 1e-6 * OutlineLength(shrunk));
                        continue;
                    }
                    if (aperture[0] != 'R' && offset > 0.0) {
                        // Grown, a pen that draws as a circle (polygons and
                        // ovals do) sweeps the true circle: every vertex at
                        // its radius and the offset from the segment, within
                        // a micrometre beyond.
                        ClipperLib::Path line{IntPoint(0, 0), IntPoint(GerberToInt(end.first), GerberToInt(end.second))};
                        const double penRadius = aperture == "P,0.8X6X15" ? 0.4 : 0.5;
                        ExpectTheSweepOfARoundPen(track, line, penRadius + offset, tolerance, true);
                        continue;
                    }
                    // Every vertex at the offset from the hull, within the
                    // chords of the round corners (grown: beyond the offset
                    // by at most GerberGrowTolerance).
                    const double beyond = offset > 0.0 ? GerberGrowTolerance(tolerance) : 0.0;
                    const double inside = offset > 0.0 ? 0.0 : GerberJoinTolerance(tolerance);
                    for (const IntPoint& p : track[0]) {
                        double nearest = 1e300;
                        const Path& ring = hull[0];
                        for (size_t i = 0; i < ring.size(); ++i) {
                            const IntPoint& a = ring[i];
                            const IntPoint& b = ring[(i + 1) % ring.size()];
                            const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
                            const double t = std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                            nearest = std::min(nearest, std::hypot(a.X + t * dx - p.X, a.Y + t * dy - p.Y));
                        }
                        if (ClipperLib::PointInPolygon(p, ring) == 1)
                            nearest = -nearest;
                        EXPECT_LE(nearest / kGerberIntScale, offset + beyond + 2e-6);
                        EXPECT_GE(nearest / kGerberIntScale, offset - inside - 2e-6);
                    }
                    Paths grown = hull;
                    GerberOffsetPolygons(grown, offset, tolerance);
                    EXPECT_LT(XorArea(track, grown),
                              std::max(beyond, GerberJoinTolerance(tolerance)) * OutlineLength(grown) + 1e-6);
                }
            }
        }
    }
}

// A round or oval pad grown for isolation is the polygon whose sides touch
// the pad of the grown size: no side inside the grown shape, no vertex
// further out than GerberGrowTolerance, whatever the chord tolerance, and
// a circle of no more vertices than that needs; grown as a polygon, every
// vertex got a round corner of its own.
TEST(GerberGeometry, ARoundPadGrownIsThePolygonTouchingTheGrownCircle)
{
    using ClipperLib::IntPoint;
    struct Case {
        std::string aperture;
        double halfLength; // of the oval's straight sides, along x or (negative) y
        double radius;
    };
    const std::vector<Case> cases{{"C,0.3", 0, 0.15}, {"C,1", 0, 0.5}, {"C,4", 0, 2.0},
                                  {"O,1.5X0.6", 0.45, 0.3}, {"O,0.6X1.5", -0.45, 0.3}};
    for (const double tolerance : {0.05, 0.01, 0.002}) {
        for (const double offset : {0.1, 0.26}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.aperture + " tolerance " + std::to_string(tolerance) + " offset " + std::to_string(offset));
                ReaderHarness h(tolerance);
                ASSERT_TRUE(h.Read(std::string(kHeader) + "%ADD10" + c.aperture + "*%\nD10*\nX0Y0D03*\n"));
                const Paths pad = GerberPadShape(*h.reader.Objects().at(0)->aperture, offset, tolerance);
                ASSERT_EQ(pad.size(), 1u);
                const double r = c.radius + offset;
                // The distance from the pad's core: its centre, or the
                // segment between the centres of an oval's round ends.
                auto fromCore = [&c](double x, double y) {
                    const double along = c.halfLength >= 0 ? x : y, across = c.halfLength >= 0 ? y : x;
                    const double half = std::fabs(c.halfLength);
                    return std::hypot(std::max(std::fabs(along) - half, 0.0), across);
                };
                const ClipperLib::Path& ring = pad[0];
                const double reach = GerberGrowTolerance(tolerance);
                for (size_t i = 0; i < ring.size(); ++i) {
                    const IntPoint& a = ring[i];
                    const IntPoint& b = ring[(i + 1) % ring.size()];
                    const double vertex = fromCore(a.X / kGerberIntScale, a.Y / kGerberIntScale);
                    EXPECT_LE(vertex, r + reach + 4e-6);
                    EXPECT_GE(vertex, r);
                    // The sides touch the grown shape (a circle's at their
                    // middles) and never cut into it.
                    EXPECT_GE(fromCore((a.X + b.X) / 2e6, (a.Y + b.Y) / 2e6), r);
                    if (c.halfLength == 0) {
                        EXPECT_LE(fromCore((a.X + b.X) / 2e6, (a.Y + b.Y) / 2e6), r + 4e-6);
                    }
                }
                if (c.halfLength == 0) {
                    EXPECT_EQ(ring.size(), static_cast<size_t>(GerberCoverVertexCount(r + 2e-6, reach)));
                }
            }
        }
    }
}

// Regions whose outline runs into the copper and back along the same line:
// a keyhole to a hole inside (as pours reach their holes), two of them,
// and a slit cut in from a side that takes no copper. Each fills what its
// outline encloses, the cut-ins of no width leaving nothing, and grown for
// isolation the hole shrinks and the outline grows by the offset.
TEST(GerberGeometry, ARegionCutInToItsHolesFillsWhatItEncloses)
{
    struct Case {
        const char* name;
        std::string outline;
        double area;
        size_t holes;
    };
    // A 10 mm square from (0, 0); holes 2 mm square about (3, 5) and (7, 5).
    const std::string start = "G36*\nX0Y0D02*\nX50000Y0D01*\n";
    const std::string hole1 = "X30000Y0D01*\nX30000Y40000D01*\nX20000Y40000D01*\nX20000Y60000D01*\nX40000Y60000D01*\n"
                              "X40000Y40000D01*\nX30000Y40000D01*\nX30000Y0D01*\n";
    const std::string hole2 = "X70000Y0D01*\nX70000Y40000D01*\nX60000Y40000D01*\nX60000Y60000D01*\nX80000Y60000D01*\n"
                              "X80000Y40000D01*\nX70000Y40000D01*\nX70000Y0D01*\n";
    const std::string rest = "X100000Y0D01*\nX100000Y100000D01*\nX0Y100000D01*\nX0Y0D01*\nG37*\n";
    const std::vector<Case> cases{
        {"one keyhole", "G36*\nX0Y0D02*\n" + hole1 + rest, 96.0, 1},
        {"two keyholes", "G36*\nX0Y0D02*\n" + hole1 + hole2 + rest, 92.0, 2},
        {"slit", start + "X50000Y70000D01*\nX50000Y0D01*\n" + rest, 100.0, 0},
    };
    for (const Case& c : cases) {
        for (const double offset : {0.0, 0.1}) {
            SCOPED_TRACE(std::string(c.name) + " offset " + std::to_string(offset));
            ReaderHarness h;
            const Paths copper = Copper(h, std::string(kHeader) + c.outline, offset);
            EXPECT_EQ(Areas(copper), 1u);
            EXPECT_EQ(copper.size() - Areas(copper), c.holes);
            const Box b = BoxOf(copper);
            EXPECT_NEAR(b.minX, -offset, 2e-6);
            EXPECT_NEAR(b.maxY, 10 + offset, 2e-6);
            for (const auto& ring : copper) {
                if (ClipperLib::Orientation(ring))
                    continue;
                const Box hole = BoxOf(Paths{ring});
                EXPECT_NEAR(hole.maxX - hole.minX, 2 - 2 * offset, 2e-6);
                EXPECT_NEAR(hole.maxY - hole.minY, 2 - 2 * offset, 2e-6);
            }
            if (offset == 0.0) {
                EXPECT_NEAR(AreaOf(copper), c.area, 1e-9);
            }
        }
    }
}

// Long tracks side by side and across each other over the whole board,
// with pads along them: each line across the board crosses hundreds of
// edges, so the union is made in many narrow strips, which every track
// crosses. The strips joined cover what one union of all at once covers.
TEST(GerberGeometry, AUnionOfLongTracksAcrossEachOtherJoinsItsNarrowStrips)
{
    using ClipperLib::Path;
    std::vector<Paths> pieces;
    ClipperLib::ClipperOffset pen(2.0, 50.0);
    for (int k = 0; k < 200; ++k) {
        const ClipperLib::cInt x = k * 300000;
        // Rising tracks, and falling ones over them, 30 mm long.
        const Path line = k % 2 == 0 ? Path{{x, 0}, {x + 10000000, 30000000}} : Path{{x + 10000000, 0}, {x, 30000000}};
        pen.Clear();
        pen.AddPath(line, ClipperLib::jtRound, ClipperLib::etOpenRound);
        Paths track;
        pen.Execute(track, 100000.0);
        pieces.push_back(track);
        for (int j = 0; j < 4; ++j) {
            const ClipperLib::cInt px = x + j * 2500000, py = j * 7500000 + 1000000;
            pieces.push_back({Path{{px - 200000, py - 200000}, {px + 200000, py - 200000}, {px + 200000, py + 200000},
                                   {px - 200000, py + 200000}}});
        }
    }
    ASSERT_GT(VertexCount(pieces), 20000u);
    ExpectTheCopperOfOneUnion(pieces, 100.0, 1e-6);
}

namespace {

// The copper within the box (mm).
Paths Within(const Paths& copper, const Box& box)
{
    const auto at = [](double x, double y) { return ClipperLib::IntPoint(GerberToInt(x), GerberToInt(y)); };
    const ClipperLib::Path window{at(box.minX, box.minY), at(box.maxX, box.minY), at(box.maxX, box.maxY),
                                  at(box.minX, box.maxY)};
    ClipperLib::Clipper c;
    c.AddPaths(copper, ClipperLib::ptSubject, true);
    c.AddPath(window, ClipperLib::ptClip, true);
    Paths inside;
    c.Execute(ClipperLib::ctIntersection, inside, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return inside;
}

size_t OuterRings(const Paths& copper)
{
    return static_cast<size_t>(std::count_if(copper.begin(), copper.end(), [](const ClipperLib::Path& ring) {
        return ClipperLib::Orientation(ring);
    }));
}

} // namespace

// A step and repeat block gives, at every offset, the copper of the file
// drawn object by object. Copies that lie apart from each other and from
// everything else each hold the copper of one copy alone moved to their
// place (its hole included); copies that overlap, or that later objects
// cross or cut, are united with what they meet.
TEST(GerberGeometry, StepAndRepeatCopiesGiveOneCopysCopperAtEachPlaceAndUniteWhereTheyMeet)
{
    // Two pads joined by a track with a clear pad on it, about 3.9 x 1.5 mm
    // grown by 0.1 mm.
    const std::string copy = "%ADD10C,0.5*%\n%ADD11R,1.2X0.8*%\n%ADD12C,0.3*%\n%ADD13C,2*%\nD11*\nX0Y0D03*\n"
                             "X25000Y0D03*\nD10*\nX0Y0D02*\nX25000Y5000D01*\n%LPC*%\nD12*\nX12500Y2500D03*\n%LPD*%\n";
    const std::string close = "%SRX1Y1I0J0*%\n";
    struct Case {
        const char* name;
        std::string repeat, after;
        bool apart;
        size_t outerRings; // of the whole copper, 0: not counted
    };
    const Case cases[] = {
        {"apart", "%SRX3Y2I5.0J3.0*%\n", "", true, 6},
        {"apart, with a block of its own after them",
         "%SRX3Y2I5.0J3.0*%\n", close + "%SRX2Y1I5.0J0*%\nD11*\nX0Y-50000D03*\n", true, 8},
        {"overlapping", "%SRX3Y1I2.0J0*%\n", "", false, 1},
        {"apart but crossed by a later track", "%SRX3Y2I5.0J3.0*%\n",
         close + "D10*\nX-10000Y2500D02*\nX150000Y2500D01*\n", false, 4},
        {"apart but cut by a later clear pad", "%SRX3Y2I5.0J3.0*%\n",
         close + "%LPC*%\nD13*\nX50000Y0D03*\n%LPD*%\n", false, 0},
    };
    for (const double offset : {0.0, 0.1}) {
        ReaderHarness alone;
        ASSERT_TRUE(alone.Read(std::string(kHeader) + copy));
        Paths single;
        ASSERT_TRUE(BuildGerberCopper(alone.reader.Objects(), {}, offset, 0.01, single));
        ASSERT_EQ(OuterRings(single), 1u);
        const Box cell = BoxOf(single);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", offset " + std::to_string(offset));
            ReaderHarness h;
            ASSERT_TRUE(h.Read(std::string(kHeader) + c.repeat + copy + c.after));
            ASSERT_FALSE(h.reader.Repeats().empty());
            const GerberRepeat& repeat = h.reader.Repeats()[0];
            EXPECT_EQ(repeat.first, 0u);
            EXPECT_EQ(repeat.count, 4u);
            Paths copper;
            ASSERT_TRUE(BuildGerberCopper(h.reader.Objects(), h.reader.Repeats(), {}, offset, 0.01, copper));
            Paths reference = SequentialCopper(h.reader.Objects(), offset, 0.01);
            ThinPaths(reference, 0.01 * kGerberIntScale);
            const double area = AreaOf(reference);
            ASSERT_GT(area, 1.0);
            EXPECT_NEAR(AreaOf(copper), area, 1e-4 * area);
            EXPECT_LT(XorArea(copper, reference), 1e-4 * area);
            if (c.outerRings > 0) {
                EXPECT_EQ(OuterRings(copper), c.outerRings);
            }
            if (!c.apart)
                continue;
            for (int iy = 0; iy < repeat.ny; ++iy) {
                for (int ix = 0; ix < repeat.nx; ++ix) {
                    const double dx = ix * repeat.dx, dy = iy * repeat.dy;
                    const Box place{cell.minX + dx - 0.01, cell.minY + dy - 0.01, cell.maxX + dx + 0.01,
                                    cell.maxY + dy + 0.01};
                    const Paths moved = GerberTranslate(single, GerberToInt(dx), GerberToInt(dy));
                    EXPECT_LT(XorArea(Within(copper, place), moved), 1e-6) << ix << " " << iy;
                }
            }
        }
    }
}
