#pragma once
// The message-thread side of the text protocol's actions: each posted action
// runs once, later, on the message thread, in the order posted. The enabled
// test was made when the line was read; "stop" and "pause" look at the
// engine again when they run.
#include "commands/dispatch/Command.h"
#include "commands/text/TextProcessor.h"

// What the actions need of the application shell beyond the command
// layer's ports: the main window's visibility, the MDI line, and the file
// commands that open a file or load program text.
class TextShellPort {
public:
    virtual ~TextShellPort() = default;
    // Shows or hides the main window (it keeps running while hidden).
    virtual void SetMainWindowVisible(bool visible) = 0;
    // Runs a line on the MDI line exactly as if it had been typed there.
    virtual void ExecuteMdiLine(const juce::String& line) = 0;
    // Opens or imports the file by its kind.
    virtual void OpenOrImport(const juce::String& path) = 0;
    // Replaces the loaded program by these lines.
    virtual void LoadProgramLines(const juce::String& text) = 0;
};

// The shell installs its port once the main window exists and removes it
// (null) before the window goes. Message thread.
void SetTextShellPort(TextShellPort* port);
TextShellPort* GetTextShellPort();

// Runs an action on command's ports and the shell port; what is missing
// makes the action do nothing. Message thread.
void RunTextAction(Command& command, const TextAction& action);

// Posts RunTextAction on theCommand to the message thread (it finds
// theCommand when it runs); any thread.
void PostTextAction(const TextAction& action);
