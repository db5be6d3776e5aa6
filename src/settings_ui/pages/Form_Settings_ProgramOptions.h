#pragma once
// "Set/Program Options": the traverse, feed, home, probe and spindle speeds,
// the folders searched for G-code subprograms (one a line) and the programs
// that G-code may start through its exec comments (one a line, a full path
// or a bare name found on PATH, as the engine reads them)
// (rules/ProgramOptionsPageRules.h).
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/ProgramOptionsPageRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

class Form_Settings;

class Form_Settings_ProgramOptions : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Program Options";
    static constexpr const char* kWhitelistHint = "One program per line: a full path, or a bare name found on PATH";

    explicit Form_Settings_ProgramOptions(Form_Settings* dialog);
    ~Form_Settings_ProgramOptions() override;

    void mySliderValueChanged(MyBaseComp* sender) override;
    void myTextChanged(MyBaseComp* sender, const juce::String& text) override;

    // The speed row's field (rows of ProgramOptionsPageRules::Row).
    MySlider& Field(int row) { return *fields[row]; }

    MySlider traverseSpeed;
    MySlider traverseSpeedABC;
    MySlider feedSpeed;
    MySlider homeSpeed;
    MySlider probeSpeed;
    MySeparatorH separator1;
    MySlider spindleSpeed;
    MySeparatorH separator2;
    MyTextMulti gcodeFolders;
    MyTextMulti execWhitelist;
    MyLabel execWhitelistHint;

private:
    MySlider* const fields[ProgramOptionsPageRules::kRowCount] = {&traverseSpeed, &traverseSpeedABC, &feedSpeed,
                                                                  &homeSpeed,     &probeSpeed,       &spindleSpeed};
};
