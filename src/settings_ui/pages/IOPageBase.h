#pragma once
// What the control and input/output pages (Input/Output, Control, Jogging,
// Spindle, Coolant, I2C/TX/Enc/RC) share: the page base with the page as the
// listener of its rows, and the set-up of their kinds of row (headings,
// numeric fields, toggles, output pin choices). Each helper captions the
// widget, fills it from the copy without a report, makes the page its
// listener and adds it as a visible child, so the default layout stacks the
// rows in the order they were set up. The values' rules are in
// rules/IOPageRules.h.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/IOPageRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

#include <vector>

class Form_Settings;

class IOPageBase : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    // The gap the default layout leaves under a row: a row moved up by its
    // predecessor's height plus this sits on the predecessor's line.
    static constexpr int kRowGap = 11;

protected:
    IOPageBase(Form_Settings* dialog, const juce::String& treePath);

    // A bold heading: no caption, the translated text.
    void AddHeading(MyLabel& heading, const char* english);
    void AddSeparator(MySeparatorH& separator);
    // A numeric field of the given preferred width showing value; the range's
    // default is its tooltip, the unit (if any) its unit label.
    void AddField(MySlider& field, const juce::String& caption, int preferredWidth,
                  const IOPageRules::FieldRange& range, double value, const juce::String& unit);
    void AddField(MySlider& field, const IOPageRules::WholeField& row, int preferredWidth);
    void AddField(MySlider& field, const IOPageRules::RealField& row, int preferredWidth);
    // A row of one toggle option (the option's text already translated).
    void AddToggle(MyRadioButton& toggle, const juce::String& caption, int preferredWidth, const juce::String& option,
                   bool on, bool exclusive, int columnWidth);
    // An output pin choice of preferred width 80 showing storedPin.
    void AddPinChoice(MyComboBox& choice, const juce::String& caption, const std::vector<IOPageRules::PinItem>& items,
                      int32_t storedPin);
    // Puts row on the line of the row above it (of that height), leftOffset
    // after the caption column.
    static void OnLineAbove(MyBaseComp& row, int leftOffset, int heightAbove = MyBaseComp::kDefaultHeight);

    Form_Settings* dialog;
};
