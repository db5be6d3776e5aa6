// Files that yield no move, imported as the import command imports them:
// every importer fails with a reason that says why, and the loaded program
// and the file it came from stay as they were.
#include "converters/ConverterTestSupport.h"
#include "converters/ImportFileSupport.h"
#include "converters/threads/ConverterThreads.h"
#include "hooks/MainFormHooks.h"
#include "interpreter/LineList.h"

#include <gmock/gmock.h>

#include <cctype>

using ::testing::HasSubstr;

namespace {

// The format is 2 integer and 4 decimal digits in millimetres, so X100000 in the cases below is 10
// mm.
const std::string kGerberHeader = "%FSLAX24Y24*%\n%MOMM*%\n";
// Group codes and values alternate, one per line. The section is closed, so a case can add further
// sections or just the end of the file.
const std::string kDxfHeader = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n";

// One file that yields no move. The text in what labels the failures and also becomes the test's
// name, so it has to differ between cases in its letters or digits.
struct NothingCase {
    const char* what;
    const char* name; // the file's name, whose extension picks the importer
    std::string bytes;
    // Looked for as a part of the error, so a case may give just the piece that matters to it.
    const char* reason;
};

// Built from the two headers above, which have to stay in front of it: objects of one source file
// are initialised in the order of their definition.
const NothingCase kCases[] = {
    {"a flash and a track of an aperture of size 0", "board.gbr",
     kGerberHeader + "%ADD10C,0*%\nD10*\nX0Y0D03*\nX0Y0D02*\nX100000Y0D01*\nM02*\n",
     "The Gerber file draws no copper: of its 2 objects, 0 are clear (LPC) and 2 have no area"},
    {"one clear flash", "board.gbr", kGerberHeader + "%ADD10C,1*%\n%LPC*%\nD10*\nX0Y0D03*\nM02*\n",
     "of its 1 object, 1 is clear (LPC) and 0 have no area"},
    {"a region of two points", "board.gbr", kGerberHeader + "G36*\nX0Y0D02*\nX100000Y0D01*\nG37*\nM02*\n",
     "The Gerber file draws no copper"},
    {"a region whose corners lie on one line", "board.gbr",
     kGerberHeader + "G36*\nX0Y0D02*\nX100000Y0D01*\nX200000Y0D01*\nX0Y0D01*\nG37*\nM02*\n",
     "The Gerber file draws no copper"},
    {"a flash of a rectangle of no height", "board.gbr", kGerberHeader + "%ADD10R,1X0*%\nD10*\nX0Y0D03*\nM02*\n",
     "The Gerber file draws no copper"},
    {"a drill header and no hole", "holes.drl", "M48\nMETRIC,TZ\nT1C0.8\nT2C1.0\n%\nM30\n",
     "The drill file drills no hole: it defines 2 tools but no hole"},
    {"a drill file without a hole or tool", "holes.drl", "M48\n%\nM30\n", "The drill file drills no hole"},
    {"a drill file of routing only", "holes.drl", "M48\nMETRIC\nT1C1.0\n%\nT1\nG00X0Y0\nM15\nG01X10000Y0\nM17\nM30\n",
     "drills no hole: it defines 1 tool but no hole; left out: line 6 and"},
    {"a DXF file with an empty ENTITIES section", "drawing.dxf",
     kDxfHeader + "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n",
     "The DXF file draws nothing: no point, line, arc, circle, ellipse, polyline or spline"},
    {"a DXF file of a header only", "drawing.dxf", kDxfHeader + "0\nEOF\n", "The DXF file draws nothing"},
    {"a DXF block never inserted", "drawing.dxf",
     kDxfHeader + "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n"
                  "30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n",
     "and no insert of a block that holds one"},
    {"an empty DXF file", "drawing.dxf", "", "The file is empty: it is not a DXF file"},
    {"a plot of labels and encoded polylines only", "plot.plt", "IN;SP1;\nLBHELLO\x03;\nPE<=_p_pI_p;\n",
     "The HPGL file draws nothing: no stroke, circle, arc or rectangle with the pen down; left out: "
     "line 2: label (LB) not drawn; line 3: encoded polyline (PE) not drawn"},
    {"a CSV file without points", "points.csv", "# x;y;z\nX;Y;Z\n", "The file holds no points"},
    {"a CSV file of the origin only", "points.csv", "0;0;0\n0 0 0\n",
     "The file's points yield no move: each lies at 0 on every axis"},
};

// Each entry of the table runs as a test of its own, so one wrong reason does not hide the others.
class NothingToImport : public ::testing::TestWithParam<NothingCase> {};

TEST_P(NothingToImport, FailsWithItsReasonAndKeepsTheLoadedProgram)
{
    const NothingCase& c = GetParam();
    convtest::DefaultSettings settings;
    theProgram.Clear();
    // A loaded program and source path that differ from anything the cases could give, so a
    // replacement would show in the comparisons below.
    theProgram.AddLineF("G01 X1 Y2");
    theProgram.AddLineF("M30");
    theProgram.BuildLineIndex();
    theSourceFilePath.Set("/kept.nc");

    // The empty kind leaves the choice of importer to the file name's extension.
    const convtest::ImportedFile r = convtest::ImportText(c.bytes, c.name, "");
    EXPECT_EQ(6, r.result.state) << c.what << "\n" << r.result.program;
    EXPECT_THAT(r.result.error.toStdString(), HasSubstr(c.reason)) << c.what;
    // The reason also goes to the log, after the importer's name.
    EXPECT_TRUE(r.LogHas(c.reason)) << c.what;
    // Checks the global program, while r.result.program above is the import's own result.
    EXPECT_EQ("G01 X1 Y2\nM30\n", convtest::ProgramText(theProgram)) << c.what;
    EXPECT_EQ("/kept.nc", theSourceFilePath.Get().toStdString()) << c.what;

    // There is no fixture destructor here, so the test itself empties the globals that outlive it.
    theProgram.Clear();
    theProgram.BuildLineIndex();
    theSourceFilePath.Clear();
}

// GoogleTest accepts no blanks or punctuation in a parameter's name, so "one clear flash" becomes
// "oneclearflash". Two cases whose names become equal this way would clash.
INSTANTIATE_TEST_SUITE_P(Files, NothingToImport, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (const char* c = info.param.what; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
});

} // namespace
