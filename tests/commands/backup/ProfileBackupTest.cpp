// The profile backup archive: what goes in and in which order, that outside
// readers (the framework's, unzip, Python's zipfile) accept it, that it
// never holds itself, and that a failure leaves no half archive.
#include "commands/backup/ProfileBackup.h"

#include "commands/backup/BackupCommand.h"
#include "hooks/MainFormHooks.h"
#include "interpreter/LineList.h"
#include "platform/ProcessSpawn.h"
#include "settings/SettingsData.h"
#include "support/PackageTests.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

struct Entry {
    std::string name;
    std::string bytes;
};

// Reads the entries back through JUCE's own zip reader, in the order of the archive's directory,
// so tests can compare order as well as content. A file that is no archive gives an empty list,
// and an entry that cannot be opened gives empty bytes.
std::vector<Entry> ReadArchive(const juce::File& archive)
{
    juce::ZipFile zip(archive);
    std::vector<Entry> entries;
    for (int i = 0; i < zip.getNumEntries(); ++i) {
        std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(i));
        juce::MemoryBlock data;
        if (stream != nullptr)
            stream->readIntoMemoryBlock(data);
        // The bytes pass through a juce::String as UTF-8, which is exact for the text the tests
        // compare but not meant for binary content.
        entries.push_back({zip.getEntry(i)->filename.toStdString(), data.toString().toStdString()});
    }
    return entries;
}

std::vector<std::string> NamesOf(const std::vector<Entry>& entries)
{
    std::vector<std::string> names;
    for (const Entry& entry : entries)
        names.push_back(entry.name);
    return names;
}

// Runs a program to its end (bounded); its exit status, or -1.
int RunToEnd(const std::string& program, const std::vector<std::string>& arguments)
{
    Platform::ChildProcess child;
    std::string error;
    if (!Platform::SpawnProcess(program, arguments, child, error))
        return -1;
    // 6000 rounds of 10 ms bound the wait to about a minute, so a hanging program cannot hang the
    // test run.
    for (int i = 0; i < 6000; ++i) {
        int status = 0;
        // WNOHANG makes this a poll: it returns 0 while the child runs, and its pid once the child
        // has ended and been reaped. A child killed by a signal has no exit status and counts as
        // -1.
        const pid_t done = ::waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Platform::TerminateProcess(child, 500);
    return -1;
}

// The profile is a subfolder of root, and most tests put the archive beside it. Files directly in
// root are therefore only what a test or the backup put there, which is how leftover temporary
// files are found.
class Backup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The set covers a hidden file, nested folders, a text that already has CR LF and an
        // archive that is ordinary profile content.
        Write("Settings.settings", "<Settings/>\n");
        Write("Keys.txt", "keys\r\n");
        Write(".hidden", "hidden");
        Write("Scripts/_Move.To_Zero.gcode", "G0 X0\n");
        Write("a/b/deep.txt", "deep");
        Write("old.zip", "an archive of an earlier run");
        sources.profileFolder = profile();
        sources.numberedParameters = "100\t2.5\n";
        sources.systemParameters = "_x\t1\n";
        sources.transformation = ";MatrixXYZFor\n1\n";
        sources.warp = ";Warp\n";
        sources.reportComputer = "computer\nreport";
        // juce::Time counts months from 0, so this is 29 March. The even second survives the 2 s
        // steps of zip times unchanged.
        sources.now = juce::Time(2024, 2, 29, 13, 14, 16);
    }

    juce::File profile() const { return root.dir().getChildFile("Profile"); }
    // Creates the folders on the way to the file. A failed ASSERT here leaves only this helper,
    // not the calling test.
    void Write(const std::string& relative, const std::string& bytes)
    {
        const juce::File file = profile().getChildFile(relative);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        korvtest::writeFile(file, bytes);
    }

    // The entries the profile files give, in archive order.
    std::vector<std::string> ProfileEntries() const
    {
        // Sorted by the whole relative path in byte order: '.' comes before capitals and capitals
        // before small letters, so "a/b/deep.txt" follows "Settings.settings" and precedes
        // "old.zip".
        return {".hidden", "Keys.txt", "Scripts/_Move.To_Zero.gcode", "Settings.settings", "a/b/deep.txt", "old.zip"};
    }
    static std::vector<std::string> DataEntries()
    {
        // These eight follow the profile files in this fixed order and are present even when their
        // text is empty.
        return {"Data/gcode.txt",      "Data/paramsn.txt",    "Data/params.txt", "Data/trans.txt",
                "Data/warp.txt",       "Data/log_computer.txt", "Data/log_device.txt", "Data/log_usb.txt"};
    }

    korvtest::TempDir root;
    BackupSources sources;
};

} // namespace

