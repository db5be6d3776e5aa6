// The Excellon drill importer: format detection, coordinates by format,
// tools and hits, the mirror, the tool report and the program, and the
// detection the drill dialog runs.
#include "hooks/MainFormHooks.h"
#include "converters/ConverterTestSupport.h"
#include "converters/drill/NCDrill.h"
#include "converters/gerber/Gerber2GCode.h"
#include "converters/prepare/BoardMirror.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

struct DrillImport : ::testing::Test {
    convtest::DefaultSettings settings;

    static NCDrillJob Detect(const std::string& text)
    {
        NCDrillJob job;
        job.DetectFormat = true;
        job.UnitsMM = false;
        job.LeadingZeros = job.TrailingZeros = true;
        juce::String error;
        EXPECT_TRUE(ConvertNCDrillText(job, text, nullptr, error)) << error;
        return job;
    }

    static NCDrillJob Job(bool mm, bool leading, bool trailing, int integer, int decimal)
    {
        NCDrillJob job;
        ImportNCDrillOptions options;
        options.LoadFromSettings(theSettings);
        job = NCDrillJob::From(options, false);
        job.UnitsMM = mm;
        job.LeadingZeros = leading;
        job.TrailingZeros = trailing;
        job.IntegerDigits = integer;
        job.DecimalDigits = decimal;
        return job;
    }

    // The hits of the program: the X and Y of every traverse after the header.
    static std::vector<std::pair<double, double>> Hits(const std::string& program)
    {
        std::vector<std::pair<double, double>> hits;
        const convtest::InterpretedProgram run = convtest::Interpret(program);
        EXPECT_EQ(-1, run.result) << run.errorText;
        for (size_t k = 0; k + 1 < run.points.size(); ++k)
            if (run.points[k].kind == 2 && run.points[k + 1].kind == 3 &&
                run.points[k + 1].position.Z < run.points[k].position.Z)
                hits.emplace_back(run.points[k].position.X, run.points[k].position.Y);
        return hits;
    }

    static std::string Convert(NCDrillJob& job, const std::string& text)
    {
        Interpreter::LineListCls program;
        juce::String error;
        EXPECT_TRUE(ConvertNCDrillText(job, text, &program, error)) << error;
        return convtest::ProgramText(program);
    }
};

TEST_F(DrillImport, DetectionReadsTheHeader)
{
    struct Case {
        const char* text;
        bool mm, leading, trailing;
        int integer, decimal;
    };
    const Case cases[] = {
        {"M48\nMETRIC,TZ\nT1C0.8\n%\nX12345Y-678\nM30\n", true, false, true, 4, 3},
        {"M48\nINCH,TZ\nT13C0.028\n%\nX000665Y023500\n", false, false, true, 2, 4}, // not the diameter's decimals
        {"M48\nINCH,LZ\n%\nX015Y02\n", false, true, false, 2, 4},
        {";FILE_FORMAT=2:4\nM48\nINCH,TZ\n%\nX123456789Y1\n", false, false, true, 2, 4},
        {"M48\nM71\nT1C0.800\n%\nX1Y2\n", true, false, false, 4, 3},
        // T1C0.800: three decimals, the units not stated; T2C1.000 states millimetres.
        {"M48\nT1C0.800\nT2C1.000\n%\nX0100Y0100\n", true, true, true, 4, 3},
        {"M48\nT1C0.800\n%\nX010000Y012340\n", true, true, true, 4, 3}, // three decimals: millimetres
        // No header: inches, at most 6 characters, both zeros seen: 2 : 4.
        {"T1\nX012340Y001230\nX000010\n", false, true, true, 2, 4},
        {"T1\nX12345678Y1\n", true, false, false, 4, 4},
    };
    for (const Case& c : cases) {
        const NCDrillJob job = Detect(c.text);
        EXPECT_EQ(c.mm, job.UnitsMM) << c.text;
        EXPECT_EQ(c.leading, job.LeadingZeros) << c.text;
        EXPECT_EQ(c.trailing, job.TrailingZeros) << c.text;
        EXPECT_EQ(c.integer, job.IntegerDigits) << c.text;
        EXPECT_EQ(c.decimal, job.DecimalDigits) << c.text;
    }
}

