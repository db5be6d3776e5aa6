// Drawings imported as a user imports them: File > Import ... from the menu
// bar, the file named in the program's own file chooser, the option dialog
// answered with OK, all by X events; the program is read back over the
// control socket (its lines, the preview's count), from the listing and
// from the main window's title. A DXF becomes the program; a board that
// yields no move fails with the import's alert and the loaded program stays.
#include "MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiDump;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

// The program the importer makes of the drawing with the profile's
// default options (checked by the converter's own tests).
juce::File Drawing() { return korvtest::dataDir().getChildFile("converters/dxf/r12_polylines.dxf"); }
juce::File ItsProgram() { return korvtest::dataDir().getChildFile("converters/dxf/r12_polylines.gcode"); }

// The options dialog of an import shows, in its window "Korvander Import".
bool OptionsShow(ProgramSession& program)
{
    return program.Ui("Korvander Import").value_or(UiSnapshot{}).Find("Korvander Import/OK") != nullptr;
}

// Chooses the menu item (File > ...), names the file in the program's own
// chooser (its path typed into the file name box, then "Open") and answers
// the option dialog with OK, all by X events. False, with the step that
// failed in `why`, when a step never came about.
bool ImportThroughTheMenu(ProgramSession& program, const std::string& item, const juce::File& file, std::string& why)
{
    if (!korvtest::e2e::ChooseMenuItem(program, "File", item)) {
        why = "the menu item: " + program.Why() + UiDump(program);
        return false;
    }
    const auto nameBox = program.WaitForItem("FileBrowserComponent/TextEditor", [](const UiItem& i) {
        return i.Enabled() && i.Reachable() && i.w > 100;
    });
    if (!nameBox || !Xdo::Click(nameBox->CentreX(), nameBox->CentreY()) || !Xdo::Key("ctrl+a") ||
        !Xdo::Type(file.getFullPathName().toStdString())) {
        why = "the chooser's name box: " + program.Why() + UiDump(program);
        return false;
    }
    const std::string name = file.getFileName().toStdString();
    if (!program.WaitUntilUi("FileBrowserComponent/TextEditor",
                             [&](const UiItem& i) { return i.text.find(name) != std::string::npos; })) {
        why = "the typed name: " + program.Why();
        return false;
    }
    if (!program.ClickTextUntil("Open", "Open/Open", [&] { return OptionsShow(program); })) {
        why = "the chooser's Open: " + program.Why() + UiDump(program);
        return false;
    }
    if (!program.ClickItemUntil("Korvander Import/OK", [&] { return !OptionsShow(program); })) {
        why = "the option dialog's OK: " + program.Why() + UiDump(program);
        return false;
    }
    return true;
}

} // namespace

