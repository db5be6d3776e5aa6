// The three exports end to end: a program file loaded into theProgram, the
// export's start function, its worker thread and completion hook, the file
// that results (or, on failure, the old file left as it was).
#include "hooks/MainFormHooks.h"
#include "converters/ConverterTestSupport.h"
#include "converters/ImportFileSupport.h"
#include "converters/export/GCode2CSV.h"
#include "converters/export/GCode2STL.h"
#include "converters/export/HeadlessExport.h"
#include "converters/export/FileSizeLimit.h"
#include "converters/export/StlFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <memory>
#include <sys/stat.h>

namespace {

// stat follows symbolic links and fails for a missing path, so a link to a FIFO counts as one and
// a missing path gives false.
bool IsFifo(const juce::File& file)
{
    struct stat info;
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// exists is also false for a folder or a FIFO at the target path, and bytes then stays empty.
struct Export {
    HeadlessExportResult result;
    std::string bytes; // the target afterwards; empty when it does not exist
    bool exists = false;
};

// Each Run writes the program and the profile anew into tmp, so a change to settings counts from
// the next Run on. Targets stay between runs: what one run leaves is the old file of the next.
class ExportRun : public ::testing::Test {
protected:
    korvtest::TempDir tmp;

    // Settings of the profile the export runs with: key -> value.
    std::map<std::string, std::string> settings;

    juce::File Profile() { return convtest::WriteProfile(tmp, settings); }

    // With a file size limit, every file write of the export beyond it fails,
    // as on a full disk.
    Export Run(const char* format, const std::string& program, const juce::String& targetName = "out",
               rlim_t fileSizeLimit = 0)
    {
        const juce::File programFile = tmp.file("program.gcode");
        korvtest::writeFile(programFile, program);
        const juce::File target = tmp.file(targetName);
        const juce::File profile = Profile();
        Export out;
        {
            // The limit holds for the whole process, so the program and the profile are written
            // before it is set, and this block ends it before anything else is written. Otherwise
            // a program longer than the limit could not even be set up.
            std::unique_ptr<FileSizeLimit> limit;
            if (fileSizeLimit > 0)
                limit = std::make_unique<FileSizeLimit>(fileSizeLimit);
            out.result = RunExportHeadless(programFile, format, target, profile);
        }
        // Opening a FIFO for reading blocks until something opens it for writing, so a FIFO must
        // be ruled out before readFile.
        out.exists = target.existsAsFile() && !IsFifo(target);
        if (out.exists)
            out.bytes = korvtest::readFile(target);
        return out;
    }

    // Files in the folder other than the program and the profile: the
    // target and any temporary left behind.
    int OutputFiles()
    {
        // The 2 stands for the program and the profile, so the count is right only after a Run.
        // Folders and FIFOs placed in tmp by a test count too.
        return tmp.dir().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*") - 2;
    }

    ~ExportRun() override
    {
        // theProgram is global and still holds the last exported program; the line index is
        // rebuilt after the text is cleared so that the two agree for the next test.
        theProgram.Clear();
        theProgram.BuildLineIndex();
    }
};

std::vector<std::string> Lines(const std::string& text)
{
    // A closing CRLF adds no empty line, and empty text gives no lines. A last piece without CRLF
    // gets a marker, so comparing it with the expected row fails; a bare LF stays inside its line.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CRLF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Polylines of a DXF text: the vertex count of each.
std::vector<int> PolylineVertexCounts(const std::string& dxf)
{
    std::vector<int> counts;
    std::istringstream in(dxf);
    std::string code, value;
    // DXF text is pairs of lines, a group code and then its value, so both are read in step. Only
    // code 0 starts an entity; a layer that happened to be named VERTEX is not counted. stoi
    // throws if the pairs get out of step.
    while (std::getline(in, code) && std::getline(in, value)) {
        if (std::stoi(code) != 0)
            continue;
        if (value == "POLYLINE")
            counts.push_back(0);
        else if (value == "VERTEX" && !counts.empty())
            ++counts.back();
    }
    return counts;
}

// The count is little-endian at offset 80, so it is built from the last byte down: 2C 01 00 00
// gives 1 * 256 + 44 = 300. The cast keeps bytes above 127 from being sign-extended. The text must
// hold at least 84 bytes.
uint32_t TriangleCount(const std::string& stl)
{
    uint32_t count = 0;
    for (int i = 3; i >= 0; --i)
        count = count << 8 | static_cast<uint8_t>(stl[80 + i]);
    return count;
}

// The corners of the STL triangles.
std::vector<StlPoint> StlCorners(const std::string& stl)
{
    std::vector<StlPoint> corners;
    // The first corner lies at 84 bytes of header and count plus 12 of normal; the 38 are 36 bytes
    // of corners and 2 of attribute. With one triangle, 96 + 38 = 134 is the whole file, and the
    // next offset, 146, ends the loop.
    for (size_t offset = 96; offset + 38 <= stl.size(); offset += 50)
        for (int corner = 0; corner < 3; ++corner) {
            StlPoint p;
            // This needs StlPoint to be three packed floats, 12 bytes in all, as in the file;
            // memcpy also avoids unaligned reads.
            std::memcpy(&p, stl.data() + offset + 12 * corner, sizeof p);
            corners.push_back(p);
        }
    return corners;
}

// Axes that a line leaves out keep their value, so the points are (1, 2, 3), (4, 2, 3) and (4, 6,
// 3).
const char* const kTraverseAndTwoFeeds = "G0 X1 Y2 Z3\nG1 X4 F100\nG1 Y6\n";

} // namespace

TEST_F(ExportRun, TraverseAndTwoFeedsGiveThreeRowsAndOnePolylineOfThreeVertices)
{
    const Export csv = Run("csv", kTraverseAndTwoFeeds, "out.csv");
    ASSERT_TRUE(csv.result.succeeded) << csv.result.error;
    EXPECT_EQ(Lines(csv.bytes), (std::vector<std::string>{
                                    "X1.0\tY2.0\tZ3.0\tA0.0\tB0.0\tC0.0\tU0.0\tV0.0\tW0.0",
                                    "X4.0\tY2.0\tZ3.0\tA0.0\tB0.0\tC0.0\tU0.0\tV0.0\tW0.0",
                                    "X4.0\tY6.0\tZ3.0\tA0.0\tB0.0\tC0.0\tU0.0\tV0.0\tW0.0",
                                }));
    const Export dxf = Run("dxf", kTraverseAndTwoFeeds, "out.dxf");
    ASSERT_TRUE(dxf.result.succeeded) << dxf.result.error;
    EXPECT_EQ(PolylineVertexCounts(dxf.bytes), std::vector<int>{3});
    // Group code 8 is the layer. The traverse gives no polyline of its own; its end is the first
    // vertex of the feed polyline.
    EXPECT_NE(dxf.bytes.find("POLYLINE\n  8\nFeed\n"), std::string::npos);
}

TEST_F(ExportRun, ALoopCutByTheLoopLimitIsLogged)
{
    // 15 passes of a loop with the loop limit at 10: the file holds ten, and
    // the log says so instead of passing a shortened tool path off as whole.
    settings["displayLoopLimit"] = "10";
    const std::string program = "#1=0\no1 while [#1 lt 15]\n#1=[#1+1]\nG1 X[#1] F100\no1 endwhile\n";
    for (const char* format : {"csv", "dxf"}) {
        const Export e = Run(format, program, "out");
        ASSERT_TRUE(e.result.succeeded) << format << ": " << e.result.error;
        if (std::string(format) == "csv") {
            ASSERT_FALSE(Lines(e.bytes).empty());
            // Each pass feeds to X equal to its counter, so the last row tells how many passes
            // ran. The tab in the comparison makes sure the number ends there.
            EXPECT_EQ(Lines(e.bytes).back().substr(0, 6), "X10.0\t");
        }
        ASSERT_FALSE(e.result.messages.empty()) << format;
        EXPECT_TRUE(e.result.messages.back().contains("1 loop(s) cut after 10 passes"))
            << format << ": " << e.result.messages.back();
    }
    // With the limit above the 15 passes the same program comes out whole and nothing is logged,
    // which shows that the message depends on the cut.
    settings["displayLoopLimit"] = "20";
    const Export whole = Run("csv", program, "out");
    ASSERT_TRUE(whole.result.succeeded) << whole.result.error;
    ASSERT_FALSE(Lines(whole.bytes).empty());
    EXPECT_EQ(Lines(whole.bytes).back().substr(0, 6), "X15.0\t");
    EXPECT_TRUE(whole.result.messages.empty()) << whole.result.messages.front();
}

TEST_F(ExportRun, ArcsAreCutIntoChordsTenTimesFinerForTheDxf)
{
    // a half circle of radius 10: with the chord tolerance 0.1 each chord
    // spans acos(0.99), with 0.01 acos(0.999)
    const std::string program = "G0 X0 Y0\nG2 X20 Y0 I10 J0 F100\n";
    const Export csv = Run("csv", program, "out.csv");
    ASSERT_TRUE(csv.result.succeeded) << csv.result.error;
    // pi / acos(0.99) is about 22.2, so 23 chords and 24 rows with the start point; pi /
    // acos(0.999) is about 70.2, so 71 chords and 72 vertices. A tolerance ten times smaller thus
    // gives only about three times as many chords.
    const int coarse = static_cast<int>(std::ceil(M_PI / std::acos(1 - 0.1 / 10)));
    const int fine = static_cast<int>(std::ceil(M_PI / std::acos(1 - 0.01 / 10)));
    EXPECT_EQ(Lines(csv.bytes).size(), 1u + coarse);
    const Export dxf = Run("dxf", program, "out.dxf");
    ASSERT_TRUE(dxf.result.succeeded) << dxf.result.error;
    EXPECT_EQ(PolylineVertexCounts(dxf.bytes), std::vector<int>{1 + fine});
}

TEST_F(ExportRun, CsvColumnsFollowTheAxisOrderSetting)
{
    // Entry n names the axis of column n, counted from X as 0, and a negative entry drops its
    // column. In the last case 2 gives Z, 12 gives a bare 0.0, -5 and the -1 entries give nothing,
    // and 0 in the last entry gives X.
    const struct {
        const char* name;
        std::map<std::string, std::string> settings;
        const char* firstRow;
    } cases[] = {
        {"default", {}, "X1.0\tY2.0\tZ3.0\tA0.0\tB0.0\tC0.0\tU0.0\tV0.0\tW0.0"},
        {"entries 3 to 8 off",
         {{"displayAxisOrder3", "-1"}, {"displayAxisOrder4", "-1"}, {"displayAxisOrder5", "-1"},
          {"displayAxisOrder6", "-1"}, {"displayAxisOrder7", "-1"}, {"displayAxisOrder8", "-1"}},
         "X1.0\tY2.0\tZ3.0"},
        {"an entry beyond the axes: 0.0 without a letter",
         {{"displayAxisOrder0", "2"}, {"displayAxisOrder1", "12"}, {"displayAxisOrder2", "-5"},
          {"displayAxisOrder3", "-1"}, {"displayAxisOrder4", "-1"}, {"displayAxisOrder5", "-1"},
          {"displayAxisOrder6", "-1"}, {"displayAxisOrder7", "-1"}, {"displayAxisOrder8", "0"}},
         "Z3.0\t0.0\tX1.0"},
    };
    for (const auto& c : cases) {
        settings = c.settings;
        const Export csv = Run("csv", kTraverseAndTwoFeeds, "out.csv");
        ASSERT_TRUE(csv.result.succeeded) << c.name << ": " << csv.result.error;
        ASSERT_EQ(Lines(csv.bytes).size(), 3u) << c.name;
        EXPECT_EQ(Lines(csv.bytes)[0], c.firstRow) << c.name;
        // An axis without a letter must not leave a NUL character in the text.
        EXPECT_EQ(csv.bytes.find('\0'), std::string::npos) << c.name;
    }
}

TEST_F(ExportRun, StlTrianglesOfTheToolPathPoints)
{
    // A triangulation of n points with h of them on the hull has 2n - 2 - h triangles: 6 - 2 - 3 =
    // 1 for the first case and 10 - 2 - 4 = 4 for the square, which makes files of 134 and 284
    // bytes.
    const struct {
        const char* name;
        const char* program;
        uint32_t triangles;
    } cases[] = {
        {"three points give one triangle", "G0 X0 Y0 Z1\nG1 X10 F100\nG1 Y5 Z-1\n", 1},
        {"a square and its centre", "G0 X0 Y0\nG1 X10 F100\nG1 Y10\nG1 X0\nG1 X5 Y5\n", 4},
    };
    for (const auto& c : cases) {
        const Export stl = Run("stl", c.program, "out.stl");
        ASSERT_TRUE(stl.result.succeeded) << c.name << ": " << stl.result.error;
        ASSERT_GE(stl.bytes.size(), 84u) << c.name;
        EXPECT_EQ(TriangleCount(stl.bytes), c.triangles) << c.name;
        EXPECT_EQ(stl.bytes.size(), 84u + 50u * c.triangles) << c.name;
    }
}

TEST_F(ExportRun, StlOfPointsOnOneLineInXYFailsWithTheReasonAndKeepsTheOldFile)
{
    // The triangles are formed in XY, so a varying Z does not help points that share a line there.
    const char* const programs[] = {
        "G0 X0 Y0\nG1 X1 Z1 F100\nG1 X2 Z0\nG1 X5 Z2\n",     // on the X axis, Z varying
        "G0 X0 Y0\nG1 X1 Y1 F100\nG1 X2 Y2\nG1 X-3 Y-3\n",    // on a diagonal
        "G0 X1 Y1 Z0\nG1 Z-5 F100\nG1 X1.000001 Z0\nG1 X1 Z-5\n", // one point within the tolerance
    };
    for (const char* program : programs) {
        korvtest::writeFile(tmp.file("out.stl"), "old");
        const Export stl = Run("stl", program, "out.stl");
        EXPECT_FALSE(stl.result.succeeded) << program;
        EXPECT_TRUE(stl.result.error.contains("lie on one line in XY")) << program << ": " << stl.result.error;
        EXPECT_EQ("old", stl.bytes) << program;
    }
}

TEST_F(ExportRun, AReplacedTargetKeepsItsPermissionsAndGroup)
{
    const std::string program = "G0 X0 Y0\nG1 X10 F100\nG1 Y5\n";
    for (const char* format : {"csv", "dxf", "stl"}) {
        for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0754)}) {
            const juce::File target = tmp.file("kept");
            korvtest::writeFile(target, "old");
            ASSERT_EQ(0, ::chmod(target.getFullPathName().toRawUTF8(), mode));
            struct stat before;
            ASSERT_EQ(0, ::stat(target.getFullPathName().toRawUTF8(), &before));
            const Export e = Run(format, program, "kept");
            ASSERT_TRUE(e.result.succeeded) << format << ": " << e.result.error;
            // Without this check an export that never touched the file would pass the permission
            // checks below.
            EXPECT_NE("old", e.bytes) << format;
            struct stat after;
            ASSERT_EQ(0, ::stat(target.getFullPathName().toRawUTF8(), &after));
            // The mask removes the file type bits, which st_mode holds besides the permissions.
            EXPECT_EQ(mode, after.st_mode & 07777) << format;
            EXPECT_EQ(before.st_uid, after.st_uid) << format;
            EXPECT_EQ(before.st_gid, after.st_gid) << format;
        }
    }
}

