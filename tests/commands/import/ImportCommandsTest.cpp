// The import and export commands as the running program uses them, under
// Xvfb: the chooser answers with a fixture, the dialog opens in its modal
// "Korvander Import" window and is driven with clicks, and OK runs the real
// converter thread, whose program replaces theProgram. The program equals
// what import-run makes of the same file with the same options, and its
// STL export the file export-run writes.
#include "commands/import/ImportCommands.h"

#include "app/look/MyLookAndFeel.h"
#include "app/windows/MyDocumentWindow.h"
#include "converters/drill/NCDrill.h"
#include "converters/dxf/Dxf2GCodeThread.h"
#include "converters/export/GCode2Dxf.h"
#include "converters/export/GCode2STL.h"
#include "converters/export/HeadlessExport.h"
#include "converters/gerber/Gerber2GCode.h"
#include "converters/threads/HeadlessImport.h"
#include "dialogs/import/ImportDialogs.h"
#include "hooks/MainFormHooks.h"
#include "interpreter/Interp.h"
#include "interpreter/LineList.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "settings/MySettings.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// An upper limit for a wait that has gone wrong, not a delay: each wait ends as soon as its
// condition holds.
constexpr int kSafetyWaitMs = 60000;
// The program open before each import. Finding this text unchanged is how the tests show that
// nothing was replaced. It has to end with a line break, because ProgramText puts one after every
// line.
const std::string kLoaded = "G21 G90\nG0 X1 Y2\nG1 X5 F100\nM2\n";

// What the converters and the commands tell the main form.
struct Reports {
    // Guards the three lists below, which the hooks fill while a test may be reading them.
    std::mutex lock;
    // In these tests 5 follows an import that succeeded and 6 one that was refused; other values
    // are recorded but not counted as results.
    std::vector<int> states;
    juce::StringArray stateTexts;
    juce::StringArray messages;
};

// The recorders are free functions that know nothing of the fixture, so the reports live in one
// object for the whole process, and SetUp empties it before each test.
Reports& TheReports()
{
    static Reports reports;
    return reports;
}

void RecordState(int state, const juce::String& text)
{
    const std::lock_guard<std::mutex> guard(TheReports().lock);
    TheReports().states.push_back(state);
    TheReports().stateTexts.add(text);
}

void RecordMessage(const juce::String& title, const juce::String& text)
{
    const std::lock_guard<std::mutex> guard(TheReports().lock);
    TheReports().messages.add(title + ": " + text);
}

std::string ProgramText()
{
    std::string text;
    // The lines are read through the index, so it is brought up to date with the text first.
    theProgram.BuildLineIndex();
    for (int i = 0; i < theProgram.GetLineCount(); ++i) {
        text += std::string(theProgram.GetLineView(i));
        text += "\n";
    }
    return text;
}

void LoadProgram(const std::string& text)
{
    theProgram.Clear();
    theProgram.SetText(text.data(), text.size());
    theProgram.BuildLineIndex();
}

// Every motion record gcode-run gives for a program text.
std::vector<std::string> Records(const std::string& program, const juce::File& folder)
{
    // Picks an unused name, so several calls with the same folder don't overwrite each other's
    // program.
    const juce::File file = folder.getNonexistentChildFile("program", ".nc");
    korvtest::writeFile(file, program);
    std::vector<std::string> records;
    Interpreter::HeadlessRunOptions options;
    Interpreter::RunProgramHeadless(file, options, [&](const std::string& line) { records.push_back(line); });
    return records;
}

