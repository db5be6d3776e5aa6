#pragma once
// The text protocol over the running program: the command object's enabled
// states, the machine status theMachineState, the engine theMotionEngine,
// the program theProgram, the interpreter theInterp and the settings.
#include "commands/text/TextProcessor.h"

#include <functional>

// The queries' status from the program's shared state, read without locks.
class ProgramStatusSource final : public ControlStatusSource {
public:
    ControlStatusSample Sample() override;
    AxisVector ToWork(const AxisVector& machine) override;
    int ProgramLineCount() override;
    int CurrentProgramLine() override;
};

class ProgramTextEnvironment final : public TextEnvironment {
public:
    // readWaitMs: how long a read from another thread waits for the message
    // thread before the line goes unanswered.
    explicit ProgramTextEnvironment(int readWaitMs = 2000) : readWait(readWaitMs) {}

    bool IsCommandEnabled(int id) override;
    void PostAction(const TextAction& action) override;
    // On another thread: posted to the message thread and waited for in
    // slices of 100 ms, given up when the thread is asked to exit.
    std::optional<double> ReadParameter(const ParamArgument& argument) override;
    void WriteParameter(const ParamArgument& argument) override;
    ControlStatusSource& Status() override { return status; }
    void PrintToStdout(const juce::String& text) override;
    // Made by the installed describer on the message thread, waited for as
    // a parameter read is; nothing without a describer.
    std::optional<juce::String> DescribeWindows(const juce::String& filter) override;

private:
    int readWait;
    ProgramStatusSource status;
};

// What answers the "ui" query: the window side installs it at start and
// removes it (an empty function) before its windows go. Message thread.
using WindowDescriber = std::function<juce::String(const juce::String& filter)>;
void SetWindowDescriber(WindowDescriber describer);

// Command::ProcessText: one line of the socket (replyToPipe true: the reply
// is returned for the connection) or of a command line (false: answers go
// to standard output only, the result is empty). Any thread; it never
// blocks the message thread.
juce::String ProcessControlText(const juce::String& text, bool replyToPipe);

// The parameter work of a line, on the message thread. A refused write is
// logged with its reason.
double PerformParameterRead(const ParamArgument& argument);
void PerformParameterWrite(const ParamArgument& argument);

// Writes text to standard output at once; lines of several threads never
// interleave.
void PrintTextToStdout(const juce::String& text);
