// Plotter files of real producers against hp2xx's reading of them
// (tests/data/converters/hpgl, made by make_references.sh), and the golden
// program of one of them.
#include "converters/ConverterTestSupport.h"
#include "converters/PolylineDistance.h"
#include "converters/hpgl/HPGL2GCode.h"
#include "converters/threads/HeadlessImport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

juce::File Data(const char* name)
{
    return korvtest::dataDir().getChildFile("converters/hpgl").getChildFile(name);
}

std::vector<convtest::Polyline2> Hp2xxStrokes(const juce::File& file)
{
    std::vector<convtest::Polyline2> strokes;
    std::ifstream in(file.getFullPathName().toStdString());
    for (std::string line; std::getline(in, line);) {
        if (line == "stroke") {
            strokes.emplace_back();
            continue;
        }
        std::istringstream values(line);
        convtest::Point2 p;
        if (values >> p.x >> p.y && !strokes.empty())
            strokes.back().push_back(p);
    }
    return strokes;
}

TEST(HpglRealFiles, EndPointsAgreeWithHp2xx)
{
    convtest::DefaultSettings settings;
    for (const char* name : {"acad.hp", "colors.hp", "mycolors.hp", "la.hp", "wedge.hp"}) {
        HPGL2GCode plotter;
        juce::String error;
        ASSERT_TRUE(plotter.ParseHPGL(Data(name).getFullPathName(), error)) << name << ": " << error;
        std::vector<convtest::Polyline2> mine;
        for (const ImportLayer* layer : plotter.Layers())
            for (const auto& path : layer->Paths)
                mine.push_back(convtest::Sampled(*path));
        const std::vector<convtest::Polyline2> reference = Hp2xxStrokes(Data((std::string(name) + ".hp2xx.txt").c_str()));
        ASSERT_FALSE(reference.empty()) << name;
        ASSERT_FALSE(mine.empty()) << name;
        // hp2xx puts the picture's least corner on the origin.
        const convtest::Point2 least = convtest::LeastCorner(mine);
        convtest::Shift(mine, -least.x, -least.y);
        EXPECT_LT(convtest::LargestDistance(mine, reference), 0.02) << name;
        EXPECT_LT(convtest::LargestDistance(reference, mine), 0.02) << name;
    }
}

TEST(HpglRealFiles, ALabelEndsAtETX)
{
    // A Windows driver's plot on one line, instructions without separators
    // and labels ended by ETX: every one of its 149 strokes is read (hp2xx
    // also clips them to the input windows and draws the labels, which the
    // import does not).
    convtest::DefaultSettings settings;
    HPGL2GCode plotter;
    juce::String error;
    ASSERT_TRUE(plotter.ParseHPGL(Data("win_1.hp").getFullPathName(), error)) << error;
    EXPECT_EQ(149, plotter.CountPaths());
}

TEST(HpglRealFiles, GoldenProgram)
{
    const HeadlessImportResult result = RunImportHeadless(Data("colors.hp"), "hpgl", {}, 0);
    ASSERT_TRUE(result.Finished()) << result.error;
    convtest::ExpectGolden(Data("colors.gcode"), result.program);
}

} // namespace