// Gives each test fresh settings, a known program and recorded callbacks. The settings, the
// program, the source path, the hooks and the converter threads are global, so whatever a test
// changes there has to be undone in TearDown before the next one starts.
class ImportCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied before LoadSettings changes the global settings, so that TearDown can put the
        // earlier values back.
        saved = std::make_unique<SettingsData>(theSettings);
        LoadSettings();
        {
            const std::lock_guard<std::mutex> guard(TheReports().lock);
            TheReports().states.clear();
            TheReports().stateTexts.clear();
            TheReports().messages.clear();
        }
        MainFormHooks::SetState(&RecordState);
        MainFormHooks::SetShowMessage(&RecordMessage);
        theSourceFilePath.Clear();
        LoadProgram(kLoaded);
        // The callbacks read the fixture's fields when they are called, so a test can still change
        // chosen, busy or previewLoaded after this point.
        commands = std::make_unique<ImportCommands>(MakeSetup());
    }

    void TearDown() override
    {
        // The order matters. A dialog left open by a failed test is closed and its messages are
        // handled while the commands still exist. The converters are then waited for before the
        // hooks, the program and the settings are reset, because a running converter may still use
        // them.
        if (MyDocumentWindow* window = commands->OpenDialogWindow())
            window->CloseWithResult(MyDocumentWindow::kClosed);
        korvtest::gui::DrainMessages();
        commands.reset();
        WaitForConverters();
        MainFormHooks::SetState(nullptr);
        MainFormHooks::SetShowMessage(nullptr);
        theSourceFilePath.Clear();
        theProgram.Clear();
        theSettings = *saved;
    }

    ImportCommandsSetup MakeSetup()
    {
        ImportCommandsSetup setup;
        setup.chooseFile = [this](int kind, bool save) {
            // Each call leaves an entry such as "2 open" or "7 save", so the tests can check which
            // kind of file was asked for, and whether the chooser was asked at all.
            chooserCalls.add(juce::String(kind) + (save ? " save" : " open"));
            return chosen;
        };
        setup.openGCodeFile = [this](const juce::String& path) { openedAsGCode.add(path); };
        setup.machineBusy = [this] { return busy; };
        setup.previewLoaded = [this] { return previewLoaded; };
        setup.refreshAll = [this] { ++refreshes; };
        return setup;
    }

    static void WaitForConverters()
    {
        // The check is an EXPECT, so a thread that doesn't stop in time is reported and the
        // remaining ones are still waited for.
        for (juce::Thread* thread : std::initializer_list<juce::Thread*>{
                 &TheDxf2GCodeThread(), &TheGerber2GCodeThread(), &TheNCDrill2GCodeThread(), &TheGCode2STL(),
                 &TheGCode2Dxf()})
            EXPECT_TRUE(korvtest::WaitFor([thread] { return !thread->isThreadRunning(); }, kSafetyWaitMs));
    }

    // The number of import results (5 or 6) posted so far.
    static size_t ImportResults()
    {
        const std::lock_guard<std::mutex> guard(TheReports().lock);
        size_t count = 0;
        for (int state : TheReports().states)
            count += state == 5 || state == 6 ? 1 : 0;
        return count;
    }

    // The count covers the whole test, since the reports are emptied in SetUp only. A test with
    // several imports has to pass 1, 2, 3 and so on, or an earlier result would satisfy the wait.
    static void WaitForImportResult(size_t count = 1)
    {
        ASSERT_TRUE(korvtest::WaitFor([count] { return ImportResults() >= count; }, kSafetyWaitMs));
        // The result can be posted while the converter thread is still finishing, so the threads
        // are waited for as well.
        WaitForConverters();
    }

    // The dialog the import opened; null (a failure recorded) when none did.
    ImportDialog* OpenDialog(int commandId, const juce::File& file)
    {
        // The chooser callback returns this path when Import asks for a file.
        chosen = file.getFullPathName();
        commands->Import(commandId);
        MyDocumentWindow* window = commands->OpenDialogWindow();
        EXPECT_NE(window, nullptr);
        // The cast is skipped when no window opened, so the failure is recorded without a crash.
        // The function still returns null then, which is why callers assert on the result before
        // using it.
        auto* dialog = window != nullptr ? dynamic_cast<ImportDialog*>(window->GetContent()) : nullptr;
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    static void Click(juce::Button& button)
    {
        // triggerClick only posts the click. Handling the messages here makes its effect visible
        // to the caller's next line.
        button.triggerClick();
        korvtest::gui::DrainMessages();
    }

    static juce::File Fixture(const char* path) { return korvtest::dataDir().getChildFile(path); }

    std::unique_ptr<SettingsData> saved;
    std::unique_ptr<ImportCommands> commands;
    // What the chooser answers next, for opening and saving alike; an empty string means that
    // nothing was chosen.
    juce::String chosen;
    juce::StringArray chooserCalls, openedAsGCode;
    // Read by the commands through machineBusy at the moment they ask, so a test can start the
    // "machine" while a dialog is open.
    bool busy = false;
    bool previewLoaded = true;
    // Counts calls of refreshAll; tests compare it with an earlier value rather than with a fixed
    // number.
    int refreshes = 0;
    korvtest::TempDir folder;
};

