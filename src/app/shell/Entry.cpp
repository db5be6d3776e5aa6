#include "app/shell/Entry.h"

#include "app/shell/DisplayLoss.h"

#include "app/shell/Application.h"
#include "app/shell/rules/CommandLine.h"
#include "app/shell/rules/SingleInstance.h"
#include "platform/control/ControlSocket.h"
#include "platform/StartRecords.h"
#include "parts/ShellParts.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace Entry {

namespace EntryState {

ProfileStartup startup;

constexpr int kHandOverWaitMs = 10000;
constexpr int kHandOverRetryMs = 100;

// The write end of the pipe the quit signals write to, and what runs.
std::atomic<int> signalWriteEnd{-1};
int signalReadEnd = -1;
std::function<void()> onQuitSignal;

void QuitSignalHandler(int)
{
    const int fd = signalWriteEnd.load();
    if (fd >= 0) {
        const char byte = 'q';
        (void) !::write(fd, &byte, 1);
    }
}

void ReadQuitSignals(int fd)
{
    char bytes[16];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    if (onQuitSignal)
        onQuitSignal();
}

bool OpenSignalPipe()
{
    if (signalReadEnd >= 0)
        return true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    signalReadEnd = ends[0];
    signalWriteEnd = ends[1];
    return true;
}

void WriteError(const char* text)
{
    (void) !::write(STDERR_FILENO, text, std::strlen(text));
}

// A later start: its arguments go to the running program at socketPath.
// That one serves its control socket only once its main window is
// complete, so a start during its construction tries again for a bounded
// time. False with the reason in problem.
bool HandOver(const std::string& socketPath, juce::String& problem)
{
    const auto& handOver = ShellParts::Get().handOverToRunningInstance;
    problem = "the running program takes no command lines";
    if (!handOver)
        return false;
    if (socketPath.empty()) {
        problem = "it has not recorded where it can be reached";
        return false;
    }
    const juce::uint32 until = juce::Time::getMillisecondCounter() + kHandOverWaitMs;
    for (;;) {
        if (handOver(socketPath, startup.arguments, &problem)) {
            std::fprintf(stderr, "korvander: Korvander is already running; this start's command line went to it\n");
            return true;
        }
        if (juce::Time::getMillisecondCounter() >= until)
            return false;
        juce::Thread::sleep(kHandOverRetryMs);
    }
}

// The user's runtime folder and its lock: another program of this user in
// the same environment gets the command line. False when this start ends
// (exitCode says how).
bool TakeUserLock(std::unique_ptr<SingleInstance::Lock>& lock, int& exitCode)
{
    juce::String problem, note;
    const juce::File runtime = SingleInstance::RuntimeFolder(&problem, &note);
    if (note.isNotEmpty())
        std::fprintf(stderr, "korvander: %s\n", note.toRawUTF8());
    lock = std::make_unique<SingleInstance::Lock>(runtime);
    if (lock->GetState() == SingleInstance::Lock::State::HeldByOther) {
        juce::String why;
        const bool handed = HandOver(Platform::DefaultControlSocketLocation().path, why);
        if (!handed)
            std::fprintf(stderr, "korvander: Korvander is already running (%s is held) and %s; this start ends\n",
                         lock->GetFile().getFullPathName().toRawUTF8(), why.toRawUTF8());
        exitCode = handed ? 0 : kExitAlreadyRunning;
        return false;
    }
    if (lock->GetState() == SingleInstance::Lock::State::Failed) {
        // Another program could be running unseen: a second one would drive
        // the same machine.
        std::fprintf(stderr,
                     "korvander: the single-instance lock cannot be taken (%s), so a running Korvander could be "
                     "neither found nor reached; this start ends\n",
                     (problem.isNotEmpty() ? problem : lock->GetProblem()).toRawUTF8());
        exitCode = kExitAlreadyRunning;
        return false;
    }
    return true;
}

// The profile folder (made now on a profile's first start) and its lock:
// a program that runs on this profile gets the command line, whatever
// environment it was started with. A folder that cannot hold the lock (one
// that cannot be made or written) lets the start go on with a warning: no
// other program could lock it either, and the settings warning follows.
bool TakeProfileLock(std::unique_ptr<SingleInstance::Lock>& lock, int& exitCode)
{
    const ProfilePaths paths = StartupProfilePaths(startup);
    const juce::File folder = paths.ProfileFolder();
    if (!MakeProfileFolder(paths)) {
        std::fprintf(stderr, "korvander: the profile folder %s cannot be made, so it holds no lock\n",
                     folder.getFullPathName().toRawUTF8());
        return true;
    }
    lock = std::make_unique<SingleInstance::Lock>(folder);
    switch (lock->GetState()) {
        case SingleInstance::Lock::State::Held: {
            SingleInstance::Holder holder;
            holder.socketPath = Platform::DefaultControlSocketLocation().path;
            holder.processId = static_cast<int>(::getpid());
            if (!lock->Record(SingleInstance::FormatHolder(holder)))
                std::fprintf(stderr, "korvander: %s cannot be written; a later start on this profile cannot "
                             "reach this program\n", lock->GetFile().getFullPathName().toRawUTF8());
            return true;
        }
        case SingleInstance::Lock::State::Failed:
            std::fprintf(stderr, "korvander: the profile folder %s cannot hold its lock (%s); another program on "
                         "this profile would not be noticed\n", folder.getFullPathName().toRawUTF8(),
                         lock->GetProblem().toRawUTF8());
            return true;
        case SingleInstance::Lock::State::HeldByOther:
            break;
    }
    const SingleInstance::Holder holder = SingleInstance::ParseHolder(lock->ReadRecord());
    juce::String why;
    const bool handed = HandOver(holder.socketPath, why);
    if (!handed) {
        const juce::String process = holder.processId > 0 ? " (process " + juce::String(holder.processId) + ")" : "";
        std::fprintf(stderr, "korvander: Korvander is already running on the profile %s%s and %s; this start ends\n",
                     folder.getFullPathName().toRawUTF8(), process.toRawUTF8(), why.toRawUTF8());
    }
    exitCode = handed ? 0 : kExitAlreadyRunning;
    return false;
}

} // namespace EntryState

