#pragma once
// Keeps the framework's paint buffer of a top-level window alive.
//
// On Linux the framework paints a window into a shared-memory image of its
// own. It drops that image after 3 s without a repaint and makes a new one,
// at the size of the next repaint's bounds, when one comes, and again each
// time a later repaint covers more than the image does. A fresh image costs
// the first touch of each of its pages, in this process and in the X server:
// on a virtual machine tens of milliseconds for a whole window, all of it on
// the message thread or in the server it waits for. Repainting one pixel of
// the window every kIntervalMs keeps the image of the first whole-window
// paint, so what is repainted after an idle spell (a program that opens, a
// preview that ends) is painted into memory that is already there.
#include <juce_gui_basics/juce_gui_basics.h>

class PaintBufferKeeper : private juce::Timer {
public:
    // Below the framework's 3000 ms, with room for a late timer.
    static constexpr int kIntervalMs = 2000;

    // window: a top-level component that outlives the keeper.
    explicit PaintBufferKeeper(juce::Component& window);
    ~PaintBufferKeeper() override;
    PaintBufferKeeper(const PaintBufferKeeper&) = delete;
    PaintBufferKeeper& operator=(const PaintBufferKeeper&) = delete;

    // One-pixel repaints asked for so far (for tests).
    int RepaintsAsked() const { return asked; }

private:
    void timerCallback() override;

    juce::Component& window;
    int asked = 0;
};
