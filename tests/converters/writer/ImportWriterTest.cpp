// The writer's rules one at a time: letters, arcs from bulges, the words a
// move writes, layer changes, the knife and the line buffer.
#include "converters/ConverterTestSupport.h"
#include "converters/writer/ImportWriter.h"

#include <gmock/gmock.h>

#include <cmath>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr double kPi = 3.141592653589793;

struct ImportWriterMoves : ::testing::Test {
    convtest::DefaultSettings settings;
    Interpreter::LineListCls program;
    ImportWriter writer;

    ImportWriterMoves() { writer.SetOutput(&program); }

    std::string Text() { return convtest::ProgramText(program); }

    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        program.BuildLineIndex();
        for (int i = 0; i < program.GetLineCount(); ++i)
            lines.emplace_back(program.GetLineView(i));
        return lines;
    }

    static AxisVector Point(double x, double y, double z = kAxisUnset)
    {
        AxisVector p;
        p.SetUnset();
        p.X = x;
        p.Y = y;
        p.Z = z;
        return p;
    }
};

TEST(ImportWriterLetters, DrawingAxesMapThroughThePlane)
{
    struct Case {
        int plane;
        const char* letters; // X Y Z I J K A B C U V W ?
    };
    const Case cases[] = {
        {0, "XYZIJKABCUVW?"},
        {1, "ZXYKIJABCUVW?"},
        {2, "YZXJKIABCUVW?"},
        {7, "XYZIJKABCUVW?"}, // any other plane counts as XY
    };
    for (const Case& c : cases) {
        convtest::DefaultSettings settings;
        Interpreter::LineListCls program;
        ImportWriter writer;
        writer.SetOutput(&program);
        writer.Plane = c.plane;
        for (const char letter : std::string("XYZIJKABCUVWQ"))
            writer.AppendAxisLetter(letter);
        writer.FlushLine();
        EXPECT_EQ(std::string(c.letters) + "\n", convtest::ProgramText(program)) << "plane " << c.plane;
    }
}

TEST(BulgeArcs, RadiusCentreAngleAndTangents)
{
    struct Case {
        double x1, y1, x2, y2, bulge;
        double radius, cx, cy, angle, startDeg, endDeg;
    };
    const double q = std::tan(kPi / 8); // a quarter turn
    const Case cases[] = {
        // half turns: centre on the chord
        {0, 0, 2, 0, 1, 1, 1, 0, kPi, 270, 90},
        {0, 0, 2, 0, -1, 1, 1, 0, -kPi, 90, 270},
        // a quarter turn to the left from (10, 0) to (0, 10) around the origin
        {10, 0, 0, 10, q, 10, 0, 0, kPi / 2, 90, 180},
        // three quarters: the radius is reported negative
        {10, 0, 0, -10, std::tan(3 * kPi / 8), -10, 0, 0, 3 * kPi / 2, 90, 0},
    };
    for (const Case& c : cases) {
        const BulgeArc arc = BulgeToArc(c.x1, c.y1, c.x2, c.y2, c.bulge);
        EXPECT_NEAR(c.radius, arc.Radius, 1e-9) << c.bulge;
        EXPECT_NEAR(c.cx, arc.CenterX, 1e-9) << c.bulge;
        EXPECT_NEAR(c.cy, arc.CenterY, 1e-9) << c.bulge;
        EXPECT_NEAR(c.angle, arc.Angle, 1e-9) << c.bulge;
        EXPECT_NEAR(c.startDeg, arc.StartDirection * 180 / kPi, 1e-7) << c.bulge;
        EXPECT_NEAR(c.endDeg, arc.EndDirection * 180 / kPi, 1e-7) << c.bulge;
    }
}

TEST_F(ImportWriterMoves, FeedIsWrittenOnlyWhenItChanges)
{
    writer.FeedSpeed = 500;
    writer.MoveLine(false, Point(1, 0));
    writer.MoveLine(false, Point(2, 0));
    writer.FeedSpeed = 600;
    writer.MoveLine(false, Point(3, 0));
    writer.MoveLine(true, Point(4, 0));
    writer.MoveLine(false, Point(5, 0));
    const std::vector<std::string> expected = {"G01 X1.0 Y0.0 F500.0", "G01 X2.0", "G01 X3.0 F600.0", "G00 X4.0",
                                               "G01 X5.0"};
    EXPECT_EQ(expected, Lines());
}