TEST_F(Backup, ProfileFilesThenTheProgramThenTheGeneratedTexts)
{
    const juce::File source = root.file("part.gcode");
    korvtest::writeFile(source, "G0 X1\nG1 Y2\n");
    sources.programPath = source.getFullPathName();
    const std::string text = "G0 X1\nG1 Y2\n";
    // The stream reads the string in place without copying it, so text has to stay alive and
    // unchanged until the backup is finished.
    sources.programText = [&] { return std::make_unique<juce::MemoryInputStream>(text.data(), text.size(), false); };
    std::vector<double> progress;
    const juce::File target = root.file("backup.zip");
    const BackupResult result = WriteProfileBackup(target, sources, [&](double p) { progress.push_back(p); });
    ASSERT_TRUE(result.written) << result.error;

    const std::vector<Entry> entries = ReadArchive(target);
    std::vector<std::string> expected = ProfileEntries();
    // The source goes in under its bare file name, whatever folder it came from. It takes index 6,
    // after the six profile files, which the index checks below rely on.
    expected.push_back("Data/Src/part.gcode");
    for (const std::string& name : DataEntries())
        expected.push_back(name);
    EXPECT_EQ(NamesOf(entries), expected);
    EXPECT_EQ(result.entries, static_cast<int>(expected.size()));
    EXPECT_EQ(entries[1].bytes, "keys\r\n");             // as stored on disk
    EXPECT_EQ(entries[6].bytes, "G0 X1\nG1 Y2\n");      // the source file
    EXPECT_EQ(entries[7].bytes, text);                  // the program text as held
    EXPECT_EQ(entries[8].bytes, "100\t2.5\r\n");        // generated: CR LF
    EXPECT_EQ(entries[12].bytes, "computer\r\nreport");
    // No device report was set, and the entry is still written, with no bytes.
    EXPECT_EQ(entries[13].bytes, "");

    // With 6 profile files, 1 source and 8 data entries there are 15 entries and 16 progress
    // calls. The first reports 0.5 / 15, half way through the first entry, and the last reports
    // 1.0.
    ASSERT_EQ(progress.size(), expected.size() + 1);
    EXPECT_DOUBLE_EQ(progress.front(), 0.5 / expected.size());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    juce::ZipFile zip(target);
    // Index 8 is "Data/paramsn.txt", a generated entry with no file of its own to take a time
    // from.
    EXPECT_EQ(zip.getEntry(8)->fileTime, juce::Time(2024, 2, 29, 13, 14, 16)); // the backup's time, to 2 s
}

TEST_F(Backup, WithoutAProgramTheTextIsEmptyAndThereIsNoSource)
{
    const juce::File target = root.file("backup.zip");
    ASSERT_TRUE(WriteProfileBackup(target, sources).written);
    const std::vector<Entry> entries = ReadArchive(target);
    std::vector<std::string> expected = ProfileEntries();
    for (const std::string& name : DataEntries())
        expected.push_back(name);
    EXPECT_EQ(NamesOf(entries), expected);
    // Without a source entry the program text moves up to index 6, directly after the profile
    // files.
    EXPECT_EQ(entries[6].bytes, "");

    sources.programPath = "/no/such/program.gcode"; // a path that names nothing
    ASSERT_TRUE(WriteProfileBackup(target, sources).written);
    EXPECT_EQ(NamesOf(ReadArchive(target)), expected);
}

TEST_F(Backup, AnArchiveSavedIntoTheProfileNeverHoldsItself)
{
    // The target lies inside the folder being packed, and already exists there as a file the
    // folder scan would find.
    const juce::File target = profile().getChildFile("backup.zip");
    korvtest::writeFile(target, "the previous backup");
    ASSERT_TRUE(WriteProfileBackup(target, sources).written);
    const std::vector<std::string> names = NamesOf(ReadArchive(target));
    EXPECT_EQ(std::count(names.begin(), names.end(), "backup.zip"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "old.zip"), 1); // an earlier archive goes in
    // Again, with the archive now a real one in the profile.
    ASSERT_TRUE(WriteProfileBackup(target, sources).written);
    // The same names twice show that repeated backups into the profile do not pick up the result
    // of the previous run.
    EXPECT_EQ(NamesOf(ReadArchive(target)), names);
}

