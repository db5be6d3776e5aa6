// Which file each import and export command chooses and writes.
#include "commands/import/rules/ImportCommandRules.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ImportCommandRules;

// Pins down, as plain data, which kind of file each import and export command stands for, and
// which paths count as a file to import. The rules are free functions without shared state, so
// each test calls them directly. A command that does not import or export in the given direction
// answers 0 and an empty format.
TEST(ImportCommandRules, CommandsChooseTheirFileKinds)
{
    const struct {
        int id;
        int importKind;
        int exportKind;
        const char* format;
    } cases[] = {
        {105, 0, 0, ""},    {106, 1, 0, ""},      {107, 2, 0, ""},      {108, 3, 0, ""},
        {109, 4, 0, ""},    {110, 5, 0, ""},      {111, 6, 0, ""},      {112, 0, 1, "gcode"},
        {113, 0, 2, "dxf"}, {114, 0, 6, "csv"},   {115, 0, 7, "stl"},   {116, 0, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImportFileKind(c.id), c.importKind) << c.id;
        EXPECT_EQ(ExportFileKind(c.id), c.exportKind) << c.id;
        EXPECT_EQ(ExportFormat(c.id), c.format) << c.id;
    }
}

TEST(ImportCommandRules, CadFileTypes)
{
    // The type name is empty for Gerber, so a caller can't count on text for every kind.
    EXPECT_EQ(CadFileType(kDxf), "DXF");
    EXPECT_EQ(CadFileType(kHpgl), "HPGL/PLT");
    EXPECT_EQ(CadFileType(kGerber), "");
}

TEST(ImportCommandRules, OnlyAnExistingFileIsImported)
{
    korvtest::TempDir dir;
    const juce::File file = dir.file("part.dxf");
    // The file is really written, because existence on disk decides the answer, not the name.
    korvtest::writeFile(file, "0\nEOF\n");
    EXPECT_TRUE(IsImportableFile(file.getFullPathName()));
    EXPECT_FALSE(IsImportableFile(""));
    EXPECT_FALSE(IsImportableFile(dir.dir().getFullPathName())); // a folder
    EXPECT_FALSE(IsImportableFile(dir.file("missing.dxf").getFullPathName()));
    EXPECT_FALSE(IsImportableFile("part.dxf")); // not a full path
}

} // namespace
