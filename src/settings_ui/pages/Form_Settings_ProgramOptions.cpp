/*
 * Shows the speeds as table-driven slider rows and the two program lists as plain text fields.
 * RowRule describes a speed row both when it is set up and when it is stored, so the row number is
 * the link between a slider and its setting. Edits go to the settings as they are reported.
 */
#include "settings_ui/pages/Form_Settings_ProgramOptions.h"

#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/MotionProgramPageRows.h"

Form_Settings_ProgramOptions::Form_Settings_ProgramOptions(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath)
{
    using namespace ProgramOptionsPageRules;
    // Read once while building, so the unit labels reflect the units in force when the page was
    // opened.
    const bool inch = MotionProgramRows::IsInch(*settings);
    for (int row = 0; row < kRowCount; ++row) {
        // Children keep the order in which they are added, which puts the separator between the
        // probe and spindle speeds.
        if (row == kSpindle)
            addAndMakeVisible(separator1);
        const MotionProgramRows::SliderRow& rule = RowRule(row);
        SetUpSliderRow(Field(row), rule, Caption(rule.caption), *settings, this, kSliderWidth);
        addAndMakeVisible(Field(row));
        SetUnitLabel(Field(row), MotionProgramRows::UnitLabel(rule, inch));
    }
    addAndMakeVisible(separator2);

    gcodeFolders.captionLabel.setText(Caption("G-Code Folders"), juce::dontSendNotification);
    gcodeFolders.height = kTextHeight;
    gcodeFolders.setText(GetSettingText(settings->gcodeSubprocedureFolders), false);
    LimitTextField(gcodeFolders, kFoldersMax, Text("G-Code Folders"));
    // The listener is set once the stored text is in, so loading it is not taken for an edit.
    gcodeFolders.listener = this;
    addAndMakeVisible(gcodeFolders);

    // One program a line, as the engine reads the list.
    execWhitelist.captionLabel.setText(Caption("G-Code Exec Whitelist"), juce::dontSendNotification);
    execWhitelist.height = kTextHeight;
    execWhitelist.setText(GetSettingText(settings->gcodeExecWhitelist), false);
    LimitTextField(execWhitelist, kWhitelistMax, Text("G-Code Exec Whitelist"));
    execWhitelist.listener = this;
    addAndMakeVisible(execWhitelist);

    execWhitelistHint.SetText(Text(kWhitelistHint));
    addAndMakeVisible(execWhitelistHint);
}

Form_Settings_ProgramOptions::~Form_Settings_ProgramOptions() = default;

// The position in fields selects the rule, so that array must keep the order of the rows in
// ProgramOptionsPageRules; swapping two entries would store a speed under the other's setting.
void Form_Settings_ProgramOptions::mySliderValueChanged(MyBaseComp* sender)
{
    using namespace ProgramOptionsPageRules;
    for (int row = 0; row < kRowCount; ++row)
        if (sender == fields[row])
            StoreSliderRow(*fields[row], RowRule(row), *settings);
}

// Each report carries the field's text, which replaces the stored list as one string; it is not
// split into lines here.
void Form_Settings_ProgramOptions::myTextChanged(MyBaseComp* sender, const juce::String& text)
{
    using namespace ProgramOptionsPageRules;
    if (sender == &gcodeFolders)
        SetSettingText(settings->gcodeSubprocedureFolders, text);
    else if (sender == &execWhitelist)
        SetSettingText(settings->gcodeExecWhitelist, text);
}
