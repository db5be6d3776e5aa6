#pragma once
// The settings panels of the kinematics kinds: a component that shows a
// kind's parameter values and gives back the edited ones. A panel is made
// with its kinematics object (KinematicsItem::Create) and shown by the
// Kinematics settings page; it only ever holds values, it never changes a
// kinematics object itself. Message thread only.
#include "settings/kinematics/KinematicsBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KinematicsBaseComp : public juce::Component, public KinematicsPanel {
public:
    ~KinematicsBaseComp() override = default;
    int units = 0; // 1: lengths in inches; set before values are shown
};

// The panel of the identity kinematics: nothing to set.
class Kinematics_TrivialComp : public KinematicsBaseComp {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 30;

    Kinematics_TrivialComp();
    void SetParameters(const std::vector<double>&) override {}
    void GetParameters(std::vector<double>& values) override { values.clear(); }

    juce::Label message;
};

// The panel the settings page shows for a kind whose objects are made
// without one (the built-in kinds: their objects also serve the machine,
// where a component has no place): the identity kind's, else none.
std::unique_ptr<KinematicsBaseComp> MakeBuiltInKinematicsPanel(int kindId);
