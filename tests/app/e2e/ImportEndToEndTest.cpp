// A DXF imported as a user imports it: File > Import DXF ... from the menu
// bar, the file named in the program's own file chooser, the option dialog
// answered with OK, all by X events; the imported program is read back over
// the control socket (its lines, the preview's count), from the listing and
// from the main window's title.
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

    ASSERT_TRUE(korvtest::e2e::ChooseMenuItem(program, "File", "Import DXF ...")) << program.Why() << UiDump(program);

    // The chooser: the drawing's path typed into its file name box, then its
    // "Open" button.
    const auto nameBox = program.WaitForItem("FileBrowserComponent/TextEditor", [](const UiItem& item) {
        return item.Enabled() && item.Reachable() && item.w > 100;
    });
    ASSERT_TRUE(nameBox) << program.Why() << UiDump(program);
    ASSERT_TRUE(Xdo::Click(nameBox->CentreX(), nameBox->CentreY()));
    ASSERT_TRUE(Xdo::Key("ctrl+a"));
    ASSERT_TRUE(Xdo::Type(Drawing().getFullPathName().toStdString()));
    ASSERT_TRUE(program.WaitUntilUi("FileBrowserComponent/TextEditor", [](const UiItem& item) {
        return item.text.find("r12_polylines.dxf") != std::string::npos;
    })) << program.Why();
    const auto shows = [&](const std::string& pattern) {
        return program.Ui("Korvander Import").value_or(UiSnapshot{}).Find(pattern) != nullptr;
    };
    ASSERT_TRUE(program.ClickTextUntil("Open", "Open/Open", [&] { return shows("Korvander Import/OK"); }))
        << program.Why() << UiDump(program);

    // The option dialog, in its window "Korvander Import": OK.
    ASSERT_TRUE(program.ClickItemUntil("Korvander Import/OK", [&] { return !shows("Korvander Import/OK"); }))
        << program.Why() << UiDump(program);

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
    EXPECT_FALSE(program.Ui("Korvander Import").value_or(UiSnapshot{}).Find("Korvander Import/OK"));
    // The main window's title names the drawing imported.
    const std::string title = program.Title().toStdString() + " - " + Drawing().getFullPathName().toStdString();
    EXPECT_TRUE(program.WaitUntilUi("main", [&](const UiItem& window) { return window.text == title; }))
        << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
