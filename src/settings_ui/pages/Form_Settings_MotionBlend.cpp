/*
 * Builds the blend page from slider rows and stores each edit through the rule its slider was set
 * up with. Every axis group has its controls in groups[g], and the rule functions take the same g,
 * which keeps controls and settings paired. The angle fields sit inside a MyBlendAngleComponent
 * but have the page as listener, so the page's two handlers receive all edits.
 */
#include "settings_ui/pages/Form_Settings_MotionBlend.h"

#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/MotionProgramPageRows.h"

Form_Settings_MotionBlend::MyBlendAngleComponent::MyBlendAngleComponent()
{
    using namespace MotionBlendPageRules;
    AttachCaptionLeft(*this);
}

Form_Settings_MotionBlend::MyBlendAngleComponent::~MyBlendAngleComponent() = default;

// Reads the page's settings, so it can run only once the page has them. The page is passed on as
// listener of both sliders and outlives them, as the row is one of its members.
void Form_Settings_MotionBlend::MyBlendAngleComponent::Init(Form_Settings_MotionBlend& page, int group)
{
    using namespace MotionBlendPageRules;
    const SettingsData& copy = *page.settings;
    captionLabel.setText(page.Caption("Join Angle"), juce::dontSendNotification);

    // The caption is left empty because the row's own label already names the join angle.
    SetUpSliderRow(joinAngle, JoinAngle(group), {}, copy, &page, kFieldWidth);
    joinAngle.setBounds(0, 0, kFieldWidth, height);
    addAndMakeVisible(joinAngle);

    SetUpSliderRow(breakAngle, BreakAngle(group), page.Caption("Break Angle"), copy, &page, kFieldWidth);
    // A JUCE label attached to a component is moved along with it, so the setBounds call on
    // breakAngle below would shift the unit again. Once detached, it must be placed and added to
    // the row by hand. Its x of 386 is 4 short of the field's right edge, 240 + 150 = 390.
    breakAngle.extraLabel.attachToComponent(nullptr, false);
    // The inch flag is false whatever the units, since an angle reads the same in both systems.
    breakAngle.extraLabel.setText(MotionProgramRows::UnitLabel(BreakAngle(group), false), juce::dontSendNotification);
    breakAngle.extraLabel.setBounds(kUnitX, 0, kUnitWidth, height);
    addAndMakeVisible(breakAngle.extraLabel);
    breakAngle.setBounds(kBreakX, 0, kFieldWidth, height);
    addAndMakeVisible(breakAngle);
}

Form_Settings_MotionBlend::Form_Settings_MotionBlend(Form_Settings* dialog) : Form_SettingsBase(*dialog, kTreePath)
{
    using namespace MotionBlendPageRules;
    const bool inch = MotionProgramRows::IsInch(*settings);
    SetUpSliderRow(camTolerance, CamTolerance(), Caption(CamTolerance().caption), *settings, this, kSliderWidth);
    addAndMakeVisible(camTolerance);
    SetUnitLabel(camTolerance, MotionProgramRows::UnitLabel(CamTolerance(), inch));

    blendBacklash.captionLabel.setText(Caption("Blend Backlash"), juce::dontSendNotification);
    // An option's position is the value compared with motionBlendBacklash: 0 is Disable, 1 is
    // Precise and 2 is Loose. Reordering the texts would give settings already stored another
    // meaning.
    const char* const options[kBacklashOptions] = {"Disable", "Precise", "Loose"};
    for (int i = 0; i < kBacklashOptions; ++i)
        blendBacklash.AddOption(Text(options[i]), settings->motionBlendBacklash == i, true, kBacklashColumn);
    blendBacklash.listener = this;
    addAndMakeVisible(blendBacklash);

    addAndMakeVisible(separator1);

    for (int g = 0; g < kGroupCount; ++g) {
        Group& group = groups[g];
        group.heading.SetText(kGroupNames[g]); // axis letters, not translated
        addAndMakeVisible(group.heading);
        const MotionProgramRows::SliderRow& tolerance = BlendTolerance(g);
        SetUpSliderRow(group.blendTolerance, tolerance, Caption(tolerance.caption), *settings, this, kSliderWidth);
        addAndMakeVisible(group.blendTolerance);
        SetUnitLabel(group.blendTolerance, MotionProgramRows::UnitLabel(tolerance, inch));
        // Init comes after the base class has been constructed, because the row takes settings and
        // captions from this page.
        group.angles.Init(*this, g);
        addAndMakeVisible(group.angles);
        addAndMakeVisible(group.separator);
    }
}

Form_Settings_MotionBlend::~Form_Settings_MotionBlend() = default;

void Form_Settings_MotionBlend::myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int)
{
    using namespace MotionBlendPageRules;
    // Index and state are both passed on, which leaves it to ChooseBacklash what a change of one
    // option means for the setting.
    if (sender == &blendBacklash)
        ChooseBacklash(*settings, index, state);
}

void Form_Settings_MotionBlend::mySliderValueChanged(MyBaseComp* sender)
{
    using namespace MotionBlendPageRules;
    if (sender == &camTolerance) {
        StoreSliderRow(camTolerance, CamTolerance(), *settings);
        return;
    }
    // The group index picks the rule as well as the control: an edit of joinAngle in groups[1],
    // the ABC group, is stored through JoinAngle(1).
    for (int g = 0; g < kGroupCount; ++g) {
        Group& group = groups[g];
        if (sender == &group.blendTolerance)
            StoreSliderRow(group.blendTolerance, BlendTolerance(g), *settings);
        else if (sender == &group.angles.joinAngle)
            StoreSliderRow(group.angles.joinAngle, JoinAngle(g), *settings);
        else if (sender == &group.angles.breakAngle)
            StoreSliderRow(group.angles.breakAngle, BreakAngle(g), *settings);
    }
}