ProfileStartup Startup()
{
    return EntryState::startup;
}

void OnCrash(void* signal)
{
    // A display gone under a call into its libraries is its loss, not a crash.
    DisplayLoss::EndIfTheDisplayWent();
    const juce::String trace = juce::SystemStats::getStackBacktrace();
    EntryState::WriteError("CrashHandler:\n");
    EntryState::WriteError(trace.toRawUTF8());
    EntryState::WriteError("\n");
    const juce::String end = "korvander: ended by signal " + juce::String(static_cast<int>(reinterpret_cast<intptr_t>(signal)))
                             + " after a crash\n";
    EntryState::WriteError(end.toRawUTF8());
}

void InstallCrashHandler()
{
    juce::SystemStats::setApplicationCrashHandler(&OnCrash);
}

void CatchQuitSignals()
{
    if (!EntryState::OpenSignalPipe())
        return;
    struct sigaction action {};
    action.sa_handler = &EntryState::QuitSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void ReleaseQuitSignals()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

void WatchQuitSignals(std::function<void()> onQuit)
{
    EntryState::onQuitSignal = std::move(onQuit);
    if (!EntryState::onQuitSignal) {
        // A quit is under way: later signals are caught and change nothing.
        if (EntryState::signalReadEnd >= 0)
            juce::LinuxEventLoop::unregisterFdCallback(EntryState::signalReadEnd);
        return;
    }
    // The framework's start took SIGINT for itself: both are caught again.
    CatchQuitSignals();
    if (EntryState::signalReadEnd >= 0)
        juce::LinuxEventLoop::registerFdCallback(EntryState::signalReadEnd, &EntryState::ReadQuitSignals);
}

int RunProgram(int argc, char** argv, int showCode)
{
    static bool partsInstalled = false;
    if (!partsInstalled) {
        partsInstalled = true;
        ShellParts::InstallProgramParts(ShellParts::Get());
    }
    InstallCrashHandler();
    std::signal(SIGPIPE, SIG_IGN);
    StartRecords::RecordAdmin();
    theShowCmd = showCode;
    theIsRunning = true;

    EntryState::startup.hostExecutable = juce::File::getSpecialLocation(juce::File::hostApplicationPath);
    EntryState::startup.workingFolder = juce::File::getCurrentWorkingDirectory();
    EntryState::startup.arguments = ArgumentsFromArgv(argc, argv);

    // Both locks stay held until the program ends.
    std::unique_ptr<SingleInstance::Lock> userLock, profileLock;
    int exitCode = 0;
    if (!EntryState::TakeUserLock(userLock, exitCode) || !EntryState::TakeProfileLock(profileLock, exitCode)) {
        theIsRunning = false;
        return exitCode;
    }

    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == 0) {
        std::fprintf(stderr, "korvander: no X display (DISPLAY is not set); the program needs one\n");
        theIsRunning = false;
        return kExitNoDisplay;
    }

    // A signal during the start waits in the pipe until the program is up
    // and can end in order.
    CatchQuitSignals();
    juce::JUCEApplicationBase::createInstance = &CreateApplicationInstance;
    const int result = juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    ReleaseQuitSignals();
    theIsRunning = false;
    return result;
}

} // namespace Entry