TEST_F(ImportWriterMoves, LineMovesWriteOnlyTheWordsTheirModeAndAxisGroupsAllow)
{
    AxisVector target = Point(1, 2, -5);
    target.A = 90;
    target.U = 7;
    target.W = 8;
    writer.MoveLine(false, target); // 2D, XYZ only: no Z, no A, no U
    writer.Mode = 1;
    writer.AxesABC = true;
    writer.AxesUVW = true;
    target.X = 3;
    writer.MoveLine(false, target); // 3D with every group: Z, A, U, W join
    writer.MoveLine(false, target); // nothing moves: no line
    const std::vector<std::string> expected = {"G01 X1.0 Y2.0 F1000.0", "G01 X3.0 Z-5.0 A90.0 U7.0 W8.0"};
    EXPECT_EQ(expected, Lines());
}

TEST_F(ImportWriterMoves, LayerChangeForcesXYAndTheSameToolWritesOnlyTheRetract)
{
    writer.UseToolChange = true;
    ImportLayer& first = writer.GetLayer("A");
    first.ToolNumber = 4;
    first.AddPath().AddXYZ(5, 5, 0, 0);
    ImportLayer& second = writer.GetLayer("B");
    second.ToolNumber = 4;
    second.AddPath().AddXYZ(5, 5, 0, 0);
    writer.WriteHeader();
    writer.WriteLayer("A", 0);
    const size_t afterFirst = Lines().size();
    writer.WriteLayer("B", 0);
    const std::vector<std::string> all = Lines();
    // The second layer has the same tool: no comment, no tool change; it
    // plunges again at the point it already stands over.
    const std::vector<std::string> tail(all.begin() + static_cast<long>(afterFirst), all.end());
    const std::vector<std::string> expected = {"G00 Z0.0", "G01 Z-3.0 F100.0", "G01 Z0.0 F1000.0", "G00 Z20.0"};
    EXPECT_EQ(expected, tail);
    // The first layer's traverse writes X and Y although nothing has moved.
    EXPECT_THAT(Text(), HasSubstr("G00 X5.0 Y5.0\n"));
    EXPECT_THAT(Text(), HasSubstr("T4 M06\nG43 H4\n"));
}

TEST_F(ImportWriterMoves, AnArcWhoseCentreIsItsStartIsWrittenAsALine)
{
    ImportPath& path = writer.GetLayer("L").AddPath();
    path.AddXYZ(0, 0, 0, 0.5);
    path.AddXYZ(0, 0, 0, 0.5); // a zero chord: the centre is the start point
    path.AddXYZ(10, 0, 0, 0);
    writer.WriteHeader();
    writer.WriteLayer("L", 0);
    EXPECT_THAT(Text(), Not(HasSubstr("G02")));
    EXPECT_THAT(Text(), HasSubstr("G03 X10.0 Y0.0 I5.0 J3.75"));
}

TEST_F(ImportWriterMoves, KnifeTurnsTheShortWayAndSkipsTinyTurns)
{
    writer.TangKnifeEnabled = true;
    ImportVertex from, to;
    from.X = 0;
    from.Y = 0;
    to.X = std::cos(190 * kPi / 180);
    to.Y = std::sin(190 * kPi / 180);
    writer.TangentKnifeRotate(from, to, true);
    EXPECT_DOUBLE_EQ(-170.0, writer.KnifeAngle());
    to.X = std::cos(190.005 * kPi / 180);
    to.Y = std::sin(190.005 * kPi / 180);
    writer.TangentKnifeRotate(from, to, true);
    EXPECT_DOUBLE_EQ(-170.0, writer.KnifeAngle());
    EXPECT_EQ(std::vector<std::string>{"G00 C-170.0"}, Lines());
}

TEST_F(ImportWriterMoves, ALineLongerThanAProgramLineFailsTheImportAndMultiLineTextStaysOneLine)
{
    // A line is never cut into another line; one longer than the
    // interpreter reads is not written, and the import fails with the reason.
    writer.WriteLine(juce::String::repeatedString("x", 511));
    writer.WriteLine("G01 X1\nG00 Z-50");
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(511u, lines[0].size());
    EXPECT_EQ("G01 X1 G00 Z-50", lines[1]);
    EXPECT_FALSE(writer.Failed());
    writer.WriteLine("G01 X1 (" + juce::String::repeatedString("x", 600) + ") Y2");
    EXPECT_EQ(2u, Lines().size());
    EXPECT_TRUE(writer.Failed());
    EXPECT_TRUE(writer.FailureText().contains("program line of 612 characters")) << writer.FailureText();
}