TEST_F(DrillImport, CoordinatesFollowTheFormat)
{
    struct Case {
        NCDrillJob job;
        const char* text;
        std::vector<std::pair<double, double>> hits; // millimetres
    };
    const Case cases[] = {
        {Job(true, false, true, 3, 3), "T1\nX12345Y-678\n", {{12.345, -0.678}}},
        {Job(false, true, false, 2, 4), "T1\nX015Y02\n", {{38.1, 50.8}}},
        {Job(false, false, true, 0, 0), "T1\nX12345\n", {{1.2345 * 25.4, 0}}},
        {Job(false, false, true, 0, 0), "T1\nX1.5\n", {{38.1, 0}}},
        // With a point the value is taken as written, whatever the format.
        {Job(false, true, false, 2, 4), "T1\nX1.5Y-0.25\n", {{38.1, -6.35}}},
        {Job(true, true, true, 3, 3), "T1\nX100000\nY200000\n", {{100, 0}, {100, 200}}},
        {Job(true, true, true, 3, 3), "X001000Y001000\n", {{1, 1}}}, // before any tool: tool 0
    };
    for (const Case& c : cases) {
        NCDrillJob job = c.job;
        const auto hits = Hits(Convert(job, c.text));
        ASSERT_EQ(c.hits.size(), hits.size()) << c.text;
        for (size_t k = 0; k < hits.size(); ++k) {
            EXPECT_NEAR(c.hits[k].first, hits[k].first, 1e-9) << c.text;
            EXPECT_NEAR(c.hits[k].second, hits[k].second, 1e-9) << c.text;
        }
    }
}

TEST_F(DrillImport, ToolsAndTheToolReport)
{
    NCDrillJob job = Job(false, true, true, 2, 4);
    const std::string text = Convert(job, "M48\nINCH\nT01C0.0315F200S55\nT2C0.125\n%\nT01\nX010000Y010000\nT02\nX020000Y010000\nM30\n");
    EXPECT_THAT(text, HasSubstr(";  Units: Inches\n;  Format: 2 : 4\n;  Keep Leading Zeros\n;  Keep Trailing Zeros\n"));
    EXPECT_THAT(text, HasSubstr(";  Tool: 1; Dia: 0.8mm\n"));
    EXPECT_THAT(text, HasSubstr(";  Tool: 2; Dia: 3.2mm\n"));

    theSettings.units = 1;
    NCDrillJob inches = Job(true, true, true, 3, 3);
    const std::string report = Convert(inches, "T1C0.8\nX001000Y001000\n");
    EXPECT_THAT(report, HasSubstr(";  Tool: 1; Dia: 0.031\" (0.8mm)\n"));
    theSettings.units = 0;

    // Tools and no hole: nothing to drill, which fails with the reason.
    NCDrillJob none = Job(true, true, true, 3, 3);
    Interpreter::LineListCls program;
    juce::String error;
    EXPECT_FALSE(ConvertNCDrillText(none, "M48\nT1C0.8\nT2C1.0\n%\nM30\n", &program, error));
    EXPECT_EQ("The drill file drills no hole: it defines 2 tools but no hole", error.toStdString());
}

TEST_F(DrillImport, MirrorAboutTheBoardWidthOrTheYAxis)
{
    // Holes at X 10 and X 50 mm. Without a board width the mirror runs about
    // X = 0 (as the Gerber import's), and the extents' width is reported.
    NCDrillJob job = Job(true, true, true, 3, 3);
    job.Mirror = true;
    const std::string file = "T1\nX010000Y000000\nX050000Y000000\n";
    auto hits = Hits(Convert(job, file));
    ASSERT_EQ(2u, hits.size());
    std::vector<double> xs{hits[0].first, hits[1].first};
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ((std::vector<double>{-50, -10}), xs);
    EXPECT_EQ(40, job.PCBSizeX);

    NCDrillJob sized = Job(true, true, true, 3, 3);
    sized.Mirror = true;
    sized.PCBSizeX = 100;
    hits = Hits(Convert(sized, file));
    xs = {hits[0].first, hits[1].first};
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ((std::vector<double>{50, 90}), xs);
    EXPECT_EQ(0.0, BoardMirrorWidth(0.0));
    EXPECT_EQ(0.0, BoardMirrorWidth(-5.0));
    EXPECT_EQ(12.5, BoardMirrorWidth(12.5));
}

