#include "app/shell/Entry.h"

#include "app/shell/DisplayLoss.h"

#include "app/shell/Application.h"
#include "app/shell/rules/CommandLine.h"
#include "app/shell/rules/SingleInstance.h"
#include "platform/StartRecords.h"
#include "parts/ShellParts.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A later start: its arguments go to the running program. That one serves
// its control socket only once its main window is complete, so a start
// during its construction tries again for a bounded time.
bool HandOver(const SingleInstance::Lock& lock)
{
    const auto& handOver = ShellParts::Get().handOverToRunningInstance;
    juce::String problem = "the running program takes no command lines";
    if (handOver) {
        const juce::uint32 until = juce::Time::getMillisecondCounter() + kHandOverWaitMs;
        for (;;) {
            if (handOver(startup.arguments, &problem)) {
                std::fprintf(stderr, "korvander: Korvander is already running; this start's command line went to it\n");
                return true;
            }
            if (juce::Time::getMillisecondCounter() >= until)
                break;
            juce::Thread::sleep(kHandOverRetryMs);
        }
    }
    std::fprintf(stderr, "korvander: Korvander is already running (%s is held) and %s; this start ends\n",
                 lock.GetFile().getFullPathName().toRawUTF8(), problem.toRawUTF8());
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

    juce::String problem;
    SingleInstance::Lock lock(SingleInstance::RuntimeFolder(&problem));
    if (lock.GetState() == SingleInstance::Lock::State::HeldByOther) {
        const bool handed = EntryState::HandOver(lock);
        theIsRunning = false;
        return handed ? 0 : kExitAlreadyRunning;
    }
    if (lock.GetState() == SingleInstance::Lock::State::Failed) {
        // Another program on the same profile could be running unseen: a
        // second one would drive the same machine.
        std::fprintf(stderr,
                     "korvander: the single-instance lock cannot be taken (%s), so a running Korvander could be "
                     "neither found nor reached; this start ends (XDG_RUNTIME_DIR naming a private folder of this "
                     "user avoids the shared fallback folder)\n",
                     (problem.isNotEmpty() ? problem : lock.GetProblem()).toRawUTF8());
        theIsRunning = false;
        return kExitAlreadyRunning;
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
