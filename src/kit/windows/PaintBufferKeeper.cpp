#include "kit/windows/PaintBufferKeeper.h"

PaintBufferKeeper::PaintBufferKeeper(juce::Component& owner) : window(owner)
{
    startTimer(kIntervalMs);
}

PaintBufferKeeper::~PaintBufferKeeper()
{
    stopTimer();
}

void PaintBufferKeeper::timerCallback()
{
    // Visible alone, not isShowing: that asks the X server whether the
    // window is minimised, and a minimised window keeps no image anyway.
    if (!window.isOnDesktop() || !window.isVisible() || window.getWidth() <= 0 || window.getHeight() <= 0)
        return;
    window.repaint(0, 0, 1, 1);
    ++asked;
}
