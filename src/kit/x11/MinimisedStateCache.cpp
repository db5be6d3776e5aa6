#include "kit/x11/MinimisedStateCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's own X declarations after every other header, as
// juce_gui_basics.h includes them when asked to (X's macros would break the
// others).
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

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace MinimisedStateCache {

namespace {

using PropertyRead = juce::X11Symbols::XGetWindowProperty;

// One answer of the server, as XGetWindowProperty gave it.
struct Answer {
    std::chrono::steady_clock::time_point at;
    long length = 0;
    Atom requestedType = None;
    int result = 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytesAfter = 0;
    std::vector<unsigned char> data;
};

struct State {
    std::mutex lock;
    PropertyRead serverRead = nullptr; // the framework's own, set once
    Atom wmState = None;                 // set once, before the cache is used
    std::map<::Window, Answer> answers; // guarded by lock
    Counts counts;                      // guarded by lock
};

State& TheState()
{
    static State state;
    return state;
}

// The size of the data XGetWindowProperty hands out: 32-bit items come as
// longs.
size_t DataBytes(int format, unsigned long items)
{
    const size_t itemBytes = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    return static_cast<size_t>(items) * itemBytes;
}

// A copy the caller frees with XFree (Xlib's free), with the terminating
// NUL that Xlib adds.
unsigned char* CopyForCaller(const std::vector<unsigned char>& data)
{
    auto* copy = static_cast<unsigned char*>(std::malloc(data.size() + 1));
    if (copy == nullptr)
        return nullptr;
    if (!data.empty())
        std::memcpy(copy, data.data(), data.size());
    copy[data.size()] = 0;
    return copy;
}

bool Hand(const Answer& answer, Atom* type, int* format, unsigned long* items, unsigned long* bytesAfter,
          unsigned char** data)
{
    unsigned char* copy = nullptr;
    if (answer.result == Success && answer.type != None) {
        copy = CopyForCaller(answer.data);
        if (copy == nullptr)
            return false;
    }
    *type = answer.type;
    *format = answer.format;
    *items = answer.items;
    *bytesAfter = answer.bytesAfter;
    *data = copy;
    return true;
}

int ReadProperty(::Display* display, ::Window window, Atom property, long offset, long length, Bool erase,
                 Atom requestedType, Atom* type, int* format, unsigned long* items, unsigned long* bytesAfter,
                 unsigned char** data)
{
    State& state = TheState();
    const bool cacheable = property == state.wmState && offset == 0 && erase == False;
    if (cacheable) {
        const std::lock_guard<std::mutex> guard(state.lock);
        const auto found = state.answers.find(window);
        if (found != state.answers.end() && found->second.length == length &&
            found->second.requestedType == requestedType &&
            std::chrono::steady_clock::now() - found->second.at < std::chrono::milliseconds(kHoldMs) &&
            Hand(found->second, type, format, items, bytesAfter, data)) {
            ++state.counts.fromCache;
            return found->second.result;
        }
    }
    const int result =
        state.serverRead(display, window, property, offset, length, erase, requestedType, type, format, items, bytesAfter, data);
    if (!cacheable)
        return result;
    Answer answer;
    answer.at = std::chrono::steady_clock::now();
    answer.length = length;
    answer.requestedType = requestedType;
    answer.result = result;
    if (result == Success) {
        answer.type = *type;
        answer.format = *format;
        answer.items = *items;
        answer.bytesAfter = *bytesAfter;
        if (*data != nullptr)
            answer.data.assign(*data, *data + DataBytes(*format, *items));
    }
    const std::lock_guard<std::mutex> guard(state.lock);
    ++state.counts.fromServer;
    state.answers[window] = std::move(answer);
    return result;
}

} // namespace

bool Install()
{
    juce::XWindowSystem* system = juce::XWindowSystem::getInstance();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    juce::X11Symbols* symbols = juce::X11Symbols::getInstance();
    // The framework's own atom, which is None where no window manager ever
    // made WM_STATE (the framework asks all the same, and the server
    // answers with an error).
    const Atom wmState = system->getAtoms().state;
    State& state = TheState();
    const std::lock_guard<std::mutex> guard(state.lock);
    if (state.serverRead != nullptr)
        return true;
    state.wmState = wmState;
    state.serverRead = symbols->xGetWindowProperty;
    symbols->xGetWindowProperty = &ReadProperty;
    return true;
}

Counts GetCounts()
{
    State& state = TheState();
    const std::lock_guard<std::mutex> guard(state.lock);
    return state.counts;
}

void Forget()
{
    State& state = TheState();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.answers.clear();
}

} // namespace MinimisedStateCache
