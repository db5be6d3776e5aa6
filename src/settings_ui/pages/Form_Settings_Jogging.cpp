/*
 * Shows the jog settings and stores each edit at once. The step distance is the one field that
 * depends on the unit system, so its range, shown value and stored value all take the inch flag.
 * Each handwheel step mode is a MyHandwheelComponent, but its two controls report to the page and
 * not to the row, so the page's handlers search the rows for the sender. Switching a row's
 * checkbox also changes the caption of its value field.
 */
#include "settings_ui/pages/Form_Settings_Jogging.h"

#include "commands/table/CommandEntry.h"
#include "settings/SettingsData.h"
#include "settings_ui/pages/rules/JoggingPageRules.h"

namespace JogRules = JoggingPageRules;
using IOPageRules::OnWhen;
using IOPageRules::ToggleShown;
using IOPageRules::ToggleStored;

namespace {

constexpr int kJogFieldWidth = 150;
constexpr int kJogModeCheckWidth = 90;
constexpr int kJogModeValueX = 150;
constexpr int kJogModeValueWidth = 120;

// The translation key is the tree path, a slash and the caption chosen by the mode. The colon is
// added after the lookup, so it must not be part of the key.
juce::String JogModeCaption(bool stepDistance)
{
    const juce::String key = juce::String(Form_Settings_Jogging::kTreePath) + "/";
    return TranslateWithDefault(key + JogRules::ModeValueCaption(stepDistance)) + ":";
}

} // namespace

Form_Settings_Jogging::MyHandwheelComponent::MyHandwheelComponent()
{
    AttachCaptionLeft(*this);
}

Form_Settings_Jogging::MyHandwheelComponent::~MyHandwheelComponent() = default;

// Runs once per row, because AddOption adds a checkbox option on each call. The index selects the
// mode in the settings and must lie below kStepModes. The page becomes the listener of both
// controls and has to outlive them, which holds because the rows are its members.
void Form_Settings_Jogging::MyHandwheelComponent::Init(Form_Settings_Jogging* page, int index,
                                                        const juce::String& caption)
{
    captionLabel.setText(caption, juce::dontSendNotification);
    extraLabel.setText({}, juce::dontSendNotification);
    const bool stepDistance = ToggleShown(page->settings->ioMPGMode[index], OnWhen::NotZero);
    mode.AddOption({}, stepDistance, true, 25);
    mode.listener = page;
    mode.setBounds(0, 0, kJogModeCheckWidth, kDefaultHeight);
    addAndMakeVisible(mode);

    ShowValueCaption(page, stepDistance);
    // One range serves both meanings of the value, so a change of mode needs a new caption but no
    // new limits.
    const IOPageRules::FieldRange& range = JogRules::kModeValueRange;
    value.SetRange(range.min, range.max, range.interval, range.step, range.span, range.defaultValue);
    value.setTooltip(IOPageRules::DefaultTooltip(range, {}));
    value.SetValue(JogRules::ShownModeValue(*page->settings, index));
    value.listener = page;
    value.setBounds(kJogModeValueX, 0, kJogModeValueWidth, kDefaultHeight);
    addAndMakeVisible(value);
}

// Changes the caption alone: the number in the field stays and is from then on read as the other
// quantity.
void Form_Settings_Jogging::MyHandwheelComponent::ShowValueCaption(Form_Settings_Jogging*, bool stepDistance)
{
    value.captionLabel.setText(JogModeCaption(stepDistance), juce::dontSendNotification);
}

Form_Settings_Jogging::Form_Settings_Jogging(Form_Settings* owner) : IOPageBase(owner, kTreePath)
{
    // Range and shown value must use the same flag, or the number would be measured against limits
    // in the other unit.
    const bool inch = Inch();
    AddField(stepDistance, Caption("Step Distance"), kJogFieldWidth, JogRules::StepRange(inch),
             JogRules::ShownStep(settings->jogStep, inch), GetUnitsText());
    AddField(timeout, JogRules::kTimeout, kJogFieldWidth);
    AddSeparator(timeoutSeparator);

    AddHeading(keyboardHeading, "Keyboard");
    AddField(potCenter, JogRules::kPotCenter, kJogFieldWidth);
    AddSeparator(potSeparator);

    AddHeading(handwheelHeading, "Handwheel");
    AddToggle(handwheelEnable, {}, 0, TranslateWithDefault("Enable"),
              ToggleShown(settings->ioMPGEnabled, OnWhen::NotZero), false, 90);
    AddField(ppr, JogRules::kMpgPPR, kJogFieldWidth);
    AddToggle(reverse, {}, 120, Text("Reverse"), ToggleShown(settings->ioMPGReverse, OnWhen::NotZero), true, 150);
    OnLineAbove(reverse, kJogFieldWidth + 20, ppr.height);
    AddSeparator(handwheelSeparator);

    const juce::String modeCaption = Text("Step Mode");
    // Rows are numbered from 0 like the settings they edit, so the seventh row is captioned with
    // 6. The count kStepModes must not exceed the 7 elements of modes.
    for (int i = 0; i < JogRules::kStepModes; ++i) {
        modes[i].Init(this, i, modeCaption + " " + juce::String(i) + ":");
        addAndMakeVisible(modes[i]);
    }
}

Form_Settings_Jogging::~Form_Settings_Jogging() = default;

// Units 1 means inches; any other value counts as not inch.
bool Form_Settings_Jogging::Inch() const
{
    return settings->units == 1;
}

void Form_Settings_Jogging::mySliderValueChanged(MyBaseComp* sender)
{
    if (sender == &stepDistance) {
        // With no result the stored step stays as it was. The test is on the optional and not on
        // the number, so a result of 0 would still be stored.
        if (const std::optional<double> step = JogRules::StoredStep(stepDistance.GetValue(), Inch()))
            settings->jogStep = *step;
    } else if (sender == &timeout) {
        IOPageRules::Store(JogRules::kTimeout, *settings, timeout.GetValue());
    } else if (sender == &potCenter) {
        // The centre also determines the curve constants, so it has its own store function instead
        // of the plain Store used for its neighbours.
        JogRules::StorePotCenter(*settings, potCenter.GetValue());
    } else if (sender == &ppr) {
        IOPageRules::Store(JogRules::kMpgPPR, *settings, ppr.GetValue());
    } else {
        // None of the single fields matched, so look for the row that owns the sender. Its index
        // is also the index in the settings.
        for (int i = 0; i < JogRules::kStepModes; ++i)
            if (sender == &modes[i].value) {
                JogRules::StoreModeValue(*settings, i, modes[i].value.GetValue());
                return;
            }
    }
}

void Form_Settings_Jogging::myRadioButtonChanged(MyBaseComp* sender, int, bool state, int)
{
    if (sender == &handwheelEnable) {
        settings->ioMPGEnabled = ToggleStored(state);
    } else if (sender == &reverse) {
        settings->ioMPGReverse = ToggleStored(state);
    } else {
        for (int i = 0; i < JogRules::kStepModes; ++i)
            if (sender == &modes[i].mode) {
                settings->ioMPGMode[i] = ToggleStored(state);
                // Follows the rule Init applies to the stored mode: on means the value is a step
                // distance.
                modes[i].ShowValueCaption(this, state);
                return;
            }
    }
}
