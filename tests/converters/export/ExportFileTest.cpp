#include "converters/export/ExportFile.h"
#include "converters/export/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int FilesIn(const juce::File& folder)
{
    return folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*");
}

} // namespace

TEST(ExportFile, CommitReplacesTheTargetAndLeavesNoTemporary)
{
    korvtest::TempDir tmp;
    const juce::File target = tmp.file("out.csv");
    korvtest::writeFile(target, "the old export, longer than the new one");
    ExportFile file(target);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(korvtest::readFile(target), "the old export, longer than the new one") << "untouched while writing";
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(korvtest::readFile(target), "new");
    EXPECT_EQ(FilesIn(tmp.dir()), 1);
}

TEST(ExportFile, UncommittedOutputLeavesTheOldFile)
{
    korvtest::TempDir tmp;
    const juce::File target = tmp.file("out.dxf");
    korvtest::writeFile(target, "old");
    {
        ExportFile file(target);
        ASSERT_TRUE(file.Open());
        file.Write("half a drawing");
    }
    EXPECT_EQ(korvtest::readFile(target), "old");
    EXPECT_EQ(FilesIn(tmp.dir()), 1);

    ExportFile discarded(target);
    ASSERT_TRUE(discarded.Open());
    discarded.Write("more");
    discarded.Discard();
    EXPECT_EQ(korvtest::readFile(target), "old");
    EXPECT_EQ(FilesIn(tmp.dir()), 1);
}

TEST(ExportFile, TargetsThatCannotBeWrittenFailWithAReason)
{
    korvtest::TempDir tmp;
    tmp.file("folder").createDirectory();
    const struct {
        const char* name;
        juce::File target;
        const char* reason;
    } cases[] = {
        {"missing folder", tmp.dir().getChildFile("no/such/out.stl"), "does not exist"},
        {"a folder", tmp.file("folder"), "is a folder"},
        {"no name", juce::File(), "No target"},
    };
    for (const auto& c : cases) {
        ExportFile file(c.target);
        EXPECT_FALSE(file.Open()) << c.name;
        EXPECT_TRUE(file.Error().contains(c.reason)) << c.name << ": " << file.Error();
        EXPECT_FALSE(file.Commit()) << c.name;
    }
    EXPECT_TRUE(tmp.file("folder").isDirectory());
}

TEST(ExportFile, FullDiskFailsTheCommitAndKeepsTheOldFile)
{
    korvtest::TempDir tmp;
    const juce::File target = tmp.file("big.stl");
    korvtest::writeFile(target, "old");
    const std::string block(100000, 'x');
    bool committed = true;
    juce::String error;
    {
        FileSizeLimit limit(4096);
        ExportFile file(target);
        ASSERT_TRUE(file.Open());
        file.Write(block.data(), block.size());
        committed = file.Commit();
        error = file.Error();
    }
    EXPECT_FALSE(committed);
    EXPECT_TRUE(error.contains("Cannot write")) << error;
    EXPECT_EQ(korvtest::readFile(target), "old");
    EXPECT_EQ(FilesIn(tmp.dir()), 1);
}
