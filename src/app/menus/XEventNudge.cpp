/*
 * Gets X events that Xlib has already taken off the socket delivered to JUCE. At each vertical
 * blank the watch asks whether Xlib's local queue holds anything, and only then sends the window a
 * client message, whose arrival makes the socket readable. Both free functions hold JUCE's X lock
 * around their Xlib calls and do nothing without a display.
 */
#include "app/menus/XEventNudge.h"

// JUCE's own X declarations after every other header, as juce_gui_basics.h
// includes them when asked to (X's macros would break the others).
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

void NudgeXEventQueue(juce::Component& window)
{
    juce::ComponentPeer* peer = window.getPeer();
    juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
    // The lookup does not create the X system, so it may be null, and a window that is not on the
    // desktop has no peer.
    if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
        return;
    ::Display* display = system->getDisplay();
    const auto handle = reinterpret_cast<::Window>(peer->getNativeHandle());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = handle;
    event.xclient.message_type = XA_INTEGER; // none of JUCE's protocols: ignored
    event.xclient.format = 32;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // With an empty event mask the X server sends the event to the client that created the window.
    juce::X11Symbols::getInstance()->xSendEvent(display, handle, False, NoEventMask, &event);
    // Without the flush the request could stay in Xlib's output buffer.
    juce::X11Symbols::getInstance()->xFlush(display);
}

bool XEventsWaitInQueue()
{
    juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready) > 0;
}

XEventQueueWatch::XEventQueueWatch(juce::Component& watched)
    : window(&watched), blank(&watched, [this] { Look(); })
{
}

void XEventQueueWatch::Look()
{
    if (window != nullptr && XEventsWaitInQueue())
        NudgeXEventQueue(*window);
}
