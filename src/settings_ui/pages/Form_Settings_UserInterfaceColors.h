#pragma once
// "Set/User Interface:Colors": the colour set of the user interface with the
// five colours of the Custom set (editable only with it), the 3D view's
// colours, alpha and line thickness, and the listing's syntax colours.
// Nothing is recoloured while the dialog is open. Rules in
// rules/ColorsPageRules.h.
#include "kit/widgets/MyColorPicker.h"
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/ColorsPageRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

#include <memory>
#include <vector>

class Form_Settings;

class Form_Settings_UserInterfaceColors : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/User Interface:Colors";
    static constexpr int kResetWidth = 180;
    static constexpr int kResetHeight = 25;

    explicit Form_Settings_UserInterfaceColors(Form_Settings* dialog);
    ~Form_Settings_UserInterfaceColors() override;

    void mySliderValueChanged(MyBaseComp* sender) override;
    void myValueChanged(MyBaseComp* sender, int value) override;
    void myButtonClicked(MyBaseComp* sender) override;

    MyComboBox colourSet;
    MyColorPicker custom[ColorsPageRules::kCustomKeys];
    MyButton reset;
    MySlider alpha;
    MySlider thickness;

    // The picker of an other colour row (index into ColorsPageRules::Rows()),
    // null for a row that is none.
    MyColorPicker* PickerOfRow(int row) const;

private:
    void ShowSwatches(const ColorsPageRules::Swatches& swatches);
    void EnableCustomPickers();

    struct ColourPicker {
        std::unique_ptr<MyColorPicker> picker;
        int32_t SettingsData::*key;
        int row;
    };
    std::vector<ColourPicker> pickers;
    std::vector<std::unique_ptr<MySeparatorH>> separators;
    std::vector<std::unique_ptr<MyLabel>> headings;
};
