// The file commands' chooser as a user meets it, by X events on the real
// program with its default settings: each kind's filter entries are offered
// in their order in the chooser's "Files of type" box (an import's drawings
// first, then all files; File/Open's all files, then each kind it opens),
// the chosen type is used, and File/Export Settings asks with the same
// chooser, titled "Save", the main form busy meanwhile, and writes the file.
#include "MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiDump;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

// The platform's chooser (zenity, kdialog) would be another program.
bool PlatformChooserInstalled()
{
    return korvtest::RunAndCapture({"sh", "-c", "command -v zenity || command -v kdialog"}).exitCode == 0;
}

// The items of the popup that shows, top to bottom.
std::vector<std::string> PopupItems(ProgramSession& program)
{
    std::vector<const UiItem*> items;
    const std::optional<UiSnapshot> ui = program.Ui("menu");
    if (!ui)
        return {};
    for (const UiItem& item : ui->items)
        if (korvtest::e2e::IsMenuPath(item.path) && item.path.find('/') != std::string::npos && !item.text.empty())
            items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const UiItem* a, const UiItem* b) { return a->y < b->y; });
    std::vector<std::string> texts;
    for (const UiItem* item : items)
        texts.push_back(item->text);
    return texts;
}

// Opens the chooser's "Files of type" box and returns what it offers; the
// popup stays open.
std::vector<std::string> OfferedTypes(ProgramSession& program, const std::string& chooser,
                                      const std::string& first)
{
    if (!program.ClickItem(chooser + "/filesOfType"))
        return {};
    if (!program.WaitForItem("menu/" + first, [](const UiItem& i) { return i.Reachable(); }))
        return {};
    return PopupItems(program);
}

bool ChoosePopupItem(ProgramSession& program, const std::string& text)
{
    const std::string path = "menu/" + text;
    const std::optional<UiItem> item = program.WaitForItem(path, [](const UiItem& i) { return i.Reachable(); });
    const auto seen = std::chrono::steady_clock::now();
    if (!item || !Xdo::Move(item->CentreX(), item->CentreY()))
        return false;
    if (!program.WaitUntilUi(path, [](const UiItem& i) { return i.Has('s'); }))
        return false;
    korvtest::e2e::WaitOutTheMenusOpeningGuard(seen);
    return program.ClickItemUntil(path, [&] { return korvtest::e2e::MenusClosed(program); });
}

bool TypeIntoNameBox(ProgramSession& program, const std::string& chooser, const juce::File& file)
{
    const auto nameBox = program.WaitForItem(chooser + "/FileBrowserComponent/TextEditor", [](const UiItem& item) {
        return item.Enabled() && item.Reachable() && item.w > 100;
    });
    if (!nameBox || !Xdo::Click(nameBox->CentreX(), nameBox->CentreY()) || !Xdo::Key("ctrl+a"))
        return false;
    if (!Xdo::Type(file.getFullPathName().toStdString()))
        return false;
    return program.WaitUntilUi(chooser + "/FileBrowserComponent/TextEditor", [&](const UiItem& item) {
        return item.text.find(file.getFileName().toStdString()) != std::string::npos;
    });
}

bool ChooserShows(ProgramSession& program, const std::string& chooser)
{
    return program.Ui(chooser).value_or(UiSnapshot{}).Find(chooser + "/filesOfType") != nullptr;
}

bool Busy(ProgramSession& program)
{
    return program.Ui("busyOverlay").value_or(UiSnapshot{}).Find("main/busyOverlay") != nullptr;
}

} // namespace