TEST_F(DrillImport, HitsAreOrderedByNearestNeighbour)
{
    NCDrillJob job = Job(true, true, true, 3, 3);
    const auto hits = Hits(Convert(job, "T1\nX050000Y000000\nX001000Y000000\nX030000Y000000\nX002000Y000000\n"));
    ASSERT_EQ(4u, hits.size());
    EXPECT_EQ(1, hits[0].first);
    EXPECT_EQ(2, hits[1].first);
    EXPECT_EQ(30, hits[2].first);
    EXPECT_EQ(50, hits[3].first);
}

// A value outside what its field can hold is an error naming the line and
// the value, never another number (T1C1e300 is no 1 mm tool).
TEST_F(DrillImport, ValuesNoFieldCanHoldFailNamingTheLine)
{
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"M48\nMETRIC\nT1C1e300\n%\nT1\nX1.0Y1.0\n", "Line 3: the diameter '1e300' of tool T1 is no diameter"},
        {"M48\nMETRIC\nT1C1" + std::string(400, '0') + "\n%\nT1\nX1.0Y1.0\n", "Line 3: the diameter '1000"},
        {"M48\nMETRIC\nT2CNaN\n%\nT2\nX1.0Y1.0\n", "Line 3: the diameter 'NaN' of tool T2"},
        {"M48\nMETRIC\nT1C-1\n%\nT1\nX1.0Y1.0\n",
         "Line 3: the diameter '-1' of tool T1 is no diameter a tool can have (0 to "},
        {"M48\nINCH\nT3C-0.031F200\n%\nT3\nX1.0Y1.0\n", "Line 3: the diameter '-0.031' of tool T3"},
        {"M48\nMETRIC\nT1C0.8\n%\nT1\nX1e300Y1.0\n", "Line 6: the X value '1e300' is not a coordinate"},
        {"M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Yinf\n", "Line 6: the Y value 'inf' is not a coordinate"},
    };
    for (const auto& c : cases) {
        NCDrillJob job = Job(true, true, true, 3, 3);
        Interpreter::LineListCls program;
        juce::String error;
        EXPECT_FALSE(ConvertNCDrillText(job, c.text, &program, error)) << c.text;
        EXPECT_THAT(error.toStdString(), HasSubstr(c.error)) << c.text;
    }
    // A diameter that stops at a letter of another word is read as written;
    // one of 0 mm is a diameter a tool can have.
    NCDrillJob job = Job(true, true, true, 3, 3);
    EXPECT_THAT(Convert(job, "T1C0.8F200S55\nX001000Y001000\n"), HasSubstr(";  Tool: 1; Dia: 0.8mm"));
    EXPECT_THAT(Convert(job, "T1C0\nX001000Y001000\n"), HasSubstr(";  Tool: 1; Dia: 0.0mm"));
}