TEST_F(ImportWriterMoves, InchOutputDividesLengthsAndSpeedsButNotAnglesOrDwells)
{
    writer.SetInchOutput(true);
    writer.FeedSpeed = 254;
    writer.BottomOnDelay = 2;
    AxisVector target = Point(25.4, 50.8);
    target.C = 45;
    writer.AxesABC = true;
    writer.MoveLine(false, target);
    writer.MoveDown(nullptr);
    const std::vector<std::string> expected = {"G01 X1.0 Y2.0 C45.0 F10.0", "G00 Z0.0", "G01 Z-0.11811 F3.937008",
                                               "G04 P2.0"};
    EXPECT_EQ(expected, Lines());
}

// A layer whose paths are handed over one at a time is written line for
// line as the same paths held by the layer: traverse, plunge, lines, arcs,
// lifts, and a path without vertices left out; no paths, no layer comment.
TEST(ImportWriterLayers, PathsHandedOverOneAtATimeAreWrittenAsTheLayersOwn)
{
    convtest::DefaultSettings settings;
    auto fill = [](ImportLayer& layer) {
        layer.ToolNumber = 3;
        layer.ToolDiameter = 0.2;
        ImportPath& square = layer.AddPath();
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}, {0.0, 0.0}})
            square.AddXYZ(x, y, kAxisUnset, 0.0);
        layer.AddPath();
        ImportPath& arc = layer.AddPath();
        arc.AddXYZ(10.0, 0.0, kAxisUnset, 0.5);
        arc.AddXYZ(12.0, 0.0, kAxisUnset, 0.0);
        layer.AddPath().AddXYZ(20.0, 1.5, kAxisUnset, 0.0);
    };
    auto write = [&](bool handedOver, bool empty) {
        Interpreter::LineListCls program;
        ImportWriter writer;
        writer.SetOutput(&program);
        writer.UseToolChange = true;
        ImportLayer& layer = writer.GetLayer("Contours");
        ImportLayer paths;
        fill(handedOver ? paths : layer);
        if (handedOver) {
            layer.ToolNumber = paths.ToolNumber;
            layer.ToolDiameter = paths.ToolDiameter;
        }
        writer.WriteHeader();
        if (!handedOver) {
            writer.WriteLayer("Contours", 0);
        } else {
            writer.WriteLayerPaths(layer, empty ? 0 : paths.Paths.size(),
                                   [&](size_t i, std::vector<ImportVertex>& vertices) {
                                       EXPECT_TRUE(vertices.empty());
                                       vertices = paths.Paths[i]->Vertices;
                                   },
                                   0);
        }
        writer.WriteFooter();
        return convtest::ProgramText(program);
    };
    const std::string own = write(false, false);
    EXPECT_THAT(own, HasSubstr(";  Layer: Contours"));
    EXPECT_THAT(own, HasSubstr("G03 X12.0"));
    EXPECT_EQ(own, write(true, false));
    EXPECT_THAT(write(true, true), Not(HasSubstr("Layer: Contours")));
}

TEST(ImportWriterLayers, GetLayerCreatesOnceAndTheWalkFollowsTheHashMap)
{
    convtest::DefaultSettings settings;
    ImportWriter writer;
    juce::HashMap<juce::String, int> reference(101);
    for (int i = 0; i < 400; ++i) {
        const juce::String name = "Layer" + juce::String(i * 7919 % 1000);
        writer.GetLayer(name).ToolNumber = i;
        reference.set(name, 0);
    }
    EXPECT_EQ(&writer.GetLayer("Layer0"), writer.FindLayer("Layer0"));
    std::vector<juce::String> expected;
    for (juce::HashMap<juce::String, int>::Iterator it(reference); it.next();)
        expected.push_back(it.getKey());
    std::vector<juce::String> walked;
    writer.BeginLayerIteration();
    while (ImportLayer* layer = writer.NextLayer())
        walked.push_back(layer->Name);
    EXPECT_EQ(expected, walked);
}

TEST(ImportWriterOutput, WithoutAProgramEveryLineIsDiscarded)
{
    convtest::DefaultSettings settings;
    ImportWriter writer;
    writer.GetLayer("L").AddPath().AddXYZ(1, 1, 0, 0);
    writer.WriteHeader();
    writer.WriteLayer("L", 0);
    writer.WriteFooter();
    EXPECT_EQ(nullptr, writer.GetOutput());
    EXPECT_FALSE(writer.Failed());
}

} // namespace
