/*
 * Runs AtomicFile::Write against real temporary folders and checks the target's contents, what
 * else is left beside it, and how a failed write reports itself. Each test makes its own TempDir,
 * so the file counts see nothing from the other tests.
 */
#include "core/AtomicFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(AtomicFile, ReplacesExistingFileAndLeavesNoTemporary)
{
    korvtest::TempDir tmp;
    auto target = tmp.file("data.txt");
    korvtest::writeFile(target, "old contents that are longer than the new ones");

    ASSERT_TRUE(AtomicFile::Write(target, std::string("new")));
    EXPECT_EQ(korvtest::readFile(target), "new");
    // The expected 1 is the target itself. This count skips hidden files and the next one includes
    // them, so a leftover under a hidden name would show up only there.
    EXPECT_EQ(tmp.dir().getNumberOfChildFiles(juce::File::findFilesAndDirectories
                                              | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ(tmp.dir().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

TEST(AtomicFile, WritesEmptyFile)
{
    korvtest::TempDir tmp;
    auto target = tmp.file("empty.txt");
    ASSERT_TRUE(AtomicFile::Write(target, std::string()));
    EXPECT_TRUE(target.existsAsFile());
    EXPECT_EQ(target.getSize(), 0);
}

TEST(AtomicFile, MissingFolderFailsWithReasonAndKeepsNothing)
{
    korvtest::TempDir tmp;
    auto target = tmp.dir().getChildFile("no/such/folder/data.txt");
    juce::String error;
    EXPECT_FALSE(AtomicFile::Write(target, std::string("x"), &error));
    EXPECT_TRUE(error.contains("does not exist"));
    EXPECT_FALSE(target.exists());
}

TEST(AtomicFile, UnwritableFolderFailsAndKeepsOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    korvtest::TempDir tmp;
    auto target = tmp.file("keep.txt");
    korvtest::writeFile(target, "keep");
    // The file itself stays writable, so opening it in place would still succeed and destroy
    // "keep".
    tmp.dir().setReadOnly(true);
    EXPECT_FALSE(AtomicFile::Write(target, std::string("lost")));
    tmp.dir().setReadOnly(false);
    EXPECT_EQ(korvtest::readFile(target), "keep");
}
