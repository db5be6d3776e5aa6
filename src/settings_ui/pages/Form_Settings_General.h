#pragma once
// "Set/General": the profile's description, the unit system, the machine
// type, free notes and the settings password.
//
// The password field never shows the stored password: it starts empty, and
// only a text typed into it replaces the password (on OK, as its verifier;
// an emptied field removes it). What is typed is masked and never logged.
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/registry/Form_SettingsBase.h"

class Form_Settings;

class Form_Settings_General : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/General";

    explicit Form_Settings_General(Form_Settings* dialog);
    ~Form_Settings_General() override;

    void myTextChanged(MyBaseComp* sender, const juce::String& text) override;
    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;
    void myValueChanged(MyBaseComp* sender, int value) override;

    MyTextEditor description;
    MyRadioButton units;
    MyComboBox machineType;
    MyTextMulti notes;
    MySeparatorH passwordSeparator;
    MyTextEditor password;

private:
    Form_Settings* dialog;
    // What the password field holds: the editor also signals inserts that
    // changed nothing (a refused paste), which must not count as typing.
    juce::String passwordText;
};
