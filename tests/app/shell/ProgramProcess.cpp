/*
 * Runs other programs as child processes for the tests and watches them from outside. Each child
 * goes through one spawn helper, which gives it a merged environment, an empty standard input and
 * a file that takes both output streams. One function runs a command to its end and returns its
 * output; the two classes hold a virtual X display and a long-running program. The display changes
 * DISPLAY in this process, so it has to exist before the children that should appear on it are
 * started. Ends are noticed by polling waitpid, and a child's pid must not be used again once it
 * has been reaped.
 */
#include "ProgramProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace korvtest {

namespace ProgramProcessDetail {

// Merges the overrides into this process's environment. An override with an empty value removes
// the variable: the inherited entry is skipped in the first loop and nothing replaces it in the
// second.
std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (overrides.count(name) == 0)
            entries.push_back(entry);
    }
    for (const auto& [name, value] : overrides)
        if (!value.empty())
            entries.push_back(name + "=" + value);
    return entries;
}

// The result points into the given strings, so they must stay alive and unchanged until the spawn
// has returned. The null at the end is how the spawn call finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Returns the child's pid, or -1 when it could not be started. The program is looked up through
// PATH, and argv must hold at least its name. The lists are taken by value because the spawn call
// wants pointers to writable characters.
int Spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& outputPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Must follow the opening of standard output: it duplicates that descriptor, so both streams
    // land in the one file in the order they are written.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The exit code of a reaped status.
int CodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Follows the shell's convention, so a child ended by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace ProgramProcessDetail

