/*
 * Checks that an ExportFile changes its target at Commit and not before, and that a failed,
 * refused or abandoned export leaves what was there. The tests write in a temporary folder through
 * Open, Write and Commit or Discard, then look at the content, the kind of file and the number of
 * entries, since a leftover temporary would raise that number.
 */
#include "converters/export/ExportFile.h"
#include "converters/export/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

int FilesIn(const juce::File& folder)
{
    // Counts folders as well as files, but does not look inside the folders.
    return folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*");
}

} // namespace

TEST(ExportFile, CommitReplacesTheTargetAndLeavesNoTemporary)
{
    korvtest::TempDir tmp;
    const juce::File target = tmp.file("out.csv");
    // Longer than the new text, so writing over it in place would leave a visible tail.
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
        // Leaving the scope without Commit must remove the temporary, just as Discard does below
        // while the object is still alive.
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
    // Commit after a refused Open has to fail as well, so a caller that ignores Open's result
    // still learns of the failure.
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
        // A limit of 4096 bytes against a block of 100000 stands in for the full disk. It covers
        // this scope alone, so the checks below run without it.
        FileSizeLimit limit(4096);
        ExportFile file(target);
        ASSERT_TRUE(file.Open());
        // The result is not checked: the failure may show here or not until Commit, and Commit has
        // to report it in both cases.
        file.Write(block.data(), block.size());
        committed = file.Commit();
        error = file.Error();
    }
    EXPECT_FALSE(committed);
    EXPECT_TRUE(error.contains("Cannot write")) << error;
    EXPECT_EQ(korvtest::readFile(target), "old");
    EXPECT_EQ(FilesIn(tmp.dir()), 1);
}

TEST(ExportFile, AFifoTargetIsRefusedAndStaysAFifo)
{
    korvtest::TempDir tmp;
    const juce::File target = tmp.file("pipe.csv");
    // Opening a FIFO to write normally waits for a reader, so without a refusal this test could
    // hang.
    ASSERT_EQ(::mkfifo(target.getFullPathName().toRawUTF8(), 0600), 0);
    ExportFile file(target);
    EXPECT_FALSE(file.Open());
    EXPECT_TRUE(file.Error().contains("not a regular file")) << file.Error();
    EXPECT_FALSE(file.Commit());
    struct stat info;
    ASSERT_EQ(::stat(target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(FilesIn(tmp.dir()), 1);
}

TEST(ExportFile, ALinkIsWrittenThroughAndStaysALink)
{
    korvtest::TempDir tmp;
    tmp.file("exports").createDirectory();
    const juce::File real = tmp.file("exports/real.dxf");
    korvtest::writeFile(real, "old");
    const juce::File link = tmp.file("link.dxf");
    ASSERT_TRUE(real.createSymbolicLink(link, false));
    ExportFile file(link);
    ASSERT_TRUE(file.Open()) << file.Error();
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit()) << file.Error();
    // Replacing the link itself would leave an ordinary file here and the old text in real.dxf.
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_EQ(korvtest::readFile(real), "new");
    // The folder of the real file is checked, where a temporary made beside that file would be
    // left.
    EXPECT_EQ(FilesIn(tmp.file("exports")), 1);

    const juce::File dangling = tmp.file("dangling.dxf");
    // gone.dxf is never created, so the link points nowhere; Open must refuse it and leave the
    // link alone.
    ASSERT_TRUE(tmp.file("exports/gone.dxf").createSymbolicLink(dangling, false));
    ExportFile nowhere(dangling);
    EXPECT_FALSE(nowhere.Open());
    EXPECT_TRUE(nowhere.Error().contains("leads to no file")) << nowhere.Error();
    EXPECT_TRUE(dangling.isSymbolicLink());
}