TEST_F(ImportCommandsTest, EachDrawingOpensItsDialogInAModalImportWindow)
{
    KORV_REQUIRE_DISPLAY();
    const struct {
        int id;
        const char* fixture;
        const char* heading;
    } cases[] = {
        {107, "converters/dxf/r12_polylines.dxf", "DXF"},
        {108, "converters/dxf/r12_polylines.dxf", "HPGL/PLT"}, // the command decides, not the extension
        {109, "converters/gerber/arcs_g74.gbr", "Gerber"},
        {110, "converters/drill/numpres_plated.drl", "NCDrill"},
    };
    // A loaded path that differs from each drawing's path, so the title bar checks can tell which
    // of the two is shown.
    theSourceFilePath.Set("/earlier/loaded.gcode");
    for (const auto& c : cases) {
        ImportDialog* const opened = OpenDialog(c.id, Fixture(c.fixture));
        ASSERT_NE(opened, nullptr);
        ImportDialog& dialog = *opened;
        MyDocumentWindow* window = commands->OpenDialogWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getName(), "Korvander Import");
        // Its title bar names the file being imported, not the loaded program.
        EXPECT_EQ(MyLookAndFeel::TitleBarPath(*window), Fixture(c.fixture).getFullPathName());
        EXPECT_TRUE(window->isCurrentlyModal());
        EXPECT_FALSE(window->isResizable());
        EXPECT_EQ(dialog.Model().Layout().rows.front().caption, c.heading);
        // A second import while one dialog is open opens nothing.
        commands->ShowImportDialog(2, Fixture(c.fixture).getFullPathName());
        // The same pointer as before shows that the second call neither replaced the window nor
        // closed it.
        EXPECT_EQ(commands->OpenDialogWindow(), window);
        window->closeButtonPressed();
        // The closed window goes away only when the messages are handled, and the next round needs
        // it gone, because an open dialog blocks a new one.
        korvtest::gui::DrainMessages();
        EXPECT_EQ(commands->OpenDialogWindow(), nullptr);
    }
    // One entry per command, 107 to 110 in order. ShowImportDialog got its path directly and so
    // adds none.
    EXPECT_EQ(chooserCalls, (juce::StringArray{"2 open", "3 open", "4 open", "5 open"}));
    // Other windows name the loaded program.
    MyDocumentWindow other(nullptr, false, false, 100, 100, true);
    EXPECT_EQ(MyLookAndFeel::TitleBarPath(other), "/earlier/loaded.gcode");
    // A path set on the window takes precedence over the loaded program's until ShowProgramPath
    // switches back.
    other.SetShownPath("/drawing.dxf");
    EXPECT_EQ(MyLookAndFeel::TitleBarPath(other), "/drawing.dxf");
    other.ShowProgramPath();
    EXPECT_EQ(MyLookAndFeel::TitleBarPath(other), "/earlier/loaded.gcode");
    EXPECT_EQ(ProgramText(), kLoaded);
    EXPECT_EQ(ImportResults(), 0u);
}

