// Layers of paths with bulges written by ImportWriter must give exactly the
// G-code of tests/data/converters/writer/NAME.gcode, and that G-code must run
// through the interpreter to its end along the input paths.
//
// KORV_UPDATE_GOLDEN=1 rewrites the expected files from the current output;
// read the difference line by line before committing it.
#include "converters/PathCheck.h"
#include "converters/writer/ImportWriter.h"

#include <functional>

namespace {

juce::File GoldenFile(const char* name)
{
    // The case's name is the file's name, so renaming a case means renaming its expected file.
    return korvtest::dataDir().getChildFile("converters/writer").getChildFile(juce::String(name) + ".gcode");
}

// A rectangle 30 x 20 whose right side is an arc, and a circle of two
// half-turn arcs.
void AddRectangleAndCircle(ImportLayer& layer, double z)
{
    // A vertex's bulge shapes the segment that leaves it: it is the tangent of a quarter of the
    // arc's angle, positive when counterclockwise. The 0.4 at (30, 0) turns by about 87 degrees
    // and swells 4 units outwards, to X34. Repeating the first point closes the path.
    ImportPath& rectangle = layer.AddPath();
    rectangle.AddXYZ(0, 0, z, 0);
    rectangle.AddXYZ(30, 0, z, 0.4);
    rectangle.AddXYZ(30, 20, z, 0);
    rectangle.AddXYZ(0, 20, z, 0);
    rectangle.AddXYZ(0, 0, z, 0);
    ImportPath& circle = layer.AddPath();
    // Bulge 1 is a half turn, so the two arcs make a circle of radius 10 around (60, 10). The last
    // vertex starts no segment and its 0 has no effect on the shape.
    circle.AddXYZ(50, 10, z, 1);
    circle.AddXYZ(70, 10, z, 1);
    circle.AddXYZ(50, 10, z, 0);
}

// Adds a path of one segment, an arc if bulge is not 0. The bulge goes to the first vertex, as the
// one the segment leaves from.
ImportPath& Line(ImportLayer& layer, double x1, double y1, double x2, double y2, double bulge = 0)
{
    ImportPath& path = layer.AddPath();
    path.AddXYZ(x1, y1, 0, bulge);
    path.AddXYZ(x2, y2, 0, 0);
    return path;
}

// A 3D path that climbs while it turns.
void AddRamp(ImportLayer& layer)
{
    ImportPath& ramp = layer.AddPath();
    ramp.AddXYZ(0, 0, -1, 0);
    // The only arc of the path: -0.5 turns clockwise by about 106 degrees while Z goes from -1.5
    // to -2.
    ramp.AddXYZ(10, 0, -1.5, -0.5);
    ramp.AddXYZ(20, 5, -2, 0);
    ramp.AddXYZ(20, 15, -2.5, 0);
}

struct GoldenCase {
    const char* name;
    std::vector<const char*> layers; // written in this order
    // Called by WriteCase once the output and the units are set and before the header is written,
    // so it can set options, fill layers and prepare the paths.
    std::function<void(ImportWriter&)> setUp;
    // 1 switches to inch output; the cases that leave it out keep 0.
    int units = 0;
};

std::vector<GoldenCase> Cases()
{
    return {
        {"writer_2d", {"Outline"}, [](ImportWriter& w) {
             w.SpindleSpeed = 24000;
             AddRectangleAndCircle(w.GetLayer("Outline"), 0);
         }},
        {"writer_2d_no_safe_height", {"Outline"}, [](ImportWriter& w) {
             w.SafeHeightEnabled = false;
             w.StartHeight = 1;
             AddRectangleAndCircle(w.GetLayer("Outline"), 0);
         }},
        {"writer_3d", {"Ramp"}, [](ImportWriter& w) {
             w.Mode = 1;
             w.SafeHeight = 5;
             AddRamp(w.GetLayer("Ramp"));
         }},
        {"writer_plane_zx", {"Ramp"}, [](ImportWriter& w) {
             w.Mode = 1;
             w.Plane = 1;
             w.SafeHeightEnabled = false;
             w.SafeHeight = 5;
             AddRamp(w.GetLayer("Ramp"));
             // Adds flat arcs at one depth to the ramp's layer, next to the arc that changes
             // depth.
             AddRectangleAndCircle(w.GetLayer("Ramp"), -1);
         }},
        {"writer_plane_yz", {"Ramp"}, [](ImportWriter& w) {
             w.Mode = 1;
             w.Plane = 2;
             w.SafeHeightEnabled = false;
             w.SafeHeight = 5;
             AddRamp(w.GetLayer("Ramp"));
         }},
        {"writer_uvw", {"Ramp"}, [](ImportWriter& w) {
             w.Mode = 1;
             w.AxesUVW = true;
             w.SafeHeightEnabled = false;
             w.SafeHeight = 5;
             // Arcs are cut into chords before UVW output.
             ImportPath& ramp = w.GetLayer("Ramp").AddPath();
             ramp.AddXYZ(0, 0, -1, 0);
             ramp.AddXYZ(10, 0, -1.5, 0);
             ramp.AddXYZ(20, 5, -2, 0);
             ImportPath& second = w.GetLayer("Ramp").AddPath();
             second.AddXYZ(40, 0, -1, 0);
             second.AddXYZ(50, 0, -1, 0);
             // Runs after both paths are complete, since vertices added later would miss their U,
             // V and W. The reference is needed to change the stored vertices and not copies.
             for (auto& path : w.GetLayer("Ramp").Paths)
                 for (ImportVertex& v : path->Vertices) {
                     v.U = v.X;
                     v.V = v.Y;
                     v.W = v.Z;
                 }
         }},
        {"writer_inch", {"Inch"}, [](ImportWriter& w) {
             // The input stays in millimetres. In inches these are a feed of 10, a plunge of 1, a
             // safe height of 1 and a cut height of -0.1; the tool of 3.175 is 0.125.
             w.FeedSpeed = 254;
             w.PlungeSpeed = 25.4;
             w.SafeHeight = 25.4;
             w.CutHeight = -2.54;
             ImportLayer& layer = w.GetLayer("Inch");
             layer.ToolDiameter = 3.175;
             ImportPath& line = layer.AddPath();
             line.AddXYZ(0, 0, 0, 0);
             line.AddXYZ(25.4, 0, 0, 0);
             line.AddXYZ(25.4, 25.4, 0, 0.5);
             line.AddXYZ(0, 25.4, 0, 0);
         },
         1},
        {"writer_tool_change", {"Drill", "Mill", "Mill2", "Engrave", "Any"}, [](ImportWriter& w) {
             w.UseToolChange = true;
             w.UseToolChangePause = true;
             w.UseFlood = true;
             w.SpindleSpeed = 18000;
             // Adds a layer with one straight cut of 5 units, starting at x. The starts lie 10
             // apart, so the cuts do not touch.
             auto add = [&](const char* name, int tool, double diameter, double x) {
                 ImportLayer& layer = w.GetLayer(name);
                 layer.ToolNumber = tool;
                 layer.ToolDiameter = diameter;
                 ImportPath& path = layer.AddPath();
                 path.AddXYZ(x, 0, 0, 0);
                 path.AddXYZ(x + 5, 0, 0, 0);
             };
             add("Drill", 1, 1.0, 0);
             add("Mill", 2, 3.0, 10);
             add("Mill2", 2, 3.0, 20); // same tool: only the retract
             add("Engrave", 0, 0.0, 30);
             add("Any", 0, 0.0, 40);
         }},
        {"writer_events", {"Events"}, [](ImportWriter& w) {
             w.UseSpindle = false;
             w.BottomOffSpindle = w.BottomOffFlood = true;
             // The four delays all differ (0.5, 1.5, 2 and 0.25), so a dwell in the expected file
             // can be traced back to its event.
             w.BottomOffDelay = 0.5;
             w.TopOffMist = w.TopOffPause = true;
             w.TopOffDelay = 1.5;
             w.TopOnSpindle = w.TopOnMist = true;
             w.TopOnDelay = 2;
             w.BottomOnFlood = w.BottomOnPause = true;
             w.BottomOnDelay = 0.25;
             w.SpindleSpeed = 12000;
             ImportLayer& layer = w.GetLayer("Events");
             // Two separate paths, so that the events between one cut and the next occur as well
             // as those at both ends.
             for (int k = 0; k < 2; ++k) {
                 ImportPath& path = layer.AddPath();
                 path.AddXYZ(10.0 * k, 0, 0, 0);
                 path.AddXYZ(10.0 * k, 10, 0, 0);
             }
         }},
        {"writer_knife", {"Knife"}, [](ImportWriter& w) {
             w.TangKnifeEnabled = true;
             ImportPath& path = w.GetLayer("Knife").AddPath();
             path.AddXYZ(0, 0, 0, 0);
             path.AddXYZ(10, 0, 0, 0);             // 0 degrees
             path.AddXYZ(0, -1.7632698, 0, 0);     // 190 degrees: a turn of -170
             path.AddXYZ(0, 10, 0, 0.41421356237); // 90 degrees, then a quarter arc to the left
             // The arc leaves (0, 10) at 90 degrees and arrives here at 180, so the line that
             // follows differs from it by just 0.005 degrees.
             path.AddXYZ(-10, 20, 0, 0);
             path.AddXYZ(-20, 19.99912734, 0, 0);  // 180.005 degrees: too small a turn
         }},
        {"prepare_tabs", {"Tabs"}, [](ImportWriter& w) {
             w.TabEnabled = true;
             w.TabDistance = 30;
             w.TabSize = 5;
             Line(w.GetLayer("Tabs"), 0, 0, 100, 0);
             ImportPath& arc = w.GetLayer("Tabs").AddPath();
             // Half a circle of radius 50, clockwise, about 157 long against the 100 of the
             // straight line.
             arc.AddXYZ(100, 40, 0, -1);
             arc.AddXYZ(0, 40, 0, 0);
             // A failed ASSERT leaves this lambda and not the test: WriteCase goes on and writes
             // the layers as they are.
             ASSERT_TRUE(w.PreparePaths());
         }},
        {"prepare_tabs_no_safe_height", {"Tabs"}, [](ImportWriter& w) {
             w.TabEnabled = true;
             w.SafeHeightEnabled = false;
             w.TabDistance = 30;
             w.TabSize = 5;
             Line(w.GetLayer("Tabs"), 0, 0, 100, 0);
             ASSERT_TRUE(w.PreparePaths());
         }},
        {"prepare_sorted_joined_aligned", {"Parts"}, [](ImportWriter& w) {
             w.Extents = 4;
             ImportLayer& layer = w.GetLayer("Parts");
             // Starts 0.0004 away from the end of the path below, not exactly on it.
             Line(layer, 60, 50, 80, 50);
             Line(layer, 40, 30, 60, 50.0004, 0.3); // joined to the end of the next one
             Line(layer, 20, 30, 40, 30);           // the nearest start: first
             // Its end (10, 20) holds both the lowest X and the lowest Y of the whole layer.
             Line(layer, 14, 25, 10, 20);           // ends at the corner: reversed, first of all
             ASSERT_TRUE(w.PreparePaths());
         }},
        {"prepare_uvw_chords", {"Ramp"}, [](ImportWriter& w) {
             w.Mode = 1;
             w.AxesUVW = true;
             w.SafeHeightEnabled = false;
             w.SafeHeight = 5;
             w.CurveTolerance = 0.05;
             AddRamp(w.GetLayer("Ramp"));
             // The order matters: the arcs are cut into chords first, so that the copy also
             // reaches the vertices this adds. PreparePaths then works on paths that have all six
             // axes.
             w.LinearizeArcs();
             w.CopyXYZToUVW();
             ASSERT_TRUE(w.PreparePaths());
         }},
        {"writer_drill", {"Holes"}, [](ImportWriter& w) {
             w.StartHeight = 1;
             w.CutHeight = -2;
             ImportLayer& layer = w.GetLayer("Holes");
             layer.ToolNumber = 3;
             layer.ToolDiameter = 0.8;
             ImportPath& path = layer.AddPath();
             path.AddXYZ(5, 5, 0, 0);
             path.AddXYZ(15, 5, 0, 0);
             // A path of one vertex has no segment to cut, but it is still a position to drill.
             layer.AddPath().AddXYZ(15, 25, 0, 0);
         }},
    };
}

// Runs one case from its settings to the program text. The caller owns writer and program: the
// writer keeps a pointer to the program while it writes, and the test needs the writer's layers
// afterwards to compare the moves with them.
std::string WriteCase(const GoldenCase& c, ImportWriter& writer, Interpreter::LineListCls& program)
{
    writer.SetOutput(&program);
    writer.SetInchOutput(c.units == 1);
    c.setUp(writer);
    writer.WriteHeader();
    for (const char* layer : c.layers) {
        // The choice hangs on the case's name, so renaming that case or adding another drill case
        // needs a change here.
        if (std::string(c.name) == "writer_drill")
            writer.WriteDrillLayer(layer);
        else
            writer.WriteLayer(layer, 0);
    }
    writer.WriteFooter();
    return convtest::ProgramText(program);
}

} // namespace

