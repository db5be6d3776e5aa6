#pragma once
// JUCE reads X events when the X socket turns readable. A round trip to the
// X server made outside that reading (JUCE's own focus and pointer queries
// on its timers) takes events that arrived meanwhile into Xlib's queue,
// where they wait until the next event arrives: a key release could wait
// while a held key renews the jog's dead-man. Sending the window a client
// message that JUCE ignores is such a next event, so whatever waits is read
// at once. Message thread; nothing off X11 or without a peer.
namespace juce {
class Component;
}

void NudgeXEventQueue(juce::Component& window);
