#include "app/shell/DisplayLoss.h"

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's own X declarations after every other header, as juce_gui_basics.h
// includes them when asked to (X's macros would break the others). This
// file is compiled on its own (no unity build).
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xmd.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#undef SIZEOF
#undef KeyPress
#include <juce_gui_basics/native/x11/juce_linux_X11_Symbols.h>
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace DisplayLoss {

namespace State {

// Who ends the program once the display is lost.
enum End : int {
    kRunning = 0,     // nobody yet
    kProgramEnds = 1, // the program's own quit, begun before the loss
    kInPlace = 2,     // the end without the display (endInPlace)
    kWatchEnds = 3,   // the watch: the end did not begin in time
};

std::atomic<bool> lost{false};
std::atomic<bool> installed{false};
std::atomic<int> end{kRunning};
std::atomic<std::thread::id> endingThread{};
Handlers handlers; // set on the message thread before any other thread can find the loss
bool exitHandled = false;
XIOErrorHandler previous = nullptr;
// The framework's connection to the display, for a look that calls no
// library (a crash handler's).
std::atomic<int> connection{-1};
// More than a thread holds of the display's user lock when a call fails.
constexpr int kUserLockLevels = 8;

void Write(const char* text)
{
    (void) !::write(STDERR_FILENO, text, std::strlen(text));
}

[[noreturn]] void Park()
{
    for (;;)
        ::pause();
}

// The process ends kBeginMs after the loss unless the end has begun by
// then (the machine stopped first), and kEndMs later in any case.
void StartWatch()
{
    std::thread([] {
        const auto since = std::chrono::steady_clock::now();
        const auto waited = [since] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
        };
        while (end.load() == kRunning && waited() < kBeginMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int expected = kRunning;
        if (end.compare_exchange_strong(expected, kWatchEnds)) {
            Write("korvander: the program's end did not begin after its X display was lost; the machine is stopped "
                  "and the program ends now\n");
            if (handlers.stopMachine)
                handlers.stopMachine();
            EndProcess(1);
        }
        while (waited() < kBeginMs + kEndMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Write("korvander: the program did not end after its X display was lost; it ends now\n");
        ::_exit(1);
    }).detach();
}

// The end without the display, on the message thread or its stand-in;
// returns only when another thread ends the program.
void EndHere()
{
    int expected = kRunning;
    if (!end.compare_exchange_strong(expected, kInPlace))
        return;
    endingThread = std::this_thread::get_id();
    if (handlers.endInPlace)
        handlers.endInPlace();
    EndProcess(1);
}

bool StandsInForTheMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->currentThreadHasLockedMessageManager();
}

// Every level of the display's user lock this thread holds (Xlib's for its
// exit, the framework's around the call that failed) is given back, so that
// no other thread is kept from the end. An unlock finds the lock free
// (nothing happens) or waits while another thread holds it: this thread
// waits in either case.
void GiveBackTheDisplayLock(::Display* display)
{
    for (int level = 0; level < kUserLockLevels; ++level)
        juce::X11Symbols::getInstance()->xUnlockDisplay(display);
}

bool ConnectionClosed()
{
    const int fd = connection.load();
    if (fd < 0)
        return false;
    pollfd look{fd, POLLRDHUP, 0};
    return ::poll(&look, 1, 0) > 0 && (look.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

// Any thread that talks to the display (the message thread, the 3D view's
// render thread); Xlib calls it holding the display's user lock, taken for
// the exit it means to make.
int OnIOError(::Display* display)
{
    if (!lost.exchange(true)) {
        Write("korvander: the connection to the X display was lost; the program ends as at a quit\n");
        if (exitHandled)
            StartWatch();
    }
    if (!exitHandled) {
        // This Xlib ends the process when this returns: what must stop
        // before that stops now, where it can.
        if (juce::MessageManager::existsAndIsCurrentThread() && handlers.emergency)
            handlers.emergency();
        return 0;
    }
    // A quit already under way ends the program by itself, and the end in
    // place may touch the display on its own thread: Xlib's calls return
    // from here on without doing anything.
    const int state = end.load();
    if (state == kProgramEnds || (state == kInPlace && endingThread.load() == std::this_thread::get_id()))
        return 0;
    // The message thread (or its stand-in) goes no further into the
    // display's libraries.
    if (StandsInForTheMessageThread()) {
        // The lock Xlib took for its exit is given back.
        juce::X11Symbols::getInstance()->xUnlockDisplay(display);
        EndHere();
        Park();
    }
    // Any other thread (the 3D view's render thread) hands the end to the
    // message thread and goes back: parked here it would keep the
    // framework's locks it holds around the failed call, such as the render
    // thread's own, which the message thread takes to stop the view when a
    // layout hides it; the message thread would wait on them for ever and
    // never come to the end. The failed call returns, and so does every
    // later call on the broken connection.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync([] { EndHere(); });
    return 0;
}

// Instead of Xlib's exit(), where its call comes back: the display's user
// lock taken for the exit is given back, or every other thread that locks
// the display would wait for ever.
void OnIOErrorExit(::Display* display, void*)
{
    juce::X11Symbols::getInstance()->xUnlockDisplay(display);
}

} // namespace State

void Install(Handlers handlers)
{
    juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr || State::installed)
        return;
    State::handlers = std::move(handlers);
    // The exit handler is newer than the rest of Xlib (1.7); the library
    // the framework loaded is asked for it.
    using SetExitHandler = void (*)(::Display*, XIOErrorExitHandler, void*);
    if (void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
        if (auto set = reinterpret_cast<SetExitHandler>(::dlsym(library, "XSetIOErrorExitHandler"))) {
            set(display, &State::OnIOErrorExit, nullptr);
            State::exitHandled = true;
        }
        ::dlclose(library);
    }
    State::previous = juce::X11Symbols::getInstance()->xSetIOErrorHandler(&State::OnIOError);
    State::connection = juce::X11Symbols::getInstance()->xConnectionNumber(display);
    State::installed = true;
}

void Uninstall()
{
    if (!State::installed.exchange(false))
        return;
    // A display that went stays noted: its calls must keep doing nothing.
    if (!State::lost)
        juce::X11Symbols::getInstance()->xSetIOErrorHandler(State::previous);
}

void EndBegins()
{
    int expected = State::kRunning;
    State::end.compare_exchange_strong(expected, State::kProgramEnds);
}

bool Lost()
{
    return State::lost;
}

bool EndIfTheDisplayWent()
{
    if (!State::installed || !State::ConnectionClosed())
        return false;
    // A thread that went back into the display's libraries after the loss
    // (the render thread) may crash there while the end without the display
    // runs on another thread: it stops here and the end goes on.
    if (State::end.load() == State::kInPlace && State::endingThread.load() != std::this_thread::get_id()) {
        juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
        if (::Display* display = system != nullptr ? system->getDisplay() : nullptr)
            State::GiveBackTheDisplayLock(display);
        State::Park();
    }
    // Any other crash during an end already under way stays a crash:
    // nothing would go on with that end.
    if (State::end.load() != State::kRunning)
        return false;
    if (!State::lost.exchange(true)) {
        State::Write("korvander: the connection to the X display was lost (a crash inside the display's libraries "
                     "followed); the program ends as at a quit\n");
        State::StartWatch();
    }
    // The crashed call is never finished: whatever of the display's lock it
    // held is given back, and the program ends as without the display.
    juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (::Display* display = system != nullptr ? system->getDisplay() : nullptr)
        State::GiveBackTheDisplayLock(display);
    if (juce::MessageManager::existsAndIsCurrentThread() || State::StandsInForTheMessageThread()) {
        State::EndHere();
        State::Park();
    }
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync([] { State::EndHere(); });
    State::Park();
}

void EndProcess(int exitCode)
{
    std::fflush(nullptr);
    ::_exit(exitCode);
}

} // namespace DisplayLoss
