// A program exported as a user exports it: File > Export DXF ... from the
// menu bar, the program's own file chooser proposing the program's name
// with the drawing's extension, its "Save" button, all by X events; the
// drawing the exporter wrote is read back from the folder.
#include "MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiDump;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;

const char* const kSquare = "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F300\nG1 X10 F600\nG1 Y10\nG1 X0\nG1 Y0\nG0 Z1\n";

} // namespace

TEST(ExportEndToEnd, ADxfExportProposesTheProgramsNameAndWritesTheDrawing)
{
    KORV_REQUIRE_E2E();
    ProgramSession::Options options;
    // The program's own chooser (the platform's would be another program).
    options.settings = {"<displayDialogNative>0</displayDialogNative>"};
    ProgramSession program(options);
    ASSERT_TRUE(program.Start()) << program.Why();
    const juce::File folder = program.Root().getChildFile("parts");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File file = folder.getChildFile("square.gcode");
    ASSERT_TRUE(file.replaceWithText(kSquare));
    ASSERT_TRUE(program.Control().Send("open " + file.getFullPathName().toStdString()));
    // Exported once the preview has the program.
    ASSERT_TRUE(program.WaitForReply("param _linecount", [](const std::string& r) {
        return juce::String(r).getDoubleValue() == 8.0;
    })) << program.Why();

    ASSERT_TRUE(korvtest::e2e::ChooseMenuItem(program, "File", "Export DXF ...")) << program.Why() << UiDump(program);

    // The chooser opens in the program's folder with its name as a drawing
    // (not a bare ".dxf").
    const auto nameBox = program.WaitForItem("Save/FileBrowserComponent/TextEditor", [](const UiItem& item) {
        return item.Enabled() && item.Reachable() && item.w > 100;
    });
    ASSERT_TRUE(nameBox) << program.Why() << UiDump(program);
    EXPECT_EQ(nameBox->text, "square.dxf") << UiDump(program);
    const juce::File drawing = folder.getChildFile("square.dxf");
    ASSERT_TRUE(program.ClickTextUntil("Save", "Save/Save", [&] {
        return drawing.loadFileAsString().trimEnd().endsWith("EOF");
    })) << program.Why() << program.Output() << UiDump(program);
    const juce::String text = drawing.loadFileAsString();
    // The cut (plunge, square, nothing of the traverses) as a 3D polyline.
    EXPECT_TRUE(text.contains("ENTITIES")) << text;
    EXPECT_TRUE(text.contains("POLYLINE")) << text;
    EXPECT_GE(juce::StringArray::fromLines(text).indexOf("VERTEX"), 0) << text;

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
