#pragma once
// Starting other programs without a shell: the program is a resolved
// absolute path and its arguments go to it as a list, so no text is ever
// interpreted by /bin/sh (no globbing, no redirection, no command
// chaining).
#include <string>
#include <vector>

namespace Platform {

// Splits a command text into words at blanks, tabs and line ends. A word in
// double quotes stays whole (blanks included) and loses its quotes; an
// unclosed quote runs to the end of the text.
std::vector<std::string> SplitCommandWords(const std::string& text);

// Canonical absolute path of an existing regular file that this process
// may execute; empty otherwise. path must be absolute.
std::string ResolveExecutable(const std::string& path);

// Looks a bare program name (no '/') up in the folders of PATH, in order.
// Only absolute folders count: an empty entry or a relative one (which
// would mean the current folder) is skipped. Empty when not found.
std::string FindInPath(const std::string& name);

// A started child process. Owned by the caller until it has ended and was
// reaped (Poll answered Exited) or was terminated.
struct ChildProcess {
    int pid = -1;
    bool Valid() const { return pid > 0; }
};

// Starts the program at path (absolute) with argv (argv[0] the program's
// name as given). Standard input is /dev/null; output goes where ours goes.
// False with error filled when it could not be started.
bool SpawnProcess(const std::string& path, const std::vector<std::string>& argv, ChildProcess& child,
                  std::string& error);

// Without blocking: true when the child has ended (it is then reaped and
// child becomes invalid); false while it runs.
bool PollProcessEnded(ChildProcess& child);

// Ends the child: SIGTERM, up to graceMs for it to go, then SIGKILL, and
// reaps it. Bounded: returns after at most graceMs plus a short wait for the
// kill to take effect.
void TerminateProcess(ChildProcess& child, int graceMs);

// Hands a child that nobody waits for to the reaper, which collects it once
// it ends so that it does not stay a zombie. Call ReapDetachedProcesses now
// and then (it never blocks).
void DetachProcess(ChildProcess& child);
void ReapDetachedProcesses();
// Number of detached children not yet reaped.
int DetachedProcessCount();

// Starts a program nobody waits for: argv[0] is an absolute path or a bare
// name looked up as FindInPath does, the arguments go to it as they are, and
// the child is handed to the reaper (detached children that ended earlier
// are reaped first). False, with error filled, when it could not be started.
bool SpawnDetached(const std::vector<std::string>& argv, std::string& error);

} // namespace Platform
