// The profile backed up as a user backs it up: a program opened, File >
// Backup Profile ... from the menu bar, a name typed into the program's own
// save chooser and its "Save" button, all by X events. The archive is
// tested by unzip and read back: every file of the profile, the program's
// source and text, the parameter and transformation texts and the three
// reports, in their order.
#include "MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiDump;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

const char* const kPart = "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F300\nG1 X10 F600\nG1 Y10\nG0 Z1\nM30\n";

// unzip's test of every entry; its exit code (-1: it did not end).
int UnzipTest(const juce::File& archive, juce::String& output)
{
    juce::ChildProcess unzip;
    if (!unzip.start(juce::StringArray{"unzip", "-t", archive.getFullPathName()}))
        return -1;
    output = unzip.readAllProcessOutput();
    return unzip.waitForProcessToFinish(korvtest::e2e::kWaitMs) ? static_cast<int>(unzip.getExitCode()) : -1;
}

std::string EntryText(juce::ZipFile& zip, const juce::String& name)
{
    const int index = zip.getIndexOfFileName(name);
    std::unique_ptr<juce::InputStream> stream(index >= 0 ? zip.createStreamForEntry(index) : nullptr);
    juce::MemoryBlock data;
    if (stream != nullptr)
        stream->readIntoMemoryBlock(data);
    return std::string(static_cast<const char*>(data.getData()), data.getSize());
}

} // namespace

TEST(BackupEndToEnd, TheMenuWritesAnArchiveUnzipAccepts)
{
    KORV_REQUIRE_E2E();
    ProgramSession::Options options;
    // The program's own chooser (the platform's would be another program).
    options.settings = {"<displayDialogNative>0</displayDialogNative>"};
    ProgramSession program(options);
    ASSERT_TRUE(program.Start()) << program.Why();
    // A script in a folder of the profile, and the program opened from a file.
    ASSERT_TRUE(program.Profile().getChildFile("Scripts").createDirectory());
    korvtest::writeFile(program.Profile().getChildFile("Scripts/UD1.gcode"), "G0 X1\n");
    const juce::File part = program.Root().getChildFile("part.gcode");
    korvtest::writeFile(part, kPart);
    ASSERT_TRUE(program.Control().Send("open " + part.getFullPathName().toStdString()));
    ASSERT_TRUE(program.WaitForReply("linecount", [](const std::string& r) { return r == "7"; })) << program.Why();

    ASSERT_TRUE(korvtest::e2e::ChooseMenuItem(program, "File", "Backup Profile ...")) << program.Why() << UiDump(program);
    ASSERT_TRUE(program.WaitForItem("Save/FileBrowserComponent/TextEditor", [](const UiItem& item) {
        return item.Enabled() && item.Reachable() && item.w > 100;
    })) << program.Why() << UiDump(program);
    const juce::File folder = program.Root().getChildFile("backups");
    ASSERT_TRUE(folder.createDirectory());
    // A name without an extension: the archive gets ".zip".
    ASSERT_TRUE(program.ClickItemUntil("Save/FileBrowserComponent/TextEditor", [&] {
        const auto box = program.Ui("Save");
        const UiItem* item = box ? box->Find("Save/FileBrowserComponent/TextEditor") : nullptr;
        return item != nullptr && item->Focused();
    })) << program.Why() << UiDump(program);
    ASSERT_TRUE(Xdo::Key("ctrl+a"));
    ASSERT_TRUE(Xdo::Type(folder.getChildFile("mill").getFullPathName().toStdString()));
    ASSERT_TRUE(program.WaitUntilUi("Save/FileBrowserComponent/TextEditor", [](const UiItem& item) {
        return item.text.find("backups/mill") != std::string::npos;
    })) << program.Why();
    // The archive takes its name only once it is whole.
    const juce::File archive = folder.getChildFile("mill.zip");
    ASSERT_TRUE(program.ClickTextUntil("Save", "Save/Save", [&] { return archive.existsAsFile(); }))
        << program.Why() << program.Output() << UiDump(program);
    EXPECT_FALSE(program.Output().find("The profile backup was not written") != std::string::npos) << program.Output();
    juce::String unzipSaid;
    EXPECT_EQ(UnzipTest(archive, unzipSaid), 0) << unzipSaid;

    juce::ZipFile zip(archive);
    std::vector<std::string> names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.push_back(zip.getEntry(i)->filename.toStdString());
    // The profile's files first, each by its path in the profile.
    std::set<std::string> profileEntries;
    for (const std::string& name : names)
        if (name.rfind("Data/", 0) != 0)
            profileEntries.insert(name);
    for (const char* name : {"Settings.settings", "Keys.txt", "Scripts/UD1.gcode"})
        EXPECT_EQ(profileEntries.count(name), 1u) << name << " is not in the archive";
    for (const std::string& name : profileEntries)
        EXPECT_TRUE(program.Profile().getChildFile(name).existsAsFile()) << name << " is no file of the profile";
    EXPECT_EQ(EntryText(zip, "Scripts/UD1.gcode"), "G0 X1\n");
    // Then the running program's own entries, in their order.
    const std::vector<std::string> data = {"Data/Src/part.gcode",  "Data/gcode.txt",        "Data/paramsn.txt",
                                           "Data/params.txt",      "Data/trans.txt",        "Data/warp.txt",
                                           "Data/log_computer.txt", "Data/log_device.txt", "Data/log_usb.txt"};
    ASSERT_GE(names.size(), data.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(data.size()), names.end()), data);
    EXPECT_EQ(names.size(), profileEntries.size() + data.size());
    EXPECT_EQ(EntryText(zip, "Data/Src/part.gcode"), kPart);
    EXPECT_EQ(EntryText(zip, "Data/gcode.txt"), kPart);
    const std::string trans = EntryText(zip, "Data/trans.txt");
    EXPECT_EQ(trans.rfind(";MatrixXYZFor\r\n", 0), 0u) << trans;
    EXPECT_NE(EntryText(zip, "Data/params.txt").find("_workoff_x\t"), std::string::npos);
    EXPECT_EQ(EntryText(zip, "Data/warp.txt").rfind(";Warp\r\n", 0), 0u);
    const std::string computer = EntryText(zip, "Data/log_computer.txt");
    EXPECT_NE(computer.find("Device type:      Linux "), std::string::npos) << computer;
    EXPECT_EQ(computer.find("Windows"), std::string::npos) << computer;

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