TEST_F(Backup, LinksToFilesGoInLinkedFoldersAndSpecialFilesDoNot)
{
    const juce::File outside = root.file("outside.txt");
    korvtest::writeFile(outside, "linked");
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(), profile().getChildFile("link.txt").getFullPathName().toRawUTF8()), 0);
    // A link back to the profile itself: following it would descend into the same folder again and
    // again.
    ASSERT_EQ(::symlink(profile().getFullPathName().toRawUTF8(), profile().getChildFile("loop").getFullPathName().toRawUTF8()), 0);
    // Opening a pipe for reading waits for a writer, and none ever comes here, so the backup has
    // to leave it out without opening it.
    ASSERT_EQ(::mkfifo(profile().getChildFile("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    const juce::File target = root.file("backup.zip");
    ASSERT_TRUE(WriteProfileBackup(target, sources).written);
    const std::vector<Entry> entries = ReadArchive(target);
    const std::vector<std::string> names = NamesOf(entries);
    // An ASSERT, because the find_if below is dereferenced without a check for end.
    ASSERT_EQ(std::count(names.begin(), names.end(), "link.txt"), 1);
    EXPECT_EQ(std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.name == "link.txt"; })->bytes,
              "linked");
    for (const std::string& name : names) {
        // rfind with position 0 can match only at the start, so this is a prefix test: any result
        // other than 0 means the name does not begin with "loop/".
        EXPECT_NE(name.rfind("loop/", 0), 0u) << name;
        EXPECT_NE(name, "pipe");
    }
}

TEST_F(Backup, AReadErrorLeavesTheOldArchiveAndNoHalfOne)
{
    const juce::File target = root.file("backup.zip");
    korvtest::writeFile(target, "the previous backup");
    // A file whose reading fails: the memory file reads its address 0.
    ASSERT_EQ(::symlink("/proc/self/mem", profile().getChildFile("unreadable").getFullPathName().toRawUTF8()), 0);
    const BackupResult result = WriteProfileBackup(target, sources);
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(result.error.contains("unreadable")) << result.error;
    // The old content must survive, so the new archive may replace the target only after every
    // entry has been read successfully.
    EXPECT_EQ(korvtest::readFile(target), "the previous backup");
    // The count covers files directly in root and not the Profile folder, so the 1 is the old
    // archive itself.
    EXPECT_EQ(root.dir().getNumberOfChildFiles(juce::File::findFiles), 1); // no temporary file left
}

TEST_F(Backup, AProgramTextThatFailsToReadFailsTheBackup)
{
    // Claims 100 bytes and never reports its end, while each read returns -1. The failure can be
    // noticed only from the result of read; a loop waiting for isExhausted would not finish.
    class Failing : public juce::InputStream {
    public:
        juce::int64 getTotalLength() override { return 100; }
        bool isExhausted() override { return false; }
        int read(void*, int) override { return -1; }
        juce::int64 getPosition() override { return 0; }
        bool setPosition(juce::int64) override { return false; }
    };
    sources.programText = [] { return std::make_unique<Failing>(); };
    const juce::File target = root.file("backup.zip");
    const BackupResult result = WriteProfileBackup(target, sources);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(target.exists());
    // No archive existed before, so zero files means that neither the target nor a temporary file
    // remains.
    EXPECT_EQ(root.dir().getNumberOfChildFiles(juce::File::findFiles), 0);
}

TEST_F(Backup, AFolderThatCannotTakeTheArchiveIsReported)
{
    // The backup does not create the missing parent folder; it reports the failure instead.
    const BackupResult result = WriteProfileBackup(root.file("missing/backup.zip"), sources);
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(result.error.contains("cannot be created")) << result.error;
}