TEST(ImportEndToEnd, ADxfImportedThroughItsDialogIsTheProgramListedAndPreviewed)
{
    KORV_REQUIRE_E2E();
    ASSERT_TRUE(Drawing().existsAsFile());
    const juce::StringArray expected = juce::StringArray::fromLines(ItsProgram().loadFileAsString().trimEnd());
    ASSERT_GT(expected.size(), 50);

    ProgramSession::Options options;
    // The program's own chooser (the platform's would be another program).
    options.settings = {"<displayDialogNative>0</displayDialogNative>"};
    ProgramSession program(options);
    ASSERT_TRUE(program.Start()) << program.Why();
    // A program loaded before, named in the caption.
    const juce::File before = program.Root().getChildFile("before.nc");
    ASSERT_TRUE(before.replaceWithText("G21 G90\nG0 X1 Y1\nM30\n"));
    ASSERT_TRUE(program.Control().Send("open " + before.getFullPathName().toStdString()));
    const auto captionNames = [&](const juce::File& file) {
        return program.WaitUntilUi("main", [&](const UiItem& window) {
            return window.path == "main"
                   && korvtest::e2e::CaptionNames(window.text, program.Title().toStdString(),
                                                  file.getFullPathName().toStdString());
        });
    };
    ASSERT_TRUE(captionNames(before)) << program.Why();

    std::string why;
    ASSERT_TRUE(ImportThroughTheMenu(program, "Import DXF ...", Drawing(), why)) << why;

    // The imported program: every line, listed and previewed.
    const std::string lines = std::to_string(expected.size());
    ASSERT_TRUE(program.WaitForReply("linecount", [&](const std::string& r) { return r == lines; })) << program.Why();
    // The preview ran through all of it (its count takes in the lines the
    // M-code scripts run) and has a tool path.
    ASSERT_TRUE(program.WaitForReply("param _linecount", [&](const std::string& r) {
        return juce::String(r).getIntValue() >= expected.size();
    })) << program.Why();
    EXPECT_TRUE(program.WaitForReply("param _file_totallen", [](const std::string& r) {
        return juce::String(r).getDoubleValue() > 10.0;
    })) << program.Why();
    EXPECT_TRUE(program.WaitUntilUi("Comp_GCode/RowComponent", [&](const UiItem& row) {
        return row.text == "1: " + expected[0].toStdString();
    })) << program.Why();
    // Every row the listing shows is the line of the converted drawing.
    const auto ui = program.Ui();
    ASSERT_TRUE(ui);
    int rows = 0;
    for (const UiItem* row : ui->FindAll("Comp_GCode/RowComponent")) {
        const juce::String text(row->text);
        const int number = text.upToFirstOccurrenceOf(":", false, false).getIntValue();
        if (!text.containsChar(':') || number < 1)
            continue;
        ASSERT_LE(number, expected.size()) << row->text;
        EXPECT_EQ(text.fromFirstOccurrenceOf(": ", false, false), expected[number - 1]) << row->text;
        ++rows;
    }
    EXPECT_GT(rows, 10);
    EXPECT_FALSE(OptionsShow(program));
    // The caption the main window's title bar draws names the drawing
    // imported, no longer the program loaded before.
    EXPECT_TRUE(captionNames(Drawing())) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

// A board whose objects hold no copper (a flash and a track of a zero-size
// aperture) yields no move: the import's failure alert says why, and the
// program the user had loaded stays, listed, with its title.
TEST(ImportEndToEnd, ABoardThatYieldsNoMoveFailsWithItsAlertAndKeepsTheLoadedProgram)
{
    KORV_REQUIRE_E2E();
    ProgramSession::Options options;
    options.settings = {"<displayDialogNative>0</displayDialogNative>"};
    ProgramSession program(options);
    ASSERT_TRUE(program.Start()) << program.Why();
    const juce::File loaded = program.Root().getChildFile("kept.gcode");
    ASSERT_TRUE(loaded.replaceWithText("G21 G90\nG0 X0 Y0\nG1 X10 F100\nG1 Y10\nM30\n"));
    const juce::File board = program.Root().getChildFile("no_copper.gbr");
    ASSERT_TRUE(board.replaceWithText("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0*%\nD10*\nX0Y0D03*\nX0Y0D02*\n"
                                      "X100000Y0D01*\nM02*\n"));

    ASSERT_TRUE(program.Control().Send("open " + loaded.getFullPathName().toStdString()));
    ASSERT_TRUE(program.WaitForReply("linecount", [](const std::string& r) { return r == "5"; })) << program.Why();
    // The caption names the loaded program (its path cut short with "..."
    // where the title bar has no room for all of it).
    const auto captionNamesLoaded = [&] {
        return program.WaitUntilUi("main", [&](const UiItem& window) {
            return window.path == "main"
                   && korvtest::e2e::CaptionNames(window.text, program.Title().toStdString(),
                                                  loaded.getFullPathName().toStdString());
        });
    };
    ASSERT_TRUE(captionNamesLoaded()) << program.Why();

    std::string why;
    ASSERT_TRUE(ImportThroughTheMenu(program, "Import Gerber ...", board, why)) << why;

    // The import's failure alert, with the reason.
    const std::optional<UiItem> alert = program.WaitForItem("Error in import file!", [](const UiItem& item) {
        return item.type == "juce::AlertWindow" && item.text.find("draws no copper") != std::string::npos;
    });
    ASSERT_TRUE(alert) << program.Why() << UiDump(program);
    // The loaded program stays: its lines, its first row listed, its title.
    EXPECT_EQ(program.Control().Ask("linecount").value_or(""), "5");
    EXPECT_TRUE(program.WaitUntilUi("Comp_GCode/RowComponent", [](const UiItem& row) {
        return row.text == "1: G21 G90";
    })) << program.Why();
    EXPECT_TRUE(captionNamesLoaded()) << program.Why();

    // Closed with its button, the program is still the one loaded.
    const std::optional<UiItem> ok = program.WaitForItem("Error in import file!/OK");
    ASSERT_TRUE(ok) << program.Why() << UiDump(program);
    ASSERT_TRUE(Xdo::Click(ok->CentreX(), ok->CentreY()));
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return !program.Ui().value_or(UiSnapshot{}).Find("Error in import file!/OK"); }));
    EXPECT_EQ(program.Control().Ask("linecount").value_or(""), "5");

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
