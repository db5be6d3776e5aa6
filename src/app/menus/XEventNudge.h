#pragma once
// JUCE reads X events when the X socket turns readable. A round trip to the
// X server made outside that reading (JUCE's own focus and pointer queries
// on its timers, a key-state or modifier query of ours) takes events that
// arrived meanwhile into Xlib's queue, where they wait until the next event
// arrives: a click or a key press could wait there while nothing else moves
// on the screen, a key release while a held key renews the jog's dead-man.
// Sending the window a client message that JUCE ignores is such a next
// event, so whatever waits is read at once. Message thread; nothing off
// X11 or without a peer.
#include <juce_gui_basics/juce_gui_basics.h>

void NudgeXEventQueue(juce::Component& window);

// True while Xlib holds events it has read off the socket and JUCE has not
// taken (a local count: no round trip).
bool XEventsWaitInQueue();

// Looks for events left waiting in Xlib's queue and has them read: no
// click, key or expose waits for an event that may never come. It looks at
// every vertical blank of the window's display, on the timer JUCE runs for
// each window anyway (that timer's own X calls are what leaves events in the
// queue), so it adds no wake-up of its own while the program is idle. Lives
// on the message thread with the window it nudges; nothing while the window
// has no peer.
class XEventQueueWatch {
public:
    explicit XEventQueueWatch(juce::Component& window);
    XEventQueueWatch(const XEventQueueWatch&) = delete;
    XEventQueueWatch& operator=(const XEventQueueWatch&) = delete;

private:
    void Look();

    juce::Component::SafePointer<juce::Component> window;
    juce::VBlankAttachment blank;
};