TEST_F(Backup, OutsideReadersAcceptTheArchive)
{
    const juce::File target = root.file("backup.zip");
    const std::string text = "G0 X1\n";
    sources.programText = [&] { return std::make_unique<juce::MemoryInputStream>(text.data(), text.size(), false); };
    Write("Scripts/UD1.gcode", std::string(300000, 'x') + "\n"); // more than one compressor chunk
    // Puts an entry name outside ASCII before the readers, spelled as UTF-8 bytes so that it does
    // not depend on the encoding of this source file.
    Write(juce::String::fromUTF8("n\xC3\xA4me.txt").toStdString(), "utf-8 name");
    ASSERT_TRUE(WriteProfileBackup(target, sources).written);

    const std::string unzip = Platform::FindInPath("unzip");
    const std::string python = Platform::FindInPath("python3");
    // Either reader is enough for the test to run; it is skipped only when both are missing.
    if (unzip.empty() && python.empty())
        KORV_SKIP_WITHOUT_PACKAGE("unzip", "neither unzip nor python3 is installed");
    if (!unzip.empty()) {
        // The first list element is the program's own argv[0]. With -t unzip checks each entry's
        // data without extracting it, and exit status 0 means it found no error.
        EXPECT_EQ(RunToEnd(unzip, {"unzip", "-tqq", target.getFullPathName().toStdString()}), 0);
    }
    if (!python.empty()) {
        // The program text goes in as held; the other "Data/" entries are generated.
        const juce::File programText = root.file("program.txt");
        korvtest::writeFile(programText, text);
        // Gives the script one line per entry: the name, a tab, and the file holding the expected
        // bytes, or "-" for a generated text. "Keys.txt" is thus paired with the path of Keys.txt
        // in the profile.
        std::string expected;
        for (const Entry& entry : ReadArchive(target)) {
            std::string path = profile().getChildFile(entry.name).getFullPathName().toStdString();
            // Has to be tested before the general "Data/" prefix, which would otherwise mark the
            // program text as generated.
            if (entry.name == "Data/gcode.txt")
                path = programText.getFullPathName().toStdString();
            else if (entry.name.rfind("Data/", 0) == 0)
                path = "-";
            expected += entry.name + "\t" + path + "\n";
        }
        const juce::File list = root.file("expected.txt");
        korvtest::writeFile(list, expected);
        const std::string script =
            korvtest::dataDir().getChildFile("commands/backup/check_backup.py").getFullPathName().toStdString();
        EXPECT_EQ(RunToEnd(python, {"python3", script, target.getFullPathName().toStdString(),
                                    list.getFullPathName().toStdString()}),
                  0);
    }
}

// Files stamped at odd and even seconds and before the format's first
// year: each entry carries its file's time to the 2 s the format holds.
TEST_F(Backup, EntriesHaveTheirFilesTimes)
{
    struct Stamp {
        const char* file;
        juce::Time time;    // set on the file
        juce::Time entry;   // found in the archive
    };
    // Months count from 0, so 6 is July and 11 is December. Second 37 is rounded down to 36, 58 is
    // kept, and a time in 1975 is raised to the start of 1980, the earliest the format can
    // express.
    const Stamp stamps[] = {
        {"Keys.txt", juce::Time(2023, 6, 14, 9, 41, 37), juce::Time(2023, 6, 14, 9, 41, 36)},
        {".hidden", juce::Time(2023, 11, 31, 23, 59, 58), juce::Time(2023, 11, 31, 23, 59, 58)},
        {"a/b/deep.txt", juce::Time(1975, 3, 1, 12, 0, 0), juce::Time(1980, 0, 1, 0, 0, 0)},
    };
    for (const Stamp& stamp : stamps) {
        struct utimbuf times;
        // utime takes whole seconds, while juce::Time counts milliseconds since the same epoch.
        times.actime = times.modtime = static_cast<time_t>(stamp.time.toMilliseconds() / 1000);
        ASSERT_EQ(::utime(profile().getChildFile(stamp.file).getFullPathName().toRawUTF8(), &times), 0);
    }
    // An odd second, so the generated entries show the rounding too: 17 becomes 16.
    sources.now = juce::Time(2024, 2, 29, 13, 14, 17);
    const juce::File target = root.file("backup.zip");
    ASSERT_TRUE(WriteProfileBackup(target, sources).written);
    juce::ZipFile zip(target);
    for (const Stamp& stamp : stamps) {
        const juce::ZipFile::ZipEntry* entry = zip.getEntry(stamp.file);
        ASSERT_NE(entry, nullptr) << stamp.file;
        EXPECT_EQ(entry->fileTime, stamp.entry) << stamp.file << ": " << entry->fileTime.toString(true, true);
    }
    for (const std::string& name : DataEntries())
        EXPECT_EQ(zip.getEntry(juce::String(name))->fileTime, juce::Time(2024, 2, 29, 13, 14, 16)) << name;

    // An outside reader sees the same times.
    const std::string python = Platform::FindInPath("python3");
    // JUCE's reader has already checked the times above, so a missing Python ends the test here
    // without failing or skipping it.
    if (python.empty())
        return;
    const juce::File script = root.file("times.py");
    // Python counts months from 1, so July is 7 and March is 3 here where the juce::Time values
    // above have 6 and 2. The exit status carries the result back to RunToEnd.
    korvtest::writeFile(script, "import sys, zipfile\n"
                                "z = zipfile.ZipFile(sys.argv[1])\n"
                                "ok = z.getinfo('Keys.txt').date_time == (2023, 7, 14, 9, 41, 36)\n"
                                "ok = ok and z.getinfo('Data/gcode.txt').date_time == (2024, 3, 29, 13, 14, 16)\n"
                                "sys.exit(0 if ok else 1)\n");
    EXPECT_EQ(RunToEnd(python, {"python3", script.getFullPathName().toStdString(), target.getFullPathName().toStdString()}),
              0);
}

