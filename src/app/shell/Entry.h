#pragma once
// The start of the program between StartLib being called and the
// application's message loop: the crash report, the start records, the
// single-instance rule (a later start hands its command line over and ends)
// and the framework's application main on the calling thread.
#include "settings/Profile.h"

#include <functional>

namespace Entry {

// Exit codes of a start that does not run the program.
inline constexpr int kExitAlreadyRunning = 1;
inline constexpr int kExitNoDisplay = 1;
// The exit code of a run that ended because its X display went away.
inline constexpr int kExitDisplayLost = 1;

// Runs the program on the calling thread and returns its exit code. A later
// start while one runs (one of this user in the same runtime folder, or one
// on the same profile whatever its environment) hands its command line to
// the running one (0) or, when that cannot be done, says so
// (kExitAlreadyRunning); so does a start that cannot take the user's
// single-instance lock (it cannot tell whether another runs, nor reach one).
// Without an X display it says so (kExitNoDisplay).
// SIGPIPE is ignored from the start: a peer that hangs up early (a control
// client, an update server) never ends the program.
int RunProgram(int argc, char** argv, int showCode);

// The profile start-up of this run's arguments (set by RunProgram).
ProfileStartup Startup();

// Makes a crash (a fatal signal on any thread) print "CrashHandler:", the
// stack of the thread that crashed and what ended the program to standard
// error; the process then ends.
void InstallCrashHandler();
// The crash handler itself (the framework calls it with the signal).
void OnCrash(void* signal);

// From the start of a run on, SIGTERM and SIGINT are caught and noted (a
// byte in a pipe), so that one that comes while the program starts waits
// until it can end in order; ReleaseQuitSignals gives them their default
// action again at the end of the run.
void CatchQuitSignals();
void ReleaseQuitSignals();
// Noted and later quit signals run onQuit on the message thread (an empty
// function stops acting on them; they are still caught until
// ReleaseQuitSignals). Call on the message thread with the framework
// running.
void WatchQuitSignals(std::function<void()> onQuit);

} // namespace Entry

// Installs the parts of the program into ShellParts (PartsList.cpp); called
// once by RunProgram before anything else.
namespace ShellParts {
struct Parts;
void InstallProgramParts(Parts& parts);
} // namespace ShellParts