// Output goes to a file and not a pipe, so a child that writes a lot never blocks on a reader.
// When the child cannot be started, the result is returned as it was constructed.
RunResult RunAndCapture(const std::vector<std::string>& argv, int timeoutMs)
{
    RunResult result;
    TempDir folder;
    const juce::File out = folder.file("out.txt");
    const int pid = ProgramProcessDetail::Spawn(argv, ProgramProcessDetail::Environment({}),
                                                out.getFullPathName().toStdString());
    if (pid <= 0)
        return result;
    int status = 0;
    for (int waited = 0;; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        // The limit counts the sleeps, not a clock. A child over it is killed and still reaped, so
        // its exit code becomes 137 and the output written so far is returned.
        if (waited > timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ProgramProcessDetail::Sleep(10);
    }
    result.exitCode = ProgramProcessDetail::CodeOf(status);
    result.output = out.loadFileAsString().toStdString();
    return result;
}

namespace {

// Reads the display number Xvfb writes once it accepts connections; empty
// when it does not within the time.
std::string ReadDisplayNumber(int fd, int timeoutMs)
{
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        // A timeout or an interrupted poll goes back to the deadline check. The wait is kept at 1
        // ms or more because a negative value would make poll wait without end.
        if (::poll(&p, 1, std::max(left, 1)) <= 0)
            continue;
        char c = 0;
        // End of file means that the writer has gone, so waiting longer is pointless.
        if (::read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return number;
        number += c;
    }
    // Digits without the closing line break are dropped, since the number could be cut short.
    return {};
}

} // namespace

// Starts Xvfb and points DISPLAY at it. On any failure the name stays unset and DISPLAY is left as
// it was.
PrivateDisplay::PrivateDisplay()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // Xvfb picks a free display itself and writes its number to the descriptor named here. The
    // write end is inherited under the same number; the read end is marked to close in the child.
    const std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                           "1600x1200x24", "-nolisten", "tcp", "-noreset"};
    pid = ProgramProcessDetail::Spawn(argv, ProgramProcessDetail::Environment({}), "/dev/null");
    ::close(fds[1]);
    // This process's copy of the write end is closed before the read. Otherwise an Xvfb that dies
    // at once would give no end of file, and the read would last the full 20 seconds.
    const std::string number = pid > 0 ? ReadDisplayNumber(fds[0], 20000) : std::string();
    ::close(fds[0]);
    if (number.empty())
        return;
    name = ":" + number;
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    if (const char* display = std::getenv("DISPLAY")) {
        previous = display;
        hadPrevious = true;
    }
    ::setenv("DISPLAY", name.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay()
{
    if (Started()) {
        if (hadPrevious)
            ::setenv("DISPLAY", previous.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    // SIGTERM lets the server remove its lock and socket; only after about five seconds is it
    // killed. After Kill the pid is -1 and this part is skipped.
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        int status = 0;
        for (int waited = 0; waited < 5000; waited += 10) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return;
            ProgramProcessDetail::Sleep(10);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

// Ends the server abruptly, as a crash would. DISPLAY keeps naming the dead display until the
// destructor.
void PrivateDisplay::Kill()
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Keeps the destructor from signalling a pid that has been reaped and may belong to another
    // process by then.
    pid = -1;
}

ProgramProcess::ProgramProcess(const std::vector<std::string>& arguments, const juce::File& runtimeFolder,
                               const std::map<std::string, std::string>& environment, const juce::File& program)
{
    outputFile = outputFolder.file("output.txt");
    std::map<std::string, std::string> env = environment;
    // emplace does not overwrite, so a runtime folder given in the environment argument wins over
    // this one.
    env.emplace("XDG_RUNTIME_DIR", runtimeFolder.getFullPathName().toStdString());
    std::vector<std::string> argv = {program != juce::File() ? program.getFullPathName().toStdString()
                                                              : std::string(KORV_PROGRAM)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid = ProgramProcessDetail::Spawn(argv, ProgramProcessDetail::Environment(env),
                                      outputFile.getFullPathName().toStdString());
}

// HasEnded also reaps a child that has ended by itself, so only a running one is killed here.
ProgramProcess::~ProgramProcess()
{
    if (pid > 0 && !HasEnded()) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

// Reaps the child on the first call that finds it ended and keeps its code, because a second
// waitpid for the same pid would fail. A process that never started counts as ended.
bool ProgramProcess::HasEnded()
{
    if (pid <= 0)
        return true;
    if (exitCode >= 0)
        return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
        exitCode = ProgramProcessDetail::CodeOf(status);
        return true;
    }
    return false;
}

int ProgramProcess::Wait(int timeoutMs)
{
    // The first check comes before any sleep, so a timeout of 0 still asks once. With 100 it asks
    // at 0, 20, 40, 60, 80 and 100.
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        if (HasEnded())
            return exitCode;
        ProgramProcessDetail::Sleep(20);
    }
    return -1;
}

void ProgramProcess::Signal(int signal)
{
    // The check comes first because a reaped pid may already be in use by another process.
    if (pid > 0 && !HasEnded())
        ::kill(pid, signal);
}

std::string ProgramProcess::Output() const
{
    return outputFile.loadFileAsString().toStdString();
}

bool ProgramProcess::WaitForOutput(const std::string& text, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (Output().find(text) != std::string::npos)
            return true;
        // The text may have been written between the search above and the end of the process, so
        // the output is read once more.
        if (HasEnded())
            return Output().find(text) != std::string::npos;
        ProgramProcessDetail::Sleep(50);
    }
    return false;
}

std::vector<std::string> ProgramProcess::Windows(const std::string& nameRegex, bool visibleOnly) const
{
    std::vector<std::string> argv = {"xdotool", "search", "--all"};
    if (visibleOnly)
        argv.push_back("--onlyvisible");
    // With --all a window must match both the pid and the name.
    argv.insert(argv.end(), {"--pid", std::to_string(pid), "--name", nameRegex});
    // A window of another test that goes while xdotool looks at it makes it
    // fail with an X error: look again.
    RunResult found;
    for (int attempt = 0; attempt < 10; ++attempt) {
        found = RunAndCapture(argv, 10000);
        // Exit code 1 is accepted as an answer too, namely that nothing matched, unless the output
        // speaks of an error.
        if ((found.exitCode == 0 || found.exitCode == 1) && found.output.find("Error") == std::string::npos)
            break;
        ProgramProcessDetail::Sleep(50);
    }
    std::vector<std::string> windows;
    juce::StringArray lines;
    lines.addLines(juce::String(found.output));
    // Error messages share the output with the window ids, so only lines made of digits are taken.
    for (const juce::String& line : lines)
        if (line.trim().containsOnly("0123456789") && line.trim().isNotEmpty())
            windows.push_back(line.trim().toStdString());
    return windows;
}

bool ProgramProcess::WaitForWindow(const std::string& nameRegex, bool visibleOnly, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (!Windows(nameRegex, visibleOnly).empty())
            return true;
        // A process that has ended will open no window, so the rest of the time is not waited out.
        if (HasEnded())
            return false;
        ProgramProcessDetail::Sleep(100);
    }
    return false;
}

juce::File CopyProgram(const juce::File& folder)
{
    const juce::File copy = folder.getChildFile("korvander");
    juce::File(KORV_PROGRAM).copyFileTo(copy);
    // The copy is meant to be started, whatever permissions the copying kept.
    copy.setExecutePermission(true);
    return copy;
}

// The title goes into the XML as it stands, so it must not contain characters such as & or <.
// Device 0 is the simulator.
juce::File MakeProfile(const juce::File& root, const juce::String& title, const juce::String& name)
{
    const juce::File profile = root.getChildFile("Profiles").getChildFile(name);
    profile.createDirectory();
    profile.getChildFile("Settings.settings")
        .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n  <description>" + title
                         + "</description>\n  <connectionPrimaryDevice>0</connectionPrimaryDevice>\n</Settings>\n");
    return profile;
}

} // namespace korvtest