TEST_F(ExportRun, StlPointWithTheSameXYKeepsTheFirstZ)
{
    // (10, 0) comes first with Z 5, then again with Z 6; (0, 0) only once
    const Export stl = Run("stl", "G0 X0 Y0 Z1\nG1 X10 Z5 F100\nG1 Z6\nG1 X0 Y10 Z2\n", "out.stl");
    ASSERT_TRUE(stl.result.succeeded) << stl.result.error;
    ASSERT_EQ(TriangleCount(stl.bytes), 1u);
    int seen = 0;
    for (const StlPoint& p : StlCorners(stl.bytes)) {
        if (p.x == 10 && p.y == 0) {
            EXPECT_EQ(p.z, 5);
            ++seen;
        }
    }
    // The Z check in the loop says nothing if no corner matches, so the corner must also be found
    // exactly once.
    EXPECT_EQ(seen, 1);
}

TEST_F(ExportRun, StlOfFewerThanThreePointsWritesNoFileAndFails)
{
    korvtest::writeFile(tmp.file("out.stl"), "old");
    const Export stl = Run("stl", "G0 X0 Y0\nG1 X10 F100\n", "out.stl");
    // The export does start here; too few points show up only later, as a failure of the run.
    EXPECT_TRUE(stl.result.started);
    EXPECT_FALSE(stl.result.succeeded);
    EXPECT_TRUE(stl.result.error.contains("Fewer than three points")) << stl.result.error;
    EXPECT_EQ(stl.bytes, "old");
    EXPECT_EQ(OutputFiles(), 1);
}

