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

// Looks every few milliseconds for events left waiting in Xlib's queue and
// has them read: no click, key or expose waits for an event that may never
// come. Lives on the message thread with the window it nudges.
class XEventQueueWatch : private juce::Timer {
public:
    static constexpr int kPeriodMs = 20;

    explicit XEventQueueWatch(juce::Component& window);
    ~XEventQueueWatch() override;
    XEventQueueWatch(const XEventQueueWatch&) = delete;
    XEventQueueWatch& operator=(const XEventQueueWatch&) = delete;

private:
    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> window;
};