// The archive format without its 64-bit extension holds at most 65535
// entries and 4 GB: more is refused before anything is written (a sparse
// file stands for a large one).
TEST_F(Backup, WhatTheFormatCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    const juce::File target = root.file("backup.zip");
    korvtest::writeFile(target, "the previous backup");
    // Both cases use the same checks. Each refusal must leave the old archive in place, so the
    // next case starts from the same state.
    const auto refused = [&](const char* what) {
        const BackupResult result = WriteProfileBackup(target, sources);
        EXPECT_FALSE(result.written) << what;
        EXPECT_TRUE(result.error.contains("too large for an archive")) << what << ": " << result.error;
        EXPECT_EQ(korvtest::readFile(target), "the previous backup") << what;
        EXPECT_EQ(root.dir().getNumberOfChildFiles(juce::File::findFiles), 1) << what; // no temporary file
    };

    // The block closes the stream, so the file has its full size before it is measured and packed.
    const juce::File large = profile().getChildFile("large.bin");
    {
        juce::FileOutputStream out(large);
        ASSERT_TRUE(out.openedOk());
        // Seeking to the last position and writing one byte gives a length of 4100000000 without
        // storing the gap. That is still below 4294967295, the largest 32-bit value, so the
        // backup's own limit must leave a margin.
        ASSERT_TRUE(out.setPosition(4100000000LL - 1));
        out.writeByte(1);
    }
    ASSERT_GT(large.getSize(), 4000000000LL);
    refused("a file of 4.1 GB");
    // Removed so that the second refusal can come only from the number of entries.
    ASSERT_TRUE(large.deleteFile());

    const juce::File many = profile().getChildFile("many");
    ASSERT_TRUE(many.createDirectory());
    // 65535 files would just fit by themselves; the fixture's 6 files and the 8 data entries bring
    // the total to 65549.
    for (int i = 0; i < 65535; ++i)
        ASSERT_TRUE(many.getChildFile(juce::String(i)).create()) << i;
    refused("65535 files and the generated entries");
}