TEST_F(ImportCommandsTest, ACancelledOrClosedDxfDialogChangesNothing)
{
    KORV_REQUIRE_DISPLAY();
    const SettingsData before = theSettings;
    // Both ways out are tried: the Cancel button and the close button of the title bar.
    for (int result : {MyDocumentWindow::kCancel, MyDocumentWindow::kClosed}) {
        ImportDialog* const opened = OpenDialog(107, Fixture("converters/dxf/r12_polylines.dxf"));
        ASSERT_NE(opened, nullptr);
        ImportDialog& dialog = *opened;
        // The mode and the feed are really edited first; otherwise unchanged settings would not
        // show that edits stay in the dialog until OK.
        Click(*dialog.OptionRow("Mode")->GetOption(0));
        dialog.NumberField("FeedSpeed")->SetValue(777.0, MySliderBase::kNotifyNow);
        if (result == MyDocumentWindow::kCancel)
            Click(*dialog.Button("Cancel"));
        else
            commands->OpenDialogWindow()->closeButtonPressed();
        korvtest::gui::DrainMessages();
        EXPECT_EQ(commands->OpenDialogWindow(), nullptr);
    }
    EXPECT_EQ(theSettings.importCAD_FeedSpeed, before.importCAD_FeedSpeed);
    EXPECT_EQ(theSettings.importCAD_Mode, before.importCAD_Mode);
    EXPECT_FALSE(TheDxf2GCodeThread().isThreadRunning());
    EXPECT_EQ(ImportResults(), 0u);
    EXPECT_EQ(ProgramText(), kLoaded);
}

TEST_F(ImportCommandsTest, OkWhileTheMachineRunsStoresTheOptionsOnly)
{
    KORV_REQUIRE_DISPLAY();
    ImportDialog* const opened = OpenDialog(109, Fixture("converters/gerber/arcs_g74.gbr"));
    ASSERT_NE(opened, nullptr);
    ImportDialog& dialog = *opened;
    dialog.NumberField("FeedSpeed")->SetValue(321.0, MySliderBase::kNotifyNow);
    // Set only now, because Import refuses to open a dialog on a busy machine. The test shows that
    // OK asks again before it starts the converter.
    busy = true; // a program started meanwhile
    Click(*dialog.Button("OK"));
    EXPECT_EQ(theSettings.importGerber_FeedSpeed, 321.0);
    // Handles whatever OK may have posted, so the checks below don't pass merely because they came
    // too early.
    korvtest::gui::DrainMessages();
    EXPECT_FALSE(TheGerber2GCodeThread().isThreadRunning());
    EXPECT_EQ(ImportResults(), 0u);
    EXPECT_EQ(ProgramText(), kLoaded);
    // And a busy machine refuses the command itself, before any chooser.
    chooserCalls.clear();
    commands->Import(107);
    commands->Export(115);
    EXPECT_TRUE(chooserCalls.isEmpty());
    EXPECT_EQ(commands->OpenDialogWindow(), nullptr);
}

