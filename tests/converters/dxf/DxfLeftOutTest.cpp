// Drawings the DXF import cannot build whole, imported as the user imports
// them: the part left out is named with its line and the rest is kept, or
// the import fails with the reason and the loaded program stays.
#include "converters/ConverterTestSupport.h"
#include "converters/ImportFileSupport.h"
#include "converters/dxf/DxfTestSupport.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

juce::File Data(const char* name)
{
    return korvtest::dataDir().getChildFile("converters/dxf").getChildFile(name);
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct DxfLeftOut : ::testing::Test {
    convtest::DefaultSettings settings;
    ~DxfLeftOut() override
    {
        theProgram.Clear();
        theProgram.BuildLineIndex();
    }
    convtest::ImportedFile Import(const std::string& text) { return convtest::ImportText(text, "drawing.dxf", "dxf"); }
};

TEST_F(DxfLeftOut, AnArcOfAHugeBulgeIsLeftOutWithItsLine)
{
    // The drawing's one polyline is left out: it draws nothing, and the
    // failure names what was left out.
    const HeadlessImportResult fixture = RunImportHeadless(Data("bulge_1e308.dxf"), "dxf", {}, 0);
    ASSERT_EQ(6, fixture.state) << fixture.program;
    EXPECT_THAT(fixture.error.toStdString(),
                HasSubstr("draws nothing: no point, line, arc, circle, ellipse, polyline or spline outside its block "
                          "definitions, and no insert of a block that holds one; left out: line 5: POLYLINE with a "
                          "coordinate or an arc beyond +-1e9"));

    // Bulges of arcs that fit are drawn; ones whose centre would lie beyond
    // the range are named (the line beside them is drawn).
    const struct {
        double bulge;
        bool drawn;
    } cases[] = {{1.0, true}, {-1.0, true}, {1e3, true}, {1e9, false}, {-1e200, false}};
    for (const auto& c : cases) {
        dxftest::Groups g;
        g.G(0, "LWPOLYLINE").G(8, "0").G(90, 2).G(70, 0).G(10, 0.0).G(20, 0.0).G(42, c.bulge).G(10, 10.0).G(20, 0.0);
        const auto r = Import(dxftest::File(g.text + dxftest::Line(100, 100, 110, 100).text));
        ASSERT_EQ(5, r.result.state) << c.bulge << r.result.error;
        EXPECT_EQ(c.drawn, r.ProgramHas("X10.0")) << c.bulge << "\n" << r.result.program;
        EXPECT_EQ(!c.drawn, r.result.warning.contains("arc beyond")) << c.bulge;
        EXPECT_FALSE(r.ProgramHas("inf")) << c.bulge;
    }
}

TEST_F(DxfLeftOut, InsertNestingIsCountedAlongEveryPath)
{
    // Seven inserts into one chain of 201 blocks, 30 to 200 levels deep:
    // the shallow one first, then deeper ones that once vanished unseen.
    const HeadlessImportResult fixture = RunImportHeadless(Data("deepshift_200.dxf"), "dxf", {}, 0);
    ASSERT_EQ(5, fixture.state) << fixture.error;
    EXPECT_EQ(1, Count(fixture.program, "G01 Y")); // the one copy within 32 levels
    for (const char* named : {"line 6063: INSERT of block \"D140\"", "line 6075: INSERT of block \"D110\"",
                              "line 6123: INSERT of block \"D0\""})
        EXPECT_THAT(fixture.warning.toStdString(), HasSubstr(named));
    EXPECT_EQ(6, Count(fixture.warning.toStdString(), "nest deeper than 32 levels"));

    // A chain of 40 blocks (B0 inserts B1 ... B39 holds a line), inserted
    // deep first and shallow after it, and at exactly 32 levels.
    std::string blocks;
    for (int k = 0; k < 40; ++k) {
        const std::string name = "B" + std::to_string(k);
        const std::string inner = k < 39 ? dxftest::Insert(("B" + std::to_string(k + 1)).c_str(), 1, 0).text
                                         : dxftest::Line(0, 0, 0, 1).text;
        blocks += dxftest::Block(name.c_str(), 0, 0, inner).text;
    }
    const std::string entities = dxftest::Insert("B0", 0, 10).text + dxftest::Insert("B20", 0, 20).text +
                                 dxftest::Insert("B7", 0, 30).text + dxftest::Insert("B6", 0, 40).text;
    const auto r = Import(dxftest::File(entities, blocks));
    ASSERT_EQ(5, r.result.state) << r.result.error;
    EXPECT_THAT(r.result.warning.toStdString(), HasSubstr("INSERT of block \"B0\" skipped: its inserts nest deeper"));
    EXPECT_THAT(r.result.warning.toStdString(), HasSubstr("INSERT of block \"B6\" skipped")); // 33 levels
    EXPECT_EQ(2, Count(r.result.program, "G01 Y")); // B20 (19 levels) and B7 (32 levels)
}

TEST_F(DxfLeftOut, ALayerNameTooLongForAProgramLineFailsTheImportAndKeepsTheLoadedProgram)
{
    const std::string loaded = "G00 X5\n";
    for (const char* name : {"layer_1000_chars.dxf", "longlayers.dxf"}) {
        theProgram.Clear();
        theProgram.SetText(loaded.data(), loaded.size());
        theProgram.BuildLineIndex();
        // longlayers.dxf with a 2D profile of three depth passes wrote more
        // than 256 KB of program and then could not store it.
        korvtest::TempDir folder;
        const juce::File profile = convtest::WriteProfile(
            folder, {{"importCAD_Mode", "0"}, {"importCAD_StartHeight", "0"}, {"importCAD_CutHeight", "-3"},
                     {"importCAD_StepDown", "1"}});
        const HeadlessImportResult r = RunImportHeadless(Data(name), "dxf", profile, 0);
        EXPECT_EQ(6, r.state) << name;
        EXPECT_THAT(r.error.toStdString(), HasSubstr("characters; a program line holds a layer name of at most 501"))
            << name;
        EXPECT_LT(r.error.length(), 200) << name;
        EXPECT_EQ(loaded, convtest::ProgramText(theProgram)) << name;
    }
    // 501 characters fit; 502 do not.
    for (const size_t length : {size_t(501), size_t(502)}) {
        const std::string layer(length, 'L');
        const auto r = Import(dxftest::File(dxftest::Line(0, 0, 1, 1, layer.c_str()).text));
        EXPECT_EQ(length == 501 ? 5 : 6, r.result.state) << length << r.result.error;
    }
}

TEST_F(DxfLeftOut, ANumberLongerThanTheDxfReaderReadsIsReadWhole)
{
    // Leading zeros and decimals beyond the 1023 characters dxflib keeps of
    // a line: 5.25 and 2.0 are meant, not the first part of the text.
    const std::string five = std::string(1500, '0') + "5.25";
    const std::string two = "2." + std::string(1500, '0');
    dxftest::Groups g;
    g.G(0, "LINE").G(8, "0").G(10, five).G(20, "0").G(30, "0").G(11, "1").G(21, two).G(31, "0");
    const auto r = Import(dxftest::File(g.text));
    ASSERT_EQ(5, r.result.state) << r.result.error;
    EXPECT_TRUE(r.ProgramHas("X5.25 Y0.0")) << r.result.program;
    EXPECT_TRUE(r.ProgramHas("X1.0 Y2.0")) << r.result.program;
}

} // namespace
