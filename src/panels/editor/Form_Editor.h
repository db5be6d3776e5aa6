#pragma once
// The G-code editor window's content: a syntax-coloured editor over a copy
// of the loaded program, "Update" to replace the program by the edited text
// and preview it, "Verify" to check the text with the interpreter. The copy
// is the editor's own until "Update"; each LoadProgramText takes the
// program's text again. A program too large for the editor is shown cut,
// marked at both ends, and can not be written back: a cut text never
// replaces the whole program. Message thread only.
#include "kit/widgets/MyWidgets.h"
#include "parts/ShellParts.h"
#include "panels/tokeniser/GCodeTokeniser.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

class Form_Editor final : public juce::Component, public MyBaseComp::Listener, public ShellParts::ProgramTextView {
public:
    static constexpr int kChunkLimit = 40;
    static constexpr const char* kCutMarker = "ERROR: MEMORY LIMIT";

    // What the buttons act on; the defaults are the running program's.
    struct Machine {
        std::function<bool()> isBusy;
        // The program replaced by text (empty: emptied) and its preview
        // started or cleared; false when the change was refused.
        std::function<bool(const juce::String& text, const juce::String& path)> replaceProgram;
        // An error text shown to the user (asynchronously).
        std::function<void(const juce::String& title, const juce::String& message)> showError;
    };

    Form_Editor();
    explicit Form_Editor(Machine machine);
    ~Form_Editor() override;

    void LoadProgramText() override;
    void resized() override;
    void myButtonClicked(MyBaseComp* sender) override;

    juce::CodeDocument& Document() { return *document; }
    juce::CodeEditorComponent& Editor() { return *editor; }
    MyButton& UpdateButton() { return updateButton; }
    MyButton& VerifyButton() { return verifyButton; }
    bool IsCut() const { return cut; }

    // The interpreter's error for a text, empty when it is sound.
    static juce::String Verify(const juce::String& text);

private:
    void Update();

    Machine machine;
    MyButton updateButton, verifyButton;
    juce::Label cutNotice;
    std::unique_ptr<juce::CodeDocument> document;
    GCodeTokeniser tokeniser;
    std::unique_ptr<juce::CodeEditorComponent> editor;
    juce::String filePath;
    bool cut = false;
};
