#pragma once
// "Set/Motion:Kinematic": the kinematics kind of the machine and the kind's
// own settings panel. The panel's values live in the dialog's per-kind
// lists: they go into a panel when it shows and back into the list when it
// goes (another kind chosen, another page, the dialog closed). The running
// kinematics is never touched here: OK hands the lists to the kinds'
// registry and the settings apply installs a new kinematics object from it,
// so Cancel leaves everything as it was and no other thread ever sees an
// object change under it (rules/KinematicPageRules.h).
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/KinematicsBaseComp.h"
#include "settings_ui/registry/Form_SettingsBase.h"

#include <memory>

class Form_Settings;
class KinematicsItem;

class Form_Settings_MotionKinematic : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Motion:Kinematic";

    explicit Form_Settings_MotionKinematic(Form_Settings* dialog);
    // Hands the shown panel's values back to the dialog first.
    ~Form_Settings_MotionKinematic() override;

    void myValueChanged(MyBaseComp* sender, int value) override;
    // The shown panel's values into the dialog's list; the panel stays.
    void HandBackEdits() override;

    // The panel shown, or null.
    KinematicsBaseComp* GetPanel() const;

    MyComboBox kind;
    MySeparatorH separator1;
    juce::Component panelHolder;

private:
    void ShowPanel(const KinematicsItem& item);
    void HandValuesBack();

    Form_Settings* dialog;
    std::unique_ptr<KinematicsBase> current;         // owns the panel shown when it came with one
    std::unique_ptr<KinematicsBaseComp> builtInPanel; // else the built-in kind's panel, owned here
};
