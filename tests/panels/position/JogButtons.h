#pragma once
// The jog block's button of a name ("X+", "Y-" ...), null when there is none.
#include "panels/jog/JogPanel.h"

namespace panelstest {

inline Comp_JogDrawableButton* FindButton(Comp_Jog& jog, const juce::String& name)
{
    for (auto& control : jog.axisControls)
        if (control != nullptr)
            for (Comp_JogDrawableButton* b : control->Buttons())
                if (b->getName() == name)
                    return b;
    return nullptr;
}

} // namespace panelstest
