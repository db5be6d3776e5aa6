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
#include <thread>
#include <unistd.h>

namespace DisplayLoss {

namespace State {

std::atomic<bool> lost{false};
std::atomic<bool> installed{false};
std::function<void()> onLost;    // message thread
std::function<void()> emergency; // message thread
int connection = -1;
bool exitHandled = false;
XIOErrorHandler previous = nullptr;

void Write(const char* text)
{
    (void) !::write(STDERR_FILENO, text, std::strlen(text));
}

void GiveUpLater()
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kGiveUpMs));
        Write("korvander: the program did not end after its X display was lost; it ends now\n");
        ::_exit(1);
    }).detach();
}

// Any thread that talks to the display (the message thread, the 3D view's
// render thread); Xlib calls it with the display unlocked.
int OnIOError(::Display*)
{
    if (lost.exchange(true))
        return 0;
    Write("korvander: the connection to the X display was lost; the program ends as at a quit\n");
    if (!exitHandled) {
        // This Xlib ends the process when this returns: what must stop
        // before that stops now, where it can.
        if (juce::MessageManager::existsAndIsCurrentThread() && emergency)
            emergency();
        return 0;
    }
    // Nothing is to be read from the connection any more.
    if (connection >= 0)
        juce::LinuxEventLoop::unregisterFdCallback(connection);
    GiveUpLater();
    juce::MessageManager::callAsync([] {
        if (installed && onLost)
            onLost();
    });
    return 0;
}

// Instead of Xlib's exit(): the program ends by itself. Xlib took the
// display's user lock for the exit it expected; it is given back, or every
// other thread that locks the display (the 3D view's render thread, which
// the window's teardown waits for) would wait for ever.
void OnIOErrorExit(::Display* display, void*)
{
    juce::X11Symbols::getInstance()->xUnlockDisplay(display);
}

} // namespace State

void Install(std::function<void()> onLost, std::function<void()> emergency)
{
    juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr || State::installed)
        return;
    State::onLost = std::move(onLost);
    State::emergency = std::move(emergency);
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
    State::connection = juce::X11Symbols::getInstance()->xConnectionNumber(display);
    State::previous = juce::X11Symbols::getInstance()->xSetIOErrorHandler(&State::OnIOError);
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

bool Lost()
{
    return State::lost;
}

void EndProcess(int exitCode)
{
    std::fflush(nullptr);
    ::_exit(exitCode);
}

} // namespace DisplayLoss
