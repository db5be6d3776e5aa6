/*
 * Drives the editor form against a fake machine made of three callbacks, which report the busy
 * flag and record the replaced program and the error shown. A test usually fills the global
 * theProgram, has the editor copy it into its document, changes the document and then presses a
 * button through the form's click handler. The outcome is read from the fixture's recorded
 * strings, so theProgram itself stays as the test set it. Because theProgram and theSourceFilePath
 * are global, the fixture empties both when a test ends.
 */
#include "panels/editor/Form_Editor.h"

#include "hooks/MainFormHooks.h"
#include "interpreter/Interp.h"
#include "interpreter/LineList.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"

#include <gtest/gtest.h>

namespace {

struct EditorFixture : ::testing::Test {
    EditorFixture()
    {
        Interpreter::LoadRunSettings(juce::File());
        Interpreter::PrepareInterpreter(theInterp, juce::File());
        Form_Editor::Machine machine;
        // The callbacks capture the fixture, so busy can be switched in the middle of a test and
        // the editor sees the new value at its next question.
        machine.isBusy = [this] { return busy; };
        machine.replaceProgram = [this](const juce::String& text, const juce::String& path) {
            replaced.push_back(text);
            replacedPath = path;
            return true;
        };
        machine.showError = [this](const juce::String& title, const juce::String& message) {
            errorTitle = title;
            errorMessage = message;
        };
        editor = std::make_unique<Form_Editor>(std::move(machine));
        editor->setBounds(0, 0, 600, 400);
    }
    ~EditorFixture() override
    {
        // The editor goes first, so no form is left when the global program and path are emptied
        // for the next test.
        editor.reset();
        SetProgram("");
        theSourceFilePath.Clear();
    }
    static void SetProgram(const std::string& text)
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        theProgram.Clear();
        // Empty text skips SetText, but the line index is still built, so that it matches the
        // cleared program.
        if (!text.empty())
            theProgram.SetText(text.data(), text.size());
        theProgram.BuildLineIndex();
    }
    // Calls the handler directly, so it runs even when the button is disabled.
    void Click(MyButton& button) { editor->myButtonClicked(&button); }

    juce::ScopedJuceInitialiser_GUI gui;
    Interpreter::SettingsRestorer restorer;
    bool busy = false;
    std::vector<juce::String> replaced;
    juce::String replacedPath, errorTitle, errorMessage;
    std::unique_ptr<Form_Editor> editor;
};

TEST_F(EditorFixture, LoadsTheProgramAndUpdateHandsBackTheEditedText)
{
    SetProgram("G0 X1\nG1 Y2 F100\n");
    theSourceFilePath.Set("/tmp/part.nc");
    editor->LoadProgramText();
    EXPECT_EQ(editor->Document().getAllContent(), "G0 X1\nG1 Y2 F100\n");
    EXPECT_FALSE(editor->IsCut());
    // The insertion changes only the document. The fake replaceProgram records the text without
    // writing theProgram, which is why the second load brings back the two original lines.
    editor->Document().insertText(0, "G21\n");
    Click(editor->UpdateButton());
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0], "G21\nG0 X1\nG1 Y2 F100\n");
    EXPECT_EQ(replacedPath, "/tmp/part.nc");
    // Loading again drops the edits.
    editor->LoadProgramText();
    EXPECT_EQ(editor->Document().getAllContent(), "G0 X1\nG1 Y2 F100\n");
}

TEST_F(EditorFixture, EmptyDocumentEmptiesTheProgram)
{
    SetProgram("");
    editor->LoadProgramText();
    EXPECT_EQ(editor->Document().getNumCharacters(), 0);
    Click(editor->UpdateButton());
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_TRUE(replaced[0].isEmpty());
}

TEST_F(EditorFixture, BusyMachineRefusesBothButtons)
{
    SetProgram("G0 X1\n");
    editor->LoadProgramText();
    // The new text differs from the loaded program, and still neither a replacement nor an error
    // may be recorded while the machine is busy.
    editor->Document().replaceAllContent("G99 X1\n");
    busy = true;
    Click(editor->UpdateButton());
    Click(editor->VerifyButton());
    EXPECT_TRUE(replaced.empty());
    EXPECT_TRUE(errorMessage.isEmpty());
}

TEST_F(EditorFixture, VerifyShowsTheInterpretersErrorWithItsLine)
{
    // Nothing is loaded into theProgram here, so Verify has to check the document's own text. The
    // faulty word stands on the third line, hence the 3 expected in the message.
    editor->Document().replaceAllContent("G0 X1\nG1 X2 F100\nG77 X1\n");
    Click(editor->VerifyButton());
    EXPECT_EQ(errorTitle, "Error in G-Code");
    EXPECT_TRUE(errorMessage.contains("3")) << errorMessage;
    // Both strings are cleared so that an error left from the first check can't be taken for one
    // from the second.
    errorTitle = errorMessage = {};
    editor->Document().replaceAllContent("G0 X1\n");
    Click(editor->VerifyButton());
    EXPECT_TRUE(errorMessage.isEmpty()) << errorMessage;
    EXPECT_TRUE(replaced.empty());
}

TEST_F(EditorFixture, CutProgramIsMarkedAndNeverReplacesTheWholeOne)
{
    // 41 chunks of about 256 KB: more than the editor takes.
    std::string text;
    const std::string line = "G1 X1.2345 Y6.7890 Z0.1234 F1000 (padding padding padding)\n";
    // The loop stops at the first length that reaches 41 chunks plus 1000 bytes, so the text ends
    // on a whole line and overshoots by less than one line.
    while (text.size() < static_cast<size_t>(41) * Interpreter::LineListCls::chunkSize + 1000)
        text += line;
    SetProgram(text);
    ASSERT_GT(theProgram.GetChunkCount(), Form_Editor::kChunkLimit);
    editor->LoadProgramText();
    EXPECT_TRUE(editor->IsCut());
    const juce::String shown = editor->Document().getAllContent();
    EXPECT_TRUE(shown.startsWith("ERROR: MEMORY LIMIT\n"));
    EXPECT_TRUE(shown.endsWith("ERROR: MEMORY LIMIT"));
    EXPECT_FALSE(editor->UpdateButton().isEnabled());
    // The disabled button is not the only guard: the handler itself must refuse a cut program and
    // show an error, or the shortened text would replace the whole program.
    Click(editor->UpdateButton());
    EXPECT_TRUE(replaced.empty());
    EXPECT_FALSE(errorMessage.isEmpty());
    // Undo right after loading removes the first marker.
    editor->Document().undo();
    EXPECT_FALSE(editor->Document().getAllContent().startsWith("ERROR"));
}

} // namespace
