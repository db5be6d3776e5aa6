/*
 * Collects the user area of each connected display, with the primary one moved to the front.
 */
#include "kit/windows/Displays.h"

namespace ShellDisplays {

WindowPlacement::Displays UserAreas()
{
    WindowPlacement::Displays areas;
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* primary = displays.getPrimaryDisplay();
    if (primary != nullptr)
        areas.push_back(FromJuce(primary->userArea));
    // The primary display is recognised by its address, so the loop must use references, not
    // copies.
    for (const juce::Displays::Display& display : displays.displays)
        if (&display != primary)
            areas.push_back(FromJuce(display.userArea));
    return areas;
}

} // namespace ShellDisplays