TEST_F(ImportCommandsTest, DxfThroughTheDialogGivesImportRunsProgramAndExportRunsStl)
{
    KORV_REQUIRE_DISPLAY();
    // The options of a profile: 2D, cut in passes; the dialog changes the
    // feed, as the profile's file holds it.
    const juce::File profile = folder.file("Profile");
    ASSERT_TRUE(profile.createDirectory());
    // The profile holds feed 900 and extents 4, while the settings below start with 500 and 0. The
    // dialog has to supply exactly these two values, or the program would not match the one made
    // from the profile.
    const MySettings::Pairs pairs = {{"importCAD_Mode", "0"},     {"importCAD_CutHeight", "-1.5"},
                                     {"importCAD_StepDown", "0.5"}, {"importCAD_FeedSpeed", "900"},
                                     {"importCAD_Extents", "4"}};
    korvtest::writeFile(profile.getChildFile("Settings.settings"), MySettings::ToXml(pairs, "Settings"));
    theSettings.importCAD_Mode = 0;
    theSettings.importCAD_CutHeight = -1.5;
    theSettings.importCAD_StepDown = 0.5;
    theSettings.importCAD_FeedSpeed = 500;
    theSettings.importCAD_Extents = 0;

    const juce::File drawing = Fixture("converters/dxf/r12_polylines.dxf");
    ImportDialog* const opened = OpenDialog(107, drawing);
    ASSERT_NE(opened, nullptr);
    ImportDialog& dialog = *opened;
    dialog.NumberField("FeedSpeed")->SetValue(900.0, MySliderBase::kNotifyNow);
    Click(*dialog.OptionRow("Extents", 3)->GetOption(0)); // bottom-left to the origin
    Click(*dialog.Button("OK"));
    EXPECT_EQ(commands->OpenDialogWindow(), nullptr);
    // OK stores the options at once, so they can be checked before the converter has finished.
    EXPECT_EQ(theSettings.importCAD_FeedSpeed, 900.0);
    EXPECT_EQ(theSettings.importCAD_Extents, 4);
    WaitForImportResult();
    {
        const std::lock_guard<std::mutex> guard(TheReports().lock);
        EXPECT_EQ(TheReports().states.back(), 5) << TheReports().stateTexts.joinIntoString("|");
    }
    // Kept as a string, because it serves both as the text to compare and as the source of the
    // export file further down.
    const std::string imported = ProgramText();
    EXPECT_NE(imported, kLoaded);
    EXPECT_EQ(theSourceFilePath.Get(), drawing.getFullPathName());

    // Export STL of it, through the command, over an existing file.
    const juce::File stl = folder.file("part.stl");
    // With content already in the target, the comparison at the end also proves that the export
    // replaces an existing file.
    korvtest::writeFile(stl, "old");
    chosen = stl.getFullPathName();
    commands->Export(115);
    // The success flag and the error text are read only after the thread has stopped.
    ASSERT_TRUE(korvtest::WaitFor([] { return !TheGCode2STL().isThreadRunning(); }, kSafetyWaitMs));
    EXPECT_TRUE(TheGCode2STL().LastSuccess()) << TheGCode2STL().LastError();
    const std::string exported = korvtest::readFile(stl);

    // import-run and export-run of the same file with the profile's options.
    const HeadlessImportResult reference = RunImportHeadless(drawing, "dxf", profile);
    ASSERT_TRUE(reference.Finished()) << reference.error;
    EXPECT_EQ(imported, reference.program);
    const juce::File root = folder.file("records");
    ASSERT_TRUE(root.createDirectory());
    // The two programs are also run and their motion compared. The minimum of 10 records keeps two
    // empty runs from passing as equal.
    const std::vector<std::string> records = Records(imported, root);
    EXPECT_GT(records.size(), 10u);
    EXPECT_EQ(records, Records(reference.program, root));

    // The headless export takes a file, so the program the dialog produced is written out for it.
    const juce::File programFile = folder.file("imported.nc");
    korvtest::writeFile(programFile, imported);
    const juce::File referenceStl = folder.file("reference.stl");
    const HeadlessExportResult exportReference = RunExportHeadless(programFile, "stl", referenceStl, profile);
    ASSERT_TRUE(exportReference.succeeded) << exportReference.error;
    // A binary STL begins with an 80-byte header and a 4-byte triangle count, so a size above 84
    // means that triangles follow.
    EXPECT_GT(exported.size(), 84u);
    EXPECT_EQ(exported, korvtest::readFile(referenceStl));
    EXPECT_EQ(chooserCalls, (juce::StringArray{"2 open", "7 save"}));
}

