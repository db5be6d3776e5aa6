#pragma once
// Making the kit widget of a numeric or choice row of the user interface
// pages from its rule (rules/UserInterfacePageRules.h).
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/UserInterfacePageRules.h"

namespace UserInterfacePageRows {

inline constexpr int kFieldWidth = 150;

// MySliderBase::SetRange with the range's six values.
void ApplyRange(MySlider& field, const UserInterfacePageRules::FieldRange& range);

// Caption, width 150, the row's range, the value shown (no report) and the
// listener. The caller adds it to the page with its unit label.
void SetUpField(MySlider& field, const UserInterfacePageRules::NumericRow& row, const SettingsData& copy,
                const juce::String& caption, MyBaseComp::Listener* listener);

// Caption, preferred width, the options with their states, the listener.
void SetUpChoice(MyRadioButton& choice, const UserInterfacePageRules::ChoiceRow& row, const SettingsData& copy,
                 const juce::String& caption, MyBaseComp::Listener* listener);

} // namespace UserInterfacePageRows
