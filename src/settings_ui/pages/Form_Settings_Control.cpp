/*
 * Shows the enable and invert flags of two input pins and stores each click at once. Both rows are
 * built by AddPinRow, which adds Enable before Invert; the callback relies on that order to turn
 * an option index back into a settings field.
 */
#include "settings_ui/pages/Form_Settings_Control.h"

#include "settings/SettingsData.h"

namespace {

constexpr int kControlColumnWidth = 90;

} // namespace

Form_Settings_Control::Form_Settings_Control(Form_Settings* owner) : IOPageBase(owner, kTreePath)
{
    AddPinRow(eStop, "E-Stop Pin", settings->ioEStopEnabled, settings->ioEStopInvert);
    AddSeparator(eStopSeparator);
    AddPinRow(error, "Error Pin", settings->ioErrorEnabled, settings->ioErrorInvert);
    AddSeparator(errorSeparator);
}

Form_Settings_Control::~Form_Settings_Control() = default;

// Takes the flags by value, for the initial display only. Later clicks reach the settings through
// myRadioButtonChanged, so a new row needs a branch there too.
void Form_Settings_Control::AddPinRow(MyRadioButton& row, const char* caption, int32_t enabled, int32_t inverted)
{
    using IOPageRules::OnWhen;
    using IOPageRules::ToggleShown;
    row.captionLabel.setText(Caption(caption), juce::dontSendNotification);
    row.AddOption(Text("Enable"), ToggleShown(enabled, OnWhen::NotZero), false, kControlColumnWidth);
    row.AddOption(Text("Invert"), ToggleShown(inverted, OnWhen::NotZero), false, kControlColumnWidth);
    row.listener = this;
    addAndMakeVisible(row);
}

void Form_Settings_Control::myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int)
{
    int32_t* field = nullptr;
    if (sender == &eStop)
        field = index == 0 ? &settings->ioEStopEnabled : index == 1 ? &settings->ioEStopInvert : nullptr;
    else if (sender == &error)
        field = index == 0 ? &settings->ioErrorEnabled : index == 1 ? &settings->ioErrorInvert : nullptr;
    // An unknown sender or an index other than 0 and 1 leaves the pointer null, and nothing is
    // stored.
    if (field != nullptr)
        *field = IOPageRules::ToggleStored(state);
}
