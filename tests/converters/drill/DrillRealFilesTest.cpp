// Drill files of real producers, imported as the drill dialog and its
// worker do (the format detected first), against gerbv's reading of them
// (tests/data/converters/drill, made by make_references.sh).
#include "converters/ConverterTestSupport.h"
#include "converters/threads/HeadlessImport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace {

juce::File Data(const std::string& name)
{
    return korvtest::dataDir().getChildFile("converters/drill").getChildFile(name);
}

struct Hole {
    double x, y;
};

// Every drilled point of a program: a traverse followed by a plunge.
std::vector<Hole> DrilledHoles(const std::string& program)
{
    std::vector<Hole> holes;
    const convtest::InterpretedProgram run = convtest::Interpret(program);
    EXPECT_EQ(-1, run.result) << run.errorText;
    for (size_t k = 0; k + 1 < run.points.size(); ++k) {
        const auto& a = run.points[k];
        const auto& b = run.points[k + 1];
        if (a.kind == 2 && b.kind == 3 && b.position.Z < a.position.Z)
            holes.push_back({a.position.X, a.position.Y});
    }
    return holes;
}

TEST(DrillRealFiles, HolesAgreeWithGerbv)
{
    for (const char* name : {"hellboard.drl", "numpres_plated.drl", "ekf_drill0.drl", "repeats.drl"}) {
        const HeadlessImportResult result = RunImportHeadless(Data(name), "drill", {}, 0);
        ASSERT_TRUE(result.Finished()) << name << ": " << result.error;
        std::vector<Hole> mine = DrilledHoles(result.program);

        std::vector<Hole> theirs;
        std::set<std::string> theirDiameters;
        std::ifstream in(Data(std::string(name) + ".gerbv.txt").getFullPathName().toStdString());
        for (std::string line; std::getline(in, line);) {
            std::istringstream values(line);
            Hole h{};
            double diameter = 0;
            values >> h.x >> h.y >> diameter;
            theirs.push_back(h);
            char text[32];
            std::snprintf(text, sizeof text, "%.1fmm", diameter);
            theirDiameters.insert(text);
        }
        ASSERT_EQ(theirs.size(), mine.size()) << name;
        // As multisets: each of gerbv's holes takes one of ours within 0.003 mm.
        std::vector<bool> used(mine.size(), false);
        for (const Hole& h : theirs) {
            size_t best = mine.size();
            for (size_t k = 0; k < mine.size(); ++k)
                if (!used[k] && std::hypot(mine[k].x - h.x, mine[k].y - h.y) < 0.003)
                    best = k;
            ASSERT_LT(best, mine.size()) << name << ": no hole at " << h.x << " " << h.y;
            used[best] = true;
        }
        // The tool report names gerbv's diameters.
        for (const std::string& diameter : theirDiameters)
            EXPECT_THAT(result.program, ::testing::HasSubstr("Dia: " + diameter)) << name;
    }
}

TEST(DrillRealFiles, RepeatsAreDrilledAndTheSlotIsNamed)
{
    // gerbv drills the repeats as holes and keeps the slot as a slot (left
    // out of its list); the import names the slot with its line.
    const HeadlessImportResult result = RunImportHeadless(Data("repeats.drl"), "drill", {}, 0);
    ASSERT_TRUE(result.Finished()) << result.error;
    EXPECT_THAT(result.warning.toStdString(), ::testing::HasSubstr("line 13: G85 slot not drilled"));
    EXPECT_EQ(10u, DrilledHoles(result.program).size());
}

TEST(DrillRealFiles, GoldenProgram)
{
    const HeadlessImportResult result = RunImportHeadless(Data("numpres_plated.drl"), "drill", {}, 0);
    ASSERT_TRUE(result.Finished()) << result.error;
    convtest::ExpectGolden(Data("numpres_plated.gcode"), result.program);
}

} // namespace