TEST(FileChooserEndToEnd, ImportAndOpenOfferTheirKindsTypesInOrder)
{
    KORV_REQUIRE_E2E();
    if (PlatformChooserInstalled())
        GTEST_SKIP() << "the platform's chooser is installed: the program's own is not shown";
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();

    // An import: its drawings first, then every file.
    ASSERT_TRUE(korvtest::e2e::ChooseMenuItem(program, "File", "Import DXF ...")) << program.Why() << UiDump(program);
    ASSERT_TRUE(program.WaitUntilUi("Open/filesOfType", [](const UiItem& i) { return i.text == "DXF Files"; }))
        << program.Why();
    EXPECT_TRUE(Busy(program)) << UiDump(program);
    EXPECT_EQ(OfferedTypes(program, "Open", "All Files"), (std::vector<std::string>{"DXF Files", "All Files"}))
        << UiDump(program);
    ASSERT_TRUE(ChoosePopupItem(program, "All Files")) << program.Why() << UiDump(program);
    EXPECT_TRUE(program.WaitUntilUi("Open/filesOfType", [](const UiItem& i) { return i.text == "All Files"; }))
        << program.Why();
    ASSERT_TRUE(program.ClickTextUntil("Cancel", "Open", [&] { return !ChooserShows(program, "Open"); }))
        << program.Why() << UiDump(program);
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return !Busy(program); })) << UiDump(program);

    // File/Open: every file first, then each kind it opens or imports.
    ASSERT_TRUE(korvtest::e2e::ChooseMenuItem(program, "File", "Open ...")) << program.Why() << UiDump(program);
    ASSERT_TRUE(program.WaitUntilUi("Open/filesOfType", [](const UiItem& i) { return i.text == "All Files"; }))
        << program.Why();
    EXPECT_EQ(OfferedTypes(program, "Open", "G-Code Files"),
              (std::vector<std::string>{"All Files", "G-Code Files", "DXF Files", "PLT/HPGL Files", "Gerber Files",
                                        "NC Drill Files", "CSV Files"}))
        << UiDump(program);
    ASSERT_TRUE(ChoosePopupItem(program, "G-Code Files")) << program.Why() << UiDump(program);
    ASSERT_TRUE(program.WaitUntilUi("Open/filesOfType", [](const UiItem& i) { return i.text == "G-Code Files"; }))
        << program.Why();

    // The chosen file opens.
    const juce::File file = program.Root().getChildFile("square.nc");
    ASSERT_TRUE(file.replaceWithText("G0 X0 Y0\nG1 X10 F300\nG1 Y10\n"));
    ASSERT_TRUE(TypeIntoNameBox(program, "Open", file)) << program.Why() << UiDump(program);
    ASSERT_TRUE(program.ClickTextUntil("Open", "Open/Open", [&] { return !ChooserShows(program, "Open"); }))
        << program.Why() << UiDump(program);
    EXPECT_TRUE(program.WaitForReply("linecount", [](const std::string& r) { return r == "3"; })) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

TEST(FileChooserEndToEnd, ExportSettingsAsksWithTheSaveChooserAndWritesTheFile)
{
    KORV_REQUIRE_E2E();
    if (PlatformChooserInstalled())
        GTEST_SKIP() << "the platform's chooser is installed: the program's own is not shown";
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();

    ASSERT_TRUE(korvtest::e2e::ChooseMenuItem(program, "File", "Export Settings ...")) << program.Why()
                                                                                        << UiDump(program);
    ASSERT_TRUE(program.WaitUntilUi("Save/filesOfType", [](const UiItem& i) { return i.text == "Settings Files"; }))
        << program.Why() << UiDump(program);
    EXPECT_TRUE(Busy(program)) << UiDump(program);
    EXPECT_EQ(OfferedTypes(program, "Save", "All Files"), (std::vector<std::string>{"Settings Files", "All Files"}))
        << UiDump(program);
    korvtest::e2e::CloseMenus(program);

    // A name without extension gets the settings file's.
    const juce::File folder = program.Root().getChildFile("exported");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(TypeIntoNameBox(program, "Save", folder.getChildFile("machine"))) << program.Why() << UiDump(program);
    const juce::File written = folder.getChildFile("machine.settings");
    ASSERT_TRUE(program.ClickTextUntil("Save", "Save/Save", [&] {
        return written.loadFileAsString().contains("</Settings>");
    })) << program.Why() << program.Output() << UiDump(program);
    const juce::String text = written.loadFileAsString();
    // The profile's settings: its description is the window's title.
    EXPECT_TRUE(text.contains("<description>" + program.Title() + "</description>")) << text;
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return !Busy(program) && !ChooserShows(program, "Save"); }))
        << UiDump(program);

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