TEST_F(ImportCommandsTest, OkImportsEachKindAsImportRunDoes)
{
    KORV_REQUIRE_DISPLAY();
    const struct {
        int id;
        const char* fixture;
        const char* kind;
    } cases[] = {
        {108, "converters/hpgl/colors.hp", "hpgl"},
        {109, "converters/gerber/small.gbr", "gerber"},
        {110, "converters/drill/numpres_plated.drl", "drill"},
    };
    // Raised before each wait, so the first round waits for one result in all, the second for two
    // and the third for three.
    size_t results = 0;
    for (const auto& c : cases) {
        // Restored in each round; otherwise the program left by the previous import would make the
        // check for a changed program pass by itself.
        LoadProgram(kLoaded);
        ImportDialog* const opened = OpenDialog(c.id, Fixture(c.fixture));
        ASSERT_NE(opened, nullptr);
        ImportDialog& dialog = *opened;
        Click(*dialog.Button("OK"));
        WaitForImportResult(++results);
        const std::string imported = ProgramText();
        EXPECT_NE(imported, kLoaded) << c.fixture;
        // import-run with every default, as the settings here.
        const HeadlessImportResult reference = RunImportHeadless(Fixture(c.fixture), c.kind, juce::File());
        // import-run takes the state and message hooks for its run.
        MainFormHooks::SetState(&RecordState);
        // Both recorders have to be back before the next round, whose wait counts the states that
        // RecordState stores and would otherwise run into its time limit.
        MainFormHooks::SetShowMessage(&RecordMessage);
        ASSERT_TRUE(reference.Finished()) << c.fixture << ": " << reference.error;
        EXPECT_EQ(imported, reference.program) << c.fixture;
    }
}

TEST_F(ImportCommandsTest, AFileTheConverterRefusesKeepsTheOpenProgramAndSaysWhy)
{
    KORV_REQUIRE_DISPLAY();
    const juce::File broken = folder.file("broken.dxf");
    // Group code 10 announces an X coordinate, and the line after it can't be read as a number.
    korvtest::writeFile(broken, "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n");
    ImportDialog* const opened = OpenDialog(107, broken);
    ASSERT_NE(opened, nullptr);
    ImportDialog& dialog = *opened;
    Click(*dialog.Button("OK"));
    WaitForImportResult();
    // Taken only after WaitForImportResult has returned: that function locks the same mutex, which
    // can't be locked twice by one thread.
    const std::lock_guard<std::mutex> guard(TheReports().lock);
    ASSERT_EQ(TheReports().states.back(), 6);
    EXPECT_TRUE(TheReports().stateTexts[TheReports().stateTexts.size() - 1].isNotEmpty());
    EXPECT_EQ(ProgramText(), kLoaded);
    // SetUp emptied the path, and a refused drawing must not become the program's source.
    EXPECT_EQ(theSourceFilePath.Get(), "");
}

TEST_F(ImportCommandsTest, ACancelledDrillDialogLeavesTheSourcePath)
{
    KORV_REQUIRE_DISPLAY();
    // Set to a known path, so that a cancelled dialog that changed or cleared it would be noticed.
    theSourceFilePath.Set("/programs/loaded.nc");
    ImportDialog* const opened = OpenDialog(110, Fixture("converters/drill/numpres_plated.drl"));
    ASSERT_NE(opened, nullptr);
    ImportDialog& dialog = *opened;
    Click(*dialog.Button("Cancel"));
    EXPECT_EQ(theSourceFilePath.Get(), "/programs/loaded.nc");
    EXPECT_EQ(ProgramText(), kLoaded);
}

