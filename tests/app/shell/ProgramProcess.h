#pragma once
// The program itself, started as a child process for the end-to-end tests:
// its own runtime folder (so parallel tests never meet each other's
// single-instance lock), a temporary profile, its output in a file, and the
// windows it shows found with xdotool by its process id.
#include "support/TestSupport.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

namespace korvtest {

// Runs a program to its end (bounded) and returns its exit code and output;
// -1 when it could not be started.
struct RunResult {
    int exitCode = -1;
    std::string output;
};
RunResult RunAndCapture(const std::vector<std::string>& argv, int timeoutMs = 20000);

class ProgramProcess {
public:
    // XDG_RUNTIME_DIR names runtimeFolder unless environment names it;
    // environment overrides the process environment (an empty value removes
    // the variable); program is the executable (the built one by default;
    // a copy elsewhere has its default profile beside it).
    ProgramProcess(const std::vector<std::string>& arguments, const juce::File& runtimeFolder,
                   const std::map<std::string, std::string>& environment = {}, const juce::File& program = {});
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return pid > 0; }
    int Pid() const { return pid; }
    // Waits for the end (bounded); the exit code, 128 + signal when killed,
    // -1 when it did not end in time.
    int Wait(int timeoutMs = 30000);
    bool HasEnded();
    void Signal(int signal);
    // Standard output and error so far.
    std::string Output() const;
    // Waits (bounded) until the output holds text.
    bool WaitForOutput(const std::string& text, int timeoutMs = 30000);

    // The X windows of this process whose name matches the regular
    // expression; only mapped ones when visibleOnly.
    std::vector<std::string> Windows(const std::string& nameRegex, bool visibleOnly = false) const;
    bool WaitForWindow(const std::string& nameRegex, bool visibleOnly, int timeoutMs = 30000);

private:
    int pid = -1;
    int exitCode = -1;
    TempDir outputFolder;
    juce::File outputFile;
};

// An X server of the test's own (Xvfb), so that no window of a test running
// beside it covers the windows this one looks at and clicks. While it lives,
// DISPLAY names it for every child process (the program and xdotool); the
// test process itself stays on the display it started with.
class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // False when no Xvfb could be started; DISPLAY is then left as it was.
    bool Started() const { return !name.empty(); }
    const std::string& Name() const { return name; }
    // Ends the X server at once (SIGKILL), as a crashed or stopped server
    // goes, and waits for it; the programs on it lose their display.
    void Kill();

private:
    int pid = -1;
    std::string name;
    std::string previous;
    bool hadPrevious = false;
};

// The program's profile folder "Profiles/<name>" inside root, with a
// settings file whose description gives the main window a title of its own.
juce::File MakeProfile(const juce::File& root, const juce::String& title, const juce::String& name = "Test");

// A copy of the program's executable in folder (it finds its library by its
// built-in path), so that its default profile lies in folder.
juce::File CopyProgram(const juce::File& folder);

} // namespace korvtest
