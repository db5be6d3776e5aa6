/*
 * Lets the user choose a kind of kinematics and edit its parameters in a panel that changes with
 * the kind. The dialog holds the values: ShowPanel fetches them into the panel, and HandBackEdits
 * returns them. HandValuesBack does the latter before it drops a panel, both on a change of kind
 * and when the page closes, so edits are kept.
 */
#include "settings_ui/pages/Form_Settings_MotionKinematic.h"

#include "settings/kinematics/KinematicsItem.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/rules/KinematicPageRules.h"

Form_Settings_MotionKinematic::Form_Settings_MotionKinematic(Form_Settings* owner)
    : Form_SettingsBase(*owner, kTreePath), dialog(owner)
{
    using namespace KinematicPageRules;
    kind.captionLabel.setText(Caption("Kinematic"), juce::dontSendNotification);
    kind.width = kChoiceWidth;
    for (const Choice& choice : Choices())
        kind.addItem(choice.text, choice.id);
    kind.SetSelectedId(settings->motionKinematics);
    // Attached after the first selection, so that filling the box cannot reach myValueChanged
    // while the page is half built.
    kind.listener = this;

    addAndMakeVisible(kind);
    addAndMakeVisible(separator1);
    panelHolder.setBounds(kHolderX, 0, kHolderWidth, kHolderHeight);
    addAndMakeVisible(panelHolder);

    if (const KinematicsItem* item = KindToShow(settings->motionKinematics))
        ShowPanel(*item);
}

// The dialog must still be alive here, because the last edits are handed to it.
Form_Settings_MotionKinematic::~Form_Settings_MotionKinematic()
{
    using namespace KinematicPageRules;
    HandValuesBack();
}

// An item's own component comes first, then the panel made by this page. Null means no kind is on
// show or the kind has no panel. The caller does not own the result.
KinematicsBaseComp* Form_Settings_MotionKinematic::GetPanel() const
{
    using namespace KinematicPageRules;
    if (current == nullptr)
        return nullptr;
    if (auto* own = dynamic_cast<KinematicsBaseComp*>(current->GetComponent()))
        return own;
    return builtInPanel.get();
}

// Replaces current without saving its values, so a kind already on show must go through
// HandValuesBack first.
void Form_Settings_MotionKinematic::ShowPanel(const KinematicsItem& item)
{
    using namespace KinematicPageRules;
    std::vector<double> values;
    dialog->GetKinematicsParams(item.GetId(), values);
    current = item.Create();
    if (dynamic_cast<KinematicsBaseComp*>(current->GetComponent()) == nullptr)
        builtInPanel = MakeBuiltInKinematicsPanel(item.GetId());
    KinematicsBaseComp* panel = GetPanel();
    if (panel == nullptr) {
        // A kind without a panel: its values stay as the dialog holds them.
        panelHolder.setSize(panelHolder.getWidth(), 0);
        return;
    }
    // The units go in first, so they are in place when SetParameters runs.
    panel->units = settings->units;
    panel->SetParameters(values);
    panelHolder.addAndMakeVisible(panel);
    panelHolder.setSize(panelHolder.getWidth(), panel->getHeight());
}

// Leaves the panel in place, so the page can go on showing it. A kind without a panel returns
// early and the dialog's values stay untouched.
void Form_Settings_MotionKinematic::HandBackEdits()
{
    KinematicsBaseComp* panel = GetPanel();
    if (current == nullptr || panel == nullptr)
        return;
    std::vector<double> values;
    panel->GetParameters(values);
    dialog->SetKinematicsParams(current->GetIdx(), values);
}

void Form_Settings_MotionKinematic::HandValuesBack()
{
    if (current == nullptr)
        return;
    // The order matters: values are read while the panel exists, and the panel leaves the holder
    // before its owner is reset. Afterwards current is null, so a second call does nothing.
    HandBackEdits();
    if (KinematicsBaseComp* panel = GetPanel())
        panelHolder.removeChildComponent(panel);
    builtInPanel.reset();
    current.reset();
}

void Form_Settings_MotionKinematic::myValueChanged(MyBaseComp* sender, int id)
{
    using namespace KinematicPageRules;
    if (sender != &kind)
        return;
    // Must precede ShowPanel, while current still names the kind the edits belong to.
    HandValuesBack();
    const KinematicsItem* item = KinematicsItem::FindById(id);
    // For an id without an item, the fallback kind is stored and no panel is created.
    if (item == nullptr) {
        settings->motionKinematics = kFallbackId;
        return;
    }
    ShowPanel(*item);
    resized();
    settings->motionKinematics = item->GetId();
}