TEST_F(ExportRun, BadProgramsAndTargetsFailAndKeepTheOldFile)
{
    // In the first case the arc runs from (10, 0) to (5, 5), about 7.07 apart, while a radius of
    // 0.1 can span at most 0.2.
    const struct {
        const char* name;
        const char* program;
        juce::String target;
        const char* reason;
    } cases[] = {
        {"program with an error", "G0 X0 Y0\nG1 X10 F100\nG2 X5 Y5 R0.1\n", "out", "Line ("},
        {"no program", "", "out", "Program is empty"},
        {"missing folder", kTraverseAndTwoFeeds, "no/such/folder/out", "does not exist"},
        {"target is a folder", kTraverseAndTwoFeeds, "folder", "is a folder"},
        {"target is a FIFO", kTraverseAndTwoFeeds, "pipe", "not a regular file"},
    };
    tmp.file("folder").createDirectory();
    ASSERT_EQ(::mkfifo(tmp.file("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    for (const char* format : {"csv", "dxf", "stl"}) {
        for (const auto& c : cases) {
            korvtest::writeFile(tmp.file("out"), "old");
            std::vector<juce::String> logged;
            const Export e = Run(format, c.program, c.target);
            EXPECT_FALSE(e.result.succeeded) << format << " " << c.name;
            EXPECT_TRUE(e.result.error.contains(c.reason)) << format << " " << c.name << ": " << e.result.error;
            // The file out is read directly, because e.bytes belongs to the target of the case,
            // which may be another path.
            EXPECT_EQ(korvtest::readFile(tmp.file("out")), "old") << format << " " << c.name;
            EXPECT_TRUE(tmp.file("folder").isDirectory());
            EXPECT_TRUE(IsFifo(tmp.file("pipe"))) << format << " " << c.name;
            // The three are out, folder and pipe.
            EXPECT_EQ(OutputFiles(), 3) << format << " " << c.name << ": no temporary left";
            if (e.result.started) {
                // the failure reached the log, with the exporter's name
                ASSERT_FALSE(e.result.messages.empty()) << format << " " << c.name;
                EXPECT_TRUE(e.result.messages.back().startsWith("GCode2")) << e.result.messages.back();
            }
        }
    }
}

TEST_F(ExportRun, FullDiskFailsAndKeepsTheOldFile)
{
    std::string program = "G0 X0 Y0\n";
    // The rows step X from 0 to 96 and then raise Y by one, with every odd i half a unit higher,
    // so the 3000 points differ in XY and do not lie on one line. Each format then needs far more
    // than 8192 bytes.
    for (int i = 0; i < 3000; ++i)
        program += "G1 X" + std::to_string(i % 97) + " Y" + std::to_string(i / 97 + (i % 2) * 0.5) + " F100\n";
    for (const char* format : {"csv", "dxf", "stl"}) {
        korvtest::writeFile(tmp.file("out"), "old");
        const Export e = Run(format, program, "out", 8192);
        EXPECT_FALSE(e.result.succeeded) << format;
        // The system's reason: a file beyond the size limit here, "No space
        // left on device" on a full disk.
        EXPECT_TRUE(e.result.error.contains("Cannot write")) << format << ": " << e.result.error;
        EXPECT_TRUE(e.result.error.contains("File too large")) << format << ": " << e.result.error;
        EXPECT_TRUE(e.bytes == "old") << format << ": " << e.bytes.size() << " bytes";
        EXPECT_EQ(OutputFiles(), 1) << format << ": no temporary left";
    }
}

TEST(ExportStart, NothingStartsWithoutAProgramOrWithARelativeTarget)
{
    convtest::DefaultSettings defaults;
    theProgram.Clear();
    theProgram.BuildLineIndex();
    EXPECT_FALSE(StartGCode2CSV("/tmp/never.csv"));
    EXPECT_FALSE(StartGCode2STL("/tmp/never.stl"));

    const std::string text = kTraverseAndTwoFeeds;
    theProgram.SetText(text.data(), text.size());
    theProgram.BuildLineIndex();
    juce::WaitableEvent done;
    // -1 tells a hook that never ran from one that reported failure, which stores 0.
    std::atomic<int> result{-1};
    // A relative path does not stop the start: it returns true, and the refusal arrives through
    // the hook and LastError.
    ASSERT_TRUE(StartGCode2CSV("relative/out.csv", [&](bool ok) {
        result = ok;
        done.signal();
    }));
    ASSERT_TRUE(done.wait(10000));
    // The signal comes from inside the hook and does not show that the thread has ended, so its
    // exit is awaited before theProgram is cleared.
    ASSERT_TRUE(TheGCode2CSV().waitForThreadToExit(10000));
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(TheGCode2CSV().LastError().contains("Not an absolute path")) << TheGCode2CSV().LastError();
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("relative").exists());
    theProgram.Clear();
    theProgram.BuildLineIndex();
}