// The archive of the running program's own sources: the profile folder the
// settings name, theProgram's text through its stream (nothing loaded, a
// file of one chunk, an imported program of many chunks) and its source.
TEST(ProgramBackup, TheRealProgramAndProfileMakeAnArchiveUnzipAccepts)
{
    korvtest::TempDir root;
    const juce::File profile = root.file("Profiles").getChildFile("Mill");
    ASSERT_TRUE(profile.getChildFile("Scripts").createDirectory());
    korvtest::writeFile(profile.getChildFile("Settings.settings"), "<Settings/>\n");
    korvtest::writeFile(profile.getChildFile("Scripts/_Home.gcode"), "G28\n");
    // The backup finds its folder through these global settings, as parent folder and profile
    // name, so the two together must name the folder created above.
    SetSettingText(theSettings.profilesFolder, profile.getParentDirectory().getFullPathName() + "/");
    SetSettingText(theSettings.profileName, "Mill");
    const juce::File part = root.file("part.gcode");
    korvtest::writeFile(part, "G0 X1\nG1 Y2 F100\nM30\n");
    std::string imported;
    // Runs until the text is at least 1000 bytes longer than three chunks, so reading it back has
    // to cross several chunk borders. The running number in Y makes lost or swapped parts visible.
    for (int i = 0; imported.size() < 3u * Interpreter::LineListCls::chunkSize + 1000; ++i)
        imported += "G1 X" + std::to_string(i % 1000) + " Y" + std::to_string(i) + "\n";

    struct Case {
        const char* name;
        std::function<void()> load;
        std::string text;     // what Data/gcode.txt holds
        bool withSource;
    };
    const Case cases[] = {
        {"no program", [] { theProgram.Clear(); theSourceFilePath.Clear(); }, "", false},
        {"a file of one chunk",
         [&] {
             theProgram.Clear();
             // An ASSERT inside a lambda leaves only the lambda; the test body carries on and its
             // later checks run as well.
             ASSERT_GT(theProgram.LoadFile(part.getFullPathName()), 0);
             theSourceFilePath.Set(part.getFullPathName());
         },
         "G0 X1\nG1 Y2 F100\nM30\n", true},
        {"an imported program of many chunks",
         [&] {
             theProgram.Clear();
             ASSERT_EQ(theProgram.SetText(imported.data(), imported.size()), static_cast<int64_t>(imported.size()));
             theSourceFilePath.Clear();
         },
         imported, false},
    };
    const std::string unzip = Platform::FindInPath("unzip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.load();
        const juce::File target = root.file("backup.zip");
        // ProgramBackupSources takes the profile, program and source path from the global state,
        // so load must have run before this call.
        const BackupResult result = WriteProfileBackup(target, ProgramBackupSources("computer", "device", "usb"));
        ASSERT_TRUE(result.written) << result.error;
        // Unlike the fixture test above, a missing unzip is a failure here and not a skip.
        ASSERT_FALSE(unzip.empty()) << "unzip is not installed (scripts/setup adds it)";
        EXPECT_EQ(RunToEnd(unzip, {"unzip", "-tqq", target.getFullPathName().toStdString()}), 0);

        std::vector<std::string> expected = {"Scripts/_Home.gcode", "Settings.settings"};
        if (c.withSource)
            expected.push_back("Data/Src/part.gcode");
        for (const char* name : {"Data/gcode.txt", "Data/paramsn.txt", "Data/params.txt", "Data/trans.txt",
                                 "Data/warp.txt", "Data/log_computer.txt", "Data/log_device.txt", "Data/log_usb.txt"})
            expected.push_back(name);
        const std::vector<Entry> entries = ReadArchive(target);
        EXPECT_EQ(NamesOf(entries), expected);
        const auto text = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.name == "Data/gcode.txt"; });
        ASSERT_NE(text, entries.end());
        // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not the whole
        // imported program.
        EXPECT_TRUE(text->bytes == c.text) << text->bytes.size() << " bytes, expected " << c.text.size();
        EXPECT_EQ(entries.back().bytes, "usb");
    }
    // The program and its path are global and would otherwise still be loaded in tests that run
    // later in the same process.
    theProgram.Clear();
    theSourceFilePath.Clear();
}

TEST(BackupTarget, ZipIsAppendedToANameWithoutAPoint)
{
    EXPECT_EQ(WithZipExtension(juce::File("/tmp/backup")).getFullPathName(), "/tmp/backup.zip");
    EXPECT_EQ(WithZipExtension(juce::File("/tmp/backup.zip")).getFullPathName(), "/tmp/backup.zip");
    // A point in the file name counts as an existing extension, so the name is kept although it
    // does not end in .zip.
    EXPECT_EQ(WithZipExtension(juce::File("/tmp/my.backup")).getFullPathName(), "/tmp/my.backup");
    // Only the file name is searched for a point; the one in the folder "dir.d" does not count.
    EXPECT_EQ(WithZipExtension(juce::File("/tmp/dir.d/backup")).getFullPathName(), "/tmp/dir.d/backup.zip");
}
