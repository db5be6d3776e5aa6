#pragma once
// The active codes shown on the main state page, composed from the
// interpreter's modal state. Every part of the G and M texts ends in a blank.
#include "interpreter/exec/ModalState.h"

#include <juce_core/juce_core.h>

namespace PanelRules {

juce::String ActiveGCodeText(const Interpreter::ModalState& modal);
juce::String ActiveMCodeText(const Interpreter::ModalState& modal);
// Feed, spindle speed and tool: "F1000.0 S12000 T3".
juce::String OtherCodeText(const Interpreter::ModalState& modal);

} // namespace PanelRules
