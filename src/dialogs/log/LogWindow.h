#pragma once
// The log window's content, Form_Log: a choice above a read-only text of
// the log. The main form owns the log lines; the window shows a copy when
// it opens and then each line the main form hands it (AddText). The choice
// empties the log or shows one of the diagnostic reports in place of the
// text; it never keeps a selection, so the same item can be chosen again.
//
// The text keeps at most kMaxLines lines: once there are more, the oldest
// go, down to kMaxLines - 500.
// Message thread only.
#include "kit/widgets/MyWidgets.h"
#include "parts/ShellParts.h"

#include <functional>

class Form_Log : public juce::Component,
                 public MyBaseComp::Listener,
                 public ShellParts::LogView,
                 private juce::AsyncUpdater {
public:
    static constexpr int kMaxLines = 10000;

    enum Choice : int { kClear = 1, kComputer = 2, kDevice = 3, kUsb = 4 };

    // What the window calls out to; the defaults are the program's own.
    struct Calls {
        // Posted by kClear: empties the main form's lines and this text.
        std::function<void()> clearLog;
        std::function<juce::String()> reportComputer, reportDevice, reportUsb;
    };
    static Calls ProgramCalls();

    Form_Log(const juce::StringArray& lines, Calls calls = ProgramCalls());
    ~Form_Log() override;

    // One line and a line feed at the end of the text. Lines that come in a
    // burst are put into the text together, once the message loop turns
    // (Flush puts them in at once).
    void AddText(const juce::String& text) override;
    void Flush();
    void ClearText() override;

    void myValueChanged(MyBaseComp* sender, int id) override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    MyComboBox& GetChoice() { return choice; }
    juce::TextEditor& GetEditor() { return editor; }
    int GetLineCount() const { return lineCount; }

    // The monospaced font of the text: DejaVu Sans Mono from the system's
    // fonts, else the platform's monospaced font.
    static juce::Font LogFont();

private:
    void handleAsyncUpdate() override;
    void SetWholeText(const juce::String& text);
    void DropOldLines();

    Calls calls;
    MyComboBox choice;
    juce::TextEditor editor;
    int lineCount = 0; // line feeds in the text
    juce::String pending; // added lines not yet in the text
};
