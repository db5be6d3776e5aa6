#pragma once
// The simulation slider under the program listing: its value is a fraction
// of the preview's path length; moving it puts the simulated tool position
// on the path, shows the move's line in the listing and asks for a new 3D
// frame. The simulated position lives in SimulatedPosition (message thread).
#include "core/AxisVector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Panels {

// The simulated tool position the slider and the listing's selection set and
// the G-code position tab and the 3D view show: program positions (without
// the display origin); unset when there is none. Message thread only.
AxisVector GetSimPosition();
void SetSimPosition(const AxisVector& position);

} // namespace Panels

class Comp_Sim : public juce::Component, public juce::Slider::Listener {
public:
    Comp_Sim();
    void resized() override;
    void sliderValueChanged(juce::Slider* slider) override;
    // The range 0..1 while a preview is loaded and the program has lines,
    // else 0..0.000001; the value back to 0 without notification.
    void SetLoaded(bool loaded);

    juce::Slider slider;
    // The listing's operations, set by its owner.
    std::function<void(int line)> showLine;
    std::function<void(const AxisVector& position)> setSimPosition;
    std::function<void()> redraw;
};