TEST(ImportWriterGolden, LayersGiveTheirExpectedProgramAndRunAlongTheirPaths)
{
    convtest::DefaultSettings settings;
    for (const GoldenCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // New for each case, so that options and layers do not carry over to the next one.
        ImportWriter writer;
        Interpreter::LineListCls program;
        const std::string text = WriteCase(c, writer, program);
        convtest::ExpectGolden(GoldenFile(c.name), text);
        // The knife turns and the event dwells are no path points; every
        // cutting point lies on the input within the chord tolerance.
        const convtest::InterpretedProgram run = convtest::Interpret(text);
        convtest::ExpectPathFollowsInput(writer, run, 1e-4, 1e-3, c.name);
        // No rapid move sideways below the start height (2D) or the safe
        // height (3D), whatever the safe-height option says.
        const double lowest = writer.Mode == 0 ? writer.StartHeight : writer.SafeHeight;
        // Starts at 1 because a move is judged from the point before it.
        for (size_t k = 1; k < run.points.size(); ++k) {
            // Turns machine positions back into drawing axes, so that z is the height in all three
            // planes.
            const Vec3 from = convtest::DrawingPoint(run.points[k - 1].position, writer.Plane);
            const Vec3 to = convtest::DrawingPoint(run.points[k].position, writer.Plane);
            const bool sideways = std::hypot(to.x - from.x, to.y - from.y) > 1e-9;
            // The move to point 1 is left out, as it begins at the program's starting position and
            // not at a height the writer chose.
            if (run.points[k].kind == 2 && sideways && k > 1) {
                // Lines are counted from 0 in the run and from 1 in the message.
                EXPECT_GE(to.z, lowest - 1e-9) << c.name << ": program line " << run.points[k].line + 1;
            }
        }
    }
}