TEST_F(DrillImport, BadInputIsBounded)
{
    NCDrillJob job = Job(true, true, true, 3, 3);
    std::vector<juce::String> messages;
    Interpreter::LineListCls program;
    juce::String error;
    const std::string text = "T99999999999999\nX" + std::string(400, '9') + "\nT1C0." + std::string(600, '1') +
                             "\n;FILE_FORMAT=99999:99999\nX001000Y001000\n" + std::string("\x01\xff\x00garbage\n", 11);
    ASSERT_TRUE(ConvertNCDrillText(job, text, &program, error, &messages)) << error;
    EXPECT_EQ(1u, messages.size());
    EXPECT_EQ(1u, Hits(convtest::ProgramText(program)).size());
    const NCDrillJob detected = Detect(text);
    EXPECT_LE(detected.IntegerDigits, 9);
    EXPECT_LE(detected.DecimalDigits, 9);

    // A few bytes of repeat make no million holes: the repeats of a file make
    // at most kMaxRepeatedHoles, and the line beyond is named.
    Interpreter::LineListCls repeated;
    NCDrillJob metric = Job(true, true, true, 3, 3);
    EXPECT_FALSE(ConvertNCDrillText(metric, "M48\nMETRIC\nT1C1.0\n%\nT1\nX1.0Y1.0\nR6000X0.01Y0.03\nR6000X0.01\n",
                                    &repeated, error));
    EXPECT_THAT(error.toStdString(), HasSubstr("Line 8: the repeats of the file make more than 10000 holes (this one 6000)"));

    // A line is read whole, however long: the hit after 600 blanks is kept.
    Interpreter::LineListCls padded;
    const std::string paddedText = "T1C0.8\n" + std::string(600, ' ') + "X001000Y002000\n";
    ASSERT_TRUE(ConvertNCDrillText(job, paddedText, &padded, error, &messages)) << error;
    EXPECT_EQ(1u, Hits(convtest::ProgramText(padded)).size());
}

TEST_F(DrillImport, TheDialogsDetectionRecordsNoSourcePath)
{
    korvtest::TempDir dir;
    const juce::File file = dir.file("board.drl");
    korvtest::writeFile(file, "M48\nMETRIC,TZ\nT1C0.800\n%\nT1\nX12345Y678\nM30\n");
    theSourceFilePath.Set("/loaded/program.nc");
    ImportNCDrillOptions options;
    options.FileName = file.getFullPathName();
    ASSERT_TRUE(DetectNCDrillFormat(options));
    EXPECT_TRUE(options.UnitsMM);
    EXPECT_FALSE(options.LeadingZeros);
    EXPECT_EQ(4, options.IntegerDigits);
    EXPECT_EQ(3, options.DecimalDigits);
    EXPECT_EQ("/loaded/program.nc", theSourceFilePath.Get().toStdString());

    ImportNCDrillOptions missing;
    missing.FileName = dir.file("missing.drl").getFullPathName();
    EXPECT_FALSE(DetectNCDrillFormat(missing));
    EXPECT_FALSE(missing.UnitsMM);
    EXPECT_TRUE(missing.LeadingZeros && missing.TrailingZeros);
    EXPECT_EQ(0, missing.IntegerDigits + missing.DecimalDigits);
    theSourceFilePath.Clear();
}

} // namespace

namespace {

TEST_F(DrillImport, MirroredHolesStayOnTheirMirroredGerberPads)
{
    // Pads of 1.5 mm at X 10 and 30, holes at the same places: the copper's
    // extents (9.25 to 30.75) differ from the holes' (10 to 30), so a mirror
    // about each file's own width would part them.
    korvtest::TempDir dir;
    ImportGerberOptions gerber;
    gerber.LoadFromSettings(theSettings);
    gerber.FileName = dir.file("board.gbr").getFullPathName();
    gerber.CutModeIsolation = false;
    gerber.DrillPadsCircle = true;
    gerber.Mirror = true;
    korvtest::writeFile(juce::File(gerber.FileName),
                        "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,1.5*%\nD10*\nX100000Y50000D03*\nX300000Y50000D03*\nM02*\n");
    Gerber2GCode converter;
    Interpreter::LineListCls gerberProgram;
    juce::String error;
    ASSERT_TRUE(ConvertGerber(converter, gerber, gerberProgram, error)) << error;
    std::vector<double> pads;
    for (const auto& path : converter.FindLayer("DrillPads")->Paths)
        pads.push_back(path->Vertices[0].X);

    NCDrillJob job = Job(true, true, true, 3, 3);
    job.Mirror = true;
    std::vector<double> holes;
    for (const auto& hole : Hits(Convert(job, "T1C1.0\nX010000Y005000\nX030000Y005000\n")))
        holes.push_back(hole.first);
    std::sort(pads.begin(), pads.end());
    std::sort(holes.begin(), holes.end());
    EXPECT_EQ((std::vector<double>{-30, -10}), pads);
    EXPECT_EQ(pads, holes);
}

} // namespace
