/*
 * Shows a copy of the loaded program in a code editor and acts on it through the two buttons.
 * LoadProgramText fills the document, Verify hands its text to the interpreter's check, and Update
 * passes it to the Machine callbacks, which by default replace the running program. The callbacks
 * may be empty, so they are tested before use. A cut text is barred from Update both by the
 * disabled button and by a test in the method.
 */
#include "panels/editor/Form_Editor.h"

#include "commands/dispatch/Command.h"
#include "commands/machine/MachineSide.h"
#include "hooks/MainFormHooks.h"
#include "interpreter/Interp.h"
#include "interpreter/LineList.h"
#include "interpreter/ProgramWrite.h"
#include "settings/Translator.h"

namespace {

juce::String Tr(const juce::String& text)
{
    return theTranslator != nullptr ? theTranslator->Translate(text) : text;
}

bool ReplaceRunningProgram(const juce::String& text, const juce::String& path)
{
    const std::string bytes = text.toStdString();
    {
        // The write scope lives only in this block, so it has ended before the line number is
        // reset and RefreshAll runs. It starts with the follow-up that fits the text: clear the
        // preview for an empty one, else build it.
        ProgramWriteScope write(bytes.empty() ? ProgramWriteScope::Then::ClearPreview : ProgramWriteScope::Then::Preview);
        // A refusal comes before Clear, so the old program stays whole and the reason goes to the
        // log.
        if (!write.Granted()) {
            MainFormHooks::PostLog("Update: " + write.Refusal());
            return false;
        }
        theProgram.Clear();
        if (!bytes.empty())
            theProgram.SetText(bytes.data(), bytes.size(), path);
        theProgram.BuildLineIndex();
        // Text that yields no lines has nothing to preview, so the follow-up chosen above is
        // changed.
        if (theProgram.GetLineCount() == 0)
            write.SetThen(ProgramWriteScope::Then::ClearPreview);
    }
    if (bytes.empty())
        theInterp.runtime.SetLineNumber(0);
    if (Command* command = theCommand.load())
        command->RefreshAll();
    return true;
}

void ShowWarning(const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message, Tr("OK"));
}

Form_Editor::Machine RunningMachine()
{
    Form_Editor::Machine machine;
    machine.isBusy = [] { return IsMachineRunning(); };
    machine.replaceProgram = &ReplaceRunningProgram;
    machine.showError = &ShowWarning;
    return machine;
}

} // namespace

Form_Editor::Form_Editor() : Form_Editor(RunningMachine()) {}

Form_Editor::Form_Editor(Machine machine) : machine(std::move(machine))
{
    updateButton.SetButtonText(Tr("Update"));
    verifyButton.SetButtonText(Tr("Verify"));
    updateButton.listener = this;
    verifyButton.listener = this;
    addAndMakeVisible(updateButton);
    addAndMakeVisible(verifyButton);
    cutNotice.setColour(juce::Label::textColourId, juce::Colours::red);
    addChildComponent(cutNotice);
    // The editor component keeps a reference to the document, so the document is made first.
    document = std::make_unique<juce::CodeDocument>();
    editor = std::make_unique<juce::CodeEditorComponent>(*document, &tokeniser);
    editor->setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 16.0f, juce::Font::plain));
    editor->setTabSize(2, true);
    editor->setReadOnly(false);
    addAndMakeVisible(*editor);
}

Form_Editor::~Form_Editor()
{
    // The editor goes before the document it refers to.
    editor.reset();
    document.reset();
}

void Form_Editor::LoadProgramText()
{
    filePath = theSourceFilePath.Get();
    // More than 40 chunks counts as cut; exactly 40 still loads whole and can be written back.
    cut = theProgram.GetChunkCount() > kChunkLimit;
    editor->loadContent(theProgram.GetProgramText(kChunkLimit));
    if (cut) {
        document->insertText(0, juce::String(kCutMarker) + "\n");
        cutNotice.setText(Tr("The program is larger than the editor holds: it is shown cut and Update is off."),
                          juce::dontSendNotification);
    }
    cutNotice.setVisible(cut);
    updateButton.setEnabled(!cut);
}

void Form_Editor::resized()
{
    // The jmin calls keep the sizes from going negative in a tiny window. At 700 x 500 the margin
    // is 10, cw 680 and bottom 485, so the editor gets 680 x 453 from y = 32.
    const int w = getWidth(), h = getHeight();
    const int margin = juce::jmin(w, 10);
    const int cw = w - margin - juce::jmin(w - margin, 10);
    const int bottom = h - juce::jmin(h, 15);
    updateButton.setBounds(margin, 0, cw, bottom);
    verifyButton.setBounds(100, 0, cw, bottom);
    cutNotice.setBounds(190, 0, juce::jmax(0, w - 200), 25);
    const int top = juce::jmin(bottom, 32);
    editor->setBounds(margin, top, cw, bottom - top);
}

juce::String Form_Editor::Verify(const juce::String& text)
{
    const std::string bytes = text.toStdString();
    return Interpreter::InterpCls::CheckGCode(Interpreter::InterpCls::kCheckMemory, {}, {}, bytes.data(), bytes.size());
}

void Form_Editor::Update()
{
    if (cut) {
        if (machine.showError)
            machine.showError(Tr("Error"), Tr("The program is larger than the editor holds: it is shown cut and Update is off."));
        return;
    }
    // A busy machine ends the update without a message, and the edited text stays in the editor.
    if (machine.isBusy && machine.isBusy())
        return;
    if (machine.replaceProgram)
        machine.replaceProgram(document->getAllContent(), filePath);
}

void Form_Editor::myButtonClicked(MyBaseComp* sender)
{
    // Covers Verify as well, so neither button acts while the machine runs.
    if (machine.isBusy && machine.isBusy())
        return;
    if (sender == &updateButton) {
        Update();
        return;
    }
    if (sender == &verifyButton) {
        const juce::String error = Verify(document->getAllContent());
        if (error.isNotEmpty() && machine.showError)
            machine.showError(Tr("Error in G-Code"), error);
    }
}
