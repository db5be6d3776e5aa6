/*
 * Builds the message panel for the identity kinematics and picks the built-in panel that belongs
 * to a kind id.
 */
#include "settings_ui/pages/KinematicsBaseComp.h"

#include "kit/widgets/MyBaseComp.h"
#include "settings/kinematics/Kinematics_Trivial.h"
#include "commands/table/CommandEntry.h"

Kinematics_TrivialComp::Kinematics_TrivialComp()
{
    message.setText(TranslateWithDefault("Set/Motion:Kinematic/No configuration needed"), juce::dontSendNotification);
    message.setColour(juce::Label::textColourId, KitTextColour());
    message.setBounds(0, 0, kWidth, kHeight);
    addAndMakeVisible(message);
    setSize(kWidth, kHeight);
}

std::unique_ptr<KinematicsBaseComp> MakeBuiltInKinematicsPanel(int kindId)
{
    if (kindId == Kinematics_Trivial::kId)
        return std::make_unique<Kinematics_TrivialComp>();
    // Every other kind gets null, so a caller has to test the result before using it.
    return nullptr;
}