TEST_F(ImportCommandsTest, GCodeAndCsvImportsAndEmptyChoices)
{
    KORV_REQUIRE_DISPLAY();
    // "Import G-Code ..." hands any file to the program's open.
    const juce::File drawing = Fixture("converters/dxf/r12_polylines.dxf");
    // A DXF drawing is chosen on purpose: the command passes it on by path, whatever its
    // extension, and opens no import dialog.
    chosen = drawing.getFullPathName();
    commands->Import(106);
    EXPECT_EQ(openedAsGCode, juce::StringArray{drawing.getFullPathName()});
    EXPECT_EQ(commands->OpenDialogWindow(), nullptr);
    // Nothing chosen, or a folder: only a refresh.
    for (const juce::String& choice : {juce::String(), folder.dir().getFullPathName()}) {
        chosen = choice;
        // Each choice has to add exactly one refresh, so the count is taken anew in every round.
        const int before = refreshes;
        commands->Import(107);
        EXPECT_EQ(refreshes, before + 1);
        EXPECT_EQ(commands->OpenDialogWindow(), nullptr);
    }
    // CSV: no dialog, the converter at once.
    const juce::File points = folder.file("points.csv");
    korvtest::writeFile(points, "1,2,0\n3,4,0\n");
    chosen = points.getFullPathName();
    commands->Import(111);
    EXPECT_EQ(commands->OpenDialogWindow(), nullptr);
    // Without a dialog there is no OK to click; the command itself has started the converter, and
    // its result is awaited here.
    WaitForImportResult();
    const std::lock_guard<std::mutex> guard(TheReports().lock);
    EXPECT_EQ(TheReports().states.back(), 5) << TheReports().stateTexts.joinIntoString("|");
}

TEST_F(ImportCommandsTest, GCodeExportReplacesTheTargetWholeOrReportsAndLeavesIt)
{
    KORV_REQUIRE_DISPLAY();
    const juce::File target = folder.file("out.nc");
    korvtest::writeFile(target, "old program\n");
    chosen = target.getFullPathName();
    commands->Export(112);
    // Read straight after the command with no wait, unlike the STL and DXF exports, which run on
    // threads.
    EXPECT_EQ(korvtest::readFile(target), kLoaded);
    EXPECT_TRUE(TheReports().messages.isEmpty());
    // The target is the only entry in the folder, so any helper file the export might have used is
    // gone again.
    EXPECT_EQ(folder.dir().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1); // no temporary left

    // A target in a folder that is not there: reported, nothing written.
    chosen = folder.file("missing/out.nc").getFullPathName();
    commands->Export(112);
    // Exactly one message, since the successful export before it reported none.
    ASSERT_EQ(TheReports().messages.size(), 1);
    EXPECT_TRUE(TheReports().messages[0].startsWith("Korvander Export: ")) << TheReports().messages[0];
    // The export must not create the missing folder either.
    EXPECT_FALSE(folder.file("missing").exists());

    // Without a preview nothing is chosen; the states are refreshed.
    previewLoaded = false;
    chooserCalls.clear();
    // The earlier exports may have refreshed too, so only the difference counts.
    const int before = refreshes;
    commands->Export(112);
    EXPECT_TRUE(chooserCalls.isEmpty());
    EXPECT_EQ(refreshes, before + 1);
}

TEST_F(ImportCommandsTest, AFailedDxfExportLeavesTheOldFileAndIsReported)
{
    KORV_REQUIRE_DISPLAY();
    // Valid lines come first, so the failure arises after part of the program has already been
    // accepted.
    LoadProgram("G21 G90\nG1 X5 F100\nG1 Q7 X\n"); // the interpreter refuses the last line
    const juce::File target = folder.file("out.dxf");
    korvtest::writeFile(target, "old drawing");
    chosen = target.getFullPathName();
    commands->Export(113);
    ASSERT_TRUE(korvtest::WaitFor([] { return !TheGCode2Dxf().isThreadRunning(); }, kSafetyWaitMs));
    EXPECT_FALSE(TheGCode2Dxf().LastSuccess());
    // The drawing from before has to survive complete, not be cut short or replaced by a partial
    // one.
    EXPECT_EQ(korvtest::readFile(target), "old drawing");
    // The message can arrive after the thread has ended, so it gets a wait of its own.
    ASSERT_TRUE(korvtest::WaitFor(
        [] {
            const std::lock_guard<std::mutex> guard(TheReports().lock);
            return !TheReports().messages.isEmpty();
        },
        kSafetyWaitMs));
    // Locked only now, because the condition above takes the same mutex on each try and would
    // block if it were already held here.
    const std::lock_guard<std::mutex> guard(TheReports().lock);
    EXPECT_TRUE(TheReports().messages[0].startsWith("Korvander Export: ")) << TheReports().messages[0];
}

} // namespace
