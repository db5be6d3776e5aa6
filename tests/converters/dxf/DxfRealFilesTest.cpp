// DXF files written by ezdxf against ezdxf's own geometry of them
// (tests/data/converters/dxf, made by make_fixtures.py), the import through
// its worker thread, and a golden program.
#include "DxfTestSupport.h"
#include "hooks/MainFormHooks.h"
#include "converters/ConverterTestSupport.h"
#include "converters/PolylineDistance.h"
#include "converters/dxf/Dxf2GCodeThread.h"
#include "converters/threads/HeadlessImport.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

juce::File Data(const std::string& name)
{
    return korvtest::dataDir().getChildFile("converters/dxf").getChildFile(name);
}

// The two kinds of reference are checked differently: paths are compared as whole lines within the
// curve tolerance, while each onPath point must lie within 1e-6 of an imported path.
struct ReferenceLayer {
    std::vector<convtest::Polyline2> paths;
    std::vector<convtest::Point2> onPath;
};

// Parses line by line: "layer NAME" selects an entry, "path" starts a new polyline in it, "onpath"
// sends the coordinates that follow to the point list, and other lines are read as "x y", with
// blank and # lines skipped. A file that cannot be opened gives an empty map, which the caller
// asserts against.
std::map<std::string, ReferenceLayer> ReadReference(const juce::File& file)
{
    std::map<std::string, ReferenceLayer> layers;
    std::ifstream in(file.getFullPathName().toStdString());
    // Stays valid while further layers are added, because std::map does not move its elements on
    // insertion. Coordinates before the first layer line are dropped.
    ReferenceLayer* layer = nullptr;
    bool onPath = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("layer ", 0) == 0) {
            layer = &layers[line.substr(6)];
        } else if (line == "path" && layer != nullptr) {
            layer->paths.emplace_back();
            onPath = false;
        } else if (line == "onpath") {
            onPath = true;
        } else if (layer != nullptr && !line.empty() && line[0] != '#') {
            std::istringstream values(line);
            convtest::Point2 p;
            values >> p.x >> p.y;
            if (onPath)
                layer->onPath.push_back(p);
            else if (!layer->paths.empty())
                layer->paths.back().push_back(p);
        }
    }
    return layers;
}

TEST(DxfRealFiles, GeometryAgreesWithEzdxf)
{
    convtest::DefaultSettings settings;
    const double tolerance = theSettings.curveTolerance + 0.01;
    for (const char* name : {"r12_polylines", "r12_crlf", "r2010_entities"}) {
        const std::string text = korvtest::readFile(Data(std::string(name) + ".dxf"));
        const auto read = dxftest::Read(text);
        ASSERT_TRUE(read.ok) << name << ": " << read.error;
        // The streamed front() is evaluated only when the expectation fails, so the list then
        // holds at least one message.
        EXPECT_TRUE(read.Messages().empty()) << name << ": " << read.Messages().front();
        const auto reference = ReadReference(Data(std::string(name) + ".ref.txt"));
        ASSERT_FALSE(reference.empty()) << name;
        std::map<std::string, std::vector<convtest::Polyline2>> mine;
        // Grouping by name creates an entry only for a layer that has a path, so empty layers do
        // not count in the size comparison below.
        for (const ImportLayer* layer : read.importer->Writer().Layers())
            for (const auto& path : layer->Paths)
                mine[layer->Name.toStdString()].push_back(convtest::Sampled(*path));
        EXPECT_EQ(reference.size(), mine.size()) << name;
        for (const auto& [layerName, expected] : reference) {
            // Looking up a missing layer inserts an empty entry, so the sizes have to be compared
            // before this loop.
            const auto& paths = mine[layerName];
            ASSERT_FALSE(paths.empty()) << name << " " << layerName;
            if (!expected.paths.empty()) {
                // Measured both ways, since one direction alone would not notice extra or missing
                // paths on the other side.
                EXPECT_LT(convtest::LargestDistance(paths, expected.paths), tolerance) << name << " " << layerName;
                EXPECT_LT(convtest::LargestDistance(expected.paths, paths), tolerance) << name << " " << layerName;
            }
            for (const convtest::Point2& p : expected.onPath)
                EXPECT_LT(convtest::DistanceToLines(p, paths), 1e-6) << name << " " << layerName;
        }
    }
}

TEST(DxfRealFiles, TheWorkerReplacesTheProgramOnlyWhenTheImportSucceeds)
{
    korvtest::TempDir dir;
    const juce::File bad = dir.file("bad.dxf");
    korvtest::writeFile(bad, "this is not a drawing\n");
    theProgram.Clear();
    theProgram.AddLineF("G01 X1");
    theProgram.BuildLineIndex();
    theSourceFilePath.Set("/kept.nc");
    const HeadlessImportResult failed = RunImportHeadless(bad, "dxf", {}, 0);
    EXPECT_EQ(6, failed.state);
    EXPECT_TRUE(failed.error.contains("not a DXF")) << failed.error;
    // The one line added above must survive the failed import, as must the source path.
    EXPECT_EQ(1, theProgram.GetLineCount());
    EXPECT_EQ("/kept.nc", theSourceFilePath.Get().toStdString());

    // Runs on the state the failed import left, so the program and path must now both be replaced.
    const HeadlessImportResult done = RunImportHeadless(Data("r12_polylines.dxf"), "dxf", {}, 0);
    ASSERT_TRUE(done.Finished()) << done.error;
    EXPECT_EQ(Data("r12_polylines.dxf").getFullPathName(), theSourceFilePath.Get());
    EXPECT_GT(theProgram.GetLineCount(), 50);
    convtest::ExpectGolden(Data("r12_polylines.gcode"), done.program);
    // The program and source path are globals, emptied here so that later tests do not start with
    // this drawing.
    theProgram.Clear();
    theProgram.BuildLineIndex();
    theSourceFilePath.Clear();
}

} // namespace
